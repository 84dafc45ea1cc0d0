// tokencodes.cpp - the table of keywords, built-in names and named constants of the user-functions language.
#include "script/tokencodes.h"

#include <algorithm>
#include <array>

namespace {

using namespace std::string_view_literals;
// Abbreviates the code column for the named constants. The third column carries a value just for
// these rows; the keywords and built-ins leave it 0.
constexpr std::int32_t kConst = TokenCode::kIntLiteral;

// Rows may stand in any order, because buildIndex() sorts pointers to them, but a name must be
// non-empty and begin with an ASCII character or findKeyword() can't reach it. Codes are fixed
// numbers with gaps (55, 82, 103 and 128 have no row), not positions in the table. Two names may
// share a code: stripos and getStringStartIndex both give 136.
constexpr KeywordEntry kKeywords[] = {
    {u"ShellExecute"sv, 53, 0},           {u"addLink"sv, 54, 0},
    {u"array"sv, 56, 0},                  {u"array_search"sv, 57, 0},
    {u"arrayLength"sv, 58, 0},            {u"beginsWithCase"sv, 59, 0},
    {u"beginsWithNoCase"sv, 60, 0},       {u"checkArray"sv, 61, 0},
    {u"checkString"sv, 62, 0},            {u"checkStringEx"sv, 63, 0},
    {u"checkVersion"sv, 64, 0},           {u"clearCookies"sv, 65, 0},
    {u"convertString"sv, 66, 0},          {u"convertStringEx"sv, 67, 0},
    {u"date"sv, 68, 0},                   {u"decodeUrl"sv, 69, 0},
    {u"deleteFile"sv, 70, 0},             {u"dissect"sv, 71, 0},
    {u"do"sv, 72, 0},                     {u"else"sv, 73, 0},
    {u"encodeUrl"sv, 74, 0},              {u"endsWithCase"sv, 75, 0},
    {u"endsWithNoCase"sv, 76, 0},         {u"eval"sv, 77, 0},
    {u"existsFile"sv, 78, 0},             {u"existsFolder"sv, 79, 0},
    {u"for"sv, 80, 0},                    {u"function"sv, 81, 0},
    {u"getFileInfo"sv, 83, 0},            {u"getMidString"sv, 84, 0},
    {u"getSourceLine"sv, 85, 0},          {u"getValueFloat"sv, 86, 0},
    {u"getValueInt"sv, 87, 0},            {u"getValueString"sv, 88, 0},
    {u"hasValue"sv, 89, 0},               {u"hasValueNoCase"sv, 90, 0},
    {u"if"sv, 91, 0},                     {u"insert"sv, 92, 0},
    {u"isArray"sv, 93, 0},                {u"isDefined"sv, 94, 0},
    {u"isDestructiveFunctionsEnabled"sv, 95, 0},
    {u"isEmpty"sv, 96, 0},                {u"isEmpty2"sv, 97, 0},
    {u"isInt"sv, 98, 0},                  {u"isNotEmpty"sv, 99, 0},
    {u"isNotSet"sv, 100, 0},              {u"isSet"sv, 101, 0},
    {u"isString"sv, 102, 0},              {u"isZero"sv, 104, 0},
    {u"json_decode"sv, 105, 0},           {u"json_encode"sv, 106, 0},
    {u"lastIndex"sv, 107, 0},             {u"ltrim"sv, 108, 0},
    {u"matchCase"sv, 109, 0},             {u"matchNoCase"sv, 110, 0},
    {u"matchNumber"sv, 111, 0},           {u"matchRegEx"sv, 112, 0},
    {u"playSound"sv, 113, 0},             {u"pluralize"sv, 114, 0},
    {u"random"sv, 115, 0},                {u"readFile"sv, 116, 0},
    {u"replaceRegEx"sv, 117, 0},          {u"replaceStringCase"sv, 118, 0},
    {u"replaceStringNoCase"sv, 119, 0},   {u"reset"sv, 120, 0},
    {u"resetArray"sv, 121, 0},            {u"resetInt"sv, 122, 0},
    {u"resetStringSetCase"sv, 123, 0},    {u"resetStringSetNoCase"sv, 124, 0},
    {u"resetString"sv, 125, 0},           {u"return"sv, 126, 0},
    {u"rtrim"sv, 127, 0},                 {u"setInt"sv, 129, 0},
    {u"setPriority"sv, 130, 0},           {u"setToVar"sv, 131, 0},
    {u"sleep"sv, 132, 0},                 {u"strcmp"sv, 133, 0},
    {u"stricmp"sv, 134, 0},               {u"stringLength"sv, 135, 0},
    {u"stripos"sv, 136, 0},               {u"getStringStartIndex"sv, 136, 0},
    {u"strlen"sv, 137, 0},                {u"strncmp"sv, 138, 0},
    {u"strnicmp"sv, 139, 0},              {u"strpos"sv, 140, 0},
    {u"time"sv, 141, 0},                  {u"toFloat"sv, 142, 0},
    {u"toInt"sv, 143, 0},                 {u"toLower"sv, 144, 0},
    {u"toString"sv, 145, 0},              {u"toStringF"sv, 146, 0},
    {u"toUpper"sv, 147, 0},               {u"trim"sv, 148, 0},
    {u"unDefine"sv, 149, 0},              {u"unset"sv, 150, 0},
    {u"while"sv, 151, 0},                 {u"writeFile"sv, 152, 0},
    {u"CurrentTarget"sv, TokenCode::kCurrentTarget, 0},
    {u"CurrentTargetWithRedirect"sv, TokenCode::kCurrentTargetWithRedirect, 0},
    {u"ProgressMessage"sv, TokenCode::kProgressMessage, 0},
    {u"addTarget"sv, TokenCode::kAddTarget, 0},
    {u"addTarget_ASync"sv, TokenCode::kAddTargetAsync, 0},
    {u"true"sv, kConst, 1},               {u"t"sv, kConst, 1},
    {u"false"sv, kConst, 0},              {u"f"sv, kConst, 0},
    {u"MSG_WARNING"sv, kConst, 8},        {u"MSG_ERROR"sv, kConst, 16},
    {u"MSG_COMMENT"sv, kConst, 32},       {u"MSG_MESSAGE"sv, kConst, 64},
    {u"MSGBOX_INFORMATION"sv, kConst, 1}, {u"MSGBOX_ERROR"sv, kConst, 2},
    {u"MSGBOX_WARNING"sv, kConst, 4},     {u"MSGBOX_YESNOQUESTION"sv, kConst, 128},
    {u"SET_ATTRIBUTE"sv, kConst, 1},      {u"SET_ATTVALUE"sv, kConst, 2},
    {u"SET_ATTANDATTVALUE"sv, kConst, 3}, {u"SET_NOCASECHECK"sv, kConst, 4},
    {u"SET_NOVALUEREQUIRED"sv, kConst, 8},
};
constexpr std::size_t kKeywordCount = std::size(kKeywords);

// The table ordered by first character, then length; every first character is ASCII.
struct KeywordIndex {
    // Points into kKeywords, which lives as long as the program, so an entry handed out by
    // findKeyword() stays valid.
    std::array<const KeywordEntry*, kKeywordCount> sorted{};
    // Has 129 slots so that the last ASCII character, 127, can read its end from start[128]. When
    // start[c] equals start[c + 1], no name begins with c.
    std::array<std::uint16_t, 129> start{};   // start[c] .. start[c + 1]: the names beginning with c
};

KeywordIndex buildIndex() noexcept {
    KeywordIndex index;
    for (std::size_t i = 0; i < kKeywordCount; ++i) index.sorted[i] = &kKeywords[i];
    // Length is the second key so that a lookup can stop at the first longer name. The names with
    // d come out as do, date, dissect, decodeUrl, deleteFile; names equal in both keys have no
    // defined order among themselves.
    std::sort(index.sorted.begin(), index.sorted.end(), [](const KeywordEntry* a, const KeywordEntry* b) {
        if (a->name[0] != b->name[0]) return a->name[0] < b->name[0];
        return a->name.size() < b->name.size();
    });
    std::size_t k = 0;
    // k carries on from one character to the next, so the table is passed once and start[c] ends
    // up as the number of names whose first character is below c.
    for (std::size_t c = 0; c <= 128; ++c) {
        while (k < kKeywordCount && index.sorted[k]->name[0] < c) ++k;
        index.start[c] = static_cast<std::uint16_t>(k);
    }
    return index;
}

}  // namespace

const KeywordEntry* findKeyword(std::u16string_view name) noexcept {
    // Keeps name[0] readable and start[first + 1] inside its 129 slots.
    if (name.empty() || name[0] >= 128) return nullptr;
    // Built by the first call that gets this far; the language makes the initialization of a local
    // static thread-safe.
    static const KeywordIndex index = buildIndex();
    const char16_t first = name[0];
    for (std::size_t k = index.start[first]; k < index.start[first + 1]; ++k) {
        const KeywordEntry* entry = index.sorted[k];
        if (entry->name.size() < name.size()) continue;
        // Lengths rise within the range, so nothing behind a longer name can match. Looking up
        // "data" passes do, compares date without success and stops at dissect.
        if (entry->name.size() > name.size()) break;
        if (entry->name == name) return entry;
    }
    return nullptr;
}

// The cases are bare numbers, so giving a built-in another code in kKeywords means changing this
// list as well. Membership can't be guessed from related names: isSet (101) is in but isNotSet
// (100) is not, matchNoCase (110) is in but matchCase (109) is not.
bool takesArgumentsWithoutParen(std::int32_t code) noexcept {
    switch (code) {
    case 59: case 60: case 62: case 63: case 75: case 76: case 84: case 101: case 110: case 111:
    case 133: case 134: case 136: case 138: case 139:
    case 143: case 144: case 145: case 146: case 147:
        return true;
    default:
        return false;
    }
}
