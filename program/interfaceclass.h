// interfaceclass.h - interfaceclass, the interface settings: window places, option flag words, recent lists,
// file dialog filters, tips and what the quick update check remembers.
#pragma once

#include <cstdint>

#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "support/stringarraystorew.h"

class KXRegistryExW;
class volatileclass;

/// The main window's default place for a screen of that size and work area.
struct MainFormPlace {
    std::int32_t left = 10;
    std::int32_t top = 10;
    std::int32_t width = 780;
    std::int32_t height = 580;
};
/// Left 10 and width 780, or on a screen wider than 1023 pixels left 20 and the work area's width minus twice
/// the left; top 10 and height 580, or on a screen higher than 767 pixels top 20 and the work area's height
/// minus twice the top.
MainFormPlace defaultMainFormPlace(int screenWidth, int screenHeight, int workWidth, int workHeight) noexcept;

class interfaceclass {
public:
    /// The key of the file filter list (below HKEY_CURRENT_USER).
    static constexpr const char16_t* kFileFiltersKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Shell\\FileFilters";

    std::int32_t MainFormLeft = 10;
    std::int32_t MainFormTop = 10;
    std::int32_t MainFormHeight = 580;
    std::int32_t MainFormWidth = 780;
    std::int32_t HorzSplit2PositionV16 = 40;   ///< percent
    std::int32_t HorzSplit2Position2V16 = 40;  ///< percent
    std::int32_t HorzSplit1Position = 150;     ///< pixels
    std::int32_t EditorSplitPositionV16 = 50;  ///< percent
    std::uint32_t Flags40 = 0x0DC2018F;
    std::uint32_t Flags2V45 = 0x3AB70000;
    std::uint32_t Flags3 = 0x35FFCBF1;
    std::uint32_t Flags4 = 0x3EFFFF00;
    std::uint32_t Flags5 = 0x7FFFFF00;
    std::uint32_t TextInserterFlags = 0x00000FFD;
    std::int32_t DragDropWindowTop = 20;
    std::int32_t DragDropWindowLeft = 20;
    // Recent and history lists; their users load and save them.
    StringArrayStoreW recentFiles;           ///< at most 15
    StringArrayStoreW openFromWebAddresses;  ///< at most 30
    StringArrayStoreW userAgents;            ///< at most 30
    StringArrayStoreW acceptLanguages;       ///< at most 30
    StringArrayStoreW userNames;             ///< at most 20
    StringArrayStoreW passwords;             ///< at most 20
    StringArrayStoreW postData;              ///< at most 30
    StringArrayStoreW recentFolders;         ///< at most 15
    StrStoreW SelectedFolder;   ///< folder of the first shell pane; "/" by default
    StrStoreW SelectedFolder2;  ///< folder of the second shell pane; "/" by default
    StrStoreExW BatchWizardFormPosition;
    StrStoreExW BatchWizardPropertiesFormPosition;
    StrStoreExW BatchWizardOptionsFormPosition;
    StrStoreExW ShellList1ColumnWidths;
    StrStoreExW ShellList2ColumnWidths;
    std::int32_t ScratchPadSplitPositionV16 = 50;  ///< percent
    std::int32_t StructureSplitPositionV16 = 40;   ///< percent
    std::int32_t ShellListFileFilter = 0;
    std::int32_t ShellListFileFilter2 = 0;
    std::int32_t OpenedFilesSortBy = 3;
    StringArrayStoreW browserList;  ///< at most 20; the main window keeps it under "...\Editor\OpenInWebBrowser"
    // File dialog filter indexes (1-based) of the file filter text.
    std::int32_t webFilesFilterIndex = 1;
    std::int32_t cssFilesFilterIndex = 1;
    std::int32_t csvFilesFilterIndex = 1;
    std::int32_t htmlFilesFilterIndex = 1;
    std::int32_t javaScriptFilesFilterIndex = 1;
    std::int32_t phpFilesFilterIndex = 1;
    std::int32_t textFilesFilterIndex = 1;
    std::int32_t xmlFilesFilterIndex = 1;
    StrStoreW fileFilterText;     ///< "name|pattern|name|pattern..." built from fileFilters
    StringArrayStoreW fileFilters;  ///< at most 20
    StrStoreW LastOpenFileFolder;
    std::int32_t OpenFileFilterIndex = 1;  ///< the open dialog's filter (1-based), kept after each choice
    StrStoreW LastSaveFileFolder;
    std::int32_t spareNumber1 = 10;  ///< not stored
    std::int32_t spareNumber2 = 10;  ///< not stored
    StrStoreW ResultsWindowFontName;
    std::uint32_t TipFlags = 0x3FFFFFFF;  ///< the tips still to be shown, by the bits below
    static constexpr std::uint32_t kTipResultsTabs = 0x4;
    static constexpr std::uint32_t kTipBeginnerMode = 0x10;
    static constexpr std::uint32_t kTipFullScreen = 0x20;
    static constexpr std::uint32_t kTipBrowserModes = 0x40;
    static constexpr std::uint32_t kTipBrowserDocking = 0x100;
    static constexpr std::uint32_t kTipPhpSyntaxCheck = 0x4000;
    static constexpr std::uint32_t kTipLinkList = 0x10000;  ///< the two tips of a long Links list
    std::int32_t TipCurrentIndex = -1;
    std::int32_t QuickUpdateCheckLastDate_kedV160 = 0;  ///< day number of the last quick check
    std::int32_t QuickUpdateCheckDays = 7;
    StrStoreExW OpenFromWebProgressFormPosition;
    StrStoreExW OpenFromWebFormPosition;
    StrStoreExW PrintPreviewFormPosition;
    StrStoreExW EditorOptionsFormPosition;
    StrStoreExW EditorSearchDlgOptions;
    std::uint32_t EditorMaxLineLengthToParse = 2000;  ///< never below 256
    std::uint32_t EditorPreciseScrollbarsMaxSize = 200000;
    StrStoreW spareText1;
    StrStoreW spareText2;
    /// The last message of the quick update check; values[0] is the day number on which it was stored.
    StrStoreExW QuickUpdateCheckLastMessage_kedV160;

    /// The defaults, the main window place from the primary screen, and the file filters (buildFileFilters).
    interfaceclass(KXRegistryExW* registry, volatileclass* runtimeState);
    interfaceclass(const interfaceclass&) = delete;
    interfaceclass& operator=(const interfaceclass&) = delete;

    /// Loads the file filter list from kFileFiltersKey, adds the 17 defaults in front (a stored entry of the
    /// same name keeps its pattern and takes the default's place), saves the list back and builds the filter
    /// text and indexes. When the save fails, the run is ended through runtimeState->requestQuit().
    void buildFileFilters(KXRegistryExW* registry, volatileclass* runtimeState);
    /// Builds fileFilterText and the filter indexes from fileFilters: each entry with "(" whose text after it,
    /// trimmed, ends with ")" gives "entry|pattern"; the first entry that begins with one of the eight known
    /// names sets its index.
    void buildFilterText();

    /// The filter index to preselect in a file dialog for a file type and name (see the implementation's
    /// table); the web files index when the name does not fit or the chosen index is 0.
    std::int32_t getFilterIndex(std::int32_t fileType, const StrStoreW& fileName) const;
    /// Flags5 bit 0x400000: automatic updates.
    bool autoUpdateEnabled() const noexcept { return (Flags5 & 0x400000u) != 0; }
};
