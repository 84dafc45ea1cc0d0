// inserterclass.h - inserterclass, one text inserter: a menu bar of snippets described by a configuration file.
#pragma once

#include <cstdint>
#include <memory>

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"
#include "editor/ticlass.h"

class QToolBar;

/// One text inserter of the run-time state's inserter list.
/// TODO(inserters): loading the configuration file, building, showing and hiding the toolbar (Update2) and
/// the toolbar layout come with the inserters.
class inserterclass {
public:
    /// Kinds; each is also the inserter's visibility bit in the interface word TextInserterFlags.
    static constexpr std::int32_t kHtml = 1;
    static constexpr std::int32_t kCss = 2;
    static constexpr std::int32_t kPhp = 4096;
    static constexpr std::int32_t kUser = 8192;
    static constexpr std::int32_t kJavaScript = 16384;

    StrStoreW configFile;       ///< full path of the configuration file; empty or "\" stands for the default
    StrStoreW registryKeyName;  ///< prefix of the inserter's settings values ("TagInserter", ...)
    StrStoreW caption;          ///< toolbar caption
    StrStoreW toolbarName;      ///< name of the toolbar; its saved layout is keyed by it
    std::unique_ptr<PointerArrayManagerT<ticlass>> items;  ///< created on the first load
    std::unique_ptr<QToolBar> toolbar;                     ///< while it exists
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 200;
    std::int32_t kind = -1;

    /// Empty strings, no items, no toolbar, width 200, kind -1.
    inserterclass();
    ~inserterclass();
    inserterclass(const inserterclass&) = delete;
    inserterclass& operator=(const inserterclass&) = delete;

    /// The default configuration file name of a kind ("taginsertercfg.txt", ...); null for another kind.
    static const char16_t* defaultFileName(std::int32_t kind) noexcept;
};

/// Flag of loadInserters: give each inserter without a configuration file its default file.
inline constexpr std::uint32_t kLoadInsertersDefaultFiles = 0x01;

/// With kLoadInsertersDefaultFiles, every inserter whose configuration file is empty or "\" (ignoring case)
/// gets the program's data folder, "/" and its default file name. A null list does nothing.
/// TODO(inserters): flags 0x02, 0x10 and 0x20 (showing, hiding and rebuilding the toolbars) come with the
/// inserters.
void loadInserters(PointerArrayManagerT<inserterclass>* inserters, std::uint32_t flags);
