// enginewindowmarker.h - the per-user marker that tells a starting editor that the engine's options window or
// configuration editor is open in some process of this user.
//
// The marker is a file "engine-window.<pid>" in the instance channel's private folder (instancechannel.h), made
// while the first such window of a process is open and removed when its last one closes. It holds the owner's
// process id and start time (the 22nd field of /proc/<pid>/stat), so a marker left by a run that crashed, whose
// process is gone or whose id was taken by another process since, is known as stale: it is ignored and removed.
#pragma once

#include <string>

/// Holds the marker of this process while it exists; markers nest within a process (the file goes with the last
/// holder). Whatever happens to the file system, construction and destruction never throw.
class EngineWindowMarker {
public:
    EngineWindowMarker() noexcept;
    ~EngineWindowMarker();
    EngineWindowMarker(const EngineWindowMarker&) = delete;
    EngineWindowMarker& operator=(const EngineWindowMarker&) = delete;
};

/// True when a marker of a live process of this user exists (this process's own included). Stale markers are
/// removed on the way; false when there is no private folder.
bool engineWindowMarkerHeld() noexcept;

/// The path of the marker that process pid would hold; empty when there is no private folder.
std::string engineWindowMarkerPath(long pid);

/// The start time of process pid as its marker records it (clock ticks since boot); -1 when the process does not
/// exist or cannot be read.
long long processStartTime(long pid) noexcept;
