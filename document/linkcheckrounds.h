// linkcheckrounds.h - LinkCheckRounds, the editor's side of the engine's link-check rounds: the round it started
// last (its page, its number, whether closing the page stopped it) and what a closing page takes back from the
// checker's queue.
//
// The engine checks links on its own threads. It learns where to report from the job's first two lines: the
// message window's engine id and the message number, which is the round's own number. Its "-LinkCheckMessage N"
// notices come back with that number, which tells a late notice of an earlier round from the last round's own:
// the engine's thread count reads 0 before a round's end notice has come, so a check started meanwhile begins
// the next round. Main thread only.
#pragma once

#include "document/documentref.h"

#include <cstdint>

class QWidget;

class LinkCheckRounds {
public:
    /// Starts a round over the links submitted so far, for document: a link-check job whose first line is
    /// messageWindow (where the notices go: the message window's engine id, 0 nowhere) and whose second is the
    /// round's number, run over owner's window. True when the engine runs it (the job is then the engine's); false
    /// when a step failed, with the job freed and the last round left as it was.
    bool start(fileinfoclass& document, QWidget* owner, std::intptr_t messageWindow);
    /// For document, about to close (documents: the open documents). The round started for it is stopped, which
    /// empties the checker's whole queue, so every page's links are handed over again at its next check; its
    /// notices show nothing more. Otherwise document's claims on links still waiting in the queue, from every
    /// round it was checked in, are taken back: a link no other page claims leaves the queue, the other pages'
    /// claims on the same addresses stay.
    void stopFor(const fileinfoclass& document, PointerArrayManagerT<fileinfoclass>* documents);
    /// Whether a "-LinkCheckMessage" notice of round (0: one without a number) shows its text: not for an earlier
    /// round's notice, and not for a round stopped because its page closed. The end notice (roundEnds) of the last
    /// round forgets it.
    bool noticeWanted(bool roundEnds, std::int32_t round);
    /// The last round's number until its end notice; 0 when none runs.
    std::int32_t number() const noexcept { return number_; }

private:
    DocumentRef document_;     ///< the page of the last round
    bool stopped_ = false;     ///< closing that page stopped it
    std::int32_t number_ = 0;  ///< 0: none
    std::int32_t started_ = 0;  ///< the number of the last round started; each round gets the next
};
