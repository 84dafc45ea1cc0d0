// kxtokenclass.h - one token of a user-functions script: its text, its code and what the tokenizer attached.
//
// A script is never turned into a tree: the tokenizer fills a flat array of these tokens and the interpreter
// walks it with a cursor. The text lives in the StrStoreW base; for a string literal it is the contents with
// the escapes resolved, without the quotes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/intstorew.h"
#include "core/strstorew.h"

namespace KXToken {

class KXTokenClass : public StrStoreW {
public:
    /// opFlags bits.
    static constexpr std::uint32_t kOpMatched = 0x01;         ///< bracket matched: value is the partner index
    static constexpr std::uint32_t kOpArgsConsumed = 0x02;    ///< the tokenizer already took the argument list
    static constexpr std::uint32_t kOpComparison = 0x04;
    static constexpr std::uint32_t kOpLogical = 0x08;
    static constexpr std::uint32_t kOpStringAttached = 0x10; ///< attached holds a string operand
    static constexpr std::uint32_t kOpBinary = 0x20;
    static constexpr std::uint32_t kOpLoneString = 0x40;      ///< a string literal directly before ',' '{' or ')'
    /// lexFlags bits.
    static constexpr std::uint32_t kLexString = 0x01;
    static constexpr std::uint32_t kLexEndOfText = 0x02;     ///< the source ends after this token
    static constexpr std::uint32_t kLexDoubleQuoted = 0x04;

    /// Extra data of a few tokens: the integers the tokenizer pre-read for getValueInt and getValueString,
    /// and the value of a floating-point literal.
    class AuxDataClass {
    public:
        std::unique_ptr<IntStoreW> intList;   ///< may be null
        double number = 0.0;

        AuxDataClass() = default;
        /// A deep copy (the list too). Throws EOutOfMemoryError.
        AuxDataClass(const AuxDataClass& other);
        AuxDataClass& operator=(const AuxDataClass&) = delete;
    };

    std::uint32_t opFlags = 0;
    std::uint32_t lexFlags = 0;
    bool hasInt = false;            ///< value holds an integer
    bool isCall = false;            ///< a name directly followed by '('
    char16_t firstChar = 0;         ///< first character of the text; 0 for a string literal
    char16_t firstCharAny = 0;      ///< first character of the text, string literals too
    std::unique_ptr<KXTokenClass> attached;   ///< a string operand or argument moved under this token
    std::int32_t sourcePos = 0;     ///< UTF-16 index of the token's start (a literal's opening quote)
    std::int32_t code = 1;          ///< token code (scripttokencodes.h); 1 for a new or unclassified token
    std::int32_t value = 0;         ///< integer value, or a matched opener's partner index
    std::unique_ptr<AuxDataClass> aux;   ///< may be null

    /// Empty text, everything zero but code 1.
    KXTokenClass() = default;
    /// The text given (its buffer made in one allocation), everything else as a new token.
    explicit KXTokenClass(std::u16string_view text) : StrStoreW(text) {}
    /// A deep copy: text, fields, the attached token and the aux record with its list. Throws
    /// EOutOfMemoryError; nothing is left half-made.
    KXTokenClass(const KXTokenClass& other);
    KXTokenClass& operator=(const KXTokenClass&) = delete;
    ~KXTokenClass();

    bool isStringLiteral() const noexcept { return (lexFlags & kLexString) != 0; }
    /// The aux record, made when absent. Throws EOutOfMemoryError.
    AuxDataClass& auxData();
};

}  // namespace KXToken

using KXToken::KXTokenClass;
