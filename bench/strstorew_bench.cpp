// strstorew_bench.cpp - placeholder, being written.
