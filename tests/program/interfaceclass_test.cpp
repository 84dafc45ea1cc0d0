// interfaceclass_test.cpp - tests of the interface and editor settings objects: defaults, the main window's
// default place, the file filters and their indexes, and the font style conversion.
#include "program/interfaceclass.h"

#include "core/char16.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/registrytest.h"

#include <QFont>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Gives each test an interfaceclass built over the test registry and its own volatileclass.
// Building the object does the work under test: it reads the stored filters, merges them with the
// defaults and stores the result.
class InterfaceTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        std::filesystem::create_directories(folder_ + "/tmp");
        // The guard is set before state_ is built and dropped after state_ is gone, so TMPDIR
        // names the test's folder for the whole life of that object.
        tmp_.emplace("TMPDIR", (folder_ + "/tmp").c_str());
        state_ = std::make_unique<volatileclass>();
    }
    void TearDown() override {
        state_.reset();
        tmp_.reset();
        RegistryTest::TearDown();
    }
    // The object gets plain pointers to registry_ and state_. Tests keep it in a local variable,
    // which ends before TearDown resets state_.
    std::unique_ptr<interfaceclass> make() { return std::make_unique<interfaceclass>(&registry_, state_.get()); }
    // Plays the part of a list left by an earlier run. It must be called before make(), because
    // the filters are read during construction.
    void storeFilters(std::initializer_list<const char16_t*> filters) {
        StringArrayStoreW list;
        for (const char16_t* f : filters) list.addStringEx2(f, nullptr, StringArrayStoreW::kAppend);
        ASSERT_TRUE(list.saveToRegistry(&registry_, RegistryRoot::CurrentUser, interfaceclass::kFileFiltersKey, -2, 0));
    }
    static std::u16string name(const StringArrayStoreW& list, std::uint32_t i) {
        // A null entry reads as empty text, so a wrong index fails the comparison instead of
        // crashing.
        const StrStoreW* s = list.getString(i);
        return s ? s->toU16String() : u"";
    }

    KXRegistryExW registry_{/*fallback=*/true};
    std::optional<EnvGuard> tmp_;
    std::unique_ptr<volatileclass> state_;
};

}  // namespace

TEST(DefaultMainFormPlace, LargeScreensGetAMarginOfTwentyAroundTheWorkArea) {
    struct Case {
        int sw, sh, ww, wh;
        MainFormPlace expected;
    };
    // Width and height are judged separately. At 1023 by 767 both keep the fixed place. At 1024
    // wide the left edge becomes 20 and the width 1024 - 40 = 984, while top and height stay
    // fixed. The last row has the margin on both: 1900 - 40 = 1860 and 1040 - 40 = 1000.
    const Case cases[] = {
        {1023, 767, 1023, 740, {10, 10, 780, 580}},
        {1024, 767, 1024, 740, {20, 10, 984, 580}},
        {1920, 1080, 1900, 1040, {20, 20, 1860, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sw);
        const MainFormPlace p = defaultMainFormPlace(c.sw, c.sh, c.ww, c.wh);
        EXPECT_EQ(p.left, c.expected.left);
        EXPECT_EQ(p.top, c.expected.top);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST_F(InterfaceTest, Defaults) {
    const auto ui = make();
    EXPECT_EQ(ui->Flags40, 0x0DC2018Fu);
    EXPECT_EQ(ui->Flags5, 0x7FFFFF00u);
    EXPECT_TRUE(ui->autoUpdateEnabled());
    // A placement list with only four values, the bounds; the maximised state and the dpi are left
    // out.
    EXPECT_EQ(ui->BatchWizardFormPosition.toU16String(), u"1,4,40,40,650,600,");
    EXPECT_EQ(ui->recentFiles.maxCount, 15);
    EXPECT_EQ(ui->passwords.maxCount, 20);
    EXPECT_EQ(ui->TipCurrentIndex, -1);
    EXPECT_EQ(ui->EditorMaxLineLengthToParse, 2000u);
}

TEST_F(InterfaceTest, AnEmptyRegistryGivesTheDefaultsSortedWithAllFilesFirst) {
    const auto ui = make();
    const StringArrayStoreW& f = ui->fileFilters;
    ASSERT_EQ(f.count(), 17u);
    EXPECT_EQ(name(f, 0), u"All Files (*.*)");
    EXPECT_EQ(name(f, 1), u"C/C++ Files (*.c;*.cpp;*.h;*.hpp)");
    EXPECT_EQ(name(f, 16), u"XML Files (*.xml,*.xsd)");
    // Strictly less, ignoring case, so the loop rules out duplicates as well as a wrong order.
    for (std::uint32_t i = 1; i < f.count(); ++i) {
        EXPECT_LT(char16CompareNoCase(name(f, i - 1).c_str(), name(f, i).c_str()), 0) << i;
    }
    // These indexes count from 1 while getString counts from 0: the XML filter is entry 16 of the
    // list and has index 17.
    EXPECT_EQ(ui->cssFilesFilterIndex, 3);
    EXPECT_EQ(ui->htmlFilesFilterIndex, 6);
    EXPECT_EQ(ui->webFilesFilterIndex, 15);
    EXPECT_EQ(ui->xmlFilesFilterIndex, 17);
    // Each filter gives two parts joined by bars, its full name and then the pattern from its
    // parentheses.
    EXPECT_TRUE(ui->fileFilterText.toU16String().starts_with(
        u"All Files (*.*)|*.*|C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp|"));
    // The list was stored back.
    StringArrayStoreW stored;
    ASSERT_TRUE(stored.loadFromRegistry(&registry_, RegistryRoot::CurrentUser, interfaceclass::kFileFiltersKey, -2, 0));
    EXPECT_EQ(stored.count(), 17u);
}

TEST_F(InterfaceTest, AUsersPatternSurvivesAndOwnFiltersFollowTheDefaults) {
    // Three entries are stored but the count rises only from 17 to 19: "html files" matches a
    // default whatever its case and takes that place. The other two follow the sorted defaults in
    // the order they were stored.
    storeFilters({u"html files (*.htm)", u"Templates", u"My Files (*.my)"});
    const auto ui = make();
    const StringArrayStoreW& f = ui->fileFilters;
    ASSERT_EQ(f.count(), 19u);
    EXPECT_EQ(name(f, 5), u"html files (*.htm)");  // at the default's place, with the user's pattern
    EXPECT_EQ(name(f, 17), u"Templates");
    EXPECT_EQ(name(f, 18), u"My Files (*.my)");
    // "Templates" has no pattern: not in the text and not counted; the user's HTML entry does not begin with
    // "HTML Files", so the HTML index stays at its default.
    EXPECT_EQ(ui->fileFilterText.toU16String().find(u"Templates"), std::u16string::npos);
    EXPECT_TRUE(ui->fileFilterText.toU16String().ends_with(u"|My Files (*.my)|*.my"));
    // Index 1 is "All Files"; with the default HTML entry it would have been 6.
    EXPECT_EQ(ui->htmlFilesFilterIndex, 1);
}

TEST_F(InterfaceTest, FiltersThatCannotBeSavedEndTheRun) {
    // Declared outside the block so that the object outlives the broken database setting.
    std::unique_ptr<interfaceclass> ui;
    {
        EnvGuard broken("ZOLVANE_REGISTRY_DB", folder_.c_str());  // a folder is no database
        // The store has to be reopened after the variable changes, or it would go on using the
        // database it already had. The second reopen, after the guard has ended, brings the
        // working one back.
        RegistryStore::reopenDatabase();
        ui = make();
    }
    RegistryStore::reopenDatabase();
    EXPECT_EQ(ui->fileFilters.count(), 17u);  // the defaults still serve this run
    ASSERT_EQ(state_->commandQueue.count(), 1u);
    EXPECT_EQ(state_->commandQueue.getString(0)->toU16String(), u"-Quit");
    // Tested as a single bit because other run flags may be set too.
    EXPECT_TRUE(state_->runFlags.load() & volatileclass::kRunQueueOnceThenQuit);
}

TEST_F(InterfaceTest, FilterIndexFollowsTheTypeAndTheNamesEnding) {
    const auto ui = make();
    struct Case {
        std::int32_t type;
        const char16_t* file;
        std::int32_t interfaceclass::*index;
    };
    // Each row names the expected member, not a number, so the table holds wherever sorting puts a
    // filter. The ending is matched whole and without regard to case: type 13 takes the JavaScript
    // filter for "app.JS" but the web filter for "data.json", and type 33 likewise for ".phtml".
    const Case cases[] = {
        {1, u"/w/Page.HTM", &interfaceclass::htmlFilesFilterIndex},
        {1, u"", &interfaceclass::webFilesFilterIndex},
        {8, u"", &interfaceclass::textFilesFilterIndex},
        {11, u"a.CSS", &interfaceclass::cssFilesFilterIndex},
        {13, u"app.JS", &interfaceclass::javaScriptFilesFilterIndex},
        {13, u"data.json", &interfaceclass::webFilesFilterIndex},
        {22, u"a.xml", &interfaceclass::xmlFilesFilterIndex},
        {40, u"a.csv", &interfaceclass::csvFilesFilterIndex},
        {33, u"index.PHP", &interfaceclass::phpFilesFilterIndex},
        {33, u"index.phtml", &interfaceclass::webFilesFilterIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.file) + " type " + std::to_string(c.type));
        EXPECT_EQ(ui->getFilterIndex(c.type, StrStoreW(c.file)), (*ui).*c.index);
    }
}

TEST(PrgConfigClass, FontStylesRoundTripAndCopiesAreDeep) {
    // The low four bits, 0x0F, select all four styles and the higher bit 0x100 is dropped. The way
    // back gives italic 2 plus strikeout 8, which is 10.
    EXPECT_EQ(fontStyleFromInteger(0x10F), kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut);
    EXPECT_EQ(fontStyleToInteger(kFontItalic | kFontStrikeOut), 10);
    prgconfigclass a;
    EXPECT_EQ(a.DefaultFileExtension.toU16String(), u"html");
    EXPECT_EQ(a.EditorFontColor, 0x00800000);
    a.TabWidth = 9;
    a.NoExtensionFileTypeID.setString(u"8");
    a.editorFont->setPointSize(17);
    setFontStyles(*a.editorFont, kFontBold);
    prgconfigclass b;
    // b already exists, so this runs the assignment operator. The changes to a that follow must
    // not show in b: a shared font would read 5 points instead of 17.
    b = a;
    a.NoExtensionFileTypeID.setString(u"1");
    a.editorFont->setPointSize(5);
    EXPECT_EQ(b.TabWidth, 9);
    EXPECT_EQ(b.NoExtensionFileTypeID.toU16String(), u"8");
    EXPECT_EQ(b.editorFont->pointSize(), 17);
    EXPECT_EQ(fontStyles(*b.editorFont), kFontBold);
}
