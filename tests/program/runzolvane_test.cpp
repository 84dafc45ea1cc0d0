// runzolvane_test.cpp - tests of the program's start-up settings for the whole process.
#include "program/runzolvane.h"

#include "core/char16.h"
#include "support/filestorew.h"
#include "tests/testsupport/childprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/resource.h>

// Runs the start-up preparation in a child process and saves a text beyond a lowered file size
// limit, expecting a reported write error, the system's message for it and an empty folder
// afterwards.
TEST(RunZolvane, ASaveBeyondTheFileSizeLimitFailsCleanly) {
    std::string folder = testing::TempDir() + "zolstartupXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr) << std::strerror(errno);
    const std::string target = folder + "/doc.txt";
    // In a child, which lowers its own limit and would die of SIGXFSZ without the start-up setting.
    const ChildResult result = runInChild([&] {
        // Restores the default action first, so an ignored signal inherited from the parent cannot
        // make the test pass without prepareProcess().
        std::signal(SIGXFSZ, SIG_DFL);
        prepareProcess();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1 << 20;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        FileStoreW store;
        // Each line has 58 characters, so 40000 of them take 2,320,000 bytes in UTF-8 even without
        // line ends, well over the limit of 1,048,576.
        for (int i = 0; i < 40000; ++i) {
            StrStoreW* line = new StrStoreW(u"a line of text that makes the file too large for the limit");
            store.addText(line, 0);
        }
        if (store.saveToFile(StrStoreW(utf8ToUtf16(target)), 65001, 0, nullptr, 0) != FileStoreW::kSaveWriteFailed) {
            return 1;
        }
        const std::u16string message = store.errors->getErrorText().toU16String();
        return message.ends_with(utf8ToUtf16(std::strerror(EFBIG))) ? 0 : 2;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no temporary copy is left";
    std::filesystem::remove_all(folder);
}
