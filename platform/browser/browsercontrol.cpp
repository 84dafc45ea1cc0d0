// browsercontrol.cpp - the installed browser-control factory and the key routing of the browser pane.
#include "platform/browser/browsercontrol.h"

#include <Qt>

#include <utility>

#include <stdlib.h>

namespace {

std::u16string& startNotice() {
    static std::u16string notice;
    return notice;
}

BrowserControlFactory& installedFactory() {
    static BrowserControlFactory factory;
    return factory;
}

}  // namespace

BrowserControlFactory setBrowserControlFactory(BrowserControlFactory factory) {
    return std::exchange(installedFactory(), std::move(factory));
}

std::unique_ptr<BrowserControl> createBrowserControl() {
    const BrowserControlFactory& factory = installedFactory();
    return factory ? factory() : nullptr;
}

bool browserKeyGoesToProgram(int qtKey) {
    // Backspace would step the page back and Tab would leave the editor's focus order otherwise; the function
    // keys are the program's commands (F8 hides the pane).
    return qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab ||
           (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12);
}

bool prepareBrowserEngineStart(unsigned effectiveUser) {
    if (effectiveUser != 0) return false;
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", /*overwrite=*/1);
    startNotice() = kBrowserNoSandboxNotice;
    return true;
}

std::u16string takeBrowserStartNotice() { return std::exchange(startNotice(), std::u16string()); }
