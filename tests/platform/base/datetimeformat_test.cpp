// datetimeformat_test.cpp - placeholder, being written.
