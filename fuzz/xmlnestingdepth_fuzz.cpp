// xmlnestingdepth_fuzz.cpp - holds the XML nesting measure to libtidy's XML parse: for any text, the measure never
// counts fewer levels than the tree that parse builds. The check sizes the parse's stack and refuses pages by the
// measure, so a libtidy whose reader nests what the measure does not would overflow it: run against the libtidy
// the engine is built with, this target finds that where it is built. The parse runs as the check runs it, on the
// stack the check gives it, so a libtidy that needs more stack a level than the check allows fails here too.
#include "engine/htmlcheck.h"
#include "engine/xmlnestingdepth.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (engine::xmlParseTreeDepth(text) > engine::xmlNestingDepth(text)) std::abort();
    return 0;
}
