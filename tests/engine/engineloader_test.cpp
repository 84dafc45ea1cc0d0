// engineloader_test.cpp - binding the engine by name, and the test builds the editor's loader must refuse.
#include "tests/engine/engineloader.h"

#include "zolvane_version.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <signal.h>

namespace {

TEST(EngineLoader, BindsAllExportsOfTheLibraryBesideTheEditor) {
    const std::filesystem::path path(ZOL_TEST_ENGINE_LIBRARY);
    EXPECT_EQ(path.filename(), "zolvaneV160.so");
    EXPECT_EQ(path.parent_path(), std::filesystem::path(ZOL_TEST_EXECUTABLE_DIR));

    const EngineLibrary library(path.string());
    EXPECT_EQ(library.status(), EngineLibrary::kLoaded);
    EXPECT_TRUE(library.missing().empty());
    EXPECT_EQ(library.version(), zolversion::kEngineVersion);
    const EngineExports& bound = library.exports();
    int count = 0;
#define ZOL_COUNT_BOUND(name)           \
    EXPECT_NE(bound.name, nullptr) << #name; \
    ++count;
    ZOLENGINE_EXPORT_LIST(ZOL_COUNT_BOUND)
#undef ZOL_COUNT_BOUND
    EXPECT_EQ(count, ZOLENGINE_EXPORT_COUNT);
}

TEST(EngineLoader, RefusesALibraryThatLacksOneUnusedExport) {
    const EngineLibrary library(ZOL_TEST_ENGINE_WITHOUT_EXPORT);
    EXPECT_EQ(library.status(), EngineLibrary::kBindingFailed);
    EXPECT_EQ(library.missing(), std::vector<std::string>{"ZOLSpellCheck3W"});
    // Every lookup was made all the same: the last export of the table is bound.
    EXPECT_NE(library.exports().ZOLWriteToRegistry, nullptr);
}

TEST(EngineLoader, RefusesAVersionBelowTheOldestAccepted) {
    const EngineLibrary library(ZOL_TEST_ENGINE_TOO_OLD);
    EXPECT_EQ(library.status(), EngineLibrary::kTooOld);
    EXPECT_EQ(library.version(), EngineLibrary::kOldestVersion - 1);
    EXPECT_EQ(std::u16string(library.exports().ZOLGetString3W(17000)),
              engineVersionText(EngineLibrary::kOldestVersion - 1));
}

TEST(EngineLoader, LoadingTheLibraryIgnoresTheFileSizeSignal) {
    // Not loaded yet in this process: the load itself must set it. (Loaded by an earlier test, it was set
    // then and stays so.)
    if (void* loaded = dlopen(ZOL_TEST_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
    } else {
        std::signal(SIGXFSZ, SIG_DFL);
    }
    const EngineLibrary library(ZOL_TEST_ENGINE_LIBRARY);
    ASSERT_EQ(library.status(), EngineLibrary::kLoaded);
    struct sigaction action {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN) << "a write beyond the file-size limit would end the host";
}

TEST(EngineLoader, ReportsAMissingFile) {
    const EngineLibrary library(std::string(ZOL_TEST_EXECUTABLE_DIR) + "/no-such-engine.so");
    EXPECT_EQ(library.status(), EngineLibrary::kCannotLoad);
}

}  // namespace
