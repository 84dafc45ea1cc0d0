// enginewindowmessages.h - the binding's side of the engine's progress notices: opaque window ids handed to the
// engine, each standing for a callback that queues the notice's command on the main thread.
//
// The engine calls engineWindowMessage (registered as its window-message callback, 30004) from its link-check
// threads with the id a job named; the table finds the id's callback and calls it on that thread, under the
// table's lock, so once unregisterEngineWindow has returned the callback is never called again. Callbacks must
// be thread-safe and must not block: they post, they do not run the command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// What a registered window receives: the message number the job named and the command text.
using EngineWindowCallback = std::function<void(std::int32_t message, std::u16string command)>;

/// Registers callback and answers its id (never 0, never reused while the process runs). Any thread.
std::intptr_t registerEngineWindow(EngineWindowCallback callback);

/// Forgets id; waits for a call of its callback that is running. Unknown ids are ignored. Any thread but the
/// callback's own.
void unregisterEngineWindow(std::intptr_t id);

/// The engine's window-message callback (ZOLWindowMessageCallback): hands command to the callback of window.
/// Unknown ids, null commands and a callback's exception are dropped.
void engineWindowMessage(std::intptr_t window, std::int32_t message, const char16_t* command);
