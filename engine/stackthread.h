// stackthread.h - runs a piece of work on a thread of its own with a stack of a chosen size, and waits for it.
//
// libtidy's parsers recurse once per open element. Work whose recursion is bounded but deeper than a caller's
// stack may go runs here on a stack sized for that bound; the caller's thread waits, so the work may use what the
// caller holds (locks, buffers) as the caller would, and everything it wrote is seen once the call returns.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

/// Runs work on a new thread whose stack has at least stackBytes (rounded up to whole pages and to the system's
/// least) and returns once it has ended. What work throws is thrown here, on the caller's thread. False, with work
/// not run, when no such thread can be started (address space or threads running out).
bool runWithStack(std::size_t stackBytes, const std::function<void()>& work);

/// For tests: while refuse is true, runWithStack starts no thread and answers false, as when the system has none
/// to give. Any thread.
void refuseStackThreadsForTests(bool refuse) noexcept;

}  // namespace engine
