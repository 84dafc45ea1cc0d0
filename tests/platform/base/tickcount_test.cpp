// tickcount_test.cpp - placeholder, being written.
