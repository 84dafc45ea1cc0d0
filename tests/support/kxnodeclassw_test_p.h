// kxnodeclassw_test_p.h - helpers shared by the node tree, reader and writer tests.
#pragma once

#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace kxnodetest {

/// A store holding text split into lines, its cursor on the first character.
inline void fillStore(FileStoreW& store, std::u16string_view text) {
    auto* piece = new StrStoreW(text);
    store.addText(piece, 0);
    store.setCursor(1, 1);
}

inline std::vector<std::u16string> linesOf(const FileStoreW& store) {
    std::vector<std::u16string> lines;
    for (const StrStoreW* line : store) lines.push_back(line->toU16String());
    return lines;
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

/// A private temporary folder, removed with its files at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zolkxnodeXXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    std::filesystem::path file(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace kxnodetest
