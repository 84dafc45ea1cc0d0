// result.h - the result of a run (handle made by ZOLRunJob): counts, flags and lists that the run fills.
#pragma once

#include "engine/engineobject.h"

namespace engine {

/// A run that has produced nothing yet answers the declared defaults: every count 0, no flags, empty lists.
class Result final : public EngineObject {
public:
    Result() noexcept;
};

}  // namespace engine
