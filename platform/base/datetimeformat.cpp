// datetimeformat.cpp - placeholder, being written.
