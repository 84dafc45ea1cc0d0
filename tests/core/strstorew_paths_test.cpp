// strstorew_paths_test.cpp - placeholder, being written.
