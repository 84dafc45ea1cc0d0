// scripttokenizer_fuzz.cpp - tokenizes arbitrary text as a user-functions script and reads every message.
//
// The input bytes are read as UTF-8 (invalid sequences become U+FFFD). Beyond not crashing, the token array
// must be consistent after compaction: every matched opener points at its own kind of closing bracket inside
// the array, and every token starts inside the source. The syntax-error readers are then run at the cursor
// positions (all of a short program) and their messages read, so the excerpt code meets every kind of token.
#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "script/kxtokenclass.h"
#include "script/scriptreaders.h"
#include "script/scripttokenizer.h"
#include "script/tokencodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkTokens(const KXProgramStore& program) {
    check(program.tokenCount == program.tokens->inarray);
    for (std::uint32_t i = 0; i < program.tokenCount; ++i) {
        const KXTokenClass* token = program.tokenAt(i);
        check(token != nullptr);
        check(token->sourcePos >= 0 && static_cast<std::uint32_t>(token->sourcePos) <= program.source->length);
        if (!(token->opFlags & KXTokenClass::kOpMatched)) continue;
        check(token->value > static_cast<std::int32_t>(i) && static_cast<std::uint32_t>(token->value) < program.tokenCount);
        const std::int32_t partner = program.tokenAt(static_cast<std::uint32_t>(token->value))->code;
        check(token->code == TokenCode::kLeftParen ? partner == TokenCode::kRightParen
                                                   : partner == TokenCode::kRightBrace);
    }
}

// Runs each reader at the cursor and reads its message; the error is cleared after each.
void readAt(KXProgramStore& program, std::uint32_t cursor) {
    using Reader = bool (*)(KXProgramStore&, const char16_t*);
    const Reader readers[] = {&expectLeftParen, &expectRightParen, &expectSemicolon, &expectEndBracket};
    StrStoreW text;
    for (const Reader reader : readers) {
        program.cursor = cursor;
        reader(program, u" for fuzz");
        text = program.errors->getErrorText();
        *program.errors = ErrorStoreW();
    }
    program.cursor = cursor;
    reportMisplaced(program, 1, u"%s%n", u"name '%s' %d", kMessageWithToken);
    text = program.errors->getErrorText();
    *program.errors = ErrorStoreW();
    currentReferenceText(program, text);
    sourceExcerpt(program, text, nullptr, /*frame=*/true);
    optionalSemicolon(program);
    isVariableMarkerNext(program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    StrStoreExW source;
    source.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    KXProgramStore program;
    tokenize(program, source, /*withFunctionList=*/true);
    StrStoreW message = program.errors->getErrorText();
    checkTokens(program);
    *program.errors = ErrorStoreW();
    // Every position of a short program, and 16 spread over a longer one, then the end.
    const std::uint32_t step = program.tokenCount / 16 + 1;
    for (std::uint32_t cursor = 0; cursor <= program.tokenCount; cursor += step) readAt(program, cursor);
    readAt(program, program.tokenCount);
    return 0;
}
