// main.cpp - main() of the engine tests: the engine and the tests keep their settings and files in a private
// folder, never in the user's own, however the tests are started; each test under the watchdog.
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/testwatchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <stdlib.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const TempFolder temp("zolenginetest");
    if (!temp.ok()) {
        std::fprintf(stderr, "cannot make a private folder for the engine tests: %s\n", std::strerror(temp.error()));
        return 1;
    }
    const std::string folder = temp.path().string();
    setenv("ZOLVANE_REGISTRY_DB", (folder + "/registry.sqlite").c_str(), 1);
    setenv("ZOLVANE_SCRAMBLE_KEY", (folder + "/scramble.key").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    const TestWatchdogScope watchdog;
    return RUN_ALL_TESTS();
}
