// kxnodeclassw_reader_test.cpp - tests of reading XML nodes from the lines of a FileStoreW.
#include "support/kxnodeclassw.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "support/filestorew.h"
#include "tests/support/kxnodeclassw_test_p.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

using kxnodetest::errorText;
using kxnodetest::nameOf;
using kxnodetest::readText;
using kxnodetest::textOf;
using Lines = std::vector<std::u16string>;

namespace {

constexpr std::uint32_t kDocument = KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren;

std::u16string attr(const KXNodeClassW* node, const char16_t* name) {
    const char16_t* v = node->getAttributeValue(name);
    return v ? v : u"(null)";
}

// n nested tags "<t>" with their end tags.
std::u16string nested(int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) text += u"<t>";
    for (int i = 0; i < n; ++i) text += u"</t>";
    return text;
}

// Builds every attribute entry and every line store of the tree, as callers that walk it do.
void buildAll(const KXNodeClassW& node) {
    node.tag();
    node.textMulti();
    for (std::uint32_t i = 0; i < node.childCount(); ++i) buildAll(*node.child(i));
}

// What a node shows through its entries and lines, its subtree included.
std::u16string shown(const KXNodeClassW& node) {
    std::u16string out = u"[" + decimalText(node.type) + u"," + decimalText(static_cast<int>(node.flags));
    if (const auto* attributes = node.attributes()) {
        for (const KXNodeAttributeStoreW* a : *attributes) {
            out += u" " + a->toU16String() + (a->hasNoValue() ? u"!" : u"=");
            if (a->rawValue) out += a->rawValue->toU16String() + u"|" + a->getValue()->toU16String();
        }
        out += u" ns" + decimalText(static_cast<int>(node.tag()->namespaces.inarray));
    }
    if (node.textOne() && node.textOne()->text) out += u" one:" + node.textOne()->text->toU16String();
    if (node.textMulti() && node.textMulti()->lines) {
        const FileStoreW& lines = *node.textMulti()->lines;
        for (const std::u16string& line : linesOf(lines)) out += u" line:" + line;
        out += u" open" + decimalText(lines.numbers[FileStoreW::kLastLineOpen]);
    }
    for (std::uint32_t i = 0; i < node.childCount(); ++i) out += shown(*node.child(i));
    return out + u"]";
}

}  // namespace

// A multi-line text holds the lines readToChar gives for it, whether the reader keeps it packed (short runs of
// white space in the node, longer plain texts in a block) or not.
TEST(KXNodeClassWReader, MultiLineTextsHoldTheLinesOfTheSource) {
    const std::u16string texts[] = {
        u"\n", u"\n  ", u"\r\n\t \n   ", u" \t\n\t",
        std::u16string(40, u' ') + u"\n ", u"\n" + std::u16string(29, u'\t'),
        u"one\ntwo ", u"a &amp; b\n", u"x\"y>\n\u20ac", u"\n\n\n",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const std::u16string document = u"<r>" + text + u"<i/></r>";
        int result = 0;
        auto root = readText(document, 0, &result);
        ASSERT_EQ(result, KXNodeClassW::kLoadRead);

        FileStoreW source, expected;
        kxnodetest::fillStore(source, document);
        source.setCursor(1, 4);   // after "<r>"
        source.readToChar(&expected, u'<', FileStoreW::kOnCursorLine | FileStoreW::kAddDecodeEntities);

        KXNodeClassW copy;
        copy = *root;   // copied before the lines are built
        for (const KXNodeClassW* node : {root.get(), &copy}) {
            const KXNodeClassW::KXNodeStuff_Text_Multi* multi = node->child(0)->textMulti();
            ASSERT_NE(multi, nullptr);
            EXPECT_EQ(linesOf(*multi->lines), linesOf(expected));
            EXPECT_EQ(multi->lines->numbers[FileStoreW::kLastLineOpen], expected.numbers[FileStoreW::kLastLineOpen]);
        }
    }
}

// The reader keeps tags and plain multi-line texts packed until asked for them. Printing and copying the
// packed tree, and building its entries and lines, must give what the same tree gives once built.
TEST(KXNodeClassWReader, PackedTreesActAsBuiltOnes) {
    const char16_t* const pieces[] = {
        u"<a>", u"</a>", u"<b x=\"1\" y='a &amp; b'>", u"</b>", u"<c/>", u"<d k=\"&lt;&#65;\" e=\"\" />",
        u"<n xmlns:p=\"urn:&amp;\" xmlns=\"u\" p:q=\"v\">", u"</n>", u"<f g=\"two\nlines\" >", u"</f>",
        u"<h i>", u"<j =>", u"<w v=\"\u20ac\" \u00e9=\"\u00e9\">", u"</w>", u"</zz>", u"<",
        u"\r\n", u"\n  ", u"\t", u"  ", u"\n                                ", u"text", u"a &amp; b", u"x\"y>z",
        u"&#10;", u"\u00e9\n", u"<!-- c -->", u"<!-- two\nlines -->", u"<![CDATA[<r>\n]]>", u"\0",
    };
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(std::string(text.begin(), text.end()));

        int packedResult = 0, builtResult = 0;
        auto packed = readText(text, kDocument, &packedResult);
        auto built = readText(text, kDocument, &builtResult);
        buildAll(*built);
        ASSERT_EQ(packedResult, builtResult);
        EXPECT_EQ(errorText(*packed), errorText(*built));
        for (const int level : {0, -1, 2}) {
            EXPECT_EQ(kxnodetest::printed(*packed, level), kxnodetest::printed(*built, level));
        }

        KXNodeClassW copy;
        copy = *packed;   // copied while packed
        KXNodeClassW builtCopy;
        builtCopy = *built;
        EXPECT_EQ(kxnodetest::printed(copy, 0), kxnodetest::printed(*built, 0));
        EXPECT_EQ(shown(*packed), shown(*built));
        EXPECT_EQ(shown(copy), shown(builtCopy));   // copies declare no namespaces either way
    }
}

// peekAttribute and peekAttributes read a packed tag in place: they answer as the lookups of the built tag do
// (narrow and wide records, references, no value, an empty value, a repeated name, the tag name), and a built tag
// the same.
TEST(KXNodeClassWReader, PeekAttributeAnswersAsTheBuiltTag) {
    const char16_t* const texts[] = {
        u"<t a=\"1\" bb='x &amp; y' c e=\"\" a=\"2\" t=\"n\"/>",
        u"<t a=\"\u20ac\" \u00e9=\"\u00e9&lt;\" c xmlns:p=\"u\" p:q=\"v\"/>",
        u"<t a=\"\u00e9\u00ff\" long=\"a value longer than any short buffer\"/>",
        u"<t/>",
        u"text",
    };
    const char16_t* const names[] = {u"a", u"bb", u"b", u"c", u"e", u"t", u"\u00e9", u"p:q", u"xmlns:p",
                                     u"long", u"A", u"", nullptr};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
        int packedResult = 0, builtResult = 0;
        auto packed = readText(text, 0, &packedResult);
        auto built = readText(text, 0, &builtResult);
        buildAll(*built);
        const std::vector<std::u16string> before = kxnodetest::printed(*packed, 0);
        for (const char16_t* name : names) {
            SCOPED_TRACE(name ? std::string(name, name + std::char_traits<char16_t>::length(name)) : "null");
            const KXNodeAttributeStoreW* entry = built->findAttribute(name, KXNodeClassW::kFindSkipTagName);
            const int expected = !entry ? KXNodeClassW::kPeekMissing
                                 : entry->getValue() ? KXNodeClassW::kPeekValue
                                                     : KXNodeClassW::kPeekNoValue;
            for (const KXNodeClassW* node : {packed.get(), built.get()}) {
                StrStoreW value(u"unchanged");
                ASSERT_EQ(node->peekAttribute(name, &value), expected);
                EXPECT_EQ(node->peekAttribute(name, nullptr), expected);
                EXPECT_EQ(value.toU16String(),
                          expected == KXNodeClassW::kPeekValue ? entry->getValue()->toU16String() : u"unchanged");
            }
        }
        // peekAttributes visits every attribute in order, packed or built alike.
        const auto visited = [](const KXNodeClassW& node) {
            std::vector<std::u16string> seen;
            node.peekAttributes([&](std::u16string_view name, const StrStoreW* value) {
                seen.push_back(std::u16string(name) + u"=" + (value ? value->toU16String() : u"(none)"));
            });
            return seen;
        };
        EXPECT_EQ(visited(*packed), visited(*built));
        EXPECT_EQ(kxnodetest::printed(*packed, 0), before);
        EXPECT_EQ(shown(*packed), shown(*built));
    }
}

TEST(KXNodeClassWReader, TagWithAttributes) {
    int result = 0;
    auto root = readText(u"<a b='1' c=2 d=\"x &amp; y\" e = \"two\nlines\"/>", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadRead);
    EXPECT_EQ(nameOf(root.get()), u"a");
    EXPECT_EQ(root->childCount(), 0u);
    EXPECT_EQ(attr(root.get(), u"b"), u"1");
    EXPECT_EQ(attr(root.get(), u"c"), u"2");
    EXPECT_EQ(attr(root.get(), u"d"), u"x & y");
    EXPECT_EQ(root->findAttribute(u"d", 0)->rawValue->toU16String(), u"x &amp; y");
    EXPECT_EQ(attr(root.get(), u"e"), u"two lines");   // a quoted value's lines are joined by a space
    EXPECT_EQ(errorText(*root), u"");

    root = readText(u"<h1 id=\"x\" id='y'\n class=k-1>t</h1>", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadRead);
    EXPECT_EQ(nameOf(root.get()), u"h1");
    ASSERT_EQ(root->attributes()->inarray, 4u);   // a repeated attribute is a further entry
    EXPECT_EQ(attr(root.get(), u"class"), u"k-1");
    EXPECT_EQ(textOf(root->child(0)), u"t");

    root = readText(u"<t xmlns='d' xmlns:p=\"u\"/>", 0, &result);
    const auto& spaces = root->tag()->namespaces;
    ASSERT_EQ(spaces.inarray, 2u);
    EXPECT_EQ(spaces[0]->prefix.toU16String(), u"");
    EXPECT_EQ(spaces[0]->uri.toU16String(), u"d");
    EXPECT_EQ(spaces[1]->prefix.toU16String(), u"p");
    EXPECT_EQ(spaces[1]->uri.toU16String(), u"u");
}

TEST(KXNodeClassWReader, TextsCommentsAndCData) {
    int result = 0;
    auto root = readText(u"<a>x &lt; y</a>", 0, &result);
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_EQ(root->child(0)->type, KXNodeClassW::kTypeTextOne);
    EXPECT_EQ(textOf(root->child(0)), u"x < y");

    // The line breaks and indentation between tags are text nodes of their own.
    root = readText(u"<a>\n  <b/>\n</a>", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadRead);
    ASSERT_EQ(root->childCount(), 3u);
    const KXNodeClassW* first = root->child(0);
    ASSERT_EQ(first->type, KXNodeClassW::kTypeTextMulti);
    EXPECT_EQ(linesOf(*first->textMulti()->lines), (Lines{u"", u"  "}));
    EXPECT_EQ(first->textMulti()->lines->numbers[FileStoreW::kLastLineOpen], 1);
    EXPECT_EQ(nameOf(root->child(1)), u"b");
    EXPECT_EQ(linesOf(*root->child(2)->textMulti()->lines), (Lines{u""}));

    // Multi-line text has its references decoded; text at the end of the input is no error.
    root = readText(u"a &amp;\nb &#65;", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadRead);
    ASSERT_EQ(root->type, KXNodeClassW::kTypeTextMulti);
    EXPECT_EQ(linesOf(*root->textMulti()->lines), (Lines{u"a &", u"b A"}));

    root = readText(u"<!-- note &amp; -->", 0, &result);
    EXPECT_EQ(root->type, KXNodeClassW::kTypeTextOne);
    EXPECT_EQ(root->flags, KXNodeClassW::kFlagComment);
    EXPECT_EQ(textOf(root.get()), u" note &amp; ");   // comment text stays raw

    root = readText(u"<!-- one\ntwo\nthree --><x/>", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadRead);
    ASSERT_EQ(root->type, KXNodeClassW::kTypeTextMulti);
    EXPECT_EQ(linesOf(*root->textMulti()->lines), (Lines{u" one", u"two", u"three "}));

    root = readText(u"<![CDATA[a<b>&amp;]]>", 0, &result);
    EXPECT_EQ(root->flags, KXNodeClassW::kFlagCData);
    EXPECT_EQ(textOf(root.get()), u"a<b>&amp;");
}

TEST(KXNodeClassWReader, ResultsAndErrorTexts) {
    struct Case {
        const char16_t* input;
        std::uint32_t flags;
        int result;
        const char16_t* errors;
    };
    const Case cases[] = {
        {u"", 0, KXNodeClassW::kLoadAtEnd, u""},
        {u"  </a>", KXNodeClassW::kLoadStart, KXNodeClassW::kLoadAtEndTag, u""},
        {u"< /a>", 0, KXNodeClassW::kLoadAtEndTag, u""},
        {u"<?xml version='1.0'\n?><a/>", KXNodeClassW::kLoadStart, KXNodeClassW::kLoadBadDeclaration, u""},
        {u"<a></b>", 0, KXNodeClassW::kLoadBadEndTag,
         u"2002071602: KXNodeClassW::loadNodeTree(): found misplaced end tag for \"b\" near/on line 1 - end tag "
         u"for \"a\" should come first"},
        {u"<a></a x>", 0, KXNodeClassW::kLoadBadEndTag,
         u"2002071603: KXNodeClassW::loadNodeTree(): '>' for end tag not found where expected"},
        {u"<a>", 0, KXNodeClassW::kLoadMissingEndTag,
         u"2004120704: KXNodeClassW::loadNodeTree(): ran into end of file before end tag for \"a\"."},
        {u"<a\n b>", 0, KXNodeClassW::kLoadMissingEquals,
         u"2004120705: KXNodeClassW::loadNodeTree(): missing '=' for attribute \"b\" for tag \"a\" near/on line 2"},
        {u"<!DOCTYPE html>", 0, KXNodeClassW::kLoadMissingEquals,
         u"2004120705: KXNodeClassW::loadNodeTree(): missing '=' for attribute \"html\" for tag \"!DOCTYPE\" "
         u"near/on line 1"},
        {u"<!-- open\n", 0, KXNodeClassW::kLoadOpenComment,
         u"2004120900: KXNodeClassW::loadNodeTree(): missing '-->' after '<!--'"},
        {u"<![CDATA[ open", 0, KXNodeClassW::kLoadOpenCData,
         u"2004120901: KXNodeClassW::loadNodeTree(): missing ']]>' after '<![CDATA['"},
        // A "/" without ">" is recorded, but the tag still counts as read.
        {u"<a / b>", 0, KXNodeClassW::kLoadRead,
         u"2004120703: KXNodeClassW::loadNodeTree(): missing '>' after '/' near/on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.input));
        int result = 99;
        auto root = readText(c.input, c.flags, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(errorText(*root), c.errors);
    }
}

TEST(KXNodeClassWReader, AttributeWithoutNameIsRefused) {
    // A zero character where a name belongs: the tag would be printed with an empty name no reader takes back.
    int result = 0;
    const std::u16string_view input(u"<a x=\"1\"\0y=\"2\"/>", 16);
    auto root = readText(input, 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadMissingEquals);
    root = readText(std::u16string_view(u"<a x=\"1\" \0y=\"2\"/>", 17), 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadMissingEquals);
    // A quoted name would be printed back unquoted, as two names: refused as well.
    for (const char16_t* quoted : {u"<a \"x y\"=\"1\"/>", u"<a x=1\"y\"=\"2\"/>", u"<a 'q<'=\"1\"/>"}) {
        root = readText(quoted, 0, &result);
        EXPECT_EQ(result, KXNodeClassW::kLoadMissingEquals) << utf16ToUtf8(quoted);
    }
}

TEST(KXNodeClassWReader, ErrorsOfChildrenTravelUp) {
    int result = 0;
    auto root = readText(u"<r>\n<a>text<b c></a></r>", 0, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadChildFailed);
    const std::u16string errors = errorText(*root);
    const auto missingEquals = errors.find(u"missing '=' for attribute \"c\" for tag \"b\" near/on line 2");
    const auto childFailed = errors.find(u"failed for a child node");
    ASSERT_NE(missingEquals, std::u16string::npos) << utf16ToUtf8(errors);
    ASSERT_NE(childFailed, std::u16string::npos);
    EXPECT_LT(missingEquals, childFailed);   // the child's messages first
    EXPECT_NE(errors.find(u"failed for a child node", childFailed + 1), std::u16string::npos);   // one per level
    // A failed child is kept when it holds children of its own.
    ASSERT_EQ(root->childCount(), 2u);
    EXPECT_EQ(nameOf(root->child(1)), u"a");
    EXPECT_EQ(textOf(root->child(1)->child(0)), u"text");
}

TEST(KXNodeClassWReader, DocumentAsChildren) {
    int result = 0;
    auto root = readText(u"  <?xml version=\"1.0\"?>\n<!-- c -->\n<r a=\"1\"><i/></r>\n", kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadAtEnd);   // a whole document ends with the input
    ASSERT_EQ(root->childCount(), 3u);             // comment, line break, root
    EXPECT_EQ(root->child(0)->flags, KXNodeClassW::kFlagComment);
    EXPECT_EQ(root->findChild(u"r", 1), root->child(2));
    EXPECT_EQ(root->child(2)->index, 2);
    EXPECT_EQ(errorText(*root), u"");

    // A stray end tag stops the reading: its probe child is removed and the error recorded.
    root = readText(u"<a/></b><c/>", kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadAtEndTag);
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_EQ(errorText(*root), u"2004120702: loadNodeTreeAsChildren(): error loading child");

    root = readText(u"<a/><b>", kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadMissingEndTag);
    EXPECT_EQ(root->childCount(), 1u);
    EXPECT_NE(errorText(*root).find(u"end tag for \"b\"."), std::u16string::npos);

    // Adding the first child fails: the array of children cannot grow.
    FileStoreW store;
    kxnodetest::fillStore(store, u"<a/>");
    KXNodeClassW node;
    {
        KXAllocFailure failure(1);
        result = node.loadNodeTree(store, kDocument);
    }
    EXPECT_EQ(result, KXNodeClassW::kLoadAddChildFailed);
    EXPECT_EQ(node.childCount(), 0u);
}

TEST(KXNodeClassWReader, NestingIsBounded) {
    // As deep as allowed: the document element is at level 1 below the root.
    int result = 0;
    auto root = readText(nested(KXNodeClassW::kMaxDepth), kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadAtEnd);
    EXPECT_EQ(errorText(*root), u"");
    KXNodeClassW copy;
    copy = *root;
    EXPECT_EQ(kxnodetest::printed(copy, 0).size(), 2u * KXNodeClassW::kMaxDepth - 1);   // the innermost tag is empty

    root = readText(nested(KXNodeClassW::kMaxDepth + 1), kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadChildFailed);
    EXPECT_NE(errorText(*root).find(u"2026121300: KXNodeClassW::loadNodeTree(): tag \"t\" nested more than 256 "
                                    u"levels deep near/on line 1"),
              std::u16string::npos);

    // A crafted file of 100,000 nested tags ends in the error instead of overflowing the stack.
    root = readText(nested(100000), kDocument, &result);
    EXPECT_EQ(result, KXNodeClassW::kLoadChildFailed);
    EXPECT_EQ(root->childCount(), 0u);

    // The bound counts from the root of the tree the node stands in.
    KXNodeClassW tree;
    KXNodeClassW* deep = &tree;
    for (int i = 0; i < KXNodeClassW::kMaxDepth; ++i) deep = deep->addChild(u"t", 0);
    FileStoreW store;
    kxnodetest::fillStore(store, u"<t/>");
    KXNodeClassW* leaf = deep->addChild(nullptr, 0);
    EXPECT_EQ(leaf->loadNodeTree(store, 0), KXNodeClassW::kLoadTooDeep);
}

TEST(KXNodeClassWReader, LoadFromFileWithDeclaredEncoding) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto path = folder.file("list.xml");
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r v=\"caf\xE9\">\xE9t\xE9</r>\r\n";
    KXNodeClassW root;
    EXPECT_EQ(root.loadFromFile(utf8ToUtf16(path.string()).c_str(), kDocument), KXNodeClassW::kLoadAtEnd);
    ASSERT_EQ(root.childCount(), 1u);
    EXPECT_EQ(attr(root.child(0), u"v"), u"caf\u00E9");
    EXPECT_EQ(textOf(root.child(0)->child(0)), u"\u00E9t\u00E9");

    KXNodeClassW missing;
    EXPECT_EQ(missing.loadFromFile(utf8ToUtf16(folder.file("none.xml").string()).c_str(), kDocument),
              KXNodeClassW::kLoadFileUnreadable);
    EXPECT_EQ(missing.errors->id, FileStoreW::kErrorCannotOpen);
}

TEST(KXNodeClassWReader, LoadFromFileRefusesAPipeWithoutWaiting) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto path = folder.file("list.xml");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::u16string name = utf8ToUtf16(path.string());
    // In a child: with no writer on the pipe, an open that waits for one never returns.
    const ChildResult result = runInChild(
        [&] {
            KXNodeClassW root;
            if (root.loadFromFile(name.c_str(), kDocument) != KXNodeClassW::kLoadFileUnreadable) return 1;
            if (!root.errors || root.errors->id != FileStoreW::kErrorCannotOpen) return 2;
            return errorText(root).find(u"not a regular file") != std::u16string::npos ? 0 : 3;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, 0) << result << " (the check that failed)";
}
