// scramblekey.cpp - placeholder, being written.
