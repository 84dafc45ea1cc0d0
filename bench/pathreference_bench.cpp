// pathreference_bench.cpp - placeholder, being written.
