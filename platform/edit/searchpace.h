// searchpace.h - the budget of one find or replace operation: how long its pattern may run, the window with Cancel
// of a long search, and the measure of the work its pattern runs did.
//
// The view operations (searchFirst, searchNext, replaceNext, replaceAll) each run under a SearchPace of their own;
// while one exists, the text finders of the thread charge their pattern runs to it. Only the time inside the
// pattern library counts, not the questions of a confirmed replacement.
#pragma once

#include "core/exception.h"
#include "core/regexpace.h"

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NestedWaitGuard;
class QDialog;

/// How long the pattern of one search operation may run, and the clock that measures it.
struct EditSearchLimits {
    static constexpr std::int64_t kDefaultBudgetMs = 5000;
    /// A search running this long shows a window with Cancel; events are handled every kPollMs from then on.
    static constexpr std::int64_t kProgressAfterMs = 500;
    static constexpr std::int64_t kPollMs = 100;

    std::int64_t budgetMs = kDefaultBudgetMs;
    std::function<std::uint64_t()> clock;   ///< milliseconds; empty: the system's tick count
};

/// The limits every search operation of the process uses: the program sets the budget from its settings, a test
/// the clock.
EditSearchLimits& editSearchLimits() noexcept;

/// The user cancelled a long search in its window.
class ESearchCancelled : public Exception {
public:
    using Exception::Exception;
    const char16_t* className() const noexcept override { return u"ESearchCancelled"; }
};

/// The budget of one search operation. Over budget, or at the pattern library's limit, a finder's search throws
/// ERegularExpressionError "The pattern is too costly for this document: ..."; after Cancel, ESearchCancelled.
/// Once the pattern has run kProgressAfterMs, an application-modal window with Cancel shows through the
/// modal-reply layer (so the document cannot change under the search, and a test answers it by script) and
/// events are handled every kPollMs under the guarded-wait rules (no queued commands, idle calls, held timers or
/// close meanwhile). Main thread only for the window; elsewhere only the budget counts.
class SearchPace final : public RegexPace {
public:
    /// Starts the budget; the calling thread's finders charge this pace until it ends (an inner one takes over).
    SearchPace();
    ~SearchPace() override;
    SearchPace(const SearchPace&) = delete;
    SearchPace& operator=(const SearchPace&) = delete;

    /// The pace of the operation running on the calling thread; null when none.
    static SearchPace* current() noexcept;

    /// The units the pattern runs went over: from each run's start to the end of its match, or to its limit when it
    /// found none. A measure of the work done, independent of the machine's speed.
    std::size_t searchedUnits() const noexcept { return searchedUnits_; }

    /// For the finder: a pattern run begins (the clock starts) and ends (its time and units are charged); the text
    /// that says why a stopped run stopped.
    void enter() noexcept;
    void leave(std::size_t units) noexcept;
    bool cancelled() const noexcept { return cancelled_; }
    std::u16string tooCostlyText() const;
    /// The text of a pattern run that reached the pattern library's own limit at one start position.
    static constexpr const char16_t* kLimitReachedText =
        u"The pattern is too costly for this document: the search was stopped at the pattern library's limit.";

    bool goOn() noexcept override;

private:
    std::uint64_t now() const noexcept;
    void charge() noexcept;
    void poll() noexcept;
    void showWindow();

    const EditSearchLimits& limits_;
    SearchPace* previous_;
    std::uint64_t last_ = 0;
    std::int64_t spent_ = 0;
    std::int64_t nextPoll_ = EditSearchLimits::kProgressAfterMs;
    std::size_t searchedUnits_ = 0;
    bool cancelled_ = false;
    std::unique_ptr<NestedWaitGuard> wait_;   ///< opened with the window, ended after it has gone
    QPointer<QDialog> window_;                ///< its owner may go while events are handled
};
