// idna.cpp - international domain names to their ASCII form, on libidn2.
#include "platform/base/idna.h"

#include "core/char16.h"
#include "core/exception.h"

#include <idn2.h>

#include <memory>
#include <string>
#include <utility>

namespace {

struct Idn2Free {
    void operator()(char* p) const noexcept { idn2_free(p); }
};

bool isAsciiText(std::u16string_view text) noexcept {
    for (const char16_t c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool isLdh(char16_t c) noexcept {
    return isAsciiAlnum(c) || c == u'-';
}

// The STD3 rules of an ASCII label: letters, digits and "-" only, and no "-" at either end.
bool passesStd3(std::u16string_view label) noexcept {
    if (label.empty()) return true;
    if (label.front() == u'-' || label.back() == u'-') return false;
    for (const char16_t c : label) {
        if (!isLdh(c)) return false;
    }
    return true;
}

// Sorts the library's refusals into the kinds the callers report differently.
IdnaStatus statusOf(int rc) {
    switch (rc) {
    case IDN2_OK:
        return IdnaStatus::kOk;
    case IDN2_MALLOC:
        throw EOutOfMemoryError(u"idnaLabelToAscii(): the IDN library ran out of memory");
    case IDN2_TOO_BIG_LABEL:
    case IDN2_PUNYCODE_BIG_OUTPUT:
        return IdnaStatus::kLabelTooLong;
    case IDN2_PUNYCODE_BAD_INPUT:
    case IDN2_PUNYCODE_OVERFLOW:
    case IDN2_TOO_BIG_DOMAIN:
    case IDN2_ALABEL_ROUNDTRIP_FAILED:
        return IdnaStatus::kEncodingFailed;
    default:
        return IdnaStatus::kInvalid;
    }
}

}  // namespace

bool isIdnaLabelSeparator(char16_t c) noexcept {
    return c == u'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

IdnaStatus idnaLabelToAscii(std::u16string& out, std::u16string_view label, bool useStd3Rules) {
    out.clear();
    if (isAsciiText(label)) {
        out.reserve(label.size());
        for (const char16_t c : label) out.push_back(asciiToLower(c));
    } else {
        // Lone surrogates reach the library as U+FFFD, which it refuses as disallowed. STD3 is checked on the
        // result below rather than by the library, which drops the refused ASCII characters instead of failing.
        const std::string utf8 = utf16ToUtf8(label);
        char* raw = nullptr;
        const int rc = idn2_to_ascii_8z(utf8.c_str(), &raw, IDN2_NONTRANSITIONAL);
        const std::unique_ptr<char, Idn2Free> ascii(raw);
        if (const IdnaStatus status = statusOf(rc); status != IdnaStatus::kOk) return status;
        for (const char* p = ascii.get(); *p; ++p) out.push_back(static_cast<unsigned char>(*p));
        // A character that maps to a full stop would split the label; the caller has already split at dots.
        if (out.find(u'.') != std::u16string::npos) {
            out.clear();
            return IdnaStatus::kInvalid;
        }
    }
    if (useStd3Rules && !passesStd3(out)) {
        out.clear();
        return IdnaStatus::kInvalid;
    }
    return IdnaStatus::kOk;
}

IdnaStatus idnaToAscii(std::u16string& out, std::u16string_view name, bool useStd3Rules) {
    out.clear();
    std::u16string result;
    std::u16string label;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isIdnaLabelSeparator(name[i])) continue;
        const IdnaStatus status = idnaLabelToAscii(label, name.substr(start, i - start), useStd3Rules);
        if (status != IdnaStatus::kOk) return status;
        if (start > 0) result.push_back(u'.');
        result += label;
        if (result.size() > kIdnaMaxNameLength) return IdnaStatus::kTooLong;
        start = i + 1;
    }
    out = std::move(result);
    return IdnaStatus::kOk;
}
