// fileinfoclass_charset_test.cpp - tests of the charset a document's file or text declares: reading a file in it,
// telling of a charset that cannot be read, finding the declaration in the text and rewriting it.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "editor/editorfunctions.h"
#include "platform/base/codepage.h"
#include "platform/edit/editdocument.h"
#include "support/filestorew.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

StrStoreW nameOf(const fs::path& path) { return StrStoreW(utf8ToUtf16(path.string()).c_str()); }

std::string encoded(int codePage, std::u16string_view text) {
    const auto count = static_cast<std::int64_t>(text.size());
    std::string bytes(static_cast<std::size_t>(kxWideToMultiByte(codePage, text.data(), count, nullptr, 0)), '\0');
    kxWideToMultiByte(codePage, text.data(), count, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

/// The three ways a page declares its charset, around a label.
struct DeclarationForm {
    const char* name;
    const char* before;
    const char* after;
};
constexpr DeclarationForm kForms[] = {
    {"meta charset", "<!DOCTYPE html>\n<html><head><meta charset=\"", "\"></head>\n<p>"},
    {"http-equiv", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=", "\"></head>\n<p>"},
    {"XML declaration", "<?xml version=\"1.0\" encoding=\"", "\"?>\n<html><p>"},
};

/// What a load finds for a declaration: the code page read, or the name left unread.
struct Loaded {
    int codePage;
    std::u16string text;
    std::u16string unread;
};

Loaded loadDeclaring(const TempFolder& folder, const DeclarationForm& form, const std::string& label,
                     const std::string& body) {
    const fs::path file = folder.file("page.html");
    writeBytes(file, form.before + label + form.after + body);
    fileinfoclass document;
    EXPECT_EQ(loadDocumentFile(&document, nameOf(file), document.editDocument, -1), 0);
    return {document.editDocument->codePage(), document.editDocument->text(), document.unreadCharset};
}

}  // namespace

// A page is read in the encoding it declares under any label browsers read for an encoding the editor offers,
// in each form of declaration.
TEST(DocumentCharsets, APageIsReadInTheEncodingItsDeclarationNames) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* label;
        int codePage;
        const char16_t* sample;
    };
    const Case kCases[] = {
        {"euc-jp", 51932, u"\u3053\u3093\u306B\u3061\u306F"},
        {"x-euc-jp", 51932, u"\u65E5\u672C\u8A9E"},
        {"euc-kr", 949, u"\uD55C\uAD6D\uC5B4"},
        {"ks_c_5601-1987", 949, u"\uC548\uB155"},
        {"gb2312", 936, u"\u4E2D\u6587"},
        {"GBK", 936, u"\u7B80\u4F53"},
        {"big5", 950, u"\u7E41\u9AD4"},
        {"koi8-r", 20866, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"windows-1254", 1254, u"T\u00FCrk\u00E7e \u011F\u0131\u015F"},
        {"windows-1255", 1255, u"\u05E9\u05DC\u05D5\u05DD"},
        {"windows-1256", 1256, u"\u0645\u0631\u062D\u0628\u0627"},
        {"latin1", 1252, u"Caf\u00E9 \u20AC"},  // the euro sign: read as Windows-1252, as browsers read it
        {"sjis", 932, u"\u30AB\u30BF\u30AB\u30CA"},
        {"l9", 28605, u"\u20AC \u0153"},
        {"cp1250", 1250, u"\u0141\u00F3d\u017A"},
        {"utf8", 65001, u"\u00E9\u20AC"},
    };
    for (const DeclarationForm& form : kForms) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(form.name) + ", " + c.label);
            const std::string body = encoded(c.codePage, c.sample);
            ASSERT_FALSE(body.empty());
            const Loaded loaded = loadDeclaring(folder, form, c.label, body);
            EXPECT_EQ(loaded.codePage, c.codePage);
            EXPECT_EQ(loaded.text, utf8ToUtf16(std::string(form.before) + c.label + form.after) + c.sample);
            EXPECT_TRUE(loaded.unread.empty());
        }
    }
}

// A charset the program cannot read is kept by name, the text read as if nothing were declared, and said so; a
// load that finds no such name forgets it.
TEST(DocumentCharsets, ACharsetThatCannotBeReadIsNamed) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    loadEditorEncodings();
    for (const DeclarationForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const Loaded loaded = loadDeclaring(folder, form, "x-made-up", "caf\xE9");
        EXPECT_EQ(loaded.codePage, kCodePageAnsi);
        EXPECT_EQ(loaded.unread, u"x-made-up");
    }

    const fs::path file = folder.file("page.html");
    writeBytes(file, "<!DOCTYPE html>\n<meta charset=\"x-made-up\">caf\xE9");
    fileinfoclass document;
    ASSERT_EQ(loadDocumentFile(&document, nameOf(file), document.editDocument, -1), 0);
    EXPECT_EQ(document.unreadCharsetNotice(),
              u" Its declared charset \"x-made-up\" is not one Zolvane can read, so it was read as Western European "
              u"(Windows-1252); use File > Open with Encoding to read it in another encoding.");
    // Read in a page the user chose, nothing is left unread.
    ASSERT_EQ(loadDocumentFile(&document, nameOf(file), document.editDocument, 28591), 0);
    EXPECT_TRUE(document.unreadCharset.empty());
    EXPECT_TRUE(document.unreadCharsetNotice().empty());
    writeBytes(file, "<!DOCTYPE html>\n<meta charset=\"x-made-up\">caf\xC3\xA9");
    ASSERT_EQ(loadDocumentFile(&document, nameOf(file), document.editDocument, -1), 0);
    EXPECT_EQ(document.editDocument->codePage(), kCodePageUtf8);  // well-formed UTF-8 is still read as such
    EXPECT_EQ(document.unreadCharset, u"x-made-up");
    writeBytes(file, "<!DOCTYPE html>\n<p>caf\xE9");
    ASSERT_EQ(loadDocumentFile(&document, nameOf(file), document.editDocument, -1), 0);
    EXPECT_TRUE(document.unreadCharset.empty());
}

// A page the user chose the encoding of is reloaded in it, though neither its bytes nor a declaration name it;
// a page read in the encoding found in it is looked at afresh.
TEST(DocumentCharsets, AReloadKeepsTheEncodingTheUserChose) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::u16string japanese = u"<p>\u3053\u3093\u306B\u3061\u306F</p>";
    const fs::path file = folder.file("page.html");
    writeBytes(file, encoded(51932, japanese));
    fileinfoclass document;
    document.hasFile = 1;
    document.path = nameOf(file);
    ASSERT_EQ(loadDocumentFile(&document, document.path, document.editDocument, 51932), 0);
    EXPECT_TRUE(document.flags & fileinfoclass::kEncodingGiven);
    ASSERT_EQ(document.reload(document.path), 0);
    EXPECT_EQ(document.editDocument->text(), japanese);
    EXPECT_EQ(document.saveCodePage, 51932);

    fileinfoclass detected;
    detected.hasFile = 1;
    detected.path = nameOf(file);
    ASSERT_EQ(loadDocumentFile(&detected, detected.path, detected.editDocument, -1), 0);
    EXPECT_FALSE(detected.flags & fileinfoclass::kEncodingGiven);
    writeBytes(file, "<!DOCTYPE html>\n<meta charset=\"euc-jp\">" + encoded(51932, japanese));
    ASSERT_EQ(detected.reload(detected.path), 0);
    EXPECT_EQ(detected.editDocument->codePage(), 51932);
}

// The declaration in the text is found where a reopening finds it, and rewritten as one undo step.
TEST(DocumentCharsets, TheDeclarationInTheTextIsFoundAndRewritten) {
    struct Case {
        const char16_t* text;
        const char16_t* name;  ///< null: nothing declared
        int codePage;
        int kind;
        const char16_t* asUtf8;  ///< the text declaring UTF-8
    };
    const Case kCases[] = {
        {u"<!DOCTYPE html>\n<meta charset=\"ISO-8859-1\"><p>\u00E9", u"ISO-8859-1", 28591, kDeclaredInMeta,
         u"<!DOCTYPE html>\n<meta charset=\"utf-8\"><p>\u00E9"},
        {u"<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">", u"koi8-r", 20866,
         kDeclaredInMeta, u"<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
        {u"  <?xml version=\"1.0\" encoding=\"x-made-up\"?>\n<p/>", u"x-made-up", -1, kDeclaredInXml,
         u"  <?xml version=\"1.0\" encoding=\"utf-8\"?>\n<p/>"},
        {u"@charset \"windows-1256\";\nbody {}", u"windows-1256", 1256, kDeclaredInStyleSheet,
         u"@charset \"utf-8\";\nbody {}"},
        // Characters beyond ASCII before the name keep its place in UTF-16 units.
        {u"<html><title>\U0001F600\u00E9</title><meta charset=gbk>", u"gbk", 936, kDeclaredInMeta,
         u"<html><title>\U0001F600\u00E9</title><meta charset=utf-8>"},
        {u"<html><p>no declaration</p>", nullptr, -1, 0, nullptr},
        {u"<div><meta charset=\"utf-8\">", nullptr, -1, 0, nullptr},  // no page start: a reopening looks for none
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        fileinfoclass document;
        document.editDocument->setText(c.text);
        document.editDocument->setSavePoint();
        const auto declared = document.declaredCharset();
        if (!c.name) {
            EXPECT_FALSE(declared.has_value());
            EXPECT_FALSE(document.declareCharset(kCodePageUtf8));
            EXPECT_FALSE(document.editDocument->isModified());
            continue;
        }
        ASSERT_TRUE(declared.has_value());
        EXPECT_EQ(declared->name, c.name);
        EXPECT_EQ(declared->codePage, c.codePage);
        EXPECT_EQ(declared->kind, c.kind);
        ASSERT_TRUE(document.declareCharset(kCodePageUtf8));
        EXPECT_EQ(document.editDocument->text(), c.asUtf8);
        document.editDocument->undo();
        EXPECT_EQ(document.editDocument->text(), c.text);
        EXPECT_FALSE(document.editDocument->isModified());
    }
    // The ANSI page is written as Windows-1252; a page without a name changes nothing.
    fileinfoclass document;
    document.editDocument->setText(u"<html><meta charset=utf-8>");
    ASSERT_TRUE(document.declareCharset(kCodePageAnsi));
    EXPECT_EQ(document.editDocument->text(), u"<html><meta charset=windows-1252>");
    EXPECT_FALSE(document.declareCharset(37));
    EXPECT_EQ(document.editDocument->text(), u"<html><meta charset=windows-1252>");
}
