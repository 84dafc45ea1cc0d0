// batchundolog_test.cpp - tests of BatchUndoLog on a bare editor: a batch's pair of container actions, met as the
// editor undoes and redoes its step, and the records that follow its undo list.
#include "platform/edit/batchundolog.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Replay = BatchUndoLog::Replay;

struct LoggedEditor {
    QsciScintilla editor;
    BatchUndoLog log;
    std::vector<std::pair<int, Replay>> met;   ///< container actions undone or redone, as the log read them

    LoggedEditor() {
        editor.setUtf8(true);
        editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                             static_cast<unsigned long>(QsciScintillaBase::SC_MOD_CONTAINER));
        QObject::connect(&editor, &QsciScintillaBase::SCN_MODIFIED, &editor,
                         [this](int, int type, const char*, int, int, int, int, int, int token, int) {
                             if (!(type & QsciScintillaBase::SC_MOD_CONTAINER)) return;
                             const bool undoing = (type & QsciScintillaBase::SC_PERFORMED_UNDO) != 0;
                             met.emplace_back(token, log.replayed(token, undoing));
                         });
    }
    /// A batch as the document writes one: text appended inside a compound action between the pair.
    void batch(const char* text) {
        const auto length = static_cast<std::int32_t>(std::strlen(text));
        const auto at = static_cast<std::int32_t>(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
        log.prepare();
        editor.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
        log.open(editor);
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(length), text);
        log.close(editor, {{{at, 0, length}}, /*releasesIndex=*/false});
        editor.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    }
    void step(unsigned int message) {
        met.clear();
        editor.SendScintilla(message);
        EXPECT_FALSE(log.stepEnded());
    }
};

}  // namespace

// Each batch's pair carries one token of the log's own range, a new one per batch; undone or redone, the pair opens
// and closes the replay of that batch, and the records undone are the ones redoable.
TEST(BatchUndoLog, ABatchsPairOpensAndClosesItsReplayEachWay) {
    LoggedEditor logged;
    logged.batch("ab");
    logged.batch("cd");
    EXPECT_EQ(logged.log.size(), 2U);
    EXPECT_EQ(logged.log.redoable(), 0U);

    struct Step { unsigned int message; bool undoing; std::int32_t offset; std::size_t redoable; };
    constexpr Step kSteps[] = {{QsciScintillaBase::SCI_UNDO, true, 2, 1}, {QsciScintillaBase::SCI_UNDO, true, 0, 2},
                               {QsciScintillaBase::SCI_REDO, false, 0, 1}, {QsciScintillaBase::SCI_REDO, false, 2, 0}};
    std::vector<int> tokens;
    for (const auto& [message, undoing, offset, redoable] : kSteps) {
        SCOPED_TRACE(std::to_string(message) + " " + std::to_string(offset));
        logged.step(message);
        ASSERT_EQ(logged.met.size(), 2U);
        EXPECT_EQ(logged.met[0].second, Replay::kStarts);
        EXPECT_EQ(logged.met[1].second, Replay::kEnds);
        EXPECT_EQ(logged.met[0].first, logged.met[1].first);
        EXPECT_TRUE(BatchUndoLog::ownsToken(logged.met[0].first));
        tokens.push_back(logged.met[0].first);
        ASSERT_NE(logged.log.replayBatch(), nullptr);
        EXPECT_EQ(logged.log.replayBatch()->changes.front().offset, offset);
        EXPECT_EQ(logged.log.replayUndoing(), undoing);
        EXPECT_EQ(logged.log.redoable(), redoable);
    }
    EXPECT_NE(tokens[0], tokens[1]);
    EXPECT_EQ(tokens[0], tokens[3]);
    EXPECT_EQ(logged.editor.text(), QStringLiteral("abcd"));
}

// A container action of another token is not taken for a batch; records undone go when a new step cuts them off, the
// others stay.
TEST(BatchUndoLog, OnlyItsOwnTokensAreBatchesAndANewStepDropsTheRecordsUndone) {
    LoggedEditor logged;
    logged.batch("ab");
    logged.batch("cd");
    logged.step(QsciScintillaBase::SCI_UNDO);
    EXPECT_EQ(logged.log.redoable(), 1U);
    logged.log.dropRedoable();   // the document's part when a new edit joins the undo list
    EXPECT_EQ(logged.log.size(), 1U);

    logged.editor.SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, 7UL, 0L);
    logged.step(QsciScintillaBase::SCI_UNDO);
    ASSERT_EQ(logged.met.size(), 1U);
    EXPECT_EQ(logged.met[0], std::make_pair(7, Replay::kNone));
    EXPECT_FALSE(BatchUndoLog::ownsToken(7));
    logged.step(QsciScintillaBase::SCI_UNDO);
    ASSERT_EQ(logged.met.size(), 2U);
    EXPECT_EQ(logged.met[1].second, Replay::kEnds);
    EXPECT_EQ(logged.editor.text(), QString());

    logged.log.clear();
    EXPECT_EQ(logged.log.size(), 0U);
    EXPECT_EQ(logged.log.replayBatch(), nullptr);
}
