// registrystore.cpp - placeholder, being written.
