// errorstorew.cpp - placeholder, being written.
