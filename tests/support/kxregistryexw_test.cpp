// kxregistryexw_test.cpp - placeholder, being written.
