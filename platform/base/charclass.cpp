// charclass.cpp - placeholder, being written.
