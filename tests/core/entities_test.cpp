// entities_test.cpp - placeholder, being written.
