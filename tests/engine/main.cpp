// main.cpp - main() of the engine tests: the engine and the tests keep their settings and files in a private
// folder, never in the user's own, however the tests are started.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string folder = testing::TempDir() + "zolenginetestXXXXXX";
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a private folder for the engine tests: %s\n", std::strerror(errno));
        return 1;
    }
    setenv("ZOLVANE_REGISTRY_DB", (folder + "/registry.sqlite").c_str(), 1);
    setenv("ZOLVANE_SCRAMBLE_KEY", (folder + "/scramble.key").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
