// volatileclass.h - volatileclass, the run-time state of one run of the program.
#pragma once

#include <cstdint>

/// Least form: of the run-time state only the engine configuration handle exists; the rest of the state, its
/// construction and the engine library loading come with the program object and the engine binding.
class volatileclass {
public:
    /// The editor's engine configuration (engine handle kind 1); -1 when none.
    std::int32_t configurationHandle = -1;

    /// Returns a newly created editor configuration handle, or -1. Least form: it lacks loading the engine
    /// library and creating the configuration, so it answers -1.
    int loadDLLConfig();
};
