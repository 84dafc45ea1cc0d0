// xmlwellformed_fuzz.cpp - holds the quick well-formedness scan to its promise: whenever it vouches for a text,
// libtidy's XML parse of that text, as the HTML check runs it, reports no warning and no error.
#include "engine/htmlcheck.h"
#include "engine/xmlwellformed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (engine::certainlyWellFormedXml(text) && engine::xmlParseFindsFault(text)) std::abort();
    return 0;
}
