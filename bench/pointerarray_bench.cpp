// pointerarray_bench.cpp - placeholder, being written.
