// volatileclass.cpp - volatileclass, the run-time state of one run of the program.
#include "program/volatileclass.h"

int volatileclass::loadDLLConfig() { return -1; }
