// ticlass.cpp - ticlass and tiextraclass, one item of a text inserter and its rarely used extra part.
#include "editor/ticlass.h"

ticlass::~ticlass() = default;
