// fileinfoextraclass_test.cpp - tests of the web request record: the shared agent and media-type lists, copying,
// the defaults taken from a parent request, the response handed to an engine job, and the two stored forms (the
// "<FIEC>" block and the "fiec" element) with their bad inputs.
#include "document/fileinfoextraclass.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "program/enginebinding.h"
#include "program/programlinks.h"
#include "support/kxnodeclassw.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Turns a missing text into the marker "(null)", so a request without POST data compares as
// different from one whose body is the empty string.
std::u16string textOf(const StrStoreW* text) { return text ? text->toU16String() : u"(null)"; }

// Returns the shared list's own entry for the default agent. Since find() gives back the same
// pointer for the same text, the tests can compare agents by address instead of by content.
const StrStoreW* defaultAgent() { return agentStrings().find(defaultUserAgent(/*withVersion=*/true)); }

// Copies the lines out as plain strings, so a whole block can be compared with == and gtest can
// print both sides when they differ.
std::vector<std::u16string> textsOf(const FileStoreW& lines) {
    std::vector<std::u16string> texts;
    for (const StrStoreW* line : lines) texts.push_back(line->toU16String());
    return texts;
}

/// A request with every stored field set.
void fill(fileinfoextraclass& request) {
    request.url.setString(u"http://a/page.html#part");
    request.acceptLanguage.setString(u"de, en;q=0.5");
    // The agent is a plain pointer into the shared list, not owned by the request. The POST data
    // and the credentials below are owned through unique_ptr.
    request.agent = agentStrings().find(u"Tester/2.0");
    request.postData = std::make_unique<StrStoreW>(u"a=1&b=2");
    // These bits are 1 and 8, which is why the stored forms further down are expected to hold the
    // flags value 9.
    request.flags = fileinfoextraclass::kSendCredentials | fileinfoextraclass::kNoCookies;
    request.credentials = std::make_unique<KXAuthStore>();
    request.credentials->username.setString(u"ann");
    // The block and element tests search the written text for "s3cret" and for the user name
    // "ann", so changing either text here means changing those searches too.
    request.credentials->password.setString(u"s3cret pw");
}

/// The stored fields of a request, for comparing a round trip.
auto storedFields(const fileinfoextraclass& r) {
    // The agent goes in as a pointer, so two requests compare equal when both point at the same
    // shared entry. "(none)" marks a missing credentials record and keeps it apart from a record
    // with empty texts.
    return std::make_tuple(r.url.toU16String(), r.acceptLanguage.toU16String(), r.agent, textOf(r.postData.get()),
                           r.flags, r.credentials ? r.credentials->username.toU16String() : u"(none)",
                           r.credentials ? r.credentials->password.toU16String() : u"(none)");
}

/// The scrambler's key goes into a private folder.
class RequestForms : public RegistryTest {};

}  // namespace

TEST(RequestStringList, FindsTheExactTextAndAppendsItOnce) {
    RequestStringList list;
    const StrStoreW* a = list.find(u"Agent/1");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(list.find(u"Agent/1"), a);
    EXPECT_NE(list.find(u"agent/1"), a);  // case-sensitive
    const StrStoreW* empty = list.find(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
    // The entries are "Agent/1", "agent/1" and the empty text. The repeated find of "Agent/1"
    // added nothing, and the empty text counts as an entry of its own rather than as null.
    EXPECT_EQ(list.count(), 3u);
    // Requests hold bare pointers to entries, so an entry that moved while the list grew would
    // leave them dangling. The read through the old pointer after these 100 additions checks that.
    for (int i = 0; i < 100; ++i) list.find(decimalText(i));  // growth keeps earlier entries where they are
    EXPECT_EQ(a->toU16String(), u"Agent/1");
    // The pointers found earlier are not read again after this call.
    list.clear();
    EXPECT_EQ(list.count(), 0u);
}

// Four threads look up the same 20 texts at once. A lookup and append that were not one atomic
// step would show up as extra entries or as differing pointers.
TEST(RequestStringList, ThreadsFindingTheSameTextsShareOneEntryEach) {
    RequestStringList list;
    constexpr int kTexts = 20;
    // There is one row for each thread, sized before the threads start, so they write their
    // results without a lock and without sharing an element.
    std::vector<std::vector<const StrStoreW*>> seen(4, std::vector<const StrStoreW*>(kTexts));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            // Works as a starting gate: each thread counts itself in and then yields until the
            // count reaches four. Without it the first thread could finish its inserts before the
            // others began, and nothing would compete.
            ++ready;
            while (ready < static_cast<int>(seen.size())) std::this_thread::yield();
            // The first round races to insert and later rounds find existing entries. Each round
            // overwrites the row, so the pointers compared at the end are those of the last round.
            for (int round = 0; round < 50; ++round) {
                for (int i = 0; i < kTexts; ++i) seen[t][i] = list.find(u"text" + decimalText(i));
            }
        });
    }
    // The joins must come before the checks: they end the writes to the rows and make the results
    // visible to this thread.
    for (std::thread& thread : threads) thread.join();
    // 4 threads x 50 rounds x 20 texts make 4000 lookups, which must still leave 20 entries.
    EXPECT_EQ(list.count(), static_cast<std::uint32_t>(kTexts));
    for (std::size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[0]);
}

TEST(FileInfoExtraClass, NewRequestSendsTheFirstDefaultAgent) {
    const fileinfoextraclass request;
    ASSERT_NE(request.agent, nullptr);
    // Compares addresses: a new request must point at the shared entry itself, not at a separate
    // copy with the same text.
    EXPECT_EQ(request.agent, defaultAgent());
    EXPECT_EQ(request.agent->toU16String(), defaultUserAgent(/*withVersion=*/true));
    EXPECT_EQ(request.mediaType, nullptr);
    EXPECT_EQ(request.postData, nullptr);
    EXPECT_EQ(request.credentials, nullptr);
}

// The target is first given values of its own, so the checks can tell the fields that assignment
// overwrites from those it leaves alone. The source is filled in nearly completely for the same
// reason.
TEST(FileInfoExtraClass, AssignmentCopiesTheRequestAndKeepsTheResponseDetails) {
    fileinfoextraclass source;
    fill(source);
    source.referrer.setString(u"http://a/");
    source.localPath.setString(u"/tmp/x.html");
    source.requestUrl.setString(u"http://a/page.html");
    source.location.setString(u"http://a/moved.html");
    source.receiveStream = std::make_unique<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
    source.state = fileinfoextraclass::kStateEnded;
    source.result = -2;
    source.mediaType = mediaTypeStrings().find(u"text/html");
    source.contentType.setString(u"text/html; charset=utf-8");
    source.charset.setString(u"utf-8");

    fileinfoextraclass target;
    // Supplies a non-null address for the two pointer fields below, so that a kept pointer can be
    // told from a cleared one without building a real window or parameter object.
    int placeholder = 0;
    auto* parameters = reinterpret_cast<AddNewFileTabParmClass*>(&placeholder);  // never dereferenced
    target.tabParameters = parameters;
    target.charset.setString(u"iso-8859-1");
    target.addHeaderLine(u"Server: kept");
    target.sslResponseMessage.setString(u"kept");
    target.progressWindow = reinterpret_cast<TUpdateCheckForm*>(&placeholder);
    target = source;

    EXPECT_EQ(storedFields(target), storedFields(source));
    // Equal contents at different addresses show a deep copy. Each request owns these objects
    // through unique_ptr, so sharing one would free it twice.
    EXPECT_NE(target.credentials.get(), source.credentials.get());
    EXPECT_NE(target.postData.get(), source.postData.get());
    ASSERT_NE(target.receiveStream, nullptr);
    EXPECT_NE(target.receiveStream.get(), source.receiveStream.get());
    EXPECT_EQ(*target.receiveStream, *source.receiveStream);
    EXPECT_EQ(target.referrer.toU16String(), u"http://a/");
    EXPECT_EQ(target.localPath.toU16String(), u"/tmp/x.html");
    EXPECT_EQ(target.requestUrl.toU16String(), u"http://a/page.html");
    EXPECT_EQ(target.location.toU16String(), u"http://a/moved.html");
    EXPECT_EQ(target.state, fileinfoextraclass::kStateEnded);
    EXPECT_EQ(target.result, -2);
    // The media type, unlike the owned objects, is expected to be the same pointer, because it
    // refers to an entry of the shared list.
    EXPECT_EQ(target.mediaType, source.mediaType);
    EXPECT_EQ(target.contentType.toU16String(), u"text/html; charset=utf-8");
    // From here on the target's own values must have survived. The charset stays "iso-8859-1"
    // although the content type beside it was replaced by one that names utf-8.
    EXPECT_EQ(target.charset.toU16String(), u"iso-8859-1");
    ASSERT_NE(target.headerLines, nullptr);
    EXPECT_EQ(target.headerLines->inarray, 1u);
    EXPECT_EQ(target.sslResponseMessage.toU16String(), u"kept");
    EXPECT_EQ(target.tabParameters, parameters);
    // The two borrowed pointers fare differently: the tab parameters stay as the target had them,
    // while the progress window ends up null.
    EXPECT_EQ(target.progressWindow, nullptr);

    fileinfoextraclass bare;  // a source without credentials, stream or POST data removes them
    // The target still holds all three objects from the first assignment, so this shows that a
    // null in the source removes them rather than being skipped.
    target = bare;
    EXPECT_EQ(target.credentials, nullptr);
    EXPECT_EQ(target.receiveStream, nullptr);
    EXPECT_EQ(target.postData, nullptr);
}

// Each row names the groups to fill in, the kind of parent, and the child's expected state
// afterwards. Groups that are not asked for must keep the child's starting values, so each row
// checks those fields as well.
TEST(FileInfoExtraClass, ApplyDefaultsTakesEachGroupFromTheParentOrResetsIt) {
    // kNone passes a null parent. kRedirectedNowhere has the redirect flag but an empty location,
    // which makes the referrer fall back to the parent's own address.
    enum Parent { kNone, kRedirected, kRedirectedNowhere, kPlain, kPlainWithoutCredentials };
    // One expected outcome. The flags start as 3 in the child: the agent group adds the parent's 4
    // and 8, giving 15, while the credentials group without a parent drops bit 1, leaving 2. With
    // a parent that merely lacks credentials the record goes but the flags stay 3.
    struct Case {
        std::uint32_t which;
        Parent parent;
        const char16_t* agent;           // null: the first default agent
        const char16_t* acceptLanguage;
        std::uint32_t flags;
        const char16_t* username;        // null: no credentials
        const char16_t* referrer;
        bool mediaTypeKept;
    };
    using F = fileinfoextraclass;
    // The child starts with agent "Child/1", language "fr", flags 1 | 2, user "old", referrer "r0" and a media
    // type; the parent has agent "Parent/1", language "de", flags 2 | 4 | 8, user "pat", url "http://p/" and,
    // when redirected, the location "http://p/final".
    const Case cases[] = {
        {F::kDefaultsAgent, kPlain, u"Parent/1", u"de", 0x1 | 0x2 | 0x4 | 0x8, u"old", u"r0", false},
        {F::kDefaultsAgent, kNone, nullptr, u"", 0x1 | 0x2, u"old", u"r0", false},
        {F::kDefaultsCredentials, kPlain, u"Child/1", u"fr", 0x1 | 0x2, u"pat", u"r0", true},
        {F::kDefaultsCredentials, kPlainWithoutCredentials, u"Child/1", u"fr", 0x1 | 0x2, nullptr, u"r0", true},
        {F::kDefaultsCredentials, kNone, u"Child/1", u"fr", 0x2, nullptr, u"r0", true},
        {F::kDefaultsReferrer, kRedirected, u"Child/1", u"fr", 0x1 | 0x2, u"old", u"http://p/final", true},
        {F::kDefaultsReferrer, kRedirectedNowhere, u"Child/1", u"fr", 0x1 | 0x2, u"old", u"http://p/", true},
        {F::kDefaultsReferrer, kPlain, u"Child/1", u"fr", 0x1 | 0x2, u"old", u"http://p/", true},
        {F::kDefaultsReferrer, kNone, u"Child/1", u"fr", 0x1 | 0x2, u"old", u"", true},
        {F::kDefaultsAgent | F::kDefaultsReferrer, kRedirected, u"Parent/1", u"de", 0xF, u"old", u"http://p/final",
         false},
    };
    // The requests are built anew for each row, so no row depends on what an earlier one left
    // behind.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        fileinfoextraclass parent;
        parent.agent = agentStrings().find(u"Parent/1");
        parent.acceptLanguage.setString(u"de");
        parent.flags = F::kHttp10 | F::kNoCookies;
        parent.url.setString(u"http://p/");
        if (c.parent == kRedirected || c.parent == kRedirectedNowhere) parent.flags |= F::kRedirected;
        if (c.parent == kRedirected) parent.location.setString(u"http://p/final");
        if (c.parent != kPlainWithoutCredentials) {
            parent.credentials = std::make_unique<KXAuthStore>();
            parent.credentials->username.setString(u"pat");
        }
        fileinfoextraclass child;
        child.agent = agentStrings().find(u"Child/1");
        child.acceptLanguage.setString(u"fr");
        child.flags = F::kSendCredentials | F::kRedirected;
        child.credentials = std::make_unique<KXAuthStore>();
        child.credentials->username.setString(u"old");
        child.referrer.setString(u"r0");
        child.mediaType = mediaTypeStrings().find(u"text/html");

        // The parent object exists even for kNone, but a null pointer is passed in its place. That
        // is the case in which the requested group is reset instead of inherited.
        child.applyDefaults(c.parent == kNone ? nullptr : &parent, c.which);
        // find() returns the existing entry for a known text, so this is a comparison of pointers
        // into the shared list.
        EXPECT_EQ(child.agent, c.agent ? agentStrings().find(c.agent) : defaultAgent());
        EXPECT_EQ(child.acceptLanguage.toU16String(), c.acceptLanguage);
        EXPECT_EQ(child.flags, c.flags);
        EXPECT_EQ(child.credentials ? child.credentials->username.toU16String() : u"(none)",
                  c.username ? c.username : u"(none)");
        // When both have a record, the child must own its own copy. The condition skips the rows
        // in which one side has none, where the two addresses have nothing to show.
        if (child.credentials && parent.credentials) {
            EXPECT_NE(child.credentials.get(), parent.credentials.get());
        }
        EXPECT_EQ(child.referrer.toU16String(), c.referrer);
        EXPECT_EQ(child.mediaType != nullptr, c.mediaTypeKept);
    }
}

// Separates what belongs to the reply from what belongs to the request: the address with its
// fragment and the HTTP/1.0 flag stay, while the redirect flag is cleared along with the reply's
// texts. The flags go from 2 | 4 to 4.
TEST(FileInfoExtraClass, ResetResponseForgetsWhatTheLastReplySaid) {
    fileinfoextraclass request;
    request.url.setString(u"http://a/#x");
    request.flags = fileinfoextraclass::kRedirected | fileinfoextraclass::kHttp10;
    request.location.setString(u"http://b/");
    request.requestUrl.setString(u"http://a/");
    request.contentType.setString(u"text/html; charset=utf-8");
    request.charset.setString(u"utf-8");
    request.mediaType = mediaTypeStrings().find(u"text/html");
    request.resetResponse();
    EXPECT_EQ(request.flags, fileinfoextraclass::kHttp10);
    EXPECT_TRUE(request.location.isEmpty());
    EXPECT_TRUE(request.requestUrl.isEmpty());
    EXPECT_TRUE(request.contentType.isEmpty());
    EXPECT_TRUE(request.charset.isEmpty());
    EXPECT_EQ(request.mediaType, nullptr);
    EXPECT_EQ(request.url.toU16String(), u"http://a/#x");
}

// The media type is tried first, and the address is consulted when the type is missing, empty or
// yields 7. An address ending in "/" yields 10, and an empty one leaves 7.
TEST(FileInfoExtraClass, DocumentKindFromTheMediaTypeElseTheAddress) {
    struct Case {
        const char16_t* mediaType;  // null: none
        const char16_t* url;
        int kind;
    };
    // "TEXT/HTML" has its own entry in the case-sensitive list, yet it must give the same kind as
    // the lower-case form, so the kind cannot depend on which entry the pointer refers to.
    const Case cases[] = {
        {u"text/html", u"http://a/style.css", 1},  // the media type wins when it names a kind
        {u"TEXT/HTML", u"", 1},
        {u"image/png", u"http://a/dir/", 10},      // 7 from the media type: the address decides
        {u"", u"http://a/dir/", 10},
        {nullptr, u"http://a/dir/?q=x.html", 10},  // the query is not the last segment's extension
        {nullptr, u"", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.url));
        fileinfoextraclass request;
        // A null in the table leaves the pointer unset, whereas an empty text sets it to a real
        // but empty entry. Both must lead on to the address.
        if (c.mediaType) request.mediaType = mediaTypeStrings().find(c.mediaType);
        request.url.setString(c.url);
        EXPECT_EQ(request.getDocumentKind(), c.kind);
    }
}

namespace {

// One recorded call. The defaulted comparison lets a test check a whole sequence of calls, order
// included, with a single EXPECT_EQ.
struct SentText {
    std::int32_t handle;
    std::int32_t id;
    std::u16string text;
    bool operator==(const SentText&) const = default;
};

// The log is static because the engine calls back through a plain function pointer, which cannot
// carry a fixture object. It therefore outlives each test and has to be cleared by hand.
std::vector<SentText>& sentTexts() {
    static std::vector<SentText> sent;
    return sent;
}

// Copies the text at once, so the log stays valid whatever happens to the caller's buffer later. A
// null is recorded as "(null)" because a string cannot be built from a null pointer.
std::int32_t recordText(std::int32_t handle, std::int32_t id, const char16_t* text) {
    sentTexts().push_back({handle, id, text ? text : u"(null)"});
    return 0;
}

/// An engine that only records the texts set on its handles.
class RecordingEngine : public ::testing::Test {
protected:
    // Empties the log left by an earlier test and then routes the engine's set-string call to the
    // recorder. Other entry points are left untouched here.
    void SetUp() override {
        sentTexts().clear();
        engineEntryPoints().ZOLSetStringW = &recordText;
    }
    // Puts back a default-constructed table, so that later tests do not go on calling the
    // recorder.
    void TearDown() override { engineEntryPoints() = EngineEntryPoints{}; }
};

}  // namespace

TEST_F(RecordingEngine, TheResponseGoesToTheJobBeforeItRuns) {
    fileinfoextraclass request;
    request.setEngineHttpInfo(7);  // no response yet: nothing
    EXPECT_TRUE(sentTexts().empty());
    request.addHeaderLine(u"HTTP/1.1 200 OK");
    request.addHeaderLine(u"Server: x");
    request.setEngineHttpInfo(7);  // no charset or content type: only the header lines
    // Each header line is sent as a separate call with the same id, in the order in which the
    // lines were added. The earlier call on the empty request left nothing in the log.
    EXPECT_EQ(sentTexts(), (std::vector<SentText>{{7, 8009, u"HTTP/1.1 200 OK"}, {7, 8009, u"Server: x"}}));

    sentTexts().clear();
    // The request still has its two header lines, so the empty log shows that the handle -1 is
    // what stops the sending.
    request.setEngineHttpInfo(-1);
    EXPECT_TRUE(sentTexts().empty());

    // A document's job set-up hands over its request's response.
    fileinfoclass document;
    // The request is created with plain new and handed to the document below; the test does not
    // delete it.
    auto* web = new fileinfoextraclass();
    web->charset.setString(u"utf-8");
    web->contentType.setString(u"text/html; charset=utf-8");
    document.setWebRequest(web, 2);
    document.setJobOptions(3);
    // The charset goes out before the content type, and no 8009 entry appears because this request
    // has no header lines. The log was empty beforehand, so setWebRequest must not have sent
    // anything either.
    EXPECT_EQ(sentTexts(), (std::vector<SentText>{{3, 8006, u"utf-8"}, {3, 8008, u"text/html; charset=utf-8"}}));
}

TEST_F(RequestForms, TheBlockIsWrittenInItsOrderWithScrambledCredentials) {
    fileinfoextraclass request;
    fill(request);
    FileStoreW lines;
    // A line already in the store shows that the writer appends its block and leaves earlier lines
    // in place.
    lines.addTextCopy(u"before", 0);
    writeFIEC(request, lines);
    const std::vector<std::u16string> texts = textsOf(lines);
    // The expected starts of the lines, in order. The two credential values are pinned down to
    // "{zs" and no further, since the rest is scrambled text; the round trip below checks their
    // content.
    const std::vector<std::u16string> keys = {u"before", u"<FIEC>", u"VERSION=2", u"AGENT=Tester/2.0",
                                              u"SENDSTREAM=a=1&b=2", u"ACCEPTLANGUAGE=de, en;q=0.5", u"FLAGS=9",
                                              u"PASSWORD={zs", u"URL=http://a/page.html#part", u"USERNAME={zs",
                                              u"</FIEC>"};
    // An assertion rather than an expectation, because the loop below indexes both vectors by the
    // same number and must not run past the shorter one.
    ASSERT_EQ(texts.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(texts[i].starts_with(keys[i])) << i;
    for (const std::u16string& text : texts) {
        EXPECT_EQ(text.find(u"s3cret"), std::u16string::npos);
        EXPECT_EQ(text.find(u"ann"), std::u16string::npos);
    }

    std::uint32_t next = 0;
    // Reading starts at index 2, just behind "before" and "<FIEC>": the reader expects the caller
    // to have consumed the opening line. It then sets next to one past "</FIEC>", which here is
    // the total of 11 lines.
    const std::unique_ptr<fileinfoextraclass> read = readFIEC(lines, 2, &next);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(next, lines.inarray);
    EXPECT_EQ(storedFields(*read), storedFields(request));
}

TEST_F(RequestForms, TheBlockLeavesOutWhatNeedsNoLine) {
    // The smallest block. The version and the flags are written even when there is nothing else to
    // store, and a flags value of 0 still gets its line.
    const std::vector<std::u16string> plain = {u"<FIEC>", u"VERSION=2", u"FLAGS=0", u"</FIEC>"};
    // The set-up functions are lambdas without captures, which is what lets them convert to the
    // plain function pointer stored here.
    struct Case {
        const char* name;
        void (*setUp)(fileinfoextraclass&);
        std::vector<std::u16string> lines;
        const char16_t* postData;  // read back; null: GET
    };
    // "SENDSTREAM=" with nothing behind it is a POST with an empty body, while a missing line
    // means GET. In the last row each line break character becomes a space, so "\r\n" gives two
    // spaces and "\n" one, and the body cannot form a line of its own.
    const Case cases[] = {
        {"a new request", [](fileinfoextraclass&) {}, plain, nullptr},
        {"the default agent in other letters",
         [](fileinfoextraclass& r) {
             // The list is case-sensitive, so the upper-cased text does not share the default
             // agent's entry. The AGENT line must still be left out, which takes a comparison of
             // the texts that ignores case.
             std::u16string upper(defaultUserAgent(/*withVersion=*/true));
             for (char16_t& c : upper) c = char16ToUpper(c);
             r.agent = agentStrings().find(upper);
         },
         plain, nullptr},
        {"an empty agent", [](fileinfoextraclass& r) { r.agent = agentStrings().find(u""); }, plain, nullptr},
        {"a POST with an empty body", [](fileinfoextraclass& r) { r.postData = std::make_unique<StrStoreW>(u""); },
         {u"<FIEC>", u"VERSION=2", u"SENDSTREAM=", u"FLAGS=0", u"</FIEC>"}, u""},
        {"a password not to be sent",
         [](fileinfoextraclass& r) {
             r.credentials = std::make_unique<KXAuthStore>();
             r.credentials->password.setString(u"pw");
             // The flags lack the send-credentials bit, and the password is therefore left out of
             // the block. In the fill() request, where that bit is set, both credentials are
             // written.
             r.flags = fileinfoextraclass::kHttp10;
         },
         {u"<FIEC>", u"VERSION=2", u"FLAGS=4", u"</FIEC>"}, nullptr},
        {"line breaks in a value cannot end the block or add a key",
         [](fileinfoextraclass& r) { r.postData = std::make_unique<StrStoreW>(u"a\r\n</FIEC>\nPASSWORD=x"); },
         {u"<FIEC>", u"VERSION=2", u"SENDSTREAM=a  </FIEC> PASSWORD=x", u"FLAGS=0", u"</FIEC>"},
         u"a  </FIEC> PASSWORD=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileinfoextraclass request;
        c.setUp(request);
        FileStoreW lines;
        writeFIEC(request, lines);
        EXPECT_EQ(textsOf(lines), c.lines);
        std::uint32_t next = 0;
        const std::unique_ptr<fileinfoextraclass> read = readFIEC(lines, 1, &next);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(next, lines.inarray);
        // An agent that was left out comes back as the default one. The upper-case and empty
        // agents are thus not restored as they were.
        EXPECT_EQ(read->agent, defaultAgent());
        EXPECT_EQ(read->credentials, nullptr);
        EXPECT_EQ(textOf(read->postData.get()), c.postData ? c.postData : u"(null)");
    }
}

TEST_F(RequestForms, BadBlocksReadAsTheDefaultsWithoutACrash) {
    // The scrambled form is produced at run time by the program's own scrambler, so the table
    // needs no fixed scrambled text.
    StrStoreW scrambledPassword;
    StrStoreW(u"pw").scrambleString(scrambledPassword);
    // The cases below keep c_str() pointers into this string, so it must stay alive and unchanged
    // until the loop has finished.
    const std::u16string scrambled = scrambledPassword.toU16String();
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        const char16_t* url;
        std::uint32_t flags;
        const char16_t* username;  // null: no credentials record
        const char16_t* password;
        const char16_t* postData;  // null: GET
    };
    // Keys take effect in line order: a password is unscrambled only if VERSION=2 came before it,
    // and otherwise stays as written. Numbers are read up to the first character that does not
    // fit, so "12abc" gives 12; -3 gives 0 and 99999999999 is capped at 0xFFFFFFFF.
    // "SENDSTREAM=(none)" removes an earlier body, and a value begins after the first "=", so
    // "SENDSTREAM==" yields "=".
    const Case cases[] = {
        {"unknown and misspelt keys", {u"<FIEC>", u"COLOR=red", u"url=lower", u"URL", u"", u"</FIEC>"}, u"", 0,
         nullptr, nullptr, nullptr},
        {"no version: plain credentials", {u"USERNAME=ann", u"PASSWORD=pw", u"</FIEC>"}, u"", 0, u"ann", u"pw",
         nullptr},
        {"version 1: a scrambled-looking text stays as it is",
         {u"VERSION=1", u"PASSWORD=" + scrambled, u"</FIEC>"}, u"", 0, u"", scrambled.c_str(), nullptr},
        {"version 2", {u"VERSION=2", u"PASSWORD=" + scrambled, u"</FIEC>"}, u"", 0, u"", u"pw", nullptr},
        {"the version after the credentials",
         {u"PASSWORD=" + scrambled, u"VERSION=2", u"</FIEC>"}, u"", 0, u"", scrambled.c_str(), nullptr},
        {"bad scrambled text is kept as it is",
         {u"VERSION=2", u"USERNAME={zs!!not base64}", u"PASSWORD={zs}", u"</FIEC>"}, u"", 0, u"{zs!!not base64}",
         u"{zs}", nullptr},
        {"an empty user name makes no record", {u"VERSION=2", u"USERNAME=", u"PASSWORD=", u"</FIEC>"}, u"", 0,
         nullptr, nullptr, nullptr},
        {"repeated keys take the last value",
         {u"URL=http://a/", u"FLAGS=1", u"URL=http://b/", u"FLAGS=4", u"SENDSTREAM=x", u"SENDSTREAM=(none)",
          u"</FIEC>"},
         u"http://b/", 4, nullptr, nullptr, nullptr},
        {"malformed numbers", {u"VERSION=x", u"FLAGS=12abc", u"PASSWORD=" + scrambled, u"</FIEC>"}, u"", 12, u"",
         scrambled.c_str(), nullptr},
        {"a negative number", {u"FLAGS=-3", u"</FIEC>"}, u"", 0, nullptr, nullptr, nullptr},
        {"a huge number", {u"FLAGS=99999999999", u"</FIEC>"}, u"", 0xFFFFFFFF, nullptr, nullptr, nullptr},
        {"a value with another =", {u"URL=http://a/?x=1", u"SENDSTREAM==", u"</FIEC>"}, u"http://a/?x=1", 0,
         nullptr, nullptr, u"="},
        {"the end line with text after it", {u"URL=http://a/", u"</FIEC> trailing", u"URL=http://b/"},
         u"http://a/", 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStoreW lines;
        for (const std::u16string& text : c.lines) lines.addTextCopy(text, 0);
        std::uint32_t next = 0;
        const std::unique_ptr<fileinfoextraclass> read = readFIEC(lines, 0, &next);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->url.toU16String(), c.url);
        EXPECT_EQ(read->flags, c.flags);
        EXPECT_EQ(read->agent, defaultAgent());
        EXPECT_EQ(read->credentials ? read->credentials->username.toU16String() : u"(none)",
                  c.username ? c.username : u"(none)");
        // The password is compared only where the row expects a record; a null user name stands
        // for the whole record being absent.
        EXPECT_EQ(read->credentials ? read->credentials->password.toU16String() : u"(none)",
                  c.username ? c.password : u"(none)");
        EXPECT_EQ(textOf(read->postData.get()), c.postData ? c.postData : u"(null)");
    }
}

TEST_F(RequestForms, ABlockWithoutItsEndReadsAsNothing) {
    // Cut off after every line: nothing is returned, next is not touched, and LeakSanitizer finds nothing left.
    fileinfoextraclass request;
    fill(request);
    FileStoreW whole;
    writeFIEC(request, whole);
    for (std::uint32_t cut = 0; cut + 1 < whole.inarray; ++cut) {
        SCOPED_TRACE(cut);
        FileStoreW lines;
        for (std::uint32_t i = 0; i < cut; ++i) lines.addTextCopy(whole[i]->view(), 0);
        // An arbitrary value that lets the check below see whether the reader wrote to next before
        // giving up.
        std::uint32_t next = 77;
        EXPECT_EQ(readFIEC(lines, 0, &next), nullptr);
        EXPECT_EQ(next, 77u);
    }
    // Also passes a null next pointer, which the reader must accept on this path.
    EXPECT_EQ(readFIEC(whole, whole.inarray, nullptr), nullptr);  // starting past the end
}

TEST_F(RequestForms, TheElementRoundTripsThroughTheFileText) {
    fileinfoextraclass request;
    fill(request);
    // Quotes, ampersands and angle brackets are markup characters in the printed element, so these
    // values come back intact only if printing and loading agree on how to escape them.
    request.url.setString(u"http://a/?x=1&y=\"2\"<>");
    request.postData = std::make_unique<StrStoreW>(u"q='a b'&r=<1>");
    KXNodeClassW node;
    // The first attribute, set without a value, acts as the element's tag name. That is why the
    // search further down passes kFindSkipTagName.
    node.setAttribute(u"fiec", nullptr);
    // An attribute the request knows nothing about, used to show that saving twice into the same
    // node leaves foreign attributes alone.
    node.setAttribute(u"extra", u"kept");
    request.SaveToNode(node);
    for (const char16_t* name : {u"flags", u"agent", u"acceptlanguage", u"password", u"sendstream", u"url",
                                 u"username"}) {
        EXPECT_NE(node.getAttributeValue(name), nullptr) << utf16ToUtf8(name);
    }
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"flags")), u"9");
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"password")).find(u"s3cret"), std::u16string::npos);
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"username")).find(u"ann"), std::u16string::npos);

    // Goes through the printed text instead of reading the node directly, so the round trip covers
    // the file form as well as the attributes.
    FileStoreW printed;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &printed;
    node.printNodeTree(args);
    KXNodeClassW again;
    ASSERT_EQ(again.loadNodeTree(printed, KXNodeClassW::kLoadStart), KXNodeClassW::kLoadRead);
    const std::unique_ptr<fileinfoextraclass> read = fileinfoextraclass::LoadFromNode(&again);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(storedFields(*read), storedFields(request));

    // Saved again without what is not stored: those attributes go, others stay.
    fileinfoextraclass plain;
    plain.url.setString(u"http://b/");
    // Saves into the node that still carries the first request's attributes, so values that are
    // now absent have to be removed actively. Otherwise the old password and POST data would be
    // read back with the new address.
    plain.SaveToNode(node);
    for (const char16_t* name : {u"agent", u"acceptlanguage", u"password", u"sendstream", u"username"}) {
        // Looks for the attribute itself rather than its value, so one left behind without a value
        // would still be noticed.
        EXPECT_EQ(node.findAttribute(name, KXNodeClassW::kFindSkipTagName), nullptr) << utf16ToUtf8(name);
    }
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"flags")), u"0");
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"url")), u"http://b/");
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"extra")), u"kept");
}

TEST_F(RequestForms, ElementsWithMissingOrExtraAttributesReadAsTheDefaults) {
    EXPECT_EQ(fileinfoextraclass::LoadFromNode(nullptr), nullptr);
    struct Case {
        std::vector<std::pair<const char16_t*, const char16_t*>> attributes;  // a null value: no value at all
        const char16_t* url;
        std::uint32_t flags;
        const char16_t* username;  // null: no credentials record
        const char16_t* postData;
        const char16_t* agent;     // null: the first default agent
    };
    // Names are case-sensitive, so "URL" is ignored. A plain user name is kept as it stands, and
    // an empty one makes no record. Unlike the block, where the last of repeated keys counts, a
    // second "url" does not replace the first here. An empty "agent" gives the empty entry,
    // whereas a missing one gives the default.
    const Case cases[] = {
        {{}, u"", 0, nullptr, nullptr, nullptr},
        {{{u"URL", u"http://upper/"}, {u"other", u"x"}, {u"flags", nullptr}}, u"", 0, nullptr, nullptr, nullptr},
        {{{u"flags", u"abc"}, {u"sendstream", u"(none)"}, {u"username", u""}}, u"", 0, nullptr, nullptr, nullptr},
        {{{u"username", u"plain, not scrambled"}, {u"sendstream", u""}, {u"agent", u""}}, u"", 0,
         u"plain, not scrambled", u"", u""},
        {{{u"url", u"http://a/"}, {u"url", u"http://second/"}, {u"flags", u"5"}}, u"http://a/", 5, nullptr, nullptr,
         nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        KXNodeClassW node;
        node.setAttribute(u"fiec", nullptr);
        // The pairs are set in table order, which matters for the row with two "url" entries.
        for (const auto& [name, value] : c.attributes) node.setAttribute(name, value);
        const std::unique_ptr<fileinfoextraclass> read = fileinfoextraclass::LoadFromNode(&node);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->url.toU16String(), c.url);
        EXPECT_EQ(read->flags, c.flags);
        EXPECT_EQ(read->credentials ? read->credentials->username.toU16String() : u"(none)",
                  c.username ? c.username : u"(none)");
        EXPECT_EQ(textOf(read->postData.get()), c.postData ? c.postData : u"(null)");
        EXPECT_EQ(read->agent, c.agent ? agentStrings().find(c.agent) : defaultAgent());
    }
}
