// spellcallbacks.cpp - the two callbacks through which the checking engine uses the editor's spell checker.
#include "program/spellcallbacks.h"

namespace {

constexpr std::int32_t kStartParsing = 8;
constexpr std::int32_t kStartParsingAndCount = 72;
constexpr std::int32_t kRemoveDictionary = 4096;

}  // namespace

std::intptr_t spellCallback(const char16_t* /*text*/, std::int32_t request) {
    switch (request) {
    case kStartParsing:
    case kStartParsingAndCount:
        return -1;  // no parser object
    case kRemoveDictionary:
        return -1;  // no such dictionary
    default:
        return 0;  // not acceptable, not ignored, no next word, no dictionaries; nothing to set up
    }
}

const char16_t* dictionaryNamesCallback(std::int32_t /*selector*/, std::int32_t /*index*/) { return nullptr; }
