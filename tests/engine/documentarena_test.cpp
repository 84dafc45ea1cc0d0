// documentarena_test.cpp - the per-document allocator of libtidy: blocks keep their contents and alignment,
// released blocks are used again, and a whole libtidy check runs on it.
#include "engine/documentarena.h"

#include <gtest/gtest.h>

#include <tidy/tidybuffio.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pointers and integers: all that libtidy's structures hold.
bool aligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % alignof(void*) == 0;
}

TEST(DocumentArena, BlocksKeepTheirContentsThroughEveryResize) {
    engine::DocumentArena arena;
    // Sizes around the class edges and across the line between small and large blocks, both ways.
    const std::size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 100, 2047, 2048, 2049, 5000, 70000, 3000, 40, 1};
    void* block = arena.allocate(1);
    ASSERT_NE(block, nullptr);
    std::memset(block, 'a', 1);
    std::size_t filled = 1;
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        block = arena.reallocate(block, size);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(aligned(block));
        const std::size_t kept = std::min(filled, size);
        EXPECT_EQ(std::string(static_cast<const char*>(block), kept), std::string(kept, 'a'));
        std::memset(block, 'a', size);
        filled = size;
    }
    arena.release(block);
    arena.release(nullptr);
}

TEST(DocumentArena, ReleasedBlocksAreUsedAgainAndLargeOnesGoBack) {
    engine::DocumentArena arena;
    std::vector<void*> blocks;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 1000; ++i) blocks.push_back(arena.allocate(static_cast<std::size_t>(8 + i % 200)));
        for (void* block : blocks) {
            ASSERT_TRUE(aligned(block));
            arena.release(block);
        }
        blocks.clear();
    }
    // 1,000 blocks of at most 224 bytes fit the first chunks: later rounds take nothing more from the system.
    EXPECT_LE(arena.systemBytes(), std::size_t{256} * 1024);
    const std::size_t before = arena.systemBytes();
    void* large = arena.allocate(std::size_t{1} << 20);
    ASSERT_NE(large, nullptr);
    EXPECT_GT(arena.systemBytes(), before + (std::size_t{1} << 20) - 1);
    arena.release(large);
    EXPECT_EQ(arena.systemBytes(), before);
    // Blocks still held when the arena goes are freed with it (the leak checker sees them otherwise).
    arena.allocate(100);
    arena.allocate(100000);
}

Bool TIDY_CALL countMessage(TidyMessage message) {
    ++*static_cast<int*>(tidyGetAppData(tidyGetMessageDoc(message)));
    return no;
}

TEST(DocumentArena, CarriesALibtidyCheckOfDeepInlineNesting) {
    std::string text = "<!DOCTYPE html><title>t</title><p>";
    for (int i = 0; i < 2000; ++i) text += "<b>x\n";
    int messages = 0;
    engine::DocumentArena arena;
    TidyDoc doc = tidyCreateWithAllocator(&arena);
    tidySetAppData(doc, &messages);
    tidySetMessageCallback(doc, countMessage);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(text.data()), static_cast<uint>(text.size()));
    ASSERT_GE(tidyParseBuffer(doc, &input), 0);
    tidyRunDiagnostics(doc);
    tidyBufDetach(&input);
    tidyRelease(doc);
    EXPECT_GE(messages, 2000);  // a missing end tag for every <b>
}

}  // namespace
