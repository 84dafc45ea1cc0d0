// errorstorew_test.cpp - tests of the numbered error holder.
#include "core/errorstorew.h"

#include "core/exception.h"
#include "core/kxalloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks a holder that keeps an error number, a message and a flag, and builds its full text "id:
// message" on request. The tests follow an error through its life: set with formatting, joined to
// earlier errors, copied to another holder, and written into strings. getErrorText() caches its
// result inside the holder, so copies must carry that cache along and later calls must refresh it.
std::u16string fullTextOf(ErrorStoreW& e) { return e.getErrorText().toU16String(); }

TEST(ErrorStoreW, FullTextForms) {
    ErrorStoreW e;
    EXPECT_EQ(e.message, nullptr);
    EXPECT_FALSE(e.hasError);
    EXPECT_EQ(fullTextOf(e), u"0: (no error text)");

    EXPECT_EQ(e.setError(2012051803, u"division by 0 (zero)"), 1);
    EXPECT_TRUE(e.hasError);
    EXPECT_EQ(e.id, 2012051803);
    EXPECT_EQ(fullTextOf(e), u"2012051803: division by 0 (zero)");

    e.setError(-5, u"negative ids hide the number");
    EXPECT_EQ(fullTextOf(e), u"negative ids hide the number");
    ErrorStoreW noMessage;
    // Setting just the id leaves the message null, so the placeholder text appears, and the
    // negative id still hides the number.
    noMessage.id = -1;
    EXPECT_EQ(fullTextOf(noMessage), u"(no error text)");

    e.setError(0, u"cleared");
    // An id of 0 means no error, yet the message is stored and shown.
    EXPECT_FALSE(e.hasError);
    EXPECT_EQ(fullTextOf(e), u"0: cleared");
}

TEST(ErrorStoreW, SetErrorFormatsArgumentsInOrder) {
    const std::u16string longText(300, u'x');   // far longer than the format
    struct Case {
        const char16_t* format;
        const char16_t* text1;
        int int1;
        const char16_t* text2;
        int int2;
        std::u16string message;
    };
    // Texts and numbers are taken from two separate queues, so "%d: %s" works with the text passed
    // first. A null text writes nothing but still uses up its place, as "[][second]" shows.
    // Unknown forms like "%x" and a "%" at the end are copied.
    const Case kCases[] = {
        {u"100% sure", nullptr, 0, nullptr, 0, u"100% sure"},   // no arguments: kept as written
        {u"%s at line %d", u"bad tag", 12, nullptr, 0, u"bad tag at line 12"},
        {u"%d: %s", u"a", 7, nullptr, 0, u"7: a"},
        {u"%s %d %s %d", u"a", 1, u"b", -2, u"a 1 b -2"},
        {u"%d%d", nullptr, 1, nullptr, 2, u"12"},
        {u"[%s][%s]", nullptr, 3, u"second", 0, u"[][second]"},
        {u"%s %s %s|%d %d %d", u"a", 1, u"b", 2, u"a b |1 2 "},   // used-up arguments write nothing
        {u"50%% of %s, %x, 9%", u"t", 0, nullptr, 0, u"50% of t, %x, 9%"},
        {nullptr, u"a", 0, nullptr, 0, u""},
        {u"<%s>", longText.c_str(), 0, nullptr, 0, u"<" + longText + u">"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.format));
        ErrorStoreW e;
        e.setError(3, c.format, c.text1, c.int1, c.text2, c.int2);
        EXPECT_EQ(e.message->toU16String(), c.message);
    }
}

TEST(ErrorStoreW, KeepFirstErrorAndAddError) {
    ErrorStoreW first(ErrorStoreW::kKeepFirstError);
    first.setError(5, u"a");
    // The result is 1 although the new error is dropped, so it does not tell whether the error was
    // stored.
    EXPECT_EQ(first.setError(7, u"b"), 1);
    first.addError(8, u"c");
    EXPECT_EQ(fullTextOf(first), u"5: a");

    ErrorStoreW e;
    e.addError(5, u"a");
    e.addError(7, u"b");
    EXPECT_EQ(e.id, 7);
    // Adding turns the former full text "5: a" into the start of the new message, then appends ";
    // " and "b". The id becomes that of the newest error, so the full text gets "7: " in front.
    EXPECT_EQ(e.message->toU16String(), u"5: a; b");
    EXPECT_EQ(fullTextOf(e), u"7: 5: a; b");

    ErrorStoreW empty;
    empty.addError(4, u"");
    EXPECT_EQ(fullTextOf(empty), u"4: (no error text)");
    empty.addError(6, nullptr);
    EXPECT_EQ(fullTextOf(empty), u"6: 4: (no error text); (no error text)");

    ErrorStoreW percent;
    // addError takes its text literally, so a "%s" in it is not a placeholder.
    percent.addError(1, u"%s stays");
    EXPECT_EQ(fullTextOf(percent), u"1: %s stays");
}

TEST(ErrorStoreW, AddingAnotherHolder) {
    ErrorStoreW e;
    ErrorStoreW none;
    e += none;
    EXPECT_FALSE(e.hasError);

    ErrorStoreW other;
    other.setError(9, u"disk full");
    e += other;
    EXPECT_EQ(fullTextOf(e), u"9: disk full");
    ErrorStoreW bare;
    bare.id = 3;
    // A holder with an id but no message still counts as an error and adds the placeholder text,
    // while the one with id 0 above added nothing.
    e += bare;
    EXPECT_EQ(fullTextOf(e), u"3: 9: disk full; (no error text)");
    // The holder is source and target at once, so its old text has to be read before the message
    // is replaced. The result is the old full text, then "; " and the old message.
    e += e;
    EXPECT_EQ(fullTextOf(e), u"3: 3: 9: disk full; (no error text); 9: disk full; (no error text)");
}

TEST(ErrorStoreW, CopiesAreDeep) {
    ErrorStoreW source(ErrorStoreW::kKeepFirstError);
    source.setError(11, u"original");
    // Fills the cached full text, so that the copies below have one to duplicate.
    source.getErrorText();

    ErrorStoreW target;
    target.setError(2, u"old");
    target = source;
    EXPECT_EQ(target.flags, ErrorStoreW::kKeepFirstError);
    EXPECT_EQ(target.id, 11);
    EXPECT_TRUE(target.hasError);
    ASSERT_NE(target.message, nullptr);
    EXPECT_NE(target.message.get(), source.message.get());
    ASSERT_NE(target.fullText, nullptr);
    EXPECT_EQ(target.fullText->toU16String(), u"11: original");

    ErrorStoreW copy(source);
    // With the keep-first flag still set, the next error would be ignored, and the check that the
    // copies are independent would prove nothing.
    source.flags = 0;
    source.setError(12, u"changed");
    EXPECT_EQ(fullTextOf(copy), u"11: original");
    EXPECT_EQ(fullTextOf(target), u"11: original");

    target = ErrorStoreW();
    EXPECT_EQ(target.message, nullptr);
    EXPECT_EQ(target.fullText, nullptr);
    EXPECT_FALSE(target.hasError);
    ErrorStoreW& self = copy;
    // Assigning a holder to itself must not release the message before it has been copied.
    copy = self;
    EXPECT_EQ(fullTextOf(copy), u"11: original");

    ErrorStoreW kept;
    kept.setError(1, u"kept");
    {
        KXAllocFailure fail(1);
        EXPECT_THROW(kept = source, EOutOfMemoryError);
    }
    EXPECT_EQ(fullTextOf(kept), u"1: kept") << "a failed copy leaves the holder as it was";
}

TEST(ErrorStoreW, TextIntoStrings) {
    ErrorStoreW e;
    e.setError(42, u"broken");
    StrStoreW s(u"log: ");
    e.appendErrorText(s);
    EXPECT_EQ(s.view(), u"log: 42: broken");

    StrStoreW same(u"42: broken");
    const char16_t* buffer = same.buffer;
    e.copyErrorText(same);
    // The text was already equal, so the string must keep its buffer.
    EXPECT_EQ(same.buffer, buffer);
    StrStoreW other(u"anything else");
    e.copyErrorText(other);
    EXPECT_EQ(other.view(), u"42: broken");

    // The reference points into the holder, so a later call changes the text behind it. Code that
    // needs the old text has to copy it first.
    const StrStoreW& cached = e.getErrorText();
    e.setError(43, u"later");
    EXPECT_EQ(&e.getErrorText(), &cached);
    EXPECT_EQ(cached.view(), u"43: later") << "refreshed on every call";
}

}  // namespace
