// zolvanehooks.h - the application layer's implementation of ApplicationHooks (program/applicationhooks.h).
#pragma once

/// Registers the application layer's hooks: the building of the run-time state's lists (buildRuntimeState), the
/// command dispatcher (processCommandQueue), the exit sequence (runExitSequencePausingTimer) and the settings
/// writer (writeEditorSettings). runProgram calls it before it makes the program object; tests that run the layers
/// together call it in their set-up. Calling it again changes nothing; setApplicationHooks(nullptr) takes the hooks
/// away.
void installApplicationHooks() noexcept;
