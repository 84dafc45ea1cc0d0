// inserterclass.h - inserterclass, one text inserter: a menu bar of snippets described by a configuration file.
//
// The configuration file is XML: the root "zoltaginserterconfiguration" holds one "tag" element per item (ticlass).
// Loading a file only reads it: nothing an item names is run. The toolbar is built in the top dock of the window
// the InserterHost gives, shown and hidden by the inserter's bit in the interface word TextInserterFlags.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <QPointer>

#include "core/errorstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "editor/ticlass.h"
#include "platform/ui/menubartoolbar.h"

/// One text inserter of the run-time state's inserter list.
class inserterclass {
public:
    /// Kinds; each is also the inserter's visibility bit in the interface word TextInserterFlags.
    static constexpr std::int32_t kHtml = 1;
    static constexpr std::int32_t kCss = 2;
    static constexpr std::int32_t kPhp = 4096;
    static constexpr std::int32_t kUser = 8192;
    static constexpr std::int32_t kJavaScript = 16384;
    /// The five visibility bits together.
    static constexpr std::uint32_t kAllInserters = 0x7003;

    /// Flags of Update2.
    static constexpr std::uint32_t kUpdateFollowBit = 0x01;  ///< build when needed and show, or hide, by the bit
    static constexpr std::uint32_t kUpdateDestroy = 0x04;    ///< destroy the toolbar (the layout saved first)
    static constexpr std::uint32_t kUpdateHide = 0x10;
    static constexpr std::uint32_t kUpdateNoLayout = 0x20;   ///< with kUpdateFollowBit: no layout restored

    /// Results of loadInserterFile.
    static constexpr int kLoaded = 0;
    static constexpr int kLoadNoArray = -1;
    static constexpr int kLoadUnreadable = -2;  ///< not read or not XML; the reader's error is kept
    static constexpr int kLoadNoRoot = -3;
    /// Error of a file without the root element.
    static constexpr int kErrNoRoot = 2004120701;
    /// Error of a file the reader gave up on without saying why.
    static constexpr int kErrUnreadable = 2026121501;

    StrStoreW configFile;       ///< full path of the configuration file; empty or "\" stands for the default
    StrStoreW registryKeyName;  ///< prefix of the inserter's settings values ("TagInserter", ...)
    StrStoreW caption;          ///< toolbar caption
    StrStoreW toolbarName;      ///< name of the toolbar; its saved layout is keyed by it
    std::unique_ptr<PointerArrayManagerT<ticlass>> items;  ///< created on the first load
    /// While it exists; owned by the host's window, deleted by the inserter when destroyed or rebuilt.
    QPointer<MenuBarToolBar> toolbar;
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 200;
    std::int32_t kind = -1;

    /// Empty strings, no items, no toolbar, width 200, kind -1.
    inserterclass();
    /// Deletes the toolbar when it still exists.
    ~inserterclass();
    inserterclass(const inserterclass&) = delete;
    inserterclass& operator=(const inserterclass&) = delete;

    /// The default configuration file name of a kind ("taginsertercfg.txt", ...); null for another kind.
    static const char16_t* defaultFileName(std::int32_t kind) noexcept;

    /// Shows, hides, builds or destroys the toolbar (kUpdate... flags). A file that fails to load, once the
    /// engine configuration exists, clears the inserter's bit and says so in a dialog; before that nothing is
    /// shown and the bit stays, so the next call tries again. Building raises what making the toolbar raises,
    /// after clearing the bit, so that the failure is reported once.
    void Update2(std::uint32_t flags);

private:
    bool buildToolbar(std::uint32_t flags);
    void destroyToolbar();
    void showLoadFailure(ErrorStoreW& errors) const;
};

/// Reads inserter's configuration file into its items: kLoaded, kLoadNoArray, kLoadUnreadable (the reader's error
/// in errors; the items stay as they were) or kLoadNoRoot (error kErrNoRoot; the items are emptied).
int loadInserterFile(inserterclass& inserter, ErrorStoreW& errors);

/// Reads a configuration from the bytes of a file (encoding detected as for a file), as loadInserterFile does.
int loadInserterBytes(inserterclass& inserter, std::string_view bytes, ErrorStoreW& errors);

/// The inserter of kind id, or null.
inserterclass* findInserter(PointerArrayManagerT<inserterclass>* inserters, std::int32_t id);

/// Flags of loadInserters.
inline constexpr std::uint32_t kLoadInsertersDefaultFiles = 0x01;  ///< each without a file gets its default
inline constexpr std::uint32_t kLoadInsertersFollowBits = 0x02;    ///< the toolbars follow their bits
inline constexpr std::uint32_t kLoadInsertersNoToolbars = 0x08;    ///< kLoadInsertersFollowBits and ...Hide do nothing
inline constexpr std::uint32_t kLoadInsertersHide = 0x10;          ///< every toolbar hides
inline constexpr std::uint32_t kLoadInsertersNoLayout = 0x20;      ///< built toolbars keep their default places

/// With kLoadInsertersDefaultFiles, every inserter whose configuration file is empty or "\" (ignoring case)
/// gets the program's data folder, "/" and its default file name; then the toolbars follow their bits or hide.
/// What building a toolbar raises goes to the application's exception handler (the inserter's bit is cleared
/// by then), and the other inserters are still brought in line. A null list does nothing.
void loadInserters(PointerArrayManagerT<inserterclass>* inserters, std::uint32_t flags);

/// The first run's configuration file of inserter: when its file is its default one in the data folder and does
/// not exist, the built-in default is written there. A file that exists is never touched. True when the file
/// exists afterwards.
bool installDefaultInserterFile(const inserterclass& inserter);

/// The built-in default configuration of a kind (UTF-8 XML); null for another kind.
const char* defaultInserterConfiguration(std::int32_t kind) noexcept;
