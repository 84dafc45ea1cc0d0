// fileinfoclass_test.cpp - tests of fileinfoclass: names and captions, state checks, browser locations and
// source state, the undo and redo copies, markers and the tab lookups.
#include "document/fileinfoclass.h"

#include "document/fileinfoextraclass.h"
#include "platform/base/folders.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/tabcontrol.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

// Turns the name into a std::u16string before returning, because getName writes into the local
// buffer, which is gone once this function ends.
std::u16string nameOf(const fileinfoclass& document, std::uint32_t bits) {
    StrStoreW out(u"");
    return document.getName(out, bits).toU16String();
}

// The request comes from a bare new and is not deleted here: setWebRequest hands it over to the
// document. Option 0 also lets the reply's charset set the save code page, which option 2
// prevents.
void giveRequest(fileinfoclass& document, const char16_t* url) {
    auto* request = new fileinfoextraclass();
    request->url.setString(url);
    document.setWebRequest(request, 0);
}

/// Records the result handles the engine was asked to free.
std::vector<std::int32_t>& freedHandles() {
    // The engine table holds plain function pointers, which cannot carry state, so the fake
    // reports through this static. It outlives the single test, which is why SetUp empties it.
    static std::vector<std::int32_t> handles;
    return handles;
}

std::int32_t fakeFreeHandle(std::int32_t handle, std::int32_t) {
    freedHandles().push_back(handle);
    return 0;
}

/// An engine that only frees handles, recorded in freedHandles().
class FreeingEngine : public ::testing::Test {
protected:
    void SetUp() override {
        freedHandles().clear();
        engineEntryPoints().ZOLFreeHandle = &fakeFreeHandle;
    }
    // The engine table is global, so a fake left in it would reach later tests. Documents local to
    // a test body are destroyed before TearDown runs, so a handle they still hold goes to the
    // fake.
    void TearDown() override { engineEntryPoints() = EngineEntryPoints{}; }
};

}  // namespace

// The bits are combined in decimal: 1026 is 1024 + 2 and 272 is 256 + 16. Adding 1024 gives an
// empty name in place of the untitled text, and adding 256 leaves out the "**" of a modified
// document.
TEST(FileInfoClass, UntitledNamesAndTheModifiedMark) {
    fileinfoclass document;
    EXPECT_EQ(nameOf(document, 2), u"[Untitled]");
    EXPECT_EQ(nameOf(document, 1026), u"");
    EXPECT_EQ(nameOf(document, 16), u"[Untitled]");
    document.editDocument->setText(u"x");
    ASSERT_TRUE(document.isModified());
    EXPECT_EQ(nameOf(document, 16), u"[Untitled]**");
    EXPECT_EQ(nameOf(document, 272), u"[Untitled]");
}

TEST(FileInfoClass, NamesOfADocumentWithAFile) {
    fileinfoclass document;
    document.hasFile = 1;
    // ":" and "\" are ordinary file-name characters here: only "/" separates.
    document.path.setString(u"/home/u/a b#%\u00e9:\\x.htm");
    struct Case {
        std::uint32_t bits;
        const char16_t* name;
    };
    // For a document with a file, 128 gives the extension without its dot and 2048 the folder
    // without a closing slash. Bits 1 and 16 alone give the bare file name, but with 512 added the
    // full path wins. Bit 64 gives the file itself, where an untitled document gets a generated
    // preview name.
    const Case cases[] = {{1, u"a b#%\u00e9:\\x.htm"},
                          {2, u"/home/u/a b#%\u00e9:\\x.htm"},
                          {16, u"a b#%\u00e9:\\x.htm"},
                          {128, u"htm"},
                          {2048, u"/home/u"},
                          {64, u"/home/u/a b#%\u00e9:\\x.htm"},
                          {10, u"/home/u/a b#%\u00e9:\\x.htm"},
                          {512 | 1 | 16, u"/home/u/a b#%\u00e9:\\x.htm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(nameOf(document, c.bits), c.name);
    }
    // The option chooses the content: 0 leaves the text empty for this document, 1 gives the bare
    // file name in quotation marks.
    StrStoreW quoted(u"");
    EXPECT_EQ(document.getQuotedName(quoted, 0).toU16String(), u"");
    EXPECT_EQ(document.getQuotedName(quoted, 1).toU16String(), u"\"a b#%\u00e9:\\x.htm\"");
}

TEST(FileInfoClass, WebCaptionsUseTheLastSegmentOrTheAddressTail) {
    struct Case {
        const char16_t* url;
        const char16_t* caption;
    };
    const Case cases[] = {{u"http://example.com/dir/page.html?x=1#top", u"page.html"},
                          {u"http://example.com/a/", u"...http://example.com/a/"},
                          {u"http://www.example.com/docs/", u"...p://www.example.com/docs/"},
                          {u"http://h/", u"...http://h/"},
                          {u"http://example.com/abcdefghijklmnopqrstuvwxyz.html", u"...ghijklmnopqrstuvwxyz.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.url).toStdString());
        fileinfoclass document;
        giveRequest(document, c.url);
        EXPECT_EQ(nameOf(document, 16), c.caption);
        EXPECT_TRUE(document.isWebOnly());
        EXPECT_TRUE(document.canReload());
        EXPECT_EQ(nameOf(document, 10), c.url);
        EXPECT_EQ(document.getLocation().toU16String(), c.url);
    }
    // A web document's quoted name carries the full address in brackets after the caption, so that
    // equal page names from different sites can be told apart.
    fileinfoclass web;
    giveRequest(web, u"http://example.com/index.html");
    StrStoreW quoted(u"");
    EXPECT_EQ(web.getQuotedName(quoted, 1).toU16String(), u"\"index.html\" [http://example.com/index.html]");
}

TEST(FileInfoClass, FinalAddressOnlyWhenRedirected) {
    fileinfoclass document;
    giveRequest(document, u"http://a/x");
    // Setting the location is not enough: until kRedirected is set as well, the name still comes
    // from the requested url.
    document.webRequest->location.setString(u"http://b/y");
    EXPECT_EQ(nameOf(document, 8 | 0x20), u"http://a/x");
    document.webRequest->flags |= fileinfoextraclass::kRedirected;
    EXPECT_EQ(nameOf(document, 8 | 0x20), u"http://b/y");
    EXPECT_EQ(document.getFinalLocation().toU16String(), u"http://b/y");
}

TEST(FileInfoClass, PreviewNamesOfUntitledDocumentsAreUniqueAndPrivate) {
    fileinfoclass first;
    fileinfoclass second;
    const std::u16string a = nameOf(first, 64);
    const std::u16string b = nameOf(second, 64);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // Asking again must give the same name, so the preview number belongs to the document and not
    // to the call.
    EXPECT_EQ(a, nameOf(first, 64));
    const std::u16string folder = privateTempFolder() + u"/";
    EXPECT_EQ(a.substr(0, folder.size()), folder);
    EXPECT_EQ(a.substr(a.size() - 5), u".html");
}

TEST(FileInfoClass, PreviewNumbersFillTheFirstGapAndNeverRepeat) {
    std::vector<std::unique_ptr<fileinfoclass>> open;
    for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<fileinfoclass>());
    const std::uint32_t freed = open[1]->previewNumber();
    // Destroying the document gives its number back. The vector keeps an empty pointer in this
    // place, which the loop below has to skip.
    open[1].reset();
    open.push_back(std::make_unique<fileinfoclass>());
    EXPECT_EQ(open.back()->previewNumber(), freed);  // the gap, not a number past the last
    open.push_back(std::make_unique<fileinfoclass>());  // numbers without a gap again: one past them
    std::set<std::uint32_t> numbers;
    for (const auto& document : open) {
        if (!document) continue;
        EXPECT_TRUE(numbers.insert(document->previewNumber()).second) << document->previewNumber();
    }
    // The set is ordered, so rbegin is its largest number. With the gap already filled, the newest
    // document must hold the highest one.
    EXPECT_EQ(open.back()->previewNumber(), *numbers.rbegin());
}

// A document held across events is known by its address and its serial: a document opened later at the address of
// a closed one (the allocator hands freed memory out again at once) is not taken for it.
TEST(FileInfoClass, AHeldDocumentIsNotTakenForAnotherAtItsAddress) {
    fileinfoclass::DocumentArray documents;
    // Constructing both documents in the same aligned storage guarantees the equal address, which
    // the heap would give only by chance.
    alignas(fileinfoclass) unsigned char place[sizeof(fileinfoclass)];
    auto* first = new (place) fileinfoclass(&documents);
    documents.push(first);
    const DocumentRef held(first);
    EXPECT_EQ(held.openIn(&documents), first);
    EXPECT_EQ(held.openIn(nullptr), nullptr);
    EXPECT_EQ(DocumentRef().openIn(&documents), nullptr);

    // Detaching takes the document out of the array without destroying it. It has to come before
    // the explicit destructor call, or the array would keep a pointer to an object whose life has
    // ended.
    ASSERT_TRUE(documents.detachAt(0));
    EXPECT_EQ(held.openIn(&documents), nullptr);  // closed
    first->~fileinfoclass();
    auto* second = new (place) fileinfoclass(&documents);
    documents.push(second);
    // Precondition of the next check: only with equal addresses does a null answer show that the
    // serial was compared too.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(held.openIn(&documents), nullptr);  // the same address, another document
    EXPECT_EQ(DocumentRef(second).openIn(&documents), second);
    // The storage is not from the heap, so the array must not be left holding this pointer when it
    // is destroyed; the destructor is then called by hand.
    ASSERT_TRUE(documents.detachAt(0));
    second->~fileinfoclass();
}

TEST(FileInfoClass, BrowserLocationsBecomeLocalPathsOrStayAsGiven) {
    struct Case {
        const char16_t* address;
        const char16_t* webAddress;
    };
    // An empty address and a res: address both clear the field. For file: addresses the scheme is
    // matched in either case, the third slash stays as the root of the path, and escapes are
    // decoded once: "%23x%25" becomes "#x%". Other addresses are kept as given.
    const Case cases[] = {{u"", u""},
                          {u"RES://ieframe/x", u""},
                          {u"file:///home/u/a%20b.htm", u"/home/u/a b.htm"},
                          {u"FILE:///tmp/%23x%25.htm", u"/tmp/#x%.htm"},
                          {u"http://example.com/", u"http://example.com/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.address).toStdString());
        fileinfoclass document;
        // The old value makes the empty results meaningful: they show that the field was cleared,
        // not that it was never written.
        document.webAddress.setString(u"old");
        document.setWebBrowserLocation(c.address, 1);
        EXPECT_EQ(document.webAddress.toU16String(), c.webAddress);
        EXPECT_EQ(document.webRequest, nullptr);
    }
    fileinfoclass document;
    // Option 2 stores the address in a web request, creating one if the document has none. Option
    // 1, used above, fills webAddress and creates no request.
    document.setWebBrowserLocation(u"http://x/", 2);
    ASSERT_NE(document.webRequest, nullptr);
    EXPECT_EQ(document.webRequest->url.toU16String(), u"http://x/");
    // A new address forgets what the last reply said.
    document.webRequest->flags |= fileinfoextraclass::kRedirected;
    document.webRequest->location.setString(u"http://y/");
    document.webRequest->charset.setString(u"utf-8");
    document.setWebBrowserLocation(u"http://z/", 2);
    EXPECT_EQ(document.webRequest->flags & fileinfoextraclass::kRedirected, 0u);
    EXPECT_EQ(document.webRequest->location.length, 0u);
    EXPECT_EQ(document.webRequest->charset.length, 0u);
    EXPECT_EQ(document.webRequest->url.toU16String(), u"http://z/");
}

namespace {
// Answers index 7 for the "basehref" lookup, and fakeBaseText accepts only array 7. The base
// address therefore appears only if the document passes the index from the first call on to the
// second.
std::int32_t fakeBaseArray(std::int32_t, std::int32_t id, const char16_t* name) {
    return id == 23000 && std::u16string_view(name) == u"basehref" ? 7 : -1;
}
const char16_t* fakeBaseText(std::int32_t, std::int32_t id, std::int32_t array, std::int32_t element) {
    return id == 20000 && array == 7 && element == 0 ? u"http://b/?a=1&amp;b=2" : nullptr;
}
}  // namespace

TEST(FileInfoClass, RequestTextsBaseAddressAndReplyEncoding) {
    fileinfoclass document;
    // A null answer means there is no source for the text at all. Once a request exists, a missing
    // user name is an empty string instead.
    EXPECT_EQ(document.getString(4 | 8 | 0x10), nullptr);  // no request: nothing
    EXPECT_EQ(document.getString(0x20), nullptr);          // no file either
    document.path.setString(u"/home/u/page.htm");
    document.hasFile = 1;
    EXPECT_EQ(std::u16string(document.getString(0x20)), u"/home/u/page.htm");

    auto* request = new fileinfoextraclass();
    request->url.setString(u"http://a/page");
    request->charset.setString(u"UTF-8");
    // The value differs on purpose from the UTF-8 charset of the reply, so that an overwritten
    // code page would show.
    document.saveCodePage = 1252;
    document.setWebRequest(request, 2);  // option 2 keeps the save code page
    EXPECT_EQ(document.saveCodePage, 1252);
    EXPECT_EQ(std::u16string(document.getString(4)), u"");
    document.webRequest->credentials = std::make_unique<KXAuthStore>();
    document.webRequest->credentials->username.setString(u"me");
    document.webRequest->credentials->password.setString(u"pw");
    EXPECT_EQ(std::u16string(document.getString(4)), u"me");
    // Bit 8 added to 4 turns the user name into the password.
    EXPECT_EQ(std::u16string(document.getString(4 | 8)), u"pw");
    EXPECT_EQ(std::u16string(document.getString(0x10)), u"http://a/page");
    // The file path set above is still there, yet the request's url now comes first. The checks
    // below add stronger sources one by one: the final address after a redirect, the base element
    // of a checked document, and the address shown in the browser.
    EXPECT_EQ(std::u16string(document.getString(0x20)), u"http://a/page");
    document.webRequest->flags |= fileinfoextraclass::kRedirected;
    document.webRequest->location.setString(u"http://a/final");
    EXPECT_EQ(std::u16string(document.getString(0x20)), u"http://a/final");

    // A checked document's base element wins, its references decoded.
    engineEntryPoints().ZOLGetInteger4EZW = &fakeBaseArray;
    engineEntryPoints().ZOLGetString4W = &fakeBaseText;
    // Handle 0 is a real result; -1 means that there is none.
    document.resultHandle = 0;
    EXPECT_EQ(std::u16string(document.getString(0x20)), u"http://b/?a=1&b=2");
    // The handle goes back to -1 before the table is emptied, because without the fakes no engine
    // function is left to answer for it.
    document.resultHandle = -1;
    engineEntryPoints() = EngineEntryPoints{};
    document.setWebBrowserSource(true);
    // The redirected request is still attached, so this shows that a browser-source document
    // prefers webAddress to it.
    document.webAddress.setString(u"http://shown/");
    EXPECT_EQ(std::u16string(document.getString(0x20)), u"http://shown/");

    // Without option 2 the save code page follows the reply's charset, or stays for an unknown one.
    for (const auto& [charset, expected] : {std::pair{u"utf-8", 65001}, std::pair{u"x-unknown", 65001}}) {
        // Each pass replaces the previous request. The order of the cases matters: "utf-8" moves
        // the code page from 1252 to 65001, and the unknown charset must then leave that 65001
        // alone.
        auto* next = new fileinfoextraclass();
        next->charset.setString(charset);
        document.setWebRequest(next, 0);
        EXPECT_EQ(document.saveCodePage, expected);
    }
}

TEST(FileInfoClass, BrowserSourceStateColourAndReload) {
    fileinfoclass document;
    // Made read-only first, to show that entering the browser-source state makes the editor
    // writable again.
    document.editDocument->setReadOnly(true);
    document.setWebBrowserSource(true);
    EXPECT_EQ(document.tabColor, fileinfoclass::kBrowserSourceColor);
    EXPECT_FALSE(document.editDocument->isReadOnly());
    // 0x110 is 256 + 16, the caption without the modified mark.
    EXPECT_EQ(nameOf(document, 0x110), u"WB Source");
    document.webAddress.setString(u"http://a/");
    EXPECT_EQ(nameOf(document, 8), u"http://a/");
    document.flags |= fileinfoclass::kDetachedBrowserSource;
    EXPECT_TRUE(document.canReload());  // the browser-source flag is tested first
    EXPECT_FALSE(document.hasText());
    document.setWebBrowserSource(false);
    EXPECT_EQ(document.tabColor, fileinfoclass::kButtonFaceColor);
    EXPECT_FALSE(document.canReload());
}

TEST(FileInfoClass, StateChecksByFileTypeAndText) {
    fileinfoclass document;
    struct Case {
        int type;
        bool tools, validatable;
    };
    // The two answers are independent: type 7 runs tools but cannot be validated, types 11, 13 and
    // 38 are the reverse, and type 8 allows neither.
    const Case cases[] = {{1, true, true}, {7, true, false}, {33, true, true}, {11, false, true},
                          {13, false, true}, {38, false, true}, {8, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        document.fileType = c.type;
        EXPECT_EQ(document.canRunTools(), c.tools);
        EXPECT_EQ(document.isValidatable(), c.validatable);
    }
    // The loop leaves the type at 8, which is not validatable by itself, so the true answer here
    // comes from the result handle alone.
    document.resultHandle = 3;
    EXPECT_TRUE(document.isValidatable());
    document.resultHandle = -1;
    EXPECT_TRUE(document.isEditable());
    EXPECT_TRUE(fileinfoclass::isDocumentBlank(nullptr));
    document.editDocument->setText(u"  \t\n\n ");
    EXPECT_TRUE(fileinfoclass::isDocumentBlank(document.editDocument));
    document.editDocument->setText(u"\n x");
    EXPECT_FALSE(fileinfoclass::isDocumentBlank(document.editDocument));
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(nullptr), 0);
    // The doctype is found on the second line, after the XML declaration.
    document.editDocument->setText(u"<?xml?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\">");
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(document.editDocument), 1);
    // The word xhtml in a doctype is not enough by itself: here, after two empty lines and without
    // a public identifier, the answer is 0. A null editor also gives 0.
    document.editDocument->setText(u"\n\n<!doctype xhtml>");
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(document.editDocument), 0);
}

/// Documents under the program object, whose interface settings give the longest line to parse.
class LongLines : public ProgramTest {
protected:
    // The base set-up and start() must both have run before a test reads prg->interfaceSettings.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
};

TEST_F(LongLines, TheFirstLongestLineIsFoundOnceAndTheAnswerKept) {
    prg->interfaceSettings->EditorMaxLineLengthToParse = 300;
    const std::u16string limit(300, u'x');
    const std::u16string over(301, u'y');
    struct Case {
        std::u16string text;
        bool tooLong;
        std::uint32_t length, line;
    };
    const Case cases[] = {
        {u"", false, 0, 1},                                            // one empty line
        {limit + u"\n" + limit, false, 300, 1},                         // at the limit is not over it
        {u"ab\r\n" + over + u"\n" + limit + u"\n" + over + u"z", true, 302, 4},
        {u"ab\n" + over + u"\r\n" + over + u"\n", true, 301, 2},        // an equally long later line does not win
        {u"\U0001F600" + std::u16string(299, u'e'), true, 301, 1},         // UTF-16 units are counted
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        fileinfoclass document;
        document.editDocument->setText(c.text);
        bool scanned = false;
        // Starting at 99 shows that the call writes both values, even when the length is 0.
        std::uint32_t length = 99;
        std::uint32_t line = 99;
        EXPECT_EQ(document.hasLinesTooLongToParse(scanned, length, line), c.tooLong);
        EXPECT_TRUE(scanned);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(document.hasLongLines, c.tooLong ? 1 : 0);

        // Later calls answer from the kept answer, even after the text changed.
        document.editDocument->setText(c.tooLong ? u"short" : over);
        EXPECT_EQ(document.hasLinesTooLongToParse(scanned, length, line), c.tooLong);
        EXPECT_FALSE(scanned);
        // A kept answer carries no position: length and line come back as 0, so callers may use
        // them only when scanned is true.
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(line, 0u);
    }
}

TEST(FileInfoClass, LongLinesWithoutSettingsUseTheDefaultLimit) {
    fileinfoclass document;
    // The first line is exactly at the default limit and passes; the second is one unit longer and
    // is the one reported.
    document.editDocument->setText(std::u16string(fileinfoclass::kDefaultMaxLineLengthToParse, u'a') + u"\n" +
                                   std::u16string(fileinfoclass::kDefaultMaxLineLengthToParse + 1, u'b'));
    bool scanned = false;
    std::uint32_t length = 0;
    std::uint32_t line = 0;
    EXPECT_TRUE(document.hasLinesTooLongToParse(scanned, length, line));
    EXPECT_EQ(line, 2u);
}

TEST(FileInfoClass, AllDocumentsSavedNeedsAnArray) {
    // No array counts as not saved, while an empty array counts as saved because nothing in it is
    // modified.
    EXPECT_FALSE(fileinfoclass::allDocumentsSaved(nullptr));
    fileinfoclass::DocumentArray documents;
    EXPECT_TRUE(fileinfoclass::allDocumentsSaved(&documents));
    auto* document = new fileinfoclass(&documents);
    documents.push(document);
    EXPECT_TRUE(fileinfoclass::allDocumentsSaved(&documents));
    document->editDocument->setText(u"changed");
    EXPECT_FALSE(fileinfoclass::allDocumentsSaved(&documents));
    // The last argument decides whether this document's own editor is matched: 1 finds the
    // document, 0 does not.
    EXPECT_EQ(fileinfoclass::findDocumentByEditDocument(&documents, document->editDocument, 1), document);
    EXPECT_EQ(fileinfoclass::findDocumentByEditDocument(&documents, document->editDocument, 0), nullptr);
}

TEST(FileInfoClass, FourToolRunsKeepThreeUndoCopies) {
    fileinfoclass::DocumentArray documents;
    fileinfoclass* current = new fileinfoclass(&documents);
    documents.push(current);
    for (int run = 1; run <= 4; ++run) {
        auto* changed = new fileinfoclass(nullptr);
        const std::u16string name = u"tool" + std::u16string(1, static_cast<char16_t>(u'0' + run));
        // The new document takes the slot of the old one, whose index must be looked up while it
        // is still in the array. The old object has to survive the replacement, since the next
        // call hangs it under the new one as its undo copy.
        documents.setPointer(changed, static_cast<std::uint32_t>(documents.indexOf(current)), false, 1);
        changed->setUndoCopy(current, name.c_str());
        current = changed;
    }
    EXPECT_EQ(current->owner, &documents);
    int depth = 0;
    // Four runs would make a chain of four copies, but only three remain. Copies have no owner;
    // only the document in the array does.
    for (fileinfoclass* copy = current->undoCopy; copy; copy = copy->undoCopy) {
        EXPECT_EQ(copy->owner, nullptr);
        ++depth;
    }
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(current->undoCopy->majorChangeName.toU16String(), u"tool4");

    // Undo: the copy comes back and the current object becomes its redo copy, the name travelling along.
    fileinfoclass* restored = current->undoCopy;
    // The link is cut before the roles are swapped. Otherwise the current document would still
    // hold the restored one as its undo copy while being held by it as its redo copy, which is a
    // cycle.
    current->undoCopy = nullptr;
    documents.setPointer(restored, static_cast<std::uint32_t>(documents.indexOf(current)), false, 1);
    restored->setRedoCopy(current);
    EXPECT_EQ(restored->redoCopy, current);
    EXPECT_EQ(restored->owner, &documents);
    EXPECT_EQ(current->owner, nullptr);
    EXPECT_EQ(current->majorChangeName.toU16String(), u"tool4");
    // Both links of the restored document are null afterwards, so current must not be used from
    // here on.
    fileinfoclass::deleteLastMajorChangeCopies(&documents);
    EXPECT_EQ(restored->undoCopy, nullptr);
    EXPECT_EQ(restored->redoCopy, nullptr);
}

TEST_F(FreeingEngine, CopyFromTakesTheResultUnlessAskedNotTo) {
    EXPECT_EQ(fileinfoclass().copyFrom(nullptr, 0), -2);
    fileinfoclass::DocumentArray documents;
    fileinfoclass source(&documents);
    source.path.setString(u"/a.htm");
    source.hasFile = 1;
    source.resultHandle = 5;
    source.resultsOutdated = 0;
    giveRequest(source, u"http://a/");
    fileinfoclass target;
    // With option 0 the result handle and the web request move rather than being copied: the
    // source is left with -1 and null, so each has a single holder. The path is copied, and the
    // target gets the source's owner.
    EXPECT_EQ(target.copyFrom(&source, 0), 0);
    EXPECT_EQ(target.resultHandle, 5);
    EXPECT_EQ(source.resultHandle, -1);
    EXPECT_EQ(target.owner, &documents);
    EXPECT_EQ(target.path.toU16String(), u"/a.htm");
    EXPECT_EQ(source.webRequest, nullptr);
    fileinfoclass fresh;
    source.resultHandle = 6;
    // With 2 and 4 together the copy takes neither the result nor the owner, and the source keeps
    // handle 6.
    EXPECT_EQ(fresh.copyFrom(&source, 2 | 4), 0);
    EXPECT_EQ(fresh.resultHandle, -1);
    EXPECT_EQ(fresh.owner, nullptr);
    EXPECT_EQ(source.resultHandle, 6);
    EXPECT_TRUE(freedHandles().empty());  // handle 5 moved to target: the source freed nothing
    target.clearResults(1);
    EXPECT_EQ(freedHandles(), std::vector<std::int32_t>{5});
}

TEST(FileInfoClass, MarkersAndLineClasses) {
    fileinfoclass document;
    document.editDocument->setText(u"a\nbb\nccc\n");
    ASSERT_TRUE(document.editDocument->setMarker(u"mark7", 3));
    EXPECT_EQ(fileinfoclass::getMarkLine(document.editDocument, 7, 0), 2);
    // The last argument 1 removes the marker after reading its line, so the same lookup then gives
    // -1.
    EXPECT_EQ(fileinfoclass::getMarkLine(document.editDocument, 7, 1), 2);
    EXPECT_EQ(fileinfoclass::getMarkLine(document.editDocument, 7, 0), -1);
    EXPECT_EQ(fileinfoclass::getMarkLine(nullptr, 7, 0), -1);
    EXPECT_TRUE(document.setLineClass(2, 1));
    EXPECT_TRUE(document.setLineClass(2, 3));
    EXPECT_EQ(document.getLineClass(2), 3);
    EXPECT_EQ(document.getLineClass(0), 0);
    document.clearLineClasses(1);
    EXPECT_EQ(document.getLineClass(2), 0);
}

TEST_F(FreeingEngine, ResultHandlesAndTheFreshFlag) {
    fileinfoclass document;
    // Negative handles are all stored as -1, the one value for no result.
    document.setResultHandle(-3, 0);
    EXPECT_EQ(document.resultHandle, -1);
    document.setResultHandle(4, 0);
    EXPECT_EQ(document.resultHandle, 4);
    EXPECT_EQ(document.resultsOutdated, 0);
    EXPECT_TRUE(document.flags & fileinfoclass::kFreshResults);
    // Option 2 keeps a handle the document already has. The refused one is freed at once, because
    // nobody else would hold it.
    document.setResultHandle(9, 2);
    EXPECT_EQ(document.resultHandle, 4);
    EXPECT_EQ(freedHandles(), std::vector<std::int32_t>{9});  // refused, so freed
    document.setResultHandle(8, 0);
    EXPECT_EQ(freedHandles(), (std::vector<std::int32_t>{9, 4}));  // replaced, so freed
    EXPECT_EQ(document.setResultsOutdated(5, 1), 0);
    EXPECT_EQ(document.resultsOutdated, 1);
    // Bit 1 alone drops the handle and frees it, as the copyFrom test shows. With 8 added it is
    // dropped without being freed, so the list stays at two entries.
    document.clearResults(1 | 8);
    EXPECT_EQ(document.resultHandle, -1);
    EXPECT_EQ(freedHandles().size(), 2u);
}

TEST(FileInfoClass, TabLookups) {
    TabControl control;
    EXPECT_EQ(fileinfoclass::documentOfTab(nullptr, -1), nullptr);
    EXPECT_EQ(fileinfoclass::documentOfTab(&control, -1), nullptr);
    fileinfoclass a, b;
    // Each tab carries its document's address as an integer, which the lookups turn back into a
    // pointer. Inserting at -1 appends, so a gets index 0 and b index 1.
    control.tabs()->insertTabItem(-1, "a", reinterpret_cast<std::intptr_t>(&a));
    control.tabs()->insertTabItem(-1, "b", reinterpret_cast<std::intptr_t>(&b));
    control.tabs()->selectTab(1);
    // Index -1 stands for the selected tab. In the reverse lookup a null document does the same,
    // while a document without a tab gives -1.
    EXPECT_EQ(fileinfoclass::documentOfTab(&control, -1), &b);
    EXPECT_EQ(fileinfoclass::documentOfTab(&control, 0), &a);
    EXPECT_EQ(fileinfoclass::documentOfTab(&control, 2), nullptr);
    EXPECT_EQ(fileinfoclass::tabIndexOfDocument(&control, &a), 0);
    EXPECT_EQ(fileinfoclass::tabIndexOfDocument(&control, nullptr), 1);
    fileinfoclass other;
    EXPECT_EQ(fileinfoclass::tabIndexOfDocument(&control, &other), -1);
}

namespace {
// Kept outside the function because the fake is installed as a plain function pointer; the test
// changes them between calls.
std::int32_t fakeErrors = 0;
std::int32_t fakeWarnings = 0;
std::int32_t fakeCounts(std::int32_t, std::int32_t id) { return id == 6000 ? fakeErrors : id == 6001 ? fakeWarnings : -1; }
}  // namespace

TEST(FileInfoClass, ResultsTextSortsAsCountsAndEncodingIsAdopted) {
    fileinfoclass document;
    // Without a result, bit 1 alone gives null; with 2 added the answer is an empty string, which
    // can be shown as it is.
    EXPECT_EQ(document.getString(1), nullptr);
    EXPECT_EQ(std::u16string(document.getString(3)), u"");
    engineEntryPoints().ZOLGetIntegerEZ = &fakeCounts;
    document.resultHandle = 0;
    // Counts are padded to two digits so that they sort as text: 3 becomes "03e" and comes before
    // "12e". Larger counts are not cut, so 123 stays "123e".
    const struct {
        std::int32_t errors, warnings;
        const char16_t* text;
    } cases[] = {{3, 12, u"03e,12w"}, {123, 4, u"123e,04w"}, {0, 0, u"00e,00w"}};
    for (const auto& c : cases) {
        fakeErrors = c.errors;
        fakeWarnings = c.warnings;
        EXPECT_EQ(std::u16string(document.getString(1)), c.text);
    }
    // Dropped before the table is emptied, so the document does not go on holding a made-up
    // handle.
    document.resultHandle = -1;
    engineEntryPoints() = EngineEntryPoints{};

    document.saveCodePage = 65001;
    document.saveHasBom = 1;
    document.codePage = 1252;
    // Only a code page of -1, meaning not yet set, is replaced. The 1252 survives this call; after
    // the reset to -1 the save code page 65001 and its byte order mark are taken over.
    document.adoptSaveEncoding();
    EXPECT_EQ(document.codePage, 1252);
    document.codePage = -1;
    document.adoptSaveEncoding();
    EXPECT_EQ(document.codePage, 65001);
    EXPECT_EQ(document.hasBom, 1);
}
