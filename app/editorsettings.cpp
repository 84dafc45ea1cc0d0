// editorsettings.cpp - the editor's settings in the registry: the reader and the writer.
#include "program/editorsettings.h"

#include "core/strstoreexw.h"
#include "editor/inserterclass.h"
#include "editor/parserclass.h"
#include "editor/tkxtipform.h"
#include "platform/base/datetimeformat.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/settingspass.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "web/topenfromwebform.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <limits>

namespace {

constexpr const char16_t* kInterfaceKey = u"Editor\\Interface";
constexpr const char16_t* kOptionsKey = u"Editor\\Options";
constexpr const char16_t* kBatchWizardKey = u"Editor\\BatchWizard";
constexpr const char16_t* kToolsKey = u"Editor\\Tools";
constexpr const char16_t* kFileFiltersKey = u"Editor\\Shell\\FileFilters";

/// Interface flag word Flags40: open-from-web requests send a user name and password.
constexpr std::uint32_t kFlags40SendCredentials = 0x80000;
/// Interface flag word Flags3: cleared on the first run after an installation.
constexpr std::uint32_t kFlags3FirstRunCleared = 0x2000;

/// A percentage outside [low, high] becomes fallback.
void clampPercent(std::int32_t& value, std::int32_t low, std::int32_t high, std::int32_t fallback) noexcept {
    if (value < low || value > high) value = fallback;
}

void removeTrailingSlash(StrStoreW& path) noexcept {
    while (path.length > 1 && (path.view().back() == u'/' || path.view().back() == u'\\')) path.removeLastChars(1);
}

StrStoreW joined(const StrStoreW& folder, const char16_t* name) {
    StrStoreW path(folder);
    path.append(u"/");
    path.append(name);
    return path;
}

/// Calls f for each built-in inserter with its registry prefix.
template <class F>
void forEachInserter(volatileclass& state, F f) {
    if (!state.inserters) return;
    for (inserterclass* inserter : *state.inserters) f(*inserter);
}

StrStoreW inserterValueName(const inserterclass& inserter, const char16_t* suffix) {
    StrStoreW name(inserter.registryKeyName);
    name.append(suffix);
    return name;
}

/// Run flag 1 (first run after installation) on, Flags3 bit 0x2000 off.
void markFirstRunAfterInstall(volatileclass& state, interfaceclass& ui) {
    state.runFlags.fetch_or(volatileclass::kRunFirstAfterInstall);
    ui.Flags3 &= ~kFlags3FirstRunCleared;
}

// ---- reading ----

void readFolders(SettingsPass& pass, prgclass& program) {
    volatileclass& state = *program.runtimeState;
    GlobalConfigClass& config = program.globalConfig;
    StrStoreW install(u"");
    pass.readText(u"InstallDirV160", install, /*writeBack=*/true, KXRegistryExW::kNoEmptyWriteBack);
    removeTrailingSlash(install);
    if (install.isEmpty()) install = config.programFolder;
    state.installFolder = install;
    state.documentationFolder = joined(install, u"Documentation");
    state.templatesFolder = joined(install, u"NewTemplates");
    // Without a data folder there is no per-user templates folder (not "/NewTemplates" at the root).
    state.userTemplatesFolder = config.dataFolder.isEmpty() ? StrStoreW(u"") : joined(config.dataFolder, u"NewTemplates");
    if (!config.dataFolderAvailable || config.dataFolder.isEmpty()) config.dataFolder = install;
    prgconfigclass& editor = *program.editorConfig;
    if (editor.ScratchPad1FileV160.isEmpty()) editor.ScratchPad1FileV160 = joined(config.dataFolder, u"scratchpad1.txt");
    if (editor.ScratchPad2FileV160.isEmpty()) editor.ScratchPad2FileV160 = joined(config.dataFolder, u"scratchpad2.txt");
}

void readInterface(SettingsPass& pass, prgclass& program) {
    interfaceclass& ui = *program.interfaceSettings;
    prgconfigclass& editor = *program.editorConfig;
    volatileclass& state = *program.runtimeState;

    pass.readText(u"ShellList1ColumnWidths", ui.ShellList1ColumnWidths);
    pass.readText(u"ShellList2ColumnWidths", ui.ShellList2ColumnWidths);
    pass.readInt(u"MainFormTop", ui.MainFormTop);
    pass.readInt(u"MainFormLeft", ui.MainFormLeft);
    pass.readInt(u"MainFormWidth", ui.MainFormWidth);
    pass.readInt(u"MainFormHeight", ui.MainFormHeight);
    pass.readText(u"PrintPreviewFormPosition", ui.PrintPreviewFormPosition);
    pass.readText(u"EditorSearchDlgOptions", ui.EditorSearchDlgOptions);
    pass.readText(u"EditorOptionsFormPosition", ui.EditorOptionsFormPosition);
    pass.readText(u"BatchWizardFormPosition", ui.BatchWizardFormPosition);
    pass.readText(u"BatchWizardOptionsFormPosition", ui.BatchWizardOptionsFormPosition);
    pass.readText(u"BatchWizardPropertiesFormPosition", ui.BatchWizardPropertiesFormPosition);
    state.normalLeft = ui.MainFormLeft;
    state.normalTop = ui.MainFormTop;
    state.normalWidth = ui.MainFormWidth;
    state.normalHeight = ui.MainFormHeight;
    state.normalPlacementValid = 1;

    pass.readInt(u"StructureSplitPositionV16", ui.StructureSplitPositionV16);
    clampPercent(ui.StructureSplitPositionV16, 5, 95, 40);
    pass.readInt(u"ScratchPadSplitPositionV16", ui.ScratchPadSplitPositionV16);
    clampPercent(ui.ScratchPadSplitPositionV16, 5, 100, 50);
    pass.readInt(u"HorzSplit2PositionV16", ui.HorzSplit2PositionV16);
    clampPercent(ui.HorzSplit2PositionV16, 5, 95, 40);
    pass.readInt(u"HorzSplit2Position2V16", ui.HorzSplit2Position2V16);
    clampPercent(ui.HorzSplit2Position2V16, 5, 95, 40);
    pass.readInt(u"EditorSplitPositionV16", ui.EditorSplitPositionV16);
    clampPercent(ui.EditorSplitPositionV16, 5, 95, 50);
    pass.readInt(u"OpenedFilesSortBy", ui.OpenedFilesSortBy);
    pass.readText(u"OpenFromWebFormPosition", ui.OpenFromWebFormPosition);
    pass.readInt(u"HorzSplit1Position", ui.HorzSplit1Position);
    forEachInserter(state, [&](inserterclass& inserter) {
        pass.readInt(inserterValueName(inserter, u"Top").c_str(), inserter.top);
        pass.readInt(inserterValueName(inserter, u"Left").c_str(), inserter.left);
        pass.readInt(inserterValueName(inserter, u"Width").c_str(), inserter.width);
    });
    pass.readInt(u"DragDropWindowTop", ui.DragDropWindowTop);
    pass.readInt(u"DragDropWindowLeft", ui.DragDropWindowLeft);
    pass.readText(u"OpenFromWebProgressFormPosition", ui.OpenFromWebProgressFormPosition);
    pass.readFlags(u"Flags40", ui.Flags40);
    pass.readFlags(u"Flags2V45", ui.Flags2V45);
    pass.readFlags(u"Flags3", ui.Flags3);
    pass.readFlags(u"Flags4", ui.Flags4);
    pass.readFlags(u"Flags5", ui.Flags5);
    pass.readFlags(u"TipFlags", ui.TipFlags);
    pass.readInt(u"TipCurrentIndex", ui.TipCurrentIndex);
    pass.readText(u"TipFormPosition", TipFormPosition());
    pass.readFlags(u"TextInserterFlags", ui.TextInserterFlags);
    pass.readInt(u"QuickUpdateCheckDays", ui.QuickUpdateCheckDays);
    if (ui.QuickUpdateCheckDays < 0) ui.QuickUpdateCheckDays = 0;
    pass.readInt(u"QuickUpdateCheckLastDate_kedV160", ui.QuickUpdateCheckLastDate_kedV160);
    pass.readText(u"QuickUpdateCheckLastMessage_kedV160", ui.QuickUpdateCheckLastMessage_kedV160);
    std::int32_t messageDay = 0;
    pass.readInt(u"QuickUpdateCheckLastMessageDays_kedV160", messageDay);
    if (messageDay > 0) ui.QuickUpdateCheckLastMessage_kedV160.values[0] = messageDay;
    pass.readText(u"SelectedFolder", ui.SelectedFolder, /*writeBack=*/false);
    pass.readText(u"SelectedFolder2", ui.SelectedFolder2, /*writeBack=*/false);
    pass.readInt(u"RightMargin", editor.RightMargin);
    pass.readInt(u"TabWidth", editor.TabWidth);
    pass.readInt(u"IndentWidth", editor.IndentWidth);
    pass.readText(u"LastOpenFileFolder", ui.LastOpenFileFolder, /*writeBack=*/false);
    pass.readText(u"LastSaveFileFolder", ui.LastSaveFileFolder, /*writeBack=*/false);

    const std::u16string defaultFont = defaultEditorFontName();
    StrStoreW fontName{std::u16string_view(defaultFont)};
    std::int32_t fontSize = 10;
    std::int32_t fontStyle = 0;
    pass.readText(u"EditorFontName", fontName);
    pass.readInt(u"EditorFontSize", fontSize);
    pass.readInt(u"EditorFontStyle", fontStyle);
    QFont& font = *editor.editorFont;
    if (!fontName.isEmpty()) font.setFamily(toQString(fontName));
    if (fontSize > 0) font.setPointSize(fontSize);  // a size below 1 is no font size: the font keeps its own
    setFontStyles(font, fontStyleFromInteger(fontStyle));

    pass.readInt(u"EditorBackgroundColor", editor.EditorBackgroundColor);
    pass.readInt(u"EditorSelectedLineBgColor", editor.EditorSelectedLineBgColor);
    pass.readInt(u"EditorFocusLineBgColor", editor.EditorFocusLineBgColor);
    pass.readInt(u"EditorFocusTime", editor.EditorFocusTime);
    pass.readInt(u"EditorFontColor", editor.EditorFontColor);
    pass.readInt(u"EditorLineNumberColor", editor.EditorLineNumberColor);
    pass.readText(u"ResultsWindowFontName", ui.ResultsWindowFontName);
    pass.readFlags(u"EditorMaxLineLengthToParse", ui.EditorMaxLineLengthToParse);
    if (ui.EditorMaxLineLengthToParse < 256) ui.EditorMaxLineLengthToParse = 256;
    pass.readFlags(u"EditorPreciseScrollbarsMaxSize", ui.EditorPreciseScrollbarsMaxSize);
}

void readOptions(SettingsPass& pass, prgclass& program) {
    prgconfigclass& editor = *program.editorConfig;
    volatileclass& state = *program.runtimeState;
    pass.readFlags(u"Flags40", editor.Flags40);
    pass.readFlags(u"PrintFlags", editor.PrintFlags);
    pass.readText(u"BrowserPreviewExtensions", editor.BrowserPreviewExtensions);
    pass.readText(u"DefaultFileExtension", editor.DefaultFileExtension);
    pass.readText(u"NoExtensionFileTypeID", editor.NoExtensionFileTypeID);
    forEachInserter(state, [&](inserterclass& inserter) {
        pass.readText(inserterValueName(inserter, u"ConfigFileV160").c_str(), inserter.configFile);
    });
    pass.readInt(u"DocChangeAction", editor.DocChangeAction);
    pass.readInt(u"SaveFileFormat", editor.SaveFileFormat);
    pass.readText(u"ScratchPad1FileV160", editor.ScratchPad1FileV160, /*writeBack=*/false);
    pass.readText(u"ScratchPad2FileV160", editor.ScratchPad2FileV160, /*writeBack=*/false);
}

/// Reads a text value into a copy of the current string and stores it through setOptionString.
void readOptionString(SettingsPass& pass, batchwizclass& batch, const char16_t* name, StrStoreW current,
                      std::uint16_t which, bool writeBack) {
    pass.readText(name, current, writeBack);
    batch.setOptionString(current.c_str(), which);
}

void readBatchWizard(SettingsPass& pass, prgclass& program) {
    batchwizclass& batch = *program.batchSettings;
    pass.readFlags(u"Flags40", batch.optionFlags);
    pass.readFlags(u"Flags2", batch.optionFlags2);
    std::int32_t tool = static_cast<std::int32_t>(batch.jobType);
    pass.readInt(u"Tool", tool);
    batch.jobType = static_cast<std::uint32_t>(tool);
    pass.readText(u"JobSubtype", batch.jobSubtype);
    readOptionString(pass, batch, u"DefaultCITargetStrings", batch.defaultCiStrings,
                     batchwizclass::kSetDefaultCiStrings, /*writeBack=*/true);
    readOptionString(pass, batch, u"DefaultReportFileV160", batch.defaultReportFile,
                     batchwizclass::kSetDefaultReportFile, /*writeBack=*/false);
    readOptionString(pass, batch, u"DefaultCSSFileV160", batch.defaultCssFile, batchwizclass::kSetDefaultCssFile,
                     /*writeBack=*/false);
    readOptionString(pass, batch, u"DefaultHTMLFooterFileV160", batch.defaultFooterFile,
                     batchwizclass::kSetDefaultFooterFile, /*writeBack=*/false);
    pass.readText(u"DefaultHTMLScriptsV160", batch.defaultScripts);
    readOptionString(pass, batch, u"LastReportFile", batch.lastReportFile, batchwizclass::kSetLastReportFile,
                     /*writeBack=*/false);
    pass.readText(u"LastOpenListFile", batch.lastOpenListFile, /*writeBack=*/false);
    pass.readText(u"LastOpenDirectory", batch.lastOpenDirectory, /*writeBack=*/false);
    pass.readText(u"WorkingDirectory", batch.workingDirectory, /*writeBack=*/false);
    removeTrailingSlash(batch.workingDirectory);
    if (batch.workingDirectory.isEmpty()) batch.workingDirectory = program.runtimeState->tempFolder;
    pass.readText(u"LastAddFilesDirectory", batch.lastAddFilesDirectory, /*writeBack=*/false);
    pass.readText(u"LastAddDirectory", batch.lastAddDirectory, /*writeBack=*/false);
    pass.readText(u"FollowLinksDefaultExt2", batch.followExtensions);
    pass.readText(u"FollowLinksDefaultNoFollowExt", batch.noFollowExtensions);
    pass.readText(u"FollowLinksDefaultMIMETypes", batch.followMimeTypes);
    pass.readInt(u"ReportsPerPage", batch.reportsPerPage);
    if (batch.reportsPerPage < 1) batch.reportsPerPage = 1;
    pass.readFlags(u"TargetListLimit", batch.maxTargets);
    pass.readFlags(u"TargetListLimitMaximum", batch.maxTargetsLimit);
    pass.readInt(u"URLDownloadTimeout", batch.urlTimeout);
    pass.readInt(u"MaxConcurrentHTTPRequests", batch.maxHttpRequests);
    if (batch.maxHttpRequests < 1) batch.maxHttpRequests = 1;
    if (pass.valueExists(u"PreRequestWait") && !pass.valueExists(u"PreRequestWait_ms")) {
        // The older form in seconds; a number too large for milliseconds keeps the default.
        std::int32_t seconds = 0;
        pass.readInt(u"PreRequestWait", seconds, /*writeBack=*/false);
        const std::int64_t ms = std::int64_t{seconds} * 1000;
        if (ms >= std::numeric_limits<std::int32_t>::min() && ms <= std::numeric_limits<std::int32_t>::max()) {
            batch.preRequestWait = static_cast<std::int32_t>(ms);
        }
    }
    pass.readInt(u"PreRequestWait_ms", batch.preRequestWait);
    pass.readInt(u"ReportNavSpread", batch.reportNavSpread);
    pass.readInt(u"ReportSourceSpread", batch.reportSourceSpread);
}

void readTools(SettingsPass& pass, toolsclass& tools) {
    std::int32_t flags = static_cast<std::int32_t>(tools.Flags40);
    pass.readInt(u"Flags40", flags);
    tools.Flags40 = static_cast<std::uint32_t>(flags);
    pass.readInt(u"DefaultDragAndDropTool", tools.DefaultDragAndDropTool);
    pass.readText(u"LastToolFile", tools.LastToolFile, /*writeBack=*/false);
    pass.readText(u"LastValidateToolFile", tools.LastValidateToolFile, /*writeBack=*/false);
}

// ---- writing ----

void writeInterface(SettingsPass& pass, prgclass& program) {
    interfaceclass& ui = *program.interfaceSettings;
    prgconfigclass& editor = *program.editorConfig;
    volatileclass& state = *program.runtimeState;

    if (OpenFromWebForm && OpenFromWebForm->UseCredentialsCheckBox) {
        if (OpenFromWebForm->UseCredentialsCheckBox->isChecked()) {
            ui.Flags40 |= kFlags40SendCredentials;
        } else {
            ui.Flags40 &= ~kFlags40SendCredentials;
        }
    }
    pass.writeText(u"ShellList1ColumnWidths", ui.ShellList1ColumnWidths);
    pass.writeText(u"ShellList2ColumnWidths", ui.ShellList2ColumnWidths);
    pass.writeInt(u"MainFormTop", ui.MainFormTop);
    pass.writeInt(u"MainFormLeft", ui.MainFormLeft);
    pass.writeInt(u"MainFormWidth", ui.MainFormWidth);
    pass.writeInt(u"MainFormHeight", ui.MainFormHeight);
    pass.writeText(u"PrintPreviewFormPosition", ui.PrintPreviewFormPosition);
    pass.writeText(u"EditorSearchDlgOptions", ui.EditorSearchDlgOptions);
    pass.writeText(u"EditorOptionsFormPosition", ui.EditorOptionsFormPosition);
    pass.writeText(u"BatchWizardFormPosition", ui.BatchWizardFormPosition);
    pass.writeText(u"BatchWizardOptionsFormPosition", ui.BatchWizardOptionsFormPosition);
    pass.writeText(u"BatchWizardPropertiesFormPosition", ui.BatchWizardPropertiesFormPosition);
    pass.writeInt(u"StructureSplitPositionV16", ui.StructureSplitPositionV16);
    pass.writeInt(u"ScratchPadSplitPositionV16", ui.ScratchPadSplitPositionV16);
    pass.writeInt(u"HorzSplit2PositionV16", ui.HorzSplit2PositionV16);
    pass.writeInt(u"HorzSplit2Position2V16", ui.HorzSplit2Position2V16);
    pass.writeInt(u"EditorSplitPositionV16", ui.EditorSplitPositionV16);
    pass.writeInt(u"OpenedFilesSortBy", ui.OpenedFilesSortBy);
    pass.writeText(u"OpenFromWebFormPosition", ui.OpenFromWebFormPosition);
    pass.writeInt(u"HorzSplit1Position", ui.HorzSplit1Position);
    pass.writeInt(u"DragDropWindowTop", ui.DragDropWindowTop);
    pass.writeInt(u"DragDropWindowLeft", ui.DragDropWindowLeft);
    pass.writeText(u"OpenFromWebProgressFormPosition", ui.OpenFromWebProgressFormPosition);
    pass.writeFlags(u"Flags40", ui.Flags40);
    pass.writeFlags(u"Flags2V45", ui.Flags2V45);
    pass.writeFlags(u"Flags3", ui.Flags3);
    pass.writeFlags(u"Flags4", ui.Flags4);
    pass.writeFlags(u"Flags5", ui.Flags5);
    pass.writeFlags(u"TipFlags", ui.TipFlags);
    pass.writeInt(u"TipCurrentIndex", ui.TipCurrentIndex);
    pass.writeText(u"TipFormPosition", TipFormPosition());
    pass.writeFlags(u"TextInserterFlags", ui.TextInserterFlags);
    pass.writeInt(u"QuickUpdateCheckLastDate_kedV160", ui.QuickUpdateCheckLastDate_kedV160);
    expireQuickUpdateMessage(ui.QuickUpdateCheckLastMessage_kedV160, currentDayNumber());
    pass.writeText(u"QuickUpdateCheckLastMessage_kedV160", ui.QuickUpdateCheckLastMessage_kedV160);
    pass.writeInt(u"QuickUpdateCheckLastMessageDays_kedV160", ui.QuickUpdateCheckLastMessage_kedV160.values[0]);
    pass.writeText(u"SelectedFolder", ui.SelectedFolder);
    pass.writeText(u"SelectedFolder2", ui.SelectedFolder2);
    pass.writeInt(u"RightMargin", editor.RightMargin);
    pass.writeInt(u"TabWidth", editor.TabWidth);
    pass.writeInt(u"IndentWidth", editor.IndentWidth);
    pass.writeText(u"LastOpenFileFolder", ui.LastOpenFileFolder);
    pass.writeText(u"LastSaveFileFolder", ui.LastSaveFileFolder);
    const QFont& font = *editor.editorFont;
    pass.writeText(u"EditorFontName", StrStoreW(std::u16string_view(fromQString(font.family()))));
    pass.writeInt(u"EditorFontSize", font.pointSize());
    pass.writeInt(u"EditorFontStyle", fontStyleToInteger(fontStyles(font)));
    pass.writeInt(u"EditorBackgroundColor", editor.EditorBackgroundColor);
    pass.writeInt(u"EditorSelectedLineBgColor", editor.EditorSelectedLineBgColor);
    pass.writeInt(u"EditorFocusLineBgColor", editor.EditorFocusLineBgColor);
    pass.writeInt(u"EditorFocusTime", editor.EditorFocusTime);
    pass.writeInt(u"EditorFontColor", editor.EditorFontColor);
    pass.writeInt(u"EditorLineNumberColor", editor.EditorLineNumberColor);
    pass.writeText(u"ResultsWindowFontName", ui.ResultsWindowFontName);
    pass.writeFlags(u"EditorMaxLineLengthToParse", ui.EditorMaxLineLengthToParse);
    forEachInserter(state, [&](inserterclass& inserter) {
        pass.writeInt(inserterValueName(inserter, u"Top").c_str(), inserter.top);
        pass.writeInt(inserterValueName(inserter, u"Left").c_str(), inserter.left);
        pass.writeInt(inserterValueName(inserter, u"Width").c_str(), inserter.width);
    });
}

void writeOptions(SettingsPass& pass, const prgconfigclass& editor) {
    pass.writeFlags(u"Flags40", editor.Flags40);
    pass.writeFlags(u"PrintFlags", editor.PrintFlags);
    pass.writeText(u"BrowserPreviewExtensions", editor.BrowserPreviewExtensions);
    pass.writeText(u"DefaultFileExtension", editor.DefaultFileExtension);
    pass.writeText(u"NoExtensionFileTypeID", editor.NoExtensionFileTypeID);
    pass.writeInt(u"DocChangeAction", editor.DocChangeAction);
    pass.writeInt(u"SaveFileFormat", editor.SaveFileFormat);
    pass.writeText(u"ScratchPad1FileV160", editor.ScratchPad1FileV160);
    pass.writeText(u"ScratchPad2FileV160", editor.ScratchPad2FileV160);
}

void writeBatchWizard(SettingsPass& pass, const batchwizclass& batch, const StrStoreW& tempFolder) {
    pass.writeFlags(u"Flags40", batch.optionFlags);
    pass.writeFlags(u"Flags2", batch.optionFlags2);
    pass.writeInt(u"Tool", static_cast<std::int32_t>(batch.jobType));
    pass.writeText(u"JobSubtype", batch.jobSubtype);
    pass.writeText(u"DefaultCITargetStrings", batch.defaultCiStrings);
    pass.writeText(u"DefaultReportFileV160", batch.defaultReportFile);
    pass.writeText(u"DefaultCSSFileV160", batch.defaultCssFile);
    pass.writeText(u"DefaultHTMLFooterFileV160", batch.defaultFooterFile);
    pass.writeText(u"LastReportFile", batch.lastReportFile);
    pass.writeText(u"LastOpenListFile", batch.currentListFile.isEmpty() ? batch.lastOpenListFile : batch.currentListFile);
    pass.writeText(u"LastOpenDirectory", batch.lastOpenDirectory);
    const bool isTemp = batch.workingDirectory.length == tempFolder.length &&
                        batch.workingDirectory.equalsStringNoCase(tempFolder);
    pass.writeText(u"WorkingDirectory", isTemp ? StrStoreW(u"") : batch.workingDirectory);
    pass.writeText(u"LastAddFilesDirectory", batch.lastAddFilesDirectory);
    pass.writeText(u"LastAddDirectory", batch.lastAddDirectory);
    pass.writeText(u"FollowLinksDefaultExt2", batch.followExtensions);
    pass.writeText(u"FollowLinksDefaultNoFollowExt", batch.noFollowExtensions);
    pass.writeText(u"FollowLinksDefaultMIMETypes", batch.followMimeTypes);
    pass.writeInt(u"ReportsPerPage", batch.reportsPerPage);
    pass.writeFlags(u"TargetListLimit", batch.maxTargets);
    pass.writeInt(u"URLDownloadTimeout", batch.urlTimeout);
    pass.writeInt(u"MaxConcurrentHTTPRequests", batch.maxHttpRequests);
    pass.writeInt(u"PreRequestWait_ms", batch.preRequestWait);
    pass.writeInt(u"ReportNavSpread", batch.reportNavSpread);
    pass.writeInt(u"ReportSourceSpread", batch.reportSourceSpread);
}

void writeTools(SettingsPass& pass, const toolsclass& tools) {
    pass.writeInt(u"Flags40", static_cast<std::int32_t>(tools.Flags40));
    pass.writeInt(u"DefaultDragAndDropTool", tools.DefaultDragAndDropTool);
    pass.writeText(u"LastToolFile", tools.LastToolFile);
    pass.writeText(u"LastValidateToolFile", tools.LastValidateToolFile);
}

bool hasSettingsObjects(const prgclass* program) {
    return program && program->runtimeState && program->interfaceSettings && program->editorConfig &&
           program->toolSettings && program->batchSettings && program->globalConfig.registry;
}

}  // namespace

std::int32_t dayNumber(int year, int month, int day) noexcept {
    return static_cast<std::int32_t>(year * 365.24 + month * 30.44 + day + 0.5);
}

std::int32_t currentDayNumber() noexcept {
    const SystemTime now = currentLocalTime();
    return dayNumber(now.year, now.month, now.day);
}

void expireQuickUpdateMessage(StrStoreExW& message, std::int32_t today) {
    if (message.isEmpty() || std::int64_t{today} - message.values[0] <= 20) return;
    message.setString(u"");
    message.values[0] = today;
}

std::u16string defaultEditorFontName() {
    // The font list needs the application object; without one the generic fixed-width family stands in.
    if (!QGuiApplication::instance()) return u"monospace";
    if (QFontDatabase::families().contains(QStringLiteral("Consolas"))) return u"Consolas";
    return fromQString(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

bool readEditorSettings() {
    if (!hasSettingsObjects(prg)) return false;
    prgclass& program = *prg;
    volatileclass& state = *program.runtimeState;
    SettingsPass pass(*program.globalConfig.registry, /*fallback=*/true);

    pass.openKey(nullptr);  // a failed key is recorded; the reads below then keep their defaults
    readFolders(pass, program);
    loadInserters(state.inserters.get(), kLoadInsertersDefaultFiles);
    bool firstRunAfterInstall = true;
    pass.readBool(u"FirstTimeAfterInstallEditorV160", firstRunAfterInstall);

    pass.openKey(u"Editor");
    pass.readInt(u"ProgramRuns", state.programRuns);
    pass.openKey(kInterfaceKey);
    readInterface(pass, program);
    pass.openKey(kOptionsKey);
    readOptions(pass, program);
    loadInserters(state.inserters.get(), kLoadInsertersDefaultFiles);

    batchwizclass& batch = *program.batchSettings;
    const StrStoreW& data = program.globalConfig.dataFolder;
    if (batch.defaultReportFile.isEmpty()) batch.defaultReportFile = joined(data, u"batchreport.html");
    if (batch.defaultCssFile.isEmpty()) batch.defaultCssFile = joined(data, u"batchreporttemplate.css");
    pass.openKey(kBatchWizardKey);
    readBatchWizard(pass, program);
    pass.openKey(kToolsKey);
    readTools(pass, *program.toolSettings);
    pass.openKey(kFileFiltersKey);
    pass.readInt(u"ShellListFileFilter", program.interfaceSettings->ShellListFileFilter);
    pass.readInt(u"ShellListFileFilter2", program.interfaceSettings->ShellListFileFilter2);

    if (firstRunAfterInstall && !pass.failed()) {
        markFirstRunAfterInstall(state, *program.interfaceSettings);
        if (pass.openKey(nullptr)) pass.writeInt(u"FirstTimeAfterInstallEditorV160", 0);
    }
    return pass.finish();
}

bool writeEditorSettings() {
    if (!hasSettingsObjects(prg)) return false;
    prgclass& program = *prg;
    bool failed = false;
    {
        SettingsPass pass(*program.globalConfig.registry, /*fallback=*/false);
        if (pass.openKey(u"Editor")) pass.writeInt(u"ProgramRuns", program.runtimeState->programRuns);
        if (pass.openKey(kInterfaceKey)) writeInterface(pass, program);
        if (pass.openKey(kOptionsKey)) writeOptions(pass, *program.editorConfig);
        if (pass.openKey(kBatchWizardKey)) {
            writeBatchWizard(pass, *program.batchSettings, program.runtimeState->tempFolder);
        }
        if (pass.openKey(kToolsKey)) writeTools(pass, *program.toolSettings);
        if (pass.openKey(kFileFiltersKey)) {
            pass.writeInt(u"ShellListFileFilter", program.interfaceSettings->ShellListFileFilter);
            pass.writeInt(u"ShellListFileFilter2", program.interfaceSettings->ShellListFileFilter2);
        }
        failed = !pass.finish();
    }
    if (saveFileTypes(program.runtimeState->fileTypes.get(), kFileTypesAndParsersKey) < 0) failed = true;
    return !failed;
}
