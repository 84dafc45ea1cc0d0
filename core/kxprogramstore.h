// kxprogramstore.h - the compiled program of one user-functions script, shared by function values.
//
// The store lives in core/ because a typed value of type 105 (core/variablestore.h) creates and shares one, and
// core/ may not reach the script engine. The fields, the cursor, the function list and the sharing assignment
// are here; the token class is the script engine's and is only declared (a token array deletes its items
// through the function its creator gave it, so no member here needs the complete token type). What reads or
// changes tokens (the tokenizer's steps and buildFunctionList) is the script engine's, in
// script/scripttokenizer.h, working on the store's public fields.
#pragma once

#include <cstdint>

#include "core/exception.h"
#include "core/pointerarraymanagert.h"

class ErrorStoreW;
class StrStoreExW;
class StrStoreW;
namespace KXToken {
class KXTokenClass;
}
using KXToken::KXTokenClass;

/// Raised when an expression needs a token at the end of the program; carries the error holder's full text.
class KXPrgStore_NoMoreTokens_Exception : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"KXPrgStore_NoMoreTokens_Exception"; }
};

class KXProgramStore {
public:
    /// Bits of ownership: the members the store deletes.
    static constexpr std::uint32_t kOwnsTokens = 0x01;
    static constexpr std::uint32_t kOwnsErrors = 0x02;
    static constexpr std::uint32_t kOwnsFunctions = 0x04;
    static constexpr std::uint32_t kOwnsSource = 0x08;
    /// Error set when a token is needed at the end of the array.
    static constexpr int kErrorNoMoreTokens = 2011062800;
    /// values[] slot of a function-list entry holding the index of the token after the function's name.
    static constexpr int kBodyStart = 0;

    ErrorStoreW* errors = nullptr;                          ///< error holder of the program
    std::uint32_t cursor = 0;                               ///< index of the next token to be read
    std::uint32_t tokenCount = 0;                           ///< tokens in the array
    std::uint32_t ownership = 0;                            ///< kOwns... bits
    PointerArrayManagerT<KXTokenClass>* tokens = nullptr;   ///< the token array, owning its tokens
    PointerArrayManagerT<StrStoreExW>* functions = nullptr; ///< one entry per function keyword: name, kBodyStart
    StrStoreW* source = nullptr;                            ///< copy of the script text
    bool returnFlag = false;                                ///< set by return; the evaluator then reads nothing

    /// Every other field null or 0, with an owned empty error holder (ownership kOwnsErrors). Throws
    /// EOutOfMemoryError "KXProgramStore::KXProgramStore()".
    KXProgramStore();
    /// Deletes exactly the members that ownership names.
    ~KXProgramStore();

    KXProgramStore(const KXProgramStore&) = delete;
    KXProgramStore& operator=(const KXProgramStore&) = delete;

    /// The sharing assignment of function values: frees what this store owns of tokens, functions and source
    /// (its error holder stays), sets the cursor to 0 and borrows the other's token array, token count,
    /// function list and source; ownership keeps only its own kOwnsErrors bit. Nothing for self-assignment.
    void shareFrom(const KXProgramStore& other) noexcept;

    // ---- the cursor ----
    /// The token at the cursor, which then advances; at the end of the array (or without one) sets
    /// kErrorNoMoreTokens "no more program tokens" in errors (when there is a holder) and returns null.
    KXTokenClass* nextToken();
    /// As nextToken, but at the end raises KXPrgStore_NoMoreTokens_Exception whose message is the error
    /// holder's full text, or "2013101802" without a holder.
    KXTokenClass* nextTokenOrThrow();
    /// The token at the cursor, or null at the end; the cursor does not move.
    KXTokenClass* peekToken() const noexcept;
    /// The token at index, or null when index is not below tokenCount.
    KXTokenClass* tokenAt(std::uint32_t index) const noexcept;
    /// Lowers the cursor by one, never below 0.
    void stepBack() noexcept;
    /// Moves the cursor to position unless it is beyond tokenCount (then nothing changes).
    void setCursor(std::uint32_t position) noexcept;

    // ---- functions ----
    /// Index of the first function-list entry at or after start whose name has the same length and the same
    /// characters (case-sensitive); -1 when there is none, start is negative or there is no list.
    std::int32_t findFunction(const StrStoreW& name, std::int32_t start) const noexcept;
};
