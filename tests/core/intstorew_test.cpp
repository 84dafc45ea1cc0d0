// intstorew_test.cpp - placeholder, being written.
