// programflags.cpp - the table of program flags and the file of their export.
#include "engine/programflags.h"

#include "core/char16.h"
#include "engine/settingsfile.h"

#include <cassert>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

// Holds one compile-time table of numbered message families and answers three kinds of question
// from it. Lookups by number index the table directly, which two static asserts make possible by
// tying its size and order to the numbers. Lookups by message key go through a map built from the
// table's key lists on first use. The export walks the table and writes one setting for each
// entry, and the import turns such a file back into pairs of number and state. Neither direction
// stores any state here: the caller passes the states in and applies the ones it gets back.
struct ProgramFlagDef {
    std::int32_t number;
    const char16_t* description;
    const char16_t* explanation;
    /// The libtidy message keys of the family, separated by blanks.
    std::string_view keys;
};

// Numbers never change: a user's switched-off flags are stored by number. A key may stand in two families; its
// first family is the one listed first.
constexpr ProgramFlagDef kProgramFlags[] = {
    {1, u"Unknown elements",
     u"Reports elements that no version of HTML defines, such as a misspelt tag name.",
     "UNKNOWN_ELEMENT UNKNOWN_ELEMENT_LOOKS_CUSTOM"},
    {2, u"Proprietary elements",
     u"Reports elements that only some browsers know, such as <blink> or <marquee>.", "PROPRIETARY_ELEMENT"},
    {3, u"Proprietary attributes",
     u"Reports attributes and attribute values that the document's version of HTML does not define but some "
     u"browsers accept.",
     "PROPRIETARY_ATTRIBUTE PROPRIETARY_ATTR_VALUE"},
    {4, u"Missing or misplaced document type declaration",
     u"Reports a document without a <!DOCTYPE> declaration, or with one that is malformed or comes after other "
     u"markup.",
     "MISSING_DOCTYPE DOCTYPE_AFTER_TAGS MALFORMED_DOCTYPE"},
    {5, u"Missing title element", u"Reports a document whose head has no <title> element.", "MISSING_TITLE_ELEMENT"},
    {6, u"Obsolete and version-specific markup",
     u"Reports elements and attributes that are obsolete, or that the declared version of HTML does not allow.",
     "OBSOLETE_ELEMENT ELEMENT_VERS_MISMATCH_ERROR ELEMENT_VERS_MISMATCH_WARN MISMATCHED_ATTRIBUTE_ERROR "
     "MISMATCHED_ATTRIBUTE_WARN REMOVED_HTML5 BAD_SUMMARY_HTML5"},
    {7, u"Character and entity references",
     u"Reports unknown entities, references without their semicolon and ampersands that should be written as "
     u"&amp;amp;.",
     "UNKNOWN_ENTITY MISSING_SEMICOLON MISSING_SEMICOLON_NCR UNESCAPED_AMPERSAND APOS_UNDEFINED INVALID_NCR"},
    {8, u"Link addresses",
     u"Reports addresses in links and sources that hold backslashes, spaces, line breaks or characters that must "
     u"be escaped.",
     "BACKSLASH_IN_URI FIXED_BACKSLASH ESCAPED_ILLEGAL_URI ILLEGAL_URI_REFERENCE ILLEGAL_URI_CODEPOINT "
     "NEWLINE_IN_URI WHITE_IN_URI"},
    {9, u"Empty elements", u"Reports elements that have no content where content is expected, such as an empty <p>.",
     "TRIM_EMPTY_ELEMENT"},
    {10, u"Missing end tags",
     u"Reports elements whose end tag is missing, including end tags that HTML allows to be left out.",
     "MISSING_ENDTAG_FOR MISSING_ENDTAG_BEFORE MISSING_ENDTAG_OPTIONAL"},
    {11, u"Attribute values",
     u"Reports attribute values that are not allowed, are replaced, are missing or are not in lower case.",
     "BAD_ATTRIBUTE_VALUE BAD_ATTRIBUTE_VALUE_REPLACED ATTRIBUTE_VALUE_REPLACED ATTR_VALUE_NOT_LCASE "
     "MISSING_ATTR_VALUE PROPRIETARY_ATTR_VALUE"},
    {12, u"Nesting of elements",
     u"Reports elements nested where they may not be, such as emphasis inside the same emphasis or a link inside "
     u"a link.",
     "NESTED_EMPHASIS NESTED_QUOTATION ILLEGAL_NESTING CANT_BE_NESTED"},
    {13, u"Malformed comments",
     u"Reports comments that are not closed properly or hold \"--\" inside them.",
     "MALFORMED_COMMENT MALFORMED_COMMENT_DROPPING MALFORMED_COMMENT_EOS MALFORMED_COMMENT_WARN"},
    {14, u"Character encoding",
     u"Reports bytes that are not valid in the document's encoding, characters reserved by one vendor and a "
     u"declared encoding that does not match the document.",
     "ENCODING_MISMATCH INVALID_UTF8 INVALID_UTF16 VENDOR_SPECIFIC_CHARS INVALID_SGML_CHARS"},
    {15, u"Identifiers and anchors",
     u"Reports id and name values that are used twice, do not match each other or are not valid identifiers.",
     "ANCHOR_NOT_UNIQUE ID_NAME_MISMATCH INVALID_XML_ID XML_ID_SYNTAX"},
    {16, u"Custom elements",
     u"Reports elements whose names look like custom elements (a name with a hyphen).",
     "CUSTOM_TAG_DETECTED UNKNOWN_ELEMENT_LOOKS_CUSTOM"},
    {17, u"Required attributes",
     u"Reports elements that lack an attribute they must have, such as the type of a <script>.",
     "MISSING_ATTRIBUTE INSERTING_AUTO_ATTRIBUTE"},
};
// isProgramFlag() checks against this count, so an entry added without raising it stops the build
// instead of staying unreachable.
static_assert(std::size(kProgramFlags) == kProgramFlagCount);

// Runs in the compiler: entry 0 must carry number 1, entry 16 number 17. The lookups below index
// with number - 1 and never compare the number field.
constexpr bool numberedInOrder() {
    for (std::size_t i = 0; i < std::size(kProgramFlags); ++i) {
        if (kProgramFlags[i].number != static_cast<std::int32_t>(i) + 1) return false;
    }
    return true;
}
static_assert(numberedInOrder(), "flag n is entry n - 1");

// The export writes this as its first line and the import passes it on as the expected header, so
// changing it affects files already exported.
constexpr std::u16string_view kHeader = u"[Zolvane program flags]";

/// Every key of the table with its families, made on first use.
const std::unordered_map<std::string_view, ProgramFlagPair>& familiesByKey() {
    // The static local is initialised once, even when several threads arrive together, and is only
    // read afterwards. Its keys are views into the table's string literals, which live as long as
    // the program.
    static const auto map = [] {
        std::unordered_map<std::string_view, ProgramFlagPair> out;
        for (const ProgramFlagDef& flag : kProgramFlags) {
            std::string_view keys = flag.keys;
            while (!keys.empty()) {
                // The last key has no blank after it, so find() gives npos and the size is taken
                // instead. In flag 1's list the first key ends at 15 and 16 characters are
                // removed; the remaining 28 are the second key, and removing them ends the loop.
                const std::size_t blank = std::min(keys.find(' '), keys.size());
                // A new key starts as {0, 0}. Flag numbers start at 1, so 0 marks a free slot:
                // PROPRIETARY_ATTR_VALUE gets 3 first, then 11, and ends as {3, 11}.
                ProgramFlagPair& pair = out[keys.substr(0, blank)];
                assert(pair.second == 0 && "a message key stands in at most two families");
                (pair.first == 0 ? pair.first : pair.second) = flag.number;
                keys.remove_prefix(std::min(blank + 1, keys.size()));
            }
        }
        return out;
    }();
    return map;
}

}  // namespace

const char16_t* programFlagDescription(std::int32_t number) noexcept {
    // The range check comes before the indexing, so 0 and 18 give null and never reach the array.
    return isProgramFlag(number) ? kProgramFlags[number - 1].description : nullptr;
}

const char16_t* programFlagExplanation(std::int32_t number) noexcept {
    return isProgramFlag(number) ? kProgramFlags[number - 1].explanation : nullptr;
}

// The match is exact, including case. A key that no family lists gives {0, 0}.
ProgramFlagPair programFlagsOfKey(std::string_view key) {
    const auto& map = familiesByKey();
    const auto it = map.find(key);
    return it == map.end() ? ProgramFlagPair{} : it->second;
}

std::u16string programFlagsFileText(const std::vector<bool>& states) {
    std::u16string text = std::u16string(kHeader) + u"\n";
    for (const ProgramFlagDef& flag : kProgramFlags) {
        const auto i = static_cast<std::size_t>(flag.number - 1);
        // A vector shorter than the table counts its missing flags as on: with two states, flags 3
        // to 17 are written as on.
        const bool on = i < states.size() ? states[i] : true;
        // For flag 5 this gives "; Missing title element" and then "5=on" or "5=off". A
        // description has to stay on one line, or its second line would be read as a setting.
        text += u"; " + std::u16string(flag.description) + u"\n" + decimalText(flag.number) + (on ? u"=on\n" : u"=off\n");
    }
    return text;
}

std::optional<std::vector<std::pair<std::int32_t, bool>>> parseProgramFlagsFile(std::string_view bytes,
                                                                               std::u16string& error) {
    std::vector<std::pair<std::int32_t, bool>> states;
    std::set<std::int32_t> seen;
    // Judges one line: an empty return accepts it, any other text is the complaint about it.
    const auto take = [&](const SettingsLine& line) -> std::u16string {
        // The number is held to 1 to 17 in decimal, so the narrowing below loses nothing.
        const auto number = parseSettingsNumber(line.key, /*hexAllowed=*/false, 1, kProgramFlagCount);
        if (!number) return joinText({u"\"", line.key, u"\" is not a program flag number"});
        const auto n = static_cast<std::int32_t>(*number);
        // The first line for a number wins. The number is recorded before its value is checked, so
        // after "3=maybe" a later "3=off" is also turned down as a repeat.
        if (!seen.insert(n).second) return u"flag " + decimalText(n) + u" is given twice";
        // Blanks around the value are ignored but case is not: " on " passes and "On" does not.
        const std::u16string_view value = trimSettingsBlanks(line.value);
        if (value != u"on" && value != u"off") return joinText({u"\"", line.value, u"\" is neither on nor off"});
        states.emplace_back(n, value == u"on");
        return {};
    };
    if (!readSettingsLines(bytes, kHeader, u"a program flags file", take, error)) return std::nullopt;
    // Holds just the accepted lines, in file order. An empty list means that the file set nothing,
    // which differs from the nullopt above.
    return states;
}

}  // namespace engine
