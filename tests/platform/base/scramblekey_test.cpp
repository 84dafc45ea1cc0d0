// scramblekey_test.cpp - tests of the per-user scramble key file.
#include "platform/base/scramblekey.h"

#include "core/char16.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A private folder for one test; ZOLVANE_SCRAMBLE_KEY and XDG_CONFIG_HOME are restored afterwards.
class ScrambleKeyTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on without its folder.
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }

    // Must stay declared before folder_, whose initializer calls temp_.path(); members are
    // initialized in declaration order.
    TempFolder temp_;
    const std::filesystem::path folder_ = temp_.path();
    EnvGuard keyFile_{"ZOLVANE_SCRAMBLE_KEY"};
    EnvGuard configHome_{"XDG_CONFIG_HOME"};
};

// Masks off the file type and leaves the permission bits. If stat fails, the expectation is
// recorded and the zeroed struct yields 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(ScrambleKeyTest, MadeOnFirstUseInTheConfigFolderAndKept) {
    unsetenv("ZOLVANE_SCRAMBLE_KEY");
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    const std::filesystem::path file = folder_ / "Brackenfold" / "scramble.key";
    EXPECT_EQ(scrambleKeyPath(), file.string());

    ScrambleKey first{}, second{};
    std::u16string error;
    ASSERT_TRUE(loadScrambleKey(first, &error)) << utf16ToUtf8(error);
    EXPECT_EQ(std::filesystem::file_size(file), 32u);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder_ / "Brackenfold"), 0700u);
    EXPECT_NE(first, ScrambleKey{});
    // The second load has to read back the stored file, since a freshly made key would differ from
    // the first.
    ASSERT_TRUE(loadScrambleKey(second, nullptr));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "Brackenfold"),
                            std::filesystem::directory_iterator()), 1);  // no temporary file left behind
}

TEST_F(ScrambleKeyTest, ExistingKeyIsReadAndBadFilesAreRefused) {
    const std::filesystem::path good = folder_ / "good.key";
    std::string bytes;
    // Values run from 0 to 31 * 7 = 217, so a zero byte and bytes above 127 must survive the read
    // unchanged.
    for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<char>(i * 7));
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the load.
    std::ofstream(good, std::ios::binary) << bytes;
    setenv("ZOLVANE_SCRAMBLE_KEY", good.c_str(), 1);
    ScrambleKey key{};
    ASSERT_TRUE(loadScrambleKey(key, nullptr));
    EXPECT_EQ(std::string(key.begin(), key.end()), bytes);

    const std::filesystem::path shorter = folder_ / "short.key";
    // Sixteen characters, half the key length, so the load must fail and name this path in its
    // error.
    std::ofstream(shorter, std::ios::binary) << "only a few bytes";
    setenv("ZOLVANE_SCRAMBLE_KEY", shorter.c_str(), 1);
    std::u16string error;
    EXPECT_FALSE(loadScrambleKey(key, &error));
    EXPECT_NE(utf16ToUtf8(error).find(shorter.string()), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(shorter), 16u);  // refused, not replaced
}

TEST_F(ScrambleKeyTest, ThreadsMakingTheKeyAtOnceAgree) {
    // The folder "sub" does not exist yet, so the threads compete to make it as well as the key.
    setenv("ZOLVANE_SCRAMBLE_KEY", (folder_ / "sub" / "shared.key").c_str(), 1);
    // Sized before any thread starts, because each thread holds a reference to its own element and
    // a reallocation would invalidate it.
    std::vector<ScrambleKey> keys(8);
    std::vector<std::thread> threads;
    for (auto& k : keys) threads.emplace_back([&k] { EXPECT_TRUE(loadScrambleKey(k, nullptr)); });
    for (auto& t : threads) t.join();
    for (const auto& k : keys) EXPECT_EQ(k, keys[0]);
}

TEST(FillRandomBytes, FillsTheWholeBuffer) {
    std::vector<std::uint8_t> a(4096, 0), b(4096, 0);
    ASSERT_TRUE(fillRandomBytes(a.data(), a.size()));
    ASSERT_TRUE(fillRandomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    // The OR is zero only if all four last bytes are zero, about once in 2^32 runs for random
    // data.
    EXPECT_NE(a[4095] | a[4094] | a[4093] | a[4092], 0);  // the tail is written too
    EXPECT_TRUE(fillRandomBytes(nullptr, 0));
}
