// spellcheck.cpp - the spell-check job: text runs, the host's word parser and word tests, and the messages.
//
// The host's parser hands back words, not places, so each word is found again in the run it came from, from the
// end of the word before it on: the parser gives the words in text order and what lies between two words is not
// word characters. A run's character references are decoded before the host sees it (so "caf&eacute;" is one
// word), and each unit of the decoded run remembers where it came from in the document.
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
#include "platform/base/charclass.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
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

/// One run as the host sees it: references decoded, NUL as a space (the host reads up to the first NUL), and
/// for each unit its place in the document.
struct DecodedRun {
    std::u16string text;
    std::vector<std::size_t> source;  ///< empty when no reference was decoded: then unit i is at base + i
    std::size_t base = 0;
    std::size_t end = 0;  ///< the run's end in the document

    std::size_t documentOffset(std::size_t i) const { return source.empty() ? base + i : (i < source.size() ? source[i] : end); }
};

void decodeRun(std::u16string_view document, std::size_t begin, std::size_t end, DecodedRun& run) {
    run.text.assign(document.substr(begin, end - begin));
    run.source.clear();
    run.base = begin;
    run.end = end;
    std::replace(run.text.begin(), run.text.end(), u'\0', u' ');
    if (run.text.find(u'&') == std::u16string::npos) return;
    std::u16string decoded;
    decoded.reserve(run.text.size());
    run.source.reserve(run.text.size());
    // A reference is at most some 32 units long: reading a bounded copy keeps a run of "&" without ";" linear.
    char16_t window[40];
    for (std::size_t i = 0; i < run.text.size();) {
        if (run.text[i] == u'&') {
            const std::size_t n = std::min<std::size_t>(run.text.size() - i - 1, std::size(window) - 1);
            std::memcpy(window, run.text.data() + i + 1, n * sizeof(char16_t));
            window[n] = 0;
            int length = 0;
            const char16_t c = decodeEntityAt(window, &length, 0);
            if (c != 0 && length > 0) {
                decoded.push_back(c);
                run.source.push_back(begin + i);
                i += 1 + static_cast<std::size_t>(length);
                continue;
            }
        }
        decoded.push_back(run.text[i]);
        run.source.push_back(begin + i);
        ++i;
    }
    run.text = std::move(decoded);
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

    SpellReport out;
    out.repeatedWords = lookForRepeats ? 0 : -1;
    std::unordered_set<std::u16string> misspelled;
    const auto addMessage = [&](const char16_t* lead, std::u16string_view word, const DecodedRun& run,
                                std::size_t at, const char* key) {
        CheckMessage m;
        m.type = ZOLENGINE_MESSAGE_WARNING;
        m.id = messageIdForKey(key);
        m.text = quoted(lead, word);
        const std::size_t offset = run.documentOffset(at);
        const std::size_t line = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                                          starts.begin());
        m.line = static_cast<std::int32_t>(line);
        m.character = static_cast<std::int32_t>(offset - starts[line - 1] + 1);
        m.span = static_cast<std::int32_t>(run.documentOffset(at + word.size()) - offset);
        out.report.messages.push_back(std::move(m));
    };

    std::lock_guard lock(spellCallbackMutex());
    ParserGuard guard(callback);
    DecodedRun run;
    std::u16string word;
    std::u16string previous;
    bool parsing = true;
    for (std::size_t r = 0; r < runs.runs.size() && parsing; ++r) {
        decodeRun(document, runs.runs[r].begin, runs.runs[r].end, run);
        if (onlyWhiteSpace(run.text)) continue;
        if (callback(run.text.c_str(), kStartParsingAndCount) == kParserMissing) return std::nullopt;
        std::size_t cursor = 0;
        std::size_t previousEnd = std::u16string::npos;
        for (;;) {
            const std::intptr_t answer = callback(nullptr, ZOLENGINE_SPELL_NEXT_WORD);
            if (answer == 0) {
                parsing = false;  // no parser any more: nothing more can be walked
                break;
            }
            const auto* text = reinterpret_cast<const char16_t*>(answer);
            if (*text == 0) break;
            word.assign(text);  // the host's text lasts only until its next word
            const std::intptr_t nonLetters = callback(nullptr, ZOLENGINE_SPELL_NON_LETTER_COUNT);
            const std::intptr_t joiners = callback(nullptr, ZOLENGINE_SPELL_PREVIOUS_JOINER_COUNT);
            const std::size_t at = locateWord(run.text, word, cursor);
            const std::size_t end = std::min(at + word.size(), run.text.size());

            if (callback(word.c_str(), ZOLENGINE_SPELL_WORD_ACCEPTABLE) == 0 &&
                callback(word.c_str(), ZOLENGINE_SPELL_IGNORE_AFTER_CHECK) == 0) {
                misspelled.insert(word);
                addMessage(kMisspellingText, word, run, at, "SPELLING_POSSIBLE_MISSPELLING");
            }
            if (lookForRepeats && previousEnd != std::u16string::npos && nonLetters == 0 && joiners == 0 &&
                previousEnd <= at && equalsIgnoringCase(previous, word) &&
                onlyWhiteSpace(std::u16string_view(run.text).substr(previousEnd, at - previousEnd))) {
                ++out.repeatedWords;
                addMessage(kRepeatedWordText, word, run, at, "SPELLING_REPEATED_WORD");
            }
            previous.swap(word);
            previousEnd = end;
            cursor = end;
        }
    }
    out.misspellings = static_cast<std::int32_t>(misspelled.size());
    return out;
}

std::shared_ptr<Result> runSpellJob(Configuration& configuration, const JobRequest& request) {
    const ZOLSpellCallback callback = EngineGlobal::instance().spellCallback();
    if (!callback) throw Exception(u"No spell checker is available to the engine.");
    const bool lookForRepeats =
        configuration.flag(ZOLENGINE_OPTION_SPELLING_OPTIONS, ZOLENGINE_SPELLING_REPEATED_WORDS) == 1;
    std::optional<SpellReport> found = spellCheckDocument(utf16FromUtf8(request.text), callback, lookForRepeats);
    if (!found) throw Exception(u"The spell checker could not parse the document.");
    auto result = std::make_shared<JobResult>();
    result->adopt(std::move(found->report), request.location);
    result->setCount(ZOLENGINE_RESULT_MISSPELLINGS, found->misspellings);
    result->setCount(ZOLENGINE_RESULT_REPEATED_WORDS, found->repeatedWords);
    return result;
}

std::int32_t showSpellingOptions() {
    const ZOLSpellCallback callback = EngineGlobal::instance().spellCallback();
    if (!callback) return -1;
    std::lock_guard lock(spellCallbackMutex());
    callback(nullptr, ZOLENGINE_SPELL_SETUP_DIALOG);
    return 0;
}

}  // namespace engine
