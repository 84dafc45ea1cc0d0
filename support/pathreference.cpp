// pathreference.cpp - placeholder, being written.
