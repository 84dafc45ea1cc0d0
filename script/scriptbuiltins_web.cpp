// scriptbuiltins_web.cpp - the built-ins that code URL text, turn values into JSON and back, match and replace
// with regular expressions and clear the engine's cookies: encodeUrl, decodeUrl, json_encode, json_decode,
// matchRegEx, replaceRegEx and clearCookies.
#include "script/scriptbuiltins_p.h"

#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptenginecalls.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"
#include "core/regex.h"

#include <memory>
#include <string>

namespace {

using VS = VariableStore;

constexpr int kErrorJsonReferenceRequired = 2014040400;

// A candidate of matchRegEx as text: a text as is, a number in its text form, anything else empty.
std::u16string candidateText(const VariableStore& candidate) {
    if (candidate.type == VS::kTypeString) return std::u16string(candidate.text->view());
    if (candidate.type != VS::kTypeInt && candidate.type != VS::kTypeDouble) return std::u16string();
    VariableStore number;   // the text form is written into the value: a copy of the number
    number = candidate;
    return number.getString().toU16String();
}

}  // namespace

void builtInEncodeUrl(BuiltInCall& call) {
    const PooledString text(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*text);
    if (!call.rightParen()) return;
    call.text->urlEncode(text->c_str(), /*flags=*/0);
}

void builtInDecodeUrl(BuiltInCall& call) {
    if (!call.leftParen()) return;
    call.readText(*call.text);
    if (!call.rightParen()) return;
    call.text->urlDecode(/*flags=*/0);
}

void builtInJsonEncode(BuiltInCall& call) {
    call.result.setType(VS::kTypeNone);
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    ReferencePath path(call.interpreter);
    const VariableStore* value = call.readVariable(/*create=*/false, *name, path, kErrorJsonReferenceRequired,
                                                   u"variable reference required for json_encode()");
    if (call.failed() || !call.rightParen()) return;
    // The JSON text is built aside: the value may be the result itself ("$a = json_encode($a)" writes later).
    const PooledString json(call.interpreter);
    if (value) value->toJson(*json, /*append=*/false);
    else json->setStringAndStringLength(u"null", 4);
    call.result.resetToString() = *json;
}

void builtInJsonDecode(BuiltInCall& call) {
    call.result.setType(VS::kTypeNone);
    const PooledString text(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*text);
    if (!call.rightParen()) return;
    // Text that is not JSON leaves what the reader made of it (nothing for an empty text).
    call.result.fromJson(text->c_str());
}

void builtInMatchRegEx(BuiltInCall& call) {
    const PooledString pattern(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*pattern);
    if (!call.comma()) return;
    const std::int32_t flags = call.readInt();
    // Any number of texts follows, none included (nothing matches then). The pattern is compiled when the first
    // text is tested, so a list that tests nothing compiles nothing; the cache keeps it for the texts after.
    std::shared_ptr<Regex> regex;
    call.intValue = call.candidates(/*commaFirst=*/true, call.suffix, [&](const VariableStore& candidate) {
        if (!regex) regex = Regex::cached(pattern->view(), flags);
        return regex->search(candidateText(candidate));
    });
}

void builtInReplaceRegEx(BuiltInCall& call) {
    const PooledString text(call.interpreter);
    const PooledString pattern(call.interpreter);
    const PooledString replacement(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*text);
    if (!call.comma()) return;
    call.readText(*pattern);
    if (!call.comma()) return;
    call.readText(*replacement);
    std::int32_t flags = 0;
    if (call.optionalComma()) flags = call.readInt();
    if (!call.rightParen()) return;
    const std::shared_ptr<Regex> regex = Regex::cached(pattern->view(), flags);
    const RegexReplacement expander(replacement->view(),
                                    [&](std::u16string_view name) { return regex->groupNumber(name); });
    std::u16string replaced;
    regex->replaceAll(text->view(), expander, replaced);
    call.text->setStringAndStringLength(replaced.data(), static_cast<int>(replaced.size()));
}

void builtInClearCookies(BuiltInCall& call) {
    if (!call.leftParen() || !call.rightParen()) return;
    // No cookie text and the address "*" tell the engine to delete every cookie it keeps.
    scriptEngineCalls().callSetCookie(nullptr, u"*");
}
