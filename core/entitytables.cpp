// entitytables.cpp - placeholder, being written.
