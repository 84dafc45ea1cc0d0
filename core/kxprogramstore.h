// kxprogramstore.h - the compiled program of one user-functions script, shared by function values.
//
// The store lives in core/ because a typed value of type 105 (core/variablestore.h) creates and shares one, and
// core/ may not reach the script engine. Only its fields and its destruction are here; the token class is the
// script engine's and is only declared. Deleting the owned token array needs no complete token type: the array
// deletes its items through the function its creator gave it.
#pragma once

#include <cstdint>

#include "core/pointerarraymanagert.h"

class ErrorStoreW;
class KXTokenClass;
class StrStoreExW;
class StrStoreW;

// TODO(script engine): least form. Tokenizing, the cursor operations, findFunction, the sharing assignment and
// the owned error holder of a new program store belong to the script engine, which completes this class in place.
class KXProgramStore {
public:
    /// Bits of ownership: the members the store deletes.
    static constexpr std::uint32_t kOwnsTokens = 0x01;
    static constexpr std::uint32_t kOwnsErrors = 0x02;
    static constexpr std::uint32_t kOwnsFunctions = 0x04;
    static constexpr std::uint32_t kOwnsSource = 0x08;

    ErrorStoreW* errors = nullptr;                          ///< error holder of the program
    std::uint32_t cursor = 0;                               ///< index of the next token to be read
    std::uint32_t tokenCount = 0;                           ///< tokens in the array
    std::uint32_t ownership = 0;                            ///< kOwns... bits
    PointerArrayManagerT<KXTokenClass>* tokens = nullptr;   ///< the token array, owning its tokens
    PointerArrayManagerT<StrStoreExW>* functions = nullptr; ///< one entry per named function
    StrStoreW* source = nullptr;                            ///< copy of the script text

    /// Every field null or 0, so the store owns nothing.
    KXProgramStore() = default;
    /// Deletes exactly the members that ownership names.
    ~KXProgramStore();

    KXProgramStore(const KXProgramStore&) = delete;
    KXProgramStore& operator=(const KXProgramStore&) = delete;
};
