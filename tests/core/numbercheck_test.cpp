// numbercheck_test.cpp - placeholder, being written.
