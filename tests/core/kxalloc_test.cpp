// kxalloc_test.cpp - the allocation seam's meter: what it counts, what it refuses and when it asks to stop.
#include "core/kxalloc.h"

#include "core/exception.h"
#include "core/strstorew.h"
#include "core/variablestore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// A stop function that answers true from its n-th question on and counts the questions.
struct StopAfter {
    int n;
    int asked = 0;
    static bool ask(void* context) {
        auto* self = static_cast<StopAfter*>(context);
        return ++self->asked >= self->n;
    }
};

TEST(KxMeter, CountsBlocksBackAndRefusesOnlyWhatGoesBeyondTheLimit) {
    KxMeter meter(kMiB);
    {
        const KxMeterScope scope(meter);
        EXPECT_EQ(kxCurrentMeter(), &meter);
        void* block = kxMalloc(1000);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(meter.added(), 1000);
        block = kxRealloc(block, 4000);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(meter.added(), 4000);
        kxFree(block);
        EXPECT_EQ(meter.added(), 0);
        EXPECT_EQ(meter.refusal(), KxMeter::Refusal::kNone);

        EXPECT_EQ(kxMalloc(2 * kMiB), nullptr);
        EXPECT_EQ(meter.refusal(), KxMeter::Refusal::kOverLimit);
        EXPECT_THROW(kxNewObject(2 * kMiB), std::bad_alloc);
        StrStoreW text;
        EXPECT_THROW(text.setStringLength(kMiB, nullptr), EOutOfMemoryError);
        void* small = kxMalloc(100);   // what still fits is granted
        EXPECT_NE(small, nullptr);
        kxFree(small);

        // Acknowledged, the meter grants everything (and still counts) until it starts again.
        meter.acknowledge();
        void* large = kxMalloc(2 * kMiB);
        EXPECT_NE(large, nullptr);
        EXPECT_GE(meter.added(), 2 * kMiB);
        kxFree(large);
        meter.restart();
        EXPECT_EQ(kxMalloc(2 * kMiB), nullptr);

        KxMeter inner(kMiB);
        {
            const KxMeterScope nested(inner);
            kxFree(kxMalloc(100));
            EXPECT_EQ(kxCurrentMeter(), &inner);
        }
        EXPECT_EQ(kxCurrentMeter(), &meter);
    }
    EXPECT_EQ(kxCurrentMeter(), nullptr);
    void* unmetered = kxMalloc(2 * kMiB);   // outside the scope nothing is metered
    EXPECT_NE(unmetered, nullptr);
    kxFree(unmetered);
}

// Values, their texts, their arrays and the symbol table's entries are all counted, so building and freeing
// them comes back to zero.
TEST(KxMeter, CountsTypedValuesToTheByte) {
    KxMeter meter(64 * kMiB);
    const KxMeterScope scope(meter);
    {
        auto array = std::make_unique<VariableStore>();
        for (int i = 0; i < 10000; ++i) array->getArrayElement(i)->resetToString().setString(u"element text");
        VariableStore copy;
        copy = *array;
        EXPECT_GT(meter.added(), std::int64_t{20000} * static_cast<std::int64_t>(sizeof(VariableStore)));
        std::make_unique<VariableStoreWithName>(u"name").reset();
    }
    EXPECT_EQ(meter.added(), 0);
}

TEST(KxMeter, ReadingJsonCountsItsBlocksAlsoWhenTheyAreReused) {
    std::u16string text = u"[";
    for (int i = 0; i < 20000; ++i) text += u"[\"a string\",1],";
    text += u"0]";
    KxMeter meter(256 * kMiB);
    const KxMeterScope scope(meter);
    std::int64_t first = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        meter.restart();
        {
            VariableStore value;
            ASSERT_TRUE(value.fromJson(text.c_str()));
            if (round == 0) first = meter.added();
            else EXPECT_EQ(meter.added(), first);   // the blocks kept from the first read count as fresh ones
        }
        EXPECT_EQ(meter.added(), 0);
    }
    EXPECT_GT(first, std::int64_t{60000} * static_cast<std::int64_t>(sizeof(VariableStore)));

    meter.restart();
    meter.setLimit(first / 2);
    VariableStore value;
    EXPECT_THROW(value.fromJson(text.c_str()), EOutOfMemoryError);
    EXPECT_EQ(meter.refusal(), KxMeter::Refusal::kOverLimit);
    EXPECT_EQ(value.type, VariableStore::kTypeNone);
}

TEST(KxMeter, AsksToStopEveryFewAllocationsAndThenRefusesAll) {
    KxMeter meter(256 * kMiB);
    StopAfter stop{3};
    meter.setStopFunction(&StopAfter::ask, &stop);
    const KxMeterScope scope(meter);
    std::uint32_t granted = 0;
    for (;;) {
        void* block = kxMalloc(16);
        if (!block) break;
        kxFree(block);
        ++granted;
    }
    EXPECT_EQ(stop.asked, 3);
    EXPECT_EQ(granted, 3 * KxMeter::kPollEvery - 1);
    EXPECT_EQ(meter.refusal(), KxMeter::Refusal::kStopped);
    EXPECT_FALSE(kxCarveAllowed());
    EXPECT_FALSE(kxMeterAllows(0));

    // A large block asks at once.
    meter.restart();
    stop = StopAfter{1};
    EXPECT_EQ(kxMalloc(KxMeter::kPollBytes), nullptr);
    EXPECT_EQ(stop.asked, 1);

    meter.acknowledge();
    void* block = kxMalloc(16);
    EXPECT_NE(block, nullptr);
    kxFree(block);
    EXPECT_EQ(stop.asked, 1);
}

}  // namespace
