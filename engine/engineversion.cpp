// engineversion.cpp - the version this library build reports, the program's own from the generated version
// constants; compiled once per library so that a test build can report a version the editor must refuse.
#include "engine/engineglobal.h"

#include "zolvane_version.h"

namespace engine {

std::int32_t engineVersion() noexcept {
#ifdef ZOLENGINE_BELOW_OLDEST_ACCEPTED
    return zolversion::kOldestEngineVersion - 1;
#else
    return zolversion::kEngineVersion;
#endif
}

}  // namespace engine
