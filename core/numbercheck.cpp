// numbercheck.cpp - placeholder, being written.
