// runzolvane.cpp - the entry of the zolvane program: the application object, the start-up, the message loop and
// the end of the run.
#include "app/runzolvane.h"

#include "app/startupchecks.h"
#include "app/zolvanehooks.h"
#include "core/char16.h"
#include "core/codepoints.h"
#include "document/backgroundcheck.h"
#include "document/browsercopy.h"
#include "document/webrequestfetch.h"
#include "editor/editorfunctions.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform.h"
#include "platform/base/folders.h"
#include "platform/base/instancechannel.h"
#include "platform/net/core/tlslibrary.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/tsplashform.h"
#include "program/tzoleditormessagewindow.h"
#include "program/volatileclass.h"
#include "web/openfromweb.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include <csignal>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

namespace {

bool holdsWhiteSpace(std::u16string_view text) {
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f') return true;
    }
    return false;
}

/// The application's own message loop: it ends when the main window has closed (also one that never showed
/// because its engine did not load), as the last window of the application.
void runApplicationLoop() { QApplication::exec(); }

}  // namespace

void prepareProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
    initTlsLibrary();  // without OpenSSL, TLS is refused where it is asked for
}

std::u16string joinCommandLine(int argc, char** argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        const std::u16string argument = utf8ToUtf16(argv[i]);
        if (!line.empty()) line += u' ';
        if (argument.empty() || holdsWhiteSpace(argument)) {
            line += u'"' + argument + u'"';
        } else {
            line += argument;
        }
    }
    return line;
}

int processExitStatus(int exitCode) noexcept { return static_cast<int>(static_cast<unsigned>(exitCode) & 0xFFu); }

int runZolvane(int argc, char** argv) {
    prepareProcess();
    const std::u16string commandLine = joinCommandLine(argc, argv);
    std::optional<ZolApplication> application;
    if (!QCoreApplication::instance()) application.emplace(argc, argv);
    return runProgram(commandLine, runApplicationLoop);
}

int runProgram(const std::u16string& commandLine, const std::function<void()>& messageLoop) {
    int exitCode = kExitRun;
    std::uint8_t refuse = 1;
    bool loopRan = false;
    // This run's claim to be the instance: taken by the start-up checks, handed to the message window, and let go
    // at the latest when the run ends.
    InstanceClaim instanceClaim;
    std::unique_ptr<prgclass> program;
    std::unique_ptr<TZOLQEForm> mainWindow;
    try {
        installApplicationHooks();  // the run-time state's lists, the dispatcher and the exit sequence
        program = std::make_unique<prgclass>(prg);
        setWebRequestFetch(&openFromWeb);  // the document model fetches its web requests through the web access
        program->runtimeState->commandLine.setString(commandLine.c_str());
        parseStartupSwitches();
        QCoreApplication::setApplicationName(QStringLiteral("Zolvane"));
        // The help topics are pages of the Documentation folder beside the program; the engine opens them.
        if (ZolApplication* app = ZolApplication::instance())
            app->setHelpFile(programFolder() + u"/Documentation/getting_started.htm");
        initCharacterTables();
        readEarlyInterfaceFlags();
        exitCode = runStartupChecks(refuse, instanceClaim);
        if (refuse == 0) {
            // The splash shows first and follows the main window's construction, which loads the engine library.
            showSplash();
            mainWindow = std::make_unique<TZOLQEForm>();
            mainWindow->fileEncodingDialog();
            finishStartup(&instanceClaim);
            showStartupStatus(u"Running...", 0);
            loopRan = true;
            messageLoop();
        }
    } catch (...) {
        ZolApplication::showException(std::current_exception());
        // A start-up that failed must not end as a successful run.
        if (!loopRan && exitCode == kExitRun) exitCode = kExitSettingsUnreadable;
    }
    closeSplash();
    if (!loopRan) {
        // No window of this run is left to show; what the start-up left for later deletion goes now.
        try {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } catch (...) {
            ZolApplication::showException(std::current_exception());
        }
    }
    mainWindow.reset();  // frees the run-time state and most settings objects of the program object
    program.reset();
    // A check given up while the engine still ran ends on its thread: none may be inside the engine at exit.
    waitForAbandonedChecks();
    return exitCode;
}

void finishStartup(InstanceClaim* claim) {
    TZOLQEForm* form = ZOLQEForm;
    if (!form) return;
    // Later instances find this one from now on; the main window owns the message window.
    const TZOLEditorMessageWindow* window = new TZOLEditorMessageWindow(form, claim);
    if (!window->listenProblem().empty()) reportNoInstanceChannel(window->listenProblem());
    // A claim the window did not take over belongs to no receiver: kept, it would have every later start wait.
    if (claim) claim->release();
    loadEditorEncodings();  // the list the file-encoding dialog and the status texts offer
    // Once this run owns the message window: preview copies that an earlier run left behind go.
    removeLeftoverBrowserCopies();
    if (isScreenDpiAbove96()) form->setWindowIcon(QApplication::windowIcon());
    form->refreshTitleAndSettings(0);
    form->updateToolbarButtons();
    // The results views took their image lists in the main window's constructor, and the editor options and
    // drag-and-drop windows' global pointers start null.
    // Files dropped on the window open from here on (TZOLQEForm::onDropFiles).
    form->setAcceptDrops(true);
    form->setShowTipsWindowHook([](std::uint32_t flags) { showTipsWindow(flags); });
}

void showTipsWindow(std::uint32_t flags) {
    // The welcome dialog or a one-time tip on screen comes first; the main window shows the tips once it has closed.
    if (!(flags & kTipsForced) && ZOLQEForm && ZOLQEForm->holdStartupTips()) return;
    // A window the user closes: it takes the focus, so Enter or Escape closes it instead of reaching the editor.
    if (TKXTipForm* open = startupTipsForm(); open && open->tips) {
        open->showAndFocus();
        return;
    }
    if (!prg || !prg->interfaceSettings || !prg->runtimeState || !ZOLQEForm) return;
    interfaceclass& settings = *prg->interfaceSettings;
    const bool quiet = prg->runtimeState->runFlags.load() & volatileclass::kRunQuiet;
    if (!(flags & kTipsForced) && (!(settings.TipFlags & interfaceclass::kTipStartupTips) || quiet)) return;
    delete startupTipsForm();
    auto* form = new TKXTipForm(ZOLQEForm);
    startupTipsForm() = form;
    form->tips = startupTips();
    form->currentIndex = settings.TipCurrentIndex;
    form->showAtStartup = (settings.TipFlags & interfaceclass::kTipStartupTips) ? 1 : 0;
    form->SetupTips();
    form->showAndFocus();
}
