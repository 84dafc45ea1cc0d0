// tbatchwizardform.h - TBatchWizardForm, the batch wizard window.
//
// While a job runs, commands for the main thread's queue are parked in the wizard's own queue and handed back
// when processing ends. The job's thread adds to that queue too, so it is guarded by commandQueueLock; the
// running job and the state byte are atomic because the job's thread reads them.
#pragma once

#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/strstorew.h"
#include "program/batchwindowservices.h"
#include "support/stringarraystorew.h"

class BatchWizardJobClass;

/// Least form: the window exists with its running job, state byte and command queue so that the window
/// helpers and the command queue can see it; the folders below batch/ reach it as BatchWindowServices.
/// TODO(batch wizard): the target list, jobs, menus, reports and SetProcessingState (which hands the queue back)
/// come with the batch wizard.
class TBatchWizardForm : public QMainWindow, public BatchWindowServices {
    Q_OBJECT

public:
    /// Bits of state.
    static constexpr std::uint8_t kStateBusy = 0x01;
    static constexpr std::uint8_t kStateNoAutoAddTargets = 0x20;  ///< no add-target dialog by itself

    /// The running job, not owned here; null when none.
    std::atomic<BatchWizardJobClass*> job{nullptr};
    std::atomic<std::uint8_t> state{0};
    /// Commands waiting for the end of processing; use under commandQueueLock.
    StringArrayStoreW commandQueue;
    std::mutex commandQueueLock;

    /// Makes the window the one batch wizard (BatchWizardForm, batchWindowServices).
    explicit TBatchWizardForm(QWidget* owner = nullptr);
    ~TBatchWizardForm() override;

    /// Makes the recorded window state (normal, minimised, maximised) match the real window. Qt keeps a
    /// window's state current at all times, so there is nothing to bring up to date.
    void CallUpdateWindowState() override;
    QWidget* widget() override { return this; }
    /// A running job, the busy bit or a command waiting in the window's own queue.
    bool isBusy() override;
    void queueCommands(StringArrayStoreW& waiting, const char16_t* text, std::uint32_t listFlags) override;

    /// Flags of OpenTargetListFile.
    static constexpr std::uint32_t kOpenLastList = 0x2;   ///< without a file: reopen the batch settings' last list
    static constexpr std::uint32_t kOpenGivenFile = 0x4;  ///< load the file given
    /// Opens a target list into the wizard: 0 when it was loaded, -3 while a job runs.
    /// TODO(batch wizard): reading the list comes with the batch wizard; until then the file given with
    /// kOpenGivenFile becomes TargetListFile and counts as loaded, and other calls load nothing (-1).
    std::int32_t OpenTargetListFile(QObject* sender, const char16_t* file, std::uint32_t flags);
    /// The target list's file name; empty when none is loaded.
    StrStoreW TargetListFile;
    /// Starts (or resumes) processing of the loaded target list.
    /// TODO(batch wizard): jobs come with the batch wizard.
    void FileStartProcessingClick(QObject* sender);
    /// Opens the batch wizard options dialog.
    /// TODO(batch wizard): the options dialog comes with the batch wizard.
    void OptionsWizardClick(QObject* sender);
    /// Updates the window state and restores the wizard when it is minimised (flags 1).
    void RestoreWindow(std::uint32_t flags);
    /// Flag 1 shows the job type's name in status-bar item 0; flag 2 shows text (null: none) in item 2.
    /// TODO(batch wizard): the status bar's items come with the batch wizard; until then the texts are kept in
    /// StatusBarTexts.
    void UpdateStatusBar(const char16_t* text, std::uint32_t flags);
    /// What status-bar items 0 and 2 show.
    std::u16string StatusBarTexts[3];
    /// Asks to save a modified target list and saves it: 0 the caller may go on, 1 it must abandon its action (the
    /// user cancelled or the save failed). Least form: 0, as there is no target list to save yet.
    /// TODO(batch wizard): the target list's question and save come with the wizard's list commands.
    std::int32_t QuerySaveTargetList();
    /// The menu item "E&xit": the wizard is hidden (sender may be null).
    void FileExitClick(QObject* sender);
};

/// The batch wizard window; null while it does not exist.
extern TBatchWizardForm* BatchWizardForm;
