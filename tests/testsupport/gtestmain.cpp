// gtestmain.cpp - main() of the test executables without a start-up of their own: GoogleTest with the per-test
// watchdog.
#include "tests/testsupport/testwatchdog.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const TestWatchdogScope watchdog;
    return RUN_ALL_TESTS();
}
