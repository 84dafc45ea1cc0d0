// base64_test.cpp - tests of base64 encoding and decoding.
#include "core/base64.h"

#include "core/kxalloc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& bytes) {
    // Starts at a wrong value, so that a call which fails to set the length is noticed.
    std::size_t length = 99;
    const KxBlock<char> text(base64Encode(bytes.data(), bytes.size(), &length));
    if (!text) return "(null)";
    return std::string(text.get(), length);
}

// The decoded bytes, or "(null)".
std::string decode(const std::string& text) {
    std::size_t count = 99;
    const KxBlock<std::uint8_t> bytes(base64Decode(text.data(), text.size(), &count));
    if (!bytes) {
        // A refused text must also reset the count, or a caller could go on with a stale size.
        EXPECT_EQ(count, 0u);
        return "(null)";
    }
    return std::string(reinterpret_cast<const char*>(bytes.get()), count);
}

}  // namespace

TEST(Base64, EncodesWithFill) {
    EXPECT_EQ(encode("abc"), "YWJj");
    EXPECT_EQ(encode("a"), "YQ==");
    EXPECT_EQ(encode("ab"), "YWI=");
    EXPECT_EQ(encode(""), "");
    // The length is given because the text holds a zero byte. The bits of FB FF 00 split into 62,
    // 63, 60 and 0, which are "+", "/", "8" and "A".
    EXPECT_EQ(encode(std::string("\xfb\xff\x00", 3)), "+/8A");
    EXPECT_EQ(base64Encode(nullptr, 3, nullptr), nullptr);
}

TEST(Base64, RoundTripsEveryByteAndLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // 37 leaves 1 when divided by 3, so successive lengths go through all three cases of fill. The
    // steps end at 222, so the full 256 bytes are checked after the loop.
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        SCOPED_TRACE(n);
        EXPECT_EQ(decode(encode(all.substr(0, n))), all.substr(0, n));
    }
    EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64, RefusesBadLengthsAndCharacters) {
    EXPECT_EQ(decode("YQ=="), "a");
    EXPECT_EQ(decode("YWI="), "ab");
    EXPECT_EQ(decode(""), "");
    // A character outside the alphabet is refused rather than looked up out of the table.
    for (const char* bad : {"YWJ", "YWJjY", "YW!j", "YW\xffj", "Y=Jj", "YW=j", "====", "Y===", "YQ==YWJj",
                            "YW j"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(decode(bad), "(null)");
    }
    // The explicit length keeps the zero byte inside the text.
    EXPECT_EQ(decode(std::string("YW\0j", 4)), "(null)");
    EXPECT_EQ(base64Decode(nullptr, 4, nullptr), nullptr);
}

TEST(Base64, NoMemoryGivesNull) {
    KXAllocFailure fail(1);
    std::size_t length = 99;
    EXPECT_EQ(base64Encode("abc", 3, &length), nullptr);
    EXPECT_EQ(length, 0u);
    // Armed again so that the decoder's own allocation fails.
    kxFailAllocationAfter(1);
    EXPECT_EQ(base64Decode("YWJj", 4, &length), nullptr);
}
