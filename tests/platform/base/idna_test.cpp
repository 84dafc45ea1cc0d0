// idna_test.cpp - tests of international domain names to ASCII.
#include "platform/base/idna.h"

#include <gtest/gtest.h>

#include <string>

// Checks the conversion of international domain names to ASCII, first for single labels and then
// for whole names split at their dots. Each call returns a status and writes its text to an output
// argument, which must be empty after a failure.
TEST(Idna, LabelsToAscii) {
    struct LabelCase {
        std::u16string label;
        bool std3;
        IdnaStatus status;
        std::u16string ascii;
    };
    // The std3 flag adds the host name rules: a space, an underscore or a hyphen at either end
    // passes for ASCII labels without it and is refused with it. The last row is too long because
    // "xn--", 60 letters and a hyphen already make 65 units, over the 63 that DNS allows a label.
    const LabelCase cases[] = {
        {u"", false, IdnaStatus::kOk, u""},
        {u"Ab-C9", false, IdnaStatus::kOk, u"ab-c9"},
        {u"xn--ABC", false, IdnaStatus::kOk, u"xn--abc"},  // ASCII labels are not checked by the library
        {u"a b", false, IdnaStatus::kOk, u"a b"},
        {u"a b", true, IdnaStatus::kInvalid, u""},
        {u"-a", true, IdnaStatus::kInvalid, u""},
        {u"a-", true, IdnaStatus::kInvalid, u""},
        {u"B\u00DCcher", false, IdnaStatus::kOk, u"xn--bcher-kva"},
        {u"a\u0308", false, IdnaStatus::kOk, u"xn--4ca"},         // normalised to U+00E4
        {u"\u00DF", false, IdnaStatus::kOk, u"xn--zca"},          // non-transitional
        {u"\uFF21\uFF22", false, IdnaStatus::kOk, u"ab"},         // maps to ASCII
        {u"\u00E4_", false, IdnaStatus::kOk, u"xn--_-zfa"},
        {u"\u00E4_", true, IdnaStatus::kInvalid, u""},
        {u"\u2488", false, IdnaStatus::kInvalid, u""},            // would map to "1."
        {u"\u0378", false, IdnaStatus::kInvalid, u""},            // unassigned
        {u"\u00E4-", false, IdnaStatus::kInvalid, u""},
        {std::u16string(1, char16_t{0xD800}), false, IdnaStatus::kInvalid, u""},
        {u"\u00E4 b", false, IdnaStatus::kEncodingFailed, u""},
        {u"\u00E4" + std::u16string(60, u'a'), false, IdnaStatus::kLabelTooLong, u""},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "label of length " << c.label.size() << ", std3 " << c.std3);
        std::u16string out = u"old";
        EXPECT_EQ(idnaLabelToAscii(out, c.label, c.std3), c.status);
        EXPECT_EQ(out, c.ascii);
    }
}

TEST(Idna, NamesToAscii) {
    std::u16string out;
    // U+3002, U+FF0E and U+FF61 separate labels just as "." does, and the one at the end survives
    // as a trailing dot.
    EXPECT_EQ(idnaToAscii(out, u"B\u00FCcher\u3002Example\uFF0Ede\uFF61", false), IdnaStatus::kOk);
    EXPECT_EQ(out, u"xn--bcher-kva.example.de.");
    EXPECT_EQ(idnaToAscii(out, u"a..b", false), IdnaStatus::kOk);
    EXPECT_EQ(out, u"a..b");
    // One bad label fails the whole name, and the good "ok" before it must not remain in the
    // output.
    EXPECT_EQ(idnaToAscii(out, u"ok.a_b", true), IdnaStatus::kInvalid);
    EXPECT_EQ(out, u"");

    // A single ASCII label may fill the whole name limit; it is not reported as kLabelTooLong.
    const std::u16string fits(kIdnaMaxNameLength, u'a');
    EXPECT_EQ(idnaToAscii(out, fits, false), IdnaStatus::kOk);
    EXPECT_EQ(idnaToAscii(out, fits + u"a", false), IdnaStatus::kTooLong);
    EXPECT_EQ(out, u"");
    // A name within the limit whose encoded form is not.
    std::u16string grows;
    // 48 labels make 48 * 21 = 1008 units before encoding and 48 * 27 = 1296 after, so the limit
    // must also be applied to the result.
    for (int i = 0; i < 48; ++i) grows += std::u16string(20, u'\u00E4') + u".";  // 21 units, 27 when encoded
    EXPECT_LE(grows.size(), kIdnaMaxNameLength);
    EXPECT_EQ(idnaToAscii(out, grows, false), IdnaStatus::kTooLong);
}
