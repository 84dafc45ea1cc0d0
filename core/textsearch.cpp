// textsearch.cpp - placeholder, being written.
