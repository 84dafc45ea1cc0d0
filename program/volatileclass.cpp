// volatileclass.cpp - volatileclass, the run-time state of one run of the program.
#include "program/volatileclass.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editprinting.h"
#include "platform/net/core/sslcontext.h"
#include "platform/ui/messagebox.h"
#include "program/applicationhooks.h"
#include "program/batchwindowservices.h"
#include "program/enginebinding.h"
#include "program/etcclass.h"
#include "program/mainwindowservices.h"
#include "program/taskdialogs.h"
#include "support/globalconfigclass.h"

#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

/// The folder the private temporary folder would be, for the message when it cannot be had: the same place
/// privateTempFolder() tries.
std::u16string intendedTempFolder() {
    std::string base;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') base = tmp;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base == "/") base = "/tmp";
    return utf8ToUtf16(base + "/zolvane-" + std::to_string(getuid()));
}

/// problem: the whole sentence why the folder cannot be used (privateTempFolder's: missing and not made, another
/// user's, open to others, a link or a file), put before the advice.
void showTemporaryFolderWarning(const std::u16string& folder, const std::u16string& problem) {
    const std::u16string instruction = joinText({u"The temporary folder \"", folder, u"\" cannot be used."});
    std::u16string text = problem.empty() ? std::u16string() : problem + u"\n\n";
    text += u"This may cause miscellaneous problems and should be fixed.";
    showTaskDialog(nullptr, text.c_str(), u"Zolvane: Temporary Folder Cannot Be Used", kMbIconError | kMbSetForeground,
                   instruction.c_str(), nullptr);
}

/// Shows "Quit signal received." in the main window's status bar, on the main thread.
void showQuitStatus() {
    MainWindowServices* window = mainWindowServices();
    if (!window) return;
    if (QThread::currentThread() == window->widget()->thread()) {
        window->showStatusMessage(u"Quit signal received.", MainWindowServices::kStatusNotice);
        return;
    }
    QMetaObject::invokeMethod(window->widget(), [] {
        if (MainWindowServices* shown = mainWindowServices())
            shown->showStatusMessage(u"Quit signal received.", MainWindowServices::kStatusNotice);
    }, Qt::QueuedConnection);
}

}  // namespace

volatileclass::volatileclass()
    : installFolder(u""), tempFolder(u""), documentationFolder(u""), templatesFolder(u""), userTemplatesFolder(u""),
      toolInputFile(u""), primaryLibraryName(u"zolvaneV160.so"), fallbackLibraryName(u"zolvane.so"),
      endTagNames(std::make_unique<PointerArrayManagerT<etcclass>>()), browserSourcePath(u""), commandLine(u"") {
    createTemporaryPaths();
    if (ApplicationHooks* application = applicationHooks()) application->buildRuntimeState(*this);
}

void volatileclass::createTemporaryPaths() {
    // Every temporary file of the program lives in the private per-user folder, so its names cannot be planted or
    // read by another user. The browser source carries the process id: every instance of the user has its own, and
    // one instance's exit never removes another's (removeLeftoverBrowserCopies sweeps those of ended runs).
    std::u16string problem;
    if (!GlobalConfigClass::getTempFolder(tempFolder, problem)) {
        showTemporaryFolderWarning(intendedTempFolder(), problem);
        return;  // no browser source path: its users fail cleanly instead of writing to the root folder
    }
    tempFolder.removeTrailingChar(u'/');
    browserSourcePath = tempFolder;
    browserSourcePath.append(u"/");
    browserSourcePath.append(kBrowserSourcePrefix.data(), static_cast<int>(kBrowserSourcePrefix.size()));
    const std::u16string pid = decimalText(::getpid());
    browserSourcePath.append(pid.c_str(), static_cast<int>(pid.size()));
}

volatileclass::~volatileclass() {
    tabStrips.reset();
    documents.reset();
    pendingWebRequest.reset();
    fileTypes.reset();
    batchHandOver.reset();
    inserters.reset();
    batchTargets.reset();
    sslContext.reset();
    messageWindowCaption.reset();
    lineFlashes.reset();
    endTagNames.reset();
    if (engineLibrary) {
        if (auto freeHandle = engineEntryPoints().ZOLFreeHandle) freeHandle(0, ZOLENGINE_FREE_ALL);
        dlclose(engineLibrary);
        engineLibrary = nullptr;
    }
    retiredWindows.reset();
}

void volatileclass::addCommand(const char16_t* text, std::uint32_t flags) {
    if (!text) return;
    const std::uint32_t listFlags = (flags & kCommandFront) ? flags : (flags | StringArrayStoreW::kAppend);
    {
        // Lock order: this queue, then the wizard's, which isBusy and queueCommands take by themselves.
        std::lock_guard<std::mutex> queueLock(commandQueueLock);
        BatchWindowServices* wizard = batchWindowServices();
        if (wizard && wizard->isBusy()) {
            wizard->queueCommands(commandQueue, text, listFlags);
        } else {
            commandQueue.addStringEx2(text, nullptr, listFlags);
        }
    }
    if (char16CompareNoCase(text, u"-Quit") == 0) showQuitStatus();
}

void volatileclass::requestQuit() {
    {
        std::lock_guard<std::mutex> queueLock(commandQueueLock);
        commandQueue.clear();
    }
    addCommand(u"-Quit", 0);
    runFlags.fetch_or(kRunQueueOnceThenQuit);
}

void volatileclass::freeClosedWindows() {
    if (retiredWindows) retiredWindows->deleteAllItems();
}

void volatileclass::deleteAllDocuments() {
    if (!documents) return;
    documents->deleteAllItems();
    documents->shrinkArrayLength();  // an empty dense array: the pointer block goes too
}


