// scripttokenizer.cpp - turns the text of a user-functions script into the token array of a program store.
//
// While the passes run, the array is dense with holes: a removed token's slot is emptied (deleted, or detached
// when it moves under another token) and the neighbour lookups skip empty slots. tokenize_Compact closes the
// gaps once, so no pass moves tokens.
#include "script/scripttokenizer.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "platform/base/charclass.h"
#include "script/kxtokenclass.h"
#include "script/scriptlexer.h"
#include "script/scriptreaders.h"
#include "script/tokencodes.h"

#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace TC = TokenCode;
using View = std::u16string_view;
// Stands for "no such slot". As the largest 32-bit value it also fails the range check in slot().
// tokenize_Compact uses it to mark holes in its index map.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// ---- slots --------------------------------------------------------------------------------------------------

std::uint32_t slotCount(const KXProgramStore& program) noexcept { return program.tokens->inarray; }

// Returns null both for an emptied slot and for an index past the end, so callers can probe
// neighbours without a range check of their own.
KXTokenClass* slot(const KXProgramStore& program, std::uint32_t index) noexcept {
    return index < slotCount(program) ? (*program.tokens)[index] : nullptr;
}

// Deletes the token but keeps its slot, so the indices stored in matched brackets stay valid until
// tokenize_Compact. The index must be in range, since the write is unchecked, and references to
// the deleted token dangle afterwards.
void emptySlot(KXProgramStore& program, std::uint32_t index) noexcept {
    delete slot(program, index);
    program.tokens->items[index] = nullptr;
}

// The slot's token, taken over by the caller.
std::unique_ptr<KXTokenClass> detachSlot(KXProgramStore& program, std::uint32_t index) noexcept {
    std::unique_ptr<KXTokenClass> token(slot(program, index));
    program.tokens->items[index] = nullptr;
    return token;
}

// Index of the nearest live token before index, or kNone.
std::uint32_t previousLive(const KXProgramStore& program, std::uint32_t index) noexcept {
    // The test reads index before the decrement, so the search starts at index - 1, and an index
    // of 0 falls straight through to kNone.
    while (index-- > 0) {
        if (slot(program, index)) return index;
    }
    return kNone;
}

// Index of the nearest live token after index, or kNone.
std::uint32_t nextLive(const KXProgramStore& program, std::uint32_t index) noexcept {
    const std::uint32_t count = slotCount(program);
    // Passing kNone as index would wrap i round to 0 and search from the start, so callers must
    // rule kNone out first.
    for (std::uint32_t i = index + 1; i < count; ++i) {
        if (slot(program, i)) return i;
    }
    return kNone;
}

// Lets a neighbour lookup be chained into a token pointer: a kNone from previousLive or nextLive
// comes out as null.
KXTokenClass* liveAt(const KXProgramStore& program, std::uint32_t index) noexcept {
    return index == kNone ? nullptr : slot(program, index);
}

// ---- numbers ------------------------------------------------------------------------------------------------

// Reads digits of base into an integer saturated to the 32-bit range. The running value is capped just above
// that range, so the 64-bit accumulation can never overflow however long the digit string is.
std::int32_t readSaturated(View digits, int base) noexcept {
    // 2^31, one above the largest result. A value held at the cap times 16 plus 15 is still far
    // below the 64-bit limit.
    constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (const char16_t c : digits) {
        const int digit = hexDigitValue(c);
        // Reading stops at the first character that is no digit of the base, keeping what was read
        // so far: "1G" in base 16 gives 1, and an empty text gives 0.
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
        if (value > kCap) value = kCap;
    }
    // A value at the cap has left the range: "2147483648" reaches it and becomes 2147483647, while
    // "2147483647" stays below it and is returned as read.
    return value >= kCap ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

std::int32_t negateSaturated(std::int32_t value) noexcept {
    // The smallest 32-bit integer has no positive counterpart, and negating it would overflow, so
    // it becomes the largest one instead.
    return value == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -value;
}

// True for an empty text as well; classifyZero relies on this for a plain "0", whose rest is
// empty.
bool allDigits(View text) noexcept {
    for (const char16_t c : text) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

// The decimal number at the start of text, read as far as it goes ("1.2.3" reads 1.2, "1e" reads 1).
// The lexer gave a number token ASCII characters only.
double readLeadingDouble(View text) noexcept {
    char buffer[64];
    const std::size_t n = std::min(text.size(), sizeof buffer);
    // std::from_chars reads char, so the text is narrowed first. A character outside ASCII turns
    // into '?', where the number ends.
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(text[i] < 128 ? text[i] : '?');
    double value = 0.0;
    const auto result = std::from_chars(buffer, buffer + n, value);
    if (result.ec == std::errc::result_out_of_range) {
        value = buffer[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return value;
}

// The value goes into the token's auxiliary data and hasInt is not set here. The passes that fold
// a minus or collect integer arguments test hasInt, so they pass over a float.
void makeFloat(KXTokenClass& token) {
    token.code = TC::kFloatLiteral;
    token.auxData().number = readLeadingDouble(token.view());
}

// hasInt is what the later passes test to recognise an integer, whether it was written as digits
// or came from a named constant.
void makeInt(KXTokenClass& token, std::int32_t value) noexcept {
    token.code = TC::kIntLiteral;
    token.hasInt = true;
    token.value = value;
}

// A token starting with '0': hexadecimal, decimal, a float with exactly one '.' and a digit, or nothing.
void classifyZero(KXTokenClass& token) {
    const View text = token.view();
    const View rest = text.substr(1);
    if (!rest.empty() && (rest[0] == u'x' || rest[0] == u'X')) {
        // The "0x" is cut off before reading: "0x1F" gives 31, "0x" alone gives 0, and
        // "0xFFFFFFFF" saturates to 2147483647.
        makeInt(token, readSaturated(rest.substr(1), 16));
        return;
    }
    // Leading zeros do not mean octal: "010" is read in base 10 and gives 10.
    if (allDigits(rest)) {
        makeInt(token, readSaturated(text, 10));
        return;
    }
    std::size_t dots = 0;
    std::size_t digits = 0;
    for (const char16_t c : rest) {
        if (c == u'.') {
            ++dots;
        } else if (isAsciiDigit(c)) {
            ++digits;
        } else {
            // A character that is neither a dot nor a digit leaves the token's code as it was, so
            // "0e5" is not made a number here.
            return;
        }
    }
    // "0.5" has one dot and one digit after the zero and becomes a float; "0." has no such digit
    // and "0.1.2" has two dots, so both keep their code.
    if (dots == 1 && digits > 0) makeFloat(token);
}

// The caller has already seen a first digit from 1 to 9, so the text is not empty. "12" becomes an
// integer and "1.5" a float.
void classifyNumber(KXTokenClass& token) {
    if (allDigits(token.view())) {
        makeInt(token, readSaturated(token.view(), 10));
    } else {
        makeFloat(token);
    }
}

// ---- operators ----------------------------------------------------------------------------------------------

// The code of an operator or punctuation token, told apart by length and second character; its
// classification flags (logical or comparison) go to flags. 0 for a text that is none of them.
std::int32_t operatorCode(View text, std::uint32_t& flags) noexcept {
    constexpr std::uint32_t kLogical = KXTokenClass::kOpLogical | KXTokenClass::kOpBinary;
    constexpr std::uint32_t kComparison = KXTokenClass::kOpComparison | KXTokenClass::kOpBinary;
    flags = 0;
    // The text must not be empty, because the switch reads its first character. A one-character
    // operator gets 0 here, which matches none of the second characters tested below.
    const char16_t second = text.size() > 1 ? text[1] : 0;
    switch (text[0]) {
    case u'=':
        if (text.size() == 1) return TC::kAssign;
        // Length is tested before the second character because "===" and "==" share it.
        if (text.size() == 3) return TC::kIdentical;
        if (second == u'>') return TC::kArrow;
        flags = kComparison;
        return TC::kEqual;
    case u'&':
        if (text.size() == 1) return TC::kBitAnd;
        if (second == u'&') {
            flags = kLogical;
            return TC::kLogicalAnd;
        }
        return TC::kAndAssign;
    case u'|':
        if (text.size() == 1) return TC::kBitOr;
        if (second == u'|') {
            flags = kLogical;
            return TC::kLogicalOr;
        }
        return TC::kOrAssign;
    case u'<':
        flags = kComparison;
        if (text.size() == 1) return TC::kLess;
        if (text.size() == 3) return TC::kShiftLeftAssign;
        if (second == u'=') return TC::kLessEqual;
        // "<>" and "!=" give the same code, so later stages treat the two spellings alike.
        if (second == u'>') return TC::kNotEqual;
        return TC::kShiftLeft;
    case u'>':
        flags = kComparison;
        if (text.size() == 1) return TC::kGreater;
        if (text.size() == 3) return TC::kShiftRightAssign;
        if (second == u'=') return TC::kGreaterEqual;
        return TC::kShiftRight;
    case u'!':
        if (text.size() == 1) {
            flags = kLogical;
            return TC::kNot;
        }
        flags = kComparison;
        return text.size() == 3 ? TC::kNotIdentical : TC::kNotEqual;
    case u'^': return text.size() == 1 ? TC::kXor : TC::kXorAssign;
    case u'/': return text.size() == 1 ? TC::kDivide : TC::kDivideAssign;
    case u'%': return text.size() == 1 ? TC::kModulo : TC::kModuloAssign;
    case u'*': return text.size() == 1 ? TC::kTimes : TC::kTimesAssign;
    case u'-':
        if (text.size() == 1) return TC::kMinus;
        return second == u'-' ? TC::kDecrement : TC::kMinusAssign;
    case u'+':
        if (text.size() == 1) return TC::kPlus;
        return second == u'+' ? TC::kIncrement : TC::kPlusAssign;
    case u',': return TC::kComma;
    case u';': return TC::kSemicolon;
    case u'[': return TC::kLeftBracket;
    case u']': return TC::kRightBracket;
    case u'.': return TC::kDot;
    case u'$':
    case u'#': return TC::kVariableMarker;
    default: return 0;
    }
}

// The ranges depend on the numeric order of the TokenCode constants: a code added inside one of
// them gets the binary flag too. kPlus has to stay outside, since operatorOn tests these codes
// first and would then not reach the folding of string sums.
bool getsBinaryFlag(std::int32_t code) noexcept {
    return (code >= TC::kTimes && code <= TC::kXor) || code == TC::kEqual ||
           (code >= TC::kDivide && code <= TC::kIdentical) || code == TC::kNotEqual ||
           (code >= TC::kLess && code <= TC::kModulo);
}

// ---- the stages ---------------------------------------------------------------------------------------------

void setUp(KXProgramStore& program, const StrStoreExW& source) {
    // A program that comes without an error holder gets one and owns it; a holder that is already
    // there is kept, and so is its ownership.
    if (!program.errors) {
        program.errors = guardAllocation(u"tokenizeProgram()", [] { return new ErrorStoreW(); });
        program.ownership |= KXProgramStore::kOwnsErrors;
    }
    // The new token array and the source copy are both made before the old ones are deleted, so a
    // failed allocation here leaves the program's previous tokens and source in place.
    auto tokens = guardAllocation(u"tokenizeProgram()",
                                  [] { return std::make_unique<PointerArrayManagerT<KXTokenClass>>(); });
    auto copy = std::make_unique<StrStoreW>(source.view());
    // The ownership bits decide what may be deleted: an array the program merely shares is
    // replaced without being freed.
    if (program.ownership & KXProgramStore::kOwnsTokens) delete program.tokens;
    program.tokens = tokens.release();
    program.ownership |= KXProgramStore::kOwnsTokens;
    program.cursor = 0;
    program.tokenCount = 0;
    *program.errors = ErrorStoreW(program.errors->flags);
    if (program.ownership & KXProgramStore::kOwnsSource) delete program.source;
    program.source = copy.release();
    program.ownership |= KXProgramStore::kOwnsSource;
}

// Object and text can fail with different exception types; both leave here as the same memory
// error carrying the tokenizer's id.
std::unique_ptr<KXTokenClass> newToken(std::u16string_view text) {
    try {
        return std::make_unique<KXTokenClass>(text);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemoryError(u"2015021300");
    } catch (const EOutOfMemoryError&) {
        throw EOutOfMemoryError(u"2015021300");
    }
}

// Each token is lexed into one reused text and then made with its text in one step, so a token costs two
// allocations (object and text) and no reallocation.
void lexAll(KXProgramStore& program, StrStoreExW& source) {
    source.values[StrStoreExW::kReadPosition] = 0;
    // Scripts run at three to four characters per token: room for one per four characters (the array adds
    // half again) spares the growth copies of a long script.
    program.tokens->updateArrayLength(source.length / 4);
    StrStoreW text;
    for (;;) {
        // Blanks are passed before the position is noted, so sourcePos points at the token's first
        // character and not at the space in front of it.
        skipBlanks(source);
        const std::int32_t start = source.values[StrStoreExW::kReadPosition];
        std::uint32_t lexFlags = 0;
        if (!lexToken(source, *program.errors, text, lexFlags)) break;
        auto token = newToken(text.view());
        token->sourcePos = start;
        token->lexFlags = lexFlags;
        token->firstCharAny = token->c_str()[0];
        // A string literal gets 0 so that tests on firstChar cannot take its content for a name,
        // digit or operator: the literal 'if' does not look like a word. firstCharAny keeps the
        // real character.
        token->firstChar = token->isStringLiteral() ? 0 : token->firstCharAny;
        program.tokens->push(token.get());   // may throw: the token is still ours
        token.release();
        // Tested after the push, so the token that carries the end mark is still stored before the
        // loop ends.
        if (lexFlags & KXTokenClass::kLexEndOfText) break;
    }
    // Counts slots for now, as no hole exists yet; tokenize_Compact sets it again once the passes
    // have emptied some.
    program.tokenCount = program.tokens->inarray;
}

// Sets a bracket error with the excerpt of the bracket at index: the cursor goes behind it first.
void bracketError(KXProgramStore& program, std::uint32_t index, int id, const char16_t* message) {
    // The excerpt is taken with the cursor behind the offending token, so this has to come before
    // errorWithExcerpt.
    program.cursor = index + 1;
    errorWithExcerpt(program, *program.errors, id, message);
}

// Opening brackets still waiting for their partners, innermost last.
struct BracketStacks {
    // Parentheses and braces wait on separate stacks, so a closing bracket is paired with the
    // innermost open one of its own kind. The stacks hold slot indices, which stay valid because
    // the passes move no token.
    std::vector<std::uint32_t> parens;
    std::vector<std::uint32_t> braces;
};

void push(std::vector<std::uint32_t>& stack, std::uint32_t index) {
    guardAllocation(u"tokenizeProgram(): bracket stack", [&] { stack.push_back(index); });
}

void matchClosing(KXProgramStore& program, std::vector<std::uint32_t>& stack, std::uint32_t index, int id,
                  const char16_t* message) {
    if (stack.empty()) {
        bracketError(program, index, id, message);
        return;
    }
    // The opener is still live at this point: while classification runs, slots are emptied for
    // dropped tokens and for markers in front of constants, not for brackets.
    KXTokenClass* opener = slot(program, stack.back());
    stack.pop_back();
    // Only the opener learns its partner: for "( a )" in slots 0 to 2, slot 0 gets the value 2.
    // kOpMatched marks the value as a slot index, which tokenize_Compact later translates to the
    // position after compaction.
    opener->value = static_cast<std::int32_t>(index);
    opener->opFlags |= KXTokenClass::kOpMatched;
}

// Marks the word before a "(" as a call. In "x.foo(" foo becomes a call and the dot before it a
// member dot. Classification runs left to right, so the dot already has its code when the
// parenthesis is reached.
void classifyParen(KXProgramStore& program, std::uint32_t index) {
    const std::uint32_t before = previousLive(program, index);
    KXTokenClass* name = liveAt(program, before);
    // A string literal before the parenthesis has firstChar 0 and so is not marked as a call.
    if (!name || !isCharAlpha(name->firstChar)) return;
    name->isCall = true;
    KXTokenClass* dot = liveAt(program, previousLive(program, before));
    if (dot && dot->code == TC::kDot) dot->code = TC::kMemberDot;
}

void classifyName(KXProgramStore& program, KXTokenClass& token, std::uint32_t index) {
    const KeywordEntry* entry = findKeyword(token.view());
    // A word that is no keyword keeps the code it was created with.
    if (!entry) return;
    if (entry->code == TC::kIntLiteral) {
        // A keyword that stands for a constant becomes an integer literal. The slot before it is
        // passed along so that a variable marker there can be dropped; for a word in slot 0 this
        // is -1, which makeIntConstant takes as "nothing before".
        makeIntConstant(program, token, entry->constant, static_cast<std::int32_t>(index) - 1);
    } else {
        token.code = entry->code;
    }
}

void classifyOne(KXProgramStore& program, std::uint32_t index, BracketStacks& stacks) {
    KXTokenClass& token = *slot(program, index);
    // Tested first, since the text of a literal may begin with any character and must not be read
    // as an operator or a number.
    if (token.isStringLiteral()) {
        token.code = TC::kStringLiteral;
        return;
    }
    const char16_t c = token.firstChar;
    if (c == 0 || c == u'@') {
        // Deletes the token that the reference above refers to, so nothing in this branch may use
        // it afterwards.
        emptySlot(program, index);
    } else if (c == u'(') {
        token.code = TC::kLeftParen;
        push(stacks.parens, index);
        classifyParen(program, index);
    } else if (c == u')') {
        token.code = TC::kRightParen;
        matchClosing(program, stacks.parens, index, ScriptError::kUnmatchedRightParen,
                     u"mismatched parenthesis; found right parenthesis with no matching left parenthesis(s)");
    } else if (c == u'{') {
        token.code = TC::kLeftBrace;
        push(stacks.braces, index);
    } else if (c == u'}') {
        token.code = TC::kRightBrace;
        matchClosing(program, stacks.braces, index, ScriptError::kUnmatchedRightBrace,
                     u"mismatched curly braces; found right brace(s) with no matching left brace(s)");
    } else if (c == u'0') {
        classifyZero(token);
    } else if (c >= u'1' && c <= u'9') {
        classifyNumber(token);
    } else if (isCharAlpha(c)) {
        classifyName(program, token, index);
    } else {
        std::uint32_t flags = 0;
        const std::int32_t code = operatorCode(token.view(), flags);
        // A text that operatorCode does not know keeps its code and flags and raises no error
        // here.
        if (code != 0) {
            token.code = code;
            token.opFlags |= flags;
        }
    }
}

void classifyAll(KXProgramStore& program) {
    BracketStacks stacks;
    const std::uint32_t count = slotCount(program);
    // Stops at the first error, so a later bracket cannot replace the message and excerpt already
    // set.
    for (std::uint32_t i = 0; i < count && !program.errors->hasError; ++i) {
        if (slot(program, i)) classifyOne(program, i, stacks);
    }
    if (program.errors->hasError) return;
    if (!stacks.braces.empty()) {
        // front() is the outermost bracket left open. In "{ a { b }" the closing brace pairs with
        // the inner one, so the excerpt shows the first. Braces are reported before parentheses
        // when both are left over.
        bracketError(program, stacks.braces.front(), ScriptError::kUnclosedBrace,
                     u"mismatched curly braces; found left brace(s) with no matching right brace(s)");
    } else if (!stacks.parens.empty()) {
        bracketError(program, stacks.parens.front(), ScriptError::kUnclosedParen,
                     u"mismatched parenthesis; found left parenthesis with no matching right parenthesis");
    }
}

// "-" directly before an integer after ",", "(", a comparison or a logical operator folds into the literal.
void foldNegativeLiterals(KXProgramStore& program) {
    const std::uint32_t count = slotCount(program);
    for (std::uint32_t i = 0; i < count; ++i) {
        const KXTokenClass* minus = slot(program, i);
        if (!minus || minus->code != TC::kMinus || minus->isStringLiteral()) continue;
        KXTokenClass* number = liveAt(program, nextLive(program, i));
        const KXTokenClass* before = liveAt(program, previousLive(program, i));
        // A minus that is the first live token has nothing before it and stays an operator.
        if (!number || !number->hasInt || !before) continue;
        // These tokens cannot end a left operand, so the minus must be a sign: "(-5)" becomes
        // "(5)" with the value -5. In "a - 5" the token before is a name, and the minus stays a
        // subtraction.
        if (before->code == TC::kComma || before->code == TC::kLeftParen ||
            (before->opFlags & (KXTokenClass::kOpComparison | KXTokenClass::kOpLogical))) {
            number->value = negateSaturated(number->value);
            emptySlot(program, i);
        }
    }
}

// 'a' + 'b' becomes one literal ab; true when the "+" was folded away. left is the nearest live token before
// the "+" (kNone at the start).
bool foldStringSum(KXProgramStore& program, std::uint32_t index, std::uint32_t left) {
    KXTokenClass* sum = liveAt(program, left);
    const std::uint32_t rightIndex = nextLive(program, index);
    const KXTokenClass* right = liveAt(program, rightIndex);
    if (!sum || !right || !sum->isStringLiteral() || !right->isStringLiteral()) return false;
    // The left literal grows in place and keeps its slot, so a chain collapses into it. For 'a' +
    // 'b' + 'c' in slots 0 to 4, the first "+" makes slot 0 "ab" and empties 1 and 2; the second
    // makes it "abc" and empties 3 and 4.
    sum->append(*right);
    emptySlot(program, rightIndex);
    emptySlot(program, index);
    return true;
}

// Pass B on one live token that is not a string literal.
void operatorOn(KXProgramStore& program, KXTokenClass& token, std::uint32_t i, std::uint32_t previous) {
    const std::int32_t code = token.code;
    if (getsBinaryFlag(code)) {
        token.opFlags |= KXTokenClass::kOpBinary;
        if (code == TC::kEqual || code == TC::kNotEqual) tokenize_GetSingleStringArg2(program, i);
    } else if (code == TC::kPlus) {
        // A successful fold has deleted the "+" that token refers to, so the flag may be set only
        // when nothing was folded.
        if (!foldStringSum(program, i, previous)) token.opFlags |= KXTokenClass::kOpBinary;
    } else if (token.isCall && takesArgumentsWithoutParen(code)) {
        const std::uint32_t paren = nextLive(program, i);
        const KXTokenClass* next = liveAt(program, paren);
        // Removing the opening parenthesis breaks no reference: the partner index is held by the
        // opener itself, and the closing one that stays behind points nowhere.
        if (next && next->code == TC::kLeftParen) emptySlot(program, paren);
    } else if (code == TC::kGetValueInt || code == TC::kGetValueString) {
        tokenize_GetIntParamList(program, i);
    } else if (code == TC::kSetToVar) {
        const std::uint32_t first = nextLive(program, i);
        // nextLive must not be given kNone, which would make it search from the start of the
        // array.
        const std::uint32_t marker = first == kNone ? kNone : nextLive(program, first);
        const KXTokenClass* next = liveAt(program, marker);
        // The token right after the keyword is passed over whatever it is; a variable marker
        // directly behind that token is removed.
        if (next && next->code == TC::kVariableMarker) emptySlot(program, marker);
    }
}

// The pass keeps the nearest live token behind it as it goes: a chain 'a' + 'b' + 'c' + ... leaves ever more
// empty slots before its next "+", and looking back over them would make a long chain quadratic.
void operatorPass(KXProgramStore& program) {
    const std::uint32_t count = slotCount(program);
    std::uint32_t previous = kNone;
    for (std::uint32_t i = 0; i < count; ++i) {
        KXTokenClass* token = slot(program, i);
        if (!token) continue;
        if (!token->isStringLiteral()) operatorOn(program, *token, i, previous);
        // The slot is looked at again because operatorOn may have emptied it. After a folded "+"
        // previous therefore stays on the grown literal, which is the left operand of the next
        // "+".
        if (slot(program, i)) previous = i;
    }
}

// These codes mark a literal as standing alone. refineMarkers uses the same set, extended by ";",
// to recognise the end of a plain variable read.
bool isAfterStringLiteral(std::int32_t code) noexcept {
    return code == TC::kComma || code == TC::kLeftBrace || code == TC::kRightParen;
}

// After compaction: literals standing alone before ',', '{' or ')', and the markers of plain reads and plain
// assignments.
void refineMarkers(KXProgramStore& program) {
    // Neighbours are reached as i - 1, i + 1 and i + 2, which is right only because the array has
    // been compacted. Near the end the null tests on the following tokens stop the check.
    const std::uint32_t count = program.tokenCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        KXTokenClass& token = *program.tokenAt(i);
        if (i > 0 && isAfterStringLiteral(token.code)) {
            KXTokenClass& before = *program.tokenAt(i - 1);
            if (before.isStringLiteral()) before.opFlags |= KXTokenClass::kOpLoneString;
        }
        if (token.code != TC::kVariableMarker) continue;
        const KXTokenClass* name = program.tokenAt(i + 1);
        if (!name || !(isAsciiLetter(name->firstChar) || name->firstChar == u'_')) continue;
        const KXTokenClass* after = program.tokenAt(i + 2);
        if (!after) continue;
        // "$a," or "$a;" turns the marker into a plain read and "$a =" into a plain assignment.
        // With another token behind the name, as in "$a + 1", the general marker stays.
        if (isAfterStringLiteral(after->code) || after->code == TC::kSemicolon) {
            token.code = TC::kVariableRead;
        } else if (after->code == TC::kAssign) {
            token.code = TC::kVariableAssign;
        }
    }
}

}  // namespace

void makeIntConstant(KXProgramStore& program, KXTokenClass& token, std::int32_t value, std::int32_t before) {
    makeInt(token, value);
    // A negative position means there is no token before this one, and it must be caught before
    // the cast to unsigned.
    if (before < 0) return;
    const KXTokenClass* marker = slot(program, static_cast<std::uint32_t>(before));
    // A constant needs no variable marker: with "$" in slot 4 and the constant in slot 5, slot 4
    // is emptied. Another kind of token, or a slot already empty, is left alone.
    if (marker && (marker->code == TC::kVariableMarker || marker->code == TC::kVariableRead)) {
        emptySlot(program, static_cast<std::uint32_t>(before));
    }
}

void tokenizeProgram(KXProgramStore& program, StrStoreExW& source) {
    setUp(program, source);
    lexAll(program, source);
    if (program.errors->hasError) return;
    classifyAll(program);
    if (program.errors->hasError) return;
    // Has to run after classifyAll, which sets the codes and flags it tests, and before
    // operatorPass, whose integer lists accept only tokens with hasInt: in "(-1, 2)" an unfolded
    // minus would end the list before its first value.
    foldNegativeLiterals(program);
    operatorPass(program);
}

void tokenize(KXProgramStore& program, StrStoreExW& source, bool withFunctionList) {
    // The stages turn their own allocation failures into the system's exceptions; a std::bad_alloc that
    // still escapes one (a standard container inside a helper) becomes the token code's memory error.
    guardAllocation(u"2015021300", [&] {
        tokenizeProgram(program, source);
        // Runs even when tokenizing has set an error, so the token array is free of holes in that
        // case too. refineMarkers and buildFunctionList depend on the positions it produces and
        // must come after it.
        tokenize_Compact(program);
        refineMarkers(program);
        if (withFunctionList && !program.errors->hasError) buildFunctionList(program);
    });
}

// ---- the steps that work on a program store's tokens ---------------------------------------------------------

void tokenize_GetSingleStringArg2(KXProgramStore& program, std::uint32_t index) {
    // For the comparison in "$a == 'x')" or "$a == 'x' {" the literal moves into the operator
    // token. With anything else behind it, as in "$a == 'x' + $b", the literal is only part of the
    // right operand and stays a token.
    const std::uint32_t literalIndex = nextLive(program, index);
    const KXTokenClass* literal = liveAt(program, literalIndex);
    if (!literal || !literal->isStringLiteral()) return;
    const KXTokenClass* after = liveAt(program, nextLive(program, literalIndex));
    if (!after || (after->code != TC::kLeftBrace && after->code != TC::kRightParen)) return;
    KXTokenClass& op = *slot(program, index);
    // Ownership passes from the array to the operator. The literal's slot is left empty, so
    // compaction neither sees nor frees it.
    op.attached = detachSlot(program, literalIndex);
    op.opFlags |= KXTokenClass::kOpStringAttached;
}

// Moves leading integer arguments from the token array into a list on the name token. For "(3, 7)"
// the first round stores 3 and empties its slot and the comma's; the second stores 7, meets ")"
// and removes both parentheses. For "(3, $x)" the list holds 3, while the parentheses and the rest
// stay as tokens.
void tokenize_GetIntParamList(KXProgramStore& program, std::uint32_t index) {
    const std::uint32_t paren = nextLive(program, index);
    const KXTokenClass* open = liveAt(program, paren);
    if (!open || open->code != TC::kLeftParen) return;
    KXTokenClass& name = *slot(program, index);
    KXTokenClass::AuxDataClass& aux = name.auxData();
    aux.intList = guardAllocation(u"KXProgramStore::tokenize_GetIntParamList()",
                                  [] { return std::make_unique<IntStoreW>(); });
    IntStoreW& list = *aux.intList;
    std::uint32_t at = paren;
    for (;;) {
        const std::uint32_t argument = nextLive(program, at);
        const KXTokenClass* number = liveAt(program, argument);
        if (!number || !number->hasInt) break;
        const std::uint32_t separator = nextLive(program, argument);
        const KXTokenClass* after = liveAt(program, separator);
        // The integer must be the whole argument: in "(3 + 1)" a "+" follows, so the 3 stays where
        // it is.
        if (!after || (after->code != TC::kRightParen && after->code != TC::kComma)) break;
        list.fillTo(list.count + 1, number->value);
        emptySlot(program, argument);
        // Noted before the separator is deleted, because after points to that token.
        const bool closed = after->code == TC::kRightParen;
        emptySlot(program, separator);
        if (closed) {
            // Opener and closer go together, so no matched bracket is left pointing at an empty
            // slot, which tokenize_Compact would reject. kOpArgsConsumed tells a complete list
            // from one that holds just the first arguments.
            emptySlot(program, paren);
            name.opFlags |= KXTokenClass::kOpArgsConsumed;
            break;
        }
        // This slot is empty by now, but nextLive needs only its position to find the next
        // argument.
        at = separator;
    }
    // Without a leading integer, as in "()", the list is dropped, so a list that exists holds at
    // least one value.
    if (list.count == 0) aux.intList.reset();
}

void tokenize_Compact(KXProgramStore& program) {
    if (!program.tokens) return;
    const std::uint32_t count = program.tokens->inarray;
    std::vector<std::uint32_t> newIndex =
        guardAllocation(u"KXProgramStore::tokenize_Compact()", [&] { return std::vector<std::uint32_t>(count); });
    std::uint32_t live = 0;
    // Gives each live token its position after compaction. With slots 0, 2 and 4 of five live, the
    // map reads 0, none, 1, none, 2, and an opener in slot 0 with partner 4 gets the value 2.
    for (std::uint32_t i = 0; i < count; ++i) newIndex[i] = (*program.tokens)[i] ? live++ : kNone;
    for (std::uint32_t i = 0; i < count; ++i) {
        KXTokenClass* token = (*program.tokens)[i];
        if (!token || !(token->opFlags & KXTokenClass::kOpMatched)) continue;
        const auto partner = static_cast<std::uint32_t>(token->value);
        // A partner that was deleted has no new position, and a jump to it would land on an
        // unrelated token, so this ends in an exception. A negative value becomes a huge index in
        // the cast and is caught by the range test.
        if (partner >= count || newIndex[partner] == kNone) {
            throw Exception(u"KXProgramStore::tokenize_Compact(): reference to deleted token");
        }
        token->value = static_cast<std::int32_t>(newIndex[partner]);
    }
    // Closes the gaps only after the partner indices are rewritten, since the map is indexed by
    // the old slots.
    program.tokens->compact(PointerArrayBase::kMakeDense);
    program.tokenCount = program.tokens->inarray;
    // Fewer tokens may remain than the cursor has already passed, so it is held at the end of the
    // array.
    if (program.cursor > program.tokenCount) program.cursor = program.tokenCount;
}

void buildFunctionList(KXProgramStore& program) {
    auto list = guardAllocation(u"KXProgramStore::buildFunctionList()",
                                [] { return std::make_unique<PointerArrayManagerT<StrStoreExW>>(); });
    for (std::uint32_t i = 0; i < program.tokenCount; ++i) {
        const KXTokenClass* token = program.tokenAt(i);
        if (!token || token->isStringLiteral() || token->code != TC::kFunction) continue;
        // The code alone is not enough to be listed: the token's text must also begin with f in
        // either case.
        if (token->firstChar != u'F' && token->firstChar != u'f') continue;
        auto entry = guardAllocation(u"KXProgramStore::buildFunctionList()",
                                     [] { return std::make_unique<StrStoreExW>(); });
        if (const KXTokenClass* name = program.tokenAt(i + 1)) *static_cast<StrStoreW*>(entry.get()) = *name;
        // Token positions are stored, so the list is valid only for the array as compacted. With
        // the keyword at 10, the name is taken from 11 and the start is recorded as 12, without a
        // check that a token exists there.
        entry->values[KXProgramStore::kBodyStart] = static_cast<std::int32_t>(i + 2);
        list->push(entry.get());   // may throw: the entry is still ours
        entry.release();
    }
    // The old list is freed only once the new one is complete, so an exception while building
    // leaves the program with the list it had.
    if (program.ownership & KXProgramStore::kOwnsFunctions) delete program.functions;
    program.functions = list.release();
    program.ownership |= KXProgramStore::kOwnsFunctions;
}
