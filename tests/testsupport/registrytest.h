// registrytest.h - the registry fixture shared by the test folders (EnvGuard comes with it).
#pragma once

#include "platform/base/registrystore.h"
#include "tests/testsupport/processguards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <stdlib.h>

/// Points the registry store and the scrambler's key file into a new private folder, which goes with its
/// files at the end; tests never touch the user's own settings.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "zolregistryXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        folder_ = pattern;
        dbPath_ = folder_ + "/registry.sqlite";
        db_.emplace("ZOLVANE_REGISTRY_DB", dbPath_.c_str());
        key_.emplace("ZOLVANE_SCRAMBLE_KEY", (folder_ + "/scramble.key").c_str());
        RegistryStore::reopenDatabase();
    }
    void TearDown() override {
        RegistryStore::reopenDatabase();  // the connection goes before its files
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        key_.reset();
        db_.reset();
    }

    std::string folder_;
    std::string dbPath_;
    std::optional<EnvGuard> db_;
    std::optional<EnvGuard> key_;
};
