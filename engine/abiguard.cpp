// abiguard.cpp - reporting of exceptions stopped at the C interface.
#include "engine/abiguard.h"

#include <cstdio>

namespace engine {

void reportAbiFailure(const AbiCallSite& where, const char* what) noexcept {
    // Plain stdio: it neither allocates nor throws, and stays usable when memory ran out.
    std::fprintf(stderr, "checking engine: %s: %s\n", where.function ? where.function : "", what ? what : "");
}

}  // namespace engine
