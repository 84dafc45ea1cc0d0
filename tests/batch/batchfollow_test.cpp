// batchfollow_test.cpp - tests of how a batch run grows its target list: folder targets expanded (file types,
// report files, exclude strings, the age limit, skipped folders, folder links and bad names), the follow decision
// for one link, the followed targets with their depth, and a whole run that follows the links of a local site.
#include "batch/batchwizardjobclass.h"

#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "core/kxalloc.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/parserclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using T = BatchWizTargetClass;
using J = BatchWizardJobClass;

/// A clock that never moves and never waits: "Finished expanding folders in 0.00 seconds."
class StillClock : public BatchJobClock {
public:
    void sleep(std::uint32_t) override { std::this_thread::yield(); }
    std::uint64_t ticks() override { return 5000; }
    void pump(std::uint32_t) override { std::this_thread::yield(); }
};

void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::u16string u16(const fs::path& path) { return utf8ToUtf16(path.string()); }

bool has(const std::vector<std::u16string>& texts, std::u16string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::size_t countStarting(const std::vector<std::u16string>& texts, std::u16string_view start) {
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.rfind(start, 0) == 0; }));
}

/// TZ pinned for the test's life (the age limit reads file times without time-zone conversion).
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneGuard() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

/// A job of the program object (with the built-in file types) over a private folder; every level shown.
class FollowTest : public BatchEngineTest {
protected:
    TempFolder folder{"zolfollow"};
    HeadlessJobHost host;
    StillClock clock;
    FunctionThread control;
    std::unique_ptr<J> job;

    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        BatchEngineTest::SetUp();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
        showEveryLevel(*prg->batchSettings);
        prg->batchSettings->optionFlags &= ~0x400u;
        job = std::make_unique<J>(host, prg->batchSettings);
        job->controlThread = &control;
        job->clock = &clock;
        job->maxTargets = 1000;
    }
    void TearDown() override {
        job.reset();
        BatchEngineTest::TearDown();
    }
    void load(std::u16string_view script) {
        job->interpreter.program = tokenized(script);
        ASSERT_FALSE(job->interpreter.program->errors->hasError) << "tokenizer";
        job->functionsLoaded = 1;
    }
    std::vector<std::u16string> texts() {
        job->flushProgressLines();
        std::vector<std::u16string> out;
        for (const auto& line : host.shown) out.push_back(line.text);
        return out;
    }
    fs::path dir(const char* name) {
        const fs::path path = folder.file(name);
        fs::create_directories(path);
        return path;
    }
    /// A folder target of the temporary list, to be processed, with I unless told otherwise.
    T* addFolder(const fs::path& path, std::uint32_t extra = T::kSubfolders) {
        auto target = std::make_unique<T>(job.get());
        target->text.setString(u16(path).c_str());
        target->flags = T::kFolder | T::kProcess | extra;
        T* made = target.get();
        EXPECT_TRUE(insertTarget(job.get(), *job->tempTargets, std::move(target)));
        return made;
    }
    /// The texts of the temporary list's file targets, sorted, relative to the folder.
    std::vector<std::string> fileTargets() {
        std::vector<std::string> names;
        const std::string root = folder.path().string() + "/";
        for (std::uint32_t i = 0; i < job->tempTargets->inarray; ++i) {
            const T* t = (*job->tempTargets)[i];
            if (t->flags & T::kFile) names.push_back(utf16ToUtf8(t->text.view()).substr(root.size()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- folder expansion ----

TEST_F(FollowTest, ExpansionAddsPagesAndStyleSheetsAndSkipsWhatTheRulesSay) {
    const fs::path site = dir("site");
    writeFile(site / "a.html", "<p>");
    writeFile(site / "b.css", "p{}");
    writeFile(site / "c.txt", "x");
    writeFile(site / "report.html", "old report");
    writeFile(site / "report_2.html", "its numbered page");
    writeFile(site / "drop.htm", "<p>");
    dir("site/_private");
    writeFile(site / "_private/p.html", "<p>");
    dir("site/CVS");
    dir("site/sub");
    writeFile(site / "sub/d.html", "<p>");
    dir("site/sub/skipme");
    writeFile(site / "sub/skipme/e.html", "<p>");
    job->reportBaseName.setString(u16(site / "report").c_str());
    job->setStringList(1, u"*drop.htm;*skipme");
    T* root = addFolder(site, T::kSubfolders | T::kSkipUnderscoreFolders | T::kFollowLinks);
    root->depthLimit = 3;

    job->expandFolderTargets();
    const auto lines = texts();
    EXPECT_EQ(fileTargets(), (std::vector<std::string>{"site/a.html", "site/b.css", "site/sub/d.html"}));
    EXPECT_FALSE(root->flags & T::kProcess);  // the folder itself is not processed
    EXPECT_TRUE(has(lines, u"Excluding folder target \"_private\" due to underscore and option set to do so."));
    EXPECT_TRUE(has(lines, u"Excluding folder target \"CVS\" because the option is set to exclude this folder name."));
    EXPECT_TRUE(has(lines, u"Excluding folder target \"skipme\" because the full path matches an exclude string."));
    EXPECT_TRUE(has(lines, u"Excluding file target \"report.html\" because it appears to be a report file from a "
                           u"previous Ruzoz Adurod run."));
    EXPECT_TRUE(has(lines, u"Excluding file target \"report_2.html\" because it appears to be a report file from a "
                           u"previous Ruzoz Adurod run."));
    EXPECT_TRUE(has(lines, u"Excluding file target \"drop.htm\" because the full path and filename matches an "
                           u"exclude string."));
    EXPECT_TRUE(has(lines, u"Added folder target \"sub\"."));
    EXPECT_TRUE(has(lines, u"Added file target \"a.html\"."));
    EXPECT_TRUE(has(lines, u"Expanding folder target \"" + u16(site / "sub") + u"\"..."));
    EXPECT_EQ(countStarting(lines, u"Excluding file target \"c.txt\""), 0u);  // counted without a line
    EXPECT_EQ(lines.back(), u"Finished expanding folders in 0.00 seconds. 3 file targets added, 4 excluded.");
    // New targets hang below their folder and take its follow-links settings and flags.
    for (std::uint32_t i = 0; i < job->tempTargets->inarray; ++i) {
        const T* t = (*job->tempTargets)[i];
        if (t == root) continue;
        EXPECT_NE(t->parent, nullptr);
        EXPECT_EQ(t->depthLimit, 3);
        EXPECT_TRUE(t->flags & T::kFollowLinks);
        if (t->flags & T::kFolder) {
            EXPECT_FALSE(t->flags & T::kProcess);  // expanded by the second pass
        }
    }
}

TEST_F(FollowTest, AFoldersEntriesAreAddedInTheOrderOfTheirNamesWithoutCase) {
    // Case and non-ASCII letters, names shorter than the sort's eight-unit key, names that share it and differ
    // after it, and one that is a prefix of another.
    const char* const names[] = {"zeta.css",        "B.html",         "b2.html",
                                 "a.html",          "\xC3\x84" "b.html", "\xC3\xA4" "a.html",
                                 "\xC3\x89" "COLE.html", "x.css",          "abcdefgh1.html",
                                 "ABCDEFGH2.html",  "abcdefgh.html",  "abcdefg.html",
                                 "abcdefgh10.html", "Abcdefgh1.htm"};
    const fs::path site = dir("ordered");
    for (const char* name : names) writeFile(site / name, "<p>");
    addFolder(site, 0);

    job->expandFolderTargets();
    const std::u16string added = u"Added file target \"";
    std::vector<std::u16string> order;
    for (const std::u16string& line : texts()) {
        if (line.starts_with(added)) order.push_back(line.substr(added.size(), line.size() - added.size() - 2));
    }
    std::vector<std::u16string> expected;
    for (const char* name : names) expected.push_back(utf8ToUtf16(name));
    std::sort(expected.begin(), expected.end(), [](const std::u16string& a, const std::u16string& b) {
        return char16CompareNoCase(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(order, expected);
    for (std::uint32_t i = 1; i < job->tempTargets->inarray; ++i) {
        EXPECT_LT(compareTargetsCallback((*job->tempTargets)[i - 1], (*job->tempTargets)[i]), 0) << i;
    }
}

TEST_F(FollowTest, TheAgeLimitReadsFileTimesWithoutTimeZoneConversion) {
    // Five hours behind UTC: a file written a day ago reads as 19 hours old, one written an hour ago as 4
    // hours in the future.
    TimeZoneGuard zone("EST5");
    const fs::path site = dir("site");
    const auto now = std::chrono::system_clock::now();
    auto stamp = [&](const char* name, std::chrono::seconds ago) {
        writeFile(site / name, "<p>");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>((now - ago).time_since_epoch()).count();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (site / name).c_str(), times, 0), 0);
    };
    stamp("old.html", std::chrono::hours(24));
    stamp("older.html", std::chrono::hours(24 * 40));
    stamp("new.html", std::chrono::hours(1));
    addFolder(site)->daysLimit = 0.5;

    job->expandFolderTargets();
    const auto lines = texts();
    EXPECT_EQ(fileTargets(), (std::vector<std::string>{"site/new.html"}));
    bool oldLine = false;
    for (const auto& line : lines) {
        const std::u16string start = u"Excluding file target \"old.html\" because it's too old (0.";
        if (line.rfind(start, 0) == 0 && line.ends_with(u" days old). The limit is 0.50 days.")) oldLine = true;
    }
    EXPECT_TRUE(oldLine);
    EXPECT_EQ(countStarting(lines, u"Excluding file target \"older.html\" because it's too old (39."), 1u);
}

TEST_F(FollowTest, ExpansionSurvivesFolderLinksBadNamesAndUnreadableFolders) {
    const fs::path site = dir("site");
    writeFile(site / "a.html", "<p>");
    fs::create_directory_symlink(site, site / "loop");        // the folder inside itself
    fs::create_directory_symlink(site / "sub", site / "dangling.html");  // a link to nothing
    writeFile(site / "new\nline.html", "<p>");
    writeFile(site / std::string("bad\xff.html"), "<p>");
    const fs::path locked = dir("site/locked");
    writeFile(locked / "x.html", "<p>");
    ::chmod(locked.c_str(), 0);
    addFolder(site);
    // Root reads every folder: where it can, it expands as another user, in a child, for whom the locked folder
    // stays closed.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const bool asOther = otherUserCanLookIn(site.string());
    const bool lockedIsRead = ::geteuid() == 0 && !asOther;
    const auto expandAndCheck = [&] {
        job->expandFolderTargets();
        const auto lines = texts();
        // The folder linked into itself is listed once; the dangling link is skipped.
        std::vector<std::string> expected{"site/a.html", "site/new\nline.html"};
        if (lockedIsRead) expected.insert(expected.begin() + 2, "site/locked/x.html");
        EXPECT_EQ(fileTargets(), expected);
        EXPECT_TRUE(has(lines, u"Not expanding folder target \"" + u16(site / "loop") +
                                   u"\" again: it is a folder already expanded."));
        EXPECT_EQ(countStarting(lines, u"Skipping \"bad\uFFFD.html\" in folder \""), 1u);
        EXPECT_TRUE(has(lines, u"Skipping \"dangling.html\" in folder \"" + u16(site) +
                                   u"\": it is a symbolic link that leads nowhere."));
        EXPECT_EQ(countStarting(lines, u"Can't read folder target \"" + u16(locked) + u"\": "), lockedIsRead ? 0u : 1u);
        EXPECT_EQ(countStarting(lines, u"Finished expanding folders in "), 1u);
    };
    if (asOther) {
        const ChildResult result = runInChild([&] {
            if (!becomeOtherUser()) return 90;
            expandAndCheck();
            return ::testing::Test::HasFailure() ? 1 : 0;  // the child printed what failed
        });
        EXPECT_EQ(result.exitCode, 0) << result;
    } else {
        expandAndCheck();
    }
    ::chmod(locked.c_str(), 0700);
}

TEST_F(FollowTest, TheFolderHookMissingFoldersAndTheTargetLimit) {
    const fs::path site = dir("site");
    const fs::path other = dir("other");
    writeFile(other / "o.html", "<p>");
    load(u"function onTargetExpandFolder() { if ($otef_folder == '" + u16(site) + u"') { $otef_folder = '" +
         u16(other) + u"'; } else { $otef_folder = ''; } }");
    addFolder(site);
    addFolder(folder.file("gone"));

    job->expandFolderTargets();
    auto lines = texts();
    EXPECT_EQ(fileTargets(), (std::vector<std::string>{"other/o.html"}));
    EXPECT_TRUE(has(lines, u"Can't expand folder target \"\". Does it exist?"));

    // Without the hook a missing folder names itself; a checking tool and a tool that rewrites files alike stop
    // at the target limit.
    for (int i = 0; i < 5; ++i) writeFile(site / ("p" + std::to_string(i) + ".html"), "<p>");
    for (const std::int32_t tool : {J::kToolValidate, std::int32_t{3}}) {
        SCOPED_TRACE(tool);
        job = std::make_unique<J>(host, prg->batchSettings);
        job->controlThread = &control;
        job->clock = &clock;
        job->jobType = tool;
        job->maxTargets = 3;
        host.shown.clear();
        addFolder(folder.file("gone"));
        addFolder(site);
        job->expandFolderTargets();
        lines = texts();
        EXPECT_TRUE(has(lines, u"Can't expand folder target \"" + u16(folder.file("gone")) + u"\". Does it exist?"));
        EXPECT_EQ(job->tempTargets->inarray, 3u);
        EXPECT_EQ(countStarting(lines, u"No more new targets will be added for processing because maximum number of "
                                       u"targets (3)"),
                  1u);
    }
}

TEST_F(FollowTest, ExpansionStaysInsideTheChosenFolder) {
    // Links that lead out of the folder of the list (to a folder, to a file, to the root of the file system) are
    // skipped and named; links that stay inside are taken.
    const fs::path site = dir("site");
    const fs::path outside = dir("outside");
    writeFile(site / "a.html", "<p>");
    writeFile(outside / "secret.html", "<p>");
    writeFile(dir("site/inner") / "b.html", "<p>");
    fs::create_directory_symlink(outside, site / "away");
    fs::create_directory_symlink("/", site / "root");
    fs::create_symlink(outside / "secret.html", site / "secret.html");
    fs::create_symlink(site / "inner/b.html", site / "alias.html");
    fs::create_directory_symlink(site / "inner", site / "inner/again");  // a loop inside: listed once
    addFolder(site);
    job->expandFolderTargets();
    const auto lines = texts();
    EXPECT_EQ(fileTargets(), (std::vector<std::string>{"site/a.html", "site/alias.html", "site/inner/b.html"}));
    const std::pair<const char*, fs::path> skipped[] = {
        {"away", outside}, {"root", "/"}, {"secret.html", outside / "secret.html"}};
    for (const auto& [name, to] : skipped) {
        EXPECT_TRUE(has(lines, u"Skipping \"" + utf8ToUtf16(name) + u"\" in folder \"" + u16(site) +
                                   u"\": it is a symbolic link to \"" + u16(fs::canonical(to)) +
                                   u"\", outside the folder \"" + u16(fs::canonical(site)) + u"\"."))
            << name;
    }
    EXPECT_TRUE(has(lines, u"Not expanding folder target \"" + u16(site / "inner/again") +
                               u"\" again: it is a folder already expanded."));
}

// A tool rewrites the file the expansion accepted, opened once: a link put at its name afterwards, to a file
// outside the folder, is not followed, and that file is left alone.
TEST_F(FollowTest, AToolRewritesOnlyTheFileTheExpansionAccepted) {
    const fs::path site = dir("site");
    writeFile(site / "a.html", "<p>inside</p>\n");
    writeFile(site / "b.html", "<p>inside too</p>\n");
    const fs::path outside = folder.file("outside.html");
    writeFile(outside, "<p>outside</p>\n");
    addFolder(site, 0);
    job->expandFolderTargets();
    ASSERT_EQ(fileTargets(), (std::vector<std::string>{"site/a.html", "site/b.html"}));
    fs::remove(site / "b.html");
    fs::create_symlink(outside, site / "b.html");

    job->jobType = 2;  // the uppercase-tags tool rewrites its targets
    for (std::uint32_t i = 0; i < job->tempTargets->inarray; ++i) {
        T* target = (*job->tempTargets)[i];
        if (target->flags & T::kFile) T::ProcessJob(job.get(), target);
    }
    const auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read(site / "a.html").find("<P>"), std::string::npos) << read(site / "a.html");
    EXPECT_EQ(read(outside), "<p>outside</p>\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(site / "b.html")));
    const auto lines = texts();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::u16string& line) {
                                return line.find(u"it is no longer the file found when its folder was expanded") !=
                                       std::u16string::npos;
                            }),
              1);
}

// ---- the follow decision and the followed targets ----

/// Link records as an engine import makes them: the absolute address as the record's text.
class LinkMaker {
public:
    EditorLinkStoreSupport support;

    EditorLinkStore_Main* record(const char16_t* absolute, const char16_t* type = u"a href") {
        auto link = std::make_unique<EditorLinkStore_Main>(&support);
        if (absolute) {
            link->setString(absolute);
            link->setDisplayUrl(absolute);
        } else {
            link->setString(u"(NA)");
            link->flags |= EditorLinkStore_Main::kNoAbsolute;
        }
        link->linkType = EditorLinkStoreSupport::intern(support.linkTypes, type);
        records_.push_back(std::move(link));
        return records_.back().get();
    }
    /// A link list of occurrences of new records (not owning them: records_ does).
    std::unique_ptr<EditorLinkList> list(std::initializer_list<const char16_t*> addresses) {
        auto links = std::make_unique<EditorLinkList>();
        for (const char16_t* address : addresses) {
            auto occurrence = std::make_unique<EditorLinkStore_Loc>();
            occurrence->link = record(address);
            occurrence->ownsLink = false;
            links->push(occurrence.release());
        }
        return links;
    }

private:
    std::vector<std::unique_ptr<EditorLinkStore_Main>> records_;
};

TEST_F(FollowTest, TheFollowDecisionForOneLink) {
    LinkMaker links;
    T page(job.get());
    page.text.setString(u"/site/index.html");
    page.flags = T::kFile | T::kFollowLinks;
    T web(job.get());
    web.text.setString(u"http://example.com/index.html");
    web.flags = T::kUrl | T::kFollowLinks;
    T webTyped(job.get());
    webTyped.text.setString(u"http://example.com/index.html");
    webTyped.flags = T::kUrl | T::kFollowLinks;
    StrStoreW types(u"text/html");
    webTyped.mimeTypes = &types;
    T limited(job.get());
    limited.text.setString(u"/site/index.html");
    limited.flags = T::kFile | T::kFollowLinks;
    StrStoreW limit(u"/SITE/");
    limited.limitTo = &limit;
    job->setStringList(1, u"*excluded*");

    struct Case {
        T* target;
        const char16_t* address;
        const char16_t* type;
        bool follow;
        std::int32_t flags;
    };
    const Case cases[] = {
        {&page, u"file:///site/b.html", u"a href", true, 0},
        {&page, u"file:///site/b.html", u"IMG SRC", false, 0},
        {&page, u"http://example.com/b.html", u"a href", false, 0},  // a file target follows local paths only
        {&page, u"file:///site/x.gif", u"a href", false, 0},          // no-follow extension
        {&page, u"file:///site/x.unknown", u"a href", false, 0},      // in neither list
        {&page, u"file:///site/dir/", u"a href", true, 0},            // no extension
        {&page, u"file:///site/page.php;jsessionid=ABC", u"a href", true, 0},
        {&page, u"file:///site/b.html?x=1.gif#y.pdf", u"a href", true, 0},
        {&page, u"file:///site/excluded.html", u"a href", false, 0},
        {&page, nullptr, u"a href", false, 0},                        // no absolute address (mailto:, ...)
        {&limited, u"file:///site/b.html", u"a href", true, 0},       // the limit compares without case
        {&limited, u"file:///other/b.html", u"a href", false, 0},
        {&web, u"http://example.com/b.html", u"a href", true, 0},
        {&web, u"http://example.com/dir/", u"a href", true, 0},
        {&web, u"http://example.com/x.unknown", u"a href", false, 0},
        {&web, u"file:///etc/passwd.html", u"a href", false, J::kFollowUnfetchable},  // never a local file
        {&web, u"file://server/share/x.html", u"a href", false, J::kFollowUnfetchable},
        {&web, u"ftp://example.com/b.html", u"a href", false, J::kFollowUnfetchable},  // nothing fetches it
        {&web, u"HTTPS://example.com/b.html", u"a href", true, 0},
        {&webTyped, u"http://example.com/dir/", u"a href", true, J::kFollowCheckMediaType},
        {&webTyped, u"http://example.com/x.unknown", u"a href", true, J::kFollowCheckMediaType},
        {&webTyped, u"http://example.com/x.html", u"a href", true, 0},
        {&webTyped, u"http://example.com/x.png", u"a href", false, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::int32_t flags = -1;
        EXPECT_EQ(J::normalizeFollowLink(*cases[i].target, links.record(cases[i].address, cases[i].type), flags),
                  cases[i].follow);
        EXPECT_EQ(flags, cases[i].flags);
    }
    std::int32_t flags = -1;
    EXPECT_FALSE(J::normalizeFollowLink(page, nullptr, flags));
    EXPECT_EQ(flags, 0);
}

// A pass tells the engine about the media-type check from the job's copy of the list's options (taken at job
// begin), as every other reading of the run does, whatever copy of the options was taken since.
TEST_F(FollowTest, APassTakesTheMediaTypeFlagFromTheJobsCopyOfTheListOptions) {
    job->editorConfigHandle = state().configurationHandle;
    const EngineEntryPoints& e = engineEntryPoints();
    const auto flagAfterPass = [&](std::uint32_t jobCopy, std::uint32_t listOptions) {
        auto list = std::make_unique<batchwizclass2>();
        list->listOptionFlags = listOptions;
        setCurrentListOptions(std::move(list));
        job->captureSettings();
        setCurrentListOptions(nullptr);
        job->listOptionFlags = jobCopy;
        job->setLinkCheck(1);
        e.ZOLSetFlag(job->runConfiguration(), ZOLENGINE_OPTION_BATCH_OPTIONS, 2u, 0);
        job->beginPass();
        return e.ZOLGetFlag(job->runConfiguration(), ZOLENGINE_OPTION_BATCH_OPTIONS, 2u) != 0;
    };
    constexpr std::uint32_t kNoCheck = 0xFFFF | batchwizclass2::kListNoMediaTypeCheck;
    EXPECT_TRUE(flagAfterPass(kNoCheck, 0xFFFF));
    EXPECT_FALSE(flagAfterPass(0xFFFF, kNoCheck));
}

// A web page's links that nothing here can download make no targets (which would only fail); one line says so.
TEST_F(FollowTest, AWebPagesUnfetchableLinksMakeNoTargetsAndOneLine) {
    LinkMaker links;
    T web(job.get());
    web.text.setString(u"http://example.com/index.html");
    web.flags = T::kUrl | T::kFollowLinks;
    web.links = links.list({u"ftp://example.com/a.html", u"file:///etc/b.html", u"http://example.com/c.html",
                            u"ftp://example.com/d/"});
    EXPECT_EQ(job->addFLLinks(web), J::kFollowDone);
    ASSERT_EQ(job->followedTargets->inarray, 1u);
    EXPECT_EQ((*job->followedTargets)[0]->text.view(), u"http://example.com/c.html");
    const std::vector<std::u16string> shown = texts();
    const std::u16string line =
        u"Not following 3 links that cannot be downloaded (only http: and https: links are followed).";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), line), 1)
        << utf16ToUtf8(shown.empty() ? u"" : shown.back());
}

TEST_F(FollowTest, FollowedTargetsTakeTheDepthAndAreAddedOnce) {
    LinkMaker links;
    T page(job.get());
    page.text.setString(u"/site/index.html");
    page.flags = T::kFile | T::kFollowLinks;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowNoLinks);

    // Already in the temporary list: not followed again.
    auto listed = std::make_unique<T>(job.get());
    listed->text.setString(u"/site/done.html");
    listed->flags = T::kFile | T::kProcess;
    insertTarget(job.get(), *job->tempTargets, std::move(listed));

    page.links = links.list({u"file:///site/a.html", u"file:///site/b.html#part", u"file:///site/a.html",
                             u"file:///site/b.html", u"file:///site/done.html", u"file:///site/x.gif"});
    page.depthLimit = 1;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
    ASSERT_EQ(job->followedTargets->inarray, 2u);
    for (const T* t : {(*job->followedTargets)[0], (*job->followedTargets)[1]}) {
        EXPECT_EQ(t->depthLimit, 0);
        EXPECT_EQ(t->parent, &page);
        EXPECT_TRUE(t->flags & T::kFile);
        EXPECT_TRUE(t->flags & T::kFollowLinks);
    }
    EXPECT_EQ((*job->followedTargets)[1]->text.view(), u"/site/b.html");

    // A followed target with depth 0 follows nothing; found again from a deeper page it takes the larger depth.
    T* waiting = (*job->followedTargets)[0];
    EXPECT_EQ(job->addFLLinks(*waiting), J::kFollowNoLinks);
    waiting->links = links.list({u"file:///site/c.html"});
    EXPECT_EQ(job->addFLLinks(*waiting), J::kFollowDone);
    EXPECT_EQ(job->followedTargets->inarray, 2u);
    page.depthLimit = 3;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
    EXPECT_EQ(waiting->depthLimit, 2);
    page.depthLimit = -1;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
    EXPECT_EQ(waiting->depthLimit, -1);
    page.depthLimit = 1;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
    EXPECT_EQ(waiting->depthLimit, -1);  // unlimited stays unlimited

    const auto lines = texts();
    EXPECT_TRUE(has(lines, u"Added 2 new link targets to follow."));
    EXPECT_TRUE(has(lines, u"Added 0 new link targets to follow."));
    EXPECT_TRUE(has(lines, u"Follow links depth limit reached. Not following any links in this target."));

    job->addingStopped = 1;
    EXPECT_EQ(job->addFLLinks(page), J::kFollowStopped);
}

TEST_F(FollowTest, CaseBlindTargetsAndHugeLinkLists) {
    LinkMaker links;
    T web(job.get());
    web.text.setString(u"http://example.com/");
    web.flags = T::kUrl | T::kFollowLinks;
    web.links = links.list({u"http://example.com/A.html", u"http://example.com/a.html"});
    EXPECT_EQ(job->addFLLinks(web), J::kFollowDone);
    EXPECT_EQ(job->followedTargets->inarray, 2u);  // addresses keep their case
    job->followedTargets->deleteAllItems();
    job->setStringList(2, u"http://example.com/*");
    EXPECT_EQ(job->addFLLinks(web), J::kFollowDone);
    EXPECT_EQ(job->followedTargets->inarray, 1u);

    // 20,000 occurrences of 1,000 pages, one address of 100 KB and links climbing above the root.
    job->followedTargets->deleteAllItems();
    T page(job.get());
    page.text.setString(u"/site/index.html");
    page.flags = T::kFile | T::kFollowLinks;
    page.links = std::make_unique<EditorLinkList>();
    // Occurrences of one address share its record, as the job's shared records after a merge.
    std::vector<EditorLinkStore_Main*> records;
    for (int i = 0; i < 1000; ++i) records.push_back(links.record((u"file:///site/p" + decimalText(i) + u".html").c_str()));
    records.push_back(links.record(u"file:///../../etc/x.html"));
    EditorLinkStore_Main* huge = links.record((u"file:///site/" + std::u16string(100000, u'x') + u".html").c_str());
    for (std::size_t i = 0; i < 20000; ++i) {
        auto occurrence = std::make_unique<EditorLinkStore_Loc>();
        occurrence->link = i == 500 ? huge : records[i % records.size()];
        occurrence->ownsLink = false;
        page.links->push(occurrence.release());
    }
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
    // The long "file:" address gives no local path (longer than a path may be), so a file target skips it.
    EXPECT_EQ(job->followedTargets->inarray, 1001u);
    web.links = links.list({(u"http://example.com/" + std::u16string(100000, u'y') + u".html").c_str()});
    EXPECT_EQ(job->addFLLinks(web), J::kFollowDone);
    EXPECT_EQ(job->followedTargets->inarray, 1002u);
}

TEST_F(FollowTest, AFailureWhileFollowingShowsItsBoxOnTheMainThreadAndIsRaisedAgain) {
    ModalReplyScript script;
    script.reply(kIdOk);
    LinkMaker links;
    T page(job.get());
    page.text.setString(u"/site/index.html");
    page.flags = T::kFile | T::kFollowLinks;
    page.links = links.list({u"file:///site/a.html"});
    std::atomic<bool> done{false};
    std::string raised;
    std::thread work([&] {
        try {
            KXAllocFailure fail(1);
            job->addFLLinks(page);
        } catch (const Exception& e) {
            raised = utf16ToUtf8(e.className());
        }
        done = true;
    });
    waitForEnd([&] { return done.load(); });
    work.join();
    EXPECT_EQ(raised, "EOutOfMemoryError");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Error");
    EXPECT_EQ(script.shown()[0].icon, 0x10);
    EXPECT_EQ(script.shown()[0].text.rfind(u"BatchWizTargetClass::addFLLinks(): Exception 2011033006: EOutOfMemoryError: ",
                                           0),
              0u);
    // The lock was left: the next call goes through.
    EXPECT_EQ(job->addFLLinks(page), J::kFollowDone);
}

// ---- a whole run over a local site ----

class FollowRun : public BatchRunTest {
protected:
    FollowRun() : BatchRunTest("zolfollowrun") {}
    HeadlessJobHost host;
    StillClock clock;

    void SetUp() override {
        BatchRunTest::SetUp();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
        batchwizclass& s = *prg->batchSettings;
        s.optionFlags &= ~0x400u;
        s.defaultReportFile.setString(u16(folder.file("out/report.html")).c_str());
        fs::create_directories(folder.file("out"));
    }
    void page(const char* name, std::initializer_list<const char*> hrefs) {
        std::string body = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body>\n";
        for (const char* href : hrefs) body += std::string("<p><a href=\"") + href + "\">x</a></p>\n";
        body += "<p><img src=\"pic.html\" alt=\"\"></p>\n</body></html>\n";
        fs::create_directories(folder.file(name).parent_path());
        writeFile(folder.file(name), body);
    }
    std::vector<std::u16string> run() {
        runWholeJob(host, clock);
        const std::vector<std::u16string> out = shownTexts(host);
        return out;
    }
};

TEST_F(FollowRun, LinksOfALocalSiteAreFollowedWithinTheDepthAndEachPageOnce) {
    page("site/index.html", {"a.html", "b.html", "index.html#top", "http://example.com/", "sub/"});
    page("site/a.html", {"b.html", "deep.html", "../../../../../../../../outside.html"});
    page("site/b.html", {"index.html", "a.html"});
    page("site/deep.html", {"deeper.html"});
    page("site/deeper.html", {});
    page("site/pic.html", {});
    page("site/sub/index.html", {});
    BatchWizTargetClass* start = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, state().batchTargets.get(), u16(folder.file("site/index.html")).c_str(),
                              T::kCreateFile | kAddNoRow, &start),
              kAddAdded);
    start->flags |= T::kFollowLinks;
    start->depthLimit = 2;

    const auto lines = run();
    auto validated = [&](const char* name) {
        return std::count(lines.begin(), lines.end(), u"Validating: \"" + u16(folder.file(name)) + u"\"...");
    };
    EXPECT_EQ(validated("site/index.html"), 1);
    EXPECT_EQ(validated("site/a.html"), 1);
    EXPECT_EQ(validated("site/b.html"), 1);
    EXPECT_EQ(validated("site/deep.html"), 1);   // depth 0: its links are not followed
    EXPECT_EQ(validated("site/deeper.html"), 0);
    EXPECT_EQ(validated("site/pic.html"), 0);    // an image is never followed
    // A link climbing above the root ends at the root; the folder link "sub/" makes a folder target, which a
    // pass does not process.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), u"Validating: \"/outside.html\"..."), 1);
    EXPECT_EQ(countStarting(lines, u"Validating: "), 5u);
    EXPECT_TRUE(has(lines, u"Follow links depth limit reached. Not following any links in this target."));
    EXPECT_EQ(countStarting(lines, u"Processing complete."), 1u);
}

}  // namespace
