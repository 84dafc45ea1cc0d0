// escape_bench.cpp - placeholder, being written.
