// batchlinks_test.cpp - tests of link checking in a batch job and of its link reports: shared link records, the
// job's link filter and credentials in the hand-over, whole runs against the loopback server (link tables, master
// link report, abort), the link table's options, rows, hook and escaping, and the master link report's entries.
#include "batch/batchwizardjobclass.h"

#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/kxalloc.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using J = BatchWizardJobClass;
using T = BatchWizTargetClass;
using Link = EditorLinkStore_Main;

/// A report file's text with LF line ends.
std::string readFile(const std::filesystem::path& path) {
    // Binary mode hands over the bytes as they are, and the loop then drops each CR, not only one
    // before an LF. A file that cannot be opened gives an empty text, so a missing report shows up
    // as a failed search and not as an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text;
    for (const char c : bytes.str())
        if (c != '\r') text.push_back(c);
    return text;
}

// Counts hits that do not overlap, because the search goes on behind the last one: "aa" occurs
// twice in "aaaa". The part must not be empty, as an empty one is found at the same place again
// and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

/// A record with the given address and status, marked as checked by the job's rules.
std::unique_ptr<Link> record(EditorLinkStoreSupport& support, const std::u16string& address, std::int8_t status,
                             const char16_t* statusText = u"200 OK") {
    // Link text and address start out equal, and the type is "a href". Two records made here for
    // one address therefore differ only in what a test changes afterwards, which is what the
    // sharing tests build on. Type and status text are interned in the given support, so the
    // record has to come from the pool its test works with.
    auto link = std::make_unique<Link>(&support);
    link->setString(address.c_str());
    link->linkText = std::make_unique<StrStoreW>(address.c_str());
    link->linkType = EditorLinkStoreSupport::intern(support.linkTypes, u"a href");
    link->statusText = EditorLinkStoreSupport::intern(support.statusTexts, statusText);
    link->status = status;
    link->flags |= J::kLinkMarkedForCheck;
    return link;
}

/// Appends an occurrence of link (owned by the list) at line and character.
EditorLinkStore_Main* add(EditorLinkList& list, std::unique_ptr<Link> link, std::int32_t line = 0,
                          std::int32_t character = 0) {
    // The new entry owns its record. The pointer is read before the entry is handed to the list
    // and is returned so that a test can still adjust the record. After a merge the entry may hold
    // another target's record instead, so tests then read the record through the list.
    auto entry = std::make_unique<EditorLinkStore_Loc>();
    entry->link = link.release();
    entry->line = line;
    entry->character = character;
    EditorLinkStore_Main* raw = entry->link;
    list.push(entry.release());
    return raw;
}

/// A host whose link-checker start reaches the engine (the headless host's does nothing).
class CheckingHost : public HeadlessJobHost {
public:
    std::atomic<int> starts{0};
    bool startedOffMain = false;
    void startLinkChecker(BatchWizardJobClass& job) override {
        // The count is taken before the base class starts the checker, so it counts requests to
        // start, whether or not a checker then runs. The thread flag is only ever set, so one
        // start away from the main thread is enough to fail the tests that look at it.
        ++starts;
        if (!isMainThread()) startedOffMain = true;
        BatchJobHost::startLinkChecker(job);
    }
};

/// A clock whose waits only yield; act runs in each pump of the control thread.
class PumpClock : public BatchJobClock {
public:
    // Time moves only by the milliseconds that callers ask to wait, or by what a test adds itself.
    // A rule about a whole minute can thus be tested without waiting for one.
    std::atomic<std::uint64_t> now{1000};
    std::function<void()> act;
    void sleep(std::uint32_t ms) override {
        now += ms;
        std::this_thread::yield();
    }
    std::uint64_t ticks() override { return now.load(); }
    void pump(std::uint32_t ms) override {
        now += ms;
        // A test that needs no action leaves the function empty, and calling an empty
        // std::function would throw. The real sleep of one millisecond below gives the job and
        // checker threads time to get on while the virtual clock runs ahead.
        if (act) act();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// ---- shared records and the hand-over (no run) ----

class LinkJob : public BatchEngineTest {
protected:
    CheckingHost host;
    batchwizclass settings;
    std::unique_ptr<J> job;
    FunctionThread control;

    // The tests of this fixture call the merge and hand-over methods directly, with no run to
    // prepare the job. The control thread and the string pool that records are interned in are
    // therefore put in place here.
    void SetUp() override {
        BatchEngineTest::SetUp();
        showEveryLevel(settings);
        job = std::make_unique<J>(host, &settings);
        job->controlThread = &control;
        job->linkStringPool = std::make_unique<EditorLinkStoreSupport>();
    }
    void TearDown() override {
        // The job has to go before the base class tears down what it set up. Left to the member's
        // own destructor, it would be destroyed only after TearDown had finished.
        job.reset();
        BatchEngineTest::TearDown();
    }
    // The target belongs to the caller and is not entered in a list of the job. It gets an empty
    // link list, so that add can be called on it right away.
    std::unique_ptr<T> target(const char16_t* text) {
        auto made = std::make_unique<T>(job.get());
        made->text.setString(text);
        made->links = std::make_unique<EditorLinkList>();
        return made;
    }
};

TEST_F(LinkJob, TargetsLinkingTheSameAddressShareOneRecord) {
    EditorLinkStoreSupport& pool = *job->linkStringPool;
    auto a = target(u"/a.html");
    auto b = target(u"/b.html");
    // Page a brings two distinct records, z and a. Page b adds m and shares a, and its image and
    // local variants stay separate.
    add(*a->links, record(pool, u"http://x.example/z", Link::kNotChecked));
    add(*a->links, record(pool, u"http://x.example/a", Link::kNotChecked));
    add(*a->links, record(pool, u"http://x.example/z", Link::kNotChecked));  // twice in one page
    add(*b->links, record(pool, u"http://x.example/m", Link::kNotChecked));
    add(*b->links, record(pool, u"http://x.example/a", Link::kNotChecked));
    // The same address as an image, and as a file the engine checked itself: links of their own.
    auto image = record(pool, u"http://x.example/a", Link::kNotChecked);
    image->linkType = EditorLinkStoreSupport::intern(pool.linkTypes, u"img src");
    add(*b->links, std::move(image));
    auto local = record(pool, u"http://x.example/a", Link::kNotChecked);
    local->isLocal = true;
    add(*b->links, std::move(local));
    job->mergeTargetLinks(*a);
    job->mergeTargetLinks(*b);
    job->mergeTargetLinks(*b);  // a second merge changes nothing
    // The checks below compare neighbours, so the store is put in order after the last merge.
    job->orderLinkStore();

    ASSERT_TRUE(job->linkStore);
    const EditorLinkPool& store = *job->linkStore;
    // Two records from page a (z only once) and three from page b (m, the image, the local file)
    // make five.
    ASSERT_EQ(store.inarray, 5u);
    // Strictly less also rules out duplicates: two equal neighbours would compare as 0 and fail
    // here.
    for (std::uint32_t i = 1; i < store.inarray; ++i) EXPECT_LT(Link::compare(store[i - 1], store[i]), 0);
    EXPECT_EQ((*a->links)[0]->link, (*a->links)[2]->link);
    EXPECT_EQ((*a->links)[1]->link, (*b->links)[1]->link);
    EXPECT_NE((*b->links)[1]->link, (*b->links)[2]->link);
    EXPECT_NE((*b->links)[1]->link, (*b->links)[3]->link);
    for (const auto* list : {a->links.get(), b->links.get()})
        for (const EditorLinkStore_Loc* entry : *list) {
            // After a merge the entries of both lists only borrow. Each record they point to must
            // be found in the store, the one for the locally checked file included.
            EXPECT_FALSE(entry->ownsLink);
            EXPECT_GE(store.indexOf(entry->link), 0);
        }
    // The targets go first (as in a run): their entries delete nothing.
    a.reset();
    b.reset();
}

TEST_F(LinkJob, ManyTargetsShareTheirLinksAndTheStoreIsOrderedWhenRead) {
    EditorLinkStoreSupport& pool = *job->linkStringPool;
    std::vector<std::unique_ptr<T>> pages;
    std::vector<std::u16string> written;
    // A fixed seed makes each run draw the same addresses. The multiplication wraps around in 64
    // unsigned bits, which is well defined, and the shift below takes the high bits, as the low
    // ones of such a generator repeat quickly.
    std::uint64_t seed = 7;
    for (int p = 0; p < 300; ++p) {
        pages.push_back(target((u"/p" + decimalText(p) + u".html").c_str()));
        for (int i = 0; i < 40; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            // 300 pages with 40 links each draw 12000 addresses from only 2000 possible ones, so
            // repeats within a page and between pages are certain.
            const std::u16string address = u"http://x.example/" + decimalText((seed >> 33) % 2000);
            add(*pages.back()->links, record(pool, address, Link::kNotChecked));
            written.push_back(address);
        }
        // Each page is merged as soon as it is filled, while the ordering is asked for once, after
        // the last page. Merging must therefore find shared records without relying on a call to
        // orderLinkStore in between.
        job->mergeTargetLinks(*pages.back());
    }
    job->orderLinkStore();

    const EditorLinkPool& store = *job->linkStore;
    // The expected size is worked out apart from the store: sorting the written addresses and
    // dropping repeats leaves the distinct ones. This equals the number of records because all of
    // them have the same type and a link text equal to the address.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(store.inarray, static_cast<std::uint32_t>(std::unique(written.begin(), written.end()) - written.begin()));
    for (std::uint32_t i = 1; i < store.inarray; ++i) ASSERT_LT(Link::compare(store[i - 1], store[i]), 0) << i;
    // Every entry holds the one shared record of its own address.
    for (const auto& page : pages)
        for (const EditorLinkStore_Loc* entry : *page->links) {
            // The search relies on the order checked just above. Finding an equal record is not
            // enough: the entry must point to the very object in the store, hence the pointer
            // comparison that follows.
            const std::int32_t at = store.findSorted(entry->link, &Link::compare);
            ASSERT_GE(at, 0);
            EXPECT_EQ(store[static_cast<std::uint32_t>(at)], entry->link);
        }
    pages.clear();
}

TEST_F(LinkJob, TheStoreIsOrderedByCodeUnitsWhereverTheTextsDiffer) {
    // Texts that share a long start and differ at each place of a four-unit step, one that is the start of
    // another, units whose bytes order otherwise (U+0100 after U+00FF, a surrogate before U+FFFF), and one
    // address written two ways (ordered by the written text).
    EditorLinkStoreSupport& pool = *job->linkStringPool;
    // The start is 34 units long, so the first unit after it is at offset 2 of a four-unit step.
    // Against "abcd", the text "b" differs at unit 34, "acdd" at 35, "abdd" at 36 and "abce" at
    // 37, which covers offsets 2, 3, 0 and 1.
    const std::u16string start = u"file:///usr/share/doc/manual/html/";
    // Listed in the order the store must produce. With the low byte first, U+00FF is stored as FF
    // 00 and U+0100 as 00 01, so comparing bytes would swap them. The emoji begins with a
    // surrogate unit below U+FFFF, though its code point is above it.
    const std::vector<std::u16string> ordered = {
        start,
        start + u"a",
        start + u"abcd",
        start + u"abcd.html",
        start + u"abcd.html#x",
        start + u"abce",
        start + u"abdd",
        start + u"acdd",
        start + u"b",
        start + u"ÿ",
        start + u"Ā",
        start + u"😀",
        start + u"￿",
    };
    auto page = target(u"/page.html");
    // The records go in backwards, so a store that merely kept the order of arrival would fail.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) add(*page->links, record(pool, *it, Link::kGood));
    // Same address as the "b" record, but written differently on the page. The two stay separate
    // records, so the store holds one more than the list above.
    auto other = record(pool, start + u"b", Link::kGood);
    other->linkText = std::make_unique<StrStoreW>(u"../html/b");
    add(*page->links, std::move(other));
    job->mergeTargetLinks(*page);
    job->orderLinkStore();

    const EditorLinkPool& store = *job->linkStore;
    ASSERT_EQ(store.inarray, ordered.size() + 1);
    std::vector<std::u16string> texts;
    for (const Link* link : store) texts.push_back(std::u16string(link->view()));
    std::vector<std::u16string> expected = ordered;
    expected.insert(expected.begin() + 8, start + u"b");  // "../html/b" before the text written as the address
    EXPECT_EQ(texts, expected);
    // Both records at 8 and 9 show the same address, so the comparison of texts cannot tell them
    // apart. The link text can: "../html/b" starts with a full stop, which sorts before the "f" of
    // "file:".
    EXPECT_EQ(store[8]->linkText->view(), u"../html/b");
    for (std::uint32_t i = 1; i < store.inarray; ++i) EXPECT_LT(Link::compare(store[i - 1], store[i]), 0) << i;
    page.reset();
}

TEST_F(LinkJob, AMergeThatCannotGrowLeavesTheTargetOwningItsRecords) {
    EditorLinkStoreSupport& pool = *job->linkStringPool;
    auto first = target(u"/first.html");
    // This record is in the store before memory runs short, so that each failing page below has
    // one link that is already known and forty that are new.
    add(*first->links, record(pool, u"http://x.example/shared", Link::kNotChecked));
    job->mergeTargetLinks(*first);
    std::vector<std::unique_ptr<T>> pages;
    // The number picks which allocation inside the merge fails. Both places have to leave the job
    // as it was, so the same checks run for each.
    for (const std::uint32_t failing : {1u, 2u}) {  // the index's room, then the store's
        SCOPED_TRACE(failing);
        pages.push_back(target(u"/page.html"));
        T& page = *pages.back();
        add(*page.links, record(pool, u"http://x.example/shared", Link::kNotChecked));
        // The number of the pass is part of the address, so the second pass again brings forty
        // addresses the store has not seen and needs room for them.
        for (int i = 0; i < 40; ++i)
            add(*page.links, record(pool, u"http://x.example/" + decimalText(failing) + u"/" + decimalText(i),
                                    Link::kNotChecked));
        const std::uint32_t before = job->linkStore->inarray;
        {
            // The failure lasts only as long as this object. The block ends before the checks, so
            // the later merge of the same page has memory again.
            KXAllocFailure fail(failing);
            EXPECT_THROW(job->mergeTargetLinks(page), Exception);
        }
        // A failed merge must change nothing at all: the store keeps its size, every entry still
        // owns its record, and none of the page's records is in the store. An entry left half
        // converted would have its record deleted twice, or not at all.
        EXPECT_EQ(job->linkStore->inarray, before);
        for (const EditorLinkStore_Loc* entry : *page.links) {
            EXPECT_TRUE(entry->ownsLink);
            EXPECT_LT(job->linkStore->indexOf(entry->link), 0);
        }
        job->mergeTargetLinks(page);  // with memory the same merge goes through
        // The page has 41 links, but only the forty new ones add records. Its first entry now
        // points to the record that came with the first target.
        EXPECT_EQ(job->linkStore->inarray, before + 40);
        EXPECT_EQ((*page.links)[0]->link, (*first->links)[0]->link);
        EXPECT_FALSE((*page.links)[40]->ownsLink);
    }
    pages.clear();
    first.reset();
}

TEST_F(LinkJob, ACheckerStartedBeforeStartsAgainOnlyAfterAMinuteUnlessForced) {
    PumpClock clock;
    // The job keeps a pointer to a clock that lives only as long as this test body, so the system
    // clock is put back at the end, before TearDown destroys the job.
    job->clock = &clock;
    job->startLinkChecker(false);
    EXPECT_EQ(host.starts.load(), 1);
    EXPECT_TRUE(job->runFlags.load() & J::kRunLinkCheckerStarted);
    // One millisecond short of a minute, so the request that follows is ignored, while the forced
    // one goes through at the same moment. After another 60000 ms an unforced request is accepted
    // again, whether the minute is counted from the first or from the forced start.
    clock.now += 59999;
    job->startLinkChecker(false);
    EXPECT_EQ(host.starts.load(), 1);
    job->startLinkChecker(true);
    EXPECT_EQ(host.starts.load(), 2);
    clock.now += 60000;
    job->startLinkChecker(false);
    EXPECT_EQ(host.starts.load(), 3);
    EXPECT_FALSE(host.startedOffMain);
    job->flushProgressLines();
    // Three lines for four requests: the ignored one must not announce a start.
    EXPECT_EQ(std::count_if(host.shown.begin(), host.shown.end(),
                            [](const auto& line) { return line.text == u"Starting (or restarting) the link checker..."; }),
              3);
    job->clock = &BatchJobClock::system();
}

TEST_F(LinkJob, HandOverFiltersAndSendsCredentialsOnlyBelowTheirPrefix) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    // Each path answers 401 with a Basic challenge, which gives the checker a reason to send
    // credentials if it has some for that address. Where none may be sent, the log of requests
    // must then show none.
    LoopbackRoute challenge;
    challenge.status = 401;
    challenge.reason = "Unauthorized";
    challenge.headers = {"WWW-Authenticate: Basic realm=\"r\""};
    for (const char* path : {"/cred/private/a", "/cred/public/b", "/cred/excluded", "/cred/hooked"})
        server.route(path, challenge);
    // The job's user function has the last word on each link.
    job->interpreter.program = tokenized(u"function onLinkCanLinkCheck() { if ($olclc_link == '" +
                                         utf8ToUtf16(server.url("/cred/hooked")) + u"') { $olclc_check = 0; } }");
    ASSERT_FALSE(job->interpreter.program->errors->hasError);
    // The program was set directly instead of being loaded, so the job also has to be told that it
    // has user functions.
    job->functionsLoaded = 1;
    // The credentials are stored for a target in /cred/private/. They may go to /cred/private/a,
    // which lies below that prefix, but not to /cred/public/b on the same server.
    auto owner = target(utf8ToUtf16(server.url("/cred/private/index.html")).c_str());
    job->addAuthStore(StrStoreW(u"user"), StrStoreW(u"s3cret"), *owner);
    job->setStringList(3, u"*excluded*");

    auto page = target(u"/page.html");
    EditorLinkStoreSupport& pool = *job->linkStringPool;
    for (const char* path : {"/cred/private/a", "/cred/public/b", "/cred/excluded", "/cred/hooked"}) {
        auto link = record(pool, utf8ToUtf16(server.url(path)), Link::kNotChecked, u"[not checked]");
        // The helper sets this mark, so it is taken away again here. Marks seen after the
        // hand-over then come from the job's own filter.
        link->flags &= ~J::kLinkMarkedForCheck;
        add(*page->links, std::move(link));
    }
    // A link without an absolute address is never handed over, but the job's filter still sees it.
    auto unresolved = record(pool, u"[error computing path] (x:y)", Link::kNotChecked, u"Can't compute abs path");
    // The flags are assigned and not added to, which also clears the helper's mark. The record
    // looks as if it had been handed over already and had no absolute address, yet it must come
    // out marked.
    unresolved->flags = Link::kSubmitted | Link::kNoAbsolute;
    add(*page->links, std::move(unresolved));
    // The merge comes first, so the hand-over works on the shared records. The entries are read
    // again through the list afterwards, because a merge may replace the record they point to.
    job->mergeTargetLinks(*page);
    submitLinksForChecking(page->links.get(), job.get());
    EXPECT_TRUE((*page->links)[0]->link->flags & J::kLinkMarkedForCheck);
    EXPECT_FALSE((*page->links)[2]->link->flags & J::kLinkMarkedForCheck);  // the exclude list said no
    EXPECT_FALSE((*page->links)[3]->link->flags & J::kLinkMarkedForCheck);  // the user function said no
    EXPECT_TRUE((*page->links)[4]->link->flags & J::kLinkMarkedForCheck);
    ASSERT_EQ(startLinkCheckJob(nullptr, J::kLinkCheckJobFlags), kLinkCheckStarted);
    // The requests are complete only when no checker thread is left. Waiting here also keeps the
    // threads from using the server and the job after the test has ended.
    waitForEnd([] { return engineEntryPoints().ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) == 0; });
    // For the private path one request with credentials is enough, since the checker may ask
    // without them first and be challenged. For the public path at least one request must arrive,
    // and none of them may carry credentials.
    bool privateAsked = false, publicAsked = false;
    for (const std::string& request : server.requests()) {
        EXPECT_EQ(request.find("/cred/excluded"), std::string::npos);
        EXPECT_EQ(request.find("/cred/hooked"), std::string::npos);
        const bool authorized = request.find("Authorization: Basic") != std::string::npos;
        if (request.find("/cred/private/a") != std::string::npos) privateAsked = privateAsked || authorized;
        if (request.find("/cred/public/b") != std::string::npos) {
            publicAsked = true;
            EXPECT_FALSE(authorized) << request;
        }
    }
    EXPECT_TRUE(privateAsked);
    EXPECT_TRUE(publicAsked);
}

// ---- whole runs against the loopback server ----

class LinkRun : public BatchRunTest {
protected:
    LinkRun() : BatchRunTest("zollinkrun") {}
    CheckingHost host;
    PumpClock clock;
    LoopbackServer server;

    void SetUp() override {
        BatchRunTest::SetUp();
        ASSERT_TRUE(server.ok());
        batchwizclass& s = *prg->batchSettings;
        // Every level, link checking with every row and a table for every target, the master link report on a
        // single page, the report not opened.
        s.optionFlags = (s.optionFlags | 0x200u | 0x20u | 0x40u | 0x80u | 0x80000u | 0x1000000u | 0x100u |
                         0x100000u) &
                        ~(0x10000u | 0x10u | 0x8u);
        // Bits are switched on and off one at a time, so whatever else the base fixture has chosen
        // stays in force.
        s.optionFlags2 = (s.optionFlags2 & ~(0x1000u | 0x200u | 0x2u | 0x2000u | 0x10000u)) | 0x40u | 0x400u;
    }
    /// Writes a page linking hrefs as written (head: more elements of the head) and adds it as a target.
    void localPage(const char* name, const std::vector<std::string>& hrefs, const std::string& head = "") {
        // The hrefs and the extra head text go into the page without escaping, so callers must
        // pass text that is valid inside HTML.
        std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title>" + head + "</head><body>\n";
        for (const std::string& href : hrefs) html += "<p><a href=\"" + href + "\">x</a></p>\n";
        html += "</body></html>\n";
        // Names such as "sub/page.html" need their folder first. The stream in the next statement
        // is a temporary: it is closed at the end of that statement, so the page is complete on
        // disk before it is added as a target.
        std::filesystem::create_directories(folder.file(name).parent_path());
        std::ofstream(folder.file(name), std::ios::binary) << html;
        EXPECT_EQ(addTargetToList(nullptr, state().batchTargets.get(),
                                  utf8ToUtf16(folder.file(name).string()).c_str(), T::kCreateFile | kAddNoRow),
                  kAddAdded);
    }
    /// A page linking paths of the loopback server.
    void page(const char* name, const std::vector<std::string>& paths) {
        std::vector<std::string> hrefs;
        for (const std::string& path : paths) hrefs.push_back(server.url(path));
        localPage(name, hrefs);
    }
    void run() {
        runWholeJob(host, clock);
    }
    std::vector<std::u16string> texts() {
        std::vector<std::u16string> all;
        for (const auto& line : host.shown) all.push_back(line.text);
        return all;
    }
    bool shown(std::u16string_view start) {
        // The list is fetched once and kept, because both iterators must come from the same
        // vector. The test itself only asks whether a line begins with the text, as some lines end
        // with a duration that differs from run to run.
        const auto all = texts();
        return std::any_of(all.begin(), all.end(), [&](const std::u16string& t) { return t.rfind(start, 0) == 0; });
    }
};

TEST_F(LinkRun, AJobChecksLinksOnceAndWritesTablesAndTheMasterLinkReport) {
    server.route("/run1/ok", {});
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not <Found>";  // a server's status text reaches the report escaped
    server.route("/run1/missing", missing);
    // Four links to two addresses: the missing one stands twice on the first page and once on the
    // second, so the counts per link, per page and per address all differ.
    page("one.html", {"/run1/ok", "/run1/missing", "/run1/missing"});
    page("two.html", {"/run1/missing"});
    run();

    EXPECT_GE(host.starts.load(), 1);
    EXPECT_FALSE(host.startedOffMain);
    EXPECT_TRUE(shown(u"Waiting for the link checker to finish (this could take awhile)..."));
    EXPECT_TRUE(shown(u"Finished link checking in "));
    // The blank behind the path in the search below is the one that ends it in the request line,
    // so a longer path would not be counted.
    std::size_t missingAsked = 0;
    for (const std::string& request : server.requests())
        if (request.find("/run1/missing ") != std::string::npos) ++missingAsked;
    EXPECT_GE(missingAsked, 1u);
    EXPECT_LE(missingAsked, 2u);  // one record for both pages (a GET may follow a HEAD)

    const std::string report = readFile(folder.file("report.html"));
    // Both pages have a bad link, so each gets a table of its own.
    EXPECT_EQ(occurrences(report, "<table class=\"linkcheck\">"), 2u) << report;
    EXPECT_NE(report.find("<th scope=\"col\" style=\"min-width:3em\">Order</th><th scope=\"col\">Absolute URL</th>"),
              std::string::npos);
    EXPECT_NE(report.find("<span class=\"linkstatus badlinkstatus\">404 Not &lt;Found&gt;</span>"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("Not <Found>"), std::string::npos);
    const std::string missingUrl = server.url("/run1/missing");
    EXPECT_NE(report.find("<td><a href=\"" + missingUrl + "\">" + missingUrl + "</a></td>"), std::string::npos);
    // The first page's summary counts occurrences, not addresses: one good link and the missing
    // one twice give 3 extracted, 2 bad and 3 rows.
    EXPECT_NE(report.find("3 links extracted; 2 bad, 0 warning, 1 good, 0 not checked, 0 excluded, 3 in this link "
                          "report</td>"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<a id=\"masterlinkreport\">Master Link Report</a>"), std::string::npos);
    // The heading counts occurrences too, two on the first page and one on the second, while the
    // list under it has only two entries.
    EXPECT_NE(report.find("<a id=\"mlr_bad\">Bad Links (3)</a>"), std::string::npos);
    // One entry per link per document; the page with the link twice says (2).
    EXPECT_EQ(occurrences(report, "<li><span class=\"mlr_status\">404 Not &lt;Found&gt;</span>, "), 2u);
    EXPECT_NE(report.find(folder.file("one.html").string() + "</a>) (2)</span></li>"), std::string::npos);
    EXPECT_NE(report.find("No warning links to report."), std::string::npos);
}

TEST_F(LinkRun, RelativeLinksResolveAgainstTheirOwnPageAndTheReportNamesThatPage) {
    const std::string root = folder.path().string();
    localPage("index.html", {"sub/page.html", "gone.html"});
    localPage("sub/page.html", {"../index.html", "other.html", "../up-missing.html", "deeper/down-missing.html#part",
                                "/zolvane-no-such-file.html"});
    // With the base "../", both links of this page start from the folder above. "index.html" is
    // found there, so only "nothere.html" is bad.
    localPage("sub/based.html", {"index.html", "nothere.html"}, "<base href=\"../\">");
    run();

    // Only missing files are bad: every entry shows where its link led and the page it was found on.
    const std::string report = readFile(folder.file("report.html"));
    struct Bad {
        std::string address, page;
    };
    const Bad bad[] = {
        {"file://" + root + "/gone.html", "/index.html"},
        {"file://" + root + "/sub/other.html", "/sub/page.html"},
        {"file://" + root + "/up-missing.html", "/sub/page.html"},
        {"file://" + root + "/sub/deeper/down-missing.html#part", "/sub/page.html"},
        // A path from the root stays one: it names the same file from every page, as in a browser.
        {"file:///zolvane-no-such-file.html", "/sub/page.html"},
        // The base element, itself relative to its page, is what that page's links start from.
        {"file://" + root + "/nothere.html", "/sub/based.html"},
    };
    // The whole entry is compared, from the status to the page named behind it. A link resolved
    // against the wrong page, or listed under the wrong one, fails even if the same address is
    // right elsewhere. The fragment of "down-missing.html#part" has to stay in the address.
    for (const Bad& b : bad) {
        EXPECT_NE(report.find("<li><span class=\"mlr_status\">File not found</span>, <a href=\"" + b.address + "\">" +
                              b.address + "</a><span class=\"mlr_linkedfrom\"> (linked from <a href=\"" + root +
                              b.page + "\">" + root + b.page + "</a>)</span></li>"),
                  std::string::npos)
            << b.address << "\n"
            << report;
    }
    // Six is the length of the table above, so the links to existing files are not among the bad
    // ones.
    EXPECT_NE(report.find("<a id=\"mlr_bad\">Bad Links (6)</a>"), std::string::npos);
    EXPECT_EQ(report.find("[error computing path]"), std::string::npos);
}

TEST_F(LinkRun, AnAbortDuringTheWaitStopsTheCheckerAndReadsNoCounts) {
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/run2/silent", silent);
    page("slow.html", {"/run2/silent"});
    // This runs in every pump, also when the host has no job, hence the null test. The abort is
    // raised only once the link check phase is marked, so it hits the wait for the checker and not
    // an earlier step. The OR leaves the other processing bits as they are.
    clock.act = [this] {
        J* job = host.job.load();
        if (job && (host.processing.load() & J::kProcessingLinkCheck)) host.processing.fetch_or(J::kProcessingAbort);
    };
    run();
    EXPECT_TRUE(shown(u"Waiting for the link checker to finish (this could take awhile)..."));
    EXPECT_TRUE(shown(u"*** Processing aborted due to problem or by user request. ***"));
    // An aborted wait must not go on to the line that reports the finished check.
    EXPECT_FALSE(shown(u"Finished link checking in "));
    // The checker was asked to stop: it ends although the server never answers.
    waitForEnd([] { return engineEntryPoints().ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) == 0; });
}

// ---- link tables and the master link report (no engine run) ----

class LinkTables : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<J> job;
    FunctionThread control;
    TempFolder folder{"zollinktables"};
    EditorLinkStoreSupport pool;
    // Declared last and therefore destroyed first, so the records in the targets' lists go before
    // the pool they were made with.
    std::vector<std::unique_ptr<T>> targets;

    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        // The settings are cleared before the job is built on them, so no optional column is on
        // unless a test asks for it.
        settings.optionFlags2 = 0;
        job = std::make_unique<J>(host, &settings);
        job->controlThread = &control;
        job->optionFlags = 0x80u | 0x80000u | 0x1000000u;  // good, bad and warning rows
        job->optionFlags2 = batchwizclass::kOption2MasterLinkReport;
        job->setLinkCheck(1);
        // There is no run here to create the master link data, so the fixture does it. The tables
        // add their entries to it.
        job->masterLinkData = std::make_unique<J::MLRDataClass>();
        job->setReportFilename(StrStoreW(utf8ToUtf16(folder.file("r.html").string()).c_str()));
    }
    T& target(const char16_t* text, std::int32_t bad = 1) {
        targets.push_back(std::make_unique<T>(job.get()));
        T& t = *targets.back();
        t.text.setString(text);
        t.links = std::make_unique<EditorLinkList>();
        // The number of bad links is given, not counted from the list. It decides whether a table
        // is written and it appears in the summary, so a test has to pass a number that fits its
        // links.
        t.badLinks = bad;
        t.flags2 |= T::kHeadingWritten;  // the section is under way
        t.reportLines = std::make_unique<FileStoreW>();
        return t;
    }
    std::string table(T& t) {
        // Only the lines of this call are returned. The master link data is not cleared, so each
        // call also adds the target's bad and warning links to it; the master report tests call
        // this helper for that effect alone.
        t.reportLines->clear();
        t.ProcessLinkReport();
        StrStoreW text;
        t.reportLines->joinLines(text, 0);
        return utf16ToUtf8(text.view());
    }
    std::string masterReport() {
        job->currentReportPage = J::kPageSingle;
        job->currentReportFile.setString(utf8ToUtf16(folder.file("mlr.html").string()).c_str());
        // One test calls this twice, so the old file and the buffer are cleared first and the text
        // returned is that of this call alone. A file that does not exist is no error for remove.
        std::filesystem::remove(folder.file("mlr.html"));
        job->reportBuffer().clear();
        job->reports_CompileMasterLinkReport_HTML();
        // A long report may already have been written in part while it was compiled. This call
        // writes what is left in the buffer, and only then is the file read.
        job->writeReport(&job->reportBuffer(), 1);
        return readFile(folder.file("mlr.html"));
    }
};

TEST_F(LinkTables, ColumnsRowsAndSummaryFollowTheOptions) {
    settings.optionFlags2 = 0x400u | 0x200u | 0x2u | 0x2000u | 0x10000u;  // every optional column
    // The columns are chosen in the settings, and the job takes them over in this call, so it has
    // to follow the assignment.
    job->captureSettings();
    T& t = target(u"/site/p.html", 1);
    Link* good = add(*t.links, record(pool, u"http://a.example/good", Link::kGood), 3, 7);
    good->bytes = 1234;
    // A negative time stands for no measurement and appears as "-" in its cell.
    good->responseTime = -1;
    good->contentType = std::make_unique<StrStoreW>(u"text/html; charset=\"utf-8\"<x>");
    Link* unchecked = add(*t.links, record(pool, u"http://a.example/notchecked", Link::kNotChecked));
    (void)unchecked;
    Link* excluded = add(*t.links, record(pool, u"http://a.example/excluded", Link::kBad));
    // The status says bad, but without the mark the link counts as excluded: it gets no row and is
    // not added to the bad ones.
    excluded->flags &= ~J::kLinkMarkedForCheck;
    Link* bad = add(*t.links, record(pool, u"javascript:alert(\"x\")", Link::kBad, u"<b>Bad</b> & worse"));
    bad->responseTime = 5;
    // Check information and comment share one cell, joined by "; ".
    bad->checkInfo = std::make_unique<StrStoreW>(u"said \"no\" <here>");
    bad->comment = std::make_unique<StrStoreW>(u"second");
    // No checker has run, so the counters for good and unchecked links are set by hand. The one
    // bad link comes from the number given to the target.
    EditorLinkStore::setCounter(t.links.get(), EditorLinkStore::kGoodEntry, 1);
    EditorLinkStore::setCounter(t.links.get(), EditorLinkStore::kNotCheckedEntry, 1);
    job->optionFlags |= 0x100000u;  // addresses as hyperlinks

    const std::string html = table(t);
    EXPECT_NE(html.find("<tr><th scope=\"col\" style=\"min-width:3em\">Order</th><th scope=\"col\" "
                        "style=\"min-width:5em\">Line:Char</th><th scope=\"col\">Absolute URL</th>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<tr><td class=\"linkordercell\">1</td><td class=\"linkloc\">3:7</td><td><a "
                        "href=\"http://a.example/good\">http://a.example/good</a></td><td><span class=\"linkstatus "
                        "oklinkstatus\">200 OK</span></td><td>a href</td><td class=\"bytes\">1234</td><td "
                        "class=\"rtime\">-</td><td>text/html; charset=&quot;utf-8&quot;&lt;x&gt;</td><td></td></tr>"),
              std::string::npos)
        << html;
    // Not-checked rows are off; the excluded link counts but gets no row; numbers skip them (4 follows 1).
    EXPECT_EQ(html.find("notchecked"), std::string::npos);
    EXPECT_EQ(html.find("a.example/excluded"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"linkordercell\">4</td><td class=\"linkloc\">&nbsp;</td>"
                        "<td>javascript:alert(&quot;x&quot;)</td>"),
              std::string::npos)
        << "a script address is never a hyperlink\n"
        << html;
    EXPECT_NE(html.find("<span class=\"linkstatus badlinkstatus\">&lt;b&gt;Bad&lt;/b&gt; &amp; worse</span>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>said \"no\" &lt;here&gt;; second</td>"), std::string::npos);
    // Nine columns are on, so the summary spans nine cells. Four links are in the list, but only
    // the good and the bad one have rows, which gives 2 in this link report.
    EXPECT_NE(html.find("<tr><td class=\"linksummary\" colspan=\"9\">4 links extracted; 1 bad, 0 warning, 1 good, 1 "
                        "not checked, 1 excluded, 2 in this link report</td></tr>"),
              std::string::npos)
        << html;
}

TEST_F(LinkTables, ResponseTimesTakeTheThresholdClasses) {
    // The limits are read from an engine configuration, so this test needs the engine although it
    // checks no link.
    bindTestEngine();
    settings.optionFlags2 = 0x2000u;
    job->captureSettings();
    const std::int32_t cfg = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_GE(cfg, 0);
    engineEntryPoints().ZOLSetInteger(cfg, ZOLENGINE_OPTION_LINK_TIME_FAST, 100);
    engineEntryPoints().ZOLSetInteger(cfg, ZOLENGINE_OPTION_LINK_TIME_NORMAL, 500);
    job->configHandle = cfg;  // freed with the job
    T& t = target(u"/p.html");
    // The values sit on both sides of each limit. Below 100 is fast, 100 up to 499 has no extra
    // class, and 500 is already slow.
    for (const std::int32_t ms : {99, 100, 499, 500})
        add(*t.links, record(pool, u"http://a.example/" + decimalText(ms), Link::kGood))->responseTime = ms;
    const std::string html = table(t);
    EXPECT_NE(html.find("<span class=\"rtime rtime_fast\">99</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"rtime\">100</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"rtime\">499</span>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"rtime rtime_slow\">500</span>"), std::string::npos);
    // The job frees the configuration handle, for which it still needs the engine, so it goes
    // before the engine is unbound.
    job.reset();
    unbindTestEngine();
}

TEST_F(LinkTables, NoTableWithoutBadLinksAHeaderOnlyTableOnRequestAndTheHookDropsRows) {
    // Zero bad links: the good link alone does not bring a table, although rows for good links are
    // on.
    T& clean = target(u"/clean.html", 0);
    add(*clean.links, record(pool, u"http://a.example/fine", Link::kGood));
    EXPECT_EQ(table(clean), "");
    job->setLinkCheck(0);
    T& off = target(u"/off.html", 1);
    add(*off.links, record(pool, u"http://a.example/bad", Link::kBad));
    EXPECT_EQ(table(off), "");  // link checking off: no table, no entries
    EXPECT_EQ(job->masterLinkData->badTotal, 0u);
    job->setLinkCheck(1);

    job->optionFlags = batchwizclass::kOptionAlwaysLinkReport;  // no row option: only the header and the summary
    std::string html = table(clean);
    EXPECT_NE(html.find("<tbody>\n    <tr><td class=\"linksummary\" colspan=\"4\">1 link extracted; 0 bad"),
              std::string::npos)
        << html;

    // Only rows for bad links are on from here.
    job->optionFlags = 0x80000u;
    job->interpreter.program = tokenized(
        u"function init() { $seen = ''; }\n"
        u"function onLinkReportAdding() { if ($olra_link == 'http://a.example/drop') { $olra_add = 0; } "
        u"$seen = $seen + $olra_link + '|' + $olra_statusstring + ';'; }");
    ASSERT_FALSE(job->interpreter.program->errors->hasError);
    job->functionsLoaded = 1;
    // The hook appends to $seen, so init first makes it an empty text that belongs to the script's
    // variables.
    ASSERT_TRUE(job->callUserFunction(u"init", -1, nullptr, 0));
    T& hooked = target(u"/hooked.html", 2);
    add(*hooked.links, record(pool, u"http://a.example/keep", Link::kBad, u"404"));
    add(*hooked.links, record(pool, u"http://a.example/drop", Link::kBad, u"404"));
    Link* excluded = add(*hooked.links, record(pool, u"http://a.example/never", Link::kBad));
    excluded->flags &= ~J::kLinkMarkedForCheck;
    html = table(hooked);
    EXPECT_NE(html.find("a.example/keep"), std::string::npos);
    EXPECT_EQ(html.find("a.example/drop"), std::string::npos);
    // The hook takes away the row but not the count: still 2 bad, yet 1 in this link report. The
    // counters for good and unchecked links were never set in this test, and the summary prints
    // them as -1.
    EXPECT_NE(html.find("3 links extracted; 2 bad, 0 warning, -1 good, -1 not checked, 1 excluded, 1 in this link "
                        "report"),
              std::string::npos)
        << html;
    const VariableStoreWithName* seen = job->interpreter.variables.findValue(u"seen");
    ASSERT_NE(seen, nullptr);
    // The dropped link is in the text as well, so the hook is called before the decision about the
    // row.
    EXPECT_EQ(describe(seen), u"s:http://a.example/keep|404;http://a.example/drop|404;");  // never for the excluded
}

TEST_F(LinkTables, ALinkTheEngineCheckedItselfIsListedUnderEachPageThatHasIt) {
    // The first page creates the record and owns it. The second page's entry points to the same
    // record with ownsLink off, so that it is deleted only once.
    Link* missing = nullptr;
    for (const char16_t* page : {u"/site/one.html", u"/site/sub/two.html"}) {
        T& t = target(page);
        if (!missing) {
            auto local = record(pool, u"file:///site/gone.html#part", Link::kBad, u"File not found");
            local->isLocal = true;
            missing = add(*t.links, std::move(local));
        } else {
            auto entry = std::make_unique<EditorLinkStore_Loc>();
            entry->link = missing;
            entry->ownsLink = false;
            t.links->push(entry.release());
        }
        table(t);
    }
    const std::string html = masterReport();
    // One record, but two pages that link it, so the heading says 2 and each page has its own
    // entry. The address is plain text because hyperlinks are not switched on here.
    EXPECT_NE(html.find("<a id=\"mlr_bad\">Bad Links (2)</a>"), std::string::npos);
    for (const char* page : {"/site/one.html", "/site/sub/two.html"}) {
        EXPECT_NE(html.find(std::string("<li><span class=\"mlr_status\">File not found</span>, "
                                        "file:///site/gone.html#part<span class=\"mlr_linkedfrom\"> (linked from ") +
                            page + ")</span></li>"),
                  std::string::npos)
            << page << "\n"
            << html;
    }
}

TEST_F(LinkTables, MasterLinkReportHasOneEntryPerLinkAndDocumentInBatches) {
    // With nothing gathered yet, the report still has its heading with a zero and a line saying
    // so.
    EXPECT_NE(masterReport().find("<a id=\"mlr_bad\">Bad Links (0)</a></h2>\n\n<ul><li>No bad links to report."),
              std::string::npos);

    T& one = target(u"/site/one.html", 3);
    Link* shared = add(*one.links, record(pool, u"http://a.example/gone", Link::kBad, u"404 Not Found"));
    // Two more entries for the same record make three occurrences on this page, which matches the
    // 3 given to the target. They do not own the record, as the first entry does.
    for (int i = 0; i < 2; ++i) {
        auto entry = std::make_unique<EditorLinkStore_Loc>();
        entry->link = shared;
        entry->ownsLink = false;
        one.links->push(entry.release());
    }
    add(*one.links, record(pool, u"http://a.example/odd", Link::kWarning, u"301 <Moved>"));
    // The name contains "&" and "<" to show that the page's address is escaped both in the href
    // and in the visible text.
    T& two = target(u"/site/two&<.html", 1);
    auto entry = std::make_unique<EditorLinkStore_Loc>();
    entry->link = shared;
    entry->ownsLink = false;
    two.links->push(entry.release());
    // Many bad links: written in several batches without changing the output.
    T& many = target(u"/site/many.html", 450);
    // Numbers from 1000 to 1449 all have four digits, so their order as text is also their order
    // as numbers, which the check for sorting needs.
    for (int i = 0; i < 450; ++i)
        add(*many.links, record(pool, u"http://b.example/" + decimalText(1000 + i), Link::kBad, u"500 Oops"));
    job->optionFlags |= 0x100000u;
    // The tables themselves are not looked at. They are built because that is what fills the
    // master link data.
    for (T* t : {&one, &two, &many}) table(*t);

    const std::string html = masterReport();
    // Three occurrences on the first page, one on the second and 450 on the third add up to 454.
    // The warning is counted apart.
    EXPECT_NE(html.find("<a id=\"mlr_bad\">Bad Links (454)</a>"), std::string::npos) << html.substr(0, 600);
    EXPECT_NE(html.find("<li><span class=\"mlr_status\">404 Not Found</span>, <a href=\"http://a.example/gone\">"
                        "http://a.example/gone</a><span class=\"mlr_linkedfrom\"> (linked from <a "
                        "href=\"/site/one.html\">/site/one.html</a>) (3)</span></li>"),
              std::string::npos);
    EXPECT_NE(html.find("(linked from <a href=\"/site/two&amp;&lt;.html\">/site/two&amp;&lt;.html</a>)</span></li>"),
              std::string::npos);
    EXPECT_EQ(occurrences(html, "<li><span class=\"mlr_status\">500 Oops</span>"), 450u);
    EXPECT_LT(html.find("b.example/1000"), html.find("b.example/1449"));  // sorted
    EXPECT_NE(html.find("<a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (1)</a>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"mlr_status\">301 &lt;Moved&gt;</span>"), std::string::npos);
    EXPECT_NE(html.find("[ <a href=\"#masterlinkreport\">Master Link Report</a> ]"), std::string::npos);
}

}  // namespace
