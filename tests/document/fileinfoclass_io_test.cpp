// fileinfoclass_io_test.cpp - tests of a document's encoding, loading, saving, browser copies, reloading from
// disk and the web, the file time, the save dialog's filters, and the job and result-text operations.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "document/browsercopy.h"
#include "document/fileinfoextraclass.h"
#include "editor/editorfunctions.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <QFileDialog>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so zero bytes and CR LF come back exactly as stored. A file
// that cannot be opened gives an empty string rather than an error, so a comparison with non-empty
// expected bytes fails and shows the difference.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary that is closed at the end of the
// statement, so the bytes are in the file before the caller goes on to load it. A failed write is
// not reported here; it shows up later as a wrong text or wrong bytes.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Together with pathOf this converts between the UTF-8 paths of std::filesystem and the UTF-16
// strings the document keeps, so tests can compare a name stored by the document with a path they
// built themselves.
StrStoreW nameOf(const fs::path& path) { return StrStoreW(utf8ToUtf16(path.string()).c_str()); }

fs::path pathOf(const StrStoreW& name) { return fs::path(utf16ToUtf8(name.view())); }

// A null charset leaves the request's charset as it was constructed, which stands for a request
// whose reply has named none yet. The request is allocated here and not deleted here; after the
// call the tests reach it only through document.webRequest.
void giveRequest(fileinfoclass& document, const std::string& url, const char16_t* charset) {
    auto* request = new fileinfoextraclass();
    request->url.setString(utf8ToUtf16(url).c_str());
    if (charset) request->charset.setString(charset);
    document.setWebRequest(request, 2);
}

/// A document of its own file, its text loaded from bytes.
struct FileDocument {
    fileinfoclass document;
    fs::path file;
    // The constructor only writes the bytes and tells the document which file is its own. The
    // editor text is still untouched afterwards, so a test has to call loadDocumentFile, reload or
    // setText before it looks at the text.
    FileDocument(const TempFolder& folder, const char* name, const std::string& bytes) : file(folder.file(name)) {
        writeBytes(file, bytes);
        document.hasFile = 1;
        document.path = nameOf(file);
    }
};

/// The program object (settings, private temporary folder) without a main window.
class DocumentIo : public ProgramTest {
protected:
    // The base class is set up before the program object is started. The fatal check comes last:
    // when it fails in SetUp, GoogleTest skips the test body, so no test runs with an unusable
    // folder.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        ASSERT_TRUE(folder_.ok());
    }
    // The engine entry points are shared by the whole process. They are put back to an empty table
    // before the base teardown, so a fake installed by one test is not called by the next one.
    // GoogleTest runs this even when the test body stopped at a fatal check.
    void TearDown() override {
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so files written here by one test are
    // not seen by another.
    TempFolder folder_;
};

// ---- a fake engine that records what a job is given ----

struct JobCall {
    // One recorded call. The value is 64 bits wide so that both a negative integer and an unsigned
    // 32-bit mask are kept as they were passed: -1 stays -1, and a mask with its top bit set stays
    // positive.
    std::int32_t id;
    std::int64_t value;
};
// The recorders are plain function pointers and cannot carry state of their own, so the list lives
// in a function-local static. It outlives a test, which is why tests clear it before the calls
// they want to count.
std::vector<JobCall>& jobCalls() {
    static std::vector<JobCall> calls;
    return calls;
}
std::int32_t recordInteger(std::int32_t, std::int32_t id, std::int32_t value) {
    jobCalls().push_back({id, value});
    return 0;
}
// Folds the mask and the on/off argument into one number: the mask when the flag is switched on, 0
// when it is switched off. A test can then tell "called with off" (an entry with value 0) from
// "not called" (no entry).
std::int32_t recordFlag(std::int32_t, std::int32_t id, std::uint32_t mask, std::int32_t on) {
    jobCalls().push_back({id, on ? static_cast<std::int64_t>(mask) : 0});
    return 0;
}
std::int32_t freeHandle(std::int32_t, std::int32_t) { return 0; }
// Answers 3 for the one id the structure text asks with and -1 for others, matching the three
// entries of structureLine. A caller that asked with a wrong id would get no usable count.
std::int32_t structureCount(std::int32_t, std::int32_t id) { return id == 6004 ? 3 : -1; }
// Gives the lines by index and null for another id or an index past the last line. The middle line
// is empty on purpose: an empty string is a line of the result, while null means there is none.
const char16_t* structureLine(std::int32_t, std::int32_t id, std::int32_t index) {
    static const char16_t* const lines[] = {u"html", u"", u"  body"};
    return id == 12002 && index < 3 ? lines[index] : nullptr;
}

}  // namespace

// ---- loading ------------------------------------------------------------------------------------------------------

TEST(DocumentLoad, TheCodePageComesFromTheRequestTheHintOrTheFile) {
    // Pins which source wins when a file is opened: a mark in the bytes, the code page asked for,
    // a declaration in the text, the UTF-8 check of the bytes, and last page 0. The cases pair two
    // sources that disagree, so a changed order of precedence makes one of them fail.
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* label;
        std::string bytes;
        std::int32_t requested;
        const char16_t* replyCharset;  ///< null: no web request
        int codePage;
        std::u16string text;
        std::uint32_t bomKind;
    };
    // The literals with an s suffix hold zero bytes; without the suffix the string would end at
    // the first of them. The last column shows what the load reports about a mark: 1 for UTF-8, 2
    // for UTF-16 big-endian, 4 for little-endian and 8 for none. In the first case 1200 is asked
    // for, but the bytes start with FE FF, so the page becomes 1201, the text "<a" and the kind 2.
    const Case cases[] = {
        {"utf-16 reply, big-endian mark", "\xFE\xFF\0<\0a"s, 1200, u"UTF-16", 1201, u"<a", 2},
        {"utf-16 reply, no mark", "\0<\0a\0>"s, 1200, u"utf-16", 1201, u"<a>", 8},
        {"no hint without the reply charset", "<\0a\0"s, 1200, u"iso-8859-1", 1200, u"<a", 8},
        {"nothing detectable uses 0", "caf\xE9", -1, nullptr, 0, u"caf\u00E9", 8},
        {"ascii only uses 0", "<p>plain</p>", -1, nullptr, 0, u"<p>plain</p>", 8},
        {"well-formed UTF-8 beyond ascii", "caf\xC3\xA9 \xE2\x82\xAC", -1, nullptr, 65001, u"caf\u00E9 \u20AC", 8},
        {"a declared charset beats UTF-8 bytes", "@charset \"windows-1250\";\xC3\xA9", -1, nullptr, 1250,
         u"@charset \"windows-1250\";\u0102\u00A9", 8},
        {"a request beats UTF-8 bytes", "caf\xC3\xA9", 1252, nullptr, 1252, u"caf\u00C3\u00A9", 8},
        {"a mark is detected", "\xEF\xBB\xBFx", -1, nullptr, 65001, u"x", 1},
        {"a declared charset is detected", "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\xB3", -1, nullptr,
         28592, u"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\u0142", 8},
        {"the request beats the declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\xE9", 1252, nullptr, 1252,
         u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\u00E9", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fileinfoclass document;
        // The reply charset has to be in place before the load, since it decides whether a
        // requested 1200 may be turned round. The bytes 00 3C 00 61 00 3E become "<a>" in 1201
        // only because the reply said utf-16; with iso-8859-1 the request for 1200 is taken
        // literally.
        if (c.replyCharset) giveRequest(document, "http://example.com/a", c.replyCharset);
        writeBytes(folder.file("in.txt"), c.bytes);
        ASSERT_EQ(loadDocumentFile(&document, nameOf(folder.file("in.txt")), document.editDocument, c.requested), 0);
        EXPECT_EQ(document.editDocument->codePage(), c.codePage);
        EXPECT_EQ(document.editDocument->text(), c.text);
        EXPECT_EQ(document.bomKind, c.bomKind);
        // The load sets this flag whichever source gave the page. detectDeclaredCodePage later
        // relies on it to leave a loaded document alone.
        EXPECT_TRUE(document.flags & fileinfoclass::kEncodingFromFile);
    }
}

TEST_F(DocumentIo, AUtf8FileWithoutAMarkOpensAsUtf8AndSavesBackByteForByte) {
    // CR LF: the break the editor configuration is set to write on save.
    prg->editorConfig->SaveFileFormat = 1;
    // The literal is split after 9F because a hex escape takes in all hex digits that follow, and
    // the "e" would become part of it. The emoji is four bytes in the file and two UTF-16 units in
    // the editor, so the round trip also covers characters outside the basic plane.
    const std::string bytes = "<p>Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80</p>\r\n<p>\xE2\x82\xAC</p>\r\n";
    FileDocument page(folder_, "page.html", bytes);
    fileinfoclass& document = page.document;
    ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, -1), 0);
    EXPECT_EQ(document.editDocument->text(), u"<p>Gr\u00FC\u00DFe \U0001F600</p>\r\n<p>\u20AC</p>\r\n");
    EXPECT_EQ(document.editDocument->codePage(), 65001);
    // The file had no mark, so none may be planned for the save. Were this 1, the save below would
    // put EF BB BF in front of the same text and the byte comparison would fail.
    EXPECT_EQ(document.editDocument->writeBom(), 0);
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(readBytes(page.file), bytes);

    // A reload detects the same, and takes it as the document's encoding: saving writes no mark either.
    document.flags |= fileinfoclass::kDetectEncodingAgain;
    ASSERT_EQ(document.reload(document.path), 0);
    EXPECT_EQ(document.saveCodePage, 65001);
    EXPECT_EQ(document.saveHasBom, 0);
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(readBytes(page.file), bytes);
}

TEST_F(DocumentIo, AnUnchangedFileSavesBackWithTheMarkItHadOrWithout) {
    // A mark before "<?php" or "#!" breaks the file, and one dropped changes it: a save after opening and after
    // each reload (a detected page is asked for by the second) writes the bytes that were read.
    // CR LF: the break the editor configuration is set to write on save.
    prg->editorConfig->SaveFileFormat = 1;
    struct Case {
        const char* label;
        std::string bytes;
        // -1 leaves the choice to detection, a number asks for that page. The same value is later
        // put into saveCodePage, so the reloads start from the same request as the first load.
        std::int32_t requested;
    };
    const Case cases[] = {
        {"UTF-8 by its bytes", "<?php echo \"\xC3\xA9\"; ?>\r\n", -1},
        {"UTF-8 asked for", "#!/bin/sh\r\necho caf\xC3\xA9\r\n", 65001},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>\xE2\x82\xAC</a>\r\n", -1},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<p>\xC3\xA9</p>\r\n", -1},
        {"UTF-8 with a mark, asked for", "\xEF\xBB\xBF<p>x</p>\r\n", 65001},
        {"UTF-16 LE asked for", "<\0p\0>\0\xE9\0\r\0\n\0"s, 1200},
        {"UTF-16 BE with a mark", "\xFE\xFF\0<\0p\0>\0\r\0\n"s, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same page.php and starts with a new document, so nothing
        // remembered about the mark of the previous case can leak into this one.
        FileDocument page(folder_, "page.php", c.bytes);
        fileinfoclass& document = page.document;
        ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, c.requested), 0);
        ASSERT_EQ(document.save(), 0);
        EXPECT_EQ(readBytes(page.file), c.bytes) << "after opening";
        document.saveCodePage = c.requested;  // reloaded in the page it was opened in, or detected again
        // Two rounds are needed where the page was detected. The first reload starts from -1 and
        // finds, for example, 65001; the second then asks for 65001 by number, and that path must
        // keep the absence or presence of the mark just as well.
        for (int reload = 1; reload <= 2; ++reload) {
            ASSERT_EQ(document.reload(document.path), 0);
            ASSERT_EQ(document.save(), 0);
            EXPECT_EQ(readBytes(page.file), c.bytes) << "after reload " << reload;
        }
    }
}

TEST(DocumentLoad, TheEncodingIsFoundInTheBytesThatAreDecoded) {
    // A file rewritten while it is opened must not be decoded in the encoding of its other version: the page
    // chosen from one version's bytes is used for those bytes and no others. The probe rewrites the file once
    // the page is chosen.
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* label;
        std::string bytes;
        std::string rewritten;
        int codePage;
        std::u16string text;
        std::uint32_t bomKind;
    };
    // The probe below is a lambda without captures, so the bytes it writes must have static
    // storage. The loop sets them for each case before loading.
    static std::string rewritten;
    const Case cases[] = {
        {"UTF-8 by its bytes, then Latin-1", "caf\xC3\xA9", "na\xEFve", 65001, u"caf\u00E9", 8},
        {"Latin-1, then a UTF-8 mark", "caf\xE9", "\xEF\xBB\xBFna\xC3\xAFve", 0, u"caf\u00E9", 8},
        {"a UTF-16 mark, then UTF-8", "\xFF\xFEx\0"s, "caf\xC3\xA9", 1200, u"x", 4},
    };
    setDocumentLoadProbe([](const StrStoreW& path) { writeBytes(pathOf(path), rewritten); });
    // Used as a scope guard. The pointer is never read through; it only has to be non-null,
    // because unique_ptr skips its deleter for a null pointer. The deleter removes the probe even
    // when a fatal check leaves the test early, so later tests load their files undisturbed.
    const std::unique_ptr<void, void (*)(void*)> unset(&rewritten, [](void*) { setDocumentLoadProbe(nullptr); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StrStoreW name = nameOf(folder.file("in.htm"));
        writeBytes(folder.file("in.htm"), c.bytes);
        rewritten = c.rewritten;
        fileinfoclass document;
        ASSERT_EQ(loadDocumentFile(&document, name, document.editDocument, -1), 0);
        EXPECT_EQ(document.editDocument->codePage(), c.codePage);
        EXPECT_EQ(document.editDocument->text(), c.text);
        EXPECT_EQ(document.bomKind, c.bomKind);
        // Without this check the test would also pass if the probe were never called, since an
        // untouched file decodes correctly anyway.
        EXPECT_EQ(readBytes(folder.file("in.htm")), c.rewritten) << "the probe ran";
    }
}

// Separates the three failure codes of a load: -2 without an editor document, -3 for a file that
// does not exist, -1 for one that exists but cannot be read, here a folder. None of them may touch
// the text already in the editor, so "kept" is checked after all three.
TEST(DocumentLoad, Failures) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    fileinfoclass document;
    document.editDocument->setText(u"kept");
    EXPECT_EQ(loadDocumentFile(&document, nameOf(folder.file("in.txt")), nullptr, -1), -2);
    EXPECT_EQ(loadDocumentFile(&document, nameOf(folder.file("missing.txt")), document.editDocument, -1), -3);
    EXPECT_EQ(loadDocumentFile(&document, nameOf(folder.path()), document.editDocument, -1), -1);
    EXPECT_FALSE(document.lastError.isEmpty());
    EXPECT_EQ(document.editDocument->text(), u"kept");
    // Without a document the reason has nowhere to go, and nothing breaks.
    EXPECT_EQ(loadDocumentFile(nullptr, nameOf(folder.path()), document.editDocument, -1), -1);
}

TEST(DocumentLoad, TheEditorViewKeepsItsPlace) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    TZOLQEForm form;
    ASSERT_NE(form.ui->ActiveEditView, nullptr);
    std::string bytes;
    for (int line = 0; line < 200; ++line) bytes += "line " + std::to_string(line) + "\n";
    FileDocument page(folder, "long.txt", bytes);
    ASSERT_EQ(loadDocumentFile(&page.document, page.document.path, page.document.editDocument, -1), 0);
    EditView& view = *form.ui->ActiveEditView;
    // The view is made small enough that 200 lines cannot fit. Otherwise the top line would stay
    // at the start whatever the load did, and the scroll check would prove nothing.
    view.resize(400, 200);
    setViewDocument(&view, page.document.editDocument);
    setTopLine(&view, 50);
    goToLineColumn(&view, 3, 60, 0);
    // The top line is read back instead of being assumed to be 50, since moving the caret may have
    // scrolled the view. What matters is that it is the same before and after the reload.
    const std::int32_t top = view.topScreenLine();
    writeBytes(page.file, "changed\n" + bytes);
    ASSERT_EQ(loadDocumentFile(&page.document, page.document.path, page.document.editDocument, -1), 0);
    EXPECT_EQ(page.document.editDocument->lineText(0), u"changed");
    EXPECT_EQ(getCaretPosition(&view).line, 60);
    EXPECT_EQ(getCaretPosition(&view).column, 3);
    EXPECT_EQ(view.topScreenLine(), top);
    // The load may bracket its changes as one update of the document; the bracket has to be closed
    // again when it returns, or the view would go on waiting for its end.
    EXPECT_FALSE(page.document.editDocument->isUpdating());
    // The page was declared after the form and is therefore destroyed before it. The view is given
    // the form's own document back first, so that it does not outlive the document it shows.
    setViewDocument(&view, form.masterEditDocument());
}

// ---- encoding -----------------------------------------------------------------------------------------------------

TEST(DocumentEncoding, DeclaredCodePages) {
    // Longer than the 2048 characters that are searched. In the last case the meta element starts
    // at index 2107: 6 for "<html>", 2100 of filler and 1 for the line break. The declaration is
    // well formed, so only its distance from the start keeps it from being found.
    const std::u16string filler(2100, u'x');
    struct Case {
        const char* label;
        std::u16string text;
        std::uint32_t flags;
        std::int32_t saveCodePage;
        bool found;
        std::int32_t codePage;
    };
    // A declaration counts only when nothing else has settled the encoding. The same XML
    // declaration is found with flags 0 and save page -1, and ignored once either the flag of a
    // file load or a save page of 65001 is set.
    const Case cases[] = {
        {"xml declaration", u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<a/>", 0, -1, true, 1250},
        {"meta element", u"<html>\n<head><meta charset=\"iso-8859-2\">", 0, -1, true, 28592},
        {"nothing declared", u"<p>plain</p>", 0, -1, false, -1},
        {"loaded from a file", u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", fileinfoclass::kEncodingFromFile,
         -1, false, -1},
        {"save code page set", u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", 0, 65001, false, -1},
        {"declared past the first 2048 bytes", u"<html>" + filler + u"\n<meta charset=\"iso-8859-2\">", 0, -1,
         false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fileinfoclass document;
        document.editDocument->setText(c.text);
        document.flags = c.flags;
        document.saveCodePage = c.saveCodePage;
        // Starts at -1 and must still read -1 when nothing is found, so a caller may pass on the
        // variable without looking at the return value first.
        std::int32_t out = -1;
        EXPECT_EQ(document.detectDeclaredCodePage(out), c.found);
        EXPECT_EQ(out, c.codePage);
    }
}

TEST(DocumentEncoding, ADocumentLoadedFromAFileLooksForNoDeclaration) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // The mark says UTF-8 while the text declares windows-1250. The bytes have been decoded by the
    // mark already; taking the declaration afterwards would make the next save write the text in a
    // different encoding from the one it was read in.
    writeBytes(folder.file("a.xml"), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1250\"?><a/>");
    fileinfoclass document;
    ASSERT_EQ(loadDocumentFile(&document, nameOf(folder.file("a.xml")), document.editDocument, -1), 0);
    std::int32_t out = -1;
    EXPECT_FALSE(document.detectDeclaredCodePage(out));
}

TEST(DocumentEncoding, SetAndApplyCodePages) {
    fileinfoclass document;
    document.editDocument->setText(u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
    // Without force only a document whose editor uses its default (0) and whose code page is unknown changes.
    document.setCodePage(1252, false);
    // The unforced call above had no effect because the editor page was not 0, although the
    // document's own page was still unknown. Both conditions have to hold.
    EXPECT_EQ(document.codePage, -1);
    // With the editor page at 0 and the document page at -1 the declared page may be taken. It
    // then goes to all three places, the current page, the save page and the editor, as well as to
    // the caller's variable.
    document.editDocument->setCodePage(0);
    std::int32_t applied = -1;
    document.applyDeclaredCodePage(&applied);
    EXPECT_EQ(applied, 1250);
    EXPECT_EQ(document.codePage, 1250);
    EXPECT_EQ(document.saveCodePage, 1250);
    EXPECT_EQ(document.editDocument->codePage(), 1250);
    // Forced: the save code page follows even when set.
    document.setCodePage(65001, true);
    EXPECT_EQ(document.saveCodePage, 65001);
    EXPECT_TRUE(document.hasUnicodeCodePage());
    // Only the editor's page is changed here, not the two fields of the document, and the answer
    // turns to false. hasUnicodeCodePage therefore goes by the page the editor is using.
    document.editDocument->setCodePage(1252);
    EXPECT_FALSE(document.hasUnicodeCodePage());

    // The last argument picks the pair that is set: 1 for the current encoding (codePage and
    // hasBom), 0 for the one used on saving (saveCodePage and saveHasBom). The calls can be
    // chained, and the second must not disturb what the first has set.
    document.setEncoding(1200, true, 1).setEncoding(1201, false, 0);
    EXPECT_EQ(document.codePage, 1200);
    EXPECT_EQ(document.hasBom, 1);
    EXPECT_EQ(document.saveCodePage, 1201);
    EXPECT_EQ(document.saveHasBom, 0);
}

TEST(DocumentEncoding, EncodingNames) {
    // The table of encodings is loaded before the lookup. The expected name is taken from that
    // table instead of being written out, so rewording an encoding's name does not break the test.
    loadEditorEncodings();
    const EditEncoding* utf8 = findEditorEncoding(65001);
    ASSERT_NE(utf8, nullptr);
    const std::u16string name = utf8->name;
    fileinfoclass document;
    document.codePage = 65001;
    // A number meant to match no known encoding. If the name were taken from the save page instead
    // of the current one, the expected name could not appear.
    document.saveCodePage = 999999;
    struct Case {
        std::uint32_t options;
        std::u16string expected;
    };
    // The options are bits. From the cases: 4 puts in the name, 1 sets it in brackets after a
    // space, 8 ends with a full stop, and 2 keeps what the string already held. So 1 and 8 without
    // 4 give just ".", since there is no name to put in brackets, and 0 empties the string.
    const Case cases[] = {{1 | 4 | 8, u" [" + name + u"]."},
                          {4, name},
                          {1 | 8, u"."},
                          {0, u""},
                          {2 | 4, u"before" + name}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        StrStoreW out(u"before");
        EXPECT_EQ(document.getEncodingName(out, c.options).toU16String(), c.expected);
    }
}

// ---- saving -------------------------------------------------------------------------------------------------------

TEST_F(DocumentIo, BytesThatCouldNotBeReadAreToldAndASaveAsksBeforeReplacingThem) {
    // CR LF: the break the editor configuration is set to write on save.
    prg->editorConfig->SaveFileFormat = 1;
    // The mark settles the page as UTF-8, and E9 followed by "<" is not a valid UTF-8 sequence.
    // This one byte becomes U+FFFD in the editor, which means the original byte can no longer be
    // restored from the text.
    const std::string bytes = "\xEF\xBB\xBF<p>caf\xE9</p>\r\n";
    FileDocument page(folder_, "page.htm", bytes);
    fileinfoclass& document = page.document;
    const std::u16string name = document.path.toU16String();
    const auto mentionsFile = [&](const ModalDialogRecord& shown) {
        return shown.caption == u"Zolvane" && shown.text.find(u"\"" + name + u"\"") != std::u16string::npos &&
               shown.text.find(u"replacement characters") != std::u16string::npos;
    };
    // Replies are queued before the call that shows the dialog and used up in order. shown() grows
    // by one per dialog, so its size tells whether a step asked something, and remaining() tells
    // whether an expected dialog never came.
    ModalReplyScript replies;
    replies.reply(kIdOk);
    ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, -1), 0);
    EXPECT_EQ(document.editDocument->text(), u"<p>caf\uFFFD</p>\r\n");
    ASSERT_EQ(replies.shown().size(), 1u) << "told on opening";
    EXPECT_TRUE(mentionsFile(replies.shown()[0]));

    // A copy leaves the file's bytes alone and asks nothing.
    const StrStoreW copy = nameOf(folder_.file("copy.htm"));
    ASSERT_EQ(saveDocument(&document, &copy, -1, false, kSaveDocumentCopy), 0);
    EXPECT_EQ(replies.shown().size(), 1u);

    // No keeps the file as it is; Yes writes the replacement characters, and a later save asks no more.
    replies.reply(kIdNo);
    // The cancelled save has its own return value, so a caller can tell a user's No from a failed
    // write. The bytes checked below prove that nothing was written before the question was
    // answered.
    EXPECT_EQ(document.save(), kSaveDocumentCancelled);
    ASSERT_EQ(replies.shown().size(), 2u);
    const ModalDialogRecord& asked = replies.shown()[1];
    EXPECT_TRUE(mentionsFile(asked));
    ASSERT_EQ(asked.buttons.size(), 2u);
    EXPECT_EQ(asked.buttons[0].id, kIdYes);
    EXPECT_EQ(asked.buttons[1].id, kIdNo);
    EXPECT_EQ(readBytes(page.file), bytes);
    replies.reply(kIdYes);
    ASSERT_EQ(document.save(), 0);
    // U+FFFD in UTF-8 is EF BF BD, so the one lost byte E9 has become three. From here on the file
    // itself holds valid UTF-8, which is why a further save has nothing to ask about.
    EXPECT_EQ(readBytes(page.file), "\xEF\xBB\xBF<p>caf\xEF\xBF\xBD</p>\r\n");
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(replies.shown().size(), 3u);

    // Once the replacement characters are edited away there is nothing to ask about.
    writeBytes(page.file, bytes);
    replies.reply(kIdOk);
    // Reading the invalid byte again brings the notice again, hence the queued OK. It is the
    // fourth dialog in all: two notices and the two questions before a save.
    ASSERT_EQ(document.reload(document.path), 0);
    document.editDocument->setText(u"<p>caf\u00E9</p>\r\n");
    ASSERT_EQ(document.save(), 0);
    // Still four: the edited text no longer holds a replacement character, so the save went
    // through without a question even though the last load had lost a byte.
    EXPECT_EQ(replies.shown().size(), 4u);
    EXPECT_EQ(replies.remaining(), 0u);
}

// A save in an encoding that cannot hold characters of the text asks first, naming the first of them (an emoji is
// one character) and its line, with Cancel the default: Cancel writes nothing; Save Anyway writes "?" for each, and
// the page then shows what the file holds, Undo bringing the characters back as a change not saved. A copy asks
// the same and leaves the page as it is; the browser's copy and a text that fits ask nothing.
TEST_F(DocumentIo, ASaveThatWouldLoseCharactersAsksFirst) {
    prg->editorConfig->SaveFileFormat = 2;  // LF
    const std::string bytes = "<p>caf\xE9</p>\n<p></p>\n";
    FileDocument page(folder_, "latin1.html", bytes);
    fileinfoclass& document = page.document;
    // 28591 is asked for by number because the bytes declare nothing. The forced setCodePage
    // afterwards makes it the page for saving too, so that the save does not choose another one.
    ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, 28591), 0);
    document.setCodePage(28591, true);
    EditDocument& edit = *document.editDocument;
    const std::u16string typed = u"<p>caf\u00E9</p>\n<p>\U0001F600\u65E5\u672C \u20AC</p>\n";
    edit.insertText(edit.lineStart(1) + 3, u"\U0001F600\u65E5\u672C \u20AC");
    ASSERT_EQ(edit.text(), typed);

    ModalReplyScript replies;
    replies.reply(kIdCancel);
    EXPECT_EQ(document.save(), kSaveDocumentCancelled);
    ASSERT_EQ(replies.shown().size(), 1u);
    const ModalDialogRecord& asked = replies.shown()[0];
    EXPECT_EQ(asked.caption, u"Zolvane");
    EXPECT_EQ(asked.instruction, u"Lose characters the encoding cannot hold?");
    EXPECT_EQ(asked.text, u"\"" + document.path.toU16String() +
                              u"\" is to be saved in code page 28591, which cannot hold every character of this "
                              u"document; the first is \"\U0001F600\" (U+1F600) on line 2. Each of them will be "
                              u"lost: written as \"?\", as another character or not at all.");
    EXPECT_EQ(asked.icon, 0x30);
    EXPECT_EQ(asked.buttons, (std::vector<ModalButton>{{100, u"&Save Anyway"}, {kIdCancel, u"Cancel"}}));
    // Cancel is the default, so pressing Enter without reading cannot lose text.
    EXPECT_EQ(asked.defaultButton, kIdCancel);
    EXPECT_EQ(readBytes(page.file), bytes);
    EXPECT_EQ(edit.text(), typed);
    EXPECT_TRUE(edit.isModified());

    // 100 is the id of the Save Anyway button checked above.
    replies.reply(100);
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(readBytes(page.file), "<p>caf\xE9</p>\n<p>??? ?</p>\n");
    EXPECT_EQ(edit.text(), u"<p>caf\u00E9</p>\n<p>??? ?</p>\n");
    EXPECT_FALSE(edit.isModified());
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(replies.shown().size(), 2u) << "the text fits now";
    // The replacement of the page's text is one undoable step. Undoing it brings back the typed
    // characters, and the document counts as modified again because it now differs from the file.
    edit.undo();
    EXPECT_EQ(edit.text(), typed);
    EXPECT_TRUE(edit.isModified());

    // A copy: Cancel writes no file; Save Anyway writes the copy and leaves the page alone.
    const StrStoreW copy = nameOf(folder_.file("copy.html"));
    replies.reply(kIdCancel);
    // The copy goes through the same check as a save, and the check comes before the file is
    // created: after Cancel there must be no empty or partial copy at the target.
    EXPECT_EQ(saveDocument(&document, &copy, 28591, false, kSaveDocumentCopy), kSaveDocumentCancelled);
    EXPECT_FALSE(fs::exists(pathOf(copy)));
    replies.reply(100);
    ASSERT_EQ(saveDocument(&document, &copy, 28591, false, kSaveDocumentCopy), 0);
    ASSERT_EQ(replies.shown().size(), 4u);
    // The question names the file that would be written, the copy, and not the document's own
    // file.
    EXPECT_NE(replies.shown()[3].text.find(u"\"" + copy.toU16String() + u"\" is to be saved"), std::u16string::npos);
    EXPECT_EQ(readBytes(pathOf(copy)), "<p>caf\xE9</p>\n<p>??? ?</p>\n");
    EXPECT_EQ(edit.text(), typed);
    EXPECT_TRUE(edit.isModified());

    // The browser's copy, and a save in an encoding that holds the text, ask nothing.
    ASSERT_EQ(saveDocument(&document, nullptr, 28591, false, kSaveBrowserCopy), 0);
    document.setCodePage(65001, true);
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(readBytes(page.file), utf16ToUtf8(typed));
    EXPECT_EQ(replies.shown().size(), 4u);
    EXPECT_EQ(replies.remaining(), 0u);
}

// Pages whose converter writes some characters as others, or leaves them out, without refusing them: a save asks
// as it does before a refused character is lost, naming the first lost character and what it becomes. Cancel
// writes nothing; after Save Anyway the page shows what the file reads back as, so the file reopened in its page
// gives the page's text. A page that writes a letter and its accent as one precomposed letter asks nothing.
TEST_F(DocumentIo, ASaveAsksBeforeCharactersAreWrittenAsOthersOrLeftOut) {
    prg->editorConfig->SaveFileFormat = 2;  // LF
    const struct {
        const char* name;
        int page;
        std::u16string typed;
        std::u16string first;  // the end of the question's first sentence
        std::u16string shown;  // the page after Save Anyway
    } kCases[] = {
        {"Shift-JIS", 932, u"\u00A5100 \u2014 \u301C \u203E \u00A2\u2016\u2212 \u65E5",
         u"\"\u00A5\" (U+00A5) on line 1, which is written as \"\\\" (U+005C).",
         u"\\100 \u2015 \uFF5E ~ \uFFE0\u2225\uFF0D \u65E5"},
        {"Shift-JIS: refused and written as another", 932, u"\u00E9\u00A5\n\u00A3", u"\"\u00E9\" (U+00E9) on line 1.",
         u"?\\\n\uFFE1"},
        {"EUC-JP", 20932, u"a\n\u203E\u00A5", u"\"\u203E\" (U+203E) on line 2, which is written as \"~\" (U+007E).",
         u"a\n~\\"},
        {"EUC-JP (51932)", 51932, u"\u00A5", u"\"\u00A5\" (U+00A5) on line 1, which is written as \"\\\" (U+005C).",
         u"\\"},
        {"EUC-KR", 51949, u"\u20A9 \uD55C", u"\"\u20A9\" (U+20A9) on line 1, which is written as \"\uFFE6\" (U+FFE6).",
         u"\uFFE6 \uD55C"},
        {"EBCDIC 1140", 1140, u"x\u203E", u"\"\u203E\" (U+203E) on line 1, which is written as \"\u00AF\" (U+00AF).",
         u"x\u00AF"},
        {"ISO-2022-JP", 50220, u"\u001B$B\u65E5", u"\"\u001B\" (U+001B) on line 1.", u"?$B\u65E5"},
        {"ISO-2022-KR", 50225, u"\uD55C\u000E\uD55C\u000F!", u"\"\u000E\" (U+000E) on line 1.", u"\uD55C?\uD55C?!"},
        {"a flag's tag characters", 932, u"\u65E5\U000E0067\U000E007F!",
         u"\"\U000E0067\" (U+E0067) on line 1, which is left out.", u"\u65E5!"},
        {"nothing but characters left out", 932, u"\U000E0067\U000E007F",
         u"\"\U000E0067\" (U+E0067) on line 1, which is left out.", u""},
        {"1258 joins a letter and a tilde into another letter", 1258,
         u"\u00F3\u0303 \u00D6\u0303\n\u00DA\u0303 \u00F6\u0303\u00FA\u0303",
         u"\"\u00F3\" (U+00F3) on line 1, which is written as \"\u1E4D\" (U+1E4D).",
         u"\u1E4D \u1E4E\n\u1E78 \u1E4F\u1E79"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FileDocument page(folder_, "page.html", "before");
        fileinfoclass& document = page.document;
        // The page is forced, so it holds for the save as well. The text is then set directly and
        // the file's "before" is never loaded; those bytes serve to show whether a cancelled save
        // wrote something.
        document.setCodePage(c.page, true);
        EditDocument& edit = *document.editDocument;
        edit.setText(c.typed);

        ModalReplyScript replies;
        replies.reply(kIdCancel);
        EXPECT_EQ(document.save(), kSaveDocumentCancelled);
        ASSERT_EQ(replies.shown().size(), 1u);
        const std::u16string& text = replies.shown()[0].text;
        EXPECT_EQ(replies.shown()[0].instruction, u"Lose characters the encoding cannot hold?");
        EXPECT_NE(text.find(u"; the first is " + c.first + u" Each of them will be lost"), std::u16string::npos)
            << utf16ToUtf8(text);
        EXPECT_EQ(readBytes(page.file), "before");
        EXPECT_EQ(edit.text(), c.typed);

        replies.reply(100);  // "&Save Anyway"
        ASSERT_EQ(document.save(), 0);
        EXPECT_EQ(edit.text(), c.shown);
        EXPECT_FALSE(edit.isModified());
        // The file is read back into a separate editor document, without a fileinfoclass and in
        // the same page. This proves that the text shown after Save Anyway is what the file really
        // decodes to, not merely a guess at the converter's substitutions.
        EditDocument reopened;
        ASSERT_EQ(loadDocumentFile(nullptr, document.path, &reopened, c.page), 0);
        EXPECT_EQ(reopened.text(), edit.text());
        EXPECT_EQ(replies.remaining(), 0u);
    }

    // 1258 writes a letter and its accent as one letter, and its tone marks U+0340 and U+0341 as U+0300 and
    // U+0301; 1255 reads shin and its dot back as one letter: the same text in canonical terms, saved without a word.
    const struct {
        int page;
        std::u16string text;
        std::string bytes;
    } kSame[] = {{1258, u"a\u0301 \u0340\u0341 e\u0340", "a\xEC \xCC\xEC e\xCC"}, {1255, u"\u05E9\u05C1", "\xF9\xD1"}};
    for (const auto& c : kSame) {
        SCOPED_TRACE(c.page);
        FileDocument page(folder_, "same.html", "");
        page.document.setCodePage(c.page, true);
        page.document.editDocument->setText(c.text);
        ModalReplyScript replies;
        ASSERT_EQ(page.document.save(), 0);
        EXPECT_TRUE(replies.shown().empty());
        EXPECT_EQ(readBytes(page.file), c.bytes);
    }
}

// A page that declares UTF-8 where the sniff at the start of the file does not look (no doctype first, a comment
// before it, a long head) and holds a byte that is not UTF-8 opens as UTF-8 all the same, with the notice; its
// bytes survive unless the user lets a save replace them.
TEST_F(DocumentIo, APageDeclaringUtf8WithAnInvalidByteOpensAsUtf8WithTheNotice) {
    // E9 followed by a space is invalid UTF-8, while the two C3 A9 pairs are valid. One bad byte
    // among good ones is what makes a plain UTF-8 check of the whole file fail, so only the
    // declaration can lead to page 65001.
    const std::string body = "<p>caf\xE9 \xC3\xA9t\xC3\xA9</p>";
    // Three of the heads put the declaration where a look at the start misses it. The 1200 spaces
    // in the script push it away from the start in the third; the fourth is the control case that
    // is recognised early. All four must end in the same page with the same notice.
    const std::string heads[] = {
        "<head><meta charset=\"utf-8\"></head><body>",
        "<!-- made by hand --><!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body>",
        "<!DOCTYPE html><html><head><script>" + std::string(1200, ' ') + "</script><meta charset=utf-8></head>",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>",  // seen at the start already
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head.substr(0, 40));
        FileDocument page(folder_, "page.htm", head + body);
        ModalReplyScript replies;
        replies.reply(kIdOk);
        ASSERT_EQ(loadDocumentFile(&page.document, page.document.path, page.document.editDocument, -1), 0);
        EXPECT_EQ(page.document.editDocument->codePage(), 65001);
        EXPECT_NE(page.document.editDocument->text().find(u"caf\uFFFD \u00E9t\u00E9"), std::u16string::npos);
        ASSERT_EQ(replies.shown().size(), 1u) << "told on opening";
        EXPECT_NE(replies.shown()[0].text.find(u"replacement characters"), std::u16string::npos);
        replies.reply(kIdNo);
        EXPECT_EQ(page.document.save(), kSaveDocumentCancelled);
        EXPECT_EQ(readBytes(page.file), head + body);
    }
    // Without a declaration, bytes that are not all UTF-8 stay in the ANSI page.
    FileDocument undeclared(folder_, "other.htm", "<head></head><p>caf\xE9 \xC3\xA9</p>");
    fileinfoclass& document = undeclared.document;
    ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, -1), 0);
    EXPECT_EQ(document.editDocument->codePage(), 0);
}

TEST_F(DocumentIo, SavesInTheChosenEncodingAndLineBreak) {
    struct Case {
        const char* label;
        std::u16string text;
        int editorCodePage;
        std::int32_t codePage;
        bool bom;
        std::int32_t saveFormat;
        std::string bytes;
        std::uint32_t bomKind;  ///< 99: left as it was
    };
    // The formats give CR LF for 1 and 7, LF for 2 and CR for 3. In the third case the mixed
    // breaks of "a\r\nb\rc\n" all become a single LF. The second case asks for a mark but saves in
    // 28592, which has none, so no mark is written and the kind becomes 0.
    const Case cases[] = {
        {"-1 without a declaration keeps the editor's code page", u"\u00E9\r\nx", 1252, -1, false, 1, "\xE9\r\nx",
         99},
        {"-1 takes the declared charset", u"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\u0142", 65001, -1, true,
         1, "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>\xB3", 0},
        {"UTF-8 with a mark, LF", u"a\r\nb\rc\n", 1252, 65001, true, 2, "\xEF\xBB\xBF" "a\nb\nc\n", 1},
        {"UTF-16 LE with a mark, CR", u"a\nb", 65001, 1200, true, 3, "\xFF\xFE" "a\0\r\0b\0"s, 4},
        {"UTF-16 BE without a mark, CR LF", u"a\nb", 65001, 1201, false, 7, "\0a\0\r\0\n\0b"s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prg->editorConfig->SaveFileFormat = c.saveFormat;
        fileinfoclass document;
        document.editDocument->setText(c.text);
        document.editDocument->setCodePage(c.editorCodePage);
        // 99 is a value no save sets, so a kind that was set to 0 can be told from one that was
        // left alone. Only the first case, where no new page is chosen, leaves it.
        document.bomKind = 99;
        const StrStoreW target = nameOf(folder_.file("out.txt"));
        ASSERT_EQ(saveDocument(&document, &target, c.codePage, c.bom, 0), 0);
        EXPECT_EQ(readBytes(folder_.file("out.txt")), c.bytes);
        EXPECT_EQ(document.bomKind, c.bomKind);
        EXPECT_EQ(document.editDocument->text(), c.text);  // the breaks change in the file only
    }
}

TEST_F(DocumentIo, ASuccessfulSaveMarksSavedAndEndsBrowserSource) {
    fileinfoclass document;
    // The document starts as browser source with both marks of that state set, so the checks after
    // the save show that it really ends the state and do not just find it unset.
    document.setWebBrowserSource(true);
    document.flags |= fileinfoclass::kDetachedBrowserSource;
    document.editDocument->setText(u"<p>x</p>");
    const StrStoreW target = nameOf(folder_.file("page.html"));
    ASSERT_EQ(saveDocument(&document, &target, 65001, false, 0), 0);
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.isBrowserSource());
    EXPECT_FALSE(document.flags & fileinfoclass::kDetachedBrowserSource);
    EXPECT_EQ(document.fileTimeKnown, 1);
    // "<p>x</p>" is 8 bytes in UTF-8 without a mark. A mark written by mistake would make it 11.
    EXPECT_EQ(document.fileSize, 8u);
}

TEST_F(DocumentIo, AFailedSaveLeavesTheDocumentModifiedAndTheFileWhole) {
    fileinfoclass document;
    document.editDocument->setText(u"new");
    ASSERT_TRUE(document.isModified());
    const StrStoreW missing = nameOf(folder_.file("no/such/folder/a.txt"));
    // The parent folders do not exist, so the write fails before there is a file. The document
    // must still count as modified and have no file time, or closing it would lose the text
    // without a question.
    EXPECT_EQ(saveDocument(&document, &missing, 65001, false, 0), -1);
    EXPECT_FALSE(document.lastError.isEmpty());
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(document.fileTimeKnown, 0);

    // A target that is a folder cannot be replaced: it stays, and so does an old file beside it.
    writeBytes(folder_.file("old.txt"), "old");
    fs::create_directory(folder_.file("dir"));
    const StrStoreW dir = nameOf(folder_.file("dir"));
    EXPECT_EQ(saveDocument(&document, &dir, 65001, false, 0), -1);
    EXPECT_TRUE(fs::is_directory(folder_.file("dir")));
    EXPECT_EQ(readBytes(folder_.file("old.txt")), "old");
    EXPECT_TRUE(document.isModified());

    const StrStoreW empty(u"");
    // An empty or null target gives -3 and a null document -2, both different from the -1 of a
    // write that was tried and failed. A null target is accepted only for a browser copy, which
    // picks its own name.
    EXPECT_EQ(saveDocument(&document, &empty, 65001, false, 0), -3);
    EXPECT_EQ(saveDocument(&document, nullptr, 65001, false, kSaveDocumentCopy), -3);
    EXPECT_EQ(saveDocument(nullptr, &missing, 65001, false, 0), -2);
}

TEST_F(DocumentIo, ASaveRemovesWhatACutShortSaveOfTheSameDocumentLeft) {
    FileDocument page(folder_, "page.htm", "<p>old</p>\n");
    FileDocument other(folder_, "other.htm", "<p>other</p>\n");
    // A save of each killed before its rename: each leaves a full copy of the unsaved text beside its file.
    for (const fs::path& file : {page.file, other.file}) {
        // The cut-off save runs in a child process, so that ending it abruptly does not end the
        // test. The exit code is 0 only if the copy was opened, which tells a failed set-up from a
        // failure of the clean-up under test.
        const ChildResult cut = runInChild([&] {
            auto* save = new SaveFile;  // never discarded: the process ends as a kill would end it
            if (save->open(file.string(), /*append=*/false) != 0) return 1;
            std::fputs("unsaved", save->stream());
            // _exit neither flushes the stdio buffers nor runs destructors. The flush puts the
            // text into the copy, and the skipped destructor is the point: nobody removes the
            // file, just as after a kill.
            std::fflush(save->stream());
            ::_exit(0);
        });
        ASSERT_EQ(cut.exitCode, 0) << cut;
    }
    // A name that begins like a left-over copy of page.htm but goes on with a dot where the copy
    // has "~". The clean-up must match the whole pattern, or it would delete a file of the user.
    writeBytes(folder_.file("~zol_page.htm.bak"), "user's");
    const auto copiesOf = [&](const std::string& name) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string entryName = entry.path().filename().string();
            if (entryName.starts_with("~zol_" + name + "~")) found.push_back(entryName);
        }
        return found;
    };
    ASSERT_EQ(copiesOf("page.htm").size(), 1u) << "the copy is named after its document";
    ASSERT_EQ(copiesOf("other.htm").size(), 1u);
    // The exact name is kept, not just the count, so the later comparison would also notice if the
    // copy of other.htm had been removed and replaced by a new one.
    const std::vector<std::string> otherCopy = copiesOf("other.htm");

    page.document.editDocument->setText(u"<p>new</p>\n");
    ASSERT_EQ(saveDocument(&page.document, &page.document.path, 65001, false, 0), 0);
    EXPECT_EQ(readBytes(page.file), "<p>new</p>\n");
    EXPECT_TRUE(copiesOf("page.htm").empty());
    EXPECT_EQ(copiesOf("other.htm"), otherCopy) << "another document's copy waits for that document's save";
    EXPECT_EQ(readBytes(folder_.file("~zol_page.htm.bak")), "user's");
    EXPECT_EQ(readBytes(other.file), "<p>other</p>\n");
}

TEST_F(DocumentIo, SaveTakesTheSaveEncodingAsTheCurrentOne) {
    fileinfoclass document;
    document.editDocument->setText(u"\u00E9");
    document.path = nameOf(folder_.file("a.txt"));
    // The 0 sets only the save encoding; the current one still has its initial values. After the
    // save both must agree, because the file on disk is now in that encoding.
    document.setEncoding(65001, true, 0);
    ASSERT_EQ(document.save(), 0);
    EXPECT_EQ(readBytes(folder_.file("a.txt")), "\xEF\xBB\xBF\xC3\xA9");
    EXPECT_EQ(document.codePage, 65001);
    EXPECT_EQ(document.hasBom, 1);
}

TEST_F(DocumentIo, ACopyLeavesTheDocumentAsItWas) {
    fileinfoclass document;
    document.editDocument->setText(u"\u00E9");
    document.path.setString(u"/somewhere/own.txt");
    // The editor's page is noted before the copies are made. Two copies in different encodings
    // follow, UTF-8 and 1252, and neither may leave its page behind in the editor, as the next
    // ordinary save would then use it.
    const int ownCodePage = document.editDocument->codePage();
    const StrStoreW target = nameOf(folder_.file("copy.txt"));
    ASSERT_EQ(saveDocument(&document, &target, -1, false, kSaveDocumentCopy), 0);
    EXPECT_EQ(readBytes(folder_.file("copy.txt")), "\xEF\xBB\xBF\xC3\xA9");  // negative: UTF-8 with a mark
    ASSERT_EQ(saveDocument(&document, &target, 1252, false, kSaveDocumentCopy), 0);
    EXPECT_EQ(readBytes(folder_.file("copy.txt")), "\xE9");
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(document.editDocument->codePage(), ownCodePage);  // the copy's encoding is not the document's
    EXPECT_EQ(document.path.toU16String(), u"/somewhere/own.txt");
    EXPECT_EQ(document.fileTimeKnown, 0);
}

TEST_F(DocumentIo, BrowserCopiesAreNumberedInThePrivatePreviewFolderAndReused) {
    const fs::path previews = pathOf(StrStoreW(browserCopyFolder().c_str()));
    ASSERT_FALSE(previews.empty());
    EXPECT_EQ(previews.parent_path(), pathOf(state().tempFolder));
    // Masking with all keeps just the nine permission bits, so the comparison says that the owner
    // has full access and that group and others have none.
    EXPECT_EQ(fs::status(previews).permissions() & fs::perms::all, fs::perms::owner_all);
    struct Case {
        const char* label;
        std::vector<const char*> foreign;  ///< copies of other documents named page.html already there
        const char* copy;
    };
    // The free name comes first, then a number is added before the file name and counted up from
    // 1: with the plain name and "wb1" taken, the copy becomes "~zol_wb2_page.html".
    const Case cases[] = {
        {"free", {}, "~zol_wb_page.html"},
        {"taken once", {"~zol_wb_page.html"}, "~zol_wb1_page.html"},
        {"taken twice", {"~zol_wb_page.html", "~zol_wb1_page.html"}, "~zol_wb2_page.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        ASSERT_TRUE(folder.ok());
        for (const char* name : c.foreign) writeBytes(previews / name, "foreign");
        {
            // The document lives in an inner block, so that its destructor has run by the time the
            // test checks that the copy is gone.
            FileDocument page(folder, "page.html", "");
            page.document.editDocument->setText(u"<p>\u00E9</p>");
            std::string base = "<base href=\"file://" + folder.path().string() + "/\" />";
            for (int round = 0; round < 2; ++round) {  // a second preview reuses the document's own copy
                ASSERT_EQ(saveDocument(&page.document, nullptr, -1, false, kSaveBrowserCopy), 0);
                // In the second round the copy from the first is already there. It must be
                // recognised as the document's own and overwritten, not treated as taken, or each
                // preview would add another numbered file.
                EXPECT_EQ(pathOf(page.document.browserCopyName), previews / c.copy);
                // Its relative links still resolve in the document's folder.
                EXPECT_EQ(readBytes(previews / c.copy), "\xEF\xBB\xBF" + base + "<p>\xC3\xA9</p>");
            }
            EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
                << "nothing is written beside the document";
            for (const char* name : c.foreign) EXPECT_EQ(readBytes(previews / name), "foreign");
            // Writing a preview is not a save: the document still has unsaved changes and must go
            // on saying so.
            EXPECT_TRUE(page.document.isModified());
        }
        EXPECT_FALSE(fs::exists(previews / c.copy));  // the document takes its copy along
        // The preview folder is shared by the cases, so the planted files are removed here. Left
        // behind, they would shift the numbers the next case expects.
        for (const char* name : c.foreign) fs::remove(previews / name);
    }
}

// Maps whatever it is given to one fixed address. The string is a literal with static storage, so
// the pointer stays valid after the call returns.
const char16_t* mapToServer(std::int32_t, const char16_t*) { return u"http://localhost/page.html"; }

TEST_F(DocumentIo, ServedThroughPathMappingTheCopyStaysBesideTheDocumentWithoutABase) {
    prg->interfaceSettings->Flags5 |= interfaceclass::kFlags5PathMapping | interfaceclass::kFlags5MapNavigatedUrlOnly;
    engineEntryPoints().ZOLGetString5W = &mapToServer;  // a rule maps the document's folder
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    {
        FileDocument page(folder, "page.html", "");
        page.document.editDocument->setText(u"<p>x</p>");
        ASSERT_EQ(saveDocument(&page.document, nullptr, 65001, false, kSaveBrowserCopy), 0);
        // A server finds the copy only if it lies in the mapped folder. There its relative links
        // resolve by themselves, so the copy holds the plain text without a base element.
        EXPECT_EQ(pathOf(page.document.browserCopyName), folder.file("~zol_wb_page.html"));
        EXPECT_EQ(readBytes(folder.file("~zol_wb_page.html")), "<p>x</p>");
    }
    // The two flags are switched off again by hand, while the fake entry point is reset by the
    // fixture's teardown.
    prg->interfaceSettings->Flags5 &= ~(interfaceclass::kFlags5PathMapping | interfaceclass::kFlags5MapNavigatedUrlOnly);
}

TEST_F(DocumentIo, BrowserCopiesOfUntitledDocumentsStayInThePrivateFolder) {
    fileinfoclass document;
    document.editDocument->setText(u"x");
    ASSERT_EQ(saveDocument(&document, nullptr, 65001, false, kSaveBrowserCopy), 0);
    const fs::path copy = pathOf(document.browserCopyName);
    // The copy lies one folder below the private temporary folder, hence the parent of the parent.
    // An untitled document has no folder of its own, so there is no other place the copy could
    // belong to.
    EXPECT_EQ(copy.parent_path().parent_path(), pathOf(state().tempFolder));
    EXPECT_EQ(copy.filename().string().rfind("~zol_wb_", 0), 0u);
    EXPECT_EQ(readBytes(copy), "x");
    EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DocumentIo, ALinkAtTheBrowserCopysNameIsReplacedNotFollowed) {
    writeBytes(folder_.file("victim.txt"), "victim");
    // Opening the link for writing would truncate and overwrite victim.txt. The save has to put a
    // new file at the name instead, which leaves the link's target alone.
    fs::create_symlink(folder_.file("victim.txt"), folder_.file("copy.html"));
    fileinfoclass document;
    document.editDocument->setText(u"x");
    const StrStoreW target = nameOf(folder_.file("copy.html"));
    ASSERT_EQ(saveDocument(&document, &target, 65001, false, kSaveBrowserCopy), 0);
    EXPECT_EQ(readBytes(folder_.file("victim.txt")), "victim");
    EXPECT_FALSE(fs::is_symlink(folder_.file("copy.html")));
    EXPECT_EQ(readBytes(folder_.file("copy.html")), "x");
    // No temporary copy is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 2);
}

TEST(DocumentSaveDialog, AFailedCopyShowsTheSaveError) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    TZOLQEForm form;
    ModalReplyScript replies;
    replies.reply(0);
    fileinfoclass document;
    document.editDocument->setText(u"x");
    const StrStoreW target = nameOf(folder.file("none/copy.txt"));
    EXPECT_EQ(saveDocument(&document, &target, 65001, false, kSaveDocumentCopy), -1);
    ASSERT_EQ(replies.shown().size(), 1u);
    const ModalDialogRecord& shown = replies.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Save Failed");
    EXPECT_EQ(shown.instruction, u"Can't save.");
    // Only the fixed start of the message is compared. What follows "More info: " is the reason
    // for the failure and may vary with the system, so the test merely asks that there is one.
    const std::u16string expected = u"Error saving \"" + target.toU16String() + u"\".\n\nMore info: ";
    EXPECT_EQ(shown.text.substr(0, expected.size()), expected);
    EXPECT_GT(shown.text.size(), expected.size());
}

// Without the private temporary folder the browser's copy has no folder: the save says why in the private
// folder's own sentence, once, as the preview writes its copy again on every refresh.
TEST(DocumentSaveDialog, ABrowserCopyWithoutItsFolderSaysWhyOnce) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // Points TMPDIR at a folder that does not exist and cannot be created under /proc, so the
    // private folder is unavailable even when the tests run as root.
    EnvGuard noTemp{"TMPDIR", "/proc/no-such-folder"};
    std::u16string problem;
    // Checks the set-up itself: if a private folder could still be made, the saves below would
    // succeed and the test would say nothing. The sentence stored in problem is then the text the
    // dialog must show.
    ASSERT_EQ(privateTempFolder(problem), u"");
    ASSERT_FALSE(problem.empty());
    TZOLQEForm form;
    ModalReplyScript replies;
    replies.reply(0);
    FileDocument page(folder, "page.html", "<p>x</p>");
    page.document.editDocument->setText(u"<p>x</p>");
    fileinfoclass untitled;
    untitled.editDocument->setText(u"<p>y</p>");
    // Two documents, with the first one tried again at the end. All three saves return -3, but
    // only one dialog appears, so the message is limited to once for the program and not once for
    // each document.
    for (fileinfoclass* document : {&page.document, &untitled, &page.document}) {
        EXPECT_EQ(saveDocument(document, nullptr, 65001, false, kSaveBrowserCopy), -3);
    }
    ASSERT_EQ(replies.shown().size(), 1u);
    EXPECT_EQ(replies.shown()[0].caption, u"Zolvane: Save Failed");
    EXPECT_EQ(replies.shown()[0].text, problem);
}

// ---- reloading ----------------------------------------------------------------------------------------------------

TEST_F(DocumentIo, ReloadTakesTheFilesEncodingAndDetectsAgainOnlyOnce) {
    FileDocument page(folder_, "page.html", "<html><meta charset=\"utf-8\">\xC3\xA9");
    fileinfoclass& document = page.document;
    document.editDocument->setText(u"edited");
    // The save encoding is set to a page that contradicts the declaration. With the detect flag
    // set the reload must ignore 1252 and find UTF-8; the later reload without the flag must obey
    // it.
    document.setEncoding(1252, false, 0);
    document.flags |= fileinfoclass::kDetectEncodingAgain;
    ASSERT_EQ(document.reload(document.path), 0);
    EXPECT_EQ(document.editDocument->text(), u"<html><meta charset=\"utf-8\">\u00E9");
    EXPECT_EQ(document.codePage, 65001);
    EXPECT_EQ(document.saveCodePage, 65001);
    EXPECT_FALSE(document.flags & fileinfoclass::kDetectEncodingAgain);
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.fileTimeKnown, 1);

    // The next reload reads in the save code page again.
    document.setEncoding(1252, false, 0);
    ASSERT_EQ(document.reload(document.path), 0);
    EXPECT_EQ(document.editDocument->text(), u"<html><meta charset=\"utf-8\">\u00C3\u00A9");
    EXPECT_EQ(document.codePage, 1252);

    EXPECT_EQ(document.reload(nameOf(folder_.file("gone.html"))), -1);
    // Without a web request reloadFromWeb falls back to the document's own file: 1 when that was
    // read, -1 when it is gone. The test of downloads below adds 2 for a page fetched, -2 for a
    // failed fetch and 0 for a document with neither source.
    EXPECT_EQ(document.reloadFromWeb(), 1);
    fs::remove(page.file);
    EXPECT_EQ(document.reloadFromWeb(), -1);
}

TEST_F(DocumentIo, ReloadingBrowserSourceDropsItsResult) {
    // The result handle 4 used below is made up, so releasing it has to go to a fake that does
    // nothing.
    engineEntryPoints().ZOLFreeHandle = &freeHandle;
    for (const bool browserSource : {false, true}) {
        SCOPED_TRACE(browserSource);
        FileDocument page(folder_, "source.html", "<p>");
        page.document.setWebBrowserSource(browserSource);
        // The handle has to be set before the reload, as the test is about what becomes of it: an
        // ordinary file keeps its result, and browser source loses it because the result belonged
        // to the text that was replaced.
        page.document.setResultHandle(4, 0);
        ASSERT_EQ(page.document.reload(page.document.path), 0);
        EXPECT_EQ(page.document.isChecked(), !browserSource);
        // Lets go of the made-up handle in the case that kept it, while the fake is still
        // installed.
        page.document.clearResults(1);
    }
}

TEST_F(DocumentIo, ReloadFromTheWebDownloadsIntoThePrivateFolder) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html; charset=iso-8859-2"};
    page.body = "<p>\xB3</p>";
    server.route("/page.html", page);
    LoopbackRoute missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "gone";
    server.route("/missing.html", missing);

    fileinfoclass document;
    // No charset is given with the request, so the 28592 found afterwards must have come from the
    // reply.
    giveRequest(document, server.url("/page.html"), nullptr);
    ASSERT_EQ(document.reloadFromWeb(), 2);
    EXPECT_EQ(document.editDocument->text(), u"<p>\u0142</p>");
    EXPECT_EQ(document.saveCodePage, 28592);
    EXPECT_EQ(document.codePage, 28592);
    // The download has a name of its own in the private folder, and is gone afterwards; the response's header
    // lines stay with the request for the engine jobs.
    const fs::path download = pathOf(document.webRequest->localPath);
    EXPECT_EQ(download.parent_path(), pathOf(state().tempFolder));
    EXPECT_TRUE(download.filename().string().starts_with("ZOLReloadFromWeb-"));
    EXPECT_FALSE(fs::exists(download));
    EXPECT_TRUE(document.webRequest->state & fileinfoextraclass::kStateModalWait);
    ASSERT_NE(document.webRequest->headerLines, nullptr);
    // At least two lines: the status line, which comes first, and the Content-Type header the
    // route sends. The server may add others, so the exact number is left open.
    ASSERT_GE(document.webRequest->headerLines->getLineCount(), 2u);
    EXPECT_EQ(std::u16string(document.webRequest->headerLines->getLine(0)), u"HTTP/1.1 200 OK");
    // A second reload makes another name: no fixed name another program could have taken.
    ASSERT_EQ(document.reloadFromWeb(), 2);
    EXPECT_NE(pathOf(document.webRequest->localPath), download);

    // A failed download is a failure with its message, and the text stays.
    ModalReplyScript replies;
    replies.reply(kIdOk);
    fileinfoclass failing;
    failing.editDocument->setText(u"kept");
    giveRequest(failing, server.url("/missing.html"), nullptr);
    // The server does send a body with the 404. It must not be taken as the page: the old text
    // stays, and the downloaded file is removed as after a success.
    EXPECT_EQ(failing.reloadFromWeb(), -2);
    EXPECT_EQ(failing.editDocument->text(), u"kept");
    EXPECT_FALSE(fs::exists(pathOf(failing.webRequest->localPath)));
    ASSERT_EQ(replies.shown().size(), 1u);
    EXPECT_EQ(replies.shown()[0].instruction, u"Failed: 404 Not Found");

    fileinfoclass neither;
    EXPECT_EQ(neither.reloadFromWeb(), 0);
}

// ---- file time ----------------------------------------------------------------------------------------------------

TEST_F(DocumentIo, FileChangesOnDisk) {
    FileDocument page(folder_, "a.txt", "one");
    fileinfoclass& document = page.document;
    // Makes the document unmodified to start with, so that the later change to modified can only
    // come from checkFileChanged.
    document.editDocument->setSavePoint();
    EXPECT_EQ(document.checkFileChanged(0), -1);  // time not known yet
    document.setFileTime(document.path);
    ASSERT_EQ(document.fileTimeKnown, 1);
    EXPECT_EQ(document.fileSize, 3u);
    EXPECT_EQ(document.checkFileChanged(1), 0);
    // The length goes from 3 to 5, so the new version differs from the remembered one even if both
    // writes fall within the same tick of the file system's clock.
    writeBytes(page.file, "three");
    EXPECT_EQ(document.checkFileChanged(0), 1);
    document.setFileTime(document.path);

    fs::remove(page.file);
    EXPECT_EQ(document.checkFileChanged(0), 2);
    EXPECT_EQ(document.fileTimeKnown, 1);  // without option 1 nothing is forgotten
    EXPECT_FALSE(document.isModified());
    // Option 1 makes the check act on what it finds: with the file gone, the text exists only in
    // the editor, so the document becomes modified and the remembered time is dropped. With the
    // time dropped the next call returns 0, and the user is not told again.
    EXPECT_EQ(document.checkFileChanged(1), 2);
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(document.fileTimeKnown, 0);
    EXPECT_EQ(document.checkFileChanged(1), 0);  // told once

    document.setFileTime(document.path);  // a missing file clears the time
    EXPECT_EQ(document.fileTimeKnown, 0);
    document.hasFile = 0;
    EXPECT_EQ(document.checkFileChanged(1), 0);
}

// The time is taken by a stat: a pipe in the file's place never blocks, and a file its user may not read is still
// watched (its time kept, a later change seen).
TEST_F(DocumentIo, TheFileTimeNeedsNoOpen) {
    const std::string pipe = folder_.file("pipe.htm").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fileinfoclass onPipeDocument;
    onPipeDocument.hasFile = 1;
    onPipeDocument.path = nameOf(pipe);
    // Opening a pipe for reading waits until somebody writes to it. The call is made in a child
    // process with a time limit, so a version that opened the file would fail this test instead of
    // hanging the whole run.
    const ChildResult onPipe = runInChild(
        [&] {
            onPipeDocument.setFileTime(onPipeDocument.path);
            return onPipeDocument.fileTimeKnown == 0 && onPipeDocument.checkFileChanged(0) == -1 ? 0 : 1;
        },
        std::chrono::seconds(20));
    EXPECT_FALSE(onPipe.timedOut) << onPipe;
    EXPECT_EQ(onPipe.exitCode, 0) << onPipe;

    // Other users may list and enter the folder but, after the chmod below, not read the file. A
    // stat needs only the right to enter the folder, so the file's time and size can still be had.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    if (!otherUserCanLookIn(folder_.path().string())) GTEST_SKIP() << "needs root to act as another user";
    FileDocument page(folder_, "closed.htm", "one");
    ASSERT_EQ(::chmod(page.file.c_str(), 0600), 0);
    // The change of user is confined to a child process, so the rest of the run keeps its rights.
    // The exit codes tell the causes apart: 2 if the change of user failed, 3 if the file time was
    // not taken as expected.
    const ChildResult closed = runInChild([&] {
        if (!becomeOtherUser()) return 2;
        fileinfoclass& document = page.document;
        document.setFileTime(document.path);
        if (document.fileTimeKnown != 1 || document.fileSize != 3 || document.checkFileChanged(0) != 0) return 3;
        return 0;
    });
    EXPECT_EQ(closed.exitCode, 0) << closed;
}

// A bare name (an exported report's tab) has no file: nothing is read from the working folder, nothing watched.
TEST_F(DocumentIo, ABareNameIsNoFileToReloadOrWatch) {
    // The working folder belongs to the whole process. It is restored below before the remaining
    // checks; the checks in between are not fatal ones, so the restore is reached even if one of
    // them fails.
    const fs::path before = fs::current_path();
    fs::current_path(folder_.path());
    // A file of the same bare name lies in the working folder. Code that opened the name as a
    // relative path would succeed and replace "exported" with this text.
    writeBytes(folder_.file("messageexport.txt"), "from the working folder");
    fileinfoclass document;
    document.editDocument->setText(u"exported");
    document.hasFile = 1;
    document.path.setString(u"messageexport.txt");
    EXPECT_FALSE(document.hasOwnFile());
    EXPECT_FALSE(document.canReload());
    EXPECT_EQ(document.reloadFromWeb(), -1);
    EXPECT_EQ(document.checkFileChanged(1), 0);
    fs::current_path(before);
    EXPECT_EQ(document.editDocument->text(), u"exported");
    // The same file under its full path counts as the document's own, so it is the missing folder
    // in the name, and nothing about the file, that ruled it out before.
    document.path = nameOf(folder_.file("messageexport.txt"));
    EXPECT_TRUE(document.hasOwnFile());
    EXPECT_TRUE(document.canReload());
}

// ---- save dialog and content tests --------------------------------------------------------------------------------

TEST_F(DocumentIo, TheSaveDialogGetsTheFiltersAndTheTypesIndex) {
    interfaceclass& settings = *prg->interfaceSettings;
    // The filter text uses "|" between label and pattern, and the patterns mix ";" and ",". For
    // the dialog both separators become spaces, in the label too, and "*.*" becomes "*", since a
    // Qt pattern with a dot would leave out names that have no extension.
    settings.fileFilterText.setString(u"Web Files (*.htm;*.html)|*.htm;*.html|C Files (*.c,*.h)|*.c,*.h|All Files "
                                      u"(*.*)|*.*");
    // The indexes count from 1. The two settings point at different entries, so the selected
    // filter shows which setting a file type 1 with an .html path used: "Web Files" for 1, where 3
    // would have given "All Files".
    settings.htmlFilesFilterIndex = 1;
    settings.webFilesFilterIndex = 3;
    QFileDialog dialog;
    fileinfoclass document;
    document.fileType = 1;
    document.path.setString(u"/w/a.html");
    document.setSaveDialogFilter(&dialog);
    EXPECT_EQ(dialog.nameFilters(), (QStringList{QStringLiteral("Web Files (*.htm *.html)"),
                                                 QStringLiteral("C Files (*.c *.h)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("Web Files (*.htm *.html)"));
    // An index remembered by the document itself goes before the one from the settings.
    document.saveFilterIndex = 2;
    document.setSaveDialogFilter(&dialog);
    EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("C Files (*.c *.h)"));
    // A null dialog must be tolerated; reaching the end of the test is the check.
    document.setSaveDialogFilter(nullptr);
}

TEST(DocumentContent, StartsWithACssAtRule) {
    struct Case {
        std::u16string text;
        bool css;
    };
    // Blank lines and leading blanks are skipped and case is ignored, but only the first word of
    // the text counts: an @import on the second line does not make a script or a rule a style
    // sheet by this test. @keyframes shows that an at-sign alone is not enough.
    const Case cases[] = {{u"\n  \t@charset \"utf-8\";", true},
                          {u"@MEDIA print {}", true},
                          {u"@phonetic-alphabet x", true},
                          {u"@font-face {}", true},
                          {u"@keyframes x {}", false},
                          {u"Function f() {}\n@import url(a.css);", false},
                          {u"body {}\n@import url(a.css);", false},
                          {u"\n \n", false},
                          {u"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        fileinfoclass document;
        document.editDocument->setText(c.text);
        EXPECT_EQ(document.startsWithCssAtRule(), c.css);
    }
}

// ---- engine jobs and results --------------------------------------------------------------------------------------

TEST_F(DocumentIo, JobOptionsCarryTheEncodingFacts) {
    engineEntryPoints().ZOLSetInteger = &recordInteger;
    engineEntryPoints().ZOLSetFlag = &recordFlag;
    fileinfoclass document;
    document.saveCodePage = 1201;
    document.editDocument->setCodePage(1201);
    document.bomKind = 2;
    // Setting up the document may itself have reached the engine fakes, so the list is emptied
    // just before the one call whose entries are counted.
    jobCalls().clear();
    document.setJobOptions(7);
    ASSERT_EQ(jobCalls().size(), 3u);
    EXPECT_EQ(jobCalls()[0].id, 5008);
    EXPECT_EQ(jobCalls()[0].value, 1201);
    EXPECT_EQ(jobCalls()[1].id, 2000);
    // The flag is switched on while the editor's page is 1201 and comes through as 0, that is
    // switched off, for 1252 in the second half. It is sent in both cases, so a job does not keep
    // the state of an earlier one.
    EXPECT_EQ(jobCalls()[1].value, 0x800000);
    EXPECT_EQ(jobCalls()[2].id, 5013);
    EXPECT_EQ(jobCalls()[2].value, 2);

    document.saveCodePage = -1;
    document.editDocument->setCodePage(1252);
    document.bomKind = 0;
    jobCalls().clear();
    document.setJobOptions(7);
    // One call fewer than before: with a mark kind of 0 the third setting, 5013, is not sent at
    // all.
    ASSERT_EQ(jobCalls().size(), 2u);
    EXPECT_EQ(jobCalls()[0].value, -1);  // automatic
    EXPECT_EQ(jobCalls()[1].value, 0);
    jobCalls().clear();
    // A negative handle stands for no job, so nothing may be passed to the engine.
    document.setJobOptions(-1);
    EXPECT_TRUE(jobCalls().empty());
}

TEST_F(DocumentIo, TheStructureTextIsBuiltOncePerResult) {
    engineEntryPoints().ZOLGetIntegerEZ = &structureCount;
    engineEntryPoints().ZOLGetString2W = &structureLine;
    fileinfoclass document;
    document.editDocument->setText(u"kept");
    // setText leaves the document modified. The save point clears that, so the checks below see
    // only what setTextFromEngine does to the state.
    document.editDocument->setSavePoint();
    document.setTextFromEngine(5, fileinfoclass::kEngineTextKeep | fileinfoclass::kEngineTextStructure);
    ASSERT_NE(document.structureDocument, nullptr);
    // The three lines "html", "" and "  body" are joined with one break between them: the empty
    // one gives two breaks in a row, the indentation stays, and no break follows the last line.
    EXPECT_EQ(document.structureDocument->text(), u"html\n\n  body");
    EXPECT_EQ(document.editDocument->text(), u"kept");
    EXPECT_FALSE(document.isModified());
    // The pointer is kept to compare identity, not content. A rebuilt structure would have the
    // same text, so only the same object shows that the second call used the one already made.
    const EditDocument* built = document.structureDocument;
    document.setTextFromEngine(5, fileinfoclass::kEngineTextKeep | fileinfoclass::kEngineTextStructure |
                                      fileinfoclass::kEngineTextModified);
    EXPECT_EQ(document.structureDocument, built);
    // The flag for modified text has to take effect even though the structure was not built again,
    // so the early way out for an existing structure must not skip it.
    EXPECT_TRUE(document.isModified());
}
