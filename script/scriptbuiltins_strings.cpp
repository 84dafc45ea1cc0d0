// scriptbuiltins_strings.cpp - the text built-ins: candidate-list tests (beginsWith, endsWith, match), the
// comparisons and searches, lengths and pieces, trimming and case, toInt/toString/toStringF, replacing,
// pluralize, the cleaning conversions convertString and convertStringEx, and dissect.
//
// Texts are UTF-16 units throughout; ignoring case compares units through char16ToLower, whose tables are
// compiled in, so no built-in here depends on the process locale or holds shared state between threads.
#include "script/scriptbuiltins_p.h"

#include "core/char16.h"
#include "core/escapes.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "support/pathreference.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

using VS = VariableStore;
using View = std::u16string_view;

// Token codes of the built-ins that share a handler.
constexpr std::int32_t kBeginsWithNoCase = 60;
constexpr std::int32_t kEndsWithNoCase = 76;
constexpr std::int32_t kStricmp = 134;
constexpr std::int32_t kStrncmp = 138;
constexpr std::int32_t kStrnicmp = 139;
constexpr std::int32_t kLtrim = 108;
constexpr std::int32_t kRtrim = 127;
constexpr std::int32_t kReplaceNoCase = 119;
constexpr std::int32_t kToUpper = 147;

constexpr flags_t kFindNoCase = 4;   // StrStoreW::findText: ignore case

// toStringF: the longest width or precision a format may ask for, and the room beyond the format's length.
constexpr int kMaxFormatDigits = 3;
constexpr std::size_t kFormatRoom = 1023;

// The text form of a value, as the text built-ins compare their candidates: a string itself, a number in
// decimal or "%lf" form, anything else empty. scratch holds the text of a number.
View textForm(const VariableStore& value, StrStoreW& scratch) {
    switch (value.type) {
    case VS::kTypeString: return value.text->view();
    case VS::kTypeInt: {
        char16_t digits[16];
        scratch.setStringAndStringLength(digits, static_cast<int>(writeDecimal(digits, value.data.i) - digits));
        return scratch.view();
    }
    case VS::kTypeDouble:
        scratch.setFormatted(value.data.d, u"%lf");
        return scratch.view();
    default:
        return {};
    }
}

bool equalNoCase(View a, View b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

bool equalTexts(View a, View b, bool noCase) noexcept { return noCase ? equalNoCase(a, b) : a == b; }

// Ordinal comparison of at most n units (n < 0: the whole texts), each unit lowered first when noCase; -1, 0
// or 1. A shorter text sorts first.
int compareTexts(View a, View b, std::int64_t n, bool noCase) noexcept {
    const std::size_t limit = n < 0 ? std::max(a.size(), b.size()) : static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < limit; ++i) {
        if (i >= a.size() || i >= b.size()) return a.size() == b.size() ? 0 : (i >= a.size() ? -1 : 1);
        const char16_t x = noCase ? char16ToLower(a[i]) : a[i];
        const char16_t y = noCase ? char16ToLower(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// The HTML space of trim: tab, line feed, form feed, carriage return and space.
void trimValue(VariableStore& value, std::int32_t code) {
    if (value.type != VS::kTypeString) {
        if (code != kLtrim && code != kRtrim) value.trimArrayStrings(VS::kTrimHtmlSpace);
        return;
    }
    if (code == kLtrim) value.text->trimAsciiSpace(/*mode=*/1);
    else if (code == kRtrim) value.text->trimRightAsciiSpace();
    else value.text->trimAsciiSpace();
}

// The one floating conversion toStringF accepts: flags, a width and a precision of at most three digits each,
// and one of f F e E g G a A. Everything else in the format must be literal text or "%%".
bool isSafeFloatFormat(View format) noexcept {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == 0) return false;
        if (format[i] != u'%') continue;
        if (++i < format.size() && format[i] == u'%') continue;
        while (i < format.size() && (format[i] == u'-' || format[i] == u'+' || format[i] == u' ' ||
                                     format[i] == u'#' || format[i] == u'0')) {
            ++i;
        }
        int digits = 0;
        for (; i < format.size() && isAsciiDigit(format[i]); ++i) ++digits;
        if (digits > kMaxFormatDigits) return false;
        if (i < format.size() && format[i] == u'.') {
            digits = 0;
            for (++i; i < format.size() && isAsciiDigit(format[i]); ++i) ++digits;
            if (digits > kMaxFormatDigits) return false;
        }
        if (i >= format.size() || View(u"fFeEgGaA").find(format[i]) == View::npos) return false;
        ++conversions;
    }
    return conversions == 1;
}

// Appends the pieces of text between separators to value (an array), dropping empty pieces.
void splitWords(VariableStore& value, View text, char16_t separator) {
    std::int32_t index = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == View::npos) end = text.size();
        if (end > start) {
            value.getArrayElement(index++)->resetToString().setStringAndStringLength(
                text.data() + start, static_cast<int>(end - start));
        }
        start = end + 1;
    }
}

// Adds the "key=value" pieces between separators to value as keyed elements (see dissect).
void splitPairs(InterpreterW& interpreter, VariableStore& value, View text, char16_t separator, bool trimPieces) {
    const PooledString piece(interpreter);
    const PooledValue key(interpreter);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == View::npos) end = text.size();
        piece->setStringAndStringLength(text.data() + start, static_cast<int>(end - start));
        start = end + 1;
        if (trimPieces) piece->trim();
        const View p = piece->view();
        const std::size_t equals = p.find(u'=');
        const bool paired = equals != View::npos && equals > 0;
        const View name = paired ? p.substr(0, equals) : p;
        if (name.empty()) continue;
        key->resetToString().setStringAndStringLength(name.data(), static_cast<int>(name.size()));
        VariableStore* element = value.getOrAddElement(*key);
        if (!element) continue;
        if (!paired) {
            if (element->type != VS::kTypeNone) element->setType(VS::kTypeNone);
            continue;
        }
        const View rest = p.substr(equals + 1);
        element->resetToString().setStringAndStringLength(rest.data(), static_cast<int>(rest.size()));
    }
}

void removeSpaces(StrStoreW& text) {
    std::u16string kept;
    for (const char16_t c : text.view()) {
        if (c != u' ') kept.push_back(c);
    }
    text.setStringAndStringLength(kept.c_str(), static_cast<int>(kept.size()));
}

void cutAt(StrStoreW& text, char16_t c) {
    const std::size_t at = text.view().find(c);
    if (at != View::npos) text.removeLastChars(static_cast<int>(text.length - at));
}

// convertStringEx mode 4: the CSS form of a clear attribute value.
void clearAsStyle(StrStoreW& text) {
    const View value = text.view();
    if (equalNoCase(value, u"all")) {
        text.setString(u", like style=\"clear: both\"");
        return;
    }
    if (!equalNoCase(value, u"none") && !equalNoCase(value, u"left") && !equalNoCase(value, u"right")) {
        text.setString(u"");
        return;
    }
    std::u16string style = u", like style=\"clear: ";
    for (const char16_t c : value) style.push_back(char16ToLower(c));
    style.push_back(u'"');
    text.setStringAndStringLength(style.c_str(), static_cast<int>(style.size()));
}

}  // namespace

// ---- candidate lists ------------------------------------------------------------------------------------

void builtInBeginsWith(BuiltInCall& call) {
    const bool noCase = call.token.code == kBeginsWithNoCase;
    const PooledString subject(call.interpreter);
    const PooledString scratch(call.interpreter);
    call.readText(*subject);
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        const View part = textForm(candidate, *scratch);
        const View text = subject->view();
        return part.size() <= text.size() && equalTexts(text.substr(0, part.size()), part, noCase);
    });
}

void builtInEndsWith(BuiltInCall& call) {
    const bool noCase = call.token.code == kEndsWithNoCase;
    const PooledString subject(call.interpreter);
    const PooledString scratch(call.interpreter);
    call.readText(*subject);
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        const View part = textForm(candidate, *scratch);
        const View text = subject->view();
        return part.size() <= text.size() && equalTexts(text.substr(text.size() - part.size()), part, noCase);
    });
}

void builtInMatchCase(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString subject(call.interpreter);
    const PooledString scratch(call.interpreter);
    call.readText(*subject);
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        return textForm(candidate, *scratch) == subject->view();
    });
}

void builtInMatchNoCase(BuiltInCall& call) {
    const PooledString subject(call.interpreter);
    const PooledString scratch(call.interpreter);
    call.readText(*subject);
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        return equalNoCase(textForm(candidate, *scratch), subject->view());
    });
}

void builtInMatchNumber(BuiltInCall& call) {
    const std::int32_t subject = call.readInt();
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        return candidate.getIntValue() == subject;
    });
}

// ---- comparisons and searches ---------------------------------------------------------------------------

void builtInStrcmp(BuiltInCall& call) {
    const std::int32_t code = call.token.code;
    const PooledString a(call.interpreter);
    const PooledString b(call.interpreter);
    call.readText(*a);
    if (!call.comma()) return;
    call.readText(*b);
    std::int64_t count = -1;
    if (code == kStrncmp || code == kStrnicmp) {
        if (!call.comma()) return;
        count = call.readInt();   // a negative count compares the whole texts
    }
    if (!call.rightParen()) return;
    call.intValue = compareTexts(a->view(), b->view(), count, code == kStricmp || code == kStrnicmp);
}

void builtInStrpos(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString text(call.interpreter);
    const PooledString part(call.interpreter);
    call.readText(*text);
    if (!call.comma()) return;
    call.readText(*part);
    if (!call.rightParen()) return;
    call.intValue = text->findText(part->c_str(), /*flags=*/0);
}

void builtInStripos(BuiltInCall& call) {
    const PooledString text(call.interpreter);
    const PooledString part(call.interpreter);
    call.readText(*text);
    if (!call.comma()) return;
    call.readText(*part);
    if (!call.rightParen()) return;
    // Compares unit by unit ignoring case; neither text is lowered as a whole.
    call.intValue = text->findText(part->c_str(), kFindNoCase);
}

void builtInStrlen(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString text(call.interpreter);
    call.readText(*text);
    if (!call.rightParen()) return;
    call.intValue = static_cast<std::int32_t>(text->length);
}

// ---- pieces, trimming and case --------------------------------------------------------------------------

void builtInGetMidString(BuiltInCall& call) {
    const PooledString text(call.interpreter);
    call.readText(*text);
    if (!call.comma()) return;
    const std::int32_t start = call.readInt();
    if (!call.comma()) return;
    const std::int32_t count = call.readInt();
    if (!call.rightParen()) return;
    // getExcerpt works in 64 bits, so a start near the int32 limit plus a count cannot wrap.
    text->getExcerpt(*call.text, start, count, /*mode=*/0);
}

void builtInTrim(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledValue value(call.interpreter);
    call.readValue(*value);
    if (!call.rightParen()) return;
    trimValue(*value, call.token.code);
    call.result.moveFrom(*value);
}

void builtInChangeCase(BuiltInCall& call) {
    const PooledValue value(call.interpreter);
    call.readValue(*value);
    if (!call.rightParen()) return;
    if (value->type == VS::kTypeString && value->text->buffer) {
        const bool upper = call.token.code == kToUpper;
        StrStoreW& text = *value->text;
        for (std::uint32_t i = 0; i < text.length; ++i) {
            text.buffer[i] = upper ? char16ToUpper(text.buffer[i]) : char16ToLower(text.buffer[i]);
        }
    }
    call.result.moveFrom(*value);
}

// ---- conversions ----------------------------------------------------------------------------------------

void builtInToInt(BuiltInCall& call) {
    const std::int32_t number = call.readInt();
    if (!call.rightParen()) return;
    call.intValue = number;
}

void builtInToString(BuiltInCall& call) {
    call.readText(*call.text);
    call.rightParen();
}

void builtInToStringF(BuiltInCall& call) {
    if (call.result.type != VS::kTypeNone) call.result.setType(VS::kTypeNone);
    const PooledValue number(call.interpreter);
    const PooledString format(call.interpreter);
    call.readValue(*number);
    if (call.optionalComma()) call.readText(*format);
    else format->setString(u"%.2f");
    if (!call.rightParen()) return;
    // The format comes from the script: anything but literal text, "%%" and one floating conversion gives no
    // value rather than reaching a formatter with conversions it would read arguments for.
    if (!isSafeFloatFormat(format->view())) return;
    StrStoreW& out = call.result.resetToString();
    out.setFormatted(number->getDoubleValue(), format->c_str());
    const std::uint64_t limit = std::uint64_t{format->length} + kFormatRoom;
    if (out.length > limit) out.removeLastChars(static_cast<int>(out.length - limit));
}

void builtInReplaceString(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString find(call.interpreter);
    const PooledString replacement(call.interpreter);
    call.readText(*call.text);
    if (!call.comma()) return;
    call.readText(*find);
    if (!call.comma()) return;
    call.readText(*replacement);
    if (!call.rightParen()) return;
    // An empty search text replaces nothing in either form.
    call.text->replaceString(find->c_str(), replacement->c_str(), call.token.code != kReplaceNoCase,
                             /*firstOnly=*/false);
}

void builtInPluralize(BuiltInCall& call) {
    if (!call.leftParen()) return;
    call.readText(*call.text);
    if (!call.comma()) return;
    const std::int32_t count = call.readInt();
    const std::int32_t kind = call.optionalComma() ? call.readInt() : 0;
    if (!call.rightParen()) return;
    StrStoreW& word = *call.text;
    if (kind == 1) word.append(count == 1 ? u"y" : u"ies");
    else if (kind == 0 && count != 1) word.append(word.view().ends_with(u's') ? u"es" : u"s");
}

void builtInConvertString(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t flags = call.readInt();
    if (!call.comma()) return;
    call.readText(*call.text);
    if (!call.rightParen()) return;
    StrStoreW& text = *call.text;
    if (flags & 0x1) text.decodeEntities();
    if (flags & 0x20) text.urlDecode(0);
    if (flags & 0x2) {
        const PooledString address(call.interpreter);
        if (getUrlFromScriptLink(text.c_str(), *address, kScriptLinkLinkPage)) text = *address;
        else text.setString(u"");
    }
    if (flags & 0x4) {
        const int at = text.findText(u"charset=", kFindNoCase);
        if (at < 0) text.setString(u"");
        else text.setString(text.c_str() + at + 8);   // setString accepts a text inside its own buffer
    }
    if (flags & 0x8) text.collapseWhiteSpace(0);
    if (flags & 0x10) removeSpaces(text);
    if (flags & 0x10000) text.trim();
}

void builtInConvertStringEx(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t mode = call.readInt();
    if (!call.comma()) return;
    call.readText(*call.text);
    if (!call.rightParen()) return;
    StrStoreW& text = *call.text;
    switch (mode) {
    case 1: text.keepLetters(); break;
    case 2: text.keepLettersAndDigits(); break;
    case 3: {
        const PooledString extension(call.interpreter);
        getFileExtension(*extension, text.c_str(), kExtStopAtSeparator | kExtUrlSegment);
        text = *extension;
        break;
    }
    case 4: clearAsStyle(text); break;
    case 5:
        cutAt(text, u',');
        cutAt(text, u'?');
        break;
    case 6: text.normalizeSpace(); break;
    default: break;
    }
}

void builtInDissect(BuiltInCall& call) {
    if (call.result.type != VS::kTypeNone) call.result.setType(VS::kTypeNone);
    if (!call.leftParen()) return;
    const std::int32_t mode = call.readInt();
    if (mode < 1 || mode > 5) {
        call.rightParen();   // the other modes take no text
        return;
    }
    if (!call.comma()) return;
    const PooledString text(call.interpreter);
    call.readText(*text);
    if (!call.rightParen()) return;
    const PooledValue array(call.interpreter);
    array->setType(VS::kTypeArray);
    switch (mode) {
    case 1: splitPairs(call.interpreter, *array, text->view(), u'&', /*trimPieces=*/false); break;
    case 2: splitWords(*array, text->view(), u' '); break;
    case 3: splitWords(*array, text->view(), u','); break;
    case 4: splitPairs(call.interpreter, *array, text->view(), u',', /*trimPieces=*/true); break;
    default: splitPairs(call.interpreter, *array, text->view(), u';', /*trimPieces=*/true); break;
    }
    call.result.moveFrom(*array);
}
