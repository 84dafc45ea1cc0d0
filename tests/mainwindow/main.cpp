// main.cpp - main() of the tests of mainwindow/: the offscreen platform, the one application object, then
// GoogleTest. Closing a main window must not end the application the later tests run in.
#include "tests/testsupport/guitest.h"

int main(int argc, char** argv) {
    QApplication::setQuitOnLastWindowClosed(false);
    return runGuiTests(argc, argv);
}
