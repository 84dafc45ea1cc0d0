// strstorewcarver_test.cpp - strings carved out of shared blocks: their texts across many blocks, edits and
// moves as with any string, deletion in any order and on other threads, blocks reused, refused carves.
#include "core/strstorewcarver.h"

#include "core/kxalloc.h"
#include "core/strstorew.h"

#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZOL_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOL_LEAK_CHECKS 1
#endif
#endif

namespace {

using Strings = std::vector<std::unique_ptr<StrStoreW>>;

// Texts of 0 to 40 units, zero units among them, so the strings pack unevenly and cross block ends.
std::u16string textOf(std::size_t i) {
    std::u16string text(i % 41, static_cast<char16_t>(u'a' + i % 26));
    if (text.size() > 3) text[2] = 0;
    return text;
}

// count strings carved by one carver, which is gone when they are returned.
Strings carve(std::size_t count) {
    Strings strings;
    StrStoreWCarver carver;
    for (std::size_t i = 0; i < count; ++i) strings.emplace_back(carver.newWithInlineText(textOf(i)));
    return strings;
}

void expectTexts(const Strings& strings) {
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (!strings[i]) continue;
        const StrStoreW& s = *strings[i];
        if (s.view() != textOf(i) || s.capacity != s.length + 1 || s.buffer[s.length] != 0) {
            ADD_FAILURE() << "string " << i << " does not hold its text";
            return;
        }
    }
}

}  // namespace

TEST(StrStoreWCarver, StringsHoldTheirTextsAndOutliveTheCarver) {
    // About 5 MB of strings: several blocks.
    const Strings strings = carve(200'000);
    expectTexts(strings);

    // A text too long to carve comes from the heap all the same.
    StrStoreWCarver carver;
    const std::u16string longText(StrStoreWCarver::kMaxCarvedUnits, u'x');
    const std::unique_ptr<StrStoreW> s(carver.newWithInlineText(longText));
    EXPECT_EQ(s->view(), longText);
    EXPECT_FALSE(StrStoreWCarver::isCarved(s.get()));
    const auto heap = std::make_unique<StrStoreW>(u"heap");
    EXPECT_FALSE(StrStoreWCarver::releaseIfCarved(heap.get()));
}

TEST(StrStoreWCarver, CarvedStringsEditAndMoveAsOthers) {
    const std::u16string text = u"abcd";
    StrStoreWCarver carver;
    auto fresh = [&] { return std::unique_ptr<StrStoreW>(carver.newWithInlineText(text)); };
    const std::unique_ptr<StrStoreW> neighbour(carver.newWithInlineText(u"next"));

    auto s = fresh();
    s->append(u"defgh");  // the text moves to a block of its own; the neighbour is not overwritten
    EXPECT_EQ(s->view(), u"abcddefgh");
    s->removeLastChars(8);
    s->shrinkToFit();
    EXPECT_EQ(s->view(), u"a");

    s = fresh();
    StrStoreW moved(std::move(*s));
    EXPECT_EQ(moved.view(), text);
    EXPECT_EQ(s->capacity, 0u);

    s = fresh();
    StrStoreW into;
    into = std::move(*s);
    *s = std::move(into);
    EXPECT_EQ(s->view(), text);

    s = fresh();
    s->setString(u"xyz");  // fits the inline room
    EXPECT_EQ(s->view(), u"xyz");
    s->unAllocate(0);
    EXPECT_EQ(s->view(), u"xyz");
    EXPECT_EQ(neighbour->view(), u"next");
}

TEST(StrStoreWCarver, BlocksAreReleasedWhenTheirLastStringGoesOnAnyThread) {
    std::set<std::uintptr_t> blocks;
    const auto blockOf = [](const StrStoreW* s) {
        return reinterpret_cast<std::uintptr_t>(s) / StrStoreWCarver::kBlockBytes;
    };
    {
        Strings strings = carve(100'000);
        if (!StrStoreWCarver::isCarved(strings[0].get())) GTEST_SKIP() << "no address range for blocks here";
        for (const auto& s : strings) blocks.insert(blockOf(s.get()));
        // Half deleted here out of order, the rest on another thread while a new carver works beside it.
        for (std::size_t i = 0; i < strings.size(); i += 2) strings[strings.size() - 1 - i].reset();
        std::thread other([&strings] { strings.clear(); });
        const Strings beside = carve(100'000);
        expectTexts(beside);
        for (const auto& s : beside) blocks.insert(blockOf(s.get()));
        other.join();
    }
    // Every block went back, last of all, so the strings of the first carver fit in them again, also once
    // their pages were given back, and hold their texts there.
    StrStoreWCarver::releaseSpareBlocks();
    const Strings again = carve(100'000);
    expectTexts(again);
    for (const auto& s : again) {
        if (!blocks.count(blockOf(s.get()))) {
            ADD_FAILURE() << "a block was not released";
            break;
        }
    }
}

TEST(StrStoreWCarver, ARefusedCarveRaisesAndHoldsNothing) {
    const void* first = carve(1)[0].get();
    {
        StrStoreWCarver carver;
        const std::unique_ptr<StrStoreW> kept(carver.newWithInlineText(u"kept"));
        {
            KXAllocFailure fail(1);
            EXPECT_THROW(carver.newWithInlineText(u"refused"), EOutOfMemoryError);
        }
        const std::unique_ptr<StrStoreW> next(carver.newWithInlineText(u"next"));
        EXPECT_EQ(kept->view(), u"kept");
        EXPECT_EQ(next->view(), u"next");
    }
    EXPECT_EQ(carve(1)[0].get(), first) << "the refused carve left a hold on its block";
}

#ifdef ZOL_LEAK_CHECKS
TEST(StrStoreWCarver, TheLeakCheckerSeesTextsHeldByCarvedStrings) {
    StrStoreWCarver carver;
    const std::unique_ptr<StrStoreW> s(carver.newWithInlineText(u"short"));
    s->append(std::u16string(200, u'x').c_str());  // the text moves to a heap block only s knows
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif
