// main.cpp - main() of the zolvane executable: the run's exit code, of which the system keeps the low 8 bits.
#include "app/runzolvane.h"
#include "platform/browser/webengine/webenginebrowser.h"

int main(int argc, char** argv) {
    installWebEngineBrowser();
    return processExitStatus(runZolvane(argc, argv));
}
