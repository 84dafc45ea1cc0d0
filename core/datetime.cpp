// datetime.cpp - placeholder, being written.
