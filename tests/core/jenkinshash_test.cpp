// jenkinshash_test.cpp - placeholder, being written.
