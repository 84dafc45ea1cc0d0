// symbolvaluestorew_test.cpp - tests of the symbol table: buckets, sorted names, the cache and removal.
#include "core/symbolvaluestorew.h"

#include "core/exception.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Reads the bucket array directly and keeps its stored order, so comparing the result with a list
// checks the sorting as well as the contents.
std::vector<std::u16string> bucketNames(const SymbolValueStoreW& table, int bucket) {
    std::vector<std::u16string> names;
    for (const VariableStoreWithName* entry : table.buckets[bucket]) names.push_back(entry->name.toU16String());
    return names;
}

// Two different names that share a cache slot.
std::pair<std::u16string, std::u16string> collidingNames() {
    // Maps each cache slot to the first name that fell into it.
    std::map<std::uint32_t, std::u16string> seen;
    // The loop needs no bound: the cache has a finite number of slots, so distinct names must
    // sooner or later repeat one.
    for (int i = 0;; ++i) {
        std::u16string name = u"v" + std::u16string(StrStoreW(static_cast<std::int32_t>(i)).view());
        // emplace leaves an occupied key alone, so on a repeat it->second is still the earlier
        // name, and the pair holds two different names.
        const auto [it, added] = seen.emplace(SymbolValueStoreW::cacheSlotOf(name), name);
        if (!added) return {it->second, name};
    }
}

TEST(SymbolValueStoreW, AddAndFind) {
    SymbolValueStoreW table;
    VariableStoreWithName* x = table.addValue(u"x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type, VariableStore::kTypeNone);
    EXPECT_EQ(x->text, nullptr);
    EXPECT_EQ(x->name.toU16String(), u"x");
    // Adding a name that is already there returns the existing entry, even when the length passed
    // is wrong.
    EXPECT_EQ(table.addValue(u"x", 1), x);
    EXPECT_EQ(table.findValue(u"x"), x);
    // Both cases of a letter share a bucket, but names are matched case-sensitively.
    EXPECT_EQ(table.findValue(u"X"), nullptr);
    EXPECT_EQ(table.findValueStr(StrStoreW(u"x")), x);
    EXPECT_EQ(table.findValue(nullptr), nullptr);

    VariableStoreWithName* longer = table.addValueStr(StrStoreW(u"xylophone"));
    EXPECT_NE(longer, x);
    EXPECT_EQ(table.findValue(u"xylophone", 9), longer);
    // Buckets count from a = 0, so x is 23. A name sorts before a longer one that it begins.
    EXPECT_EQ(bucketNames(table, 23), (std::vector<std::u16string>{u"x", u"xylophone"}));

    try {
        table.addValue(nullptr);
        // FAIL returns from the test and throws nothing, so the handler below sees only what
        // addValue raised.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2011041209: Exception: 2012051808");
    }
}

TEST(SymbolValueStoreW, BucketsAndOrder) {
    SymbolValueStoreW table;
    for (const char16_t* name : {u"zeta", u"_u", u"Zed", u"9a", u"", u"\u00e9", u"apple", u"Apple", u"b"}) {
        ASSERT_NE(table.addValue(name), nullptr);
    }
    // Any first character outside a-z and A-Z goes with z, sorted by code units.
    EXPECT_EQ(bucketNames(table, 25), (std::vector<std::u16string>{u"", u"9a", u"Zed", u"_u", u"zeta", u"\u00e9"}));
    // Upper case sorts first within the shared bucket: A is 0x41, a is 0x61.
    EXPECT_EQ(bucketNames(table, 0), (std::vector<std::u16string>{u"Apple", u"apple"}));

    int bucket = -1, index = -1;
    ASSERT_TRUE(table.findIndex(u"_u", bucket, index));
    EXPECT_EQ(bucket, 25);
    // Three names come before it in bucket 25: the empty one, 9a and Zed.
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(table.findIndex(u"apple", bucket, index));
    EXPECT_EQ(bucket, 0);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(table.findIndex(u"bb", bucket, index));
    // A miss still reports the bucket that was searched, here 1 for b.
    EXPECT_EQ(bucket, 1);
    EXPECT_FALSE(table.findIndex(nullptr, bucket, index));
    EXPECT_EQ(table.findValue(u""), table.buckets[25][0]);
}

TEST(SymbolValueStoreW, RemoveClearsTheCache) {
    SymbolValueStoreW table;
    VariableStoreWithName* a = table.addValue(u"alpha");
    table.addValue(u"alphabet");
    EXPECT_EQ(table.findValue(u"alpha"), a);   // cached now
    EXPECT_TRUE(table.removeValue(u"alpha"));
    // A slot left behind by the removal would still answer here with the removed entry.
    EXPECT_EQ(table.findValue(u"alpha"), nullptr);
    EXPECT_NE(table.findValue(u"alphabet"), nullptr);
    EXPECT_TRUE(table.removeValue(u"alpha"));    // absent: true as well
    EXPECT_TRUE(table.removeValue(nullptr));

    // Lookups that pass a wrong length still use the name's own slot, so removal leaves no slot behind.
    VariableStoreWithName* b = table.addValue(u"beta", 4);
    EXPECT_EQ(table.findValue(u"beta", 2), b);
    EXPECT_EQ(table.findValue(u"beta", 300), b);
    EXPECT_EQ(table.addValue(u"beta", 1), b);
    EXPECT_TRUE(table.removeValue(u"beta"));
    // Only pointer values are compared, since b must not be dereferenced once its entry is
    // removed.
    for (const VariableStoreWithName* slot : table.cache) EXPECT_NE(slot, b);
    EXPECT_EQ(table.findValue(u"beta", 2), nullptr);
    EXPECT_NE(table.addValue(u"beta", 2), nullptr);
}

TEST(SymbolValueStoreW, NamesSharingACacheSlot) {
    const auto [first, second] = collidingNames();
    SymbolValueStoreW table;
    VariableStoreWithName* one = table.addValue(first.c_str());
    VariableStoreWithName* two = table.addValue(second.c_str());
    // Both names give this same slot, so one variable serves for the two.
    const std::uint32_t slot = SymbolValueStoreW::cacheSlotOf(first);
    EXPECT_EQ(table.cache[slot], two);   // the entry added last
    EXPECT_EQ(table.findValue(first.c_str()), one);
    EXPECT_EQ(table.cache[slot], one);   // a bucket search leaves the name just found
    EXPECT_EQ(table.findValue(second.c_str()), two);
    EXPECT_EQ(table.cache[slot], two);

    EXPECT_TRUE(table.removeValue(first.c_str()));   // the slot holds the other name: it stays
    EXPECT_EQ(table.cache[slot], two);
    // The slot is occupied by the other name, so a lookup has to compare names before it accepts a
    // cached entry.
    EXPECT_EQ(table.findValue(first.c_str()), nullptr);
    EXPECT_TRUE(table.removeValue(second.c_str()));
    EXPECT_EQ(table.cache[slot], nullptr);
}

}  // namespace
