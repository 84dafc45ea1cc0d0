// editorlinkstore_test.cpp - tests of a document's links on the real engine: the import of a checked page's links,
// the credentials prefix, the hand-over to the link checker, the status refresh and counts, the media-type check,
// the link-check job, the record helpers and the copy of a document into a job.
#include "document/editorlinkstore.h"

#include "core/variablestore.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The u"" in front makes the whole joined literal UTF-16, so the build macro may expand to an
// ordinary unprefixed string literal.
const char16_t* const kRealEngine = u"" ZOL_TEST_ENGINE_LIBRARY;

// A null pointer becomes the text "(null)", so an expectation can compare optional texts without
// dereferencing them, and a mismatch prints something readable. Two null texts compare equal,
// which the tables below rely on when they expect no text.
std::u16string textOf(const StrStoreW* text) { return text ? text->toU16String() : std::u16string(u"(null)"); }
std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"(null)"); }
// SCOPED_TRACE and the streamed failure messages take narrow text, so UTF-16 addresses pass
// through here before they are printed.
std::string narrow(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)).toStdString(); }

/// What the document's links sent to the engine's link checker, recorded on the way to the real engine.
struct Sent {
    std::vector<std::u16string> submitted;                          ///< 17009, in order
    std::map<std::int32_t, std::u16string> addressOf;               ///< link id -> address
    std::map<std::pair<std::int32_t, std::int32_t>, std::u16string> texts;  ///< (id, 28000-28004) -> text
    std::vector<std::int32_t> flagged;                              ///< ids given 39000
    std::vector<std::int32_t> runModes;                             ///< modes of ZOLRunJob
    std::vector<std::pair<std::int32_t, std::uint32_t>> jobFlags;   ///< (2000, mask) set on jobs
    // Copy of the engine's entry points taken before the recorders replace some of them. The
    // recorders forward through this copy; going through the live table instead, they would call
    // themselves without end.
    EngineEntryPoints real;
};
// The engine table holds plain function pointers, which cannot carry state, so the recorders share
// this one static object. It outlives a single test, which is why SetUp assigns a fresh one.
Sent& sent() {
    static Sent s;
    return s;
}

// Takes the place of ZOLGetStringW where a test needs an engine that offers no explanation for a
// failed address.
const char16_t* noText(std::int32_t, std::int32_t) { return nullptr; }

// A text that was not sent reads "(not sent)", which keeps it apart from one that was sent empty.
// The credentials tests depend on that difference.
std::u16string sentText(std::int32_t id, std::int32_t key) {
    const auto it = sent().texts.find({id, key});
    return it == sent().texts.end() ? u"(not sent)" : it->second;
}

// The real call has to run first because its answer is the link id under which the address is
// filed. Later 28000-28004 texts are matched to addresses through that id.
std::int32_t recordSetString3W(std::int32_t id, const char16_t* text) {
    const std::int32_t answer = sent().real.ZOLSetString3W(id, text);
    if (id == 17009) {
        sent().submitted.push_back(text);
        sent().addressOf[answer] = text;
    }
    return answer;
}
// The engine takes the text number first and the link id second; the map key turns them round to
// (link id, text number). A second text for the same pair replaces the first.
std::int32_t recordSetString7W(std::int32_t id, std::int32_t index, const char16_t* text) {
    sent().texts[{index, id}] = textOf(text);
    return sent().real.ZOLSetString7W(id, index, text);
}
// Only calls that clear mask 0x800 are recorded; other 39000 calls reach the engine without
// leaving a trace in flagged.
std::int32_t recordSetFlag6(std::int32_t id, std::int32_t index, std::uint32_t mask, std::int32_t on) {
    if (id == 39000 && mask == 0x800 && on == 0) sent().flagged.push_back(index);
    return sent().real.ZOLSetFlag6(id, index, mask, on);
}
// The mode is noted before the engine runs the job, so the record holds the request even when the
// engine refuses it.
std::int32_t recordRunJob(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
    sent().runModes.push_back(mode);
    return sent().real.ZOLRunJob(owner, configuration, job, mode);
}
// Only flags being switched on are recorded, and the job handle is not kept. A test that cares
// about one job must therefore clear jobFlags before starting it.
std::int32_t recordSetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask, std::int32_t on) {
    if (id == 2000 && on) sent().jobFlags.emplace_back(id, mask);
    return sent().real.ZOLSetFlag(handle, id, mask, on);
}

/// The program object on the real engine (its editor configuration loaded), scripted dialogs, and the calls to the
/// link checker recorded.
class LinksTest : public ProgramTest {
protected:
    // The library names must be set before the configuration handle is asked for, since that is
    // the first use of the engine here. The recorders go in last: the saved copy has to hold the
    // real entry points.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        state().primaryLibraryName.setString(kRealEngine);
        // The fallback names a library that is not meant to exist, so a primary engine that fails
        // to load shows up as a failed SetUp instead of the tests running on something else.
        state().fallbackLibraryName.setString(u"zolvane-not-there.so");
        configuration = heldConfigurationHandle();
        ASSERT_GE(configuration, 0);
        EngineEntryPoints& e = engineEntryPoints();
        // Recordings of the previous test would otherwise still be there. The reset also empties
        // real, so the copy of the table must follow it and not come before.
        sent() = Sent{};
        sent().real = e;
        e.ZOLSetString3W = &recordSetString3W;
        e.ZOLSetString7W = &recordSetString7W;
        e.ZOLSetFlag6 = &recordSetFlag6;
        e.ZOLRunJob = &recordRunJob;
        e.ZOLSetFlag = &recordSetFlag;
    }
    void TearDown() override {
        // The real entry points go back before the program object is destroyed, so that unloading
        // does not run through the recorders. The table is emptied afterwards, because its
        // pointers would lead into a library that is no longer loaded.
        engineEntryPoints() = sent().real;
        program_.reset();  // unloads the engine with the run-time state
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }

    /// Checks lines as the document named name (a path or an address) and hands document the result.
    void check(fileinfoclass& document, const std::vector<std::u16string>& lines, const char16_t* name) {
        std::u16string text;
        // Each line gets a line break, the last one too, so position n in the vector is line n + 1
        // in the numbers the engine reports.
        for (const std::u16string& line : lines) text += line + u"\n";
        document.editDocument->setText(text);
        const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_GT(job, 0);
        ASSERT_EQ(checkedSetInteger(job, 5001, 6), 0);
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x4000, 1), 0);  // links wanted
        sendDocumentToEngine(document.editDocument, job, &document);
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x2000, 1), 0);
        ASSERT_EQ(checkedSetStringW(job, 8000, name), 0);
        const std::int32_t result = checkedRunJob(0, configuration, job, 0);
        // The job is freed before its result is tested, so a failed run does not leave it behind.
        // The result is a handle of its own and stays usable after the job is gone.
        checkedFreeHandle(job, 0);
        ASSERT_GT(result, 0);
        document.setResultHandle(result, 0);
    }
    /// A web document of address, with credentials when userName is given.
    static void giveRequest(fileinfoclass& document, const char16_t* address, const char16_t* userName = nullptr) {
        auto* request = new fileinfoextraclass();
        request->url.setString(address);
        request->acceptLanguage.setString(u"de");
        if (userName) {
            request->flags |= fileinfoextraclass::kSendCredentials;
            request->credentials = std::make_unique<KXAuthStore>();
            request->credentials->username.setString(userName);
            request->credentials->password.setString(u"secret");
        }
        document.setWebRequest(request, 0);
    }
    // The list holds occurrences, each with a line and a character, and an occurrence points to
    // the record with the address and status. The index must lie inside the imported list, so the
    // tests assert the import or the list size first.
    static EditorLinkStore_Main& link(const fileinfoclass& document, std::uint32_t i) {
        EditorLinkStore_Loc* occurrence = document.links->getPointer(i);
        EXPECT_NE(occurrence, nullptr);
        return *occurrence->link;
    }

    // Stays -1 until SetUp has obtained the configuration; check() runs its jobs with this handle.
    int configuration = -1;
    // Stands in for the modal dialogs during a test, so a test can also assert that none was
    // shown.
    ModalReplyScript script;
};

}  // namespace

TEST_F(LinksTest, ImportReadsEachLinkWithItsPlaceKindAndAddresses) {
    fileinfoclass document;
    giveRequest(document, u"http://example.com/dir/index.html");
    check(document,
          {u"<!DOCTYPE html>", u"<html><head><title>t</title>",
           u"<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css; charset=utf-8\">",
           u"<script src=\"app.js\"></script></head>",
           u"<body><a href=\" page.html?a=1&amp;amp;b=2 \">x</a> <img src=\"pic%20one.png\" alt=\"\">",
           u"<a href=\"javascript:openWindow('popup.html')\">p</a> <a href=\"mailto:a@b.c\">m</a>",
           u"<audio src=\"s.ogg\"></audio><video src=\"v.webm\"></video></body></html>"},
          u"http://example.com/dir/index.html");
    ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
    // One row per link in page order. kind is compared after masking the flags with kKindBits, so
    // 0 means a link without any kind bit; a null mediaType means the record must have no expected
    // type at all.
    struct Expected {
        const char16_t* address;
        const char16_t* display;
        const char16_t* text;
        const char16_t* type;
        std::uint32_t kind;
        std::int32_t line;
        const char16_t* mediaType;
    };
    // The third row follows an address through two decodings: the source has "&amp;amp;", the link
    // text keeps "&amp;" and the final address has "&", with the surrounding spaces gone. In the
    // fourth row "%20" stays in the address and becomes a space only in the display address. The
    // stylesheet's type loses its "; charset=utf-8".
    const Expected expected[] = {
        {u"http://example.com/dir/style.css", u"http://example.com/dir/style.css", u"style.css", u"link href",
         EditorLinkStore_Main::kStyleSheet, 3, u"text/css"},
        {u"http://example.com/dir/app.js", u"http://example.com/dir/app.js", u"app.js", u"script src",
         EditorLinkStore_Main::kScript, 4, nullptr},
        {u"http://example.com/dir/page.html?a=1&b=2", u"http://example.com/dir/page.html?a=1&b=2",
         u"page.html?a=1&amp;b=2", u"a href", 0, 5, nullptr},
        {u"http://example.com/dir/pic%20one.png", u"http://example.com/dir/pic one.png", u"pic%20one.png",
         u"img src", EditorLinkStore_Main::kImage, 5, nullptr},
        // The address inside a script link is its text; the engine gives such a link no address.
        {u"(NA)", nullptr, u"popup.html", u"a href", 0, 6, nullptr},
        {u"(NA)", nullptr, u"mailto:a@b.c", u"a href", 0, 6, nullptr},
        {u"http://example.com/dir/s.ogg", u"http://example.com/dir/s.ogg", u"s.ogg", u"audio src",
         EditorLinkStore_Main::kAudio, 7, nullptr},
        {u"http://example.com/dir/v.webm", u"http://example.com/dir/v.webm", u"v.webm", u"video src",
         EditorLinkStore_Main::kVideo, 7, nullptr},
    };
    // This has to be an ASSERT: the loop below indexes the list by the size of the table and would
    // run past the end of a shorter list.
    ASSERT_EQ(document.links->inarray, std::size(expected));
    EXPECT_EQ(document.linkCount, std::size(expected));
    EXPECT_EQ(document.links->clean, 0);
    for (std::uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const Expected& x = expected[i];
        const EditorLinkStore_Main& l = link(document, i);
        EXPECT_EQ(l.toU16String(), x.address);
        EXPECT_EQ(textOf(l.displayUrl), textOf(x.display));
        EXPECT_EQ(textOf(l.linkText.get()), x.text);
        EXPECT_EQ(textOf(l.linkType), x.type);
        EXPECT_EQ(l.flags & EditorLinkStore_Main::kKindBits, x.kind);
        EXPECT_EQ(document.links->getPointer(i)->line, x.line);
        EXPECT_GT(document.links->getPointer(i)->character, 0);
        EXPECT_EQ(textOf(l.expectedMediaType), textOf(x.mediaType));
        EXPECT_EQ(l.status, EditorLinkStore_Main::kNotChecked);
        EXPECT_EQ(textOf(l.statusText), u"[not checked]");
        EXPECT_EQ(textOf(l.acceptLanguage.get()), u"de");
        EXPECT_FALSE(l.isLocal);
        EXPECT_EQ(l.flags & EditorLinkStore_Main::kCredentials, 0u);
    }
    // Repeated texts are kept once.
    EXPECT_EQ(link(document, 2).linkType, link(document, 4).linkType);
    // The eight records above all say "[not checked]", and one stored text serves them all.
    EXPECT_EQ(document.linkSupport->statusTexts.count(), 1u);
    // The display address of an address without escapes is the record itself.
    EXPECT_EQ(link(document, 0).displayUrl, &link(document, 0));
}

TEST_F(LinksTest, ImportHappensOncePerResultUntilANewCheck) {
    fileinfoclass document;
    EXPECT_EQ(document.importLinks(), EditorLinkStore::kNoResult);  // not checked: no list is made
    EXPECT_EQ(document.links, nullptr);
    giveRequest(document, u"http://example.com/");
    check(document, {u"<a href=\"a.html\">a</a><a href=\"b.html\">b</a>"}, u"http://example.com/");
    ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
    // Keeping the record's address lets the test see that the second import left the list alone. A
    // rebuilt list could have equal contents and still leave earlier pointers dangling.
    EditorLinkStore_Main* first = &link(document, 0);
    EXPECT_EQ(EditorLinkStore::counter(document.links.get(), EditorLinkStore::kStateEntry), 1);
    EXPECT_EQ(document.importLinks(), EditorLinkStore::kAlreadyImported);
    EXPECT_EQ(&link(document, 0), first);

    document.clearResults(1);  // a new check: the next reader imports again
    EXPECT_EQ(EditorLinkStore::counter(document.links.get(), EditorLinkStore::kStateEntry), 0);
    // Unlike the first call on an unchecked document, a list exists by now. The import empties it
    // and sets the state entry to 1 again although it reports kNoResult, so the old links do not
    // linger.
    EXPECT_EQ(document.importLinks(), EditorLinkStore::kNoResult);
    EXPECT_EQ(document.links->inarray, 0u);
    EXPECT_EQ(EditorLinkStore::counter(document.links.get(), EditorLinkStore::kStateEntry), 1);

    std::unique_ptr<EditorLinkPool> pool;
    // With -1 as first argument the static import throws, where the document's own importLinks()
    // reports a missing result by its return value.
    EXPECT_THROW(EditorLinkStore::setString(-1, &document.links, &pool, &document.linkSupport, nullptr, nullptr,
                                            nullptr),
                 Exception);
}

TEST_F(LinksTest, TheBaseOfTheLinksIsTheBaseElementThenTheFinalAddress) {
    struct Case {
        const char* name;
        const char16_t* line;
        const char16_t* redirect;  // null: none
        bool browserSource;
        const char16_t* address;
    };
    const Case cases[] = {
        {"base element", u"<base href=\"http://other.example/x/\"><a href=\"a.html\">a</a>", nullptr, false,
         u"http://other.example/x/a.html"},
        {"redirected", u"<a href=\"a.html\">a</a>", u"http://moved.example/y/page.html", false,
         u"http://moved.example/y/a.html"},
        {"browser source", u"<a href=\"a.html\">a</a>", nullptr, true, u"http://browser.example/z/a.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fileinfoclass document;
        giveRequest(document, u"http://example.com/dir/page.html");
        // The new location is given together with the kRedirected flag, before the check and the
        // import, because the base is worked out from the request while the links are read.
        if (c.redirect) {
            document.webRequest->flags |= fileinfoextraclass::kRedirected;
            document.webRequest->location.setString(c.redirect);
        }
        if (c.browserSource) {
            document.webAddress.setString(u"http://browser.example/z/");
            document.setWebBrowserSource(true);
        }
        check(document, {c.line}, u"http://example.com/dir/page.html");
        ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
        ASSERT_EQ(document.links->inarray, 1u);
        EXPECT_EQ(link(document, 0).toU16String(), c.address);
    }
}

TEST_F(LinksTest, LinksWithoutAnAbsoluteAddressAreExplainedAndNeverSubmitted) {
    struct Case {
        const char* name;
        const char16_t* address;  // null: untitled
        const char16_t* link;
        bool engineExplains;
        std::int8_t status;
        const char16_t* infoStart;  // null: no text
    };
    const Case cases[] = {
        {"relative, untitled", nullptr, u"x.html", true, EditorLinkStore_Main::kNotChecked,
         u"Info: The document has no address"},
        {"relative, untitled, unexplained", nullptr, u"x.html", false, EditorLinkStore_Main::kNotChecked, nullptr},
        {"special scheme, untitled", nullptr, u"http://[bad/", true, EditorLinkStore_Main::kBad, u"Error(s): "},
        {"with a base address", u"http://example.com/", u"http://[bad/", true, EditorLinkStore_Main::kBad,
         u"Error(s): \"http://[bad/\" is not a valid address"},
        {"with a base address, unexplained", u"http://example.com/", u"http://[bad/", false,
         EditorLinkStore_Main::kBad, u"Check the relative path and make sure that an absolute path can be properly "
                                     u"computed from it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches assign the entry, so a case does not inherit the replacement from the one
        // before it. The swap comes before the check and the import, and TearDown puts the whole
        // table back.
        engineEntryPoints().ZOLGetStringW = c.engineExplains ? sent().real.ZOLGetStringW : &noText;
        fileinfoclass document;
        if (c.address) giveRequest(document, c.address);
        const std::u16string line = u"<a href=\"" + std::u16string(c.link) + u"\">x</a>";
        check(document, {line}, c.address ? c.address : u"[Untitled]");
        ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
        const EditorLinkStore_Main& l = link(document, 0);
        // The record's address field holds a message with the raw link in brackets instead of an
        // address. Code that uses the address must not take it for something that can be fetched.
        EXPECT_EQ(l.toU16String(), u"[error computing path] (" + std::u16string(c.link) + u")");
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(textOf(l.statusText), u"Can't compute abs path");
        if (c.infoStart) {
            // rfind with position 0 tests for a prefix. Only the beginning is compared, so the
            // rest of the explanation may vary with the link.
            EXPECT_EQ(textOf(l.checkInfo.get()).rfind(c.infoStart, 0), 0u) << narrow(textOf(l.checkInfo.get()));
        } else {
            EXPECT_EQ(l.checkInfo, nullptr);
        }
        // Masking and comparing with the same value demands that the three bits of 0x61 are all
        // set; a plain test for non-zero would pass with one of them.
        EXPECT_EQ(l.flags & 0x61u, 0x61u);
        // The recordings last for the whole test, so they are cleared to let the next expectation
        // speak about this submission alone.
        sent().submitted.clear();
        submitLinksForChecking(document.links.get(), nullptr);
        EXPECT_TRUE(sent().submitted.empty());
    }
}

// Links of a scheme the checker does not fetch are not checked, with the reason, whatever a refresh or a new
// round of checking does; they are never bad.
TEST_F(LinksTest, LinksOfSchemesThatAreNotFetchedStayNotCheckedWithTheReason) {
    struct Case {
        const char16_t* link;
        const char16_t* scheme;
    };
    // The scheme is reported in lower case however the page wrote it: "TEL:+49301234" is explained
    // with "tel".
    const Case cases[] = {{u"mailto:ann@example.com", u"mailto"},
                          {u"TEL:+49301234", u"tel"},
                          {u"javascript:void(0)", u"javascript"},
                          {u"data:text/plain,hi", u"data"}};
    fileinfoclass document;
    giveRequest(document, u"http://example.com/");
    std::u16string line;
    for (const Case& c : cases) line += u"<a href=\"" + std::u16string(c.link) + u"\">x</a>";
    check(document, {line}, u"http://example.com/");
    ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
    ASSERT_EQ(document.links->inarray, std::size(cases));
    // The second round starts after the check marks were reset, so the links are considered for
    // submission afresh. They must be left out again because of their scheme, not because they
    // were already dealt with.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        submitLinksForChecking(document.links.get(), nullptr);
        EXPECT_TRUE(sent().submitted.empty());
        // The value 5 forces a refresh even when the counts are current. It must not overwrite the
        // reason with an answer from the checker, which was never given these links.
        fileinfoclass::updateLinkArray(document.links.get(), 5);
        for (std::uint32_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(narrow(cases[i].link));
            const EditorLinkStore_Main& l = link(document, i);
            EXPECT_EQ(l.status, EditorLinkStore_Main::kNotChecked);
            EXPECT_EQ(textOf(l.statusText), u"[not checked]");
            EXPECT_EQ(textOf(l.checkInfo.get()), u"Info: Only http and https links are checked; this link's "
                                                 u"scheme is \"" + std::u16string(cases[i].scheme) + u"\".");
        }
        // Links that are not fetched count as not checked and not as bad. The 4 is the number of
        // rows in cases and has to follow when a row is added.
        EXPECT_EQ(EditorLinkStore::counter(document.links.get(), EditorLinkStore::kBadEntry), 0);
        EXPECT_EQ(EditorLinkStore::counter(document.links.get(), EditorLinkStore::kNotCheckedEntry), 4);
        document.resetLinkCheckMarks();  // a new round of checking
    }
}

TEST_F(LinksTest, CredentialsGoOnlyToLinksUnderTheRequestsPrefix) {
    struct Case {
        const char16_t* link;
        bool folder;     // sent with the option off: below the document's folder
        bool wholeSite;  // sent with the option on: same scheme, host and port
    };
    const Case cases[] = {
        {u"http://a.com/dir/x.html", true, true},
        {u"HTTP://A.COM/dir/sub/y.html", true, true},
        {u"http://a.com:80/dir/z.html", true, true},  // the default port is the same port
        {u"http://a.com/other.html", false, true},
        {u"http://a.com/directory/x.html", false, true},
        {u"http://a.com/dir", false, true},
        {u"http://a.com.evil/dir/x.html", false, false},
        {u"http://a.com@evil.example/dir/x.html", false, false},
        {u"http://a.com:8080/dir/x.html", false, false},
        {u"https://a.com/dir/x.html", false, false},
        {u"ftp://a.com/dir/x.html", false, false},
    };
    std::vector<std::u16string> lines;
    for (const Case& c : cases) lines.push_back(u"<a href=\"" + std::u16string(c.link) + u"\">x</a>");
    // The request's own address may be written in any form its server accepts.
    const std::pair<const char16_t*, bool> requests[] = {
        {u"http://a.com/dir/page.html", false}, {u"http://a.com/dir/page.html", true},
        {u"HTTP://A.com:80/dir/page.html", false}};
    for (const auto& [address, wholeSite] : requests) {
        SCOPED_TRACE(narrow(address) + (wholeSite ? ", whole site" : ", folder"));
        // The settings object outlives the loop round, so the bit is set or cleared explicitly.
        // The third request needs it off again after the second has switched it on.
        if (wholeSite) prg->interfaceSettings->Flags2V45 |= 0x1;
        else prg->interfaceSettings->Flags2V45 &= ~0x1u;
        fileinfoclass document;
        giveRequest(document, address, u"ann");
        check(document, lines, address);
        ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
        ASSERT_EQ(document.links->inarray, std::size(cases));
        // The recordings are dropped but the real entry points have to survive the reset, because
        // the recorders forward through them. Without the reset, addressOf would still hold ids of
        // the previous request with the same addresses, and the search below could pick one of
        // those.
        const EngineEntryPoints real = sent().real;
        sent() = Sent{};
        sent().real = real;
        submitLinksForChecking(document.links.get(), nullptr);
        // Every link is handed over, also the ones on other hosts and the ftp one. The prefix rule
        // decides only which texts go along, not whether a link is checked.
        ASSERT_EQ(sent().submitted.size(), std::size(cases));
        for (std::uint32_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(narrow(cases[i].link));
            const bool expected = wholeSite ? cases[i].wholeSite : cases[i].folder;
            const EditorLinkStore_Main& l = link(document, i);
            EXPECT_EQ((l.flags & EditorLinkStore_Main::kCredentials) != 0, expected);
            std::int32_t id = -1;
            // Finds the id by the address that was submitted; address hides the request's address
            // of the outer loop here. This works because no two rows of cases lead to the same
            // address.
            for (const auto& [linkId, address] : sent().addressOf)
                if (address == l.view()) id = linkId;
            ASSERT_GE(id, 0);
            // Without credentials the user name is still sent, as an empty text, while the
            // password is not sent at all. That is why the next line counts entries instead of
            // comparing texts.
            EXPECT_EQ(sentText(id, 28000), expected ? u"ann" : u"");
            EXPECT_EQ(sent().texts.count(std::make_pair(id, 28001)), expected ? 1u : 0u);
            if (expected) {
                EXPECT_EQ(sentText(id, 28001), u"secret");
            }
        }
    }
}

TEST_F(LinksTest, SubmissionSendsEachLinkOnceWithItsRequestTexts) {
    // The request stores a bare pointer to this text. Being static, it outlives the document and
    // the submission.
    static const StrStoreW agent(u"Agent/1");
    fileinfoclass document;
    giveRequest(document, u"http://example.com/");
    document.webRequest->agent = &agent;
    check(document,
          {u"<html manifest=\"cache.appcache\"><body><a href=\"https://example.com/\">e</a></body></html>"},
          u"http://example.com/");
    ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
    submitLinksForChecking(document.links.get(), nullptr);
    // The manifest of the html element comes first: submission follows the order of the links in
    // the page, and the relative address has already been made absolute.
    ASSERT_EQ(sent().submitted,
              (std::vector<std::u16string>{u"http://example.com/cache.appcache", u"https://example.com/"}));
    for (const auto& [id, address] : sent().addressOf) {
        SCOPED_TRACE(narrow(address));
        const bool manifest = address == u"http://example.com/cache.appcache";
        EXPECT_EQ(sentText(id, 28002), u"Agent/1");
        EXPECT_EQ(sentText(id, 28003), u"de");
        EXPECT_EQ(sentText(id, 28000), u"");
        // Text 28004 carries the link's type, and of these two links only the manifest gets it.
        // For the ordinary link it must be absent, not empty.
        EXPECT_EQ(sentText(id, 28004), manifest ? u"html manifest" : u"(not sent)");
    }
    EXPECT_EQ(sent().flagged.size(), 2u);

    // A link that was handed over stays marked, so repeated calls cost nothing. Only the reset of
    // the marks opens a new round, which takes the total from 2 to 4.
    submitLinksForChecking(document.links.get(), nullptr);  // already handed over
    EXPECT_EQ(sent().submitted.size(), 2u);
    // The document lives on the stack, so the array must not own it; an owning array would delete
    // it a second time.
    fileinfoclass::DocumentArray documents(/*owning=*/false);
    documents.push(&document);
    fileinfoclass::resetLinkCheckMarks(&documents);
    submitLinksForChecking(document.links.get(), nullptr);  // a new round sends them again
    EXPECT_EQ(sent().submitted.size(), 4u);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(LinksTest, RefreshAndRecountKeepLocalStatusesAndCountEachKind) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The temporary stream closes the file at the end of the statement, so it is complete before
    // the check. gone.html is deliberately not created, to give one good and one bad local link.
    std::ofstream(folder.file("here.html")) << "<p>";
    const std::u16string path = QString::fromStdString(folder.file("page.html").string()).toStdU16String();
    fileinfoclass document;
    // The document comes from a file here and has no web request, so its path takes the role of
    // the base address.
    document.hasFile = 1;
    document.path.setString(path.c_str());
    check(document,
          {u"<a href=\"here.html\">h</a><a href=\"gone.html\">g</a><a href=\"https://example.com/\">e</a>",
           u"<a href=\"mailto:x@example.com\">m</a>"},
          path.c_str());
    ASSERT_EQ(document.importLinks(), EditorLinkStore::kImported);
    submitLinksForChecking(document.links.get(), nullptr);  // local and mailto links are never handed over
    EXPECT_EQ(sent().submitted, std::vector<std::u16string>{u"https://example.com/"});
    for (const std::u16string& address : sent().submitted) EXPECT_NE(address.rfind(u"file:", 0), 0u);
    // The document's path is the base of its links.
    const std::u16string folderPath = QString::fromStdString(folder.path().string()).toStdU16String();
    EXPECT_EQ(textOf(link(document, 0).localPath.get()), folderPath + u"/here.html");
    EXPECT_EQ(link(document, 0).view().substr(0, 8), u"file:///");
    // Collects entries 1 to 5 in the order good, bad, not checked, counts current, warning. The
    // state entry is left out: it is 1 after an import, while these are still 0.
    const auto counts = [&] {
        std::vector<std::int32_t> out;
        for (std::uint32_t entry = 1; entry < EditorLinkStore::kEntryCount; ++entry)
            out.push_back(EditorLinkStore::counter(document.links.get(), entry));
        return out;
    };
    // Neither the import nor the submission counts anything; the entries are filled by
    // updateLinkArray.
    EXPECT_EQ(counts(), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));

    // A web link answered by the checker; a status of 0 is counted nowhere.
    link(document, 2).status = EditorLinkStore_Main::kWarning;
    link(document, 3).status = 0;
    // Counting only takes the statuses as they stand and does not ask the checker, which would
    // replace the one set by hand. The result is here.html good, gone.html bad and the web link a
    // warning; the mailto record with status 0 appears nowhere.
    fileinfoclass::updateLinkArray(document.links.get(), fileinfoclass::kLinksCountOnly | 1);
    EXPECT_EQ(counts(), (std::vector<std::int32_t>{1, 1, 0, 1, 1}));  // good, bad, not checked, current, warning

    link(document, 2).status = EditorLinkStore_Main::kGood;
    fileinfoclass::updateLinkArray(document.links.get(), 1);  // counts are current: nothing happens
    // The web link was just set to good by hand, so a recount would give 2. Still reading 1 proves
    // that the call returned without counting.
    EXPECT_EQ(counts()[0], 1);

    // A forced refresh asks the checker, which knows nothing yet; local and mailto records stay as the check
    // found them.
    fileinfoclass::updateLinkArray(document.links.get(), 5);
    // The web link falls back from the hand-set good status to not checked. The mailto record
    // keeps its 0, so the third number is 1 and not 2.
    EXPECT_EQ(counts(), (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(textOf(link(document, 2).statusText), u"[not checked]");
    EXPECT_EQ(link(document, 2).checkInfo, nullptr);
    EXPECT_EQ(textOf(link(document, 0).statusText), u"OK");

    // Leaves a null entry in the list where the second occurrence was. The refresh must answer
    // such a hole with an exception instead of skipping or dereferencing it.
    document.links->replacePointer(nullptr, 1, false, PointerArrayBase::kKeepDense);
    try {
        fileinfoclass::updateLinkArray(document.links.get(), 3);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"fileinfoclass::updateLinkArrayFromDLL(): linklocptr is NULL");
    }
}

TEST_F(LinksTest, MediaTypesAreComparedWithTheExpectedTypeThenTheKind) {
    struct Case {
        const char* name;
        const char16_t* expected;  // null: none
        std::uint32_t kind;
        const char16_t* received;
        const char16_t* complaint;  // null: passes
    };
    // A declared type is compared first, without parameters and without regard to case:
    // "TEXT/CSS;charset=x" matches "text/css". With no declared type the kind decides, by family
    // for images, audio and video. application/ogg is accepted for declared audio/ogg and
    // video/ogg alike, although the names differ.
    const Case cases[] = {
        {"css with parameters", nullptr, EditorLinkStore_Main::kStyleSheet, u"text/css; charset=utf-8", nullptr},
        {"css as html", nullptr, EditorLinkStore_Main::kStyleSheet, u"text/html",
         u"Expected a CSS media type like \"text/css\", got \"text/html\" (link was specified as CSS)"},
        {"declared type, any case", u"text/css", 0, u"TEXT/CSS;charset=x", nullptr},
        {"declared type differs", u"image/png", 0, u"image/gif",
         u"Expected media type \"image/png\", got \"image/gif\""},
        {"ogg audio", u"audio/ogg", EditorLinkStore_Main::kAudio, u"application/ogg", nullptr},
        {"ogg video", u"video/ogg", 0, u"application/ogg", nullptr},
        {"image", nullptr, EditorLinkStore_Main::kImage, u"image/svg+xml", nullptr},
        {"image as html", nullptr, EditorLinkStore_Main::kImage, u"text/html",
         u"Expected an image media type but got \"text/html\""},
        {"script", nullptr, EditorLinkStore_Main::kScript, u"text/javascript; charset=utf-8", nullptr},
        {"script as text", nullptr, EditorLinkStore_Main::kScript, u"text/plain",
         u"Expected a JavaScript media type but got \"text/plain\" (link was used as a JavaScript source)"},
        {"audio as video", nullptr, EditorLinkStore_Main::kAudio, u"video/mp4",
         u"Expected an audio media type but got \"video/mp4\""},
        {"video as audio", nullptr, EditorLinkStore_Main::kVideo, u"audio/mpeg",
         u"Expected a video media type but got \"audio/mpeg\""},
    };
    // Declared outside the loop because the records keep a pointer to it and to texts stored in
    // it, so it has to outlive them.
    EditorLinkStoreSupport support;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a fresh record, since a complaint leaves a bad status and an
        // explanation behind that would spoil the next case.
        EditorLinkStore_Main record(&support);
        record.flags = c.kind;
        if (c.expected) record.expectedMediaType = EditorLinkStoreSupport::intern(support.mediaTypes, c.expected);
        EXPECT_EQ(record.checkMediaType(c.received), c.complaint == nullptr);
        if (!c.complaint) {
            // A matching type is not a verdict on the link: the status stays what it was instead
            // of turning good.
            EXPECT_EQ(record.status, EditorLinkStore_Main::kNotChecked);
            EXPECT_EQ(record.checkInfo, nullptr);
            continue;
        }
        EXPECT_EQ(record.status, EditorLinkStore_Main::kBad);
        EXPECT_EQ(textOf(record.checkInfo.get()), c.complaint);
        EXPECT_EQ(textOf(record.statusText), u"Check media type");
    }
}

TEST_F(LinksTest, RecordHelpers) {
    EditorLinkStoreSupport support;
    EditorLinkStore_Main record(&support);
    record.setString(u"file:///tmp/a%20b.html");
    // The display address is compared with the record's own address, so setString has to come
    // first. As the two differ in "%20", a separate text is stored, and the local path is taken
    // from the unescaped form.
    record.setDisplayUrl(u"file:///tmp/a b.html");
    EXPECT_NE(record.displayUrl, &record);
    EXPECT_EQ(textOf(record.localPath.get()), u"/tmp/a b.html");
    // Passing the record's own address makes displayUrl point back at the record. Code that
    // releases the display text must allow for that.
    record.setDisplayUrl(record.view());
    EXPECT_EQ(record.displayUrl, &record);
    // A web address has no local path, so the path left by the file address has to be dropped.
    record.setDisplayUrl(u"http://example.com/");
    EXPECT_EQ(record.localPath, nullptr);

    StrStoreW comment(u"");
    record.getComment(comment);
    EXPECT_EQ(comment.toU16String(), u"");
    record.comment = std::make_unique<StrStoreW>(u"from the page");
    record.getComment(comment);
    EXPECT_EQ(comment.toU16String(), u"from the page");
    record.checkInfo = std::make_unique<StrStoreW>(u"checker");
    // The same target is used for each call and is overwritten, not appended to: the old "from the
    // page" does not appear twice. The checker's words come first, then a semicolon and the
    // page's.
    record.getComment(comment);
    EXPECT_EQ(comment.toU16String(), u"checker; from the page");

    // The user functions' agent wins over the request's.
    EXPECT_EQ(record.getUserAgent(), nullptr);
    record.userAgent = EditorLinkStoreSupport::intern(support.userAgents, u"Agent/1");
    EXPECT_EQ(textOf(record.getUserAgent()), u"Agent/1");
    VariableStore values;
    values.fromJson(u"{\"useragent\": \"Script/2\"}");
    // The script's agent takes precedence although the record still has its own "Agent/1". Passing
    // null below removes the variables again.
    record.setUserVariables(&values);
    EXPECT_EQ(textOf(record.getUserAgent()), u"Script/2");
    record.setUserVariables(nullptr);
    EXPECT_EQ(record.userVariables, nullptr);

    // The text gets room for far more than its six characters. compact() has to cut that to 7, the
    // length and the terminating zero, and does the same for the record, which is itself the text
    // of its address.
    record.linkText = std::make_unique<StrStoreW>(64, u"a.html");
    record.compact();
    EXPECT_EQ(record.linkText->capacity, record.linkText->length + 1);
    EXPECT_EQ(record.capacity, record.length + 1);
}

TEST_F(LinksTest, CompareOrdersTheSharedRecordsOfABatchJob) {
    EditorLinkStoreSupport support;
    // Builds a record whose display address equals its address, so the comparisons differ only in
    // the property under test. A user name is always given together with the credentials flag.
    const auto make = [&](const char16_t* address, const char16_t* text, const char16_t* user) {
        auto record = std::make_unique<EditorLinkStore_Main>(&support);
        record->setString(address);
        record->setDisplayUrl(address);
        record->linkText = std::make_unique<StrStoreW>(text);
        if (user) {
            record->flags |= EditorLinkStore_Main::kCredentials;
            record->userName = std::make_unique<StrStoreW>(user);
        }
        return record;
    };
    const auto a = make(u"http://a/", u"a", nullptr);
    // Equality goes by content, not identity. The temporary record lives until the end of the full
    // expression, so the pointer stays valid during the comparison.
    EXPECT_EQ(EditorLinkStore_Main::compare(a.get(), make(u"http://a/", u"a", nullptr).get()), 0);
    EXPECT_LT(EditorLinkStore_Main::compare(a.get(), make(u"http://b/", u"a", nullptr).get()), 0);
    EXPECT_GT(EditorLinkStore_Main::compare(a.get(), make(u"http://a/", u"", nullptr).get()), 0);
    EXPECT_LT(EditorLinkStore_Main::compare(a.get(), make(u"http://a/", u"a", u"ann").get()), 0);
    // With equal address, text and credentials, the local flag alone still separates two records,
    // the web one sorting first. Records that need different treatment are thus not merged into
    // one.
    auto local = make(u"http://a/", u"a", nullptr);
    local->isLocal = true;
    EXPECT_LT(EditorLinkStore_Main::compare(a.get(), local.get()), 0);

    std::unique_ptr<EditorLinkPool> pool;
    std::unique_ptr<EditorLinkStoreSupport> shared;
    // On empty pointers reset creates the pool, its numbers and the support object. On existing
    // ones it empties the pool.
    EditorLinkStore::reset(pool, shared);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(pool->numbers, nullptr);
    EXPECT_EQ(pool->numbers->count, EditorLinkStore::kEntryCount);
    // release() hands the record over to the pool. The record points at the local support object,
    // which is declared before the pool and therefore destroyed after it.
    pool->push(make(u"http://b/", u"b", nullptr).release());
    EditorLinkStoreSupport* kept = shared.get();
    EditorLinkStore::reset(pool, shared);
    EXPECT_EQ(pool->inarray, 0u);
    // The second reset must keep the same support object, because pointers to it taken earlier
    // stay in use.
    EXPECT_EQ(shared.get(), kept);
}

TEST_F(LinksTest, LinkCheckJobModesAndFlags) {
    struct Case {
        std::uint32_t flags;
        std::int32_t mode;
        std::vector<std::pair<std::int32_t, std::uint32_t>> jobFlags;
    };
    // Flag 0x2 selects mode 3 and 0x4 mode 5, with 1 as the default. In the rows with 0x10 the
    // mode is one lower: 0x12 gives 2 where 0x2 gives 3, and 0x31 gives 0. The last two rows also
    // put one flag on the job, and the comparison is exact, so an additional flag fails the test.
    const Case cases[] = {
        {0, 1, {}}, {0x2, 3, {}}, {0x4, 5, {}}, {0x2 | 0x10, 2, {}},
        {0x31, 0, {{2000, 0x10000}}}, {0x8, 1, {{2000, 0x80000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        sent().runModes.clear();
        sent().jobFlags.clear();
        EXPECT_EQ(startLinkCheckJob(nullptr, c.flags), kLinkCheckStarted);
        EXPECT_EQ(sent().runModes, (std::vector<std::int32_t>{c.mode}));
        EXPECT_EQ(sent().jobFlags, c.jobFlags);
    }
    EXPECT_TRUE(script.shown().empty());

    // Answering 1 for 16002 makes the engine look busy with a link check. The start must then be
    // refused before any job is run, which the empty runModes shows.
    engineEntryPoints().ZOLGetInteger3EZ = [](std::int32_t id) { return id == 16002 ? 1 : -1; };
    sent().runModes.clear();
    EXPECT_EQ(startLinkCheckJob(nullptr, 0x31), kLinkCheckRunning);
    EXPECT_TRUE(sent().runModes.empty());
    // The real query returns so that the next failure comes from the missing handle alone and not
    // from a check that seems to be running.
    engineEntryPoints().ZOLGetInteger3EZ = sent().real.ZOLGetInteger3EZ;
    engineEntryPoints().ZOLGetNewHandle = [](std::int32_t) { return -1; };
    EXPECT_EQ(startLinkCheckJob(nullptr, 0), kLinkCheckNoHandle);
}

TEST_F(LinksTest, SendingADocumentCopiesEveryLineWithTheLineBreakCode) {
    fileinfoclass document;
    // The empty line in the middle must arrive as a line of its own, or every later line number
    // would be off by one. The last line ends without a break and has a character outside ASCII.
    document.editDocument->setText(u"<p>one\n\ntwo\u00e9");
    // The editor's file format and the engine's code are numbered differently: 2 stays 2, but 3
    // becomes 1 and 1 becomes 3. The setting cannot be passed through as it is.
    prg->editorConfig->SaveFileFormat = 2;
    EXPECT_EQ(engineLineBreakCode(), 2);
    const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    ASSERT_GT(job, 0);
    const EngineEntryPoints& e = engineEntryPoints();
    e.ZOLSetStringW(job, 8002, u"left over");
    sendDocumentToEngine(document.editDocument, job, &document);
    std::vector<std::u16string> lines;
    // The engine answers null past the last line, which ends the loop. An empty line comes back as
    // an empty text, not as null, so it does not end it early.
    for (std::int32_t i = 0; const char16_t* line = e.ZOLGetString2W(job, 10000, i); ++i) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"<p>one", u"", u"two\u00e9"}));
    EXPECT_EQ(e.ZOLGetIntegerEZ(job, 5011), 2);
    checkedFreeHandle(job, 0);
    prg->editorConfig->SaveFileFormat = 3;
    EXPECT_EQ(engineLineBreakCode(), 1);
    prg->editorConfig->SaveFileFormat = 1;
    EXPECT_EQ(engineLineBreakCode(), 3);
}

TEST_F(LinksTest, ALineWithAZeroCharacterReachesTheEngineWhole) {
    fileinfoclass document;
    // The length is given because a constructor taking only the pointer would stop at the zero.
    // Fourteen counts the zero and the line break: ten characters, the break, then three.
    document.editDocument->setText(std::u16string(u"<p>a\0b <i>\n<b>", 14));
    const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    ASSERT_GT(job, 0);
    // A lambda used as a plain function pointer cannot capture, so the list is static, and it is
    // cleared in case the test runs more than once in a process.
    static std::vector<std::u16string> whole;
    whole.clear();
    engineEntryPoints().ZOLSetString2W = [](std::int32_t handle, std::int32_t id, std::int32_t length,
                                            const char16_t* text) {
        whole.emplace_back(text, static_cast<std::size_t>(length));
        return sent().real.ZOLSetString2W(handle, id, length, text);
    };
    sendDocumentToEngine(document.editDocument, job, &document);
    engineEntryPoints().ZOLSetString2W = sent().real.ZOLSetString2W;
    // Only the line with the zero goes through the call that takes a length; "<b>" does not show
    // up here. Ten characters prove that the part after the zero was passed on too.
    EXPECT_EQ(whole, std::vector<std::u16string>{std::u16string(u"<p>a\0b <i>", 10)});
    const EngineEntryPoints& e = engineEntryPoints();
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(job, 10000, 0)), u"<p>a");  // read back up to its zero
    // The second line keeps its index, so the zero neither splits the first line nor shifts the
    // ones after it.
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(job, 10000, 1)), u"<b>");
    checkedFreeHandle(job, 0);
}

TEST_F(LinksTest, ABatchJobsSharedRecordsAreCountedTheSameWay) {
    std::unique_ptr<EditorLinkPool> pool;
    std::unique_ptr<EditorLinkStoreSupport> support;
    EditorLinkStore::reset(pool, support);
    // Seven records, of which the final counts cover six: two good, one bad, two not checked and
    // one warning. The record with status 0 is counted nowhere, as in a document's own list.
    for (const std::int8_t status : {2, 2, 3, 1, -1, 4, 0}) {
        auto record = std::make_unique<EditorLinkStore_Main>(support.get());
        record->status = status;
        record->isLocal = true;  // final: the refresh leaves it alone
        pool->push(record.release());
    }
    fileinfoclass::updateLinkArray(pool.get(), nullptr, 1);  // not imported, not forced: nothing
    EXPECT_EQ((*pool->numbers)[EditorLinkStore::kCountsCurrentEntry], 0);
    fileinfoclass::updateLinkArray(pool.get(), nullptr, 3);
    const IntStoreW& n = *pool->numbers;
    // The fourth number is not a count of links but the mark that the counts are current, which
    // was still 0 after the call that did nothing.
    EXPECT_EQ((std::vector<std::int32_t>{n[1], n[2], n[3], n[4], n[5]}), (std::vector<std::int32_t>{2, 1, 2, 1, 1}));

    // A batch job's pool holds the records themselves and no occurrences, so a hole is reported as
    // linkptr here and not as linklocptr as for a document's list.
    pool->replacePointer(nullptr, 0, false, PointerArrayBase::kKeepDense);
    try {
        fileinfoclass::updateLinkArray(pool.get(), nullptr, 3);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"fileinfoclass::updateLinkArray(): linkptr is NULL");
    }
}
