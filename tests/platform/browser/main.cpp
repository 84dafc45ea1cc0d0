// main.cpp - main() of the tests of platform/browser: the browser engine prepared before the application object
// exists, then the GUI tests' start-up.
#include "platform/browser/webengine/webenginebrowser.h"
#include "tests/testsupport/guitest.h"

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    // The engine's sandbox refuses to start as root; only this test, run by hand as root, goes without it.
    if (std::getenv("ZOL_BROWSER_SMOKE") && geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    installWebEngineBrowser();
    return runGuiTests(argc, argv);
}
