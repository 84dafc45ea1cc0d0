// tidydocument.h - a libtidy document freed with the owner of its handle.
//
// Both libtidy users of the engine (the HTML check, Pretty Print and Fix) take a fresh document per run: libtidy
// carries state from one document to the next otherwise. Each allocates from a DocumentArena (documentarena.h)
// that outlives it, and each parse holds a TagTableLock (tagtablelock.h).
#pragma once

#include <tidy/tidy.h>

#include <memory>
#include <type_traits>

namespace engine {

struct TidyDocDeleter {
    void operator()(TidyDoc doc) const noexcept { tidyRelease(doc); }
};
using TidyDocPtr = std::unique_ptr<std::remove_pointer_t<TidyDoc>, TidyDocDeleter>;

}  // namespace engine
