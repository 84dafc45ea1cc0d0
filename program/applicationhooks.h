// applicationhooks.h - ApplicationHooks, the calls through which the folders below app/ reach the application
// layer: the building of the run-time state's lists, and the command dispatcher and exit sequence that the main
// window runs.
//
// app/ implements it and registers it at start-up (installApplicationHooks in app/zolvanehooks.h), as the main
// window fills MainWindowServices. Without a registration the program runs as it would without the application
// layer: the run-time state has no lists of the higher folders, queued commands stay queued, and the main window
// closes without an exit sequence. Main thread only, but for applicationHooks() itself, which any thread may read.
#pragma once

class volatileclass;

class ApplicationHooks {
public:
    /// Gives a run-time state that is being built the lists whose items belong to the folders above program/
    /// (documents, tab strips, inserters with the five built-in ones, file types, the batch hand-over, retired
    /// progress windows, the HTTP pool). Called once, from the state's constructor.
    virtual void buildRuntimeState(volatileclass& state) = 0;
    /// Runs the queued commands; the number run (processCommandQueue of app/commandqueue.h).
    virtual int processCommandQueue() = 0;
    /// The main window's close query: true when the window may close (runExitSequencePausingTimer of
    /// app/exitsequence.h).
    virtual bool runExitSequencePausingTimer() = 0;
    /// Writes every editor setting to the registry (writeEditorSettings of app/editorsettings.h); true on success.
    virtual bool writeEditorSettings() = 0;

protected:
    ApplicationHooks() = default;
    ~ApplicationHooks() = default;
    ApplicationHooks(const ApplicationHooks&) = delete;
    ApplicationHooks& operator=(const ApplicationHooks&) = delete;
};

/// The registered application layer; null when none is.
ApplicationHooks* applicationHooks() noexcept;
/// Registers the application layer (null takes it away).
void setApplicationHooks(ApplicationHooks* hooks) noexcept;

/// Runs the queued commands through the application layer; 0 without one.
int runQueuedCommands();
/// The main window's close query through the application layer; true (the window may close) without one.
bool mayCloseMainWindow();
/// Writes the editor's settings through the application layer; false without one or when the write failed.
bool saveEditorSettings();
