// texeinfo_test.cpp - tests of the program's version values and the machine facts.
#include "support/texeinfo.h"

#include "core/exception.h"
#include "platform/base/folders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "zolvane_version.h"

// Checks TExeInfo from both sides: what a new object reports about the program and the machine,
// and what it answers once values are set by hand. Program values must match the zolversion
// constants, while machine facts are checked loosely because they differ between hosts. Each test
// builds its own object, so nothing set in one reaches another.
TEST(TExeInfo, OwnVersionValues) {
    TExeInfo info;
    EXPECT_EQ(info.FileVersion(), zolversion::kVersionText);
    EXPECT_EQ(info.ProductName(), u"Zolvane");
    EXPECT_EQ(info.MajorVersion(), zolversion::kMajor);
    EXPECT_EQ(info.BuildNumber(), zolversion::kBuild);
    EXPECT_EQ(info.Version(), u"1.3.3.0");
    EXPECT_EQ(info.FileType(), 1u);
    EXPECT_GT(info.FileCreation().value(), 0u);
    EXPECT_FALSE(info.ComputerName().empty());
    EXPECT_EQ(info.OSName().substr(0, 6), u"Linux ");
    EXPECT_TRUE(info.WindowsDir().empty());
}

TEST(TExeInfo, OtherFilesHaveNoVersionValues) {
    TExeInfo info;
    // Compared after both calls, so neither an existing file nor a missing path may disturb the
    // version already held.
    const std::u16string before = info.FileVersion();
    info.GetVersionInfoOfApp(u"/bin/sh");
    info.GetVersionInfoOfApp(u"/no/such/file");
    EXPECT_EQ(info.FileVersion(), before);
}

TEST(TExeInfo, VersionParts) {
    TExeInfo info;
    struct Case {
        const char16_t* version;
        int major, minor, release, asInt;
    };
    constexpr Case kCases[] = {
        {u"16.0.304.0", 16, 0, 304, 16003000},
        {u"1.2", 1, 2, -1, 102},
        {u"", -1, -1, -1, -1},
        {u"4, 5 6", 4, 5, 6, 40506},
    };
    for (const auto& c : kCases) {
        // Traces only the text's length, which is enough to name the failing case while all
        // lengths differ (10, 3, 0 and 6); a new case should keep them distinct.
        SCOPED_TRACE(std::string(c.version, c.version + std::char_traits<char16_t>::length(c.version)).size());
        info.setFileVersion(c.version);
        EXPECT_EQ(info.MajorVersion(), c.major);
        EXPECT_EQ(info.MinorVersion(), c.minor);
        EXPECT_EQ(info.ReleaseNumber(), c.release);
        EXPECT_EQ(info.FileVersionInt(), c.asInt);
    }
    // Setting a malformed version does not throw; only reading the bad part does, and the parts
    // after it stay readable.
    info.setFileVersion(u"x.1");
    EXPECT_THROW(info.MajorVersion(), EConvertError);
    EXPECT_EQ(info.MinorVersion(), 1);
}

TEST(TExeInfo, SetSystemFactsAreAnsweredAsSet) {
    struct Fact {
        void (TExeInfo::*set)(const std::u16string&);
        std::u16string (TExeInfo::*get)() const;
    };
    const Fact kFacts[] = {
        {&TExeInfo::setOSName, &TExeInfo::OSName},
        {&TExeInfo::setWindowsDir, &TExeInfo::WindowsDir},
        {&TExeInfo::setSystemDir, &TExeInfo::SystemDir},
        {&TExeInfo::setTempDir, &TExeInfo::TempDir},
        {&TExeInfo::setMyDocumentsDir, &TExeInfo::MyDocumentsDir},
    };
    for (std::size_t i = 0; i < std::size(kFacts); ++i) {
        SCOPED_TRACE(i);
        // A new object for each pair keeps a value set through an earlier setter from hiding a
        // getter wired to the wrong field.
        TExeInfo info;
        (info.*kFacts[i].set)(u"/set/by the caller");
        EXPECT_EQ((info.*kFacts[i].get)(), u"/set/by the caller");
        (info.*kFacts[i].set)(u"");  // an empty value is a value too
        EXPECT_EQ((info.*kFacts[i].get)(), u"");
    }
}
