// fileinfoclass.cpp - fileinfoclass, one open document.
#include "document/fileinfoclass.h"

fileinfoclass::~fileinfoclass() = default;
