// exitsequence.h - the exit sequence the main window's close query runs: it decides whether the window may close
// and, when it may, ends the run's work in order.
#pragma once

/// Pauses the main window's dynamic-help timer, runs runExitSequence and gives the timer its enabled state back
/// when the close is refused. True: the window may close.
bool runExitSequencePausingTimer();

/// True at once when no engine library is loaded (a run whose engine failed). Refuses (false) while the batch
/// wizard holds a job or is busy: with the quit flag set it says so in the status bar, else a task dialog says
/// so. Otherwise marks the run as closing, frees the retired editor documents and windows, shows "Exiting..."
/// and returns true.
/// TODO(exit sequence): the update checks, the engine's close question and link-check wait, the unsaved
/// documents, and storing the lists, settings and engine options come with the full sequence.
bool runExitSequence();
