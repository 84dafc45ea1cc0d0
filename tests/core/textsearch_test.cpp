// textsearch_test.cpp - placeholder, being written.
