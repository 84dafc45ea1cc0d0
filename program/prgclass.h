// prgclass.h - prgclass, the one program object, reached by every subsystem through one global pointer.
#pragma once

class volatileclass;

/// Least form: only the run-time state pointer exists; the settings objects, locks, global configuration and
/// the construction that sets the global pointer come with the program object.
class prgclass {
public:
    /// The run-time state, owned; null while there is none.
    volatileclass* runtimeState = nullptr;
};

/// The program object; null before it exists and after it is destroyed.
extern prgclass* prg;

/// The editor's engine configuration handle for a caller that needs one: the held handle when it is 0 or more,
/// else volatileclass::loadDLLConfig(); -1 without a run-time state.
int heldConfigurationHandle();
