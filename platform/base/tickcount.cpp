// tickcount.cpp - placeholder, being written.
