// batchwizclass_test.cpp - tests of the batch settings: defaults, the option strings with and without current
// list options, the last report file, verbosity, job type names and copying.
#include "program/batchwizclass.h"

#include "core/char16.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

/// Current list options for the length of a test.
class ListOptions {
public:
    // The raw pointer is taken before the move, because options is empty afterwards. The tests
    // change the current options through list, which is meant for use only until the destructor
    // passes nullptr.
    ListOptions() {
        auto options = std::make_unique<batchwizclass2>();
        list = options.get();
        setCurrentListOptions(std::move(options));
    }
    ~ListOptions() { setCurrentListOptions(nullptr); }
    batchwizclass2* list;
};

}  // namespace

TEST(BatchWizClass, DefaultsShowMinimumVerbosity) {
    batchwizclass b;
    EXPECT_EQ(b.jobType, 1u);
    EXPECT_EQ(b.optionFlags, 0x2FFF801Fu);
    EXPECT_EQ(b.optionFlags2, 0xFFFEu);
    EXPECT_EQ(b.recentLists.maxCount, 20);
    EXPECT_EQ(b.jobSubtype.toU16String(), u"Errors and warnings only");
    EXPECT_TRUE(b.defaultScripts.toU16String().ends_with(u"/wizard/js/standardoptions.js"));
    // 0x2FFF801F lacks 0x200 and 0xFFFE contains 0x1000, so a new object starts with the minimum
    // bit set. Level 2 leaves both bits clear, and level 3 sets 0x200 in the other flag word.
    EXPECT_TRUE(b.optionFlags2 & 0x1000u);   // Minimum
    b.setVerbosity(2);                         // Moderate clears both
    EXPECT_FALSE(b.optionFlags & 0x200u);
    EXPECT_FALSE(b.optionFlags2 & 0x1000u);
    b.setVerbosity(3);
    EXPECT_TRUE(b.optionFlags & 0x200u);
}

TEST(BatchWizClass, OptionStringsPreferNonEmptyListStrings) {
    batchwizclass b;
    b.defaultReportFile.setString(u"/r/default.html");
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &b.defaultReportFile);  // no list options
    EXPECT_THROW(b.getOptionString(0x0004), Exception);
    EXPECT_THROW(b.getOptionString(0x4000), Exception);
    try {
        b.getOptionString(0x0020);
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2011092700: retval is NULL");
    }

    // Declared this late on purpose: the checks above need a state without current list options.
    ListOptions current;
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &b.defaultReportFile);  // the list's is empty
    current.list->reportFile.setString(u"/r/list.html");
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &current.list->reportFile);
    // Without 0x0002 the list's string is passed over, although it is no longer empty.
    EXPECT_EQ(&b.getOptionString(0x0001), &b.defaultReportFile);

    // Writing and reading 0x0100 use different strings: the setter fills the list's ciStrings,
    // while the getter returns the default, which is still empty.
    b.setOptionString(u"ci", 0x0100);
    EXPECT_EQ(current.list->ciStrings.toU16String(), u"ci");
    EXPECT_TRUE(b.getOptionString(0x0100).isEmpty());  // reads defaultCiStrings
    // The setter takes several bits at once and writes the text to each string named. It accepts
    // 0x0004, which the getter refuses above.
    b.setOptionString(u"both", 0x0001 | 0x0004);
    EXPECT_EQ(b.defaultReportFile.toU16String(), u"both");
    EXPECT_EQ(b.defaultCssFile.toU16String(), u"both");
    EXPECT_THROW(current.list->getString(9), Exception);
}

TEST(BatchWizClass, LastReportFileRemembersWhetherItExists) {
    batchwizclass b;
    const TempFolder folder("zolreport");
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.file("report.html").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The file exists but is empty, and that is enough for bit 0 of stateFlags. The bit is worked
    // out when the path is set, so the path has to be set again after the removal.
    b.setOptionString(utf8ToUtf16(path).c_str(), 0x0080);
    EXPECT_EQ(b.stateFlags & 1u, 1u);
    std::filesystem::remove(path);
    b.setLastReportFile(StrStoreW(utf8ToUtf16(path)));
    EXPECT_EQ(b.stateFlags & 1u, 0u);
    b.setLastReportFile(StrStoreW(u""));
    EXPECT_EQ(b.stateFlags & 1u, 0u);
}

TEST(BatchWizClass, JobTypeNames) {
    batchwizclass b;
    StrStoreW name;
    const std::pair<std::uint32_t, const char16_t*> cases[] = {
        {1, u"Validate"}, {7, u"Link check"}, {10, u"HTML Tidy"}, {11, u"HTML Tidy"}, {12, u"Error"}, {0, u"Error"}};
    for (const auto& [type, expected] : cases) {
        b.jobType = type;
        // The same name store serves all rounds, so a result must replace the previous text and
        // not be joined to it.
        EXPECT_EQ(b.getJobTypeName(name).toU16String(), expected) << type;
    }
}

TEST(BatchWizClass, AssignmentLeavesTheRunOnlyFieldsAlone) {
    batchwizclass a;
    batchwizclass b;
    a.jobType = 5;
    a.followExtensions.setString(u"htm");
    a.lastReportFile.setString(u"/r/a.html");
    a.defaultScripts.setString(u"a.js");
    a.recentLists.addStringEx2(u"/l/a.zbl", nullptr, 0);
    a.workingDirectory.setString(u"/work");
    b = a;
    EXPECT_EQ(b.jobType, 5u);
    EXPECT_EQ(b.followExtensions.toU16String(), u"htm");
    EXPECT_EQ(b.workingDirectory.toU16String(), u"/work");
    EXPECT_TRUE(b.lastReportFile.isEmpty());
    // The default is a path that depends on the installation, so the test can only check that the
    // text of a did not arrive.
    EXPECT_NE(b.defaultScripts.toU16String(), u"a.js");
    EXPECT_EQ(b.recentLists.count(), 0u);
}
