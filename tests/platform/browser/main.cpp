// main.cpp - main() of the tests of platform/browser: the browser engine prepared before the application object
// exists, then the GUI tests' start-up.
#include "platform/browser/webengine/webenginebrowser.h"
#include "tests/testsupport/guitest.h"

int main(int argc, char** argv) {
    // As root the installation itself starts the engine without its sandbox.
    installWebEngineBrowser();
    return runGuiTests(argc, argv);
}
