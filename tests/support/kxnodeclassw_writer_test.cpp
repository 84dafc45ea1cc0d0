// kxnodeclassw_writer_test.cpp - tests of printing node trees and saving them as files.
#include "support/kxnodeclassw.h"

#include "core/char16.h"
#include "support/filestorew.h"
#include "tests/support/kxnodeclassw_test_p.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using kxnodetest::nameOf;
using kxnodetest::printed;
using kxnodetest::readText;
using kxnodetest::textOf;
using Lines = std::vector<std::u16string>;

namespace {

KXNodeClassW* addText(KXNodeClassW* parent, const char16_t* text) {
    KXNodeClassW* node = parent->addChild(nullptr, 0);
    node->setType(KXNodeClassW::kTypeTextOne);
    node->textOne()->text = std::make_unique<StrStoreExW>();
    node->textOne()->text->setString(text);
    return node;
}

// r v=2 with a u=1, and b holding c k=x with the text "text".
void buildSample(KXNodeClassW& r) {
    r.setAttribute(u"r", nullptr);
    r.setAttribute(u"v", u"2");
    r.addChild(u"a", 0)->setAttribute(u"u", u"1");
    KXNodeClassW* c = r.addChild(u"b", 0)->addChild(u"c", 0);
    c->setAttribute(u"k", u"x");
    addText(c, u"text");
}

}  // namespace

TEST(KXNodeClassWWriter, OneTagPerLineIndentedByLevel) {
    KXNodeClassW r;
    buildSample(r);
    FileStoreW out;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &out;
    args.flags = KXNodeClassW::KXNodeprintNodeTreeArgs::kGivenDeclaration;
    args.declaration = std::make_unique<StrStoreW>(xmlPrologText(2));
    r.printNodeTree(args);
    EXPECT_EQ(linesOf(out), (Lines{u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", u"<r v=\"2\">",
                                               u" <a u=\"1\" />", u" <b>", u"  <c k=\"x\">text</c>", u" </b>",
                                               u"</r>"}));
    EXPECT_EQ(args.flags, 0u);   // only the root writes the declaration
    EXPECT_EQ(args.level, 0);

    // Without a target nothing happens.
    args.target = nullptr;
    r.printNodeTree(args);
}

TEST(KXNodeClassWWriter, SmallTrees) {
    KXNodeClassW alone;
    alone.setAttribute(u"r", nullptr);
    EXPECT_EQ(printed(alone, 0), (Lines{u"<r />"}));
    EXPECT_EQ(printed(alone, 0, KXNodeClassW::KXNodeprintNodeTreeArgs::kPlainDeclaration),
              (Lines{u"<?xml version=\"1.0\"?>", u"<r />"}));

    KXNodeClassW texts;
    texts.setAttribute(u"a", nullptr);
    addText(&texts, u"x & y");
    addText(&texts, u" \"q\"");
    EXPECT_EQ(printed(texts, 0), (Lines{u"<a>x &amp; y \"q\"</a>"}));

    KXNodeClassW values;
    values.setAttribute(u"t", nullptr);
    values.setAttribute(u"flag", nullptr);
    values.setAttribute(u"none", u"");
    values.setAttributeValue(u"v", u"<a> & \"b\"", KXNodeClassW::kAttrAddMissing);
    EXPECT_EQ(printed(values, 0), (Lines{u"<t flag none=\"\" v=\"&lt;a> &amp; &quot;b&quot;\" />"}));

    // With flag 1 a node's children continue the open line, and its end tag follows the last one.
    KXNodeClassW kept;
    kept.setAttribute(u"r", nullptr);
    KXNodeClassW* k = kept.addChild(u"k", 0);
    k->flags = KXNodeClassW::kFlagKeepLayout;
    k->addChild(u"b", 0);
    addText(k, u"x");
    EXPECT_EQ(printed(kept, 0), (Lines{u"<r>", u" <k><b />x</k>", u"</r>"}));
    EXPECT_EQ(printed(kept, -1), (Lines{u"<r><k><b />x</k></r>"}));
}

TEST(KXNodeClassWWriter, TextsKeepTheirForm) {
    int result = 0;
    auto read = readText(u"<r><!-- one\ntwo\nthree --><![CDATA[<&>]]>a &lt;\nb</r>", 0, &result);
    ASSERT_EQ(result, KXNodeClassW::kLoadRead);
    EXPECT_EQ(printed(*read, 0), (Lines{u"<r><!-- one", u"two", u"three --><![CDATA[<&>]]>a &lt;", u"b", u"</r>"}));

    // A text that ended with its line break closes the line: the indentation after it adds an empty line.
    KXNodeClassW node;
    node.setAttribute(u"r", nullptr);
    KXNodeClassW* multi = node.addChild(nullptr, 0);
    multi->setType(KXNodeClassW::kTypeTextMulti);
    multi->textMulti()->lines = std::make_unique<FileStoreW>();
    kxnodetest::fillStore(*multi->textMulti()->lines, u"x>y\n");
    node.addChild(u"e", 0);
    EXPECT_EQ(printed(node, 0), (Lines{u"<r>x&gt;y", u"", u" <e />", u"</r>"}));
}

TEST(KXNodeClassWWriter, PrintedTreesReadBack) {
    KXNodeClassW r;
    buildSample(r);
    r.child(0)->setAttributeValue(u"q", u"\"&<>'", KXNodeClassW::kAttrAddMissing);
    // Line breaks go out as references: read back as they are, not as the space that joins a value's lines.
    r.child(0)->setAttributeValue(u"body", u"a=1\r\nb=2\nc&d\r", KXNodeClassW::kAttrAddMissing);
    FileStoreW out;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &out;
    r.printNodeTree(args);
    out.setCursor(1, 1);

    KXNodeClassW back;
    ASSERT_EQ(back.loadNodeTree(out, 0), KXNodeClassW::kLoadRead);
    EXPECT_EQ(nameOf(&back), u"r");
    EXPECT_EQ(std::u16string(back.getAttributeValue(u"v")), u"2");
    const KXNodeClassW* a = back.findChild(u"a", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::u16string(a->getAttributeValue(u"q")), u"\"&<>'");
    EXPECT_EQ(std::u16string(a->getAttributeValue(u"body")), u"a=1\r\nb=2\nc&d\r");
    const KXNodeClassW* c = back.findChild(u"b", 1)->findChild(u"c", 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(textOf(c->child(0)), u"text");
    EXPECT_EQ(back.childCount(), 5u);   // the tags and the line breaks between them

    // A tree read with its indentation keeps its white-space texts and gets the writer's on top.
    int result = 0;
    auto indented = readText(u"<a>\n <b/>\n</a>", 0, &result);
    EXPECT_EQ(printed(*indented, 0), (Lines{u"<a>", u" ", u" <b />", u"", u"</a>"}));

    // Without the blank texts it prints as the writer lays it out; texts with content and comments stay.
    removeBlankTextChildren(*indented);
    EXPECT_EQ(printed(*indented, 0), (Lines{u"<a>", u" <b />", u"</a>"}));
    auto mixed = readText(u"<a>\n  <b> x </b>\n  <!-- c -->\n\n \n</a>", 0, &result);
    removeBlankTextChildren(*mixed);
    ASSERT_EQ(mixed->childCount(), 2u);
    EXPECT_EQ(textOf(mixed->child(0)->child(0)), u" x ");
    EXPECT_TRUE(mixed->child(1)->flags & KXNodeClassW::kFlagComment);
}

TEST(KXNodeClassWWriter, SaveToFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    KXNodeClassW r;
    r.setAttribute(u"r", nullptr);
    r.setAttribute(u"n", u"caf\u00E9");
    addText(r.addChild(u"i", 0), u"x");

    const auto path = folder.file("out.xml");
    const std::u16string name = utf8ToUtf16(path.string());
    EXPECT_EQ(r.saveToFile(name.c_str(), 65001, 0, 0, 1), 0);
    EXPECT_EQ(fileBytes(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r n=\"caf\xC3\xA9\">\r\n <i>x</i>\r\n</r>\r\n");

    EXPECT_EQ(r.saveToFile(StrStoreW(name.c_str()), 1252, 0, -1, 2), 0);
    EXPECT_EQ(fileBytes(path), "<?xml version=\"1.0\"?>\r\n<r n=\"caf\xE9\"><i>x</i></r>\r\n");

    const std::u16string nowhere = utf8ToUtf16(folder.file("missing/out.xml").string());
    const auto pause = FileStoreW::openRetryPause();
    FileStoreW::setOpenRetryPause(std::chrono::milliseconds(0));
    EXPECT_EQ(r.saveToFile(nowhere.c_str(), 65001, 0, 0, 1), KXNodeClassW::kSaveFailed);
    FileStoreW::setOpenRetryPause(pause);
}

TEST(KXNodeClassWWriter, PrologTexts) {
    EXPECT_EQ(std::u16string(xmlPrologText(1)), u"<?xml version=\"1.0\"?>");
    EXPECT_EQ(std::u16string(xmlPrologText(2)), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(xmlPrologText(0), nullptr);
    EXPECT_EQ(xmlPrologText(3), nullptr);
}
