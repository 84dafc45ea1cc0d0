// enginebinding.cpp - the process-wide table of the checking engine's entry points.
#include "program/enginebinding.h"

EngineEntryPoints& engineEntryPoints() noexcept {
    static EngineEntryPoints table;
    return table;
}
