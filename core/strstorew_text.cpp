// strstorew_text.cpp - placeholder, being written.
