// datetime_test.cpp - placeholder, being written.
