// jenkinshash.cpp - placeholder, being written.
