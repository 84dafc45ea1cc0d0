// runtimestate.h - the application layer's part of building the run-time state: the lists whose items belong to
// the folders above program/.
#pragma once

#include <cstdint>

class volatileclass;

/// Makes the state's documents, tab strips, inserters (with the five built-in ones at slots 0 to 4), file types,
/// batch hand-over (not owning), retired progress windows and HTTP pool, each deleting its items through its own
/// element type. ApplicationHooks::buildRuntimeState of the application layer; the state's constructor calls it.
void buildRuntimeState(volatileclass& state);

/// The place a built-in inserter of kind starts with (its window's top, left and width); an inserterclass's own
/// values for another kind.
struct InserterPlace {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 200;
};
InserterPlace builtInInserterPlace(std::int32_t kind) noexcept;
