// engineloader.h - a small loader for the engine library that binds every export by name, as the editor does.
//
// The tests reach the engine only through this table, so they use the library exactly as its callers will.
#pragma once

#include "engine/include/zolengine_abi.h"

#include "zolvane_version.h"

#include <cstdint>
#include <string>
#include <vector>

/// One entry per export, typed from the ABI header's declarations; null until bound.
struct EngineExports {
#define ZOL_ENGINE_ENTRY(name) decltype(&::name) name = nullptr;
    ZOLENGINE_EXPORT_LIST(ZOL_ENGINE_ENTRY)
#undef ZOL_ENGINE_ENTRY
};

class EngineLibrary {
public:
    // Load results, as the editor's loader reports them.
    static constexpr int kLoaded = 0;
    static constexpr int kCannotLoad = -1;
    static constexpr int kBindingFailed = -2;
    static constexpr int kTooOld = -3;
    /// The oldest engine version the editor accepts.
    static constexpr std::int32_t kOldestVersion = zolversion::kOldestEngineVersion;

    /// Loads path and binds every export, looking each one up even after one failed; then reads the version.
    explicit EngineLibrary(const std::string& path);
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    int status() const { return status_; }
    std::int32_t version() const { return version_; }
    /// Names of the exports the library lacks, in table order.
    const std::vector<std::string>& missing() const { return missing_; }
    const EngineExports& exports() const { return exports_; }

private:
    void* handle_ = nullptr;
    EngineExports exports_;
    std::vector<std::string> missing_;
    std::int32_t version_ = -1;
    int status_ = kCannotLoad;
};

/// The engine built beside the editor's executable, loaded once per test process.
const EngineExports& boundEngine();

/// How the editor shows an engine version number: "16.0304" for 160304 (the major number, a point, four digits).
std::u16string engineVersionText(std::int32_t version);
