// accesscontrolw_editor.cpp - AccessControlW_Editor, the update-check state of the program object, and the offer
// and start of a downloaded installer.
#include "program/accesscontrolw_editor.h"

#include "core/char16.h"
#include "platform/base/filesignature.h"
#include "platform/base/programstart.h"
#include "platform/net/core/bytestream.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/zolapplication.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"

#include "zolvane_version.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The name of file inside folder when file is folder, "/" and a plain name (no further "/", not "." or "..");
/// empty otherwise.
std::u16string_view nameInFolder(std::u16string_view file, std::u16string_view folder) {
    if (folder.empty() || file.size() <= folder.size() + 1 || file.substr(0, folder.size()) != folder ||
        file[folder.size()] != u'/') {
        return {};
    }
    const std::u16string_view name = file.substr(folder.size() + 1);
    if (name.find(u'/') != std::u16string_view::npos || name == u"." || name == u"..") return {};
    return name;
}

/// Task dialog type bits: Yes and No with the question icon.
constexpr std::uint32_t kYesNoQuestion = kMbButtonsYesNo | kMbIconQuestion;

/// What the installer is started with: its own options, as the Windows command line gave them.
constexpr const char16_t* kInstallerParameters = u"/SILENT /SUPPRESSMSGBOXES /LAUNCH=\"TRUE\"";

bool safeNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-' || c == u'_' || c == u'+';
}

/// The installer's file name from an address's last segment, decoded; empty when it is refused.
std::u16string installerName(const StrStoreW& url) {
    StrStoreW segment;
    segment.setFileNameFromUrl(url.c_str(), StrStoreW::kUrlNameWithoutFragment);
    if (!segment.isEmpty()) segment.urlDecode(StrStoreW::kUrlDecodeKeepPlus);
    std::u16string name = segment.toU16String();
    if (name.empty() || name == u"." || name == u".." ||
        name.size() > AccessControlW_Editor::AutoUpdateClass::kMaxFileName ||
        name.find_first_of(std::u16string_view(u"/\\\0", 3)) != std::u16string::npos) {
        return {};
    }
    for (char16_t& c : name)
        if (!safeNameCharacter(c)) c = u'_';
    return name;
}

QWidget* mainWindow() {
    MainWindowServices* window = mainWindowServices();
    return window ? window->widget() : nullptr;
}

/// Starts the verified installer from its open file fd (file is its name, for its argv and its folder); true when
/// it runs.
bool startInstaller(int fd, const StrStoreW& file) {
    const std::string path = utf16ToUtf8(file.view());
    std::vector<std::string> arguments{path};
    for (const std::u16string& parameter : splitWindowsCommandLine(kInstallerParameters))
        arguments.push_back(utf16ToUtf8(parameter));
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return startProgramFile(fd, arguments, folder, ChildWait::kReapInBackground) == 0;
}

/// Whether a signature test's result lets the installer run: a valid signature over a newer version.
bool passes(FileSignature result, std::uint32_t version) {
    return result == FileSignature::kValid && version > static_cast<std::uint32_t>(zolversion::kEngineVersion);
}

std::uint64_t nextRecordSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

}  // namespace

std::string updatePublicKey() {
    KXRegistryExW registry(/*fallback=*/true);
    StrStoreW value;
    if (registry.openKey(GlobalConfigClass::kSettingsKey, /*canCreate=*/false))
        registry.readString(kUpdatePublicKeyValue, value, 0);
    registry.closeKey();
    return utf16ToUtf8(value.view());
}

/// One signature test: the open file, the key, and the thread that hashes the file. The thread writes only result
/// and version, which the main thread reads after joining it, and posts one event to receiver, which lives until
/// the thread is joined, so the event never goes to a freed object and is dropped with it.
namespace {

/// The event that tells the main thread a test has ended. It carries nothing: what the thread found is read after
/// the thread is joined, so the hand-over is ordered by the join, which thread checkers see, and not by Qt's queue,
/// which they cannot see into (a posted functor made on the thread and run on the main thread would be).
QEvent::Type checkDoneEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

/// Receives the end-of-test event on the main thread and runs onDone, set on the main thread.
class CheckDoneReceiver : public QObject {
public:
    std::function<void()> onDone;

protected:
    void customEvent(QEvent* event) override {
        if (event->type() != checkDoneEventType()) return;
        // onDone frees the checker, and this receiver with it: it runs from a copy, and nothing here is used after.
        const std::function<void()> call = onDone;
        if (call) call();
    }
};

}  // namespace

class AccessControlW_Editor::AutoUpdateClass::Checker {
public:
    Checker(UniqueFd open, std::string pinned) : file(std::move(open)), key(std::move(pinned)) {}
    ~Checker() { join(); }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    void join() noexcept {
        stop.store(true);
        if (thread.joinable()) thread.join();
    }

    UniqueFd file;
    std::string key;
    std::function<void()> onDone;
    std::atomic<bool> stop{false};
    FileSignature result = FileSignature::kUnreadable;  ///< the thread's, until it is joined
    std::uint32_t version = 0;                          ///< the thread's, until it is joined
    CheckDoneReceiver receiver;
    std::thread thread;
};

AccessControlW_Editor::AutoUpdateClass::AutoUpdateClass()
    : downloadUrl(u""), localFile(u""), description(u""), serial(nextRecordSerial()) {}

// The client belongs to the application (the download's own code frees it); the timer goes with the client. A
// running test is stopped and its thread joined with the checker.
AccessControlW_Editor::AutoUpdateClass::~AutoUpdateClass() = default;

AccessControlW_Editor::AutoUpdateClass::FileStamp AccessControlW_Editor::AutoUpdateClass::stampOf(int fd) {
    FileStamp stamp;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return stamp;
    stamp.size = info.st_size;
    stamp.modifiedSec = info.st_mtim.tv_sec;
    stamp.modifiedNsec = info.st_mtim.tv_nsec;
    stamp.changedSec = info.st_ctim.tv_sec;
    stamp.changedNsec = info.st_ctim.tv_nsec;
    return stamp;
}

bool AccessControlW_Editor::AutoUpdateClass::isValid() {
    if (!(flags & kDownloaded) || check_ == Check::kRunning || check_ == Check::kNone) return false;
    if (check_ == Check::kValid && checkedKey_ == updatePublicKey() &&
        stampOf(checkedFile_.get()) == checkedStamp_) {
        return true;
    }
    clear(/*deleteFile=*/true, /*deleteValues=*/true);
    return false;
}

UniqueFd AccessControlW_Editor::AutoUpdateClass::openValid() {
    if (!isValid()) return UniqueFd();
    return UniqueFd(::fcntl(checkedFile_.get(), F_DUPFD_CLOEXEC, 0));
}

void AccessControlW_Editor::AutoUpdateClass::startCheck(std::function<void()> onDone) {
    dropCheck();
    check_ = Check::kNone;
    if (!(flags & kDownloaded)) return;
    UniqueFd file;
    if (!localFile.isEmpty())
        file.reset(::open(utf16ToUtf8(localFile.view()).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    auto checker = std::make_unique<Checker>(std::move(file), updatePublicKey());
    checker->onDone = std::move(onDone);
    check_ = Check::kRunning;
    checker_ = std::move(checker);
    Checker& running = *checker_;
    running.receiver.onDone = [this] { takeCheck(/*runOnDone=*/true); };
    if (running.file.valid() && !running.key.empty()) {
        checkedStamp_ = stampOf(running.file.get());
        try {
            running.thread = std::thread([&running, this] {
                try {
                    running.result =
                        checkFileSignature(running.file.get(), running.key, &running.version, &running.stop);
                } catch (...) {
                    running.result = FileSignature::kUnreadable;   // a test that fails trusts nothing
                }
                // Posting waits for nothing; the receiver outlives this thread.
                postEventToMainThread(&running.receiver, std::make_unique<QEvent>(checkDoneEventType()));
            });
            return;
        } catch (const std::system_error&) {
            running.result = FileSignature::kUnreadable;   // no thread: the file is not trusted
        }
    }
    // Nothing to hash: the result is known now, and it comes back as an event all the same.
    postEventToMainThread(&running.receiver, std::make_unique<QEvent>(checkDoneEventType()));
}

void AccessControlW_Editor::AutoUpdateClass::finishCheck() {
    if (checker_) takeCheck(/*runOnDone=*/false);
}

void AccessControlW_Editor::AutoUpdateClass::takeCheck(bool runOnDone) {
    if (!checker_) return;
    // The thread has posted its last event when this comes from it; for finishCheck it reads on a while yet.
    if (checker_->thread.joinable()) checker_->thread.join();
    const std::unique_ptr<Checker> done = std::move(checker_);
    std::function<void()> onDone = std::move(done->onDone);
    if (passes(done->result, done->version)) {
        check_ = Check::kValid;
        checkedFile_ = std::move(done->file);
        checkedKey_ = done->key;
    } else {
        check_ = Check::kInvalid;
        clear(/*deleteFile=*/true, /*deleteValues=*/true);
    }
    // onDone may free this record: nothing of it is touched after. done, with the receiver whose event this may
    // be, goes when this returns (nothing of the receiver is used after its event).
    if (runOnDone && onDone) onDone();
}

void AccessControlW_Editor::AutoUpdateClass::dropCheck() noexcept {
    checker_.reset();
    checkedFile_.reset();
    checkedKey_.clear();
    checkedStamp_ = FileStamp{};
}

bool AccessControlW_Editor::AutoUpdateClass::makeLocalFileName() {
    localFile.setString(u"");
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || state->tempFolder.isEmpty()) return false;
    const std::u16string name = installerName(downloadUrl);
    if (name.empty()) return false;
    localFile.setString((state->tempFolder.toU16String() + u"/" + name).c_str());
    flags |= kDownloading;
    return true;
}

void AccessControlW_Editor::AutoUpdateClass::startProgressTimer(std::function<void()> onTick) {
    delete timer;
    timer = nullptr;
    if (!client) return;
    timer = new QTimer(client);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(onTick));
    timer->start();
}

void AccessControlW_Editor::AutoUpdateClass::clear(bool deleteFile, bool deleteValues) {
    stream.reset();  // closes the file before it goes
    dropCheck();
    check_ = Check::kNone;
    if (deleteFile && deleteValues) deleteDownloadedUpdate(localFile.c_str(), 0);
    else if (deleteFile) deleteOwnDownloadFile(localFile.c_str());
    description.setString(u"");
    localFile.setString(u"");
    downloadUrl.setString(u"");
    flags = 0;
    version = 0;
    delete timer;
    timer = nullptr;
}

AccessControlW_Editor::AccessControlW_Editor() : configVersion(u"NA") {}

AccessControlW_Editor::~AccessControlW_Editor() = default;

bool AccessControlW_Editor::hasValidUpdate() { return pendingUpdate && pendingUpdate->isValid(); }

bool AccessControlW_Editor::isCheckingUpdate() const noexcept {
    return pendingUpdate && pendingUpdate->check() == AutoUpdateClass::Check::kRunning;
}

bool AccessControlW_Editor::isDownloading() const noexcept {
    return pendingUpdate && (pendingUpdate->flags & AutoUpdateClass::kDownloading) && pendingUpdate->client;
}

void AccessControlW_Editor::setPendingUpdate(const char16_t* file, std::int32_t version) {
    auto record = std::make_unique<AutoUpdateClass>();
    record->localFile.setString(file ? file : u"");
    record->version = version;
    record->flags = AutoUpdateClass::kDownloaded;
    pendingUpdate = std::move(record);
    pendingUpdate->startCheck();
}

bool deleteOwnDownloadFile(const char16_t* file) {
    if (!file || !*file || !prg || !prg->runtimeState) return false;
    const StrStoreW& folder = prg->runtimeState->tempFolder;
    const std::u16string_view name = nameInFolder(file, folder.view());
    if (name.empty()) return false;
    // The folder is opened without following a link and the name looked at and removed relative to it, so a
    // link put in place of the folder or the file is never followed.
    const UniqueFd dir(::open(utf16ToUtf8(folder.view()).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.valid()) return false;
    const std::string entry = utf16ToUtf8(name);
    struct stat info {};
    if (::fstatat(dir.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::unlinkat(dir.get(), entry.c_str(), 0) == 0;
}

void deleteDownloadedUpdate(const char16_t* file, std::uint32_t flags) {
    deleteOwnDownloadFile(file);
    KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr;
    if (!registry) return;
    if (!(flags & kUpdateKeyOpen)) {
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        registry->closeKey();
        registry->openKey(key.c_str(), /*canCreate=*/true);
    }
    registry->deleteValue(u"AutoUpdateFilename");
    registry->deleteValue(u"AutoUpdateVersion");
    if (!(flags & kUpdateKeyOpen)) registry->closeKey();
}
bool offerDownloadedUpdate(int which) {
    AccessControlW_Editor* updates = prg ? prg->updateCheck : nullptr;
    if (!updates || !updates->hasValidUpdate()) return false;
    if (which != kOfferAfterDownload && which != kOfferAtStartup && which != kOfferBeforeCheck) return false;
    // The question runs an event loop, in which an update reply or a download's end may free or replace the
    // record: it is looked up again afterwards, by its serial.
    const std::uint64_t offered = updates->pendingUpdate->serial;
    KXTDInfo info;
    const char16_t* caption = u"Update Now?";
    const char16_t* instruction = u"A previously downloaded update is waiting to be installed. Install it now?";
    QWidget* owner = mainWindow();
    if (which != kOfferAtStartup)
        info.setFooterInformation(
            u"IMPORTANT: Updating will require you to manually exit Zolvane so the update can install.", 0);
    if (which == kOfferAfterDownload) {
        caption = u"Download Complete";
        instruction = u"The update has been downloaded. Update now?";
    } else if (which == kOfferAtStartup) {
        info.setFooterInformation(u"Updating will require the program to exit so the update can be installed.", 0);
        owner = nullptr;
    }
    if (which != kOfferAfterDownload) {
        info.addButton(u"Delete Update");
        // Enter keeps the update: neither deleting it nor running it happens by a stray key.
        info.defaultButton = kIdNo;
    }
    const int answer = showTaskDialog(owner, nullptr, caption, kYesNoQuestion, instruction, &info);
    AccessControlW_Editor::AutoUpdateClass* update = updates->pendingUpdate.get();
    if (!update || update->serial != offered) return false;
    if (answer == kIdYes) {
        // The tested file must still be unchanged right before it runs (it may have changed while the question was
        // open), and what runs is the very file tested: its name is not looked up again.
        const UniqueFd installer = update->openValid();
        if (!installer.valid()) return false;
        return startInstaller(installer.get(), update->localFile);
    }
    if (answer == kOfferDeleteUpdate) update->clear(/*deleteFile=*/true, /*deleteValues=*/true);
    return false;
}
