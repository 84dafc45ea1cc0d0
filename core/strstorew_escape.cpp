// strstorew_escape.cpp - placeholder, being written.
