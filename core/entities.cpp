// entities.cpp - placeholder, being written.
