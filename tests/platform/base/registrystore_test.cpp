// registrystore_test.cpp - placeholder, being written.
