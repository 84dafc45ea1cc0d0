// batchundolog.h - the records of an edit document's batch replacements, each kept while its undo step can still be
// undone or redone.
//
// A batch replacement is one undo step whose writes lie between two container actions of the editor component that
// carry the batch's token. Met while the step is undone or redone, the pair frames the batch's writes, so the
// document can silence the editor's reports for them and move its markers once from the batch's record. This log
// alone adds those actions, with tokens from a range of its own, so no other container action is taken for a batch.
// A pair lies inside one compound action, so both of its actions are met in one undo or redo step, the one right
// after the other as far as batches go: batches never interleave. The records follow the undo list as a stack: the
// batches of steps done come first, then those of steps undone (redoable), which a new step cuts off, as the editor
// component drops its redo list then. Debug builds assert the pairing and the stack order.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/edit/markerset.h"

class QsciScintilla;

class BatchUndoLog {
public:
    /// What a batch changed.
    struct Batch {
        std::vector<NamedMarkerSet::TextChange> changes;  ///< offsets into the text before the batch, in text order
        bool releasesIndex = false;  ///< its writes release the editor component's UTF-16 line index
    };

    /// The tokens of this log's container actions: kFirstToken up to, not including, kFirstToken + kTokenCount.
    static constexpr int kFirstToken = 0x10000000;
    static constexpr int kTokenCount = 0x01000000;
    static constexpr bool ownsToken(int token) noexcept {
        return token >= kFirstToken && token - kFirstToken < kTokenCount;
    }

    /// What a container action met while undoing or redoing means.
    enum class Replay {
        kNone,     ///< not a batch of this log, or one without a record
        kStarts,   ///< the first of a recorded batch's pair: its writes follow
        kEnds,     ///< the second: the batch's writes are done
    };

    // ---- recording ----
    /// Before a batch's writes, only where the editor collects undo: drops the redoable records (the batch's step
    /// cuts off the redo list) and makes room for one record, so the rest of the recording takes no memory. Throws
    /// std::bad_alloc with nothing dropped.
    void prepare();
    /// Adds the batch's first container action to editor's undo list, inside the batch's compound action. After
    /// prepare; not nested.
    void open(QsciScintilla& editor);
    /// Adds the second container action and keeps batch as the record of the step, which it returns. Takes no
    /// memory.
    const Batch& close(QsciScintilla& editor, Batch batch) noexcept;

    // ---- a new step ----
    /// Records that can be redone.
    std::size_t redoable() const noexcept { return records_.size() - done_; }
    /// Called when a step other than a batch was added to the undo list, which cut off its redo list: the records
    /// of the batches undone are dropped.
    void dropRedoable() noexcept;
    /// Drops every record (the undo list was emptied).
    void clear() noexcept;
    /// Records kept.
    std::size_t size() const noexcept { return records_.size(); }

    // ---- replay ----
    /// A container action with token, undone (undoing) or redone by the editor.
    Replay replayed(int token, bool undoing);
    /// The batch of the last kStarts, kept until the log next changes; null when no batch was replayed.
    const Batch* replayBatch() const noexcept;
    /// Whether the last batch replayed was undone.
    bool replayUndoing() const noexcept { return replayUndoing_; }
    /// Called when an undo or redo step ends: every pair it met is closed. True when a batch's replay was still
    /// open (its second action never came: a fault, asserted in debug builds); it is closed now.
    bool stepEnded() noexcept;

private:
    struct Record {
        int token = 0;
        Batch batch;
    };
    std::vector<Record> records_;   ///< in the order of the undo list
    std::size_t done_ = 0;          ///< records_[0, done_) are of steps done, the rest of steps undone
    int nextToken_ = kFirstToken;
    bool opened_ = false;           ///< between open and close
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t replayIndex_ = kNone;   ///< the record of the last kStarts
    bool replayOpen_ = false;
    bool replayUndoing_ = false;

    std::size_t indexOf(int token) const noexcept;
    void closeReplay() noexcept;
};
