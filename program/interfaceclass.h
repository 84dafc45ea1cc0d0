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

/// The bits of each option word are named beside the word, once: every folder uses these names.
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
    static constexpr std::uint32_t kFlags40FullScreenKeepsResults = 0x1;  ///< full screen keeps the results panel
    static constexpr std::uint32_t kFlags40WordWrap = 0x2;
    static constexpr std::uint32_t kFlags40MainToolbar = 0x4;
    static constexpr std::uint32_t kFlags40StatusBar = 0x8;
    static constexpr std::uint32_t kFlags40LineNumbers = 0x80;
    static constexpr std::uint32_t kFlags40Gutter = 0x100;
    static constexpr std::uint32_t kFlags40RightMarginLine = 0x200;
    static constexpr std::uint32_t kFlags40ResultsShown = 0x400;      ///< the results panel is shown
    static constexpr std::uint32_t kFlags40FullScreen = 0x800;
    static constexpr std::uint32_t kFlags40DragDropWindow = 0x1000;   ///< the drag-and-drop window is shown
    static constexpr std::uint32_t kFlags40Maximised = 0x4000;        ///< the main window was maximised
    static constexpr std::uint32_t kFlags40SplitView = 0x8000;
    static constexpr std::uint32_t kFlags40CursorBoundToChars = 0x20000;
    static constexpr std::uint32_t kFlags40SendCredentials = 0x80000;  ///< mirrors the batch's credentials bit
    static constexpr std::uint32_t kFlags40WebBrowser = 0x100000;      ///< the browser pane is on
    static constexpr std::uint32_t kFlags40WrapAtRuler = 0x200000;
    static constexpr std::uint32_t kFlags40SplitStacked = 0x400000;    ///< split views one above the other
    static constexpr std::uint32_t kFlags40AutoIndent = 0x800000;
    static constexpr std::uint32_t kFlags40SmartTab = 0x1000000;  ///< kept; no option box shows it
    static constexpr std::uint32_t kFlags40DragDropEditing = 0x4000000;
    static constexpr std::uint32_t kFlags40UseTabs = 0x20000000;
    std::uint32_t Flags2V45 = 0x3AB70000;
    static constexpr std::uint32_t kFlags2V45CredentialsForDomain = 0x1;  ///< credentials apply to the whole site
    static constexpr std::uint32_t kFlags2V45ValidateWhenOpened = 0x2;
    static constexpr std::uint32_t kFlags2V45SpecialSymbols = 0x8;
    static constexpr std::uint32_t kFlags2V45MainIncludesGrouped = 0x10;  ///< the Main tab lists grouped messages too
    static constexpr std::uint32_t kFlags2V45SortByType = 0x20;            ///< Main messages sorted by type
    static constexpr std::uint32_t kFlags2V45MainIncludesStyles = 0x40;
    static constexpr std::uint32_t kFlags2V45ShellDynamicRefresh = 0x100;
    static constexpr std::uint32_t kFlags2V45SingleClickFocus = 0x200;     ///< a click on a message moves the focus
    static constexpr std::uint32_t kFlags2V45MainIncludesAccessibility = 0x1000;
    static constexpr std::uint32_t kFlags2V45SelectText = 0x2000;          ///< a message jump selects its text
    static constexpr std::uint32_t kFlags2V45ShowAdvancedConfig = 0x4000;  ///< the configuration editor's extra items
    static constexpr std::uint32_t kFlags2V45LinkInfoPanel = 0x10000;
    static constexpr std::uint32_t kFlags2V45BrowserPreviewMode = 0x40000;
    static constexpr std::uint32_t kFlags2V45BrowserAutoRefresh = 0x80000;    ///< the preview refreshes itself
    static constexpr std::uint32_t kFlags2V45BrowserAutoValidate = 0x100000;  ///< browse mode validates each page
    static constexpr std::uint32_t kFlags2V45BrowserRefreshOnSave = 0x200000;
    static constexpr std::uint32_t kFlags2V45AutoLinkCheck = 0x800000;  ///< links checked after each validation
    static constexpr std::uint32_t kFlags2V45JumpToFirstError = 0x2000000;
    static constexpr std::uint32_t kFlags2V45EditorToolbar = 0x8000000;
    static constexpr std::uint32_t kFlags2V45AskBeforeSecondInstance = 0x10000000;
    static constexpr std::uint32_t kFlags2V45ValidateOnReload = 0x20000000;
    std::uint32_t Flags3 = 0x35FFCBF1;
    static constexpr std::uint32_t kFlags3KeepBlanks = 0x1;             ///< trailing blanks are kept
    static constexpr std::uint32_t kFlags3LinksContentType = 0x8;       ///< the Links list's Content-Type column
    static constexpr std::uint32_t kFlags3HorzRuler = 0x2;
    static constexpr std::uint32_t kFlags3VertRuler = 0x4;
    static constexpr std::uint32_t kFlags3MessageWindow = 0x20;
    static constexpr std::uint32_t kFlags3ForgetPasswords = 0x40;       ///< the password list is not kept at exit
    static constexpr std::uint32_t kFlags3LiveSpelling = 0x80;          ///< misspellings underlined while typing
    static constexpr std::uint32_t kFlags3WrapSymbol = 0x100;
    static constexpr std::uint32_t kFlags3AutoTypeEndTags = 0x400;      ///< typing a start tag's ">" types its end tag
    static constexpr std::uint32_t kFlags3BeginnerMode = 0x800;         ///< errors and warnings only
    static constexpr std::uint32_t kFlags3LargeToolbarIcons = 0x2000;  ///< cleared on the first run after installing
    static constexpr std::uint32_t kFlags3FileToolbar = 0x4000;
    /// Replace in All Open Documents asks after each document.
    static constexpr std::uint32_t kFlags3ReplaceContinueMessage = 0x8000;
    // The optional results tabs that are shown.
    static constexpr std::uint32_t kFlags3ScratchTab = 0x10000;
    static constexpr std::uint32_t kFlags3StructureTab = 0x20000;
    static constexpr std::uint32_t kFlags3LinksTab = 0x40000;
    static constexpr std::uint32_t kFlags3StylesTab = 0x80000;
    static constexpr std::uint32_t kFlags3AccessibilityTab = 0x100000;
    static constexpr std::uint32_t kFlags3GroupedTab = 0x200000;
    static constexpr std::uint32_t kFlags3StructurePanel = 0x2000000;
    static constexpr std::uint32_t kFlags3StrongAndEmKeys = 0x4000000;  ///< Ctrl+B and Ctrl+I insert strong and em
    static constexpr std::uint32_t kFlags3OpenDocumentsPanel = 0x8000000;
    static constexpr std::uint32_t kFlags3BrowserStatusBar = 0x10000000;
    static constexpr std::uint32_t kFlags3BrowserHideInactive = 0x20000000;  ///< the floating pane hides meanwhile
    std::uint32_t Flags4 = 0x3EFFFF00;
    static constexpr std::uint32_t kFlags4DragAndDropMenu = 0x1;
    static constexpr std::uint32_t kFlags4LockToolbars = 0x4;
    static constexpr std::uint32_t kFlags4CloseWhenDone = 0x8;         ///< the update download window closes itself
    static constexpr std::uint32_t kFlags4Shell2 = 0x10;
    static constexpr std::uint32_t kFlags4HideBrowserSourceTab = 0x20;  ///< "WB Source" hidden while not in use
    static constexpr std::uint32_t kFlags4LargerResultsFont = 0x40;
    /// Replace in All Open Documents skips browser-source documents.
    static constexpr std::uint32_t kFlags4ExcludeBrowserSource = 0x100;
    static constexpr std::uint32_t kFlags4LineTab = 0x200;             ///< the results' Line tab is shown
    static constexpr std::uint32_t kFlags4FoldBar = 0x400;
    static constexpr std::uint32_t kFlags4BookmarkBar = 0x800;
    // The Links list's Order, Link, Absolute URL, Type, Bytes and Comment columns.
    static constexpr std::uint32_t kFlags4LinksOrder = 0x1000;
    static constexpr std::uint32_t kFlags4LinksLink = 0x2000;
    static constexpr std::uint32_t kFlags4LinksAbsoluteUrl = 0x4000;
    static constexpr std::uint32_t kFlags4LinksType = 0x8000;
    static constexpr std::uint32_t kFlags4LinksBytes = 0x10000;
    static constexpr std::uint32_t kFlags4LinksComment = 0x20000;
    static constexpr std::uint32_t kFlags4LinksColumns = kFlags4LinksOrder | kFlags4LinksLink | kFlags4LinksAbsoluteUrl |
                                                         kFlags4LinksType | kFlags4LinksBytes | kFlags4LinksComment;
    static constexpr std::uint32_t kFlags4OnlyBadLinks = 0x40000;      ///< a long Links list shows the bad links only
    static constexpr std::uint32_t kFlags4QuickUpdateCheck = 0x80000;  ///< the quick update check at start-up
    static constexpr std::uint32_t kFlags4HighlightCaretLine = 0x100000;
    static constexpr std::uint32_t kFlags4KeepOnTop = 0x200000;        ///< the update download window stays on top
    static constexpr std::uint32_t kFlags4FocusLine = 0x400000;
    static constexpr std::uint32_t kFlags4ValidateAllMessage = 0x800000;
    static constexpr std::uint32_t kFlags4Shell1 = 0x1000000;
    static constexpr std::uint32_t kFlags4MainPageTabs = 0x2000000;
    static constexpr std::uint32_t kFlags4SmartIndent = 0x4000000;   ///< indent to the line above's columns
    static constexpr std::uint32_t kFlags4TagsMenu = 0x8000000;
    static constexpr std::uint32_t kFlags4AutoCompleteEndTags = 0x10000000;  ///< typing "</" completes the end tag
    static constexpr std::uint32_t kFlags4DefaultHttp11 = 0x20000000;  ///< open from web ticks HTTP/1.1 at first
    std::uint32_t Flags5 = 0x7FFFFF00;
    static constexpr std::uint32_t kFlags5BrowserSilent = 0x1;  ///< the browser shows no dialogs or error pages
    static constexpr std::uint32_t kFlags5FreeUpdate = 0x2;     ///< the server says a free update is available
    static constexpr std::uint32_t kFlags5ShowSplash = 0x100;
    static constexpr std::uint32_t kFlags5OneClickStructure = 0x200;  ///< a structure-view click moves the editor
    static constexpr std::uint32_t kFlags5PathMapping = 0x400;
    static constexpr std::uint32_t kFlags5MapNavigatedUrlOnly = 0x800;
    static constexpr std::uint32_t kFlags5DynamicHelp = 0x1000;  ///< the Dynamic Help item follows the caret
    static constexpr std::uint32_t kFlags5Cookies = 0x100000;  ///< open from web sends and stores cookies
    static constexpr std::uint32_t kFlags5MessageWindowShowsAll = 0x2000;  ///< the pane shows every message of a line
    static constexpr std::uint32_t kFlags5MultiLineTabs = 0x4000;
    static constexpr std::uint32_t kFlags5CheckAllOnFocus = 0x8000;        ///< file times of every document on focus
    static constexpr std::uint32_t kFlags5LineColoursWithResultsOnly = 0x10000;
    static constexpr std::uint32_t kFlags5TabColorsByResult = 0x20000;
    static constexpr std::uint32_t kFlags5WelcomeAtStartup = 0x40000;
    static constexpr std::uint32_t kFlags5ConfirmBatchJob = 0x80000;       ///< the batch job confirmation is shown
    static constexpr std::uint32_t kFlags5WarningsTab = 0x200000;          ///< the results' Warnings tab is shown
    static constexpr std::uint32_t kFlags5AutoUpdate = 0x400000;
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
    static constexpr std::uint32_t kTipLinksDoubleClick = 0x1;
    static constexpr std::uint32_t kTipStartupTips = 0x2;   ///< the start-up tips, shown at start-up while set
    static constexpr std::uint32_t kTipResultsTabs = 0x4;
    static constexpr std::uint32_t kTipDateTimeFormats = 0x8;  ///< before the date and time formats are set
    static constexpr std::uint32_t kTipBeginnerMode = 0x10;
    static constexpr std::uint32_t kTipFullScreen = 0x20;
    static constexpr std::uint32_t kTipBrowserModes = 0x40;
    static constexpr std::uint32_t kTipLogging = 0x80;  ///< how logging is switched on, before the log is viewed
    static constexpr std::uint32_t kTipBrowserDocking = 0x100;
    static constexpr std::uint32_t kTipViewSource = 0x800;  ///< the shift key and the viewer of View Source
    static constexpr std::uint32_t kTipHtml5Recommended = 0x1000;
    static constexpr std::uint32_t kTipPhpSyntaxCheck = 0x4000;
    static constexpr std::uint32_t kTipBatchHttps = 0x8000;  ///< a batch URL target is https without TLS
    static constexpr std::uint32_t kTipLinkList = 0x10000;  ///< the two tips of a long Links list
    static constexpr std::uint32_t kTipMessageIdReload = 0x20000;  ///< reload the message-ID file after editing it
    static constexpr std::uint32_t kTipFontColor = 0x80000;  ///< how the font colour acts with syntax colours
    static constexpr std::uint32_t kTipBeginnerFull = 0x200000;  ///< "Full" chosen while beginner mode is on
    static constexpr std::uint32_t kTipLongLines = 0x400000;
    static constexpr std::uint32_t kTipHtml5Template = 0x800000;
    static constexpr std::uint32_t kTipMultiPageReport = 0x1000000;  ///< single page reports are for small jobs
    static constexpr std::uint32_t kTipWindows2000 = 0x2000000;
    /// The F4 hint after a text command was repeated by hand; also the notice for an old system, never shown here.
    static constexpr std::uint32_t kTipRepeatLast = 0x4000000;
    /// Target lists keep the credentials of URL targets (scrambled, not encrypted).
    static constexpr std::uint32_t kTipStoredPasswords = 0x8000000;
    static constexpr std::uint32_t kTipEmptyPaste = 0x10000000;  ///< a paste found no text on the clipboard
    std::int32_t TipCurrentIndex = -1;
    std::int32_t QuickUpdateCheckLastDate_kedV160 = 0;  ///< day number of the last quick check
    std::int32_t QuickUpdateCheckDays = 7;
    /// Longest an open-from-web fetch may take in all, in seconds, besides the stall rule, which a server sending a
    /// byte or two a second passes; a stored value below 1 reads as the default.
    static constexpr std::int32_t kDefaultOpenFromWebTimeLimit = 600;
    std::int32_t OpenFromWebTimeLimit = kDefaultOpenFromWebTimeLimit;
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
    bool autoUpdateEnabled() const noexcept { return (Flags5 & kFlags5AutoUpdate) != 0; }
};
