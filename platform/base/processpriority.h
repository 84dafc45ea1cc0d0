// processpriority.h - the priority class of the whole program, set on every one of its threads.
#pragma once

/// The priority classes a script may choose.
enum class PriorityClass { kIdle, kNormal, kHigh };

/// The nice value a class stands for on this platform (idle 19, normal 0, high -10).
int niceValueOf(PriorityClass priority) noexcept;

/// Gives every thread of the process the nice value of priority. Linux keeps priorities per thread, so each
/// thread listed in /proc/self/task is set in turn; threads started later inherit the value of the thread that
/// starts them. Raising a priority (a lower nice value) needs privilege: without it those calls fail and the
/// threads keep their value. Returns the number of threads set (0 when none could be).
int setProcessPriority(PriorityClass priority) noexcept;
