// pointerarraymanagert.cpp - placeholder, being written.
