// inserterconfig_fuzz.cpp - libFuzzer target for the reader of the text inserters' configuration files: the bytes
// are read as a file (encoding detection included) into an inserter's items, then every item is walked as the
// menus and the hints walk it. Reading again into the same inserter replaces the items.
#include "editor/inserterclass.h"
#include "editor/ticlass.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    inserterclass inserter;
    inserter.kind = inserterclass::kUser;
    for (int round = 0; round < 2; ++round) {
        ErrorStoreW errors;
        const int result = loadInserterBytes(inserter, bytes, errors);
        if (result != inserterclass::kLoaded) {
            if (!errors.hasError) __builtin_trap();
            errors.getErrorText();
            continue;
        }
        for (std::uint32_t i = 0; i < inserter.items->inarray; ++i) {
            ticlass& item = *(*inserter.items)[i];
            if (!item.caption) __builtin_trap();  // never null once loaded
            item.getDisplayHint();
            inserterItemHint(item, true);
            item.shellCommand();
        }
    }
    return 0;
}
