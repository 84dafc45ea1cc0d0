// pointerarraymanagert_test.cpp - placeholder, being written.
