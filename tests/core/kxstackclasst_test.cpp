// kxstackclasst_test.cpp - tests of the pool of reusable objects.
#include "core/kxstackclasst.h"

#include "core/exception.h"
#include "core/kxalloc.h"
#include "core/strstorew.h"

#include <gtest/gtest.h>

namespace {

// Exercises a pool that hands out objects in slot order and keeps them for reuse. acquire creates
// an object only when the next slot has none yet, release merely lowers inUse, and Guard pairs the
// two for a scope. Contents survive a release, so a caller has to reset what it gets back. Counted
// tracks live instances in a static counter, which shows when pooled objects are really destroyed;
// tests that read it set it to 0 first.
struct Counted {
    Counted() { ++live; }
    ~Counted() { --live; }
    int value = 0;
    static inline int live = 0;
};

TEST(KXStackClassT, ReusesObjectsInStackOrderWithTheirContent) {
    KXStackClassT<StrStoreW> stack;
    EXPECT_EQ(stack.inUse, 0);
    EXPECT_EQ(stack.created, 0);
    EXPECT_EQ(stack.pool.inarray, 0u);

    StrStoreW* first = stack.acquire();
    StrStoreW* second = stack.acquire();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isEmpty());
    first->setString(u"left over");
    EXPECT_EQ(stack.inUse, 2);
    EXPECT_EQ(stack.created, 2);

    stack.release();
    stack.release();
    EXPECT_EQ(stack.acquire(), first) << "slot order, no new object";
    EXPECT_EQ(first->view(), u"left over") << "a reused object is not reset";
    EXPECT_EQ(stack.acquire(), second);
    EXPECT_EQ(stack.created, 2);
    EXPECT_NE(stack.acquire(), second);
    EXPECT_EQ(stack.created, 3);
}

TEST(KXStackClassT, ReleaseBelowZeroDoesNothing) {
    KXStackClassT<Counted> stack;
    stack.release();
    EXPECT_EQ(stack.inUse, 0);
    Counted* object = stack.acquire();
    stack.release();
    stack.release();
    EXPECT_EQ(stack.inUse, 0);
    EXPECT_EQ(stack.acquire(), object);
}

TEST(KXStackClassT, GuardGivesBackOnEveryPathAndDestructorFreesPool) {
    Counted::live = 0;
    {
        KXStackClassT<Counted> stack;
        try {
            // Both guards are destroyed while the exception unwinds, before the handler runs, so
            // inUse is back at 0 without an explicit release.
            KXStackClassT<Counted>::Guard outer(stack);
            KXStackClassT<Counted>::Guard inner(stack);
            inner->value = 5;
            EXPECT_EQ(stack.inUse, 2);
            throw Exception(u"evaluation failed");
        } catch (const Exception&) {
        }
        EXPECT_EQ(stack.inUse, 0);
        KXStackClassT<Counted>::Guard again(stack);
        EXPECT_EQ(stack.created, 2);
        EXPECT_EQ(Counted::live, 2) << "pooled objects live until the stack ends";
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(KXStackClassT, FailedPoolGrowthKeepsCountersAndFreesTheNewObject) {
    Counted::live = 0;
    KXStackClassT<Counted> stack;
    {
        // A failed acquire must leave live, inUse and created at 0, so that the next call counts
        // its object as the first.
        KXAllocFailure fail(1);
        EXPECT_THROW(stack.acquire(), Exception);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(stack.inUse, 0);
    EXPECT_EQ(stack.created, 0);
    EXPECT_NE(stack.acquire(), nullptr);
    EXPECT_EQ(stack.created, 1);
}

}  // namespace
