// spellcallbacks.cpp - the two callbacks through which the checking engine uses the editor's spell checker.
//
// The word parser's state is thread-local: the engine spell-checks on the main thread and on a batch thread at
// the same time, and one shared parser would hand each thread the other's words (and free them under it).
#include "program/spellcallbacks.h"

#include "core/strstorew.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/charclass.h"
#include "platform/spell/spellchecker.h"
#include "platform/spell/spellwordparser.h"
#include "platform/ui/zolapplication.h"

#include <QApplication>

#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr std::int32_t kStartParsingAndCount = ZOLENGINE_SPELL_START_PARSING | ZOLENGINE_SPELL_COUNT_WHILE_PARSING;

// One thread's word parser and counts. The string source and the parsing engine are one SpellWordParser here,
// which keeps its own copy of the text.
struct ParserState {
    std::unique_ptr<SpellWordParser> parser;
    StrStoreW currentWord;
    std::int32_t nonLetterCount = 0;
    std::int32_t previousJoinerCount = 0;
    std::int32_t joinerCount = 0;
};

ParserState& parserState() {
    thread_local ParserState state;
    return state;
}

// The text of the last dictionary name handed out on this thread.
StrStoreW& dictionaryName() {
    thread_local StrStoreW name;
    return name;
}

std::mutex& checkerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SpellChecker>& checkerSlot() {
    static std::shared_ptr<SpellChecker> checker;
    return checker;
}

// The counting handler: white space ends a run of joined words, letters count for nothing, anything else is a
// non-letter, and "-" and "_" are joiners as well.
void countCharacter(ParserState& state, char16_t c) {
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\f':
    case u'\r':
    case u' ':
        state.joinerCount = 0;
        return;
    default:
        break;
    }
    if (isCharAlpha(c)) return;
    ++state.nonLetterCount;
    if (c == u'-' || c == u'_') ++state.joinerCount;
}

std::intptr_t startParsing(std::u16string_view text, bool count) {
    ParserState& state = parserState();
    if (!state.parser) {
        state.parser = std::make_unique<SpellWordParser>();
        state.parser->addNotAllowedInWord(u'&');
        // The checker is looked up per word, so the parser never keeps a checker the window has let go.
        state.parser->setPreCheckIgnore([](std::u16string_view parsed, std::size_t position) -> std::size_t {
            const std::shared_ptr<SpellChecker> checker = engineSpellChecker();
            return checker ? checker->preCheckIgnoreLength(parsed, position) : 0;
        });
    }
    state.joinerCount = 0;
    state.previousJoinerCount = 0;
    state.parser->start(text);
    if (count)
        state.parser->setCharacterObserver([&state](char16_t c) { countCharacter(state, c); });
    else
        state.parser->setCharacterObserver({});
    return 1;
}

std::intptr_t nextWord() {
    ParserState& state = parserState();
    if (!state.parser) return 0;
    state.nonLetterCount = 0;
    state.previousJoinerCount = state.joinerCount;
    state.joinerCount = 0;
    state.currentWord = StrStoreW(state.parser->nextWord());
    return reinterpret_cast<std::intptr_t>(state.currentWord.c_str());
}

// The set-up dialog shows windows, so it runs on the main thread only; the engine asks for it there.
std::intptr_t runSetupDialog(SpellChecker& checker) {
    if (!isMainThread() || !QApplication::instance()) return 0;
    checker.showSetupDialog(QApplication::activeWindow());
    checker.saveConfiguration();
    checker.announceConfigurationChanged();
    return 0;
}

std::intptr_t checkerRequest(std::u16string_view text, std::int32_t request) {
    const std::shared_ptr<SpellChecker> checker = engineSpellChecker();
    if (!checker) return request == ZOLENGINE_SPELL_REMOVE_DICTIONARY ? -1 : 0;
    switch (request) {
    case ZOLENGINE_SPELL_WORD_ACCEPTABLE:
        return checker->isWordAcceptable(text) ? 1 : 0;
    case ZOLENGINE_SPELL_SETUP_DIALOG:
        return runSetupDialog(*checker);
    case ZOLENGINE_SPELL_IGNORE_AFTER_CHECK:
        return checker->isIgnoredAfterCheck(text) ? 1 : 0;
    case ZOLENGINE_SPELL_CLEAR_DICTIONARIES:
        checker->clearMainDictionaries();
        return 0;
    case ZOLENGINE_SPELL_COUNT_DICTIONARIES:
        return checker->mainDictionaryCount();
    case ZOLENGINE_SPELL_ADD_DICTIONARY:
        return checker->addMainDictionary(text);
    case ZOLENGINE_SPELL_REMOVE_DICTIONARY:
        return checker->removeMainDictionary(text);
    case ZOLENGINE_SPELL_HAS_DICTIONARY:
        return checker->hasMainDictionary(text) ? 1 : 0;
    default:
        return 0;
    }
}

std::intptr_t failureAnswer(std::int32_t request) {
    const bool failing = request == ZOLENGINE_SPELL_START_PARSING || request == kStartParsingAndCount ||
                         request == ZOLENGINE_SPELL_REMOVE_DICTIONARY;
    return failing ? -1 : 0;
}

}  // namespace

void setEngineSpellChecker(std::shared_ptr<SpellChecker> checker) {
    std::shared_ptr<SpellChecker> old;
    {
        std::lock_guard lock(checkerMutex());
        old = std::exchange(checkerSlot(), std::move(checker));
    }
    // old goes here, outside the lock: a checker's end never runs under it.
}

std::shared_ptr<SpellChecker> engineSpellChecker() {
    std::lock_guard lock(checkerMutex());
    return checkerSlot();
}

std::intptr_t spellCallback(const char16_t* text, std::int32_t request) {
    // No exception may unwind into the engine: a failure answers as the request fails.
    try {
        const std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
        switch (request) {
        case ZOLENGINE_SPELL_START_PARSING:
        case kStartParsingAndCount:
            return startParsing(view, (request & ZOLENGINE_SPELL_COUNT_WHILE_PARSING) != 0);
        case ZOLENGINE_SPELL_FREE_PARSER:
            parserState().parser.reset();
            return 0;
        case ZOLENGINE_SPELL_NEXT_WORD:
            return nextWord();
        case ZOLENGINE_SPELL_NON_LETTER_COUNT:
            return parserState().nonLetterCount;
        case ZOLENGINE_SPELL_PREVIOUS_JOINER_COUNT:
            return parserState().previousJoinerCount;
        default:
            return checkerRequest(view, request);
        }
    } catch (...) {
        return failureAnswer(request);
    }
}

const char16_t* dictionaryNamesCallback(std::int32_t selector, std::int32_t index) {
    if (selector != ZOLENGINE_DICTIONARY_NAME) return nullptr;
    try {
        const std::shared_ptr<SpellChecker> checker = engineSpellChecker();
        if (!checker) return nullptr;
        const std::optional<std::u16string> name = checker->mainDictionary(index);
        if (!name) return nullptr;
        dictionaryName() = StrStoreW(std::u16string_view(*name));
        return dictionaryName().c_str();
    } catch (...) {
        return nullptr;
    }
}
