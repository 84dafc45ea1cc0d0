// startupchecks.cpp - the start-up steps that decide whether this process runs.
#include "app/startupchecks.h"

#include "app/editorsettings.h"
#include "core/char16.h"
#include "core/strstorew.h"
#include "core/textsearch.h"
#include "editor/fileassociations.h"
#include "platform/base/enginewindowmarker.h"
#include "platform/base/folders.h"
#include "platform/base/instancechannel.h"
#include "platform/ui/messagebox.h"
#include "program/accesscontrolw_editor.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/tzoleditormessagewindow.h"
#include "program/tsplashform.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

#include "zolvane_version.h"

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* kProductKey = u"Software\\Brackenfold\\Zolvane v4";
constexpr const char16_t* kInterfaceKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Interface";


/// The batch switches that make a quiet start, tested as words in this order.
constexpr const char16_t* kBatchSwitches[] = {u"-b",  u"-b0", u"-b1", u"-b2", u"-b3", u"-b4",
                                              u"-b5", u"-b6", u"-b7", u"-b8", u"-b9"};
/// The switches taken only at the start of the command line, each with its value; the table ends with an empty
/// text.
constexpr const char16_t* kLeadingSwitches[] = {u"inifile", u"msgwindow", u""};

volatileclass* runtimeState() { return prg ? prg->runtimeState : nullptr; }

bool containsNoCase(const StrStoreW& text, std::u16string_view part) {
    const std::u16string_view all = text.view();
    if (part.size() > all.size()) return false;
    for (std::size_t at = 0; at + part.size() <= all.size(); ++at) {
        if (asciiEqualNoCase(all.substr(at, part.size()), part)) return true;
    }
    return false;
}

bool isRegularFile(const StrStoreW& path) {
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(utf16ToUtf8(path.view()), error);
}

/// Row 7 of the checks: a downloaded update recorded in the registry. True when the user lets it be installed
/// now. An update that is not newer than this program, or whose file is gone, is deleted.
bool installDownloadedUpdate() {
    KXRegistryExW registry(/*fallback=*/false);
    if (!registry.openKey(kProductKey, /*canCreate=*/true) || !registry.valueExists(u"AutoUpdateFilename")) {
        return false;
    }
    showStartupStatus(u"Checking automatic update...", 0);
    StrStoreW file;
    registry.readString(u"AutoUpdateFilename", file, 0);
    std::int32_t version = 0;
    registry.readInteger(u"AutoUpdateVersion", version, 0);
    if (version > zolversion::kEngineVersion && isRegularFile(file)) {
        if (!prg->updateCheck) return false;
        prg->updateCheck->setPendingUpdate(file.c_str(), version);
        // Before the event loop runs, the start-up waits for the file's test (its thread only reads the file).
        prg->updateCheck->pendingUpdate->finishCheck();
        return offerDownloadedUpdate(kOfferAtStartup);
    }
    // Not newer, or gone: the file (only inside the program's own download folder) and both values go.
    deleteDownloadedUpdate(file.c_str(), 0);
    return false;
}

/// Tells the user that the process holding this start's caption (NotReady) or the instances' folder
/// (FolderLocked) kept it for the whole wait, so this start ends without handing its command line over: what
/// holds it, and whether that process is stopped.
void reportInstanceNotReady(int waitedMs, const InstanceStart& start) {
    const std::u16string seconds = decimalText(waitedMs / 1000);
    const std::u16string process = start.holder > 0 ? u"process " + decimalText(start.holder) : u"";
    const std::u16string ends = u", so this start could not hand its command line over and ends without opening "
                                u"anything.\n\n";
    const std::u16string stoppedAdvice = u"Continue or end the stopped process, then try again.";
    std::u16string text;
    const char16_t* caption = u"Zolvane: Another Instance Not Ready";
    const char16_t* instruction = u"Another instance is still starting.";
    if (start.role == InstanceStart::Role::FolderLocked) {
        caption = u"Zolvane: Instances' Folder Locked";
        instruction = u"The instances' folder is locked.";
        text = joinText({u"The folder of the instances' sockets \"", utf8ToUtf16(start.lockedPath),
                         u"\" has been locked for more than ", seconds, u" seconds by ",
                         process.empty() ? u"another process" : process,
                         start.holderStopped ? u", which is stopped" : u"",
                         u". This start cannot tell whether an instance of Zolvane runs", ends,
                         start.holderStopped ? stoppedAdvice : u"Try again once that process has let go of it."});
    } else if (start.holderStopped) {
        caption = u"Zolvane: Another Instance Stopped";
        instruction = u"Another instance is stopped.";
        text = joinText({u"Another instance of Zolvane (", process, u") holds this start's message window but is "
                         u"stopped", ends, stoppedAdvice});
    } else {
        text = joinText({u"Another instance of Zolvane has been starting for more than ", seconds,
                         u" seconds without becoming ready", ends, u"Try again once the other instance has started."});
    }
    showTaskDialog(nullptr, text.c_str(), caption, kMbSetForeground | kMbIconError, instruction, nullptr);
}

/// The files of a command line: its tokens (quotes removed) that are not switches.
std::vector<std::u16string> commandLineFiles(const char16_t* text) {
    std::vector<std::u16string> files;
    const char16_t* position = text;
    const char16_t* next = nullptr;
    for (int kind; (kind = getNextToken(&position, nullptr, &next)) != kTokenNone; position = next) {
        const std::size_t length = static_cast<std::size_t>(next - position) - (kind == kTokenQuoted ? 1 : 0);
        if (length > 0 && position[0] != u'-') files.emplace_back(position, length);
    }
    return files;
}

/// True when the run-time state's warning that it has no temporary folder (shown as it was made) named problem
/// already: the channel, which had to use that folder, then says nothing more.
bool temporaryFolderWarnedOf(const volatileclass& state, const std::u16string& problem) {
    std::u16string temporaryProblem;
    return state.tempFolder.isEmpty() && privateTempFolder(temporaryProblem).empty() && temporaryProblem == problem;
}

/// Tells the user that the running instance did not take this start's command line (text; empty for
/// "-BringToFront"), and why (the send's failure), naming the files that were therefore not opened: the first few,
/// and how many more.
void reportHandOverFailed(const char16_t* text, InstanceSendFailure failure) {
    constexpr std::size_t kNamed = 10;
    const std::vector<std::u16string> files = commandLineFiles(text);
    const char16_t* why = u"the connection to it failed";
    const char16_t* advice = u"Try again once the running instance answers.";
    const char16_t* instruction = u"The running instance did not answer.";
    switch (failure) {
    case InstanceSendFailure::Stopped:
        why = u"its process is stopped";
        advice = u"Continue or end the stopped instance, then try again.";
        instruction = u"The running instance is stopped.";
        break;
    case InstanceSendFailure::NoAnswer:
        why = u"it did not answer in time: it hangs";
        break;
    case InstanceSendFailure::Refused:
        why = u"it is of another build of Zolvane, which refuses this build's hand-over unread";
        advice = u"Close the running instance, or start the program of its own build.";
        instruction = u"The running instance is of another build.";
        break;
    default:
        break;
    }
    std::u16string message = joinText({u"The running instance of Zolvane did not take what this start handed over to "
                                       u"it (", why, u")"});
    if (files.empty()) {
        message += u", so nothing was done there.";
    } else {
        message += u", so these files were not opened:\n";
        for (std::size_t i = 0; i < files.size() && i < kNamed; ++i) message += u"\n" + files[i];
        if (files.size() > kNamed) {
            message += u"\n... and " + decimalText(files.size() - kNamed) + u" more.";
        }
    }
    message += u"\n\n";
    message += advice;
    showTaskDialog(nullptr, message.c_str(), u"Zolvane: Files Not Handed Over", kMbSetForeground | kMbIconError,
                   files.empty() ? instruction : u"The files were not opened.", nullptr);
}

}  // namespace

void reportNoInstanceChannel(const std::u16string& problem) {
    const std::u16string message = problem + u"\n\nLater starts of Zolvane cannot find this instance to hand their "
                                             u"files to, so each of them runs as an instance of its own.";
    showTaskDialog(nullptr, message.c_str(), u"Zolvane: Other Instances Cannot Be Found",
                   kMbSetForeground | kMbIconWarning, u"Instances cannot find each other.", nullptr);
}

InstanceStartWait& startupInstanceWait() {
    static InstanceStartWait wait;
    return wait;
}

void parseStartupSwitches() {
    volatileclass* state = runtimeState();
    if (!state || state->commandLine.isEmpty()) return;
    StrStoreW& line = state->commandLine;
    bool quiet = false;
    bool minimised = false;
    if (line.view().find(u'-') != std::u16string_view::npos) {
        if (containsWordNoCase(line.c_str(), u"-quietstart")) {
            line.removeSwitch(u"-quietstart", 1);
            quiet = true;
        }
        if (containsWordNoCase(line.c_str(), u"-minimize")) {
            line.removeSwitch(u"-minimize", 1);
            minimised = true;
        }
    }
    StrStoreW name;
    StrStoreW value;
    while (line.getNextSwitch(name, value, kLeadingSwitches, 1) == 1) {
        // The inifile value has no further effect: the settings live in the registry store.
        if (asciiEqualNoCase(name.view(), u"msgwindow")) {
            if (!state->messageWindowCaption) state->messageWindowCaption = std::make_unique<StrStoreW>();
            state->messageWindowCaption->setString(value.c_str());
        }
    }
    if (!quiet && containsNoCase(line, u"-b")) {
        for (const char16_t* word : kBatchSwitches) {
            if (containsWordNoCase(line.c_str(), word)) {
                quiet = true;
                break;
            }
        }
    }
    if (quiet) state->runFlags.fetch_or(volatileclass::kRunQuiet);
    if (minimised) state->runFlags.fetch_or(volatileclass::kRunMinimised);
    line.trim();
    if (!line.isEmpty()) state->hasCommandLine = 1;
}

void readEarlyInterfaceFlags() {
    if (!prg || !prg->interfaceSettings) return;
    interfaceclass& settings = *prg->interfaceSettings;
    KXRegistryExW registry(/*fallback=*/true);
    if (!registry.openKey(kInterfaceKey, /*canCreate=*/true)) return;
    if (registry.valueExists(u"Flags2V45")) registry.readUnsigned(u"Flags2V45", settings.Flags2V45, 0);
    if (registry.valueExists(u"Flags5")) registry.readUnsigned(u"Flags5", settings.Flags5, 0);
    registry.closeKey();
}

int handOverToRunningInstance(const std::function<InstanceSendFailure(const char16_t* text)>& send) {
    // Hands text over; the dialog names the files of text that were not opened.
    const auto handOver = [&send](const char16_t* text, const char16_t* files) {
        const InstanceSendFailure failure = send(text);
        if (failure == InstanceSendFailure::None) return kExitHandedOver;
        reportHandOverFailed(files, failure);
        return kExitHandOverFailed;
    };
    volatileclass* state = runtimeState();
    if (state && !state->commandLine.isEmpty()) return handOver(state->commandLine.c_str(), state->commandLine.c_str());
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (settings && (settings->Flags2V45 & interfaceclass::kFlags2V45AskBeforeSecondInstance)) {
        KXTDInfo info;
        info.setFooterInformation(u"This question can be disabled in the 'Startup' page at 'Options->Editor Options'.",
                                  0);
        const int answer = showTaskDialog(
            nullptr,
            u"Another instance of Zolvane is already running.\n\nNote that running another instance is not "
            u"recommended due to potential conflicts among running instances when changing program options and/or "
            u"disabling/enabling flags.\n\nDo you still want to run another instance?",
            u"Zolvane: Run Another Instance?", kMbSetForeground | kMbIconQuestion | kMbButtonsYesNo,
            u"Run another instance?", &info);
        if (answer != kIdNo) {
            showSplash();
            return kExitRun;
        }
    }
    return handOver(u"-BringToFront", u"");
}

QWidget* findEngineWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("TValOptionsForm") &&
            window->windowTitle() == QLatin1String("Validator Engine Options - Zolvane " ZOLVANE_VERSION_SHORT))
            return window;
    }
    for (QWidget* window : windows) {
        if (window->windowTitle() == QLatin1String("Zolvane Configuration Editor")) return window;
    }
    return nullptr;
}

bool engineWindowOpen() { return findEngineWindow() != nullptr || engineWindowMarkerHeld(); }

int runCommandLine(QWidget* window, const char16_t* text) {
    volatileclass* state = runtimeState();
    if (state) state->hasCommandLine = 1;
    if (!text) return 1;
    if (text[0] == u'-' && (text[1] == u'x' || text[1] == u'X')) {
        removeFileAssociations(window, 0);
        return 0;
    }
    if (state) state->addCommand(text, volatileclass::kCommandFront);
    return 1;
}

int runStartupChecks(std::uint8_t& refuse, InstanceClaim& claim) {
    refuse = 1;
    volatileclass* state = runtimeState();
    if (!state) return kExitSettingsUnreadable;
    // Who is the instance is decided by the caption's claim, so two processes started at the same moment never
    // both run: the one without it waits for the other's window and hands over to it.
    const StrStoreW* wanted = state->messageWindowCaption.get();
    const InstanceStartWait& wait = startupInstanceWait();
    InstanceStart start =
        startInstance(wanted ? wanted->c_str() : nullptr, TZOLEditorMessageWindow::runCaption(), wait);
    if (start.role == InstanceStart::Role::NotReady || start.role == InstanceStart::Role::FolderLocked) {
        reportInstanceNotReady(wait.boundMs, start);
        return kExitInstanceNotReady;
    }
    if (start.role == InstanceStart::Role::Running) {
        const int handedOver = handOverToRunningInstance([&start, &wait](const char16_t* text) {
            InstanceSendFailure failure = InstanceSendFailure::None;
            sendToRunningInstance(&start.running, text, wait.sendStallMs, &failure);
            return failure;
        });
        if (handedOver != kExitRun) return handedOver;
    } else {
        if (!start.claim.held() && !start.problem.empty() && !temporaryFolderWarnedOf(*state, start.problem))
            reportNoInstanceChannel(start.problem);
        // Held until the message window takes it over, or the run ends before it exists.
        claim = std::move(start.claim);
    }
    if (engineWindowOpen()) {
        showTaskDialog(nullptr,
                       u"Before running Zolvane, both the options dialog box and Configuration Editor must be closed.",
                       u"Zolvane: Close Window First", kMbSetForeground | kMbIconInformation, u"Please close window.",
                       nullptr);
        // A window of another process stays where it is: only the user can bring it forward there.
        if (QWidget* window = findEngineWindow()) {
            window->raise();
            window->activateWindow();
        }
        return kExitEngineWindowOpen;
    }
    if (state->hasCommandLine && runCommandLine(nullptr, state->commandLine.c_str()) != 1) return kExitCommandLineDone;
    showStartupStatus(u"Reading registry...", 0);
    if (!readEditorSettings()) return kExitSettingsUnreadable;
    if (installDownloadedUpdate()) return kExitInstallUpdate;

    // A counter that has reached the largest number stays there.
    if (state->programRuns < std::numeric_limits<std::int32_t>::max()) ++state->programRuns;
    // The editor never starts in full-screen mode.
    if (prg->interfaceSettings) prg->interfaceSettings->Flags40 &= ~interfaceclass::kFlags40FullScreen;
    repaintSplash();
    refuse = 0;
    return kExitRun;
}
