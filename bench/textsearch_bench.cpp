// textsearch_bench.cpp - placeholder, being written.
