// eventpause.h - a short pause of the main thread that goes on delivering events instead of sleeping.
#pragma once

/// Waits up to milliseconds for an event of the calling thread and delivers what arrived (waitForEvents), inside
/// a NestedWaitGuard: the pause ends early when an event arrives, and the caller's objects stay safe meanwhile
/// because queued commands, idle work and a close wait for it.
void pauseForEvents(int milliseconds);
