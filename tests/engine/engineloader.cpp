// engineloader.cpp - a small loader for the engine library that binds every export by name.
#include "tests/engine/engineloader.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>

EngineLibrary::EngineLibrary(const std::string& path) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // status_ keeps its initial kCannotLoad here, and version_ stays -1.
        return;
    }
#define ZOL_ENGINE_BIND(name)                                                   \
    exports_.name = reinterpret_cast<decltype(&::name)>(dlsym(handle_, #name)); \
    if (!exports_.name) {                                                       \
        missing_.emplace_back(#name);                                           \
    }
    ZOLENGINE_EXPORT_LIST(ZOL_ENGINE_BIND)
#undef ZOL_ENGINE_BIND
    if (!missing_.empty()) {
        status_ = kBindingFailed;
        return;
    }
    // Reached only with a full table, since a null entry could not be called; after a failed
    // binding version_ stays -1.
    version_ = exports_.ZOLGetInteger3EZ(16000);
    status_ = version_ < kOldestVersion ? kTooOld : kLoaded;
}

EngineLibrary::~EngineLibrary() {
    // The handle is null after a failed dlopen. Pointers copied from exports() must not be called
    // once this object is gone.
    if (handle_) {
        dlclose(handle_);
    }
}

const EngineExports& boundEngine() {
    // Built on the first call only, so a failed load is not retried and every later call throws
    // too.
    static const EngineLibrary library(ZOL_TEST_ENGINE_LIBRARY);
    if (library.status() != EngineLibrary::kLoaded) {
        throw std::runtime_error("the engine library did not load: " ZOL_TEST_ENGINE_LIBRARY);
    }
    return library.exports();
}

std::u16string engineVersionText(std::int32_t version) {
    std::string digits = std::to_string(version % 10000);
    // Restores the zeros the remainder lost: 160304 % 10000 gives "304", padded to "0304".
    digits.insert(0, 4 - digits.size(), '0');
    const std::string text = std::to_string(version / 10000) + "." + digits;
    return std::u16string(text.begin(), text.end());
}
