// volatileclass.h - volatileclass, the run-time state of one run of the program: folders, the engine library and
// configuration handle, the command queue, run flags, the shared document array and the program's lists.
//
// The members are public; the main window, the document model, the batch engine and the web access read and
// write them directly on the main thread. Exceptions: the run flags are atomic; the command queue is changed
// only under commandQueueLock (addCommand may run on a batch thread); the HTTP pool belongs to the batch
// threads under the program object's HTTP-pool lock.
//
// Its lists hold the items of every folder (documents, inserters, file types, progress windows, the HTTP pool).
// The application layer makes the lists of the folders above program/ while the state is built
// (ApplicationHooks::buildRuntimeState); each list deletes its items through the function its maker gave it, and
// the pending web request through the one it was handed over with, so freeing the state needs none of their
// types. The engine library's part is volatileclass_engine.cpp.
#pragma once

#include <atomic>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "support/stringarraystorew.h"

class BatchWizTargetClass;
class EditPrintTask;
class EditPrinter;
class FlashLineClass;
class QAction;
class QWidget;
class SslContext;
class TUpdateCheckForm;
class etcclass;
class fileinfoclass;
class fileinfoextraclass;
class inserterclass;
class parserclass;
class tabinfoclass;

/// How the browser source's name begins; this process's id follows ("~zol_WBSource-4711").
inline constexpr std::u16string_view kBrowserSourcePrefix = u"~zol_WBSource-";

/// The deleter of the run-time state's pending web request. It deletes through the function taken from the
/// default deleter of the std::unique_ptr the request was handed over in, where the document model's type is
/// complete, so the state can free the request without that type.
struct PendingWebRequestDeleter {
    void (*destroy)(fileinfoextraclass* request) = nullptr;

    PendingWebRequestDeleter() = default;
    /// The conversion from a handed-over std::unique_ptr<fileinfoextraclass>'s deleter.
    template <class Deleter>
        requires std::same_as<Deleter, std::default_delete<fileinfoextraclass>>
    PendingWebRequestDeleter(Deleter) noexcept
        : destroy([](fileinfoextraclass* request) { Deleter{}(request); }) {}

    void operator()(fileinfoextraclass* request) const noexcept {
        assert((destroy || !request) && "a pending web request is handed over as std::unique_ptr<fileinfoextraclass>");
        if (destroy) destroy(request);
    }
};

class volatileclass {
public:
    // Run flags.
    static constexpr std::uint32_t kRunFirstAfterInstall = 0x1;
    static constexpr std::uint32_t kRunSuggestUpdateCheck = 0x2;
    static constexpr std::uint32_t kRunTemplateMenusBuilt = 0x4;
    static constexpr std::uint32_t kRunQuit = 0x8;
    static constexpr std::uint32_t kRunBuildingMainWindow = 0x10;
    static constexpr std::uint32_t kRunScratchPadsLoaded = 0x20;
    static constexpr std::uint32_t kRunQuiet = 0x40;
    static constexpr std::uint32_t kRunSkipPreviewRefresh = 0x80;
    static constexpr std::uint32_t kRunQueueOnceThenQuit = 0x100;
    static constexpr std::uint32_t kRunMinimised = 0x200;

    // Flags of addCommand.
    static constexpr std::uint32_t kCommandFront = 0x1;  ///< queue at the front instead of the end
    static constexpr std::uint32_t kCommandOnce = 0x2;   ///< remove every other copy (ignoring case)

    /// Inserter slots of the five built-in inserters.
    static constexpr std::uint32_t kInserterSlots = 5;

    std::uint8_t mainWindowReady = 0;
    std::int32_t fullScreenState = -1;             ///< -1 before the settings were applied, 1 full screen, else 0
    std::uint8_t windowStateBeforeFullScreen = 0;
    StrStoreW installFolder;        ///< "InstallDirV160", else the program's folder; no trailing "/"
    StrStoreW tempFolder;           ///< the private temporary folder, no trailing "/"; empty when there is none
    StrStoreW documentationFolder;  ///< installFolder + "/Documentation"
    StrStoreW templatesFolder;      ///< installFolder + "/NewTemplates"
    StrStoreW userTemplatesFolder;  ///< the data folder + "/NewTemplates"; empty without a data folder
    StrStoreW toolInputFile;        ///< the file a tool or check works on in file mode
    std::uint8_t hasCommandLine = 0;
    std::uint8_t normalPlacementValid = 0;
    std::int32_t normalLeft = 0;
    std::int32_t normalTop = 0;
    std::int32_t normalWidth = 0;
    std::int32_t normalHeight = 0;
    /// The editor's engine configuration (engine handle kind 1); -1 when none.
    std::int32_t configurationHandle = -1;
    /// Commands for the main thread; change only under commandQueueLock.
    StringArrayStoreW commandQueue;
    std::mutex commandQueueLock;
    std::uint8_t startupFinished = 0;
    void* engineLibrary = nullptr;  ///< the loaded engine library (dlopen handle); null when none
    bool engineAccepted = false;    ///< the loaded library was bound whole and is new enough
    std::int32_t engineVersion = 0;
    std::unique_ptr<PointerArrayManagerT<fileinfoclass>> documents;  ///< the one array both tab strips show
    std::unique_ptr<PointerArrayManagerT<tabinfoclass>> tabStrips;
    std::uint8_t closing = 0;
    /// The web request waiting for the next new document tab, which takes it over; freed here when the run
    /// ends with it still waiting. Null when none waits.
    std::unique_ptr<fileinfoextraclass, PendingWebRequestDeleter> pendingWebRequest;
    QWidget* dialogOwner = nullptr;  ///< the owner of the dialog created next
    std::unique_ptr<PointerArrayManagerT<inserterclass>> inserters;  ///< sparse, addressed by slot
    std::atomic<std::uint32_t> runFlags{kRunBuildingMainWindow};
    std::unique_ptr<PointerArrayManagerT<parserclass>> fileTypes;
    StrStoreW primaryLibraryName;   ///< "zolvaneV160.so"
    StrStoreW fallbackLibraryName;  ///< "zolvane.so"
    std::unique_ptr<PointerArrayManagerT<fileinfoclass>> batchHandOver;  ///< not owning
    std::unique_ptr<PointerArrayManagerExT<BatchWizTargetClass>> batchTargets;  ///< made and freed by the wizard
    std::unique_ptr<PointerArrayManagerT<etcclass>> endTagNames;
    std::int32_t programRuns = 0;
    std::int32_t errorsAndWarningsOnlyIndex = -1;
    std::uint8_t schemeErrorShown = 0;  ///< the scheme error dialog was shown: it is shown once per run
    /// tempFolder + "/~zol_WBSource-" + this process's id; empty without a temporary folder.
    StrStoreW browserSourcePath;
    QAction* askQuestionMenuItem = nullptr;  ///< borrowed from the main window
    QAction* dynamicHelpMenuItem = nullptr;  ///< borrowed from the main window
    std::unique_ptr<PointerArrayManagerT<TUpdateCheckForm>> retiredWindows;
    std::unique_ptr<StrStoreW> messageWindowCaption;  ///< the msgwindow switch's value; null when none
    StrStoreW commandLine;
    std::unique_ptr<PointerArrayManagerT<FlashLineClass>> lineFlashes;  ///< made by the main window
    /// The TLS context every HTTP client of the run shares (getSslContext makes it); it goes after the
    /// documents, whose clients borrow it.
    std::unique_ptr<SslContext> sslContext;
    /// The printer and the print task of the main window's printing (GetPrinter, GetPrintTask); null until the
    /// first print, preview or set-up command. The task prints on the printer, so it goes first.
    std::unique_ptr<EditPrinter> printer;
    std::unique_ptr<EditPrintTask> printTask;

    /// The initial values; the private temporary folder (with a task dialog when there is none), then the lists
    /// of the folders above program/ with the five built-in inserters at slots 0 to 4, made by the registered
    /// application layer (ApplicationHooks::buildRuntimeState; without one those lists stay null).
    volatileclass();
    /// Frees the lists and a web request still pending in a fixed order and unloads the engine library
    /// (ZOLFreeHandle(0, 1) first).
    ~volatileclass();
    volatileclass(const volatileclass&) = delete;
    volatileclass& operator=(const volatileclass&) = delete;

    /// Queues a command text (null does nothing). kCommandFront puts it at the front, else it goes to the end;
    /// kCommandOnce removes every other equal entry (ignoring case). While the batch wizard is busy
    /// (batchWizardIsBusy), the waiting commands move to the wizard's queue and the text goes there too. "-Quit"
    /// shows "Quit signal received." in the main window's status bar. May be called from any thread.
    void addCommand(const char16_t* text, std::uint32_t flags);
    /// Empties the command queue, queues "-Quit" and sets kRunQueueOnceThenQuit.
    void requestQuit();
    /// Deletes the retired progress windows; nothing without their list.
    void freeClosedWindows();
    /// Deletes every document of the shared document array and frees the array's pointer block, leaving it empty;
    /// nothing without the array.
    void deleteAllDocuments();
    /// Stores the printer settings at shut-down: savePrinterOptions(false).
    void storePrinterOptions();

    // ---- printing (volatileclass_printing.cpp) ----
    /// The registry key and value of the stored printer settings (EditPrinter::settingsText; empty: defaults).
    static constexpr const char16_t* kPrinterOptionsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Options";
    static constexpr const char16_t* kPrinterOptionsValue = u"PrinterOptionsV1101";
    /// The printer, made on first use: inches, margins of 0.5, the footer "Page [Page] of [PagesCount] - [Title]",
    /// then the stored settings. Stored settings that cannot be read are replaced by an empty value and the
    /// defaults apply. Raises the printer's Exception when none can be made (no default printer), else Exception
    /// "volatileclass::GetPrinter(): printer error - ...". Main thread only.
    EditPrinter* GetPrinter();
    /// The print task on GetPrinter's printer, made on first use; GetPrinter's exceptions pass.
    EditPrintTask* GetPrintTask();
    /// Writes the printer's settings (empty: an empty value) as the stored value; nothing without a printer.
    void savePrinterOptions(bool empty);

    // Results of loadDLL.
    static constexpr int kLoadNoLibrary = -1;      ///< neither library file loads
    static constexpr int kLoadBindingFailed = -2;  ///< an export is missing
    static constexpr int kLoadTooOld = -3;         ///< the engine's version is below the oldest accepted
    static constexpr int kLoadException = -6;      ///< an exception ended the steps

    /// Loads the engine library (primaryLibraryName, else fallbackLibraryName; see openEngineLibrary), binds its
    /// exports, introduces the editor, checks the engine's version and registers the spelling callbacks. A library
    /// loaded before is unloaded first, with every engine handle. Each failure shows its error task dialog over
    /// owner (null: no owner) and requests the quit (requestQuit); the library stays loaded after -2 and -3 but
    /// engineAccepted stays false. Returns 0 or one of the kLoad codes. options is always 0. Main thread only.
    int loadDLL(QWidget* owner, int options);
    /// Makes a new editor configuration handle, names the client "ZOLEditor", loads its stored options and its
    /// configuration file, and keeps it in configurationHandle (a held one is freed first). Loads the library
    /// first when none is loaded. A configuration file that does not load is reported (engine error bit 1) and the
    /// handle is still returned. Returns the handle, or -1 when the engine makes none. Raises Exception
    /// "volatileclass::loadDLLConfig(): DLL missing or bad" when no accepted library can be had. Main thread only.
    int loadDLLConfig();
    /// Sets errorsAndWarningsOnlyIndex to the last validation type (index 1 and up) of configurationHandle named
    /// "errors and warnings only", ignoring case; -1 when there is none or no configuration handle.
    void findErrorsAndWarningsOnlyConfig();

private:
    void createTemporaryPaths();
    int loadAndBindEngine(QWidget* owner);
    void unloadEngineLibrary();
};
