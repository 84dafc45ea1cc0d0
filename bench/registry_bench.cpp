// registry_bench.cpp - placeholder, being written.
