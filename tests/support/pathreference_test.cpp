// pathreference_test.cpp - placeholder, being written.
