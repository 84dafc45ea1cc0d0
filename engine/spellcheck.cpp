// spellcheck.cpp - the spell-check job: text runs, the host's word parser and word tests, and the messages.
//
// The host's parser hands back words, not places, so each word is found again in the text it came from, from the
// end of the word before it on: the parser gives the words in text order and what lies between two words is not
// word characters. The runs' character references are decoded before the host sees them (so "caf&eacute;" is one
// word), and the text keeps where each of its pieces came from in the document. All runs go to the host as one
// text: one copy and one start, however many tags the page has.
#include "engine/spellcheck.h"

#include "core/char16.h"
#include "core/entities.h"
#include "core/exception.h"
#include "engine/configuration.h"
#include "engine/engineglobal.h"
#include "engine/htmlcheck.h"
#include "engine/job.h"
#include "engine/jobresult.h"
#include "engine/markupscan.h"
#include "engine/messageids.h"
#include "engine/runjob.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

constexpr std::int32_t kStartParsingAndCount = ZOLENGINE_SPELL_START_PARSING | ZOLENGINE_SPELL_COUNT_WHILE_PARSING;
constexpr std::intptr_t kParserMissing = -1;

/// Collects the runs of text of a document.
class TextRuns final : public MarkupVisitor {
public:
    struct Run {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Run> runs;

    void onText(std::size_t begin, std::size_t end) override { runs.push_back({begin, end}); }
    void onTag(const MarkupTag&) override {}
    bool wantsAttributes() const override { return false; }
};

/// Frees the host's parser on every way out of a check.
class ParserGuard {
public:
    explicit ParserGuard(ZOLSpellCallback callback) noexcept : callback_(callback) {}
    ~ParserGuard() { callback_(nullptr, ZOLENGINE_SPELL_FREE_PARSER); }
    ParserGuard(const ParserGuard&) = delete;
    ParserGuard& operator=(const ParserGuard&) = delete;

private:
    ZOLSpellCallback callback_;
};

/// The text the host parses: the document's runs of text, each ended by kRunEnd, with their references decoded and
/// NUL as a space (the host reads up to the first NUL); and for each unit its place in the document.
class ParsedText {
public:
    /// Ends every run: a character that is neither a letter nor white space, so no word and no repeat runs on
    /// from one run into the next, then a space, so an address the host passes over ends with its run.
    static constexpr std::u16string_view kRunEnd = u"\u0003 ";

    /// Room for a text of about size units (the document's), so a large page is not copied as the text grows.
    explicit ParsedText(std::size_t size) { text_.reserve(size + size / 8); }

    void addRun(std::u16string_view document, std::size_t begin, std::size_t end);
    const std::u16string& text() const noexcept { return text_; }
    /// The place in the document of unit i of the text (i may be the text's size).
    std::size_t documentOffset(std::size_t i) const;

private:
    struct Piece {
        std::size_t at;      // first unit of the piece in the text
        std::size_t source;  // its place in the document; the piece's units follow it one to one
    };
    std::u16string text_;
    std::vector<Piece> pieces_;
};

void ParsedText::addRun(std::u16string_view document, std::size_t begin, std::size_t end) {
    pieces_.push_back({text_.size(), begin});
    // A reference is at most some 32 units long: reading a bounded copy keeps a run of "&" without ";" linear.
    char16_t window[40];
    for (std::size_t i = begin; i < end;) {
        const char16_t c = document[i];
        if (c == u'&') {
            const std::size_t n = std::min<std::size_t>(end - i - 1, std::size(window) - 1);
            std::memcpy(window, document.data() + i + 1, n * sizeof(char16_t));
            window[n] = 0;
            int length = 0;
            const char16_t decoded = decodeEntityAt(window, &length, 0);
            if (decoded != 0 && length > 0) {
                text_.push_back(decoded);
                i += 1 + static_cast<std::size_t>(length);
                pieces_.push_back({text_.size(), i});
                continue;
            }
        }
        text_.push_back(c == 0 ? u' ' : c);
        ++i;
    }
    pieces_.push_back({text_.size(), end});
    text_.append(kRunEnd);
}

std::size_t ParsedText::documentOffset(std::size_t i) const {
    const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), i,
                                        [](std::size_t unit, const Piece& piece) { return unit < piece.at; });
    if (after == pieces_.begin()) return 0;
    const Piece& piece = *(after - 1);
    return piece.source + (i - piece.at);
}

bool isWordUnit(char16_t c) noexcept { return isCharAlpha(c) || charHasType(c, kCharTypeDigit) != 0; }

/// Where word stands in text at or after from: the first place not inside a longer word, else the first place.
std::size_t locateWord(std::u16string_view text, std::u16string_view word, std::size_t from) {
    std::size_t first = std::u16string_view::npos;
    for (std::size_t at = text.find(word, from); at != std::u16string_view::npos; at = text.find(word, at + 1)) {
        if (first == std::u16string_view::npos) first = at;
        if (at == 0 || !isWordUnit(text[at - 1])) return at;
    }
    return first == std::u16string_view::npos ? from : first;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    }
    return true;
}

bool onlyWhiteSpace(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return isSpaceChar(c); });
}

std::u16string quoted(const char16_t* lead, std::u16string_view word) {
    std::u16string text(lead);
    if (word.size() > kQuotedWordLimit) {
        text.append(word.substr(0, kQuotedWordLimit));
        text += u"...";
    } else {
        text.append(word);
    }
    text += u'"';
    return text;
}

/// Line starts of a document whose lines are joined by LF.
std::vector<std::size_t> lineStarts(std::u16string_view document) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = document.find(u'\n'); i != std::u16string_view::npos; i = document.find(u'\n', i + 1)) {
        starts.push_back(i + 1);
    }
    return starts;
}

}  // namespace

std::recursive_mutex& spellCallbackMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::optional<SpellReport> spellCheckDocument(std::u16string_view document, ZOLSpellCallback callback,
                                              bool lookForRepeats) {
    if (!callback) return std::nullopt;
    TextRuns runs;
    scanMarkup(document, runs);
    const std::vector<std::size_t> starts = lineStarts(document);

    ParsedText parsed(document.size());
    for (const TextRuns::Run& run : runs.runs) {
        const std::u16string_view runText = document.substr(run.begin, run.end - run.begin);
        if (!onlyWhiteSpace(runText)) parsed.addRun(document, run.begin, run.end);
    }
    const std::u16string_view text = parsed.text();

    SpellReport out;
    out.repeatedWords = lookForRepeats ? 0 : -1;
    std::unordered_map<std::u16string, bool> verdicts;  // word -> misspelled
    std::int32_t misspelledWords = 0;                   // distinct misspelled words
    static const std::int32_t kMisspellingId = messageIdForKey("SPELLING_POSSIBLE_MISSPELLING");
    static const std::int32_t kRepeatedId = messageIdForKey("SPELLING_REPEATED_WORD");
    const auto addMessage = [&](const char16_t* lead, std::u16string_view word, std::size_t at, std::int32_t id) {
        CheckMessage m;
        m.type = ZOLENGINE_MESSAGE_WARNING;
        m.id = id;
        m.text = SharedText(quoted(lead, word));
        const std::size_t offset = parsed.documentOffset(at);
        const std::size_t line = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                                          starts.begin());
        m.line = static_cast<std::int32_t>(line);
        m.character = static_cast<std::int32_t>(offset - starts[line - 1] + 1);
        m.span = static_cast<std::int32_t>(parsed.documentOffset(at + word.size()) - offset);
        out.report.messages.push_back(std::move(m));
    };

    std::lock_guard lock(spellCallbackMutex());
    ParserGuard guard(callback);
    if (text.empty()) return out;
    if (callback(parsed.text().c_str(), kStartParsingAndCount) == kParserMissing) return std::nullopt;
    std::u16string word;
    std::u16string previous;
    std::size_t cursor = 0;
    std::size_t previousEnd = std::u16string::npos;
    for (;;) {
        // A null answer: no parser any more, so nothing more can be walked.
        const std::intptr_t answer = callback(nullptr, ZOLENGINE_SPELL_NEXT_WORD);
        if (answer == 0) break;
        const auto* next = reinterpret_cast<const char16_t*>(answer);
        if (*next == 0) break;
        word.assign(next);  // the host's text lasts only until its next word
        const std::intptr_t nonLetters = callback(nullptr, ZOLENGINE_SPELL_NON_LETTER_COUNT);
        const std::intptr_t joiners = callback(nullptr, ZOLENGINE_SPELL_PREVIOUS_JOINER_COUNT);
        const std::size_t at = locateWord(text, word, cursor);
        const std::size_t end = std::min(at + word.size(), text.size());

        // The host is asked once per distinct word of a job: a page repeats its words, and the answer for a
        // word does not change while the job holds the spelling mutex.
        auto [verdict, added] = verdicts.try_emplace(word, false);
        if (added) {
            verdict->second = callback(word.c_str(), ZOLENGINE_SPELL_WORD_ACCEPTABLE) == 0 &&
                              callback(word.c_str(), ZOLENGINE_SPELL_IGNORE_AFTER_CHECK) == 0;
        }
        if (verdict->second) {
            if (added) ++misspelledWords;
            addMessage(kMisspellingText, word, at, kMisspellingId);
        }
        if (lookForRepeats && previousEnd != std::u16string::npos && nonLetters == 0 && joiners == 0 &&
            previousEnd <= at && equalsIgnoringCase(previous, word) &&
            onlyWhiteSpace(text.substr(previousEnd, at - previousEnd))) {
            ++out.repeatedWords;
            addMessage(kRepeatedWordText, word, at, kRepeatedId);
        }
        previous.swap(word);
        previousEnd = end;
        cursor = end;
    }
    out.misspellings = misspelledWords;
    return out;
}

std::shared_ptr<Result> runSpellJob(Configuration& configuration, const JobRequest& request) {
    const ZOLSpellCallback callback = EngineGlobal::instance().spellCallback();
    if (!callback) throw Exception(u"No spell checker is available to the engine.");
    // The settings are taken once, before the host is called: what changes during the run waits for the next.
    const std::shared_ptr<const RunSettings> held = configuration.runSettings();
    const bool lookForRepeats =
        configuration.flag(ZOLENGINE_OPTION_SPELLING_OPTIONS, ZOLENGINE_SPELLING_REPEATED_WORDS) == 1;
    heldSettingsReached();
    std::optional<SpellReport> found = spellCheckDocument(utf16FromUtf8(request.text), callback, lookForRepeats);
    if (!found) throw Exception(u"The spell checker could not parse the document.");
    // The message-ID settings hold for spelling messages as for every other message.
    applyMessageFilters(found->report.messages, *held);
    auto result = std::make_shared<JobResult>();
    result->adopt(std::move(found->report), request.location);
    result->setCount(ZOLENGINE_RESULT_MISSPELLINGS, found->misspellings);
    result->setCount(ZOLENGINE_RESULT_REPEATED_WORDS, found->repeatedWords);
    return result;
}

std::int32_t showSpellingOptions() {
    const ZOLSpellCallback callback = EngineGlobal::instance().spellCallback();
    if (!callback) return -1;
    // A spell check running on another thread (a batch job's) holds the callback for its whole document: the
    // window that asks never waits for it.
    std::unique_lock lock(spellCallbackMutex(), std::try_to_lock);
    if (!lock.owns_lock()) return ZOLENGINE_SPELLING_BUSY;
    callback(nullptr, ZOLENGINE_SPELL_SETUP_DIALOG);
    return 0;
}

}  // namespace engine
