// scriptbuiltins_html.cpp - the HTML value checks: checkArray, checkString and checkStringEx with their rules
// checkArrayRP, checkStringRP and checkStringExRP, the token tables they compare with and the result variables
// they write for the user function's message.
//
// Every look at a fixed position (the first characters of a text, a character next to a "#", the unit after a
// number) goes through a string_view with its bounds tested first, so short and empty texts are safe.
#include "script/scriptbuiltins_p.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/numbercheck.h"
#include "core/strstorew.h"
#include "core/textsearch.h"
#include "core/variablestore.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/charclass.h"
#include "script/interpreterw.h"
#include "script/scriptenginecalls.h"
#include "support/kxnodeclassw.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using VS = VariableStore;
using View = std::u16string_view;

// Used by two rules that answer differently after reporting it: checkArrayRP returns 0 for a value
// that is no array, checkStringExRP returns 1 when it gets neither a text nor an aux pointer.
constexpr int kErrorCheckArgument = 2006051203;

// ---- token tables ---------------------------------------------------------------------------------------

constexpr View kAutocompleteFields[] = {
    u"name", u"honorific-prefix", u"given-name", u"additional-name", u"family-name", u"honorific-suffix",
    u"nickname", u"organization-title", u"organization", u"street-address", u"address-line1", u"address-line2",
    u"address-line3", u"locality", u"region", u"country", u"country-name", u"postal-code", u"cc-name",
    u"cc-given-name", u"cc-additional-name", u"cc-family-name", u"cc-number", u"cc-exp", u"cc-exp-month",
    u"cc-exp-year", u"cc-csc", u"cc-type", u"language", u"bday", u"bday-day", u"bday-month", u"bday-year", u"sex",
    u"url", u"photo"};
// A kind is accepted only in front of one of the contact fields: "home tel" passes in
// arrayAutocomplete, "home name" fails.
constexpr View kContactKinds[] = {u"home", u"work", u"mobile", u"fax", u"pager"};
constexpr View kContactFields[] = {u"tel", u"tel-country-code", u"tel-national", u"tel-area-code", u"tel-local",
                                   u"tel-local-prefix", u"tel-local-suffix", u"tel-extension", u"email", u"impp"};
// These entries all appear in kAutocompleteFields as well. They never decide whether a list
// passes; they only set checkarray11narrowfield.
constexpr View kNarrowFields[] = {u"honorific-prefix", u"given-name", u"additional-name", u"family-name",
                                  u"honorific-suffix", u"address-line1", u"address-line2", u"address-line3",
                                  u"cc-given-name", u"cc-additional-name", u"cc-family-name"};
// domainEnding looks here before it looks at the top-level domains, so a text such as "page.html"
// is settled as a file name.
constexpr View kFileExtensions[] = {u"html", u"htm", u"jpg", u"gif", u"pl"};
constexpr View kTopLevelDomains[] = {u"com", u"org", u"net", u"edu"};
// numberWithUnit cuts exactly two characters out of the text before it looks in kUnitsA and
// kUnitsB, so a longer or shorter unit added to either table would never match.
constexpr View kUnitsA[] = {u"em", u"ex", u"px"};
constexpr View kUnitsB[] = {u"in", u"cm", u"mm", u"pt", u"pc"};
constexpr View kUrlSchemes[] = {u"http:", u"https:", u"mailto:", u"ftp:", u"mms:", u"rtsp:", u"telnet:", u"gopher:"};
// Matched against the end of the text. No entry is the ending of another, so a text can match one
// entry at most and the order does not matter.
constexpr View kIndexPages[] = {u"index.htm", u"index.html", u"index.asp", u"index.php",
                                u"index.jsp", u"index.wml", u"default.htm"};
// robotsName accepts these whatever its flags say; the names in kRobotsWithoutFlag count only
// while flag 1 is clear.
constexpr View kRobotsAlways[] = {u"mediapartners-google", u"adsbot-google", u"mediapartners"};
constexpr View kRobotsWithoutFlag[] = {u"robots", u"slurp", u"msnbot", u"teoma"};

// ---- small text helpers ---------------------------------------------------------------------------------

bool equalNoCase(View a, View b) noexcept {
    // The comparison goes unit by unit, so texts of different length are never equal, and after
    // this test b[i] is within bounds for each i.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

// The size test keeps substr from giving a piece shorter than the prefix. An empty prefix matches
// every text.
bool beginsNoCase(View text, View prefix) noexcept {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsNoCase(View text, View suffix) noexcept {
    return text.size() >= suffix.size() && equalNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// N is deduced from the table, so entries can be added without keeping a count. The whole text
// must equal an entry, apart from case.
template <std::size_t N>
bool inTable(View text, const View (&table)[N]) noexcept {
    return std::any_of(std::begin(table), std::end(table), [&](View entry) { return equalNoCase(text, entry); });
}

// The result points into the caller's text and copies nothing, so it must not outlive that text. A
// text of white space only gives an empty view.
View skipLeadingHtmlSpace(View text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && isHtmlSpace(text[i])) ++i;
    return text.substr(i);
}

View trimTrailingHtmlSpace(View text) noexcept {
    std::size_t n = text.size();
    while (n > 0 && isHtmlSpace(text[n - 1])) --n;
    return text.substr(0, n);
}

View trimHtmlSpace(View text) noexcept { return trimTrailingHtmlSpace(skipLeadingHtmlSpace(text)); }

// An empty text answers false. iconSizes relies on this: it reads the first character of a part
// only after this test has passed.
bool isDigitsOnly(View text) noexcept {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return isAsciiDigit(c); });
}

// The text form of an element: a string itself, a number in decimal, anything else empty.
std::u16string elementText(const VariableStore& value) {
    if (value.type == VS::kTypeString) return std::u16string(value.text->view());
    if (value.type == VS::kTypeInt) return decimalText(value.data.i);
    return {};
}

// Result variables are written by name; an old value of any type is replaced.
void setVariable(InterpreterW& interpreter, const char16_t* name, View text) {
    VariableStore* value = interpreter.variables.addValue(name);
    // Pointer and length are passed together because a view can be a piece from the middle of a
    // longer text, with no terminator at its end.
    value->resetToString().setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

void setVariable(InterpreterW& interpreter, const char16_t* name, std::int32_t number) {
    VariableStore* value = interpreter.variables.addValue(name);
    // The type has to be an integer before data.i is written, since the variable may still hold a
    // text or an array from an earlier use.
    if (value->type != VS::kTypeInt) value->setType(VS::kTypeInt);
    value->data.i = number;
}

// An English list of the entries (VariableStore::getArrayListText: flags 4 quoted with "and", 1 plain).
std::u16string listText(const std::vector<std::u16string>& entries, std::uint8_t flags) {
    // The entries are copied into a temporary array value, numbered from 0, so that the store's
    // own list formatter can build the wording.
    VariableStore array;
    array.setType(VS::kTypeArray);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        array.getArrayElement(static_cast<std::int32_t>(i))
            ->resetToString()
            .setStringAndStringLength(entries[i].data(), static_cast<int>(entries[i].size()));
    }
    StrStoreW out;
    array.getArrayListText(out, flags);
    return std::u16string(out.view());
}

bool containsNoCase(const std::vector<std::u16string>& list, View text) {
    return std::any_of(list.begin(), list.end(), [&](const std::u16string& e) { return equalNoCase(e, text); });
}

// ---- checkArrayRP -----------------------------------------------------------------------------------------

std::int32_t arrayDuplicates(InterpreterW& interpreter, const std::vector<const VariableStore*>& elements,
                             bool caseSensitive) {
    // Here 1 means that no duplicates were found and 0 that some were. The result variables are
    // written only with the 0, so after a 1 they keep whatever they held before.
    if (elements.size() < 2) return 1;
    std::vector<std::u16string> duplicates;
    // Each string is compared with the ones after it, and the first match ends its search. For
    // "a", "b", "a", "a" the first "a" matches the third element and is listed; the third matches
    // the fourth but is already listed, so checkarray1duplistnum becomes 1. Elements that are not
    // strings are passed over.
    for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
        if (elements[i]->type != VS::kTypeString) continue;
        const View value = elements[i]->text->view();
        for (std::size_t j = i + 1; j < elements.size(); ++j) {
            if (elements[j]->type != VS::kTypeString) continue;
            const View other = elements[j]->text->view();
            if (caseSensitive ? value != other : !equalNoCase(value, other)) continue;
            if (!containsNoCase(duplicates, value)) duplicates.emplace_back(value);
            break;
        }
    }
    if (duplicates.empty()) return 1;
    setVariable(interpreter, u"checkarray1duplistnum", static_cast<std::int32_t>(duplicates.size()));
    setVariable(interpreter, u"checkarray1duplist", listText(duplicates, VS::kListAnd));
    return 0;
}

// Lists each different string once, in the spelling met first. The elements "a", "A" and the
// number 5 give a count of 1 and a list holding "a". An array without strings answers 1 and writes
// nothing.
std::int32_t arrayDistinct(InterpreterW& interpreter, const std::vector<const VariableStore*>& elements) {
    std::vector<std::u16string> distinct;
    for (const VariableStore* element : elements) {
        if (element->type != VS::kTypeString) continue;
        if (!containsNoCase(distinct, element->text->view())) distinct.emplace_back(element->text->view());
    }
    if (distinct.empty()) return 1;
    setVariable(interpreter, u"checkarray9badlistnum", static_cast<std::int32_t>(distinct.size()));
    setVariable(interpreter, u"checkarray9badlist", listText(distinct, VS::kListAnd));
    return 0;
}

// The autocomplete token list; slots are read directly, so a missing or non-string token fails the list.
std::int32_t arrayAutocomplete(InterpreterW& interpreter, const VariableStore& array) {
    const VS::ArrayData& data = *array.data.array;
    const std::int32_t count = data.nextIndex;
    // Reading past the last slot fails in the same way as a missing or non-string slot, so a
    // caller that steps forward needs no end test of its own.
    auto token = [&](std::int32_t i, View& out) {
        if (i < 0 || i >= count) return false;
        const VariableStore* element = data.values->getPointer(static_cast<std::uint32_t>(i));
        if (!element || element->type != VS::kTypeString) return false;
        out = element->text->view();
        return true;
    };
    View current;
    if (count == 0 || !token(0, current)) return 0;
    // The index of the token in hand. Each step below moves it only when the optional token before
    // it was recognised, because && skips ++at otherwise. For "section-a", "shipping", "home",
    // "tel" it goes 0, 1, 2, 3 and ends on the contact field.
    std::int32_t at = 0;
    if (beginsNoCase(current, u"section-") && !token(++at, current)) return 0;
    if ((equalNoCase(current, u"shipping") || equalNoCase(current, u"billing")) && !token(++at, current)) return 0;
    // An ordinary field ends the list by itself. Otherwise the token must be a contact field, with
    // or without a contact kind in front.
    if (!inTable(current, kAutocompleteFields)) {
        if (inTable(current, kContactKinds) && !token(++at, current)) return 0;
        if (!inTable(current, kContactFields)) return 0;
    }
    // The field must be the last token. With "name", "email" the index stays 0 while the count is
    // 2, so the list fails.
    if (count != at + 1) return 0;
    // Reached only by a list that passed, so a failing list leaves checkarray11narrowfield as it
    // was.
    bool narrow = false;
    for (std::int32_t i = 0; i < count && !narrow; ++i) {
        View text;
        narrow = token(i, text) && inTable(text, kNarrowFields);
    }
    setVariable(interpreter, u"checkarray11narrowfield", narrow ? 1 : 0);
    return 1;
}

// The reversed attribute of an ordered list with at most one start number.
std::int32_t arrayReversedAndNumber(const std::vector<const VariableStore*>& elements) {
    // An empty list passes. Two elements are the most that can pass, as "reversed" and the number
    // may each appear once, in either order.
    if (elements.empty()) return 1;
    if (elements.size() > 2) return 0;
    bool reversed = false;
    bool number = false;
    for (const VariableStore* element : elements) {
        // Numbers are turned into text first, so the integer 5 and the string "5" take the same
        // path. The view made from this text below lives only as long as this pass of the loop.
        const std::u16string text = elementText(*element);
        if (equalNoCase(text, u"reversed")) {
            if (reversed) return 0;
            reversed = true;
            continue;
        }
        const View digits = skipLeadingHtmlSpace(text);
        // True for "0" and "000", and also for an empty text, which has no character to contradict
        // it. Leading white space is allowed, so " 5" passes, while "5 " and "-5" fail the digit
        // test.
        const bool isZero = std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c == u'0'; });
        if (number || !isDigitsOnly(digits) || isZero) return 0;
        number = true;
    }
    return 1;
}

// ---- checkStringRP ----------------------------------------------------------------------------------------

// Bit 0x4: 1 or 0 when the domain scan ends the test, -1 when the test goes on.
int domainEnding(InterpreterW& interpreter, const StrStoreW& text) {
    // The decoding is done on a copy, because the caller still runs its other tests on the text as
    // it was written.
    StrStoreW copy(text.c_str());
    copy.decodeEntities();
    copy.urlDecode(StrStoreW::kUrlDecodeKeepPlus);
    const View v = copy.view();
    std::size_t stop = 0;
    std::size_t lastDot = View::npos;
    // Scans from the start up to the first character that cannot belong to a host name,
    // remembering the last dot. For "a.b.com/x" it stops at index 7 with the last dot at 3, which
    // leaves "com" as the ending.
    for (; stop < v.size(); ++stop) {
        const char16_t c = v[stop];
        if (c == u'.') lastDot = stop;
        else if (!isAsciiAlnum(c) && c != u'-') break;
    }
    // Without a dot there is no ending, and with "name." the ending would be empty; both answer 0.
    // The test for npos must come first, since npos + 1 wraps to 0.
    if (lastDot == View::npos || lastDot + 1 >= stop) return 0;
    const View ending = v.substr(lastDot + 1, stop - lastDot - 1);
    if (inTable(ending, kFileExtensions)) return 0;
    // An ending in neither table settles nothing, so checkStringRP carries on with its remaining
    // bits.
    if (!inTable(ending, kTopLevelDomains)) return -1;
    setVariable(interpreter, u"checkstring4domain", ending);
    return 1;
}

// Bit 0x2000: a lower-case name with at most one ":" and one ".", a drive-like capital allowed first.
bool isLowerPathName(View v) noexcept {
    int colons = 0;
    int dots = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        if (c == u':') ++colons;
        else if (c == u'.') ++dots;
        else if (c >= u'A' && c <= u'Z') {
            // A capital passes only as the first character with a ":" right after it: "C:\dir" is
            // accepted, "Dir" is not. The size test comes before v[1] is read.
            if (i != 0 || v.size() < 2 || v[1] != u':') return false;
        } else if (!(c >= u'a' && c <= u'z') && !isAsciiDigit(c) && c != u'\\' && c != u'_') {
            return false;
        }
    }
    // An empty text passes, since nothing in it breaks the rule.
    return colons <= 1 && dots <= 1;
}

// Bit 0x4000: lower-case letters, digits, "_" and at most one ".".
bool isLowerDottedName(View v) noexcept {
    int dots = 0;
    for (const char16_t c : v) {
        if (c == u'.') ++dots;
        else if (!(c >= u'a' && c <= u'z') && !isAsciiDigit(c) && c != u'_') return false;
    }
    return dots <= 1;
}

// Bit 0x100000: white space, zeros, white space, then ";".
bool isZeroBeforeSemicolon(View v) noexcept {
    std::size_t i = 0;
    while (i < v.size() && isHtmlSpace(v[i])) ++i;
    while (i < v.size() && v[i] == u'0') ++i;
    while (i < v.size() && isHtmlSpace(v[i])) ++i;
    // Each of the three runs may be empty. "00 ;" and ";" answer true, "10;" false, and a text
    // that ends before the semicolon false.
    return i < v.size() && v[i] == u';';
}

// ---- checkStringExRP --------------------------------------------------------------------------------------

// Mode 8: the repeated words of a comma-separated list.
std::int32_t repeatedWords(InterpreterW& interpreter, View text) {
    // From here on text is a shorter view of the caller's string; the positions below count from
    // its first character that is not white space.
    text = skipLeadingHtmlSpace(text);
    std::vector<std::u16string> words;
    std::int32_t empty = 0;
    std::size_t start = 0;
    while (true) {
        // When no comma is left, the minimum turns npos into the end of the text, so the last
        // piece is handled like the others. "a,,b," gives the words "a" and "b" and two empty
        // pieces; an empty text gives one empty piece.
        const std::size_t comma = std::min(text.find(u',', start), text.size());
        StrStoreW piece;
        piece.setStringAndStringLength(text.data() + start, static_cast<int>(comma - start));
        piece.collapseWhiteSpace(0);
        piece.trim();
        if (piece.length == 0) ++empty;
        else words.emplace_back(piece.view());
        // The loop must end here, before start is moved one past the end of the text.
        if (comma >= text.size()) break;
        start = comma + 1;
    }
    // A word is repeated when an equal one stands before it, and it is listed once, in the
    // spelling of its second appearance. For "a,b,A,a" the list holds "A" alone, the count below
    // finds three, and the function returns 1.
    std::vector<std::u16string> repeated;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool seen = std::any_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i),
                                      [&](const std::u16string& w) { return equalNoCase(w, words[i]); });
        if (seen && !containsNoCase(repeated, words[i])) repeated.push_back(words[i]);
    }
    // Written before the early return, so the number of empty words is available even when no word
    // is repeated.
    setVariable(interpreter, u"numemptywords", empty);
    if (repeated.empty()) return 0;
    std::vector<std::u16string> entries;
    for (const std::u16string& word : repeated) {
        const auto n = std::count_if(words.begin(), words.end(), [&](const std::u16string& w) {
            return equalNoCase(w, word);
        });
        // The quotation marks are put around the word here, leaving the count outside them; that
        // is why the list is built without quotes of its own.
        entries.push_back(u"\"" + word + u"\" (" + decimalText(static_cast<std::int64_t>(n)) + u"x)");
    }
    setVariable(interpreter, u"repeatedlist", listText(entries, VS::kListNoQuotes));
    return static_cast<std::int32_t>(repeated.size());
}

// Mode 12: a link to an index page that could name its folder instead.
std::int32_t indexPageLink(InterpreterW& interpreter, std::uint32_t flags, View text) {
    for (const View page : kIndexPages) {
        if (!endsNoCase(text, page)) continue;
        // What stands before the page name must be empty or end in "/". For "docs/index.htm" it is
        // "docs/", which is also the recommended address; "myindex.htm" leaves "my" and answers 0;
        // a bare "index.htm" recommends "./".
        const View rest = text.substr(0, text.size() - page.size());
        if (!rest.empty() && rest.back() != u'/') return 0;
        if (flags & 1) {
            setVariable(interpreter, u"checkstringex12docname", page);
            setVariable(interpreter, u"checkstringex12recommendedurl", rest.empty() ? View(u"./") : rest);
        }
        return 1;
    }
    return 0;
}

// Mode 13: a list of mail addresses separated by ";" where "," is expected.
std::int32_t addressesWithSemicolons(View text) {
    if (text.find(u';') == View::npos) return 0;
    // Position of the "?" that starts the query, or the end of the text. An "@" beyond it no
    // longer counts as part of an address.
    const std::size_t query = std::min(text.find(u'?'), text.size());
    std::size_t first = text.find(u'@');
    while (first != View::npos) {
        const std::size_t second = text.find(u'@', first + 1);
        if (second == View::npos || second >= query) return 0;
        const std::size_t dot = text.find(u'.', first + 1);
        const std::size_t semicolon = text.find(u';', first + 1);
        const std::size_t comma = text.find(u',', first + 1);
        // A dot or semicolon that was not found is npos, the largest value, so it fails the "less
        // than" test without a check of its own.
        if (dot < second && semicolon < second && (comma == View::npos || comma >= second)) return 1;
        first = second;
    }
    return 0;
}

// Mode 14: a number followed by a length unit; writes the unit.
std::int32_t numberWithUnit(InterpreterW& interpreter, View v) {
    std::size_t i = 0;
    while (i < v.size() && isSpaceChar(v[i])) ++i;
    while (i < v.size() && isAsciiDigit(v[i])) ++i;
    while (i < v.size() && isSpaceChar(v[i])) ++i;
    // Two characters must be left for the unit and the first must be a letter. "12 px wide" stops
    // at index 3 and gives "px"; text after the unit is not looked at. "12%" is too short, and
    // "1.5em" stops at the dot, so both answer 0.
    if (i + 1 >= v.size() || !isCharAlpha(v[i])) return 0;
    const View unit = v.substr(i, 2);
    if (!inTable(unit, kUnitsA) && !inTable(unit, kUnitsB)) return 0;
    setVariable(interpreter, u"checkstringex14unit", unit);
    return 1;
}

// Mode 15: a quotation left open.
std::int32_t openQuotation(std::uint32_t flags, View v) {
    // With flag 1 a text of more than 100 characters is not examined and counts as closed.
    if ((flags & 1) && v.size() > 100) return 0;
    // Holds the quotation mark that is open, or 0 outside a quotation. Only the same mark closes
    // it, so an apostrophe between double quotes changes nothing, while a lone one, as in "it's",
    // stays open and gives 1.
    char16_t open = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        if (!open) {
            if (c == u'"' || c == u'\'') open = c;
        } else if (c == u'\\') {
            // Inside a quotation a backslash takes the next character with it, so an escaped mark
            // does not close it. If the backslash is the last character, the index passes the end
            // and the loop simply stops.
            ++i;
        } else if (c == open) {
            open = 0;
        }
    }
    return open ? 1 : 0;
}

// Mode 16: a backslash in a link that is neither script nor a drive path.
std::int32_t backslashInLink(View v) {
    if (beginsNoCase(v, u"javascript:") || v.find(u'\\') == View::npos) return 0;
    // A drive path needs a letter, a colon and a backslash at the very start: "C:\a" answers 0,
    // "C:a\b" answers 1.
    const bool drivePath = v.size() >= 3 && isCharAlpha(v[0]) && v[1] == u':' && v[2] == u'\\';
    return drivePath ? 0 : 1;
}

// Mode 17: "//" inside the path of a URL.
std::int32_t doubleSlashInPath(View v) {
    if (beginsNoCase(v, u"javascript:")) return 0;
    // Starting at 1 leaves out a "//" at the very beginning, as in "//host/a", which names a host
    // and is not part of the path.
    std::size_t start = 1;
    constexpr std::size_t kSchemeWithin = 21;
    if (beginsNoCase(v, u"file:")) {
        start = 5;
        while (start < v.size() && v[start] == u'/') ++start;
    } else {
        const std::size_t scheme = v.find(u"://");
        if (scheme != View::npos && scheme < kSchemeWithin) start = scheme + 2;
    }
    if (start >= v.size()) return 0;
    // Only slashes before the query or the fragment count, so "a?u=x//y" answers 0. The outer
    // minimum covers a text that has neither mark.
    const std::size_t end = std::min(std::min(v.find(u'?', start), v.find(u'#', start)), v.size());
    for (std::size_t at = v.find(u"//", start); at != View::npos && at < end; at = v.find(u"//", at + 2)) {
        if (at > 0 && v[at - 1] == u':') continue;   // the slashes of a further "://"
        return 1;
    }
    return 0;
}

// Mode 37: the sizes of an icon.
std::int32_t iconSizes(InterpreterW& interpreter, View v) {
    std::vector<std::u16string> tokens;
    // Each pass either takes one token or reaches the end. Trailing white space makes end equal to
    // i, and no empty token is stored.
    for (std::size_t i = 0; i < v.size();) {
        while (i < v.size() && isHtmlSpace(v[i])) ++i;
        std::size_t end = i;
        while (end < v.size() && !isHtmlSpace(v[end])) ++end;
        if (end > i) tokens.emplace_back(v.substr(i, end - i));
        i = end;
    }
    // "any" is accepted only by itself; next to other tokens it goes through isSize like them and
    // ends up in the bad list.
    if (tokens.empty() || (tokens.size() == 1 && equalNoCase(tokens[0], u"any"))) return 1;
    auto isSize = [](View t) {
        const std::size_t x = std::min(t.find(u'x'), t.find(u'X'));
        if (x == View::npos) return false;
        const View w = t.substr(0, x);
        const View h = t.substr(x + 1);
        // The digit tests come first because they also refuse empty parts, which w[0] and h[0]
        // depend on. "16x16" passes; "016x16", "x16" and "16x16x16" fail.
        return isDigitsOnly(w) && isDigitsOnly(h) && w[0] != u'0' && h[0] != u'0';
    };
    std::vector<std::u16string> bad;
    for (const std::u16string& t : tokens) {
        if (!isSize(t)) bad.push_back(t);
    }
    // Malformed sizes are reported ahead of duplicates. Both cases write the same variable: here a
    // list of tokens, further down a finished phrase.
    if (!bad.empty()) {
        setVariable(interpreter, u"checkstringex37badlist", listText(bad, VS::kListAnd));
        return 0;
    }
    std::vector<std::u16string> unique;
    std::int32_t removed = 0;
    for (const std::u16string& t : tokens) {
        // Counts every copy beyond the first, ignoring case. "16x16 16X16 32x32 16x16" gives 2 and
        // the text "2 duplicate sizes; each size should be unique".
        if (containsNoCase(unique, t)) ++removed;
        else unique.push_back(t);
    }
    if (removed == 0) return 1;
    std::u16string message = decimalText(removed) + u" duplicate size";
    if (removed != 1) message += u's';
    message += u"; each size should be unique";
    setVariable(interpreter, u"checkstringex37badlist", message);
    return 0;
}

// Mode 44: the content of a refresh meta element.
std::int32_t refreshContent(InterpreterW& interpreter, View v) {
    std::size_t i = 0;
    while (i < v.size() && isHtmlSpace(v[i])) ++i;
    const std::size_t digits = i;
    std::int64_t time = 0;
    // The value is capped after each digit, so the 64-bit product cannot overflow however many
    // digits follow, and the cast to 32 bits below always fits. 9999999999 is stored as INT32_MAX.
    for (; i < v.size() && isAsciiDigit(v[i]); ++i) time = std::min<std::int64_t>(time * 10 + (v[i] - u'0'), INT32_MAX);
    if (i == digits) return 0;
    // Written as soon as digits were found, so the variable is set even when the rest of the
    // content is refused.
    setVariable(interpreter, u"checkstringex44time", static_cast<std::int32_t>(time));
    if (i == v.size()) return 1;
    if (v[i] != u';') return 0;
    // Steps over the semicolon and remembers the place, so that the next test can demand at least
    // one white-space character. "5; url=a" passes, "5;url=a" does not.
    const std::size_t space = ++i;
    while (i < v.size() && isHtmlSpace(v[i])) ++i;
    if (i == space || !beginsNoCase(v.substr(i), u"URL=")) return 0;
    i += 4;
    while (i < v.size() && isHtmlSpace(v[i])) ++i;
    // The address must be present and must not start with a quotation mark.
    return i < v.size() && v[i] != u'\'' && v[i] != u'"' ? 1 : 0;
}

// Mode 64: a robots name.
std::int32_t robotsName(std::uint32_t flags, View v) {
    if (v.empty()) return 0;
    // A hyphen must follow the prefix, so a name that merely begins with the same letters does not
    // pass.
    if (equalNoCase(v, u"googlebot") || beginsNoCase(v, u"googlebot-") || inTable(v, kRobotsAlways)) return 1;
    if (flags & 1) return 0;
    return inTable(v, kRobotsWithoutFlag) ? 1 : 0;
}

}  // namespace

// ---- the rules ----------------------------------------------------------------------------------------------

std::int32_t checkArrayRP(InterpreterW& interpreter, ErrorStoreW* errors, std::uint32_t flags, std::int32_t mode,
                          const VariableStore& value) {
    // The type must be known before data.array is read below. The error is reported only when the
    // caller passed a store for it.
    if (value.type != VS::kTypeArray) {
        if (errors) errors->setError(kErrorCheckArgument, u"checkArrayRP(): variable is not an array");
        return 0;
    }
    // The pointers belong to value, which must not change while a rule runs. Mode 11 gets the
    // value itself, because it has to read the slots by index.
    std::vector<const VariableStore*> elements;
    for (const VariableStore* element : *value.data.array->values) elements.push_back(element);
    switch (mode) {
    case 1: return arrayDuplicates(interpreter, elements, flags & 1);
    case 9: return arrayDistinct(interpreter, elements);
    case 11: return arrayAutocomplete(interpreter, value);
    case 12: return arrayReversedAndNumber(elements);
    default: return 0;
    }
}

// Several bits can be set in one call, and their order here matters. Most bits can only raise the
// result to 1, but 0x2000, 0x4000, 0x40000 and 0x100000 replace what earlier bits found, and 0x4
// can end the test at once. With 0x10 and 0x4000 on "Name", the first bit gives 1 and the second
// sets it back to 0.
std::int32_t checkStringRP(InterpreterW& interpreter, ErrorStoreW*, std::uint32_t flags, const StrStoreW& text) {
    const View v = text.view();
    std::int32_t result = 0;
    auto orWith = [&](bool test) { result = (result || test) ? 1 : 0; };
    if (flags & 0x1) orWith(text.hasWhiteSpace(1));
    if (flags & 0x2) orWith(text.hasWhiteSpace(2));
    if (flags & 0x4) {
        const int ended = domainEnding(interpreter, text);
        if (ended >= 0) return ended;
    }
    if (flags & 0x10) orWith(!v.empty() && isCharAlpha(v[0]));
    const std::size_t hash = v.find(u'#');
    // Used by bits 0x40, 0x80 and 0x100, which all want exactly one "#". The first half must be
    // tested first, because hash + 1 wraps to 0 when there is none.
    const bool oneHash = hash != View::npos && v.find(u'#', hash + 1) == View::npos;
    if (flags & 0x40) orWith(oneHash && trimTrailingHtmlSpace(v).ends_with(u'#'));
    if (flags & 0x80) {
        const bool before = hash != View::npos && hash > 0 && isSpaceChar(v[hash - 1]);
        const bool after = hash != View::npos && hash + 1 < v.size() && isSpaceChar(v[hash + 1]);
        orWith(oneHash && (before || after));
    }
    if (flags & 0x100) {
        const View rest = skipLeadingHtmlSpace(v);
        // A lone "#" is left to bit 0x40; here something must follow it, as in "#top".
        orWith(oneHash && rest.size() > 1 && rest[0] == u'#');
    }
    if (flags & 0x800) orWith(text.hasWhiteSpace(4));
    if (flags & 0x1000) orWith(text.countBadPercentEscapes() > 0);
    if (flags & 0x2000) result = isLowerPathName(v) ? 1 : 0;
    if (flags & 0x4000) result = isLowerDottedName(v) ? 1 : 0;
    if (flags & 0x20000) {
        const View rest = skipLeadingHtmlSpace(v);
        // A text that begins with "_" does not lower the result, it only fails to raise it.
        orWith(!rest.empty() && rest[0] != u'_');
    }
    if (flags & 0x40000) {
        std::int32_t answer = 0;   // without an engine the test answers 0
        scriptEngineCalls().callGetInteger5W(ZOLENGINE_TEXT_TEST, text.c_str(), &answer);
        result = answer;
    }
    // Can only raise the result; a blank text leaves it as the earlier bits set it.
    if ((flags & 0x80000) && isNotBlank(text.c_str())) result = 1;
    if (flags & 0x100000) result = isZeroBeforeSemicolon(v) ? 1 : 0;
    return result;
}

// Unlike checkStringRP, one mode selects one rule, and the flags only adjust some of the rules.
// The answer depends on the mode: often 1 or 0, but a count for the commas of mode 18 and the
// repeated words of mode 8.
std::int32_t checkStringExRP(InterpreterW& interpreter, ErrorStoreW* errors, std::uint32_t flags, std::int32_t mode,
                             const StrStoreW* text, const void* aux) {
    if (!text && !aux) {
        if (errors) errors->setError(kErrorCheckArgument, u"checkStringExRP(): string and auxptr are both NULL");
        return 1;
    }
    // Stands in when only aux was given, so the rules see an empty text. It is declared at
    // function level because s and v refer to it until the end.
    const StrStoreW none;
    const StrStoreW& s = text ? *text : none;
    const View v = s.view();
    switch (mode) {
    case 2: return trimTrailingHtmlSpace(v).ends_with(u',') ? 1 : 0;
    case 4: {
        const View rest = skipLeadingHtmlSpace(v);
        return !rest.empty() && rest[0] == u'#' ? 1 : 0;
    }
    // The white space after the "--" is required: "a-- " answers 1, "a--" answers 0. The test for
    // an empty text protects v.back().
    case 6: return !v.empty() && isHtmlSpace(v.back()) && trimTrailingHtmlSpace(v).ends_with(u"--") ? 1 : 0;
    case 7: return countWords(s.c_str());
    case 8: return repeatedWords(interpreter, v);
    case 9: {
        // The check takes a pointer to terminated text, and a trimmed view has no terminator at
        // its end, hence the copy.
        const std::u16string trimmed(trimHtmlSpace(v));
        return checkPercentValue(trimmed.c_str(), nullptr, 0);
    }
    case 10: return checkNumberSyntax(s.c_str(), flags, nullptr);
    case 11: return isAllBlank(s.c_str()) ? 1 : 0;
    case 12: return indexPageLink(interpreter, flags, v);
    case 13: return addressesWithSemicolons(v);
    case 14: return numberWithUnit(interpreter, v);
    case 15: return openQuotation(flags, v);
    case 16: return backslashInLink(v);
    case 17: return doubleSlashInPath(v);
    case 18: return static_cast<std::int32_t>(std::count(v.begin(), v.end(), u','));
    case 23: {
        const View rest = skipLeadingHtmlSpace(v);
        return std::any_of(std::begin(kUrlSchemes), std::end(kUrlSchemes),
                           [&](View scheme) { return beginsNoCase(rest, scheme); }) ? 1 : 0;
    }
    case 30: return v.find_first_of(u"\r\n") != View::npos ? 1 : 0;
    case 31: {
        // A run of two or more white-space characters anywhere; StrStoreW::checkWhiteSpace(5) asks for two
        // words instead, which a single space between them satisfies.
        const bool run = std::adjacent_find(v.begin(), v.end(), [](char16_t a, char16_t b) {
            return isHtmlSpace(a) && isHtmlSpace(b);
        }) != v.end();
        return run ? 1 : 0;
    }
    case 33: return trimHtmlSpace(v).empty() ? 1 : 0;
    case 35: return !v.empty() && !s.hasWhiteSpace(8) ? 1 : 0;
    case 36: {
        // The test for an empty text also keeps v.begin() + 1 valid below. A single letter passes,
        // since nothing is left to test.
        if (v.empty() || !isCharAlpha(v[0])) return 0;
        return std::all_of(v.begin() + 1, v.end(), [](char16_t c) {
            return isCharAlpha(c) || isAsciiDigit(c) || c == u'-' || c == u'_';
        }) ? 1 : 0;
    }
    case 37: return iconSizes(interpreter, v);
    case 38: {
        const bool writes = v.find(u"document.write(") != View::npos || v.find(u"document.writeln(") != View::npos;
        return v.find(u"document.") != View::npos && writes ? 1 : 0;
    }
    case 42:
        // An empty text answers 1. The no-break space 0xA0 is accepted here alongside the HTML
        // white space.
        return std::all_of(v.begin(), v.end(), [](char16_t c) { return isHtmlSpace(c) || c == 0xA0; }) ? 1 : 0;
    case 43: {
        if (!beginsNoCase(v, u"text/html;")) return 0;
        // The prefix just matched is ten characters long, so substr cannot go out of range.
        // "charset=" has eight, so a size above 8 means that some value follows it.
        const View rest = skipLeadingHtmlSpace(v.substr(10));
        return beginsNoCase(rest, u"charset=") && rest.size() > 8 ? 1 : 0;
    }
    case 44: return refreshContent(interpreter, v);
    case 64: return robotsName(flags, v);
    case 68: return 1;
    default: return 0;
    }
}

// ---- the built-ins ----------------------------------------------------------------------------------------

void builtInCheckArray(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t flags = call.readInt();
    if (!call.comma()) return;
    const std::int32_t mode = call.readInt();
    if (!call.comma()) return;
    // Holds the array argument while the rule runs, so the element pointers collected in
    // checkArrayRP stay valid until the result is stored.
    const PooledValue array(call.interpreter);
    call.readValue(*array);
    if (!call.rightParen()) return;
    call.intValue =
        checkArrayRP(call.interpreter, call.program.errors, static_cast<std::uint32_t>(flags), mode, *array);
}

void builtInCheckString(BuiltInCall& call) {
    const std::int32_t flags = call.readInt();
    if (!call.comma()) return;
    const PooledString text(call.interpreter);
    call.readText(*text);
    // The rule runs only after the closing parenthesis was read, so a malformed call writes no
    // result variables.
    if (!call.rightParen()) return;
    call.intValue = checkStringRP(call.interpreter, call.program.errors, static_cast<std::uint32_t>(flags), *text);
}

void builtInCheckStringEx(BuiltInCall& call) {
    const std::int32_t flags = call.readInt();
    if (!call.comma()) return;
    const std::int32_t mode = call.readInt();
    if (!call.comma()) return;
    const PooledString text(call.interpreter);
    call.readText(*text);
    if (!call.rightParen()) return;
    // A script has no way to pass an aux pointer, so the text is the rule's whole input.
    call.intValue = checkStringExRP(call.interpreter, call.program.errors, static_cast<std::uint32_t>(flags), mode,
                                    text.get(), /*aux=*/nullptr);
}
