// batchwizclass_test.cpp - tests of the batch settings: defaults, the option strings with and without current
// list options, the last report file, verbosity, job type names, copying, and the preparations of a report and
// a job.
#include "program/batchwizclass.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "support/kxnodeclassw.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

/// Current list options for the length of a test.
class ListOptions {
public:
    // The raw pointer is taken while options still holds the object, because the unique_ptr is
    // empty after the move. From then on the program's current options own it, and list only
    // refers to it until the destructor replaces them.
    ListOptions() {
        auto options = std::make_unique<batchwizclass2>();
        list = options.get();
        setCurrentListOptions(std::move(options));
    }
    // The current options are shared by the whole process, so without this reset a later test
    // would find a list where it expects none. The pointer in list must not be used after it.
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
    EXPECT_TRUE(b.defaultScripts.isEmpty());  // no remote script unless the user names one
    EXPECT_TRUE(b.optionFlags2 & 0x1000u);   // Minimum
    // The default 0x2FFF801F ends in 0x801F, where bit 0x200 is already clear, so of the two
    // checks below only the one on 0x1000 sees a change. Level 3 then sets 0x200, which shows that
    // the levels are told apart by bits in two separate words.
    b.setVerbosity(2);                         // Moderate clears both
    EXPECT_FALSE(b.optionFlags & 0x200u);
    EXPECT_FALSE(b.optionFlags2 & 0x1000u);
    b.setVerbosity(3);
    EXPECT_TRUE(b.optionFlags & 0x200u);
}

// Addresses are compared instead of texts wherever the choice of string matters, because two empty
// strings would look equal while only the address tells which one was picked.
TEST(BatchWizClass, OptionStringsPreferNonEmptyListStrings) {
    batchwizclass b;
    b.defaultReportFile.setString(u"/r/default.html");
    // 0x0001 stands for the program's default report file and 0x0002 for the one of the current
    // list. With both given, the list's string wins only if a list is set and its string is not
    // empty.
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &b.defaultReportFile);  // no list options
    // 0x0004 reaches defaultCssFile when it is written further down, but reading it raises an
    // exception, so a flag that can be set cannot be assumed to be readable.
    EXPECT_THROW(b.getOptionString(0x0004), Exception);
    EXPECT_THROW(b.getOptionString(0x4000), Exception);
    try {
        b.getOptionString(0x0020);
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2011092700: retval is NULL");
    }

    ListOptions current;
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &b.defaultReportFile);  // the list's is empty
    current.list->reportFile.setString(u"/r/list.html");
    EXPECT_EQ(&b.getOptionString(0x0001 | 0x0002), &current.list->reportFile);
    // Without 0x0002 the list is not consulted, even though its report file is filled by now.
    EXPECT_EQ(&b.getOptionString(0x0001), &b.defaultReportFile);

    // Writing and reading 0x0100 use different strings: the write lands in the current list's
    // ciStrings, so the read after it still finds the default empty.
    b.setOptionString(u"ci", 0x0100);
    EXPECT_EQ(current.list->ciStrings.toU16String(), u"ci");
    EXPECT_TRUE(b.getOptionString(0x0100).isEmpty());  // reads defaultCiStrings
    // A write with several flags stores the text in each string named, whereas a read has to
    // settle on one.
    b.setOptionString(u"both", 0x0001 | 0x0004);
    EXPECT_EQ(b.defaultReportFile.toU16String(), u"both");
    EXPECT_EQ(b.defaultCssFile.toU16String(), u"both");
    // The report scripts can be written by this identifier through setString, as the copy test
    // below does, but getString refuses it, so they have to be read from the reportScripts field.
    EXPECT_THROW(current.list->getString(batchwizclass2::kStringReportScripts), Exception);
}

TEST(BatchWizClass, LastReportFileRemembersWhetherItExists) {
    batchwizclass b;
    const TempFolder folder("zolreport");
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.file("report.html").string();
    // An empty file is enough, since bit 0 of stateFlags records only whether the named file is
    // there. It has to exist before the name is set in order for the bit to come out as 1.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    b.setOptionString(utf8ToUtf16(path).c_str(), 0x0080);
    EXPECT_EQ(b.stateFlags & 1u, 1u);
    std::filesystem::remove(path);
    // The same path is set once more after the removal, so that its existence is looked up again
    // and the bit changes from 1 to 0.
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
        // Types 10 and 11 share one name, and 0 and 12 give "Error" instead of an exception. The
        // number is printed on a failure because the name alone would not tell which type was
        // asked.
        b.jobType = type;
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
    // b still has its defaults here, so a field that was wrongly copied shows up as a's value. The
    // settings of the job go across, while the last report file, the default scripts and the
    // recent lists stay as b had them.
    b = a;
    EXPECT_EQ(b.jobType, 5u);
    EXPECT_EQ(b.followExtensions.toU16String(), u"htm");
    EXPECT_EQ(b.workingDirectory.toU16String(), u"/work");
    EXPECT_TRUE(b.lastReportFile.isEmpty());
    EXPECT_NE(b.defaultScripts.toU16String(), u"a.js");
    EXPECT_EQ(b.recentLists.count(), 0u);
}

TEST(BatchWizClass2, AssignmentCopiesTheStringsFlagsAndADeepCopyOfTheNode) {
    batchwizclass2 source;
    // Each of the strings 1 to 8 gets its own number as text, so two strings swapped in the
    // assignment would be noticed, which equal texts would hide.
    for (std::uint32_t i = 1; i <= 8; ++i) source.setString(i, decimalText(i).c_str());
    source.functionsFiles.setString(u"f.zfn");
    source.engineOptionsFiles.setString(u"e.veo");
    source.setString(batchwizclass2::kStringReportScripts, u"(default)");
    // The value differs from the default 0xFFFF by bit 16, so a target that merely kept its
    // default flags would fail the check.
    source.listOptionFlags = 0x1FFFF;
    source.optionsNode = std::make_unique<KXNodeClassW>();
    source.optionsNode->setAttribute(u"options", nullptr);
    source.optionsNode->setAttribute(u"future", u"kept");

    batchwizclass2 target;
    // The target begins with a node of its own, so the assignment has to replace an existing node
    // and not just fill an empty pointer.
    target.optionsNode = std::make_unique<KXNodeClassW>();
    target = source;
    for (std::uint32_t i = 1; i <= 8; ++i) EXPECT_EQ(target.getString(i).toU16String(), decimalText(i)) << i;
    EXPECT_EQ(target.functionsFiles.toU16String(), u"f.zfn");
    EXPECT_EQ(target.engineOptionsFiles.toU16String(), u"e.veo");
    EXPECT_EQ(target.reportScripts.toU16String(), u"(default)");
    EXPECT_EQ(target.listOptionFlags, 0x1FFFFu);
    ASSERT_NE(target.optionsNode, nullptr);
    // Each object owns its node through a unique_ptr, so the copy must be a separate node; a
    // shared one would be freed twice. The attribute check after it shows that the content came
    // along.
    EXPECT_NE(target.optionsNode.get(), source.optionsNode.get());
    EXPECT_EQ(std::u16string(target.optionsNode->getAttributeValue(u"future")), u"kept");

    const batchwizclass2 fresh;  // a source without a node removes the target's
    target = fresh;
    EXPECT_EQ(target.optionsNode, nullptr);
    EXPECT_TRUE(target.getString(batchwizclass2::kStringReportFile).isEmpty());
    EXPECT_EQ(target.listOptionFlags, 0xFFFFu);
}

namespace {

/// The validation types a fake engine lists, and the configuration handle it was last asked with.
struct FakeTypes {
    // The engine's entry points are plain function pointers with no context argument, so what the
    // fakes answer and record has to be static. SetUp refills it for each test.
    static inline std::vector<std::u16string> names;
    // -99 is neither the -1 used without a program object nor the 42 set later, so it shows that
    // the engine was not asked at all.
    static inline std::int32_t askedConfig = -99;

    static std::int32_t count(std::int32_t config, std::int32_t id) {
        askedConfig = config;
        return id == ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT ? static_cast<std::int32_t>(names.size()) : -1;
    }
    // The returned pointer leads into names and stays valid only until that vector is changed. A
    // wrong identifier or an index outside the list gives null.
    static const char16_t* name(std::int32_t, std::int32_t id, std::int32_t index) {
        if (id != ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES || index < 0 || index >= static_cast<int>(names.size()))
            return nullptr;
        return names[static_cast<std::size_t>(index)].c_str();
    }
};

class BatchWizPrepare : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The entries at 1 and 3 differ only in case, so a search that ignores case has two
        // candidates and the test can tell the first match from the last.
        FakeTypes::names = {u"HTML5", u"Errors and warnings only", u"All messages", u"errors and warnings only"};
        FakeTypes::askedConfig = -99;
        engineEntryPoints().ZOLGetIntegerEZ = &FakeTypes::count;
        engineEntryPoints().ZOLGetString2W = &FakeTypes::name;
    }
    // The table is shared by the process, so the fakes are taken out before the next test can call
    // them.
    void TearDown() override {
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
};

}  // namespace

TEST_F(BatchWizPrepare, JobSubtypeIsFoundAmongTheEnginesValidationTypes) {
    struct Case {
        const char16_t* subtype;
        int index;
    };
    const Case cases[] = {
        {u"HTML5", 0},
        {u"ERRORS AND WARNINGS ONLY", 1},  // without regard to case, and the first match
        {u"all messages", 2},
        {u"Errors", -1},                   // not a prefix match
        {u"Spelling", -1},                 // a type the engine does not list
        {u"", -1},
    };
    batchwizclass b;
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.subtype));
        b.jobSubtype.setString(c.subtype);
        // 7 is expected by no case, so an index that prepare left untouched cannot pass for a
        // result. For a subtype that is not found, the index must become -1.
        b.jobSubtypeIndex = 7;
        b.prepare(batchwizclass::kPrepareJobSubtype);
        EXPECT_EQ(b.jobSubtypeIndex, c.index);
        EXPECT_EQ(FakeTypes::askedConfig, -1);  // no program object: no configuration handle
    }

    // The engine is asked with the editor's configuration handle of the run-time state.
    start();
    state().configurationHandle = 42;
    b.jobSubtype.setString(u"All Messages");
    b.prepare(batchwizclass::kPrepareJobSubtype);
    EXPECT_EQ(b.jobSubtypeIndex, 2);
    EXPECT_EQ(FakeTypes::askedConfig, 42);
    // 42 was never given out by an engine, so it is withdrawn before the run-time state is torn
    // down.
    state().configurationHandle = -1;

    // Without an engine nothing is found; flag 1 alone leaves the index alone.
    engineEntryPoints() = EngineEntryPoints{};
    b.prepare(batchwizclass::kPrepareReportBuffer);
    EXPECT_EQ(b.jobSubtypeIndex, 2);
    b.prepare(batchwizclass::kPrepareJobSubtype);
    EXPECT_EQ(b.jobSubtypeIndex, -1);
}

TEST(BatchWizClass, PrepareGivesEachReportANewEmptyBuffer) {
    batchwizclass b;
    EXPECT_EQ(b.reportBuffer, nullptr);
    b.prepare(batchwizclass::kPrepareReportBuffer);
    ASSERT_NE(b.reportBuffer, nullptr);
    b.reportBuffer->addTextCopy(u"<html>", 0);
    // Without the flag the buffer and its one entry are kept, so preparing something else does not
    // lose a report under way.
    b.prepare(0);
    EXPECT_EQ(b.reportBuffer->inarray, 1u);
    b.prepare(batchwizclass::kPrepareReportBuffer);
    ASSERT_NE(b.reportBuffer, nullptr);
    // The number of entries is compared and not the address, since a new buffer may be placed
    // where the old one was freed.
    EXPECT_EQ(b.reportBuffer->inarray, 0u);
}
