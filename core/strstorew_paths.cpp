// strstorew_paths.cpp - placeholder, being written.
