// batchundolog.cpp - the records of an edit document's batch replacements, each kept while its undo step can still be
// undone or redone.
#include "platform/edit/batchundolog.h"

#include <Qsci/qsciscintilla.h>

#include <cassert>
#include <utility>

void BatchUndoLog::prepare() {
    assert(!opened_ && !replayOpen_ && "a batch is recorded outside another batch and outside a replay");
    // Room first, so a failure drops nothing.
    records_.reserve(done_ + 1);
    dropRedoable();
}

void BatchUndoLog::open(QsciScintilla& editor) {
    assert(!opened_ && "batches are not nested");
    assert(records_.size() < records_.capacity() && "room made by prepare");
    opened_ = true;
    editor.SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, static_cast<unsigned long>(nextToken_), 0L);
}

const BatchUndoLog::Batch& BatchUndoLog::close(QsciScintilla& editor, Batch batch) noexcept {
    assert(opened_ && "a batch's second action follows its first");
    opened_ = false;
    const int token = nextToken_;
    // Past the range's end the count starts again: a token is met again only after millions of batches.
    nextToken_ = nextToken_ - kFirstToken + 1 < kTokenCount ? nextToken_ + 1 : kFirstToken;
    editor.SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, static_cast<unsigned long>(token), 0L);
    records_.push_back({token, std::move(batch)});   // into the room prepare made: no allocation
    done_ = records_.size();
    replayIndex_ = kNone;
    return records_.back().batch;
}

void BatchUndoLog::dropRedoable() noexcept {
    if (done_ == records_.size()) return;
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(done_), records_.end());
    if (replayIndex_ != kNone && replayIndex_ >= done_) replayIndex_ = kNone;
}

void BatchUndoLog::clear() noexcept {
    records_.clear();
    done_ = 0;
    replayIndex_ = kNone;
    replayOpen_ = false;
}

std::size_t BatchUndoLog::indexOf(int token) const noexcept {
    // From the newest record back: a batch undone right after it was made, the usual case, is found first.
    for (std::size_t i = records_.size(); i > 0; --i)
        if (records_[i - 1].token == token) return i - 1;
    return kNone;
}

BatchUndoLog::Replay BatchUndoLog::replayed(int token, bool undoing) {
    if (!ownsToken(token)) return Replay::kNone;
    if (replayOpen_) {
        assert(token == records_[replayIndex_].token && undoing == replayUndoing_ &&
               "a batch's actions come in pairs, and batches never interleave");
        if (token != records_[replayIndex_].token) return Replay::kNone;
        closeReplay();
        return Replay::kEnds;
    }
    const std::size_t index = indexOf(token);
    // A batch whose record was dropped is replayed as plain edits.
    if (index == kNone) return Replay::kNone;
    assert(index == (undoing ? done_ - 1 : done_) && "steps are undone last first and redone first first");
    replayIndex_ = index;
    replayUndoing_ = undoing;
    replayOpen_ = true;
    return Replay::kStarts;
}

void BatchUndoLog::closeReplay() noexcept {
    replayOpen_ = false;
    done_ = replayUndoing_ ? replayIndex_ : replayIndex_ + 1;
}

const BatchUndoLog::Batch* BatchUndoLog::replayBatch() const noexcept {
    return replayIndex_ == kNone ? nullptr : &records_[replayIndex_].batch;
}

bool BatchUndoLog::stepEnded() noexcept {
    assert(!replayOpen_ && "both actions of a batch are met in one step");
    if (!replayOpen_) return false;
    closeReplay();
    return true;
}
