// spellcallbacks.h - the two callbacks through which the checking engine uses the editor's spell checker.
//
// The engine calls them only inside one of its export calls, on the calling thread (main or batch thread).
#pragma once

#include <cstdint>

/// Spell-check callback registered with engine identifier 30002 (requests in the engine's ABI header). Least form:
/// it answers as the editor does without a spell checker: requests 1, 4, 1024 and 8192 give 0, 4096 gives -1,
/// 8 and 72 give -1 (no parser), 32 gives null (0), and every other request does nothing and gives 0.
/// TODO(spelling callbacks): the word tests, the word parser and the dictionary list come with the spell checker.
std::intptr_t spellCallback(const char16_t* text, std::int32_t request);

/// Dictionary-names callback registered with engine identifier 30003: the name of main dictionary index for
/// selector 1. Least form: null (no spell checker). TODO(spelling callbacks): comes with the spell checker.
const char16_t* dictionaryNamesCallback(std::int32_t selector, std::int32_t index);
