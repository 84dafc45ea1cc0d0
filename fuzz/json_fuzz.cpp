// json_fuzz.cpp - feeds arbitrary text to the typed value's JSON reader and checks what the writer makes of it.
//
// The input bytes are read as UTF-8 (invalid sequences become U+FFFD). Beyond not crashing, a value read from
// anything must be written as JSON that the reader accepts whole, a deep copy must write the same text, and
// after one such round the written text must stay the same.
#include "core/char16.h"
#include "core/variablestore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::u16string written(const VariableStore& value) {
    StrStoreW out;
    value.toJson(out, /*append=*/false);
    return out.toU16String();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    VariableStore value;
    const char16_t* end = nullptr;
    if (!value.fromJson(text.c_str(), &end)) return 0;
    check(end > text.c_str() && end <= text.c_str() + text.size());

    const std::u16string first = written(value);
    VariableStore copy;
    copy = value;
    check(written(copy) == first);

    VariableStore again;
    const char16_t* againEnd = nullptr;
    check(again.fromJson(first.c_str(), &againEnd));
    check(againEnd == first.c_str() + first.size());
    const std::u16string second = written(again);
    VariableStore third;
    check(third.fromJson(second.c_str()));
    check(written(third) == second);
    return 0;
}
