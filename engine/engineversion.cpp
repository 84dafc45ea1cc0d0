// engineversion.cpp - the version this library build reports; compiled once per library so that the test builds
// can report an older version.
#include "engine/engineglobal.h"

#ifndef ZOLENGINE_VERSION
#define ZOLENGINE_VERSION 160304
#endif

namespace engine {

std::int32_t engineVersion() noexcept { return ZOLENGINE_VERSION; }

}  // namespace engine
