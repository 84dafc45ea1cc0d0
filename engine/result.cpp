// result.cpp - the result of a run.
#include "engine/result.h"

namespace engine {

Result::Result() noexcept : EngineObject(HandleKind::Result, resultValues()) {}

}  // namespace engine
