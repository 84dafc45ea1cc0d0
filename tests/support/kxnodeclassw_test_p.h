// kxnodeclassw_test_p.h - helpers shared by the node tree, reader and writer tests.
#pragma once

#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"
#include "tests/testsupport/filestoretest.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kxnodetest {

/// A store holding text split into lines, its cursor on the first character.
inline void fillStore(FileStoreW& store, std::u16string_view text) {
    store.addTextCopy(text, 0);
    store.setCursor(1, 1);
}

/// Reads text into a new root node with the flags; the result goes to *result.
inline std::unique_ptr<KXNodeClassW> readText(std::u16string_view text, std::uint32_t flags, int* result) {
    FileStoreW store;
    fillStore(store, text);
    auto root = std::make_unique<KXNodeClassW>();
    *result = root->loadNodeTree(store, flags);
    return root;
}

/// The whole text of a node's errors, or the empty text.
inline std::u16string errorText(KXNodeClassW& node) {
    return node.errors ? node.errors->getErrorText().toU16String() : std::u16string();
}

/// The name of a tag node, or the empty text.
inline std::u16string nameOf(const KXNodeClassW* node) {
    return node && node->tagName() ? node->tagName()->toU16String() : std::u16string();
}

/// The text of a one-line text node.
inline std::u16string textOf(const KXNodeClassW* node) {
    return node && node->textOne() && node->textOne()->text ? node->textOne()->text->toU16String()
                                                             : std::u16string();
}

/// The printed lines of a node at a level.
inline std::vector<std::u16string> printed(const KXNodeClassW& node, int level, std::uint32_t flags = 0) {
    FileStoreW out;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &out;
    args.level = level;
    args.flags = flags;
    node.printNodeTree(args);
    return linesOf(out);
}

}  // namespace kxnodetest
