// filestorew_test.cpp - tests of the text held as lines: adding, line operations, sniffers, the cursor, and
// reading and writing files in their encodings.
#include "support/filestorew.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/filestoretest.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/stringtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

void fill(FileStoreW& store, std::initializer_list<std::u16string_view> lines) {
    for (auto line : lines) store.addTextCopy(line, 0);
}

std::u16string errorText(FileStoreW& store) {
    return store.errors ? store.errors->getErrorText().toU16String() : u"(no error)";
}

using Lines = std::vector<std::u16string>;

}  // namespace

// ---- adding and line operations ------------------------------------------------------------------------------

TEST(FileStoreW, AddTextSplitsAtEveryKindOfBreak) {
    struct Case {
        std::u16string text;
        Lines lines;
    };
    const Case cases[] = {
        {u"a\r\nb\n\rc\r\rd", {u"a", u"b", u"c", u"", u"d"}},  // CR LF and LF CR are one break, CR CR two
        {u"\n", {u""}},
        {u"", {u""}},
        {u"abc\n", {u"abc"}},
        {u"abc\n\n", {u"abc", u""}},
        {u"\r\nx", {u"", u"x"}},
        {std::u16string(u"a\0b\n\0", 5), {std::u16string(u"a\0b", 3), std::u16string(u"\0", 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        FileStoreW store;
        store.addTextCopy(c.text, 0);
        EXPECT_EQ(linesOf(store), c.lines);
        EXPECT_EQ(store.numbers[FileStoreW::kLastLineOpen], 0);
    }
    FileStoreW store;
    StrStoreW* none = nullptr;
    store.addText(none, 0);
    EXPECT_EQ(linesOf(store), Lines{u""});
}

TEST(FileStoreW, OpenLastLineIsContinued) {
    FileStoreW store;
    store.addTextCopy(u"x", FileStoreW::kAddOpenUnlessLF);
    EXPECT_EQ(store.getLineCount(), 0u) << "an open last line is not counted";
    store.addTextCopy(u"y\n", FileStoreW::kAddJoinWithSpace);
    EXPECT_EQ(linesOf(store), Lines{u"x y"});

    store.addTextCopy(u"p", FileStoreW::kAddLeaveOpen);
    store.addTextCopy(u"q\nr", FileStoreW::kAddLeaveOpen);
    store.addTextCopy(u"s", FileStoreW::kAddCloseOpenLine);
    EXPECT_EQ(linesOf(store), (Lines{u"x y", u"pq", u"r", u"s"}));

    StrStoreW* taken = new StrStoreW(u"t");
    store.addText(taken, 0);
    EXPECT_EQ(taken, nullptr) << "the store owns the text";

    // An open flag on a store without lines must not lose the text.
    FileStoreW empty;
    empty.numbers[FileStoreW::kLastLineOpen] = 1;
    empty.addTextCopy(u"kept\nnext", 0);
    EXPECT_EQ(linesOf(empty), (Lines{u"kept", u"next"}));
}

TEST(FileStoreW, AddTextDecodesReferencesOnRequest) {
    FileStoreW store;
    store.addTextCopy(u"&lt;a&gt; &amp;amp;\n&quot;", FileStoreW::kAddUnescapeBasic);
    store.addTextCopy(u"&#65;&amp;lt;", FileStoreW::kAddDecodeEntities | FileStoreW::kAddUnescapeBasic);
    EXPECT_EQ(linesOf(store), (Lines{u"<a> &amp;", u"&quot;", u"A&lt;"}));
}

TEST(FileStoreW, RemovingLines) {
    FileStoreW store;
    fill(store, {u"a", u"", u"a", u"", u"b", u"a"});
    EXPECT_EQ(store.removeDuplicateLines(), 2);
    EXPECT_EQ(linesOf(store), (Lines{u"a", u"", u"", u"b"})) << "empty lines stay";
    EXPECT_TRUE(store.removeLine(0));
    EXPECT_FALSE(store.removeLine(3));
    EXPECT_EQ(linesOf(store), (Lines{u"", u"", u"b"}));
}

TEST(FileStoreW, RemoveDuplicateLinesMatchesThePairwiseRule) {
    std::mt19937 random(7);
    std::vector<std::u16string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::u16string line(random() % 3, u'a');
        for (char16_t& c : line) c = static_cast<char16_t>(u'a' + random() % 4);
        if (random() % 50 == 0) line.push_back(0);  // a zero character makes a different line
        lines.push_back(line);
    }
    FileStoreW store;
    for (const auto& line : lines) store.addTextCopy(line, 0);
    // The rule as written: each non-empty line removes every later equal line.
    std::vector<std::u16string> expected;
    for (const auto& line : lines) {
        const bool earlier = std::find(expected.begin(), expected.end(), line) != expected.end();
        if (line.empty() || !earlier) expected.push_back(line);
    }
    EXPECT_EQ(store.removeDuplicateLines(), static_cast<int>(lines.size() - expected.size()));
    EXPECT_EQ(linesOf(store), expected);
}

TEST(FileStoreW, LineQueries) {
    FileStoreW store;
    fill(store, {u"b", u"A", u"a", u"B"});
    StrStoreW out(u"keep ");
    EXPECT_EQ(store.joinLines(out, 0), nullptr);
    EXPECT_EQ(out.toU16String(), u"b\nA\na\nB");
    const auto flags = FileStoreW::kJoinCRLF | FileStoreW::kJoinAppend | FileStoreW::kJoinReturnText;
    EXPECT_EQ(textOf(store.joinLines(out, flags)), u"b\nA\na\nBb\r\nA\r\na\r\nB");
    EXPECT_TRUE(store.hasLine(u"a"));
    EXPECT_FALSE(store.hasLine(u"ab"));
    EXPECT_FALSE(store.hasLine(nullptr));

    SpecificLocationW where;
    EXPECT_EQ(textOf(store.getLine(2, &where)), u"a");
    EXPECT_EQ(where, (SpecificLocationW{-1, 3, -1}));
    EXPECT_EQ(store.numbers[FileStoreW::kLastLineNumber], 3);
    EXPECT_EQ(textOf(store.currentLine), u"a");
    EXPECT_EQ(store.getLine(4), nullptr);

    EXPECT_EQ(store.replaceAll(u"a", u"xy"), 1);
    store.sortAscending();
    EXPECT_EQ(linesOf(store), (Lines{u"A", u"B", u"b", u"xy"}));
    store.sortDescending();
    EXPECT_EQ(linesOf(store), (Lines{u"xy", u"b", u"B", u"A"}));
    store.sortAscendingNoCase();
    EXPECT_EQ(store[0]->toU16String(), u"A");
    EXPECT_EQ(store[3]->toU16String(), u"xy");
    store.sortDescendingNoCase();
    EXPECT_EQ(store[0]->toU16String(), u"xy");

    FileStoreW blank;
    fill(blank, {u" \t", u"\f\r"});
    EXPECT_FALSE(blank.hasNonBlankLine());
    blank.addTextCopy(u"  x ", 0);
    EXPECT_TRUE(blank.hasNonBlankLine());
    blank.trimLines();
    EXPECT_EQ(blank[2]->toU16String(), u"x");
}

TEST(FileStoreW, AssignmentCopiesLinesAndFileState) {
    FileStoreW source;
    fill(source, {u"one", u"two"});
    source.codePage = 1201;
    source.writeBom = 0;
    source.fileName.setString(u"/x");
    source.text.setString(u"decoded");
    source.firstBreakKind = 2;
    source.sniffMode = 1;
    source.recordError(5, u"kept");
    FileStoreW target;
    fill(target, {u"old"});
    target = source;
    EXPECT_EQ(linesOf(target), (Lines{u"one", u"two"}));
    EXPECT_EQ(target.codePage, 1201);
    EXPECT_EQ(target.writeBom, 0);
    EXPECT_EQ(target.fileName.toU16String(), u"/x");
    EXPECT_EQ(target.text.toU16String(), u"decoded");
    EXPECT_EQ(target.firstBreakKind, 2u);
    EXPECT_EQ(target.sniffMode, 0) << "not copied";
    EXPECT_EQ(errorText(target), u"5: kept");

    target.clear();
    EXPECT_EQ(target.inarray, 0u);
    EXPECT_EQ(target.errors, nullptr);
    EXPECT_EQ(target.cursor, (SpecificLocationW{-1, 1, -1}));
    EXPECT_EQ(target.codePage, 0);
    EXPECT_EQ(target.writeBom, 1);
    EXPECT_TRUE(target.text.isEmpty());
}

// ---- sniffers and document kinds -----------------------------------------------------------------------------

TEST(FileStoreW, Sniffers) {
    struct Case {
        std::initializer_list<std::u16string_view> lines;
        bool styleSheet, html, scriptFunction, xmlDeclaration;
    };
    const Case cases[] = {
        {{u"", u"  @import url(x.css);"}, true, false, false, false},
        {{u"/* c */", u"<p>"}, true, false, false, false},
        {{u"body", u"{ color: red }"}, true, false, false, false},
        {{u"@mediafoo"}, true, false, false, false},  // a rule name is a prefix
        {{u"  Function f() {"}, false, false, true, false},
        {{u"x = 1;", u"function g()"}, false, false, true, false},
        {{u"<!DOCTYPE html>", u"{"}, false, true, false, false},
        {{u"", u" ", u"  <?xml version=\"1.0\"?>", u"<HTML>"}, false, true, false, true},
        {{u"<?XML version=\"1.0\"?>"}, false, false, false, false},
        {{u"plain", u"text"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        FileStoreW store;
        for (auto line : c.lines) store.addTextCopy(line, 0);
        SCOPED_TRACE(testing::PrintToString(linesOf(store)));
        EXPECT_EQ(store.looksLikeStyleSheet(), c.styleSheet);
        EXPECT_EQ(store.looksLikeHtml(), c.html);
        EXPECT_EQ(store.startsWithScriptFunction(), c.scriptFunction);
        EXPECT_EQ(store.startsWithXmlDeclaration(), c.xmlDeclaration);
    }

    bool decided = true;
    EXPECT_FALSE(FileStoreW::lineDecidesStyleSheet(u"  ", decided, FileStoreW::kStyleRuleAtStart));
    EXPECT_FALSE(decided);
    EXPECT_TRUE(FileStoreW::lineDecidesStyleSheet(u" @Charset \"x\";", decided, FileStoreW::kStyleRuleAtStart));
    EXPECT_TRUE(decided);
    EXPECT_FALSE(FileStoreW::lineDecidesStyleSheet(u"a { }", decided, FileStoreW::kStyleRuleAtStart));
    EXPECT_TRUE(decided) << "with the flag any other text decides against";
}

TEST(FileStoreW, DocumentKinds) {
    EXPECT_EQ(docKindFromExtension(u""), kDocKindNoExtension);
    EXPECT_EQ(docKindFromExtension(nullptr), kDocKindNoExtension);
    EXPECT_EQ(docKindFromExtension(u"HTM"), kDocKindHtml);
    EXPECT_EQ(docKindFromExtension(u"xhtml"), kDocKindHtml);
    EXPECT_EQ(docKindFromExtension(u"css"), kDocKindOther);
    EXPECT_EQ(docKindFromExtension(u"ht"), kDocKindOther);
    EXPECT_EQ(docKindFromContentTypeText(u"php4"), kDocKindHtml);
    EXPECT_EQ(docKindFromContentType(u"Text/HTML; charset=utf-8"), kDocKindHtml);
    EXPECT_EQ(docKindFromContentType(u"text/htm"), kDocKindOther);
    EXPECT_EQ(docKindFromContentType(nullptr), kDocKindOther);
}

// ---- the cursor ----------------------------------------------------------------------------------------------

TEST(FileStoreW, CursorMovesAndMatches) {
    FileStoreW store;
    fill(store, {u"  <a href", u"", u"x>"});
    EXPECT_TRUE(store.atEnd()) << "an unset cursor is beyond the lines";
    EXPECT_EQ(store.charAtCursor(), 0);
    EXPECT_EQ(store.textAtCursor(), nullptr);
    store.setCursor(1, -1);
    EXPECT_EQ(store.charAtCursor(), u' ');
    EXPECT_TRUE(store.matchAtCursor(u"<a", FileStoreW::kMatchSkipSpace | FileStoreW::kMatchMovePast));
    EXPECT_EQ(store.cursor.column, 5);
    EXPECT_EQ(store.peekNextChar(0), u'h');
    EXPECT_EQ(store.peekNextChar(FileStoreW::kPeekSkipSpace), u'h');
    EXPECT_TRUE(store.charLaterOnLine(u'f', FileStoreW::kOnCursorLine));
    EXPECT_FALSE(store.charLaterOnLine(u'f', 0));
    EXPECT_FALSE(store.charLaterOnLine(u' ', FileStoreW::kOnCursorLine)) << "only after the cursor character";
    EXPECT_TRUE(store.stringLaterOnLine(u"ref", FileStoreW::kOnCursorLine));
    EXPECT_FALSE(store.matchAtCursor(u"  href", 0));

    store.setCursor(1, 10);  // the end of the first line
    EXPECT_EQ(store.skipWhiteSpace(), 0);
    EXPECT_EQ(store.cursor, (SpecificLocationW{-1, 3, 1})) << "across the line end and the empty line";
    const char16_t* p = store.textAtCursor();
    store.setCursorToPointer(p + 1);
    EXPECT_EQ(store.charAtCursor(), u'>');
    store.setCursorToPointer(p + 2);
    EXPECT_TRUE(store.atEnd());
    EXPECT_EQ(store.skipWhiteSpace(), 1);
    EXPECT_EQ(store.cursor.column, 3) << "unchanged when the text ends first";
}

TEST(FileStoreW, ReadTokens) {
    struct Case {
        std::initializer_list<std::u16string_view> lines;
        int mode;
        Lines tokens;
    };
    const Case cases[] = {
        {{u"h1 class"}, FileStoreW::kTokenXmlName, {u"h1", u"class"}},
        {{u"a.b"}, FileStoreW::kTokenPlainName, {u"a", u".b"}},
        {{u"<x:y/>"}, FileStoreW::kTokenXmlName, {u"<", u"x:y", u"/", u">"}},
        {{u"  =  'v w'", u"z"}, FileStoreW::kTokenPlainName, {u"=", u"v w", u"z"}},
        {{u"\"ab", u"cd\" e"}, FileStoreW::kTokenPlainName, {u"ab cd", u"e"}},
        {{u"\"open", u"end"}, FileStoreW::kTokenPlainName, {u"open end"}},
    };
    for (const Case& c : cases) {
        FileStoreW store;
        for (auto line : c.lines) store.addTextCopy(line, 0);
        SCOPED_TRACE(testing::PrintToString(linesOf(store)));
        store.setCursor(1, 1);
        Lines tokens;
        StrStoreW token;
        for (store.readToken(token, c.mode); !token.isEmpty(); store.readToken(token, c.mode)) {
            tokens.push_back(token.toU16String());
        }
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(FileStoreW, ReadingUpToACharacterOrText) {
    FileStoreW store;
    fill(store, {u"ab<c", u"de-->f"});
    store.setCursor(1, 1);
    StrStoreExW part;
    EXPECT_TRUE(store.readToCharOnLine(&part, u'<', FileStoreW::kOnCursorLine));
    EXPECT_EQ(part.toU16String(), u"ab");
    EXPECT_EQ(store.charAtCursor(), u'<');
    EXPECT_FALSE(store.readToCharOnLine(&part, u'z', FileStoreW::kOnCursorLine));
    EXPECT_TRUE(part.isEmpty());
    EXPECT_FALSE(store.readToStringOnLine(part, u"c", 0));

    // Across lines: the line without the text is added closed, the part before it left open.
    FileStoreW out;
    EXPECT_EQ(store.readToString(&out, u"-->", FileStoreW::kOnCursorLine), 1);
    EXPECT_EQ(linesOf(out), (Lines{u"<c", u"de"}));
    EXPECT_EQ(out.numbers[FileStoreW::kLastLineOpen], 1);
    EXPECT_EQ(store.charAtCursor(), u'f');

    store.setCursor(1, 2);
    EXPECT_EQ(store.readToChar(&out, u'd', FileStoreW::kOnCursorLine), 1);
    EXPECT_EQ(linesOf(out), (Lines{u"b<c"})) << "nothing is added for a line that starts with the character";
    EXPECT_EQ(store.cursor, (SpecificLocationW{-1, 2, 1}));

    EXPECT_EQ(store.readToChar(&out, u'?', FileStoreW::kOnCursorLine), FileStoreW::kReadRanOut);
    EXPECT_EQ(linesOf(out), (Lines{u"de-->f"}));
    EXPECT_TRUE(store.atEnd());

    store.setCursor(1, 1);
    EXPECT_EQ(store.readToString(&out, u"&amp;", FileStoreW::kOnCursorLine), FileStoreW::kReadRanOut);
    EXPECT_EQ(store.readToString(nullptr, u"x", FileStoreW::kOnCursorLine), FileStoreW::kReadNullOut);
    EXPECT_EQ(store.readToString(&out, nullptr, FileStoreW::kOnCursorLine), FileStoreW::kReadNullText);
    EXPECT_EQ(store.readToChar(&out, u'c', 0), 0);
}

// ---- files ---------------------------------------------------------------------------------------------------

class FileStoreFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok()) << std::strerror(temp_.error());
        folder_ = temp_.path().string();
        FileStoreW::setOpenRetryPause(0ms);
    }
    void TearDown() override { FileStoreW::setOpenRetryPause(200ms); }

    std::string path(const char* name) const { return folder_ + "/" + name; }
    std::u16string wide(const char* name) const { return utf8ToUtf16(path(name)); }

    void writeBytes(const char* name, std::string_view bytes) const {
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string readBytes(const char* name) const { return fileBytes(path(name)); }
    // Names in the folder other than those given (left-over temporary copies show here).
    std::vector<std::string> others(std::initializer_list<const char*> known) const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; }) == known.end()) {
                found.push_back(name);
            }
        }
        return found;
    }

    int load(FileStoreW& store, const char* name, int codePage = -1, int flags = 0) const {
        return loadFileEx(store, wide(name).c_str(), u"rb", codePage, flags);
    }
    int save(FileStoreW& store, const char* name, int codePage, int bom, const char16_t* lineBreak = nullptr,
             int flags = 0) const {
        return store.saveToFile(StrStoreW(wide(name)), codePage, bom, lineBreak, flags);
    }

    TempFolder temp_{"zolfilestore"};
    std::string folder_;
};

namespace {

std::string encode(std::u16string_view text, int page) {
    std::string bytes;
    switch (page) {
    case 65001:
        return utf16ToUtf8(text);
    case 1200:
    case 1201:
        for (char16_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += page == 1200 ? std::string{lo, hi} : std::string{hi, lo};
        }
        return bytes;
    default:  // Latin-1 characters are the same bytes in Windows-1252
        for (char16_t c : text) bytes += static_cast<char>(c);
        return bytes;
    }
}

std::string markOf(int page) {
    return page == 65001 ? "\xEF\xBB\xBF" : page == 1200 ? "\xFF\xFE" : page == 1201 ? "\xFE\xFF" : "";
}

}  // namespace

// A whole UTF-8 text saves to the same bytes as the store's one-line write of its decoded text with the breaks
// replaced: straight through in UTF-8, in pieces otherwise, also across a piece's end (a megabyte on) that falls
// inside a character or between the CR and the LF of a break.
TEST_F(FileStoreFiles, AWholeUtf8TextSavesAsItsDecodedLinesWould) {
    std::string big(std::size_t{1} << 20, 'a');
    big[big.size() - 1] = '\r';
    big += "\n\xC3\xA9\r\xE2\x82\xAC\n";
    std::string straddling(std::size_t{1} << 20, 'b');
    straddling.replace(straddling.size() - 1, 1, "\xE2\x82\xAC\r\n");
    struct Case {
        std::string text;
        int page;
        int bom;
        std::u16string lineBreak;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd\xC3\xA9", 65001, 0, u""},     // breaks kept
        {"a\r\nb\nc\rd\xC3\xA9", 65001, 1, u"\n"},   // breaks converted, a mark
        {"a\r\nb\r\n", 65001, 0, u"\r\n"},           // breaks already as wanted
        {"a\nb\r", 65001, 0, u"\r\n"},
        {"", 65001, 1, u"\n"},
        {"a\xFF\xC3" "b\r\n", 65001, 0, u"\n"},           // ill-formed bytes become U+FFFD
        {"a\r\nb\xC3\xA9\n", 1252, 0, u"\r"},
        {"a\r\n\xE2\x82\xAC", 1201, 1, u"\n"},
        {big, 65001, 0, u"\n"},
        {big, 1200, 0, u"\r\n"},
        {straddling, 1252, 0, u"\n"},
        {straddling, 65001, 1, u""},
    };
    for (const Case& c : cases) {
        FileStoreW lines;
        std::u16string decoded = utf8ToUtf16(c.text), withBreaks;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (c.lineBreak.empty() || (decoded[i] != u'\r' && decoded[i] != u'\n')) {
                withBreaks += decoded[i];
                continue;
            }
            if (decoded[i] == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
            withBreaks += c.lineBreak;
        }
        auto line = std::make_unique<StrStoreW>(std::u16string_view(withBreaks));  // one line, breaks inside
        lines.push(line.get());
        line.release();
        ASSERT_EQ(save(lines, "lines.txt", c.page, c.bom, u""), 0) << utf16ToUtf8(errorText(lines));
        FileStoreW whole;
        ASSERT_EQ(whole.saveUtf8TextToFile(StrStoreW(wide("whole.txt")), c.page, c.bom, c.text, c.lineBreak), 0)
            << utf16ToUtf8(errorText(whole));
        EXPECT_TRUE(readBytes("whole.txt") == readBytes("lines.txt"))
            << "page " << c.page << ", " << c.text.size() << " bytes, break of " << c.lineBreak.size();
    }
    // The errors are the line write's: a folder in the way is refused at the open.
    FileStoreW whole;
    EXPECT_EQ(whole.saveUtf8TextToFile(StrStoreW(utf8ToUtf16(folder_)), 65001, 0, "x", u""), FileStoreW::kSaveOpenFailed);
    EXPECT_NE(errorText(whole).find(u"is there a write permission problem?"), std::u16string::npos)
        << utf16ToUtf8(errorText(whole));
}

TEST_F(FileStoreFiles, EncodingsMarksAndBreaksReadAndWriteBackByteForByte) {
    struct Break {
        const char16_t* text;
        std::uint32_t kind;
    };
    constexpr Break kBreaks[] = {{u"\r\n", 3}, {u"\n", 2}, {u"\r", 1}};
    const Lines lines = {u"\u00e9a", u"b", u"z"};
    for (int page : {65001, 1200, 1201, 0}) {
        for (bool mark : {true, false}) {
            if (page == 0 && mark) continue;
            for (const Break& br : kBreaks) {
                SCOPED_TRACE(testing::Message() << "page " << page << " mark " << mark << " break " << br.kind);
                std::u16string text;
                for (const auto& line : lines) text += line + br.text;
                const std::string bytes = (mark ? markOf(page) : "") + encode(text, page);
                writeBytes("in.txt", bytes);

                // Without a mark the page is given, and the Unicode test must not overrule a big-endian page.
                FileStoreW store;
                ASSERT_EQ(load(store, "in.txt", mark ? -1 : page, mark ? 0 : FileStoreW::kLoadNoUnicodeTest), 1)
                    << testing::PrintToString(errorText(store));
                EXPECT_EQ(linesOf(store), lines);
                EXPECT_EQ(store.codePage, page);
                EXPECT_EQ(store.firstBreakKind, br.kind);
                EXPECT_EQ(store.numbers[FileStoreW::kDecodedLength], static_cast<int>(text.size()));
                EXPECT_EQ(store.fileName.toU16String(), wide("in.txt"));
                // The mark flag tells what the file held, so the store's own choice (-1) writes it back as it was;
                // the ANSI page keeps the flag of an empty store and never writes a mark.
                EXPECT_EQ(store.writeBom, mark || page == 0 ? 1 : 0);

                ASSERT_EQ(save(store, "out.txt", -1, -1, br.text), 0)
                    << testing::PrintToString(errorText(store));
                EXPECT_EQ(readBytes("out.txt"), bytes);
            }
        }
    }
}

TEST_F(FileStoreFiles, SplittingHandsTheTextOverToTheLines) {
    // Over two million characters, so the text is given back several times while the lines are made.
    Lines expected;
    std::string bytes;
    for (int i = 0; i < 6000; ++i) {
        const std::string line(static_cast<std::size_t>(i * 37 % 701), static_cast<char>('a' + i % 26));
        expected.push_back(utf8ToUtf16(line));
        bytes += line + (i % 3 == 0 ? "\r\n" : "\n");
    }
    writeBytes("big.txt", bytes);
    FileStoreW store;
    ASSERT_EQ(load(store, "big.txt", 0), 1);
    EXPECT_EQ(linesOf(store), expected);
    EXPECT_EQ(store.firstBreakKind, 3u);
    EXPECT_TRUE(store.text.isEmpty());
    EXPECT_EQ(store.numbers[FileStoreW::kDecodedLength], static_cast<int>(bytes.size()));

    // Memory running out part-way leaves the store cleared, with nothing leaked.
    {
        KXAllocFailure fail(3000);  // a line in the middle
        EXPECT_THROW(load(store, "big.txt", 0), EOutOfMemoryError);
    }
    EXPECT_EQ(store.inarray, 0u);
    EXPECT_TRUE(store.text.isEmpty());
}

namespace {

// Lines of ASCII bytes as CR, LF and CR LF cut them, with no empty line after a break at the end, and the
// kind of the first break (0 without one), one byte at a time.
Lines splitAtBreaks(const std::string& bytes, std::uint32_t& firstBreakKind) {
    Lines lines;
    std::u16string line;
    firstBreakKind = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            line += static_cast<char16_t>(c);
            continue;
        }
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (lines.empty()) firstBreakKind = crlf ? 3 : c == '\r' ? 1 : 2;
        lines.push_back(line);
        line.clear();
        if (crlf) ++i;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(FileStoreFiles, LinesAreCutAtBreaksWhereverTheyFall) {
    // Random runs of text and breaks, so breaks and CR LF pairs fall on and across every offset the file is
    // scanned in; the last file is large enough for its lines to be carved out of shared blocks.
    std::mt19937 random(27);
    for (int round = 0; round < 120; ++round) {
        const std::size_t size = round == 119 ? (1u << 20) + 4321 : random() % (round < 60 ? 40 : 400);
        std::string bytes;
        while (bytes.size() < size) {
            constexpr const char* kPieces[] = {"\r", "\n", "\r\n", "\n\r", "a", "bcdefgh", "ijklmnopqrstuvw"};
            bytes += kPieces[random() % std::size(kPieces)];
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " bytes " << testing::PrintToString(bytes.substr(0, 400)));
        writeBytes("breaks.txt", bytes);
        FileStoreW store;
        ASSERT_EQ(load(store, "breaks.txt", 65001), 1);
        std::uint32_t firstBreakKind = 0;
        EXPECT_EQ(linesOf(store), splitAtBreaks(bytes, firstBreakKind));
        EXPECT_EQ(store.firstBreakKind, firstBreakKind);
    }
}

TEST_F(FileStoreFiles, ZeroBytesAreDecodedAndWrittenBack) {
    struct Case {
        int page;
        std::string bytes;
        Lines lines;
    };
    const Case cases[] = {
        {0, std::string("a\0b\r\n\0c\r\n", 9), {std::u16string(u"a\0b", 3), std::u16string(u"\0c", 2)}},
        {65001, std::string("\xEF\xBB\xBF" "x\0\r\n", 7), {std::u16string(u"x\0", 2)}},
        {1200, std::string("\xFF\xFE" "a\0\0\0b\0\r\0\n\0", 12), {std::u16string(u"a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        writeBytes("in.txt", c.bytes);
        FileStoreW store;
        ASSERT_EQ(load(store, "in.txt", -1, FileStoreW::kLoadNoUnicodeTest), 1);
        EXPECT_EQ(store.codePage, c.page);
        EXPECT_EQ(linesOf(store), c.lines);
        ASSERT_EQ(save(store, "out.txt", -1, -1), 0);
        EXPECT_EQ(readBytes("out.txt"), c.bytes);
    }
}

TEST_F(FileStoreFiles, DetectionWithoutAMark) {
    struct Case {
        std::string bytes;
        int flags;
        int page;
        Lines lines;
    };
    const Case cases[] = {
        {"", 0, 0, {}},
        {std::string("a\0 \0b\0", 6), 0, 1200, {u"a b"}},                     // the Unicode test
        {std::string("a\0 \0b\0", 6), FileStoreW::kLoadNoUnicodeTest, 0, {std::u16string(u"a\0 \0b\0", 6)}},
        {"caf\xC3\xA9", FileStoreW::kLoadAnsiAsUtf8, 65001, {u"caf\u00e9"}},
        {"caf\xC3\xA9", 0, 0, {u"caf\u00c3\u00a9"}},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a>\x80</a>", FileStoreW::kLoadSniffCharset, 1252,
         {u"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", u"<a>\u20ac</a>"}},
        {"<?xml version=\"1.0\"\n encoding=\"utf-8\"?>", FileStoreW::kLoadSniffCharset, 0,
         {u"<?xml version=\"1.0\"", u" encoding=\"utf-8\"?>"}},
        {"<!doctype html>\n<meta charset=utf-8>\xC3\xA9", FileStoreW::kLoadSniffCharset, 65001,
         {u"<!doctype html>", u"<meta charset=utf-8>\u00e9"}},
        {"@charset \"iso-8859-1\";", FileStoreW::kLoadSniffCharset, 28591, {u"@charset \"iso-8859-1\";"}},
        {"a\r\r\nb", FileStoreW::kLoadFoldCRCRLF, 0, {u"a", u"b"}},
        {"a\n\rb", 0, 0, {u"a", u"", u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        writeBytes("in.txt", c.bytes);
        FileStoreW store;
        ASSERT_EQ(load(store, "in.txt", -1, c.flags), 1) << testing::PrintToString(errorText(store));
        EXPECT_EQ(store.codePage, c.page);
        EXPECT_EQ(linesOf(store), c.lines);
    }
    writeBytes("in.txt", std::string("a\0 \0", 4));
    FileStoreW store;
    ASSERT_EQ(load(store, "in.txt"), 1);
    EXPECT_EQ(store.writeBom, 0) << "found by the Unicode test: no mark to write";
}

TEST(FileStoreW, CharsetSniffer) {
    struct Case {
        const char* buffer;
        int mode;
        int page;
    };
    const Case cases[] = {
        {" \t\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>", kSniffDefault, 65001},
        {"<?xml version='1.0' encoding='utf-8'?>", kSniffDefault, -1},  // single quotes are not read
        {"<?xml version=\"1.0\" encoding=\"utf-8\">", kSniffDefault, -1}, // no "?>"
        {"<?xml encoding=\"no-such-charset\"?>", kSniffDefault, -1},
        {"@charset \"utf-8\";", kSniffDefault, 65001},
        {"@charset \"utf-8\n\";", kSniffDefault, -1},
        {"@CHARSET \"utf-8\";", kSniffDefault, -1},
        {"<div><meta charset=\"utf-8\">", kSniffDefault, -1},  // not a page start: read as a style sheet
        {"<div><meta charset=\"utf-8\">", kSniffHtml, 65001},
        {"<HTML><META http-equiv=x content='text/html; CHARSET= \"Windows-1252\"'>", kSniffDefault, 1252},
        {"<?php x ?><meta charset=utf_8>", kSniffDefault, -1},
        {"<!DOCTYPE html><meta charset=-utf-8>", kSniffDefault, -1},
        {"<!DOCTYPE html>", kSniffDefault, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        EXPECT_EQ(detectCharsetOfBuffer(c.buffer, c.mode), c.page);
        EXPECT_EQ(detectCharsetOfBufferOrNone(c.buffer, c.mode), c.page);
    }

    int page = 42;
    int kind = -1;
    EXPECT_TRUE(detectCharset("\xFE\xFF", 2, page, 0, &kind, 0));
    EXPECT_EQ(page, 1201);
    EXPECT_EQ(kind, kCharsetKindUtf16BEBom);
    EXPECT_TRUE(detectCharset("a\0 \0", 4, page, 0, &kind, kCharsetUtf16NoBom));
    EXPECT_EQ(page, 1200);
    EXPECT_EQ(kind, kCharsetKindNoBom);
    EXPECT_TRUE(detectCharset("\0a\0b", 4, page, 0, &kind, kCharsetUtf16NoBom));
    EXPECT_EQ(page, 1201);
    page = 42;
    EXPECT_FALSE(detectCharset("plain", 5, page, 0, &kind, 0));
    EXPECT_EQ(page, 42) << "written only on success";
    EXPECT_FALSE(detectCharset(nullptr, 0, page, 0, &kind, 0));
    EXPECT_EQ(kind, 0);

    EXPECT_EQ(codePageToEncodingIndex(1200, kind), 4);
    EXPECT_EQ(codePageToEncodingIndex(65001, kind), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(codePageToEncodingIndex(1252, kind), 0);
}

TEST_F(FileStoreFiles, DetectFileEncodingReadsOnlyTheStart) {
    writeBytes("bom.txt", "\xEF\xBB\xBFx");
    int kind = -1;
    EXPECT_EQ(detectFileEncoding(wide("bom.txt").c_str(), 0, &kind, 0), 65001);
    EXPECT_EQ(kind, kCharsetKindUtf8Bom);

    // 1,024 bytes without a zero among them: the sniffer must stop at the end of what was read.
    writeBytes("long.htm", "<!DOCTYPE html>" + std::string(1100, 'x') + "<meta charset=utf-8>");
    EXPECT_EQ(detectFileEncoding(wide("long.htm").c_str(), 0, &kind, 0), -1);
    EXPECT_EQ(kind, kCharsetKindNoBom);
    writeBytes("short.htm", "<!DOCTYPE html><meta charset=utf-8>" + std::string(1100, 'x'));
    EXPECT_EQ(detectFileEncoding(wide("short.htm").c_str(), 0, &kind, 0), 65001);

    // The same on bytes in memory: only the first 1,024 are looked at, and no zero byte has to follow them.
    const std::string head = "<!DOCTYPE html>" + std::string(1100, 'x');
    const std::string meta = "<meta charset=utf-8>";
    const std::string late = head + meta;
    EXPECT_EQ(detectBytesEncoding(late.data(), late.size(), 0, &kind, 0), -1);
    EXPECT_EQ(kind, kCharsetKindNoBom);
    const std::string early = "<!DOCTYPE html>" + meta;
    EXPECT_EQ(detectBytesEncoding(early.data(), early.size() - 4, 0, &kind, 0), -1) << "the name cut short";
    EXPECT_EQ(detectBytesEncoding(early.data(), early.size(), 0, &kind, 0), 65001);
    EXPECT_EQ(detectBytesEncoding("\0a\0b", 4, 0, &kind, kCharsetUtf16NoBom), 1201);
    EXPECT_EQ(detectBytesEncoding(nullptr, 0, 0, &kind, 0), -1);
    EXPECT_EQ(kind, 0);

    EXPECT_EQ(detectFileEncoding(wide("missing").c_str(), 0, &kind, 0), -1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(detectFileEncoding(u"", 0, &kind, 0), -1);
    EXPECT_EQ(detectFileEncoding(nullptr, 0, nullptr, 0), -1);
}

TEST(FileStoreW, Utf8IsToldByEveryByteNotByTheStart) {
    const std::string ascii(64 * 1024, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"ascii only", "<p>plain</p>", false},
        {"one character beyond ascii", "caf\xC3\xA9", true},
        {"latin-1", "caf\xE9", false},
        {"the only non-ascii late", ascii + "\xF0\x9F\x98\x80", true},
        {"a fault late", "\xC3\xA9" + ascii + "\xE9x", false},
        {"cut short at the end", "\xC3\xA9\xE2\x82", false},
        {"a zero byte is ascii", std::string("\xC3\xA9\0x", 4), true},
        {"a mark is read as UTF-8 too", "\xEF\xBB\xBFx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isUtf8WithNonAscii(c.bytes.data(), c.bytes.size()), c.utf8);
    }
    EXPECT_FALSE(isUtf8WithNonAscii(nullptr, 0));
}

TEST_F(FileStoreFiles, ThePageChosenFromTheBytesReadDecodesThoseBytes) {
    // The chooser sees the whole file once, with two zero bytes after it; the file is not read again, so a
    // rewrite meanwhile changes nothing. A mark still decides, and an empty file reads as code page 0.
    struct Case {
        const char* name;
        std::string bytes;
        int chosen;
        int page;
        std::u16string text;
        int writeBom;
    };
    const Case cases[] = {
        {"the chosen page", "caf\xE9", 1252, 1252, u"caf\u00E9", 1},
        {"UTF-8 without a mark", "caf\xC3\xA9", 65001, 65001, u"caf\u00E9", 0},
        {"a mark decides", "\xFF\xFEx\0"s, 65001, 1200, u"x", 1},
        {"-1 detects", "\xEF\xBB\xBFx", -1, 65001, u"x", 1},
        {"empty", "", 65001, 0, u"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes("in.txt", c.bytes);
        int calls = 0;
        std::string seen;
        const FilePageChooser choose = [&](const char* bytes, std::int64_t size) {
            ++calls;
            seen.assign(bytes, static_cast<std::size_t>(size) + 2);
            writeBytes("in.txt", "rewritten \xFF\xFE");
            return c.chosen;
        };
        FileStoreW store;
        std::FILE* file = std::fopen(path("in.txt").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        const int result = loadWholeFileChoosingPage(store, file, choose, 0);
        std::fclose(file);
        ASSERT_EQ(result, 1) << testing::PrintToString(errorText(store));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, c.bytes + std::string(2, '\0'));
        EXPECT_EQ(store.codePage, c.page);
        EXPECT_EQ(store.text.toU16String(), c.text);
        EXPECT_EQ(store.writeBom, c.writeBom);
    }
    FileStoreW store;
    EXPECT_EQ(loadWholeFileChoosingPage(store, nullptr, {}, 0), FileStoreW::kLoadFailed);
}

TEST_F(FileStoreFiles, NamesInQuotesAndOpenFailures) {
    writeBytes("a b.txt", "x\n");
    FileStoreW store;
    const std::u16string quoted = u"\"" + wide("a b.txt") + u"\"";
    ASSERT_EQ(loadFileEx(store, quoted.c_str(), u"rb", -1, 0), 1);
    EXPECT_EQ(store.fileName.toU16String(), wide("a b.txt"));
    EXPECT_EQ(linesOf(store), Lines{u"x"});

    // The lines stay when the file cannot be opened; the message counts the tries.
    EXPECT_EQ(load(store, "missing", -1, FileStoreW::kLoadRetryOpen), FileStoreW::kLoadFailed);
    EXPECT_EQ(linesOf(store), Lines{u"x"});
    EXPECT_EQ(store.errors->id, FileStoreW::kErrorCannotOpen);
    EXPECT_EQ(errorText(store), u"2006040600: loadFileEx() can't open \"" + wide("missing") +
                                    u"\" in 5 try(ies); _wfopen_s() error 2");
    EXPECT_EQ(load(store, "missing"), FileStoreW::kLoadFailed);
    EXPECT_NE(errorText(store).find(u"in 1 try(ies)"), std::u16string::npos);

    // A lone double quote is a name like any other, not an empty one.
    FileStoreW quote;
    EXPECT_EQ(loadFileEx(quote, u"\"", u"rb", -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(quote), u"2006040600: loadFileEx() can't open \"\"\" in 1 try(ies); _wfopen_s() error 2");

    EXPECT_EQ(loadFileEx(quote, nullptr, u"rb", -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(load(quote, "."), FileStoreW::kLoadFailed) << "a folder holds no text";
    EXPECT_EQ(quote.errors->id, FileStoreW::kErrorCannotOpen);

    std::FILE* none = nullptr;
    EXPECT_EQ(loadFileFromStream(quote, &none, true, -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(quote), u"9805261: loadFileEx() passed a NULL FILE *");
}

TEST_F(FileStoreFiles, ReadFailuresLeaveTheStoreCleared) {
    writeBytes("in.txt", "abc\n");
    FileStoreW store;
    fill(store, {u"old"});
    store.codePage = 1201;
    EXPECT_EQ(load(store, "in.txt", 99999), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(store),
              u"2012072400: setStringFromCodePage() failed in loadWholeFile(), unsupported codepage 99999?");
    EXPECT_EQ(store.inarray, 0u);
    EXPECT_EQ(store.codePage, 0);
    EXPECT_TRUE(store.text.isEmpty());
    EXPECT_EQ(store.fileName.toU16String(), wide("in.txt")) << "the name is set whatever the result";

    {
        KXAllocFailure fail(1);  // the file's buffer
        EXPECT_EQ(load(store, "in.txt"), FileStoreW::kLoadFailed);
    }
    EXPECT_EQ(errorText(store), u"2006040605: new char[] failed in loadWholeFile()");

    // A pipe cannot be measured.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::FILE* reader = fdopen(fds[0], "rb");
    close(fds[1]);
    EXPECT_EQ(loadFileFromStream(store, &reader, /*close=*/true, -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(errorText(store), u"2006040601: fseek() failed in loadWholeFile()");
}

TEST_F(FileStoreFiles, OnlyRegularFilesAreReadAndWithoutWaiting) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // In a child: with no writer on the pipe, an open that waits for one never returns.
    const ChildResult result = runInChild(
        [&] {
            const std::u16string names[] = {wide("pipe"), u"/dev/zero"};
            for (int i = 0; i < 2; ++i) {
                const std::u16string& name = names[i];
                FileStoreW store;
                fill(store, {u"kept"});
                const int result = loadFileEx(store, name.c_str(), u"rb", -1, FileStoreW::kLoadRetryOpen);
                if (result != FileStoreW::kLoadFailed) return 10 * i + 1;
                if (errorText(store) != u"2006040600: loadFileEx() can't read \"" + name +
                                            u"\": not a regular file (a pipe, a device or a socket)") {
                    return 10 * i + 2;
                }
                if (linesOf(store) != Lines{u"kept"}) return 10 * i + 3;
                if (detectFileEncoding(name.c_str(), 0, nullptr, 0) != -1) return 10 * i + 4;
            }
            return 0;
        },
        20s);
    EXPECT_EQ(result.exitCode, 0) << result << " (the check that failed)";
}

TEST_F(FileStoreFiles, FilesAreReadToTheEndWhateverSizeTheyReport) {
    // Files of /proc report size 0.
    FileStoreW store;
    ASSERT_EQ(loadFileEx(store, u"/proc/self/status", u"rb", -1, 0), 1) << testing::PrintToString(errorText(store));
    ASSERT_GT(store.inarray, 5u);
    EXPECT_EQ(store[0]->toU16String().rfind(u"Name:", 0), 0u);

    // One that goes on well past the first buffer, which then grows.
    std::ifstream in("/proc/kallsyms", std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    if (expected.size() < 1000000) GTEST_SKIP() << "no large file in /proc";
    ASSERT_EQ(loadFileEx(store, u"/proc/kallsyms", u"rb", 0, 0), 1) << testing::PrintToString(errorText(store));
    EXPECT_EQ(store.numbers[FileStoreW::kDecodedLength], static_cast<int>(expected.size()));
    EXPECT_EQ(store.getLineCount(), static_cast<std::uint32_t>(std::count(expected.begin(), expected.end(), '\n')));
}

TEST_F(FileStoreFiles, AFileOverTheLimitIsNamedSo) {
    writeBytes("huge", "");
    ASSERT_EQ(truncate(path("huge").c_str(), off_t{3} << 30), 0);  // sparse: nothing is written
    FileStoreW store;
    EXPECT_EQ(load(store, "huge"), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(store),
              u"2006040605: file too large for loadWholeFile(): it reads at most 2147483645 bytes (2 GiB)");
}

TEST_F(FileStoreFiles, UndecodableBytesBecomeReplacementsAndMarkTheStore) {
    struct Case {
        std::string bytes;
        int codePage;
        int flags;
        Lines lines;
        int marked;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE" "a\0b", 5), -1, 0, {u"a\uFFFD"}, 1},  // an odd last byte of UTF-16
        {std::string("\xFE\xFF" "\0a" "b", 5), -1, 0, {u"a\uFFFD"}, 1},
        {std::string("a\0b", 3), 1200, 0, {u"a\uFFFD"}, 1},
        {std::string("\xFF\xFE" "a\0", 4), -1, 0, {u"a"}, 0},
        {"caf\xC3", -1, FileStoreW::kLoadAnsiAsUtf8, {u"caf\uFFFD"}, 1},  // invalid UTF-8
        {"\xEF\xBB\xBF" "\xEF\xBF\xBD", -1, 0, {u"\uFFFD"}, 0},      // a U+FFFD of the file itself
        {"\xEF\xBB\xBF" "\xEF\xBF\xBD\xC3", -1, 0, {u"\uFFFD\uFFFD"}, 1},
        {"caf\xE9", -1, 0, {u"caf\u00e9"}, 0},
        {"a\x82\xA0" "b\x81", 932, 0, {u"a\u3042b\uFFFD"}, 1},  // a page the system converter decodes
        {"a\x82\xA0", 932, 0, {u"a\u3042"}, 0},
    };
    FileStoreW store;  // one store throughout: each read sets the mark afresh
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        writeBytes("in.txt", c.bytes);
        ASSERT_EQ(load(store, "in.txt", c.codePage, c.flags), 1) << testing::PrintToString(errorText(store));
        EXPECT_EQ(linesOf(store), c.lines);
        EXPECT_EQ(store.numbers[FileStoreW::kDecodedWithReplacements], c.marked);
    }
    store.clear();
    EXPECT_EQ(store.numbers[FileStoreW::kDecodedWithReplacements], 0);
}

TEST_F(FileStoreFiles, GetFileSizeIs64Bit) {
    const std::uint64_t big = (std::uint64_t{5} << 30) + 7;  // sparse: nothing is written
    writeBytes("big", "");
    ASSERT_EQ(truncate(path("big").c_str(), static_cast<off_t>(big)), 0);
    std::uint64_t size = 1;
    EXPECT_TRUE(getFileSize(wide("big").c_str(), size));
    EXPECT_EQ(size, big);
    EXPECT_FALSE(getFileSize(wide("missing").c_str(), size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(getFileSize(nullptr, size));
}

// ---- writing -------------------------------------------------------------------------------------------------

TEST_F(FileStoreFiles, WrittenBytesPerCodePage) {
    struct Case {
        int page, bom;
        const char16_t* lineBreak;
        std::string bytes;
    };
    const Case cases[] = {
        {65001, 1, nullptr, "\xEF\xBB\xBF" "a\r\n\xC3\xA9\r\n"},
        {65001, 0, u"\n", "a\n\xC3\xA9\n"},
        {1201, 1, nullptr, std::string("\xFE\xFF\0a\0\r\0\n\0\xE9\0\r\0\n", 14)},
        {1200, 1, u"|", std::string("\xFF\xFE" "a\0|\0\xE9\0|\0", 10)},
        {0, 1, nullptr, "a\r\n\xE9\r\n"},
        {1252, 1, u"\u20ac", "a\x80\xE9\x80"},
        {28595, 1, nullptr, "a\r\n?\r\n"},  // ISO-8859-5 has no e acute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        FileStoreW store;
    fill(store, {u"a", u"\u00e9"});
        ASSERT_EQ(save(store, "out.txt", c.page, c.bom, c.lineBreak), 0) << testing::PrintToString(errorText(store));
        EXPECT_EQ(readBytes("out.txt"), c.bytes);
    }
    FileStoreW empty;
    ASSERT_EQ(save(empty, "out.txt", 1200, 1), 0);
    EXPECT_EQ(readBytes("out.txt"), "\xFF\xFE") << "an empty store writes only the mark";
}

TEST_F(FileStoreFiles, LinesOfEverySizeReachTheFileInOrder) {
    // Small writes gather in a block before they reach the stream; a line longer than the block goes straight.
    FileStoreW store;
    std::string expected = "\xEF\xBB\xBF";
    for (const std::size_t size : {1, 70, 16383, 16384, 40000, 3, 0, 20000}) {
        const std::u16string line(size, static_cast<char16_t>(u'a' + size % 26));
        store.addTextCopy(line, 0);
        expected += std::string(size, static_cast<char>('a' + size % 26)) + "\r\n";
    }
    ASSERT_EQ(save(store, "out.txt", 65001, 1), 0);
    EXPECT_EQ(readBytes("out.txt"), expected);
}

TEST_F(FileStoreFiles, SaveFlagsChooseCodePageAndMark) {
    struct Case {
        int storePage;
        int flags;
        std::string bytes;
    };
    const Case cases[] = {
        {0, 0, "\xE9\r\n"},
        {0, FileStoreW::kSaveAnsiAsUtf8, "\xEF\xBB\xBF\xC3\xA9\r\n"},
        {0, FileStoreW::kSaveAnsiAsUtf8NoBom, "\xC3\xA9\r\n"},
        {0, FileStoreW::kSaveAnsi | FileStoreW::kSaveAnsiAsUtf8, "\xE9\r\n"},
        {0, FileStoreW::kSaveAnsiAsUtf16, std::string("\xFF\xFE\xE9\0\r\0\n\0", 8)},
        {-1, FileStoreW::kSaveAnsiAsUtf16 | FileStoreW::kSaveAnsiAsUtf8, "\xEF\xBB\xBF\xC3\xA9\r\n"},
        {65001, 0, "\xEF\xBB\xBF\xC3\xA9\r\n"},
        {65001, FileStoreW::kSaveNoBom, "\xC3\xA9\r\n"},
        {65001, FileStoreW::kSaveUtf16BE, std::string("\xFE\xFF\0\xE9\0\r\0\n", 8)},
        {1200, FileStoreW::kSaveUtf8 | FileStoreW::kSaveUtf16LE, std::string("\xFF\xFE\xE9\0\r\0\n\0", 8)},
        {1201, FileStoreW::kSaveAnsiAsUtf8, std::string("\xFE\xFF\0\xE9\0\r\0\n", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storePage << " flags " << c.flags);
        FileStoreW store;
    fill(store, {u"\u00e9"});
        store.codePage = c.storePage;
        ASSERT_EQ(store.saveToFileOnce(StrStoreW(wide("out.txt")), nullptr, c.flags), 0);
        EXPECT_EQ(readBytes("out.txt"), c.bytes);
    }

    // Read from a UTF-8 file with a mark, saved with flags 0: the mark again.
    writeBytes("in.txt", "\xEF\xBB\xBF" "a\r\nb");
    FileStoreW store;
    ASSERT_EQ(load(store, "in.txt"), 1);
    EXPECT_EQ(store.firstBreakKind, 3u);
    ASSERT_EQ(store.saveToFileOnce(StrStoreW(wide("out.txt")), nullptr, 0), 0);
    EXPECT_EQ(readBytes("out.txt"), "\xEF\xBB\xBF" "a\r\nb\r\n");
}

TEST_F(FileStoreFiles, AppendingWritesNoSecondMarkAndDeleteLinesEmptiesTheStore) {
    FileStoreW store;
    fill(store, {u"a"});
    ASSERT_EQ(save(store, "log.txt", 65001, 1, nullptr, FileStoreW::kSaveAppend), 0);
    EXPECT_EQ(readBytes("log.txt"), "a\r\n") << "appending never writes a mark";
    writeBytes("log.txt", "\xEF\xBB\xBF" "x\r\n");
    ASSERT_EQ(save(store, "log.txt", 65001, 1, nullptr, FileStoreW::kSaveAppend | FileStoreW::kSaveDeleteLines), 0);
    EXPECT_EQ(readBytes("log.txt"), "\xEF\xBB\xBF" "x\r\na\r\n");
    EXPECT_EQ(store.inarray, 0u);
    EXPECT_EQ(others({"log.txt"}), std::vector<std::string>{});
}

TEST_F(FileStoreFiles, ReplacingKeepsModeAndLinksAndLeavesNoCopy) {
    writeBytes("doc.txt", "old");
    ASSERT_EQ(chmod(path("doc.txt").c_str(), 0640), 0);
    ASSERT_EQ(symlink("doc.txt", path("link.txt").c_str()), 0);
    ASSERT_EQ(link(path("doc.txt").c_str(), path("hard.txt").c_str()), 0);
    FileStoreW store;
    fill(store, {u"new"});
    ASSERT_EQ(save(store, "link.txt", 0, 0), 0);
    EXPECT_EQ(readBytes("doc.txt"), "new\r\n");
    EXPECT_EQ(readBytes("hard.txt"), "new\r\n") << "a hard link shares the new text";
    struct stat info {};
    ASSERT_EQ(lstat(path("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(path("doc.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(others({"doc.txt", "link.txt", "hard.txt"}), std::vector<std::string>{});
}

TEST_F(FileStoreFiles, OpenFailures) {
    FileStoreW store;
    fill(store, {u"a"});
    const std::u16string name = wide("no-folder/x.txt");
    EXPECT_EQ(store.saveToFile(StrStoreW(name), 0, 0, nullptr, 0), FileStoreW::kSaveOpenFailed);
    EXPECT_EQ(errorText(store), u"2011072604: cannot open \"" + name +
                                    u"\" for writing with mode \"wb\"; is there a write permission problem?");
    EXPECT_EQ(linesOf(store), Lines{u"a"});

    FileStoreW once;
    fill(once, {u"a"});
    EXPECT_EQ(once.saveToFileOnce(StrStoreW(name), nullptr, FileStoreW::kSaveAppend | FileStoreW::kSaveDeleteLines),
              FileStoreW::kSaveOpenFailed);
    EXPECT_EQ(once.errors, nullptr) << "saveToFileOnce records nothing";
    EXPECT_EQ(linesOf(once), Lines{u"a"}) << "the store is unchanged";
}

// Another user's link in a folder others may write is not followed: the error names the document and the link.
TEST_F(FileStoreFiles, AnotherUsersLinkInASharedFolderIsRefusedByName) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's link needs a test running as root";
    const std::string shared = path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    writeBytes("doc.txt", "old");
    const std::string link = shared + "/out.txt";
    ASSERT_EQ(symlink(path("doc.txt").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
    FileStoreW store;
    fill(store, {u"new"});
    const std::u16string name = utf8ToUtf16(link);
    EXPECT_EQ(store.saveToFile(StrStoreW(name), 0, 0, nullptr, 0), FileStoreW::kSaveOpenFailed);
    EXPECT_EQ(errorText(store), u"2011072604: cannot save \"" + name + u"\": \"" + name +
                                    u"\" is a symbolic link that another user made in a folder others may write; it "
                                    u"is not followed");
    EXPECT_EQ(readBytes("doc.txt"), "old");
}

TEST_F(FileStoreFiles, LastingRefusalsAreNotRetried) {
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);  // another user may look in
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    writeBytes("locked.txt", "old");
    ASSERT_EQ(chmod(path("locked.txt").c_str(), 0444), 0);
    // A read-only file refuses a user; root writes anything, so it acts as another user where it can.
    const bool asOther = otherUserCanLookIn(folder_);
    std::vector<std::u16string> names = {wide("no-folder/x.txt"), wide(""), wide("pipe")};
    if (asOther || geteuid() != 0) names.push_back(wide("locked.txt"));
    // In a child, with an hour between tries: a retry would outlast the wait.
    const ChildResult result = runInChild([&] {
        FileStoreW::setOpenRetryPause(std::chrono::hours(1));
        if (asOther && !becomeOtherUser()) return 90;
        FileStoreW store;
        fill(store, {u"a"});
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (store.saveToFile(StrStoreW(names[i]), 0, 0, nullptr, 0) != FileStoreW::kSaveOpenFailed) {
                return static_cast<int>(i) + 1;
            }
            // The pipe's refusal says why.
            const std::u16string pipeError = u"2011072604: cannot save \"" + wide("pipe") +
                                             u"\": not a regular file (a pipe, a device or a socket)";
            if (names[i] == wide("pipe") && errorText(store) != pipeError) return 10;
        }
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0) << result << " (the check that failed)";
    EXPECT_EQ(readBytes("locked.txt"), "old");
    EXPECT_EQ(others({"pipe", "locked.txt"}), std::vector<std::string>{});
}

TEST_F(FileStoreFiles, FailedSavesLeaveTheOldFileWhole) {
    writeBytes("doc.txt", "old text");

    // A code page the converters refuse is found before the file is touched.
    FileStoreW store;
    fill(store, {u"new"});
    EXPECT_EQ(save(store, "doc.txt", 12000, 0), FileStoreW::kSaveWriteFailed);
    EXPECT_EQ(store.errors->id, FileStoreW::kErrorSaveUnsupportedCodePage);
    EXPECT_EQ(readBytes("doc.txt"), "old text");

    // A write that fails part-way (the file-size limit stands in for a full disk).
    FileStoreW big;
    for (int i = 0; i < 10000; ++i) {
        big.addTextCopy(u"a line of text that makes the file too large for the limit", 0);
    }
    int replaced = 0;
    int appended = 0;
    {
        const FileSizeLimit smallFiles(100 * 1024);
        ASSERT_TRUE(smallFiles.active());
        replaced = save(big, "doc.txt", 65001, 1);
        appended = save(big, "doc.txt", 65001, 1, nullptr, FileStoreW::kSaveAppend | FileStoreW::kSaveDeleteLines);
    }

    EXPECT_EQ(replaced, FileStoreW::kSaveWriteFailed);
    EXPECT_EQ(appended, FileStoreW::kSaveWriteFailed);
    EXPECT_EQ(big.errors->id, FileStoreW::kErrorWriteFailed);
    EXPECT_EQ(errorText(big), u"2011072605: cannot write \"" + wide("doc.txt") + u"\": " +
                                  utf8ToUtf16(std::strerror(EFBIG)));
    EXPECT_EQ(readBytes("doc.txt"), "old text");
    EXPECT_EQ(others({"doc.txt"}), std::vector<std::string>{}) << "no temporary copy is left";
    EXPECT_EQ(big.inarray, 10000u) << "lines that were to go after writing stay";

    // A device that refuses every write: saving to its name is refused before anything is written.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(store.saveToFile(StrStoreW(u"/dev/full"), 0, 0, nullptr, 0), FileStoreW::kSaveOpenFailed);
        std::FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(big.writeFileEx(full, 0, 0, nullptr, 0), FileStoreW::kSaveWriteFailed);
        std::fclose(full);

        // Lines that were to go after writing stay when the write failed: they are nowhere else.
        const std::uint32_t lines = big.inarray;
        full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(big.writeFileEx(full, 65001, 0, nullptr, FileStoreW::kSaveDeleteLines), FileStoreW::kSaveWriteFailed);
        std::fclose(full);
        EXPECT_EQ(big.inarray, lines);
        EXPECT_EQ(big.saveToFile(StrStoreW(u"/dev/full"), 65001, 0, nullptr,
                                 FileStoreW::kSaveAppend | FileStoreW::kSaveDeleteLines),
                  FileStoreW::kSaveOpenFailed);
        EXPECT_EQ(big.inarray, lines);
    }
}

TEST_F(FileStoreFiles, MissingWorkBufferFailsTheSave) {
    writeBytes("doc.txt", "old text");
    FileStoreW store;
    fill(store, {u"new"});
    const StrStoreW name(wide("doc.txt"));
    {
        KXAllocFailure fail(1);  // the byte-swapping work buffer
        EXPECT_THROW(store.saveToFile(name, 1201, 1, nullptr, 0), EOutOfMemoryError);
    }
    EXPECT_EQ(readBytes("doc.txt"), "old text");
    EXPECT_EQ(others({"doc.txt"}), std::vector<std::string>{});
}

TEST(FileStoreW, WriteFileExRefusesANullLine) {
    FileStoreW store;
    fill(store, {u"a"});
    store.push(nullptr);
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    try {
        store.writeFileEx(sink, 65001, 0, nullptr, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"FileStoreW::writeFileEx(): line is NULL");
    }
    std::fclose(sink);
}
