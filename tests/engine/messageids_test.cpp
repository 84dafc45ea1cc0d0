// messageids_test.cpp - message IDs stay fixed for the checker's keys, and keys outside the table get a stable ID
// in their own range.
#include "engine/messageids.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageIds, KnownKeysHaveTheirFixedNumbers) {
    // Users keep settings per ID across runs: these numbers may never change.
    EXPECT_EQ(engine::messageIdForKey("ADDED_MISSING_CHARSET"), 1001);
    EXPECT_EQ(engine::messageIdForKey("UNKNOWN_ELEMENT"), 1106);
    EXPECT_EQ(engine::messageIdForKey("XML_ID_SYNTAX"), 1112);
    EXPECT_EQ(engine::messageIdForKey("IMG_MISSING_ALT"), 2001);
    EXPECT_EQ(engine::messageIdForKey("METADATA_MISSING_REDIRECT_AUTOREFRESH"), 2130);
}

TEST(MessageIds, OtherKeysAreHashedIntoTheirOwnRange) {
    for (const char* key : {"", "A_KEY_OF_A_LATER_RELEASE", "unknown_element", "UNKNOWN_ELEMENT_"}) {
        SCOPED_TRACE(key);
        const std::int32_t id = engine::messageIdForKey(key);
        EXPECT_GE(id, engine::kHashedMessageIdFirst);
        EXPECT_LT(id, engine::kHashedMessageIdFirst + engine::kHashedMessageIdCount);
        EXPECT_EQ(engine::messageIdForKey(key), id);
    }
    EXPECT_NE(engine::messageIdForKey("A_KEY_OF_A_LATER_RELEASE"), engine::messageIdForKey("ANOTHER_NEW_KEY"));
}

}  // namespace
