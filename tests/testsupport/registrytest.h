// registrytest.h - the registry fixture shared by the test folders (EnvGuard comes with it), and the guard that
// shortens the registry's busy time-out for tests that wait it out.
#pragma once

#include "platform/base/registrystore.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

/// Points the registry store and the scrambler's key file into a new private folder, which goes with its
/// files at the end; tests never touch the user's own settings.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.emplace("zolregistry");
        ASSERT_TRUE(temp_->ok()) << std::strerror(temp_->error());
        folder_ = temp_->path().string();
        dbPath_ = folder_ + "/registry.sqlite";
        db_.emplace("ZOLVANE_REGISTRY_DB", dbPath_.c_str());
        key_.emplace("ZOLVANE_SCRAMBLE_KEY", (folder_ + "/scramble.key").c_str());
        RegistryStore::reopenDatabase();
    }
    void TearDown() override {
        RegistryStore::reopenDatabase();  // the connection goes before its files
        temp_.reset();
        key_.reset();
        db_.reset();
    }

    std::optional<TempFolder> temp_;
    std::string folder_;
    std::string dbPath_;
    std::optional<EnvGuard> db_;
    std::optional<EnvGuard> key_;
};

/// Shortens the registry's busy time-out (5 s) for a test that waits it out against a lock held elsewhere, and
/// restores it when it ends.
class BusyTimeoutGuard {
public:
    explicit BusyTimeoutGuard(std::chrono::milliseconds timeout) : old_(RegistryStore::busyTimeout()) {
        RegistryStore::setBusyTimeout(timeout);
    }
    ~BusyTimeoutGuard() { RegistryStore::setBusyTimeout(old_); }
    BusyTimeoutGuard(const BusyTimeoutGuard&) = delete;
    BusyTimeoutGuard& operator=(const BusyTimeoutGuard&) = delete;

private:
    std::chrono::milliseconds old_;
};
