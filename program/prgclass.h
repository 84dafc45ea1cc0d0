// prgclass.h - prgclass, the one program object, reached by every subsystem through one global pointer.
//
// It lives from the start of the program to its end and owns the settings objects, the run-time state, the
// tool, batch and update-check settings, two locks and the global configuration. Its members are public.
#pragma once

#include <mutex>

#include "support/globalconfigclass.h"

class AccessControlW_Editor;
class batchwizclass;
class interfaceclass;
class prgconfigclass;
class toolsclass;
class volatileclass;

class prgclass {
public:
    interfaceclass* interfaceSettings = nullptr;  ///< owned
    /// The run-time state, owned; null while there is none.
    volatileclass* runtimeState = nullptr;
    prgconfigclass* editorConfig = nullptr;       ///< owned
    toolsclass* toolSettings = nullptr;           ///< owned
    batchwizclass* batchSettings = nullptr;       ///< owned
    AccessControlW_Editor* updateCheck = nullptr;  ///< owned
    /// Held by the command dispatcher while it runs; taken with try_lock, so it keeps out other threads only.
    std::recursive_mutex dispatcherLock;
    /// Its registry object is the one every settings read and write goes through.
    GlobalConfigClass globalConfig;

    /// Sets global to this object, runs GlobalConfigClass::initFolders and builds, in this order, the run-time
    /// state, the tool settings, the editor configuration, the update-check state, the interface settings and
    /// the batch settings. When a member cannot be built, what was built is freed, global is cleared and the
    /// exception passes.
    explicit prgclass(prgclass*& global);
    /// Deletes what is still set: interface settings, editor configuration, tool settings, update-check
    /// state, batch settings, run-time state; then the locks and the global configuration go. The global
    /// pointer is cleared when it points here.
    ~prgclass();
    prgclass(const prgclass&) = delete;
    prgclass& operator=(const prgclass&) = delete;

private:
    void deleteMembers() noexcept;

    prgclass*& global_;
};

/// The program object; null before it exists and after it is destroyed.
extern prgclass* prg;

/// The editor's engine configuration handle for a caller that needs one: the held handle when it is 0 or more,
/// else volatileclass::loadDLLConfig(); -1 without a run-time state.
int heldConfigurationHandle();
