// strstorew_escape_test.cpp - placeholder, being written.
