// fileinfoclass_filetype_test.cpp - tests of a document's file type and scheme choice (by media type, file name
// and content), the scheme error shown once per run, the type's name.
#include "document/fileinfoclass.h"

#include "document/fileinfoextraclass.h"
#include "document/filetypes.h"
#include "editor/parserclass.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>

namespace {

// Bit of editorConfig->Flags40 that SetUp turns on; with it cleared, applyScheme leaves the syntax
// scheme empty even for a .css file.
constexpr std::uint32_t kSyntaxHighlighting = 0x200000;

/// The media-type test of the engine: only "application/json" is JSON; -1 (failure) for "x/fail".
std::int32_t fakeMediaTypeTest(std::int32_t id, const char16_t* text) {
    // Another id or a null text answers 0, so a query these tests do not expect reads as "not
    // JSON" and not as a failure.
    if (id != 25018 || !text) return 0;
    const std::u16string mediaType(text);
    if (mediaType == u"x/fail") return -1;
    // The match is exact, so "text/html; charset=utf-8" and "TEXT/HTML" get 0 here; the HTML and
    // CSS types expected for web documents have to come from the document's own check of the media
    // type.
    return mediaType == u"application/json" ? 1 : 0;
}

/// The program object with the built-in file types, a fake engine media-type test, and documents whose
/// scheme collections hold "default" and every type's syntax scheme (as when the scheme files are installed).
class DocumentFileType : public ProgramTest {
protected:
    // The file type table, the fake and the highlighting option are all in place before a test
    // body makes its first document, because document() reads the table and applyScheme depends on
    // the rest.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
        engineEntryPoints().ZOLGetInteger5EZW = &fakeMediaTypeTest;
        prg->editorConfig->Flags40 |= kSyntaxHighlighting;
    }
    void TearDown() override {
        // The entry points are reached through a shared reference, so they are put back to their
        // default state here; otherwise the fake would still be installed when a later test runs.
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }

    // Passing false leaves both scheme collections as the constructor made them, which is how the
    // scheme error test gets "default" reported as not installed.
    std::unique_ptr<fileinfoclass> document(bool schemesInstalled = true) {
        auto made = std::make_unique<fileinfoclass>();
        if (schemesInstalled) {
            made->editDocument->colorSchemes.push_back({u"default", u""});
            // The record's key serves as the scheme's name, which is why the tests compare
            // activeSyntaxScheme() with names such as "CSS" and "JavaScript".
            for (parserclass* record : *state().fileTypes)
                made->editDocument->syntaxSchemes.push_back({record->key.toU16String(), u""});
        }
        return made;
    }
    // Nothing is written to disk at this path: the type has to follow from the name, the detected
    // type and the settings.
    std::unique_ptr<fileinfoclass> fileDocument(const char16_t* path) {
        auto made = document();
        made->hasFile = 1;
        made->path.setString(path);
        return made;
    }
    std::unique_ptr<fileinfoclass> webDocument(const char16_t* mediaType) {
        auto made = document();
        auto* request = new fileinfoextraclass();
        request->url.setString(u"http://example.com/page");
        made->setWebRequest(request, 0);
        // The request gets a plain pointer to a string the fixture owns. A second call replaces
        // that string, so a document from an earlier call must be gone, or at least unused, by
        // then; the loop over media types satisfies this by dropping its document at the end of
        // each pass.
        media_ = std::make_unique<StrStoreW>(mediaType);
        made->webRequest->mediaType = media_.get();
        return made;
    }

    // Media type of the latest webDocument(); being a fixture member, it outlives the documents
    // local to a test body.
    std::unique_ptr<StrStoreW> media_;
};

std::u16string lines(int emptyLines, const char16_t* line) {
    std::u16string text;
    for (int i = 0; i < emptyLines; ++i) text += u"x\n";
    return text + line + u"\n";
}

}  // namespace

// The rows fix an order of precedence. A known extension decides first, then a nonzero detected
// type, then the setting. With none of these, a name without an extension gives 10 and an unknown
// extension gives 7. For example, README with detected type 13 and the setting "CSS" gives 13, not
// 11.
TEST_F(DocumentFileType, FileNamesChooseTheTypeAndItsScheme) {
    struct Case {
        const char16_t* path;
        std::int32_t detected;
        // Written to NoExtensionFileTypeID, but it also applies to an unknown extension: file.zzz
        // with "XML" gives type 22.
        const char16_t* noExtensionSetting;
        int type;
        const char16_t* syntax;
    };
    const Case cases[] = {
        {u"/w/page.html.en", 0, u"", 1, u"HTML"},
        {u"/w/data.json", 0, u"", 38, u""},  // a Text File: no syntax scheme
        {u"/w/notes.txt", 0, u"", 8, u""},
        {u"/w/style.css", 13, u"", 11, u"CSS"},  // a known extension wins over the detected type
        {u"/w/README", 0, u"", 10, u""},
        {u"/w/README", 0, u"CSS", 11, u"CSS"},
        {u"/w/README", 13, u"CSS", 13, u"JavaScript"},
        {u"/w/file.zzz", 0, u"", 7, u""},
        {u"/w/file.zzz", 0, u"XML", 22, u"XML"},
        {u"/w/file.zzz", 11, u"", 11, u"CSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.path).toStdString() + " " + std::to_string(c.detected));
        // Set on each pass, since the configuration lasts for the whole test and one row's "CSS"
        // would otherwise carry over to the next.
        prg->editorConfig->NoExtensionFileTypeID.setString(c.noExtensionSetting);
        auto d = fileDocument(c.path);
        d->detectedFileType = c.detected;
        d->applyScheme();
        EXPECT_EQ(d->fileType, c.type);
        EXPECT_EQ(d->editDocument->activeSyntaxScheme(), c.syntax);
    }
}

// HTML is recognized in any letter case and with parameters after the type. "text/plain" decides
// nothing by itself, so the detected type 13 is taken, or 7 when there is none. For "x/fail" the
// fake answers -1, and the expected 7 shows that a failure must not count as JSON.
TEST_F(DocumentFileType, WebMediaTypesChooseTheType) {
    struct Case {
        const char16_t* mediaType;
        std::int32_t detected;
        int type;
    };
    const Case cases[] = {
        {u"text/html; charset=utf-8", 0, 1}, {u"TEXT/HTML", 0, 1},        {u"application/xhtml+xml", 0, 1},
        {u"Application/XHTML+XML", 0, 1},    {u"text/css", 0, 11},        {u"application/json", 0, 38},
        {u"text/plain", 0, 7},               {u"text/plain", 13, 13},     {u"x/fail", 0, 7},
        {u"", 11, 11},                       {u"", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.mediaType).toStdString() + " " + std::to_string(c.detected));
        auto d = webDocument(c.mediaType);
        d->detectedFileType = c.detected;
        d->applyScheme();
        EXPECT_EQ(d->fileType, c.type);
    }
    // A browser-source document is HTML whatever its request says.
    auto source = webDocument(u"text/css");
    source->setWebBrowserSource(true);
    source->applyScheme();
    EXPECT_EQ(source->fileType, 1);
}

TEST_F(DocumentFileType, UntitledDocumentsAreTypedByTheirFirst25Lines) {
    struct Case {
        std::u16string text;
        // Answer of the content check alone; where it is -1 for no match, applyScheme settles on
        // type 7.
        int byContent;
        int type;
    };
    const Case cases[] = {
        {u"@media screen {\n  p { color: red }\n}\n", 11, 11},
        {u"function start() {\n}\n", 13, 13},
        {lines(19, u"<!DOCTYPE html>"), 1, 1},
        {lines(24, u"<html>"), 1, 1},
        {lines(25, u"<html>"), -1, 7},  // the 26th line is not read
        {u"plain words\n", -1, 7},
        {u"", -1, 7},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto d = document();
        d->editDocument->setText(cases[i].text);
        EXPECT_EQ(d->detectFileTypeByContent(), cases[i].byContent);
        d->applyScheme();
        EXPECT_EQ(d->fileType, cases[i].type);
    }
    auto detected = document();
    detected->editDocument->setText(u"<html>");
    // By its content this text would be type 1, so 11 can only come from the detected type.
    detected->detectedFileType = 11;  // a type found before wins over the content
    detected->applyScheme();
    EXPECT_EQ(detected->fileType, 11);
}

// One document goes through three applyScheme calls, so the test also shows that a scheme already
// active is removed when highlighting no longer applies. Both the global option and the record's
// own flag must be set for a syntax scheme.
TEST_F(DocumentFileType, TheSchemeFollowsTheHighlightingOptionAndTheRecord) {
    auto d = fileDocument(u"/w/a.css");
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeColorScheme(), u"default");
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"CSS");
    const parserclass* css = findFileType(state().fileTypes.get(), 2, 11, nullptr);
    EXPECT_EQ(d->editDocument->wordSeparators(), css->Delimiters.toU16String());

    prg->editorConfig->Flags40 &= ~kSyntaxHighlighting;
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");

    // The option is turned back on first, so that only the record's cleared flag can explain the
    // empty scheme below.
    prg->editorConfig->Flags40 |= kSyntaxHighlighting;
    findFileType(state().fileTypes.get(), 2, 11, nullptr)->ParserFlags &= ~parserclass::kHighlighting;
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");
}

TEST_F(DocumentFileType, ASchemeThatIsNotInstalledIsReportedOncePerRun) {
    ModalReplyScript script;
    // The reply is queued before the first applyScheme, which is the call that opens the message.
    // One reply is enough for both documents, as the second failure shows nothing.
    script.reply(kIdOk);
    auto first = document(/*schemesInstalled=*/false);
    first->hasFile = 1;
    first->path.setString(u"/w/a.htm");
    first->applyScheme();
    auto second = document(/*schemesInstalled=*/false);
    second->hasFile = 1;
    second->path.setString(u"/w/b.htm");
    second->applyScheme();

    // An ASSERT, because shown()[0] below needs the record to exist.
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Scheme Error");
    EXPECT_EQ(shown.instruction, u"Error with scheme.");
    EXPECT_EQ(shown.icon, 0x10);
    EXPECT_EQ(shown.text, u"A problem occurred assigning a color and/or syntax scheme. Are the schemes properly "
                          u"installed? Reinstalling the application may help.\n\nMore info: The color scheme "
                          u"\"default\" is not installed.");
    // The documents stay usable, typed and without highlighting.
    for (fileinfoclass* d : {first.get(), second.get()}) {
        EXPECT_EQ(d->fileType, 1);
        EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");
    }
}

// Type 7 gives way to a nonzero detected type, so 7 with 11 resolves to 11, while 8 with 11 stays
// 8. Types 0, 10 and -1 are returned unchanged and share the name "Unknown" with an unresolved 7.
TEST_F(DocumentFileType, TypeNamesAndResolving) {
    struct Case {
        std::int32_t fileType;
        std::int32_t detected;
        int type;
        const char16_t* name;
    };
    const Case cases[] = {{1, 0, 1, u"HTML"},    {38, 0, 38, u"JSON"},  {7, 0, 7, u"Unknown"},
                          {7, 11, 11, u"CSS"},   {8, 11, 8, u"Text File"}, {0, 0, 0, u"Unknown"},
                          {10, 0, 10, u"Unknown"}, {-1, 0, -1, u"Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileType) + " " + std::to_string(c.detected));
        auto d = document();
        d->fileType = c.fileType;
        d->detectedFileType = c.detected;
        EXPECT_EQ(d->getFileType(), c.type);
        EXPECT_EQ(std::u16string(d->getFileTypeName()), c.name);
    }

    // applyScheme is not called here, so fileType is still 0. That counts as unset but not as
    // automatic, and only kResolveWhenUnset makes the path decide.
    auto d = fileDocument(u"/w/a.css");
    EXPECT_EQ(d->resolveFileType(0), 0);  // no option: the type as it is
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenAutomatic), 0);
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset), 11);
    d->fileType = 7;
    // The path moves to another type so that a result of 13 proves a new lookup and cannot be the
    // 11 found before. With type 7, kResolveWhenUnset alone returns 7; adding
    // kResolveWhenAutomatic gives 13.
    d->path.setString(u"/w/a.js");
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset), 7);
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset | fileinfoclass::kResolveWhenAutomatic), 13);
}

TEST_F(DocumentFileType, InitialSortKeys) {
    auto plain = document();
    EXPECT_EQ(plain->messageSortKey, 0);
    EXPECT_EQ(plain->linkSortKey, kInitialLinkSortKey);
    EXPECT_EQ(plain->tagCountSortKey, kInitialTagCountSortKey);
    prg->interfaceSettings->Flags2V45 |= 0x20;  // sort the Main tab by message type
    // A new document is made because the expected key is that of a document created after the flag
    // was set.
    EXPECT_EQ(document()->messageSortKey, kMessageSortByTypeKey);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, kInitialOpenedSortKey);
}

TEST_F(DocumentFileType, ACheckAndLeavingBrowserSourceChooseTheTypeAgain) {
    auto d = fileDocument(u"/w/a.css");
    // No applyScheme call precedes the check below: setting the result handle must itself choose
    // type 11.
    d->setResultHandle(5, 0);
    EXPECT_EQ(d->fileType, 11);
    d->setWebBrowserSource(true);
    d->applyScheme();
    EXPECT_EQ(d->fileType, 1);
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"HTML");
    // Unlike turning the mode on, which is followed by an explicit applyScheme above, turning it
    // off has to restore both type and scheme by itself.
    d->setWebBrowserSource(false);
    EXPECT_EQ(d->fileType, 11);
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"CSS");
    d->clearResults(1 | 8);  // the handle was never the engine's
}
