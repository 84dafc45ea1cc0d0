// jenkinshash_test.cpp - lookup3's hashlittle: published values, every tail length and every alignment.
#include "core/jenkinshash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct KnownCase {
    const char* text;
    std::uint32_t seed;
    std::uint32_t hash;
};

// Values published with lookup3.
constexpr KnownCase kKnown[] = {
    {"", 0, 0xdeadbeef},
    {"", 0xdeadbeef, 0xbd5b7dde},
    {"Four score and seven years ago", 0, 0x17770551},
    {"Four score and seven years ago", 1, 0xcd628161},
};

TEST(JenkinsHash, PublishedValues) {
    for (const KnownCase& t : kKnown) {
        SCOPED_TRACE(t.text);
        SCOPED_TRACE(t.seed);
        EXPECT_EQ(jenkinsHash(t.text, std::strlen(t.text), t.seed), t.hash);
    }
    EXPECT_EQ(jenkinsHash(nullptr, 0, 0), 0xdeadbeefu);
}

// Bytes 1, 2, 3, ... hashed with seed 0x9e3779b9: one length for each kind of tail and block count. Expected
// values come from a separate model that pads the last block with zero bytes and adds it as three words.
struct LengthCase {
    std::size_t length;
    std::uint32_t hash;
};

constexpr LengthCase kLengths[] = {
    {1, 0x0aeb48f2},  {2, 0x02009882},  {3, 0x7f826e32},  {4, 0xc68896fe},  {5, 0x3723a066},
    {7, 0x65e881a9},  {8, 0x64447cc9},  {11, 0x41536c71}, {12, 0x87659a11}, {13, 0x27db4a85},
    {24, 0x1b89584b}, {25, 0xdfa08155}, {36, 0x43b011a7}, {40, 0x2223cc89},
};

constexpr std::size_t kMaxLength = 40;

// length bytes 1, 2, 3, ... at the given offset from a 16-byte aligned block that ends right after them, so
// AddressSanitizer reports any read past the end.
std::unique_ptr<unsigned char[]> countingBytes(std::size_t offset, std::size_t length) {
    auto block = std::make_unique<unsigned char[]>(offset + length);
    for (std::size_t i = 0; i < length; ++i) block[offset + i] = static_cast<unsigned char>(i + 1);
    return block;
}

TEST(JenkinsHash, EveryTailLength) {
    for (const LengthCase& t : kLengths) {
        SCOPED_TRACE(t.length);
        const auto bytes = countingBytes(0, t.length);
        EXPECT_EQ(jenkinsHash(bytes.get(), t.length, 0x9e3779b9), t.hash);
    }
}

TEST(JenkinsHash, WordHalfWordAndBytePathsAgree) {
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
        const auto aligned = countingBytes(0, length);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 4, 0u);
        const std::uint32_t expected = jenkinsHash(aligned.get(), length, 7);
        // Offset 2 takes the half-word path, offsets 1 and 3 the byte path.
        for (std::size_t offset = 1; offset <= 3; ++offset) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset);
            const auto copy = countingBytes(offset, length);
            EXPECT_EQ(jenkinsHash(copy.get() + offset, length, 7), expected);
        }
    }
}

TEST(JenkinsHash, SeedAndEveryByteChangeTheHash) {
    const auto bytes = countingBytes(0, kMaxLength);
    const std::uint32_t base = jenkinsHash(bytes.get(), kMaxLength, 0);
    EXPECT_NE(jenkinsHash(bytes.get(), kMaxLength, 1), base);
    for (std::size_t i = 0; i < kMaxLength; ++i) {
        SCOPED_TRACE(i);
        bytes[i] ^= 0x80;
        EXPECT_NE(jenkinsHash(bytes.get(), kMaxLength, 0), base);
        bytes[i] ^= 0x80;
    }
}

}  // namespace
