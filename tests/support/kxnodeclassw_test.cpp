// kxnodeclassw_test.cpp - tests of the node tree: attributes, values, children and copying.
#include "support/kxnodeclassw.h"

#include "core/kxalloc.h"
#include "support/filestorew.h"
#include "tests/support/kxnodeclassw_test_p.h"

#include <gtest/gtest.h>

#include <string>

using kxnodetest::nameOf;
using kxnodetest::textOf;

namespace {

// Builds small node trees by hand and checks how a KXNodeClassW keeps its payload, attributes,
// namespace declarations, children and copies. Tests of tags first call setAttribute with the tag
// name and no value, because the first entry of the attribute array serves as the tag name and
// later entries are ordinary attributes. A value is stored either raw, to be decoded on access, or
// as already decoded. The helper here gives a missing attribute and one without a value the same
// text, so a failed comparison prints instead of following a null pointer.
std::u16string valueOf(const KXNodeAttributeStoreW* a) {
    const StrStoreW* v = a ? a->getValue() : nullptr;
    return v ? v->toU16String() : u"(null)";
}

}  // namespace

TEST(KXNodeClassW, SetTypeReplacesThePayload) {
    KXNodeClassW node;
    EXPECT_EQ(node.type, KXNodeClassW::kTypeNone);
    EXPECT_EQ(node.index, -1);
    EXPECT_EQ(node.parent, nullptr);
    static_assert(sizeof(node.userValue) == sizeof(void*), "userValue holds pointers");

    // No setType call is needed first: setting an attribute on a node without a type turns it into
    // a tag.
    node.setAttribute(u"a", nullptr);
    EXPECT_EQ(node.isTag, 1);
    ASSERT_NE(node.tag(), nullptr);
    node.setType(KXNodeClassW::kTypeTextOne);
    EXPECT_EQ(node.isTag, 0);
    EXPECT_EQ(node.tag(), nullptr);
    ASSERT_NE(node.textOne(), nullptr);
    // setType creates the text payload but no string in it, so code that builds a text node by
    // hand must make the StrStoreExW itself, as CopyIsDeep does.
    EXPECT_EQ(node.textOne()->text, nullptr);
    node.setType(KXNodeClassW::kTypeSkipped);
    EXPECT_EQ(node.textOne(), nullptr);
    EXPECT_EQ(node.textMulti(), nullptr);
}

TEST(KXNodeClassW, SetAttributeNameAndValueKinds) {
    StrStoreExW locatedName;
    locatedName.setString(u"loc");
    // The three numbers differ so that a mix-up shows: the second of the name's location, 7, must
    // come back as its line, and the third of the value's location, 5, as its column.
    locatedName.setLocation({3, 7, 9});
    StrStoreW plainName(u"plain");
    StrStoreExW locatedValue;
    locatedValue.setString(u"lv");
    locatedValue.setLocation({2, 4, 5});
    StrStoreW plainValue(u"pv &amp; x");

    KXNodeClassW node;
    node.setAttribute(u"t", nullptr);
    auto* a = node.setAttribute(&locatedName, KXNodeClassW::kNameStrStoreEx, &locatedValue,
                                KXNodeClassW::kAttrValueStrStoreEx);
    auto* b = node.setAttribute(&plainName, KXNodeClassW::kNameStrStore, &plainValue, KXNodeClassW::kAttrValueStrStore);
    auto* c = node.setAttribute(u"dec", KXNodeClassW::kNameText, u"x &amp; y", KXNodeClassW::kAttrValueDecoded);
    auto* d = node.setAttribute(u"odd", 7, u"v", 0);
    // The no-value kind wins over the text passed with it: nothing is stored and getValue returns
    // null.
    auto* e = node.setAttribute(u"e", u"ignored", KXNodeClassW::kAttrNoValue);

    EXPECT_EQ(nameOf(&node), u"t");
    EXPECT_TRUE(node.tagName()->hasNoValue());
    // The tag name counts as an entry, so this is "t" plus the five attributes, including the one
    // whose name came out empty.
    ASSERT_EQ(node.attributes()->inarray, 6u);

    EXPECT_EQ(a->toU16String(), u"loc");
    ASSERT_NE(a->location, nullptr);
    EXPECT_EQ(a->location->line, 7);
    ASSERT_NE(a->rawValue, nullptr);
    ASSERT_NE(a->rawValue->location, nullptr);
    EXPECT_EQ(a->rawValue->location->column, 5);
    EXPECT_FALSE(a->hasNoValue());

    EXPECT_EQ(b->toU16String(), u"plain");
    EXPECT_EQ(valueOf(b), u"pv & x");   // a raw value is decoded on access

    EXPECT_EQ(c->rawValue, nullptr);
    EXPECT_EQ(valueOf(c), u"x &amp; y");   // stored as already decoded

    EXPECT_EQ(d->toU16String(), u"");   // an unknown name kind gives an empty name
    EXPECT_TRUE(e->hasNoValue());
    EXPECT_EQ(e->getValue(), nullptr);
}

TEST(KXNodeClassW, ValueIsDecodedLazilyAndCached) {
    KXNodeClassW node;
    node.setAttribute(u"t", nullptr);
    auto* plain = node.setAttribute(u"p", u"no refs");
    auto* coded = node.setAttribute(u"c", u"&lt;&#65;&eacute;");

    // The flag records a finding, not a setting. It stays 0 until getValue has looked for
    // references and found none; from then on the raw store itself is handed out, without a
    // decoded second copy.
    EXPECT_EQ(plain->plain, 0);
    EXPECT_EQ(plain->getValue(), plain->rawValue.get());
    EXPECT_EQ(plain->plain, 1);

    // Decodes three kinds of reference: the named &lt; to "<", the numeric &#65; to "A" and the
    // HTML name &eacute; to U+00E9. The second call must return the same pointer, which shows that
    // the result was cached, and the raw text stays as it was written.
    const StrStoreW* first = coded->getValue();
    EXPECT_EQ(first->toU16String(), u"<A\u00E9");
    EXPECT_EQ(coded->getValue(), first);
    EXPECT_EQ(coded->rawValue->toU16String(), u"&lt;&#65;&eacute;");

    // Setting the value again drops the cache and the plain flag.
    EXPECT_EQ(node.setAttributeValue(u"p", u"a&amp;b", 0), 1);
    // The entry object is reused, so the pointer taken earlier still reaches it. The new text
    // counts as already decoded, hence the null rawValue and the "&amp;" that comes back
    // unchanged.
    EXPECT_EQ(plain->plain, 0);
    EXPECT_EQ(plain->rawValue, nullptr);
    EXPECT_EQ(valueOf(plain), u"a&amp;b");
}

TEST(KXNodeClassW, NamespaceDeclarations) {
    struct Case {
        const char16_t* name;
        bool declares;
        const char16_t* prefix;
    };
    // The "x" must be lower case, while capitals after it are accepted, so "xMLNs:q" declares and
    // "Xmlns:p" does not. After the five letters the name must end or go on with a colon and a
    // prefix that is not empty, which rules out "xmlnsa", "xmlns-p" and "xmlns:".
    const Case cases[] = {
        {u"xmlns", true, u""},          {u"xmlns:p", true, u"p"},    {u"xMLNs:q", true, u"q"},
        {u"Xmlns:p", false, nullptr},   {u"xmlnsa", false, nullptr}, {u"xmlns:", false, nullptr},
        {u"xmln", false, nullptr},      {u"xmlns-p", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        KXNodeClassW node;
        node.setAttribute(u"t", nullptr);
        KXNodeAttributeStoreW* attr = node.setAttribute(c.name, u"u&amp;v");
        const auto& spaces = node.tag()->namespaces;
        ASSERT_EQ(spaces.inarray, c.declares ? 1u : 0u);
        if (!c.declares) continue;
        EXPECT_EQ(spaces[0]->attribute, attr);
        EXPECT_EQ(spaces[0]->prefix.toU16String(), c.prefix);
        // The uri is kept decoded, although the attribute was given the raw text "u&amp;v".
        EXPECT_EQ(spaces[0]->uri.toU16String(), u"u&v");
    }

    KXNodeClassW node;
    node.setAttribute(u"t", nullptr);
    node.setAttribute(u"xmlns:a", u"1");
    node.setAttribute(u"xmlns:b", u"2");
    // A declaration points to its attribute, so removing the attribute must drop the declaration
    // as well. The second call finds nothing left to remove and returns false.
    EXPECT_TRUE(node.removeAttribute(u"xmlns:a"));
    EXPECT_FALSE(node.removeAttribute(u"xmlns:a"));
    EXPECT_FALSE(node.removeAttribute(u"t"));   // the tag name stays
    ASSERT_EQ(node.attributes()->inarray, 2u);
    ASSERT_EQ(node.tag()->namespaces.inarray, 1u);
    EXPECT_EQ(node.tag()->namespaces[0]->prefix.toU16String(), u"b");
}

TEST(KXNodeClassW, AttributeLookups) {
    KXNodeClassW node;
    node.setAttribute(u"Tag", nullptr);
    node.setAttribute(u"n", u" -12abc");
    node.setAttribute(u"Digits", u"0042");
    node.setAttribute(u"blank", u" \t");
    node.setAttribute(u"Blank", u" x ");
    node.setAttribute(u"flag", nullptr);
    node.setAttribute(u"word", u"abc");

    EXPECT_EQ(node.findAttribute(u"Tag", 0), node.tagName());
    EXPECT_EQ(node.findAttribute(u"Tag", KXNodeClassW::kFindSkipTagName), nullptr);
    // Names must match in case and in full: neither "digits" nor the shorter "Digit" finds
    // "Digits".
    EXPECT_EQ(node.findAttribute(u"digits", 0), nullptr);
    EXPECT_EQ(node.findAttribute(u"Digit", 0), nullptr);
    EXPECT_EQ(node.findAttribute(nullptr, 0), nullptr);
    // The first match in array order wins, here "blank". With kFindNotBlank the search passes over
    // its white-space value and goes on to "Blank"; an attribute without a value, such as "flag",
    // is passed over too.
    EXPECT_EQ(node.findAttributeNoCase(u"BLANK", 0)->toU16String(), u"blank");
    EXPECT_EQ(node.findAttributeNoCase(u"BLANK", KXNodeClassW::kFindNotBlank)->toU16String(), u"Blank");
    EXPECT_EQ(node.findAttributeNoCase(u"flag", KXNodeClassW::kFindNotBlank), nullptr);

    // The second argument limits how much of the name is used: one character of "nX" looks up "n".
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"nX", 1)), u" -12abc");
    EXPECT_EQ(node.getAttributeValue(u"Tag"), nullptr);    // the tag name is not an attribute here
    EXPECT_EQ(node.getAttributeValue(u"flag"), nullptr);   // present without a value
    EXPECT_EQ(node.getAttributeValue(u"none"), nullptr);

    struct IntCase {
        const char16_t* name;
        std::uint32_t flags;
        std::int32_t value;
    };
    // Reading " -12abc" skips the space, takes the sign and digits and stops at the letter, giving
    // -12; kFindDigitsOnly refuses the same value with -1. "0042" is read as decimal 42 despite
    // its leading zeros. A value with no digits, "abc", gives 0, whereas a missing attribute or
    // one without a value gives -1.
    const IntCase ints[] = {
        {u"n", 0, -12},
        {u"n", KXNodeClassW::kFindDigitsOnly, -1},
        {u"digits", 0, -1},
        {u"digits", KXNodeClassW::kFindNoCase | KXNodeClassW::kFindDigitsOnly, 42},
        {u"word", 0, 0},
        {u"flag", 0, -1},
        {u"missing", 0, -1},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        EXPECT_EQ(node.getAttributeInt(c.name, c.flags), c.value);
    }

    // A text node has no attributes, so lookups on it must answer null and not reach for a tag
    // payload.
    KXNodeClassW text;
    text.setType(KXNodeClassW::kTypeTextOne);
    EXPECT_EQ(text.findAttribute(u"a", 0), nullptr);
    EXPECT_EQ(text.getAttributeValueObject(u"a", 0), nullptr);
}

TEST(KXNodeClassW, SetAttributeValueResults) {
    KXNodeClassW node;
    node.setAttribute(u"t", nullptr);
    // The result tells what happened: 0 for not found and nothing added, 1 for an existing value
    // replaced, 2 for a new attribute added.
    EXPECT_EQ(node.setAttributeValue(u"a", u"1", 0), 0);
    EXPECT_EQ(node.findAttribute(u"a", 0), nullptr);
    EXPECT_EQ(node.setAttributeValue(u"a", u"&lt;", KXNodeClassW::kAttrAddMissing), 2);
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"a")), u"&lt;");   // stored as decoded
    EXPECT_EQ(node.setAttributeValue(u"a", u"2", KXNodeClassW::kAttrAddMissing), 1);
    EXPECT_EQ(std::u16string(node.getAttributeValue(u"a")), u"2");
    // The tag name and "a": the second call with kAttrAddMissing replaced the value and added no
    // duplicate.
    EXPECT_EQ(node.attributes()->inarray, 2u);
    // The tag name is not found as an attribute, so its name adds one.
    EXPECT_EQ(node.setAttributeValue(u"t", u"x", KXNodeClassW::kAttrAddMissing), 2);
    EXPECT_EQ(node.attributes()->inarray, 3u);
}

TEST(KXNodeClassW, ChildrenAreNumberedAndFound) {
    KXNodeClassW root;
    KXNodeClassW* a = root.addChild(u"Item", 0);
    KXNodeClassW* text = root.addChild(nullptr, 0);
    KXNodeClassW* b = root.addChild(u"item", 0);
    KXNodeClassW* c = root.addChild(u"Item", 0);
    // With kAddExisting the first child of that name is returned instead of a new one, so the
    // count stays at 4.
    EXPECT_EQ(root.addChild(u"Item", KXNodeClassW::kAddExisting), a);
    EXPECT_EQ(root.childCount(), 4u);
    EXPECT_EQ(a->parent, &root);
    EXPECT_EQ(c->index, 3);
    EXPECT_EQ(text->type, KXNodeClassW::kTypeNone);

    // The 1 asks for matching case, which passes over "Item" and finds the third child. With 0
    // case is ignored and the first child matches.
    EXPECT_EQ(root.findChild(u"item", 1), b);
    EXPECT_EQ(root.findChild(u"ITEM", 0), a);
    EXPECT_EQ(root.findChild(u"Ite", 0), nullptr);
    EXPECT_EQ(root.findChild(nullptr, 0), nullptr);

    EXPECT_TRUE(root.removeChild(text));
    // Removal closes the gap and renumbers the later siblings: this one goes from 2 to 1 and the
    // next from 3 to 2.
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(c->index, 2);
    c->index = -1;   // an unknown index is looked up
    KXNodeClassW stranger;
    // The stranger's index is -1 as well, so the search through the children decides, and it finds
    // no such node.
    EXPECT_FALSE(root.removeChild(&stranger));
    // Removes both children spelled "Item", the one with the spoiled index included. The match is
    // by case, so "item" stays and moves to index 0.
    EXPECT_EQ(root.removeChildren(u"Item"), 2);
    ASSERT_EQ(root.childCount(), 1u);
    EXPECT_EQ(root.child(0), b);
    EXPECT_EQ(b->index, 0);
}

TEST(KXNodeClassW, CopyIsDeep) {
    KXNodeClassW source;
    source.setAttribute(u"r", nullptr);
    source.setAttribute(u"xmlns:p", u"u");
    auto* coded = source.setAttribute(u"v", u"a&amp;b");
    // Fills the decoded cache before the copy is made. The check further down reads decodedValue
    // directly, without getValue, so it passes only if the cache was copied too.
    coded->getValue();
    source.flags = KXNodeClassW::kFlagKeepLayout;
    int marker = 0;
    // An address whose target the copy must not follow or duplicate: the same pointer is expected
    // in the target.
    source.userValue = reinterpret_cast<std::intptr_t>(&marker);
    source.errors = std::make_unique<ErrorStoreW>();
    source.errors->addError(5, u"kept");
    KXNodeClassW* line = source.addChild(nullptr, 0);
    line->setType(KXNodeClassW::kTypeTextOne);
    line->textOne()->text = std::make_unique<StrStoreExW>();
    line->textOne()->text->setString(u"one");
    // addChild returns the new child, so the chained call puts the multi-line text two levels down
    // and the copy has to recurse to reach it.
    KXNodeClassW* multi = source.addChild(u"m", 0)->addChild(nullptr, 0);
    multi->setType(KXNodeClassW::kTypeTextMulti);
    multi->textMulti()->lines = std::make_unique<FileStoreW>();
    kxnodetest::fillStore(*multi->textMulti()->lines, u"x\ny");

    KXNodeClassW holder;
    // The target stands in another tree and has a child of its own, so the checks can show that
    // its place is forgotten and its old content replaced.
    KXNodeClassW* target = holder.addChild(u"old", 0);
    target->addChild(u"gone", 0);
    *target = source;

    EXPECT_EQ(target->parent, nullptr);   // the copy forgets where it stood
    EXPECT_EQ(target->index, -1);
    EXPECT_EQ(nameOf(target), u"r");
    EXPECT_EQ(target->flags, KXNodeClassW::kFlagKeepLayout);
    EXPECT_EQ(reinterpret_cast<int*>(target->userValue), &marker);
    EXPECT_EQ(kxnodetest::errorText(*target), u"5: kept");
    EXPECT_EQ(target->tag()->namespaces.inarray, 0u);   // namespaces are not copied
    // The xmlns:p attribute itself is copied with "r" and "v"; only the declaration built from it
    // is left out.
    ASSERT_EQ(target->attributes()->inarray, 3u);
    KXNodeAttributeStoreW* copied = target->findAttribute(u"v", 0);
    ASSERT_NE(copied, coded);
    EXPECT_EQ(copied->decodedValue->toU16String(), u"a&b");
    // The tag name pointer must lead into the copy's own array, or it would dangle once the source
    // is gone.
    EXPECT_EQ(target->tagName(), (*target->attributes())[0]);

    ASSERT_EQ(target->childCount(), 2u);
    EXPECT_NE(target->child(0), line);
    EXPECT_EQ(target->child(0)->parent, target);
    EXPECT_EQ(textOf(target->child(0)), u"one");
    const KXNodeClassW* copiedMulti = target->child(1)->child(0);
    EXPECT_EQ(copiedMulti->parent, target->child(1));
    EXPECT_EQ(linesOf(*copiedMulti->textMulti()->lines), (std::vector<std::u16string>{u"x", u"y"}));
    EXPECT_NE(copiedMulti->textMulti()->lines.get(), multi->textMulti()->lines.get());

    *target = *target;   // self-assignment changes nothing
    EXPECT_EQ(target->childCount(), 2u);
}

TEST(KXNodeClassW, FailedCopyLeavesTheTargetAsItWas) {
    KXNodeClassW source;
    source.setAttribute(u"r", nullptr);
    // The attachment sits two levels down, so the refusal has to come from deep within the subtree
    // and not from the source node itself.
    source.addChild(u"a", 0)->addChild(u"deep", 0)->attachment = std::make_unique<KXNodeAttachment>();

    KXNodeClassW target;
    target.setAttribute(u"keep", nullptr);
    target.addChild(u"child", 0);
    try {
        target = source;
        FAIL() << "an attachment below the source must refuse the copy";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2012061302");
    }
    // The old name and child survive only if the copy is completed before the target's content is
    // given up.
    EXPECT_EQ(nameOf(&target), u"keep");
    EXPECT_EQ(target.childCount(), 1u);

    // With the attachment gone the source can be copied again, so the next failure comes from
    // memory and not from the refusal.
    source.child(0)->child(0)->attachment.reset();
    {
        // The inner block ends the simulated failure before the checks below run.
        KXAllocFailure failure(3);
        EXPECT_ANY_THROW(target = source);
    }
    EXPECT_EQ(nameOf(&target), u"keep");
    ASSERT_EQ(target.childCount(), 1u);
    EXPECT_EQ(nameOf(target.child(0)), u"child");
}

TEST(KXNodeClassW, BlankTests) {
    struct Case {
        const char16_t* text;
        bool notBlank;
        bool allBlank;
    };
    // The two tests are not opposites: null and empty text are neither, because isAllBlank wants
    // at least one character. The ideographic space U+3000 counts as blank, so the test goes
    // beyond ASCII.
    const Case cases[] = {
        {nullptr, false, false}, {u"", false, false}, {u" \t\r\n", false, true},
        {u"\u3000", false, true}, {u" x ", true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Traces the index because the first text is null and could not be printed.
        SCOPED_TRACE(i);
        EXPECT_EQ(isNotBlank(cases[i].text), cases[i].notBlank);
        EXPECT_EQ(isAllBlank(cases[i].text), cases[i].allBlank);
    }
}
