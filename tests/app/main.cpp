// main.cpp - main() of the tests of app/: the offscreen platform, the one application object, then GoogleTest.
#include "tests/testsupport/guitest.h"

int main(int argc, char** argv) { return runGuiTests(argc, argv); }
