// intstorew.cpp - placeholder, being written.
