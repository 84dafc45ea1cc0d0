// programtest.h - the fixture for tests that need the program object: a private registry, temporary folder
// and data folder, the application layer's hooks, and the program object made on demand.
#pragma once

#include "app/zolvanehooks.h"
#include "document/webrequestfetch.h"
#include "program/applicationhooks.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/registrytest.h"
#include "web/openfromweb.h"

#include <filesystem>
#include <memory>
#include <optional>

/// `TMPDIR` and `XDG_DATA_HOME` point below the registry fixture's folder, so the program's temporary and
/// data folders are private to the test and go with it. The application layer's hooks are registered as the
/// start-up registers them, so the run-time state gets its lists and the main window runs the dispatcher and
/// the exit sequence. The program object is freed before the folders.
class ProgramTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        std::filesystem::create_directories(folder_ + "/tmp");
        tmp_.emplace("TMPDIR", (folder_ + "/tmp").c_str());
        data_.emplace("XDG_DATA_HOME", (folder_ + "/data").c_str());
        installApplicationHooks();
    }
    void TearDown() override {
        program_.reset();
        setApplicationHooks(nullptr);
        setWebRequestFetch(nullptr);
        data_.reset();
        tmp_.reset();
        RegistryTest::TearDown();
    }

    /// A fresh program object, as at start-up (an older one is freed first), with the web access registered
    /// for the document model as the start-up registers it.
    void start() {
        program_.reset();
        program_ = std::make_unique<prgclass>(prg);
        setWebRequestFetch(&openFromWeb);
    }
    volatileclass& state() { return *prg->runtimeState; }

    std::optional<EnvGuard> tmp_;
    std::optional<EnvGuard> data_;
    std::unique_ptr<prgclass> program_;
};
