// prgclass.cpp - prgclass, the one program object, reached by every subsystem through one global pointer.
#include "program/prgclass.h"

#include "program/volatileclass.h"

prgclass* prg = nullptr;

int heldConfigurationHandle() {
    if (!prg || !prg->runtimeState) return -1;
    volatileclass& state = *prg->runtimeState;
    return state.configurationHandle >= 0 ? state.configurationHandle : state.loadDLLConfig();
}
