// errorstorew_test.cpp - placeholder, being written.
