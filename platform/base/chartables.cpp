// chartables.cpp - placeholder, being written.
