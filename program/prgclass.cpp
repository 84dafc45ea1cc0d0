// prgclass.cpp - prgclass, the one program object, reached by every subsystem through one global pointer.
#include "program/prgclass.h"

#include "program/accesscontrolw_editor.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

// Builds the settings and run-time objects in one fixed order and publishes the program object
// before any of them exists. Code reached during construction can therefore find members still
// null, which is why heldConfigurationHandle tests runtimeState as well as prg.
prgclass* prg = nullptr;

prgclass::prgclass(prgclass*& global) : global_(global) {
    // The members' constructors may reach the program object through the global pointer.
    global_ = this;
    try {
        globalConfig.initFolders();
        runtimeState = new volatileclass();
        toolSettings = new toolsclass();
        editorConfig = new prgconfigclass();
        updateCheck = new AccessControlW_Editor();
        interfaceSettings = new interfaceclass(globalConfig.registry.get(), runtimeState);
        batchSettings = new batchwizclass();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the cleanup happens here;
        // members not yet built are still null, and delete ignores them.
        deleteMembers();
        global_ = nullptr;
        throw;
    }
}

prgclass::~prgclass() {
    deleteMembers();
    if (global_ == this) global_ = nullptr;
}

// interfaceSettings was built with runtimeState, so it goes first and runtimeState last.
void prgclass::deleteMembers() noexcept {
    delete interfaceSettings;
    interfaceSettings = nullptr;
    delete editorConfig;
    editorConfig = nullptr;
    delete toolSettings;
    toolSettings = nullptr;
    delete updateCheck;
    updateCheck = nullptr;
    delete batchSettings;
    batchSettings = nullptr;
    delete runtimeState;
    runtimeState = nullptr;
}

int heldConfigurationHandle() {
    if (!prg || !prg->runtimeState) return -1;
    volatileclass& state = *prg->runtimeState;
    // Handle 0 counts as held; only a negative one leads to loadDLLConfig.
    return state.configurationHandle >= 0 ? state.configurationHandle : state.loadDLLConfig();
}
