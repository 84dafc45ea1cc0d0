// editorsettings.cpp - the editor's settings in the registry: the reader and the writer.
#include "app/editorsettings.h"

#include "app/runtimestate.h"
#include "core/strstoreexw.h"
#include "editor/editoroptions.h"
#include "editor/inserterclass.h"
#include "editor/parserclass.h"
#include "editor/tdragdroptoolform.h"
#include "editor/tkxtipform.h"
#include "platform/edit/searchpace.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/costlimits.h"
#include "program/daynumber.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/screenplace.h"
#include "program/settingspass.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "support/windowhelpers.h"
#include "web/topenfromwebform.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>

namespace {

// These key paths are compared by their characters, not by address, when the table is walked, so a
// row belongs to a pass as soon as its text matches. The same constant has to go to both openKey
// and readKey or writeKey, otherwise the rows of one key would be read from or written to another.
constexpr const char16_t* kEditorKey = u"Editor";
constexpr const char16_t* kInterfaceKey = u"Editor\\Interface";
constexpr const char16_t* kOptionsKey = u"Editor\\Options";
constexpr const char16_t* kBatchWizardKey = u"Editor\\BatchWizard";
constexpr const char16_t* kToolsKey = u"Editor\\Tools";
constexpr const char16_t* kFileFiltersKey = u"Editor\\Shell\\FileFilters";
// Serves as the upper bound of a row whose real rule is its lower bound: with 0 to kIntMax a
// negative count is refused and no other value of the type is.
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
// Window places: an edge within the window system's coordinates, a size of at least one pixel.
constexpr std::int32_t kEdgeMin = -kMaxWindowExtent;
// Edges run to the same distance on both sides of zero, since a window on a screen to the left of
// or above the primary one has negative coordinates.
constexpr std::int32_t kEdgeMax = kMaxWindowExtent;
// Also bounds HorzSplit1Position, which starts at 0 where the window widths and heights start at
// 1.
constexpr std::int32_t kSizeMax = kMaxWindowExtent;
/// The largest editor font size taken from the settings, in points: far past any that is read on a screen.
constexpr std::int32_t kMaxFontPoints = 1000;
/// Colours are 0x00BBGGRR.
constexpr std::int32_t kColourMax = 0x00FFFFFF;
// Taken from the list of tool kinds at compile time, so a kind added there with a higher number is
// accepted for DefaultDragAndDropTool without a change here. The list must not be empty, as the
// largest element is dereferenced.
constexpr std::int32_t kLastDragDropTool = *std::max_element(std::begin(kDragDropToolKinds),
                                                             std::end(kDragDropToolKinds));
/// The editor font's point size where none is stored.
constexpr std::int32_t kDefaultFontPoints = 10;

/// A table default that is a constant.
template <std::int32_t value>
std::int32_t constant(const SettingsPlaces&) noexcept {
    // The places go unused here. The parameter is there because other defaults are worked out at
    // the time of the read, from the primary screen or from the kind of the current inserter, and
    // all share one signature.
    return value;
}


}  // namespace

/// Where the table's values live during one pass: the settings objects, the inserter of a per-inserter value,
/// and stand-ins for the values that are not stored as the objects keep them. Before its pass over a key the
/// reader sets the stand-ins to their defaults and afterwards puts them in place; the writer fills them from the
/// objects first.
struct SettingsPlaces {
    // Dereferences the program's settings objects without a test, so hasSettingsObjects must have
    // passed first. The cost limits come from costLimits() and not from the program object.
    explicit SettingsPlaces(prgclass& program)
        : ui(*program.interfaceSettings),
          editor(*program.editorConfig),
          batch(*program.batchSettings),
          tools(*program.toolSettings),
          state(*program.runtimeState),
          limits(costLimits()) {}

    // References, so a pass reads straight into the live objects and writes straight from them;
    // there is no later commit step. An instance must not outlive the program's settings objects.
    interfaceclass& ui;
    prgconfigclass& editor;
    batchwizclass& batch;
    toolsclass& tools;
    volatileclass& state;
    CostLimits& limits;
    // Set by forEachSetting just for the calls of a per-inserter row and null otherwise. The
    // accessors of such rows follow it without a test, so a row that uses it must carry
    // kPerInserter.
    inserterclass* inserter = nullptr;

    StrStoreW fontName;               ///< the editor font's family
    std::int32_t fontSize = kDefaultFontPoints;  ///< its point size
    std::int32_t fontStyle = 0;       ///< its styles (fontStyleToInteger)
    std::int32_t messageDays = 0;     ///< day number of the last quick update message (its values[0])
    std::int32_t tool = 0;            ///< batch jobType, stored as an int
    std::int32_t toolFlags = 0;       ///< toolsclass::Flags40, stored as an int
    StrStoreW listFile;               ///< the batch's last target list
    StrStoreW workingDirectory;       ///< the batch's working folder; stored empty for the temporary folder
};

namespace {

using P = SettingsPlaces;
using S = EditorSetting;
// Affects the reader alone: readKey passes writeBack as false for these rows, while writeKey still
// stores them like the others.
constexpr std::uint32_t kNoWriteBack = S::kNoWriteBack;
// The opposite restriction: the value is read, and writeKey leaves it out. It does not turn off
// write-back during the read; that takes kNoWriteBack as well.
constexpr std::uint32_t kReaderOnly = S::kReaderOnly;
// One row stands for a value of each inserter, with the inserter's own prefix in front of the
// row's name.
constexpr std::uint32_t kPerInserter = S::kPerInserter;

// The editor's registry values, each key's in the reader's order. The writer walks the same table, leaving out
// the values marked kReaderOnly.
constexpr EditorSetting kSettings[] = {
    {kEditorKey, u"ProgramRuns", 0, [](P& p) { return &p.state.programRuns; }, {}, {}, 0, kIntMax, constant<0>},

    {kInterfaceKey, u"ShellList1ColumnWidths", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.ShellList1ColumnWidths; }},
    {kInterfaceKey, u"ShellList2ColumnWidths", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.ShellList2ColumnWidths; }},
    {kInterfaceKey, u"MainFormTop", 0, [](P& p) { return &p.ui.MainFormTop; }, {}, {}, kEdgeMin, kEdgeMax,
     [](const P&) { return primaryScreenPlace().top; }},
    {kInterfaceKey, u"MainFormLeft", 0, [](P& p) { return &p.ui.MainFormLeft; }, {}, {}, kEdgeMin, kEdgeMax,
     [](const P&) { return primaryScreenPlace().left; }},
    {kInterfaceKey, u"MainFormWidth", 0, [](P& p) { return &p.ui.MainFormWidth; }, {}, {}, 1, kSizeMax,
     [](const P&) { return primaryScreenPlace().width; }},
    {kInterfaceKey, u"MainFormHeight", 0, [](P& p) { return &p.ui.MainFormHeight; }, {}, {}, 1, kSizeMax,
     [](const P&) { return primaryScreenPlace().height; }},
    {kInterfaceKey, u"PrintPreviewFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.PrintPreviewFormPosition; }},
    {kInterfaceKey, u"EditorSearchDlgOptions", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.EditorSearchDlgOptions; }},
    {kInterfaceKey, u"EditorOptionsFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.EditorOptionsFormPosition; }},
    {kInterfaceKey, u"BatchWizardFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.BatchWizardFormPosition; }},
    {kInterfaceKey, u"BatchWizardOptionsFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.BatchWizardOptionsFormPosition; }},
    {kInterfaceKey, u"BatchWizardPropertiesFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.BatchWizardPropertiesFormPosition; }},
    {kInterfaceKey, u"StructureSplitPositionV16", 0, [](P& p) { return &p.ui.StructureSplitPositionV16; }, {}, {},
     5, 95, constant<40>},
    {kInterfaceKey, u"ScratchPadSplitPositionV16", 0, [](P& p) { return &p.ui.ScratchPadSplitPositionV16; }, {}, {},
     5, 100, constant<50>},
    {kInterfaceKey, u"HorzSplit2PositionV16", 0, [](P& p) { return &p.ui.HorzSplit2PositionV16; }, {}, {}, 5, 95,
     constant<40>},
    {kInterfaceKey, u"HorzSplit2Position2V16", 0, [](P& p) { return &p.ui.HorzSplit2Position2V16; }, {}, {}, 5, 95,
     constant<40>},
    {kInterfaceKey, u"EditorSplitPositionV16", 0, [](P& p) { return &p.ui.EditorSplitPositionV16; }, {}, {}, 5, 95,
     constant<50>},
    {kInterfaceKey, u"OpenedFilesSortBy", 0, [](P& p) { return &p.ui.OpenedFilesSortBy; }},
    {kInterfaceKey, u"OpenFromWebFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.OpenFromWebFormPosition; }},
    {kInterfaceKey, u"HorzSplit1Position", 0, [](P& p) { return &p.ui.HorzSplit1Position; }, {}, {}, 0, kSizeMax,
     constant<150>},
    {kInterfaceKey, u"Top", kPerInserter, [](P& p) { return &p.inserter->top; }, {}, {}, kEdgeMin, kEdgeMax,
     [](const P& p) { return builtInInserterPlace(p.inserter->kind).top; }},
    {kInterfaceKey, u"Left", kPerInserter, [](P& p) { return &p.inserter->left; }, {}, {}, kEdgeMin, kEdgeMax,
     [](const P& p) { return builtInInserterPlace(p.inserter->kind).left; }},
    {kInterfaceKey, u"Width", kPerInserter, [](P& p) { return &p.inserter->width; }, {}, {}, 1, kSizeMax,
     [](const P& p) { return builtInInserterPlace(p.inserter->kind).width; }},
    {kInterfaceKey, u"DragDropWindowTop", 0, [](P& p) { return &p.ui.DragDropWindowTop; }, {}, {}, kEdgeMin,
     kEdgeMax, constant<20>},
    {kInterfaceKey, u"DragDropWindowLeft", 0, [](P& p) { return &p.ui.DragDropWindowLeft; }, {}, {}, kEdgeMin,
     kEdgeMax, constant<20>},
    {kInterfaceKey, u"OpenFromWebProgressFormPosition", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.OpenFromWebProgressFormPosition; }},
    {kInterfaceKey, u"OpenFromWebTimeLimit", 0, [](P& p) { return &p.ui.OpenFromWebTimeLimit; }, {}, {}, 1, kIntMax,
     constant<interfaceclass::kDefaultOpenFromWebTimeLimit>},
    {kInterfaceKey, u"SearchTimeLimit", 0, [](P& p) { return &p.limits.SearchTimeLimit; }, {}, {}, 1,
     CostLimits::kMaxSearchTimeLimit, constant<CostLimits::kDefaultSearchTimeLimit>},
    {kInterfaceKey, u"OpenFileSizeLimit", 0, [](P& p) { return &p.limits.OpenFileSizeLimit; }, {}, {}, 1,
     CostLimits::kMaxOpenFileSizeLimit, constant<CostLimits::kDefaultOpenFileSizeLimit>},
    {kInterfaceKey, u"Flags40", 0, {}, [](P& p) { return &p.ui.Flags40; }},
    {kInterfaceKey, u"Flags2V45", 0, {}, [](P& p) { return &p.ui.Flags2V45; }},
    {kInterfaceKey, u"Flags3", 0, {}, [](P& p) { return &p.ui.Flags3; }},
    {kInterfaceKey, u"Flags4", 0, {}, [](P& p) { return &p.ui.Flags4; }},
    {kInterfaceKey, u"Flags5", 0, {}, [](P& p) { return &p.ui.Flags5; }},
    {kInterfaceKey, u"TipFlags", 0, {}, [](P& p) { return &p.ui.TipFlags; }},
    {kInterfaceKey, u"TipCurrentIndex", 0, [](P& p) { return &p.ui.TipCurrentIndex; }, {}, {}, -1, kIntMax,
     constant<-1>},
    {kInterfaceKey, u"TipFormPosition", 0, {}, {}, [](P&) -> StrStoreW* { return &TipFormPosition(); }},
    {kInterfaceKey, u"TextInserterFlags", 0, {}, [](P& p) { return &p.ui.TextInserterFlags; }},
    {kInterfaceKey, u"QuickUpdateCheckDays", kReaderOnly, [](P& p) { return &p.ui.QuickUpdateCheckDays; }},
    {kInterfaceKey, u"QuickUpdateCheckLastDate_kedV160", 0,
     [](P& p) { return &p.ui.QuickUpdateCheckLastDate_kedV160; }, {}, {}, 0, kIntMax, constant<0>},
    {kInterfaceKey, u"QuickUpdateCheckLastMessage_kedV160", 0, {}, {},
     [](P& p) -> StrStoreW* { return &p.ui.QuickUpdateCheckLastMessage_kedV160; }},
    {kInterfaceKey, u"QuickUpdateCheckLastMessageDays_kedV160", 0, [](P& p) { return &p.messageDays; }, {}, {}, 0,
     kIntMax, constant<0>},
    {kInterfaceKey, u"SelectedFolder", kNoWriteBack, {}, {}, [](P& p) { return &p.ui.SelectedFolder; }},
    {kInterfaceKey, u"SelectedFolder2", kNoWriteBack, {}, {}, [](P& p) { return &p.ui.SelectedFolder2; }},
    {kInterfaceKey, u"RightMargin", 0, [](P& p) { return &p.editor.RightMargin; }, {}, {}, 2, kIntMax, constant<80>},
    {kInterfaceKey, u"TabWidth", 0, [](P& p) { return &p.editor.TabWidth; }, {}, {}, 1, kMaxEditorIndentWidth,
     constant<4>},
    {kInterfaceKey, u"IndentWidth", 0, [](P& p) { return &p.editor.IndentWidth; }, {}, {}, 1,
     kMaxEditorIndentWidth, constant<1>},
    {kInterfaceKey, u"LastOpenFileFolder", kNoWriteBack, {}, {}, [](P& p) { return &p.ui.LastOpenFileFolder; }},
    {kInterfaceKey, u"LastSaveFileFolder", kNoWriteBack, {}, {}, [](P& p) { return &p.ui.LastSaveFileFolder; }},
    {kInterfaceKey, u"EditorFontName", 0, {}, {}, [](P& p) { return &p.fontName; }},
    {kInterfaceKey, u"EditorFontSize", 0, [](P& p) { return &p.fontSize; }, {}, {}, 1, kMaxFontPoints,
     constant<kDefaultFontPoints>},
    {kInterfaceKey, u"EditorFontStyle", 0, [](P& p) { return &p.fontStyle; }, {}, {}, 0,
     kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut, constant<0>},
    {kInterfaceKey, u"EditorBackgroundColor", 0, [](P& p) { return &p.editor.EditorBackgroundColor; }, {}, {},
     0, kColourMax, constant<0x00FFFFFF>},
    {kInterfaceKey, u"EditorSelectedLineBgColor", 0, [](P& p) { return &p.editor.EditorSelectedLineBgColor; }, {}, {},
     0, kColourMax, constant<0x00CEFFFC>},
    {kInterfaceKey, u"EditorFocusLineBgColor", 0, [](P& p) { return &p.editor.EditorFocusLineBgColor; }, {}, {},
     0, kColourMax, constant<0x00008000>},
    {kInterfaceKey, u"EditorFocusTime", 0, [](P& p) { return &p.editor.EditorFocusTime; }, {}, {}, 1, kIntMax,
     constant<500>},
    {kInterfaceKey, u"EditorFontColor", 0, [](P& p) { return &p.editor.EditorFontColor; }, {}, {}, 0, kColourMax,
     constant<0x00800000>},
    {kInterfaceKey, u"EditorLineNumberColor", 0, [](P& p) { return &p.editor.EditorLineNumberColor; }, {}, {},
     0, kColourMax, constant<0x00000000>},
    {kInterfaceKey, u"ResultsWindowFontName", 0, {}, {}, [](P& p) { return &p.ui.ResultsWindowFontName; }},
    {kInterfaceKey, u"EditorMaxLineLengthToParse", 0, {}, [](P& p) { return &p.ui.EditorMaxLineLengthToParse; }, {},
     0, kIntMax, constant<2000>},
    {kInterfaceKey, u"EditorPreciseScrollbarsMaxSize", kReaderOnly, {},
     [](P& p) { return &p.ui.EditorPreciseScrollbarsMaxSize; }, {}, 0, kIntMax, constant<200000>},

    {kOptionsKey, u"Flags40", 0, {}, [](P& p) { return &p.editor.Flags40; }},
    {kOptionsKey, u"PrintFlags", 0, {}, [](P& p) { return &p.editor.PrintFlags; }},
    {kOptionsKey, u"BrowserPreviewExtensions", 0, {}, {}, [](P& p) { return &p.editor.BrowserPreviewExtensions; }},
    {kOptionsKey, u"DefaultFileExtension", 0, {}, {}, [](P& p) { return &p.editor.DefaultFileExtension; }},
    {kOptionsKey, u"NoExtensionFileTypeID", 0, {}, {}, [](P& p) { return &p.editor.NoExtensionFileTypeID; }},
    // The installer names each inserter's configuration file; the editor never changes it.
    {kOptionsKey, u"ConfigFileV160", kPerInserter | kReaderOnly, {}, {}, [](P& p) { return &p.inserter->configFile; }},
    {kOptionsKey, u"DocChangeAction", 0, [](P& p) { return &p.editor.DocChangeAction; }, {}, {}, 1, 3, constant<1>},
    {kOptionsKey, u"SaveFileFormat", 0, [](P& p) { return &p.editor.SaveFileFormat; }, {}, {}, 1, 3,
     constant<prgconfigclass::kDefaultSaveFileFormat>},
    {kOptionsKey, u"ScratchPad1FileV160", kNoWriteBack, {}, {}, [](P& p) { return &p.editor.ScratchPad1FileV160; }},
    {kOptionsKey, u"ScratchPad2FileV160", kNoWriteBack, {}, {}, [](P& p) { return &p.editor.ScratchPad2FileV160; }},

    {kBatchWizardKey, u"Flags40", 0, {}, [](P& p) { return &p.batch.optionFlags; }},
    {kBatchWizardKey, u"Flags2", 0, {}, [](P& p) { return &p.batch.optionFlags2; }},
    {kBatchWizardKey, u"Tool", 0, [](P& p) { return &p.tool; }, {}, {}, 1, batchwizclass::kLastJobType, constant<1>},
    {kBatchWizardKey, u"JobSubtype", 0, {}, {}, [](P& p) { return &p.batch.jobSubtype; }},
    {kBatchWizardKey, u"DefaultCITargetStrings", 0, {}, {}, [](P& p) { return &p.batch.defaultCiStrings; }},
    {kBatchWizardKey, u"DefaultReportFileV160", kNoWriteBack, {}, {}, [](P& p) { return &p.batch.defaultReportFile; }},
    {kBatchWizardKey, u"DefaultCSSFileV160", kNoWriteBack, {}, {}, [](P& p) { return &p.batch.defaultCssFile; }},
    {kBatchWizardKey, u"DefaultHTMLFooterFileV160", kNoWriteBack, {}, {},
     [](P& p) { return &p.batch.defaultFooterFile; }},
    {kBatchWizardKey, u"DefaultHTMLScriptsV160", kReaderOnly, {}, {}, [](P& p) { return &p.batch.defaultScripts; }},
    {kBatchWizardKey, u"LastReportFile", kNoWriteBack, {}, {}, [](P& p) { return &p.batch.lastReportFile; }},
    {kBatchWizardKey, u"LastOpenListFile", kNoWriteBack, {}, {}, [](P& p) { return &p.listFile; }},
    {kBatchWizardKey, u"LastOpenDirectory", kNoWriteBack, {}, {}, [](P& p) { return &p.batch.lastOpenDirectory; }},
    {kBatchWizardKey, u"WorkingDirectory", kNoWriteBack, {}, {}, [](P& p) { return &p.workingDirectory; }},
    {kBatchWizardKey, u"LastAddFilesDirectory", kNoWriteBack, {}, {},
     [](P& p) { return &p.batch.lastAddFilesDirectory; }},
    {kBatchWizardKey, u"LastAddDirectory", kNoWriteBack, {}, {}, [](P& p) { return &p.batch.lastAddDirectory; }},
    {kBatchWizardKey, u"FollowLinksDefaultExt2", 0, {}, {}, [](P& p) { return &p.batch.followExtensions; }},
    {kBatchWizardKey, u"FollowLinksDefaultNoFollowExt", 0, {}, {}, [](P& p) { return &p.batch.noFollowExtensions; }},
    {kBatchWizardKey, u"FollowLinksDefaultMIMETypes", 0, {}, {}, [](P& p) { return &p.batch.followMimeTypes; }},
    {kBatchWizardKey, u"ReportsPerPage", 0, [](P& p) { return &p.batch.reportsPerPage; }, {}, {}, 1, kIntMax,
     constant<10>},
    {kBatchWizardKey, u"TargetListLimit", 0, {}, [](P& p) { return &p.batch.maxTargets; }, {}, 1, kIntMax,
     constant<1000>},
    {kBatchWizardKey, u"TargetListLimitMaximum", kReaderOnly, {}, [](P& p) { return &p.batch.maxTargetsLimit; }, {},
     1, kIntMax, constant<9999>},
    {kBatchWizardKey, u"URLDownloadTimeout", 0, [](P& p) { return &p.batch.urlTimeout; }, {}, {}, 1, 1000,
     constant<60>},
    {kBatchWizardKey, u"MaxConcurrentHTTPRequests", 0, [](P& p) { return &p.batch.maxHttpRequests; }, {}, {}, 1, 100,
     constant<10>},
    {kBatchWizardKey, u"PreRequestWait_ms", 0, [](P& p) { return &p.batch.preRequestWait; }, {}, {}, 0, 1000000,
     constant<0>},
    {kBatchWizardKey, u"ReportNavSpread", 0, [](P& p) { return &p.batch.reportNavSpread; }, {}, {}, 0, kIntMax,
     constant<3>},
    {kBatchWizardKey, u"ReportSourceSpread", 0, [](P& p) { return &p.batch.reportSourceSpread; }, {}, {}, 0,
     kIntMax, constant<150>},

    {kToolsKey, u"Flags40", 0, [](P& p) { return &p.toolFlags; }},
    {kToolsKey, u"DefaultDragAndDropTool", 0, [](P& p) { return &p.tools.DefaultDragAndDropTool; }, {}, {}, -1,
     kLastDragDropTool, constant<1>},
    {kToolsKey, u"LastToolFile", kNoWriteBack, {}, {}, [](P& p) { return &p.tools.LastToolFile; }},
    {kToolsKey, u"LastValidateToolFile", kNoWriteBack, {}, {}, [](P& p) { return &p.tools.LastValidateToolFile; }},

    {kFileFiltersKey, u"ShellListFileFilter", 0, [](P& p) { return &p.ui.ShellListFileFilter; }, {}, {}, 0, kIntMax,
     constant<0>},
    {kFileFiltersKey, u"ShellListFileFilter2", 0, [](P& p) { return &p.ui.ShellListFileFilter2; }, {}, {}, 0,
     kIntMax, constant<0>},
};

/// The table's entry of a value; every caller names one that is there.
const EditorSetting& settingNamed(const char16_t* key, std::u16string_view name) noexcept {
    // Both key and name are compared because a name alone is not unique: "Flags40" stands under
    // the Interface, Options, BatchWizard and Tools keys.
    const auto* found = std::find_if(std::begin(kSettings), std::end(kSettings), [&](const EditorSetting& setting) {
        return std::u16string_view(setting.key) == key && std::u16string_view(setting.name) == name;
    });
    // The assertion is gone in a build with NDEBUG, and the next line would then dereference the
    // end of the table. A row that is renamed must therefore be renamed in the calls of this
    // function too.
    assert(found != std::end(kSettings) && "a value of the table");
    return *found;
}

// Strips slashes of both kinds until none is left at the end, so "/opt/app//" becomes "/opt/app".
// The length test comes first and has two uses: a lone "/" stays as the root, and back() is not
// called on an empty text.
void removeTrailingSlash(StrStoreW& path) noexcept {
    while (path.length > 1 && (path.view().back() == u'/' || path.view().back() == u'\\')) path.removeLastChars(1);
}

// The slash is added whatever the folder ends with, so callers trim a folder first where it may
// end in one. An empty folder gives "/name", a path at the root, which is why a folder that may be
// empty is tested before the call.
StrStoreW joined(const StrStoreW& folder, const char16_t* name) {
    StrStoreW path(folder);
    path.append(u"/");
    path.append(name);
    return path;
}

/// The value's name: the table's, or for a per-inserter value the inserter's prefix and the table's.
StrStoreW valueName(const EditorSetting& setting, const SettingsPlaces& places) {
    // A per-inserter row needs places.inserter set by now. With a prefix of "Abc", the row "Top"
    // is stored as "AbcTop". The result is a new string, so callers keep it in a local while they
    // use its c_str().
    if (!(setting.options & kPerInserter)) return StrStoreW(setting.name);
    StrStoreW name(places.inserter->registryKeyName);
    name.append(setting.name);
    return name;
}

/// Calls f for each value of the table below key, a per-inserter value once for each built-in inserter (with
/// places.inserter set to it).
template <class F>
void forEachSetting(const char16_t* key, SettingsPlaces& places, F f) {
    // Rows are visited in table order. A per-inserter row is finished for all inserters before the
    // next row starts: Top for each of them, then Left for each, then Width.
    for (const EditorSetting& setting : kSettings) {
        if (std::u16string_view(setting.key) != key) continue;
        if (!(setting.options & kPerInserter)) {
            f(setting);
            continue;
        }
        // Without an inserter list the per-inserter rows are passed over and the other rows of the
        // key are still handled.
        if (!places.state.inserters) continue;
        for (inserterclass* inserter : *places.state.inserters) {
            // Must be set before f runs, because valueName takes the prefix from it and the row's
            // accessors and defaults take the object from it.
            places.inserter = inserter;
            f(setting);
        }
        // Cleared so that a later row that reaches for an inserter without being marked
        // per-inserter does not quietly use the last one of the list.
        places.inserter = nullptr;
    }
}

/// Reads every value of the open key into its place. A number outside its range takes the table's default, not
/// the value in place, which is the default only in a fresh object (a second read in one process finds the values
/// of the first).
void readKey(SettingsPass& pass, const char16_t* key, SettingsPlaces& places) {
    forEachSetting(key, places, [&](const EditorSetting& setting) {
        const StrStoreW name = valueName(setting, places);
        const bool writeBack = !(setting.options & kNoWriteBack);
        switch (setting.type()) {
        case EditorSetting::Type::Int: {
            // The default is called below without a test, so a row with a range and no default
            // would have nothing to call for a stored number outside the range.
            assert((!setting.hasRange() || setting.byDefault) && "a value with a range has a default");
            std::int32_t& value = *setting.number(places);
            pass.readInt(name.c_str(), value, writeBack);
            // A bad number is replaced, not moved to the nearest bound: a
            // StructureSplitPositionV16 of 97, with the range 5 to 95, becomes 40 and not 95, and
            // a RightMargin of 1 becomes 80.
            if (!setting.inRange(value)) value = setting.byDefault(places);
            break;
        }
        // This branch also serves plain unsigned numbers, such as TargetListLimit and
        // EditorMaxLineLengthToParse. Real bit sets have no range in the table, so their unknown
        // bits survive a read and the next write.
        case EditorSetting::Type::Flags: {
            assert((!setting.hasRange() || setting.byDefault) && "a value with a range has a default");
            std::uint32_t& value = *setting.flags(places);
            pass.readFlags(name.c_str(), value, writeBack);
            if (!setting.inRange(value)) value = static_cast<std::uint32_t>(setting.byDefault(places));
            break;
        }
        // Texts have no range check here; what a text must satisfy is handled by the callers after
        // the pass.
        case EditorSetting::Type::Text: pass.readText(name.c_str(), *setting.text(places), writeBack); break;
        }
    });
}

/// Writes every value of the open key that the writer keeps.
void writeKey(SettingsPass& pass, const char16_t* key, SettingsPlaces& places) {
    // Values are written as they stand, with no range test. A number out of range in memory is
    // stored and then replaced by its default at the next read.
    forEachSetting(key, places, [&](const EditorSetting& setting) {
        // Tested before the name is built and before any accessor runs, so the stored value of a
        // reader-only row is left as it was.
        if (setting.options & kReaderOnly) return;
        const StrStoreW name = valueName(setting, places);
        switch (setting.type()) {
        case EditorSetting::Type::Int: pass.writeInt(name.c_str(), *setting.number(places)); break;
        case EditorSetting::Type::Flags: pass.writeFlags(name.c_str(), *setting.flags(places)); break;
        case EditorSetting::Type::Text: pass.writeText(name.c_str(), *setting.text(places)); break;
        }
    });
}

/// Run flag 1 (first run after installation) on, Flags3 bit 0x2000 off.
void markFirstRunAfterInstall(volatileclass& state, interfaceclass& ui) {
    // An atomic or, since runFlags is also changed elsewhere in the program: bits set by others in
    // the meantime are kept. Flags3 is changed by a plain read and write. Call this after the
    // Interface key has been read, as that read would overwrite the cleared Flags3 bit.
    state.runFlags.fetch_or(volatileclass::kRunFirstAfterInstall);
    ui.Flags3 &= ~interfaceclass::kFlags3LargeToolbarIcons;
}

// ---- reading ----

void readFolders(SettingsPass& pass, prgclass& program) {
    // Expects the key opened with openKey(nullptr) to be current. It has to run before the table
    // passes, because the folders found here give the scratch pad, report and style sheet files
    // their default paths.
    volatileclass& state = *program.runtimeState;
    GlobalConfigClass& config = program.globalConfig;
    StrStoreW install(u"");
    pass.readText(u"InstallDirV160", install, /*writeBack=*/true, KXRegistryExW::kNoEmptyWriteBack);
    // Trimmed before the empty test and before the paths below are built, as joined adds a slash
    // of its own.
    removeTrailingSlash(install);
    if (install.isEmpty()) install = config.programFolder;
    state.installFolder = install;
    state.documentationFolder = joined(install, u"Documentation");
    state.templatesFolder = joined(install, u"NewTemplates");
    // Without a data folder there is no per-user templates folder (not "/NewTemplates" at the root).
    state.userTemplatesFolder =
        config.dataFolder.isEmpty() ? StrStoreW(u"") : joined(config.dataFolder, u"NewTemplates");
    // Placed after the per-user templates folder on purpose: that one must see the data folder
    // while it can still be empty. Done earlier, the replacement would make the per-user folder
    // the same as templatesFolder. From here on the data folder stands in for the installation
    // folder's path when there is no usable one.
    if (!config.dataFolderAvailable || config.dataFolder.isEmpty()) config.dataFolder = install;
    prgconfigclass& editor = *program.editorConfig;
    // Only a default: the Options key is read later, and a path stored there replaces it. With the
    // data folder "/home/u/data" the default is "/home/u/data/scratchpad1.txt". A path already set
    // is kept.
    if (editor.ScratchPad1FileV160.isEmpty())
        editor.ScratchPad1FileV160 = joined(config.dataFolder, u"scratchpad1.txt");
    if (editor.ScratchPad2FileV160.isEmpty())
        editor.ScratchPad2FileV160 = joined(config.dataFolder, u"scratchpad2.txt");
}

void readInterface(SettingsPass& pass, SettingsPlaces& p) {
    const std::u16string defaultFont = defaultEditorFontName();
    p.fontName = StrStoreW{std::u16string_view(defaultFont)};
    p.fontSize = kDefaultFontPoints;
    p.fontStyle = 0;
    p.messageDays = 0;
    // The member is a reference, so this resets the program's shared limits themselves. Without it
    // a second read would keep limits of the first for values that are no longer stored.
    p.limits = CostLimits{};
    readKey(pass, kInterfaceKey, p);

    // Copied after the pass, when edges and sizes outside their ranges have already been replaced
    // by the primary screen's place. The valid mark is set once all four numbers are there.
    p.state.normalLeft = p.ui.MainFormLeft;
    p.state.normalTop = p.ui.MainFormTop;
    p.state.normalWidth = p.ui.MainFormWidth;
    p.state.normalHeight = p.ui.MainFormHeight;
    p.state.normalPlacementValid = 1;
    // The row for this value has no range, so a negative number gets through the table and is
    // stopped here: -5 becomes 0.
    if (p.ui.QuickUpdateCheckDays < 0) p.ui.QuickUpdateCheckDays = 0;
    // The limit is kept in seconds and the search works in milliseconds, so 30 becomes 30000. The
    // widening comes before the multiplication, as a 32-bit product would overflow from 2147484
    // seconds on.
    editSearchLimits().budgetMs = std::int64_t{p.limits.SearchTimeLimit} * 1000;
    // Zero means that no day was stored, so the number already in values[0] is left alone. The
    // message text is read by a row of its own, and this must come after the pass so that the day
    // is not lost to it.
    if (p.messageDays > 0) p.ui.QuickUpdateCheckLastMessage_kedV160.values[0] = p.messageDays;
    QFont& font = *p.editor.editorFont;
    // A name stored as empty leaves the font's present family in place. The size needs no test:
    // the table has already limited it to 1 to 1000, and QFont accepts only sizes above zero.
    if (!p.fontName.isEmpty()) font.setFamily(toQString(p.fontName));
    font.setPointSize(p.fontSize);
    setFontStyles(font, fontStyleFromInteger(p.fontStyle));
    // A second, stricter floor after the table's range. A stored 100 is within 0 to kIntMax and so
    // is not replaced by the default of 2000; it is raised to 256 here.
    if (p.ui.EditorMaxLineLengthToParse < 256) p.ui.EditorMaxLineLengthToParse = 256;
}

// The old form of the wait and the present batch values are put in place first, since readKey
// keeps them where nothing is stored. The steps after the pass hold the rules that one row cannot
// express.
void readBatchWizard(SettingsPass& pass, SettingsPlaces& p) {
    batchwizclass& batch = p.batch;
    // The old name counts only while the new one is missing, so a wait stored in milliseconds wins
    // over a leftover in seconds. This runs before readKey, which finds no new value then and
    // keeps the converted one.
    if (pass.valueExists(u"PreRequestWait") && !pass.valueExists(u"PreRequestWait_ms")) {
        // The older form in seconds; a wait outside the milliseconds' range keeps the default.
        std::int32_t seconds = 0;
        // Read without write-back, so that reading the old name does not also store it again.
        pass.readInt(u"PreRequestWait", seconds, /*writeBack=*/false);
        // Computed in 64 bits so that a huge number cannot wrap into the accepted range: 4294968
        // seconds would come out as 704 ms in 32 bits.
        const std::int64_t ms = std::int64_t{seconds} * 1000;
        const EditorSetting& range = settingNamed(kBatchWizardKey, u"PreRequestWait_ms");
        // The bounds come from the table row, so both forms obey the same limits. A stored 5 gives
        // 5000 ms; 2000 gives 2000000, above the maximum of 1000000, and is ignored.
        if (ms >= range.minimum && ms <= range.maximum) batch.preRequestWait = static_cast<std::int32_t>(ms);
    }
    p.tool = static_cast<std::int32_t>(batch.jobType);
    p.listFile = batch.lastOpenListFile;
    p.workingDirectory = batch.workingDirectory;
    readKey(pass, kBatchWizardKey, p);

    // The options dialog takes from 1 target up to the limit.
    if (batch.maxTargets < 1 || batch.maxTargets > batch.maxTargetsLimit) {
        const EditorSetting& limit = settingNamed(kBatchWizardKey, u"TargetListLimit");
        // Takes the smaller of the default and the maximum. With a maximum of 9999 a stored 20000
        // becomes 1000, not 9999; with a maximum of 500 a stored 800 becomes 500. The result is at
        // least 1, because readKey has already replaced a maximum below 1.
        batch.maxTargets = std::min(static_cast<std::uint32_t>(limit.byDefault(p)), batch.maxTargetsLimit);
    }
    batch.jobType = static_cast<std::uint32_t>(p.tool);
    // These go through setOptionString, which takes the text up to its first zero.
    const auto setOption = [&batch](const StrStoreW& read, std::uint16_t which) {
        // The text handed in comes from a member of the same batch object that is about to be set,
        // so a separate string is passed instead of a pointer into that member.
        const StrStoreW text(read);
        batch.setOptionString(text.c_str(), which);
    };
    setOption(batch.defaultCiStrings, batchwizclass::kSetDefaultCiStrings);
    setOption(batch.defaultReportFile, batchwizclass::kSetDefaultReportFile);
    setOption(batch.defaultCssFile, batchwizclass::kSetDefaultCssFile);
    setOption(batch.defaultFooterFile, batchwizclass::kSetDefaultFooterFile);
    setOption(batch.lastReportFile, batchwizclass::kSetLastReportFile);
    batch.lastOpenListFile = p.listFile;
    batch.workingDirectory = p.workingDirectory;
    // Trimmed before the empty test. An empty folder is how writeBatchWizard stores "the temporary
    // folder", so it is turned back into the temporary folder of this run, which may differ from
    // that of the run that stored it.
    removeTrailingSlash(batch.workingDirectory);
    if (batch.workingDirectory.isEmpty()) batch.workingDirectory = p.state.tempFolder;
}

void readTools(SettingsPass& pass, SettingsPlaces& p) {
    p.toolFlags = static_cast<std::int32_t>(p.tools.Flags40);
    readKey(pass, kToolsKey, p);
    p.tools.Flags40 = static_cast<std::uint32_t>(p.toolFlags);
}

// ---- writing ----

void writeInterface(SettingsPass& pass, SettingsPlaces& p) {
    // The check box is the fresher source while the form exists, so its state is taken into
    // Flags40 before writeKey stores that. Without the form the flag keeps the value it has.
    if (OpenFromWebForm && OpenFromWebForm->UseUPCheckBox) {
        if (OpenFromWebForm->UseUPCheckBox->isChecked()) {
            p.ui.Flags40 |= interfaceclass::kFlags40SendCredentials;
        } else {
            p.ui.Flags40 &= ~interfaceclass::kFlags40SendCredentials;
        }
    }
    // Expiry comes first, so that the day stored next belongs to the message as it is after the
    // check and not to one just dropped.
    expireQuickUpdateMessage(p.ui.QuickUpdateCheckLastMessage_kedV160, currentDayNumber());
    p.messageDays = p.ui.QuickUpdateCheckLastMessage_kedV160.values[0];
    const QFont& font = *p.editor.editorFont;
    p.fontName = StrStoreW(std::u16string_view(fromQString(font.family())));
    p.fontSize = font.pointSize();
    p.fontStyle = fontStyleToInteger(fontStyles(font));
    writeKey(pass, kInterfaceKey, p);
}

void writeBatchWizard(SettingsPass& pass, SettingsPlaces& p) {
    const batchwizclass& batch = p.batch;
    const StrStoreW& tempFolder = p.state.tempFolder;
    p.tool = static_cast<std::int32_t>(batch.jobType);
    // The list open now is remembered for the next run; with none open, the former one is kept and
    // not overwritten by an empty name.
    p.listFile = batch.currentListFile.isEmpty() ? batch.lastOpenListFile : batch.currentListFile;
    // Upper and lower case count as equal, so a folder that differs from the temporary one just in
    // case is still recognised as it.
    const bool isTemp = batch.workingDirectory.length == tempFolder.length &&
                        batch.workingDirectory.equalsStringNoCase(tempFolder);
    // Stored as empty and not as a path, so that the next run uses its own temporary folder.
    p.workingDirectory = isTemp ? StrStoreW(u"") : batch.workingDirectory;
    writeKey(pass, kBatchWizardKey, p);
}

// The precondition of SettingsPlaces and SettingsPass, both of which are given dereferenced
// pointers. An object added to SettingsPlaces needs its test here too.
bool hasSettingsObjects(const prgclass* program) {
    return program && program->runtimeState && program->interfaceSettings && program->editorConfig &&
           program->toolSettings && program->batchSettings && program->globalConfig.registry;
}

}  // namespace

// Prefers Consolas where the system has it and otherwise takes the system's own fixed-width font.
// The result is just the default: readInterface puts it in place before a stored name is read over
// it.
std::u16string defaultEditorFontName() {
    // The font list needs the application object; without one the generic fixed-width family stands in.
    if (!QGuiApplication::instance()) return u"monospace";
    if (QFontDatabase::families().contains(QStringLiteral("Consolas"))) return u"Consolas";
    return fromQString(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

// A view of the static table, valid for the whole run. It includes the reader-only rows, and a
// per-inserter row appears once, with its name still lacking the prefix.
std::span<const EditorSetting> editorSettings() noexcept { return kSettings; }

// Returns false when the settings objects are not all there or when the pass reports a failure. A
// failure does not stop the reading: the later keys are still tried, and what could not be read
// keeps its default.
bool readEditorSettings() {
    if (!hasSettingsObjects(prg)) return false;
    prgclass& program = *prg;
    volatileclass& state = *program.runtimeState;
    SettingsPass pass(*program.globalConfig.registry, /*fallback=*/true);

    pass.openKey(nullptr);  // a failed key is recorded; the reads below then keep their defaults
    readFolders(pass, program);
    // The first load comes before the table passes, which walk this list for the values of each
    // inserter.
    loadInserters(state.inserters.get(), kLoadInsertersDefaultFiles);
    // Starts as true, so a missing value counts as a first run. It is read now because the root
    // key is current; the next openKey moves on to another.
    bool firstRunAfterInstall = true;
    pass.readBool(u"FirstTimeAfterInstallEditorV160", firstRunAfterInstall);

    SettingsPlaces places(program);
    pass.openKey(kEditorKey);
    readKey(pass, kEditorKey, places);
    pass.openKey(kInterfaceKey);
    readInterface(pass, places);
    pass.openKey(kOptionsKey);
    readKey(pass, kOptionsKey, places);
    // Loaded again because the Options pass has just read each inserter's configFile, which was
    // not known at the first load.
    loadInserters(state.inserters.get(), kLoadInsertersDefaultFiles);

    batchwizclass& batch = *program.batchSettings;
    // Read after readFolders, so this is the installation folder where no data folder can be used.
    // The two paths below are defaults in the same way as the scratch pads': the BatchWizard key,
    // read next, can replace them.
    const StrStoreW& data = program.globalConfig.dataFolder;
    if (batch.defaultReportFile.isEmpty()) batch.defaultReportFile = joined(data, u"batchreport.html");
    if (batch.defaultCssFile.isEmpty()) batch.defaultCssFile = joined(data, u"batchreporttemplate.css");
    pass.openKey(kBatchWizardKey);
    readBatchWizard(pass, places);
    pass.openKey(kToolsKey);
    readTools(pass, places);
    pass.openKey(kFileFiltersKey);
    readKey(pass, kFileFiltersKey, places);

    // The failure test matters because a registry that cannot be read also leaves the flag at
    // true. Without it each such run would be treated as a first one and would change the toolbar
    // flag.
    if (firstRunAfterInstall && !pass.failed()) {
        markFirstRunAfterInstall(state, *program.interfaceSettings);
        // The root key has to be opened again, as FileFilters is current by now. The stored 0
        // makes the next read find false. If the key cannot be opened, nothing is written and the
        // next run counts as the first again.
        if (pass.openKey(nullptr)) pass.writeInt(u"FirstTimeAfterInstallEditorV160", 0);
    }
    return pass.finish();
}

// Stores the same keys as the reader in the same order, going on after a key that fails. The
// result is true only if the whole pass and the saving of the file types succeeded.
bool writeEditorSettings() {
    if (!hasSettingsObjects(prg)) return false;
    prgclass& program = *prg;
    bool failed = false;
    {
        SettingsPass pass(*program.globalConfig.registry, /*fallback=*/false);
        SettingsPlaces places(program);
        // Each key is written only if it could be opened, where the reader goes on regardless: a
        // failed read leaves a default, but a write needs the right key to be current.
        if (pass.openKey(kEditorKey)) writeKey(pass, kEditorKey, places);
        if (pass.openKey(kInterfaceKey)) writeInterface(pass, places);
        if (pass.openKey(kOptionsKey)) writeKey(pass, kOptionsKey, places);
        if (pass.openKey(kBatchWizardKey)) writeBatchWizard(pass, places);
        if (pass.openKey(kToolsKey)) {
            places.toolFlags = static_cast<std::int32_t>(places.tools.Flags40);
            writeKey(pass, kToolsKey, places);
        }
        if (pass.openKey(kFileFiltersKey)) writeKey(pass, kFileFiltersKey, places);
        // Finished inside the block, so the pass is closed and its result known before the file
        // types are saved.
        failed = !pass.finish();
    }
    // Runs even when the pass above failed, so that one bad key does not cost the user the file
    // types as well. A negative result is a failure.
    if (saveFileTypes(program.runtimeState->fileTypes.get(), kFileTypesAndParsersKey) < 0) failed = true;
    return !failed;
}
