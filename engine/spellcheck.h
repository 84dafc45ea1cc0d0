// spellcheck.h - the spell-check job (kind 9): the words of a document's text, markup skipped, go through the
// host's spelling callback; misspellings and repeated words become messages.
//
// Threads: the host's word parser is one per process on the original platform and the checker behind it is
// shared, so the engine calls the callback only inside an export call, on the calling thread, and under one
// engine mutex: a batch worker and the main thread never interleave two parses, nor a parse and the set-up
// dialog.
#pragma once

#include "engine/checkreport.h"
#include "engine/include/zolengine_abi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Configuration;
struct JobRequest;
class Result;

/// The mutex every use of the spelling callback holds. Recursive: the set-up dialog runs an event loop on the
/// main thread, which must not dead-lock should anything in it reach the callback again.
std::recursive_mutex& spellCallbackMutex();

/// What a spell check found: one warning per misspelled word and per repeated word, in text order.
struct SpellReport {
    CheckReport report;
    std::int32_t misspellings = 0;  ///< distinct misspelled words (6009)
    std::int32_t repeatedWords = 0; ///< repeated words found (6020); -1 when they were not looked for
};

/// Message texts, quoting the word (at most kQuotedWordLimit units of it, then "...").
inline constexpr const char16_t* kMisspellingText = u"Possible misspelling: \"";
inline constexpr const char16_t* kRepeatedWordText = u"Repeated word: \"";
inline constexpr std::size_t kQuotedWordLimit = 64;

/// Checks the words of document (UTF-16 lines joined by LF; line n is line n of the job) through callback: the
/// runs of text between tags, their character references decoded and each ended by a character that breaks words,
/// are parsed by the host in one text (request 72); every word it gives (32) is tested (1), and one found wanting
/// and not ignored after the check (4) is a misspelling; the host is asked once per distinct word (case counts). With lookForRepeats, a word equal (ignoring case) to the
/// word before it in the same run, with nothing but white space between them and no "-" or "_" joined to it (the
/// counts 128 and 256), is a repeated word. The parser is freed (16) at the end, also when something throws. A
/// null word pointer ends the parse. Takes spellCallbackMutex. Nothing when the host cannot start a parse (8
/// answers -1).
std::optional<SpellReport> spellCheckDocument(std::u16string_view document, ZOLSpellCallback callback,
                                              bool lookForRepeats);

/// Runs a spell-check job on the request's text with the registered callback; repeated words are looked for
/// when the configuration's 1035 has bit 0x20. The result holds the messages, 6009 and 6020. Raises Exception
/// (its text becomes the job's 8007) when no callback is registered or the host cannot parse.
std::shared_ptr<Result> runSpellJob(Configuration& configuration, const JobRequest& request);

/// ZOLSpellCheckW 31000: asks the host for its spelling set-up dialog (request 2; the host saves it). 0 when
/// asked, -1 without a callback.
std::int32_t showSpellingOptions();

}  // namespace engine
