// tabinfoclass.cpp - tabinfoclass, one document tab strip over the shared document array.
#include "program/tabinfoclass.h"

tabinfoclass::~tabinfoclass() = default;
