// enginewindowmarker_test.cpp - tests of the marker a process holds while the engine's windows are open.
#include "platform/base/enginewindowmarker.h"

#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

/// Each test gets its own runtime folder, so markers of other runs (and of the user) never count.
class EngineWindowMarkerTest : public ::testing::Test {
protected:
    TempFolder folder{"zolmarker"};
    EnvGuard runtime{"XDG_RUNTIME_DIR", folder.path().c_str()};

    /// Writes the marker another process would hold, with the text given.
    std::string plant(long pid, const std::string& text) {
        const std::string path = engineWindowMarkerPath(pid);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

/// The id of a process that has ended and been reaped.
long endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

}  // namespace

TEST_F(EngineWindowMarkerTest, IsHeldFromTheFirstWindowUntilTheLastClosesOnEveryPath) {
    const std::string path = engineWindowMarkerPath(static_cast<long>(getpid()));
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(engineWindowMarkerHeld());
    {
        const EngineWindowMarker options;
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(engineWindowMarkerHeld());
        {
            const EngineWindowMarker editor;  // a window opened from the first
        }
        EXPECT_TRUE(engineWindowMarkerHeld());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(engineWindowMarkerHeld());

    try {
        const EngineWindowMarker thrownThrough;
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(EngineWindowMarkerTest, AMarkerOfAnotherLiveProcessCounts) {
    const long parent = static_cast<long>(getppid());
    const long long start = processStartTime(parent);
    ASSERT_GE(start, 0);
    plant(parent, std::to_string(parent) + " " + std::to_string(start) + "\n");
    EXPECT_TRUE(engineWindowMarkerHeld());
}

TEST_F(EngineWindowMarkerTest, StaleMarkersAreIgnoredAndRemoved) {
    const long parent = static_cast<long>(getppid());
    const long ended = endedProcess();
    struct StaleCase {
        long pid;
        std::string text;
    };
    const StaleCase cases[] = {
        {ended, std::to_string(ended) + " 12345\n"},                       // a run that crashed
        {parent, std::to_string(parent) + " " + std::to_string(processStartTime(parent) + 1) + "\n"},  // id reused
        {parent, "not a marker"},
        {parent, ""},
    };
    for (const StaleCase& stale : cases) {
        SCOPED_TRACE(stale.text);
        const std::string path = plant(stale.pid, stale.text);
        EXPECT_FALSE(engineWindowMarkerHeld());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(ProcessStartTime, KnowsOnlyProcessesThatRun) {
    EXPECT_GT(processStartTime(static_cast<long>(getpid())), 0);
    EXPECT_EQ(processStartTime(endedProcess()), -1);
}
