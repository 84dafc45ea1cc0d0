// editorsettings_test.cpp - tests of the settings reader and writer against a temporary registry: clamps,
// write-backs, the default user's values, wrong types, the first run after installation, the quick update
// message and a round trip through the writer.
#include "app/editorsettings.h"

#include "editor/inserterclass.h"
#include "program/batchwizclass.h"
#include "program/costlimits.h"
#include "program/daynumber.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "web/topenfromwebform.h"

#include <QCheckBox>
#include <QFont>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kProduct = u"Software\\Brackenfold\\Zolvane v4";
// The registry's busy time-out in the tests that wait it out against a lock held by another program.
constexpr std::chrono::milliseconds kBusyTimeout{1000};

std::u16string keyPath(const char16_t* sub) {
    std::u16string path(kProduct);
    if (sub && *sub) path += std::u16string(u"\\") + sub;
    return path;
}

class EditorSettingsTest : public ProgramTest {
protected:
    bool startAndRead() {
        start();
        return readEditorSettings();
    }

    static void putInt(const char16_t* sub, const char16_t* name, std::int32_t value,
                       RegistryRoot root = RegistryRoot::CurrentUser) {
        RegistryStore store(root);
        const std::u16string path = (root == RegistryRoot::Users ? u".DEFAULT\\" : u"") + keyPath(sub);
        ASSERT_TRUE(store.openKey(path, true));
        store.writeInteger(name, value);
    }
    static void putText(const char16_t* sub, const char16_t* name, std::u16string_view text) {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.openKey(keyPath(sub), true));
        store.writeString(name, text);
    }
    static void putBinary(const char16_t* sub, const char16_t* name) {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.openKey(keyPath(sub), true));
        const unsigned char bytes[3] = {1, 2, 3};
        store.writeBinary(name, bytes, sizeof bytes);
    }
    static std::optional<RegistryValue> stored(const char16_t* sub, const char16_t* name) {
        RegistryStore store(RegistryRoot::CurrentUser);
        if (!store.openKeyReadOnly(keyPath(sub))) return std::nullopt;
        RegistryValue value;
        if (!store.readValue(name, value)) return std::nullopt;
        return value;
    }
    static std::optional<std::int32_t> storedInt(const char16_t* sub, const char16_t* name) {
        const auto value = stored(sub, name);
        std::int32_t n = 0;
        if (!value || !value->integer(n)) return std::nullopt;
        return n;
    }

    interfaceclass& ui() { return *prg->interfaceSettings; }
    batchwizclass& batch() { return *prg->batchSettings; }
};

}  // namespace

TEST_F(EditorSettingsTest, RangesAreClampedAndTheirEdgesKept) {
    struct Case {
        const char16_t* sub;
        const char16_t* name;
        std::int32_t storedValue;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"Editor\\Interface", u"StructureSplitPositionV16", 4, 40},
        {u"Editor\\Interface", u"StructureSplitPositionV16", 96, 40},
        {u"Editor\\Interface", u"StructureSplitPositionV16", 5, 5},
        {u"Editor\\Interface", u"StructureSplitPositionV16", 95, 95},
        {u"Editor\\Interface", u"ScratchPadSplitPositionV16", 100, 100},
        {u"Editor\\Interface", u"ScratchPadSplitPositionV16", 101, 50},
        {u"Editor\\Interface", u"EditorSplitPositionV16", 0, 50},
        {u"Editor\\Interface", u"HorzSplit2Position2V16", -7, 40},
        {u"Editor\\Interface", u"EditorMaxLineLengthToParse", 100, 256},
        {u"Editor\\Interface", u"QuickUpdateCheckDays", -3, 0},
        {u"Editor\\Interface", u"OpenFromWebTimeLimit", 0, 600},  // a fetch is never without a time limit
        {u"Editor\\BatchWizard", u"ReportsPerPage", 0, 10},
        {u"Editor\\BatchWizard", u"MaxConcurrentHTTPRequests", -5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name) + " = " + std::to_string(c.storedValue));
        putInt(c.sub, c.name, c.storedValue);
        ASSERT_TRUE(startAndRead());
        const std::u16string name(c.name);
        std::int64_t got = 0;
        if (name == u"StructureSplitPositionV16") got = ui().StructureSplitPositionV16;
        if (name == u"ScratchPadSplitPositionV16") got = ui().ScratchPadSplitPositionV16;
        if (name == u"EditorSplitPositionV16") got = ui().EditorSplitPositionV16;
        if (name == u"HorzSplit2Position2V16") got = ui().HorzSplit2Position2V16;
        if (name == u"EditorMaxLineLengthToParse") got = ui().EditorMaxLineLengthToParse;
        if (name == u"QuickUpdateCheckDays") got = ui().QuickUpdateCheckDays;
        if (name == u"OpenFromWebTimeLimit") got = ui().OpenFromWebTimeLimit;
        if (name == u"ReportsPerPage") got = batch().reportsPerPage;
        if (name == u"MaxConcurrentHTTPRequests") got = batch().maxHttpRequests;
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EditorSettingsTest, NumbersOutsideTheirDialogsRangeReadAsTheDefault) {
    using Read = std::int64_t (*)(prgclass&);
    struct Case {
        const char16_t* sub;
        const char16_t* name;
        Read value;
        std::int32_t fallback;
        std::int32_t minimum;
        std::int32_t maximum;
    };
    const Case cases[] = {
        {u"Editor\\Interface", u"TabWidth", [](prgclass& p) -> std::int64_t { return p.editorConfig->TabWidth; },
         4, 1, 1000},
        {u"Editor\\Interface", u"IndentWidth",
         [](prgclass& p) -> std::int64_t { return p.editorConfig->IndentWidth; }, 1, 1, 1000},
        {u"Editor\\Interface", u"RightMargin",
         [](prgclass& p) -> std::int64_t { return p.editorConfig->RightMargin; }, 80, 2, INT32_MAX},
        {u"Editor\\Interface", u"EditorFocusTime",
         [](prgclass& p) -> std::int64_t { return p.editorConfig->EditorFocusTime; }, 500, 1, INT32_MAX},
        {u"Editor\\Interface", u"SearchTimeLimit",
         [](prgclass&) -> std::int64_t { return costLimits().SearchTimeLimit; }, 5, 1, 3600},
        {u"Editor\\Interface", u"OpenFileSizeLimit",
         [](prgclass&) -> std::int64_t { return costLimits().OpenFileSizeLimit; }, 256, 1, 2047},
        {u"Editor\\Options", u"SaveFileFormat",
         [](prgclass& p) -> std::int64_t { return p.editorConfig->SaveFileFormat; }, 2, 1, 3},
        {u"Editor\\Options", u"DocChangeAction",
         [](prgclass& p) -> std::int64_t { return p.editorConfig->DocChangeAction; }, 1, 1, 3},
        {u"Editor\\BatchWizard", u"URLDownloadTimeout",
         [](prgclass& p) -> std::int64_t { return p.batchSettings->urlTimeout; }, 60, 1, 1000},
        {u"Editor\\BatchWizard", u"MaxConcurrentHTTPRequests",
         [](prgclass& p) -> std::int64_t { return p.batchSettings->maxHttpRequests; }, 10, 1, 100},
        {u"Editor\\BatchWizard", u"PreRequestWait_ms",
         [](prgclass& p) -> std::int64_t { return p.batchSettings->preRequestWait; }, 0, 0, 1000000},
        {u"Editor\\BatchWizard", u"ReportSourceSpread",
         [](prgclass& p) -> std::int64_t { return p.batchSettings->reportSourceSpread; }, 150, 0, INT32_MAX},
        {u"Editor\\BatchWizard", u"TargetListLimit",
         [](prgclass& p) -> std::int64_t { return p.batchSettings->maxTargets; }, 1000, 1, 9999},
    };
    for (const Case& c : cases) {
        // Negative, 0, just above the range, the largest number, and the range's top, which is kept.
        for (const std::int64_t stored : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{c.maximum} + 1,
                                          std::int64_t{INT32_MAX}, std::int64_t{c.maximum}}) {
            if (stored > INT32_MAX) continue;
            SCOPED_TRACE(utf16ToUtf8(c.name) + " = " + std::to_string(stored));
            putInt(c.sub, c.name, static_cast<std::int32_t>(stored));
            ASSERT_TRUE(startAndRead());
            const bool inRange = stored >= c.minimum && stored <= c.maximum;
            EXPECT_EQ(c.value(*prg), inRange ? stored : c.fallback);
        }
    }
}

TEST_F(EditorSettingsTest, WrongTypesAndTextsKeepDefaultsAndNumbersInTextAreRead) {
    putText(u"Editor\\Interface", u"TabWidth", u"25");
    putText(u"Editor\\Interface", u"RightMargin", u"wide");
    putBinary(u"Editor\\Interface", u"IndentWidth");
    putText(u"Editor\\Interface", u"Flags40", u"99999999999999999999");
    putInt(u"Editor\\Options", u"DefaultFileExtension", 7);
    putText(u"Editor\\Interface", u"EditorFontSize", u"0");
    putInt(u"Editor\\BatchWizard", u"PreRequestWait", 0x7FFFFFFF);  // seconds beyond any millisecond count
    const std::u16string huge(200000, u'x');
    putText(u"Editor\\Interface", u"ResultsWindowFontName", huge);
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(prg->editorConfig->TabWidth, 25);
    EXPECT_EQ(prg->editorConfig->RightMargin, 80);
    EXPECT_EQ(prg->editorConfig->IndentWidth, 1);
    EXPECT_EQ(ui().Flags40, 0x0DC2018Fu);
    EXPECT_EQ(prg->editorConfig->DefaultFileExtension.toU16String(), u"html");
    EXPECT_GT(prg->editorConfig->editorFont->pointSize(), 0);
    EXPECT_EQ(batch().preRequestWait, 0);
    EXPECT_EQ(ui().ResultsWindowFontName.length, huge.size());
}

TEST_F(EditorSettingsTest, OnlyTheOldWaitInSecondsIsConvertedAndWrittenBackInMilliseconds) {
    putInt(u"Editor\\BatchWizard", u"PreRequestWait", 2);
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(batch().preRequestWait, 2000);
    EXPECT_EQ(storedInt(u"Editor\\BatchWizard", u"PreRequestWait_ms"), 2000);

    putInt(u"Editor\\BatchWizard", u"PreRequestWait", 3);
    putInt(u"Editor\\BatchWizard", u"PreRequestWait_ms", 150);
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(batch().preRequestWait, 150);
}

TEST_F(EditorSettingsTest, MissingValuesAreWrittenBackUnlessTheyAreMarkedNot) {
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(storedInt(u"Editor\\Interface", u"MainFormTop"), ui().MainFormTop);
    EXPECT_TRUE(stored(u"Editor\\Interface", u"EditorFontName").has_value());
    EXPECT_FALSE(stored(u"Editor\\Interface", u"SelectedFolder").has_value());
    EXPECT_FALSE(stored(u"Editor\\Interface", u"LastOpenFileFolder").has_value());
    EXPECT_FALSE(stored(u"Editor\\BatchWizard", u"DefaultReportFileV160").has_value());
    EXPECT_FALSE(stored(u"Editor\\Tools", u"LastToolFile").has_value());
    EXPECT_FALSE(stored(nullptr, u"InstallDirV160").has_value());  // empty: not written back
    EXPECT_TRUE(stored(u"Editor\\Options", u"TagInserterConfigFileV160").has_value());
    EXPECT_EQ(storedInt(u"Editor\\Shell\\FileFilters", u"ShellListFileFilter"), 0);
}

TEST_F(EditorSettingsTest, TheDefaultUsersValuesAreTakenAndCopiedToTheUser) {
    putInt(u"Editor\\Interface", u"TabWidth", 8, RegistryRoot::Users);
    putInt(u"Editor\\Interface", u"IndentWidth", 3, RegistryRoot::Users);
    putInt(u"Editor\\Interface", u"IndentWidth", 2);
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(prg->editorConfig->TabWidth, 8);
    EXPECT_EQ(prg->editorConfig->IndentWidth, 2);  // the user's own value wins
    EXPECT_EQ(storedInt(u"Editor\\Interface", u"TabWidth"), 8);
}

TEST_F(EditorSettingsTest, FoldersComeFromTheInstallationAndDataFolders) {
    putText(nullptr, u"InstallDirV160", u"/opt/zolvane/");
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(state().installFolder.toU16String(), u"/opt/zolvane");
    EXPECT_EQ(state().documentationFolder.toU16String(), u"/opt/zolvane/Documentation");
    EXPECT_EQ(state().templatesFolder.toU16String(), u"/opt/zolvane/NewTemplates");
    const std::u16string data = prg->globalConfig.dataFolder.toU16String();
    EXPECT_EQ(state().userTemplatesFolder.toU16String(), data + u"/NewTemplates");
    EXPECT_EQ(prg->editorConfig->ScratchPad1FileV160.toU16String(), data + u"/scratchpad1.txt");
    EXPECT_EQ(batch().defaultReportFile.toU16String(), data + u"/batchreport.html");
    EXPECT_EQ(batch().defaultCssFile.toU16String(), data + u"/batchreporttemplate.css");
    EXPECT_EQ(state().inserters->getPointer(0)->configFile.toU16String(), data + u"/taginsertercfg.txt");
    EXPECT_EQ(batch().workingDirectory.toU16String(), state().tempFolder.toU16String());
    EXPECT_EQ(state().normalPlacementValid, 1);
    EXPECT_EQ(state().normalWidth, ui().MainFormWidth);
}

TEST_F(EditorSettingsTest, WithoutAnInstallValueTheProgramFolderIsTheInstallationFolder) {
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(state().installFolder.toU16String(), prg->globalConfig.programFolder.toU16String());
}

TEST_F(EditorSettingsTest, TheFirstRunAfterInstallationIsMarkedOnce) {
    ASSERT_TRUE(startAndRead());
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunFirstAfterInstall);
    EXPECT_EQ(ui().Flags3 & 0x2000u, 0u);
    EXPECT_EQ(storedInt(nullptr, u"FirstTimeAfterInstallEditorV160"), 0);

    ASSERT_TRUE(startAndRead());
    EXPECT_FALSE(state().runFlags.load() & volatileclass::kRunFirstAfterInstall);
}

TEST_F(EditorSettingsTest, AQuickUpdateMessageOlderThanTwentyDaysIsDroppedByThePass) {
    const std::int32_t today = currentDayNumber();
    putText(u"Editor\\Interface", u"QuickUpdateCheckLastMessage_kedV160", u"old news");
    putInt(u"Editor\\Interface", u"QuickUpdateCheckLastMessageDays_kedV160", today - 21);
    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(ui().QuickUpdateCheckLastMessage_kedV160.values[0], today - 21);
    ASSERT_TRUE(writeEditorSettings());
    const auto text = stored(u"Editor\\Interface", u"QuickUpdateCheckLastMessage_kedV160");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->text(), u"");
    EXPECT_EQ(storedInt(u"Editor\\Interface", u"QuickUpdateCheckLastMessageDays_kedV160"), today);
}

TEST_F(EditorSettingsTest, WrittenSettingsReadBackTheSame) {
    ASSERT_TRUE(startAndRead());
    ui().StructureSplitPositionV16 = 33;
    ui().Flags5 = 0x12345678;
    ui().SelectedFolder.setString(u"/home/someone/site");
    ui().QuickUpdateCheckDays = 99;  // not saved by the writer
    prg->editorConfig->TabWidth = 2;
    prg->editorConfig->editorFont->setPointSize(13);
    setFontStyles(*prg->editorConfig->editorFont, kFontBold | kFontStrikeOut);
    state().inserters->getPointer(3)->width = 444;
    state().programRuns = 17;
    batch().jobType = 7;
    batch().lastOpenListFile.setString(u"/lists/old.zbl");
    batch().currentListFile.setString(u"/lists/new.zbl");
    batch().defaultCiStrings.setString(u"index.htm");
    prg->toolSettings->LastValidateToolFile.setString(u"/w/last.html");
    prg->interfaceSettings->ShellListFileFilter2 = 4;
    ASSERT_TRUE(writeEditorSettings());

    EXPECT_EQ(stored(u"Editor\\BatchWizard", u"WorkingDirectory")->text(), u"");  // the temporary folder
    EXPECT_EQ(storedInt(u"Editor\\Interface", u"QuickUpdateCheckDays"), 7);  // as the reader wrote it back

    ASSERT_TRUE(startAndRead());
    EXPECT_EQ(ui().StructureSplitPositionV16, 33);
    EXPECT_EQ(ui().Flags5, 0x12345678u);
    EXPECT_EQ(ui().SelectedFolder.toU16String(), u"/home/someone/site");
    EXPECT_EQ(ui().QuickUpdateCheckDays, 7);
    EXPECT_EQ(prg->editorConfig->TabWidth, 2);
    EXPECT_EQ(prg->editorConfig->editorFont->pointSize(), 13);
    EXPECT_EQ(fontStyles(*prg->editorConfig->editorFont), kFontBold | kFontStrikeOut);
    EXPECT_EQ(state().inserters->getPointer(3)->width, 444);
    EXPECT_EQ(state().programRuns, 17);
    EXPECT_EQ(batch().jobType, 7u);
    EXPECT_EQ(batch().lastOpenListFile.toU16String(), u"/lists/new.zbl");
    EXPECT_EQ(batch().defaultCiStrings.toU16String(), u"index.htm");
    EXPECT_EQ(prg->toolSettings->LastValidateToolFile.toU16String(), u"/w/last.html");
    EXPECT_EQ(prg->interfaceSettings->ShellListFileFilter2, 4);
    EXPECT_EQ(batch().workingDirectory.toU16String(), state().tempFolder.toU16String());
}

// A value put under every name of the table is taken by the reader and written back unchanged by the writer;
// the values marked kReaderOnly are never written, and the writer writes no value that is not in the table.
TEST_F(EditorSettingsTest, TheWriterKeepsEveryValueTheReaderTakesFromTheOneTable) {
    start();
    struct Stored {
        const EditorSetting* setting;
        std::u16string key;
        std::u16string name;
        std::int32_t number = 0;
        std::u16string text;
    };
    std::vector<Stored> values;
    for (const EditorSetting& setting : editorSettings()) {
        std::vector<std::u16string> prefixes = {u""};
        if (setting.options & EditorSetting::kPerInserter) {
            prefixes.clear();
            for (inserterclass* inserter : *state().inserters)
                prefixes.push_back(inserter->registryKeyName.toU16String());
            ASSERT_FALSE(prefixes.empty());
        }
        for (const std::u16string& prefix : prefixes) {
            Stored v{&setting, setting.key, prefix + setting.name, 0, {}};
            const auto i = static_cast<std::int32_t>(values.size());
            // Numbers inside every range the reader clamps to, and none that the reader would change.
            v.number = setting.type() == EditorSetting::Type::Flags
                           ? 0x5A000000 | i
                           : std::clamp<std::int32_t>(50 + i % 40, setting.minimum, setting.maximum);
            if (v.name == u"TargetListLimit") v.number = 500 + i;   // up to TargetListLimitMaximum
            if (v.name == u"EditorFontStyle") v.number = kFontBold | kFontUnderline;
            if (v.name == u"QuickUpdateCheckLastMessageDays_kedV160") v.number = currentDayNumber();
            v.text = u"/value/" + v.name;
            values.push_back(v);
        }
    }
    for (const Stored& v : values) {
        if (v.setting->type() == EditorSetting::Type::Text) {
            putText(v.key.c_str(), v.name.c_str(), v.text);
        } else {
            putInt(v.key.c_str(), v.name.c_str(), v.number);
        }
    }
    ASSERT_TRUE(readEditorSettings());
    {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.deleteKey(keyPath(u"Editor")));
    }
    ASSERT_TRUE(writeEditorSettings());

    std::vector<std::u16string> keys;
    for (const Stored& v : values) {
        SCOPED_TRACE(std::string(v.name.begin(), v.name.end()));
        if (std::find(keys.begin(), keys.end(), v.key) == keys.end()) keys.push_back(v.key);
        const auto value = stored(v.key.c_str(), v.name.c_str());
        if (v.setting->options & EditorSetting::kReaderOnly) {
            EXPECT_FALSE(value.has_value());
        } else if (v.setting->type() == EditorSetting::Type::Text) {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->text(), v.text);
        } else {
            EXPECT_EQ(storedInt(v.key.c_str(), v.name.c_str()), v.number);
        }
    }
    for (const std::u16string& key : keys) {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.openKeyReadOnly(keyPath(key.c_str())));
        for (const std::u16string& name : store.valueNames()) {
            const bool inTable = std::any_of(values.begin(), values.end(),
                                             [&](const Stored& v) { return v.key == key && v.name == name; });
            EXPECT_TRUE(inTable) << std::string(name.begin(), name.end());
        }
    }
}

// A number stored outside its range reads as its default also when an earlier read in the same process left
// another value in place: each ranged value is read in range first (its edge away from the default), then read
// again outside it, and the writer then writes the default, which is what a first read of an empty registry
// writes back.
TEST_F(EditorSettingsTest, ASecondReadTakesTheDefaultForANumberOutsideItsRange) {
    ASSERT_TRUE(startAndRead());
    struct Ranged {
        std::u16string key;
        std::u16string name;
        std::int32_t byDefault = 0;
        std::int32_t inRange = 0;
        std::int32_t outOfRange = 0;
    };
    std::vector<Ranged> values;
    for (const EditorSetting& setting : editorSettings()) {
        if (!setting.hasRange() || (setting.options & EditorSetting::kReaderOnly)) continue;
        // Its day only adds to the quick update message read beside it; none (0) leaves the message as it is.
        if (std::u16string_view(setting.name) == u"QuickUpdateCheckLastMessageDays_kedV160") continue;
        std::vector<std::u16string> prefixes = {u""};
        if (setting.options & EditorSetting::kPerInserter) {
            prefixes.clear();
            for (inserterclass* inserter : *state().inserters)
                prefixes.push_back(inserter->registryKeyName.toU16String());
        }
        for (const std::u16string& prefix : prefixes) {
            Ranged v{setting.key, prefix + setting.name, 0, 0, 0};
            const std::optional<std::int32_t> byDefault = storedInt(setting.key, v.name.c_str());
            ASSERT_TRUE(byDefault.has_value()) << utf16ToUtf8(v.name);
            v.byDefault = *byDefault;
            v.inRange = v.byDefault == setting.minimum ? setting.maximum : setting.minimum;
            v.outOfRange = setting.maximum < INT32_MAX ? setting.maximum + 1 : setting.minimum - 1;
            values.push_back(v);
        }
    }
    ASSERT_FALSE(values.empty());
    for (const Ranged& v : values) putInt(v.key.c_str(), v.name.c_str(), v.inRange);
    ASSERT_TRUE(readEditorSettings());
    ASSERT_EQ(ui().StructureSplitPositionV16, 5);
    for (const Ranged& v : values) putInt(v.key.c_str(), v.name.c_str(), v.outOfRange);
    ASSERT_TRUE(readEditorSettings());
    EXPECT_EQ(ui().StructureSplitPositionV16, 40);

    {
        RegistryStore store(RegistryRoot::CurrentUser);
        ASSERT_TRUE(store.deleteKey(keyPath(u"Editor")));
    }
    ASSERT_TRUE(writeEditorSettings());
    for (const Ranged& v : values) {
        EXPECT_EQ(storedInt(v.key.c_str(), v.name.c_str()), v.byDefault)
            << utf16ToUtf8(v.name) << " read as " << v.inRange << ", then as " << v.outOfRange;
    }
}

TEST_F(EditorSettingsTest, TheOpenFromWebCheckBoxDecidesTheCredentialsBit) {
    ASSERT_TRUE(startAndRead());
    ui().Flags40 &= ~0x80000u;
    {
        TOpenFromWebForm form;
        form.UseUPCheckBox->setChecked(true);
        ASSERT_TRUE(writeEditorSettings());
    }
    EXPECT_TRUE(ui().Flags40 & 0x80000u);
    EXPECT_EQ(static_cast<std::uint32_t>(*storedInt(u"Editor\\Interface", u"Flags40")) & 0x80000u, 0x80000u);
}

TEST_F(EditorSettingsTest, ARegistryThatCannotBeOpenedFailsBothPasses) {
    start();
    {
        EnvGuard broken("ZOLVANE_REGISTRY_DB", folder_.c_str());  // a folder is no database
        RegistryStore::reopenDatabase();
        EXPECT_FALSE(readEditorSettings());
        EXPECT_EQ(prg->editorConfig->TabWidth, 4);  // defaults stay
        EXPECT_EQ(ui().StructureSplitPositionV16, 40);
        EXPECT_FALSE(writeEditorSettings());
    }
    RegistryStore::reopenDatabase();
}

namespace {

/// Overwrites the last leaf page of the values' index with bytes no page holds. Index entries are ordered by
/// key id, so that page holds the values of the key made last; the keys made before it still read.
void damageLastIndexLeaf(const std::string& path) {
    int root = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_vals_1'",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        if (sqlite3_step(stmt) == SQLITE_ROW) root = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    ASSERT_GT(root, 1);
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    unsigned char header[100] = {};
    ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    long pageSize = header[16] << 8 | header[17];  // big-endian; 1 stands for 65536
    if (pageSize == 1) pageSize = 65536;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(pageSize));
    long page = root;
    for (;;) {
        ASSERT_EQ(std::fseek(f, (page - 1) * pageSize, SEEK_SET), 0);
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        if (bytes[0] != 0x02) break;  // an interior index page names its right-most child at offset 8
        page = long{bytes[8]} << 24 | long{bytes[9]} << 16 | long{bytes[10]} << 8 | long{bytes[11]};
    }
    EXPECT_NE(page, root) << "the index has one page only";
    std::fill(bytes.begin(), bytes.end(), 0xFF);
    ASSERT_EQ(std::fseek(f, (page - 1) * pageSize, SEEK_SET), 0);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

}  // namespace

// A damaged database still opens every key, and the values of the product key (the first-run mark among them)
// still read; the reads of the key made last fail and keep their defaults without the wrapper telling. The
// store's record of those failures fails the pass, and the run's first failure stays for the error report.
TEST_F(EditorSettingsTest, ADamagedRegistryFailsTheReadersPass) {
    // Enough values in the product key, made first, for an index of several pages.
    for (int i = 0; i < 300; ++i) {
        std::u16string name(u"Filler");
        for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        putInt(nullptr, name.c_str(), i);
    }
    ASSERT_TRUE(startAndRead());  // stores every value, so a second start writes nothing back
    putText(u"Editor\\Tools", u"LastValidateToolFile", u"/w/last.html");  // a key the reader made last
    RegistryStore::reopenDatabase();  // the last connection writes the journal back into the file
    damageLastIndexLeaf(dbPath_);
    RegistryStore::reopenDatabase();

    start();
    EXPECT_FALSE(readEditorSettings());
    EXPECT_EQ(prg->toolSettings->LastValidateToolFile.toU16String(), u"");  // the default stays
    EXPECT_NE(RegistryStore::takeFirstFailure(), u"");
}

// Another program holds the write lock. The reader's pass waits for it once, when its transaction begins, and
// then fails; every later call of the pass fails fast instead of waiting again (a wait per value would take
// minutes). What can be read without the lock is still read.
TEST_F(EditorSettingsTest, ALockedRegistryFailsTheReadersPassAfterOneWait) {
    const BusyTimeoutGuard busy(kBusyTimeout);
    putInt(u"Editor\\Interface", u"TabWidth", 2);
    ASSERT_TRUE(startAndRead());
    start();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(readEditorSettings());
    const auto waited = std::chrono::steady_clock::now() - began;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_LT(waited, 2 * kBusyTimeout) << "more than one busy time-out";
    EXPECT_EQ(prg->editorConfig->TabWidth, 2);
}

// Building the program object saves the file filters; with the write lock held elsewhere that waits once,
// not once per filter.
TEST_F(EditorSettingsTest, ALockedRegistryDelaysTheProgramObjectByOneWaitAtMost) {
    const BusyTimeoutGuard busy(kBusyTimeout);
    start();  // makes the database
    program_.reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto began = std::chrono::steady_clock::now();
    start();
    const auto waited = std::chrono::steady_clock::now() - began;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_LT(waited, 2 * kBusyTimeout) << "more than one busy time-out";
}

// The writer's pass lands whole or not at all. A trigger that another program might have left breaks a deferred
// foreign key when TabWidth is first written, so the pass's commit fails: none of its values remain, where
// writing value by value would have kept all the others.
TEST_F(EditorSettingsTest, AWriterWhoseCommitFailsLeavesNothingOfItsPass) {
    start();  // makes the database
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &db), SQLITE_OK);
        // The folded name "tabwidth" as UTF-16LE.
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TABLE poison(k INTEGER REFERENCES keys(id) DEFERRABLE INITIALLY DEFERRED);"
                               "CREATE TRIGGER poisoned AFTER INSERT ON vals"
                               " WHEN NEW.folded = x'74006100620077006900640074006800'"
                               " BEGIN INSERT INTO poison VALUES (-1); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    EXPECT_FALSE(writeEditorSettings());
    EXPECT_FALSE(storedInt(u"Editor\\Interface", u"TabWidth").has_value());
    EXPECT_FALSE(storedInt(u"Editor", u"ProgramRuns").has_value());
    EXPECT_FALSE(stored(u"Editor\\Interface", u"MainFormTop").has_value());
}

TEST_F(EditorSettingsTest, WithoutTheProgramObjectBothPassesFail) {
    EXPECT_FALSE(readEditorSettings());
    EXPECT_FALSE(writeEditorSettings());
}
