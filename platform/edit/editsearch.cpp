// editsearch.cpp - the text finder and the search operations on a view.
//
// A view keeps its search arguments in a small child object, so they live and die with the view. Replace All
// reads the text once, finds every match, and has the document write each match's new text in its place inside
// one compound edit (one undo step). Only the matches are written: a span from the first change to the last
// written whole would take the lines between along, and with them their marks and line colours.
#include "platform/edit/editsearch.h"

#include "core/char16.h"
#include "platform/base/charclass.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/searchpace.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/modalreply.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

namespace {

using Opt = TLMDEditSearchDlgOptions;

// The view's search record, a child of the view.
class ViewSearchHolder : public QObject {
public:
    explicit ViewSearchHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("zolViewSearch")); }
    EditViewSearch search;
};

bool viewIsReadOnly(const EditView& view) {
    return view.isReadOnly() || !view.editDocument() || view.editDocument()->isReadOnly();
}

void selectMatch(EditView& view, const RegexMatch& match, bool backward) {
    const auto start = static_cast<std::int32_t>(match.start);
    const auto end = static_cast<std::int32_t>(match.end);
    if (backward) view.setSelectionOffsets(end, start);
    else view.setSelectionOffsets(start, end);
    view.ensureOffsetVisible(start);
    view.scrollCaretIntoView();
}

// Runs f, turning a pattern library failure into a kFailed result and a cancelled search into kCancelled.
template <typename F>
EditSearchResult guarded(F&& f) {
    try {
        return f();
    } catch (const ESearchCancelled&) {
        return {EditSearchResult::kCancelled, 0, {}};
    } catch (const ERegularExpressionError& e) {
        EditSearchResult failed;
        failed.outcome = EditSearchResult::kFailed;
        failed.error = e.message();
        return failed;
    }
}

// One run of the pattern from from, charged to the operation's pace when one runs: its stop becomes the error or
// the cancel the finder throws.
bool pacedNext(Regex& regex, const RegexSubject& subject, std::size_t from, std::size_t limit, bool notEmpty,
               RegexMatch& match) {
    SearchPace* pace = SearchPace::current();
    if (!pace) return regex.next(subject, from, notEmpty, match);
    const RegexPaceScope scope(pace);
    pace->enter();
    bool found = false;
    try {
        found = regex.next(subject, from, notEmpty, match);
    } catch (const ERegexStopped&) {
        pace->leave(0);
        if (pace->cancelled()) throw ESearchCancelled(u"The search was cancelled.");
        throw ERegularExpressionError(pace->tooCostlyText());
    } catch (const ERegexLimitReached&) {
        // The library's own step limit at one start position: as costly as a run over budget, and said so.
        pace->leave(0);
        throw ERegularExpressionError(SearchPace::kLimitReachedText);
    }
    pace->leave((found ? std::max(match.end, from) : std::max(limit, from)) - from);
    return found;
}

EditSearchResult findFrom(EditView& view, const EditSearchArgs& args, std::size_t from, std::size_t notEmptyAt) {
    EditDocument* document = view.editDocument();
    if (!document || args.text.empty()) return {};
    TextFinder finder(args);
    const std::u16string text = document->text();
    finder.setText(text);
    const bool backward = args.direction == Opt::kBackward;
    std::optional<RegexMatch> match =
        backward ? finder.backward(std::min(from, text.size()), 0) : finder.forward(from, text.size(), notEmptyAt);
    if (!match) return {};
    selectMatch(view, *match, backward);
    EditSearchResult found;
    found.outcome = EditSearchResult::kFound;
    return found;
}

std::size_t selectionLow(const EditView& view) {
    return static_cast<std::size_t>(std::max(0, std::min(view.caretOffset(), view.anchorOffset())));
}

std::size_t selectionHigh(const EditView& view) {
    return static_cast<std::size_t>(std::max(0, std::max(view.caretOffset(), view.anchorOffset())));
}

// Where the next search of the view starts: behind the selection going forward, before it going backward. An
// empty selection that is an empty match must not be found again.
EditSearchResult continueSearch(EditView& view, const EditSearchArgs& args) {
    const bool backward = args.direction == Opt::kBackward;
    const std::size_t low = selectionLow(view);
    const std::size_t high = selectionHigh(view);
    return findFrom(view, args, backward ? low : high, low == high ? high : SIZE_MAX);
}

}  // namespace

// ---- the pace of an operation ---------------------------------------------------------------------------------

namespace {

thread_local SearchPace* paceInForce = nullptr;

}  // namespace

EditSearchLimits& editSearchLimits() noexcept {
    static EditSearchLimits limits;
    return limits;
}

SearchPace::SearchPace() : limits_(editSearchLimits()), previous_(paceInForce) { paceInForce = this; }

SearchPace::~SearchPace() {
    paceInForce = previous_;
    delete window_.data();   // before the wait guard ends
}

SearchPace* SearchPace::current() noexcept { return paceInForce; }

void SearchPace::enter() noexcept { last_ = now(); }

void SearchPace::leave(std::size_t units) noexcept {
    charge();
    searchedUnits_ += units;
}

bool SearchPace::goOn() noexcept {
    charge();
    if (cancelled_ || spent_ >= limits_.budgetMs) return false;
    if (spent_ >= nextPoll_) {
        nextPoll_ = spent_ + EditSearchLimits::kPollMs;
        poll();
    }
    return !cancelled_;
}

std::u16string SearchPace::tooCostlyText() const {
    const std::int64_t seconds = (limits_.budgetMs + 999) / 1000;
    return u"The pattern is too costly for this document: the search was stopped after " +
           utf8ToUtf16(std::to_string(seconds)) + (seconds == 1 ? u" second." : u" seconds.");
}

std::uint64_t SearchPace::now() const noexcept {
    if (!limits_.clock) return getTickCount64();
    try {
        return limits_.clock();
    } catch (...) {
        return last_;
    }
}

void SearchPace::charge() noexcept {
    const std::uint64_t t = now();
    if (t > last_) spent_ += static_cast<std::int64_t>(t - last_);
    last_ = t;
}

// Runs inside the pattern library's callback: nothing may escape.
void SearchPace::poll() noexcept {
    if (spent_ < EditSearchLimits::kProgressAfterMs) return;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    try {
        if (!wait_) showWindow();
        else if (!window_) cancelled_ = true;   // its owner went: nobody can see the search any more
        if (!cancelled_) QCoreApplication::processEvents(QEventLoop::AllEvents);
    } catch (...) {
        cancelled_ = true;   // a search that cannot show its Cancel does not go on unseen
    }
}

void SearchPace::showWindow() {
    wait_ = std::make_unique<NestedWaitGuard>();
    window_ = new QDialog(QApplication::activeWindow());
    window_->setObjectName(QStringLiteral("zolSearchProgress"));
    window_->setWindowTitle(QStringLiteral("Searching"));
    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(new QLabel(QStringLiteral("Searching the document..."), window_));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), window_);
    cancel->setObjectName(QStringLiteral("zolSearchCancel"));
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, window_, [this] { cancelled_ = true; });
    QObject::connect(window_, &QDialog::rejected, window_, [this] { cancelled_ = true; });
    ModalDialogRecord record;
    record.kind = ModalKind::Progress;
    record.caption = u"Searching";
    record.text = u"Searching the document...";
    record.buttons.push_back({QDialog::Rejected, u"Cancel"});
    if (!ModalReplyLayer::show(*window_, record)) cancelled_ = true;
}

void addToSearchHistory(std::vector<std::u16string>& history, std::u16string_view text) {
    if (text.empty()) return;
    const auto old = std::find(history.begin(), history.end(), text);
    if (old != history.end()) history.erase(old);
    history.insert(history.begin(), std::u16string(text));
}

bool isSearchWordChar(char16_t c) noexcept {
    return c == u'_' || charHasType(c, kCharTypeAlpha | kCharTypeDigit) != 0;
}

// ---- the finder -----------------------------------------------------------------------------------------------

TextFinder::TextFinder(const EditSearchArgs& args) : args_(args) {
    const bool caseSensitive = args.options & Opt::kCaseSensitive;
    if (args.options & Opt::kRegularExpression) {
        // A pattern of its own, not the thread's cached one: a long search handles events, and a search run
        // meanwhile must not reuse the same match buffers.
        regex_ = std::make_shared<Regex>(args.text, (caseSensitive ? 0 : Regex::kCaseless) | kRegexPaced);
        if (args.options & Opt::kSubstitution) {
            replacement_ = std::make_unique<RegexReplacement>(
                args.replacement, [this](std::u16string_view name) { return regex_->groupNumber(name); });
            if (replacement_->refersBeyond(regex_->captureCount()))
                throw ERegularExpressionError(u"The replacement names a group that the pattern does not have.");
        }
        return;
    }
    folded_ = args.text;
    if (!caseSensitive)
        for (char16_t& c : folded_) c = char16ToLower(c);
}

void TextFinder::setText(std::u16string_view text) {
    text_ = text;
    grouped_.reset();
    if (regex_) subject_ = std::make_unique<RegexSubject>(text);
}

bool TextFinder::acceptable(std::size_t start, std::size_t end) const noexcept {
    const auto splitsPair = [this](std::size_t i) {
        return i > 0 && isSurrogatePairAt(text_, i - 1);
    };
    if (splitsPair(start) || splitsPair(end)) return false;
    if (!(args_.options & Opt::kWholeWords)) return true;
    if (start > 0 && isSearchWordChar(text_[start - 1])) return false;
    return end >= text_.size() || !isSearchWordChar(text_[end]);
}

bool TextFinder::plainMatchAt(std::size_t at) const noexcept {
    if (at + folded_.size() > text_.size()) return false;
    if (args_.options & Opt::kCaseSensitive) return text_.compare(at, folded_.size(), folded_) == 0;
    for (std::size_t i = 0; i < folded_.size(); ++i)
        if (char16ToLower(text_[at + i]) != folded_[i]) return false;
    return true;
}

std::optional<RegexMatch> TextFinder::plainForward(std::size_t from, std::size_t limit) const {
    if (folded_.empty() || folded_.size() > limit) return std::nullopt;
    const std::size_t last = limit - folded_.size();
    const bool caseSensitive = args_.options & Opt::kCaseSensitive;
    const char16_t first = folded_.front();
    for (std::size_t at = from; at <= last; ++at) {
        if (caseSensitive) {
            // The standard search finds the candidates: it is the fast path for the common case.
            at = text_.substr(0, limit).find(folded_, at);
            if (at == std::u16string_view::npos) return std::nullopt;
        } else if (char16ToLower(text_[at]) != first || !plainMatchAt(at)) {
            continue;
        }
        if (acceptable(at, at + folded_.size())) return RegexMatch{at, at + folded_.size()};
    }
    return std::nullopt;
}

std::optional<RegexMatch> TextFinder::forward(std::size_t from, std::size_t limit, std::size_t notEmptyAt) {
    limit = std::min(limit, text_.size());
    if (from > limit) return std::nullopt;
    if (!regex_) return plainForward(from, limit);
    RegexMatch match;
    bool notEmpty = from == notEmptyAt;
    grouped_.reset();
    while (from <= limit && pacedNext(*regex_, *subject_, from, limit, notEmpty, match)) {
        if (match.start > limit || match.end > limit) return std::nullopt;
        if (acceptable(match.start, match.end)) {
            grouped_ = match;
            return match;
        }
        // Not a whole word. Every start up to the end of the word that holds the match's start has a word
        // character before it and would be refused too, so the search goes on behind that word: each
        // character is passed a bounded number of times, where going on one character later rescans the rest
        // of the word at every step.
        std::size_t wordEnd = match.start;
        while (wordEnd < text_.size() && isSearchWordChar(text_[wordEnd])) ++wordEnd;
        if (wordEnd >= text_.size()) return std::nullopt;
        from = wordEnd + 1;
        notEmpty = false;
    }
    return std::nullopt;
}

std::optional<RegexMatch> TextFinder::backward(std::size_t before, std::size_t low) {
    before = std::min(before, text_.size());
    if (!regex_) {
        if (folded_.empty() || folded_.size() > before) return std::nullopt;
        for (std::size_t at = before - folded_.size() + 1; at-- > low;)
            if (plainMatchAt(at) && acceptable(at, at + folded_.size())) return RegexMatch{at, at + folded_.size()};
        return std::nullopt;
    }
    // Patterns only run forward: the last match before the limit wins. An empty match right at before is the
    // spot the search came from, so it does not count.
    std::optional<RegexMatch> last;
    std::size_t from = low;
    std::size_t notEmptyAt = SIZE_MAX;
    while (std::optional<RegexMatch> match = forward(from, before, notEmptyAt)) {
        if (!(match->start == before && match->end == before)) last = match;
        if (match->end == match->start) {
            from = match->end;
            notEmptyAt = match->end;
        } else {
            from = match->end;
            notEmptyAt = SIZE_MAX;
        }
    }
    return last;
}

void TextFinder::appendReplacement(const RegexMatch& match, std::u16string& out) {
    if (!replacement_) {
        out += args_.replacement;
        return;
    }
    if (!grouped_ || grouped_->start != match.start || grouped_->end != match.end) {
        // The pattern's groups belong to a later search (a backward search looks past its result): match again
        // at the match's own start.
        RegexMatch again;
        if (!regex_->next(*subject_, match.start, /*notEmptyAtFrom=*/false, again) || again.start != match.start)
            return;
        grouped_ = again;
    }
    replacement_->expand(text_, regex_->groups(), regex_->groupPairs(), out);
}

std::vector<TextReplacement> TextFinder::replacements(std::size_t begin, std::size_t end,
                                                      const std::function<bool(const RegexMatch&, bool& stop)>& ask) {
    end = std::min(end, text_.size());
    std::vector<TextReplacement> found;
    std::size_t from = begin;
    std::size_t notEmptyAt = SIZE_MAX;
    bool stop = false;
    while (!stop) {
        const std::optional<RegexMatch> match = forward(from, end, notEmptyAt);
        if (!match) break;
        if (!ask || ask(*match, stop)) {
            TextReplacement& replacement = found.emplace_back();
            replacement.offset = static_cast<std::int32_t>(match->start);
            replacement.count = static_cast<std::int32_t>(match->end - match->start);
            appendReplacement(*match, replacement.text);
        }
        from = match->end;
        notEmptyAt = match->start == match->end ? match->end : SIZE_MAX;
    }
    return found;
}

// ---- the view operations --------------------------------------------------------------------------------------

EditViewSearch& viewSearch(EditView& view) {
    auto* holder = view.findChild<ViewSearchHolder*>(QStringLiteral("zolViewSearch"), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new ViewSearchHolder(&view);   // owned by the view
    return holder->search;
}

EditSearchResult searchFirst(EditView& view, const EditSearchArgs& args) {
    SearchPace pace;   // the operation's budget, charged by the finders it runs
    EditViewSearch& search = viewSearch(view);
    search.args = args;
    search.state = EditSearchState::Searching;
    return guarded([&] {
        if (args.start == Opt::kFromTextStart) {
            const std::size_t from = args.direction == Opt::kBackward ? SIZE_MAX : 0;
            return findFrom(view, args, from, SIZE_MAX);
        }
        return continueSearch(view, args);
    });
}

EditSearchResult searchNext(EditView& view) {
    SearchPace pace;   // the operation's budget, charged by the finders it runs
    const EditSearchArgs args = viewSearch(view).args;
    return guarded([&] { return continueSearch(view, args); });
}

EditSearchResult replaceNext(EditView& view, const ReplaceConfirmFn& confirm) {
    SearchPace pace;   // the operation's budget, charged by the finders it runs
    EditViewSearch& search = viewSearch(view);
    search.state = EditSearchState::Replacing;
    const EditSearchArgs args = search.args;
    EditDocument* document = view.editDocument();
    if (!document || args.text.empty()) return {};
    if (viewIsReadOnly(view)) return {EditSearchResult::kReadOnly, 0, {}};
    return guarded([&]() -> EditSearchResult {
        const bool backward = args.direction == Opt::kBackward;
        TextFinder finder(args);
        std::u16string text = document->text();
        finder.setText(text);
        // A selected match counts: the search starts at the selection's near end.
        const std::optional<RegexMatch> match =
            backward ? finder.backward(selectionHigh(view), 0) : finder.forward(selectionLow(view), text.size());
        if (!match) return {};
        EditSearchResult result;
        result.outcome = EditSearchResult::kFound;
        selectMatch(view, *match, backward);
        const ReplaceConfirm answer =
            (args.options & Opt::kConfirm) && confirm ? confirm(view) : ReplaceConfirm::Yes;
        if (answer == ReplaceConfirm::Cancel || view.editDocument() != document)
            return {EditSearchResult::kCancelled, 0, {}};
        std::size_t from = backward ? match->start : match->end;
        std::size_t notEmptyAt = match->start == match->end ? match->end : SIZE_MAX;
        if (answer != ReplaceConfirm::No) {
            std::u16string replacement;
            finder.appendReplacement(*match, replacement);
            {
                UndoGroup group(*document);
                document->deleteText(static_cast<std::int32_t>(match->start),
                                     static_cast<std::int32_t>(match->end - match->start));
                document->insertText(static_cast<std::int32_t>(match->start), replacement);
            }
            result.replacements = 1;
            const std::size_t end = match->start + replacement.size();
            view.setSelectionOffsets(static_cast<std::int32_t>(end), static_cast<std::int32_t>(end));
            text = document->text();
            finder.setText(text);
            if (!backward) from = end;
            notEmptyAt = match->start == match->end ? end : SIZE_MAX;
        }
        // The next match is selected, ready for the next replacement.
        const std::optional<RegexMatch> next =
            backward ? finder.backward(from, 0) : finder.forward(from, text.size(), notEmptyAt);
        if (next) selectMatch(view, *next, backward);
        return result;
    });
}

EditSearchResult replaceAll(EditView& view, const EditSearchArgs& args, const ReplaceConfirmFn& confirm) {
    SearchPace pace;   // the operation's budget, charged by the finders it runs
    EditViewSearch& search = viewSearch(view);
    search.args = args;
    search.state = EditSearchState::Replacing;
    EditDocument* document = view.editDocument();
    if (!document || args.text.empty()) return {};
    if (viewIsReadOnly(view)) return {EditSearchResult::kReadOnly, 0, {}};
    return guarded([&]() -> EditSearchResult {
        TextFinder finder(args);
        const std::uint64_t revision = document->textRevision();
        const std::u16string text = document->text();
        finder.setText(text);
        std::size_t begin = 0;
        std::size_t end = text.size();
        if (args.bounds == Opt::kBoundsSelection) {
            begin = selectionLow(view);
            end = std::min(selectionHigh(view), text.size());
        } else if (args.start == Opt::kFromCaret) {
            // Forward from the caret to the end, or backward from it to the start.
            if (args.direction == Opt::kBackward) end = selectionHigh(view);
            else begin = selectionLow(view);
        }
        bool cancelled = false;
        bool all = false;
        std::function<bool(const RegexMatch&, bool&)> ask;
        if ((args.options & Opt::kConfirm) && confirm) {
            ask = [&](const RegexMatch& match, bool& stop) {
                if (all) return true;
                selectMatch(view, match, /*backward=*/false);
                switch (confirm(view)) {
                case ReplaceConfirm::Yes: return true;
                case ReplaceConfirm::No: return false;
                case ReplaceConfirm::All: all = true; return true;
                case ReplaceConfirm::Cancel: break;
                }
                cancelled = true;
                stop = true;
                return false;
            };
        }
        std::vector<TextReplacement> found = finder.replacements(begin, end, ask);
        // A question runs a modal loop: the view may have been given another document meanwhile, or its text changed.
        if (view.editDocument() != document || document->textRevision() != revision)
            return {EditSearchResult::kCancelled, 0, {}};
        EditSearchResult result;
        result.replacements = static_cast<std::int32_t>(found.size());
        result.outcome = cancelled ? EditSearchResult::kCancelled
                         : !found.empty() ? EditSearchResult::kFound : EditSearchResult::kNotFound;
        if (found.empty()) return result;
        // A match replaced by itself is not written: a page whose replacements change nothing stays unmodified.
        std::vector<TextReplacement> changes;
        std::int64_t grown = 0;
        for (TextReplacement& replacement : found) {
            const std::u16string_view old = std::u16string_view(text).substr(static_cast<std::size_t>(replacement.offset),
                                                                             static_cast<std::size_t>(replacement.count));
            if (old == replacement.text) continue;
            grown += static_cast<std::int64_t>(replacement.text.size()) - replacement.count;
            changes.push_back(std::move(replacement));
        }
        const bool written = document->replaceRanges(changes);
        assert(written && "the matches lie in order inside the text they were found in");
        (void)written;
        const auto caret = static_cast<std::int32_t>(static_cast<std::int64_t>(std::min(end, text.size())) + grown);
        view.setSelectionOffsets(caret, caret);
        return result;
    });
}
