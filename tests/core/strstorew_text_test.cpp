// strstorew_text_test.cpp - placeholder, being written.
