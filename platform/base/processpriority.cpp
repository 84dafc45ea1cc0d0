// processpriority.cpp - the priority class of the whole program, set on every one of its threads.
#include "platform/base/processpriority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdlib>

int niceValueOf(PriorityClass priority) noexcept {
    switch (priority) {
    case PriorityClass::kIdle: return 19;
    case PriorityClass::kHigh: return -10;
    case PriorityClass::kNormal: break;
    }
    return 0;
}

int setProcessPriority(PriorityClass priority) noexcept {
    const int nice = niceValueOf(priority);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return setpriority(PRIO_PROCESS, 0, nice) == 0 ? 1 : 0;
    int set = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const auto tid = static_cast<id_t>(std::strtol(entry->d_name, nullptr, 10));
        // PRIO_PROCESS with a thread id sets that one thread on Linux.
        if (setpriority(PRIO_PROCESS, tid, nice) == 0) ++set;
    }
    closedir(tasks);
    return set;
}
