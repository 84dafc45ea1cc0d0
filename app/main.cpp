// main.cpp - main() of the zolvane executable.
#include "program/runzolvane.h"

int main(int argc, char** argv) { return runZolvane(argc, argv); }
