// filesignature_test.cpp - tests of the installer signature test: only the pinned key's signature over the whole,
// unchanged content passes.
#include "platform/base/filesignature.h"

#include "platform/base/uniquefd.h"
#include "tests/testsupport/installersigning.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

class FileSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        ASSERT_TRUE(maker.ok()) << "openssl could not make the maker's key";
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(maker.sign(content, signedFile));
    }
    std::string path(const char* name) const { return folder.file(name).string(); }

    TempFolder folder{"zolsig"};
    InstallerSigningKey maker{folder.path(), "maker"};
    InstallerSigningKey other{folder.path(), "other"};
    const std::string content = std::string("#!/bin/sh\nexit 0\n") + std::string(3000, '\x01') + "tail";
    const std::string signedFile = folder.file("setup.run").string();
};

}  // namespace

TEST_F(FileSignatureTest, OnlyThePinnedKeysSignatureOverTheWholeContentPasses) {
    const std::string good = InstallerSigningKey::readAll(signedFile);
    const std::size_t contentEnd = content.size();
    std::string flipped = good;
    flipped[contentEnd / 2] ^= 0x01;
    std::string flippedSignature = good;
    flippedSignature[contentEnd + kSignatureVersionBytes + 5] ^= 0x80;
    std::string olderVersion = good;  // the version is signed: a host cannot restate it
    olderVersion[contentEnd] = static_cast<char>(olderVersion[contentEnd] - 1);
    std::string longer = good;  // a byte slipped in before the trailer: the stated length no longer fits
    longer.insert(contentEnd, "x");
    std::string lengthLies = good;  // the length says one byte less, so the content read is not what was signed
    const std::size_t lengthAt = contentEnd + kSignatureVersionBytes + kSignatureBytes;
    lengthLies[lengthAt] = static_cast<char>(lengthLies[lengthAt] - 1);
    ASSERT_TRUE(other.sign(content, path("other.run")));

    const struct {
        const char* name;
        std::string bytes;       ///< written to the file; empty: the file is not rewritten
        std::string key;
        FileSignature expected;
    } cases[] = {
        {"setup.run", "", maker.publicPem(), FileSignature::kValid},
        {"other.run", "", maker.publicPem(), FileSignature::kBadSignature},  // signed by another key
        {"setup.run", "", other.publicPem(), FileSignature::kBadSignature},  // another key pinned
        {"unsigned.run", content, maker.publicPem(), FileSignature::kUnsigned},
        {"truncated.run", good.substr(0, good.size() - 1), maker.publicPem(), FileSignature::kUnsigned},
        {"cut.run", good.substr(0, contentEnd / 2), maker.publicPem(), FileSignature::kUnsigned},
        {"flipped.run", flipped, maker.publicPem(), FileSignature::kBadSignature},
        {"flipped-signature.run", flippedSignature, maker.publicPem(), FileSignature::kBadSignature},
        {"older.run", olderVersion, maker.publicPem(), FileSignature::kBadSignature},
        {"longer.run", longer, maker.publicPem(), FileSignature::kUnsigned},
        {"length.run", lengthLies, maker.publicPem(), FileSignature::kUnsigned},
        {"empty.run", std::string(), maker.publicPem(), FileSignature::kUnreadable},  // not written: missing
        {"setup.run", "", "", FileSignature::kBadKey},
        {"setup.run", "", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n", FileSignature::kBadKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) InstallerSigningKey::writeAll(path(c.name), c.bytes);
        EXPECT_EQ(checkFileSignature(path(c.name), c.key), c.expected);
    }
    EXPECT_TRUE(verifyFileSignature(signedFile, maker.publicPem()));
    EXPECT_FALSE(verifyFileSignature(path("flipped.run"), maker.publicPem()));
}

TEST_F(FileSignatureTest, TheSignedVersionIsGivenOnlyForAValidSignature) {
    ASSERT_TRUE(maker.sign(content, path("v150.run"), 150000));
    std::uint32_t version = 7;
    EXPECT_EQ(checkFileSignature(path("v150.run"), maker.publicPem(), &version), FileSignature::kValid);
    EXPECT_EQ(version, 150000u);
    // Through a descriptor: the file that was opened is the one checked, whatever its name says afterwards.
    const UniqueFd fd(::open(signedFile.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    std::filesystem::rename(path("v150.run"), signedFile);
    EXPECT_EQ(checkFileSignature(fd.get(), maker.publicPem(), &version), FileSignature::kValid);
    EXPECT_EQ(version, InstallerSigningKey::kNewerVersion);
    version = 7;
    EXPECT_EQ(checkFileSignature(fd.get(), other.publicPem(), &version), FileSignature::kBadSignature);
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(checkFileSignature(-1, maker.publicPem(), &version), FileSignature::kUnreadable);
}

TEST_F(FileSignatureTest, AnotherKeyTypeALinkOrAFolderIsRefused) {
    // An EC key, as the TLS certificates use, is no Ed25519 key.
    const std::string ecKey = path("ec-key.pem"), ecPub = path("ec-pub.pem");
    ASSERT_EQ(startProgram("openssl", {"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                                       "ec_paramgen_curve:prime256v1", "-out", ecKey},
                           {}, ChildWait::kWaitForExit),
              0);
    ASSERT_EQ(startProgram("openssl", {"openssl", "pkey", "-in", ecKey, "-pubout", "-out", ecPub}, {},
                           ChildWait::kWaitForExit),
              0);
    EXPECT_EQ(checkFileSignature(signedFile, InstallerSigningKey::readAll(ecPub)), FileSignature::kBadKey);
    // A private key text is not a public key.
    EXPECT_EQ(checkFileSignature(signedFile, InstallerSigningKey::readAll(path("maker-key.pem"))),
              FileSignature::kBadKey);

    ASSERT_EQ(::symlink(signedFile.c_str(), path("link.run").c_str()), 0);
    EXPECT_EQ(checkFileSignature(path("link.run"), maker.publicPem()), FileSignature::kUnreadable);
    EXPECT_EQ(checkFileSignature(folder.path().string(), maker.publicPem()), FileSignature::kUnreadable);
}
