// charclass_test.cpp - placeholder, being written.
