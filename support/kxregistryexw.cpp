// kxregistryexw.cpp - placeholder, being written.
