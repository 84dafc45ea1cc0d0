// installersigning.h - makes an Ed25519 key pair with the openssl command and signs files with it the way the
// maker signs an installer (platform/base/filesignature.h), for the tests and the benchmark of the signature test.
#pragma once

#include "platform/base/filesignature.h"
#include "platform/base/programstart.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

/// A key pair in folder: the private key file and the public key's PEM text. ok() is false when openssl failed.
class InstallerSigningKey {
public:
    InstallerSigningKey(const std::filesystem::path& folder, const std::string& name) {
        privateKey_ = (folder / (name + "-key.pem")).string();
        const std::string publicFile = (folder / (name + "-pub.pem")).string();
        if (run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", privateKey_}) &&
            run({"openssl", "pkey", "-in", privateKey_, "-pubout", "-out", publicFile}))
            publicPem_ = readAll(publicFile);
    }
    bool ok() const { return !publicPem_.empty(); }
    const std::string& publicPem() const { return publicPem_; }

    /// The version an installer is signed as unless a test names another: newer than the running program.
    static constexpr std::uint32_t kNewerVersion = 160400;

    /// Writes content followed by its signature trailer for version to out; false when openssl failed.
    bool sign(const std::string& content, const std::string& out, std::uint32_t version = kNewerVersion) const {
        writeAll(out, content);
        return signInPlace(out, version);
    }

    /// Appends the signature trailer of the file's present bytes, signed as version, to it.
    bool signInPlace(const std::string& file, std::uint32_t version = kNewerVersion) const {
        const std::string digestFile = file + ".digest", messageFile = file + ".message";
        const std::string signatureFile = file + ".signature";
        const auto size = std::filesystem::file_size(file);
        if (!run({"openssl", "dgst", "-sha512", "-binary", "-out", digestFile, file})) return false;
        const std::string digest = readAll(digestFile);
        if (digest.size() != kSignatureDigestBytes) return false;
        writeAll(messageFile,
                 signedInstallerMessage(version, reinterpret_cast<const unsigned char*>(digest.data())));
        if (!run({"openssl", "pkeyutl", "-sign", "-inkey", privateKey_, "-rawin", "-in", messageFile, "-out",
                  signatureFile}))
            return false;
        std::ofstream(file, std::ios::binary | std::ios::app)
            << installerSignatureTrailer(version, readAll(signatureFile), size);
        std::filesystem::remove(digestFile);
        std::filesystem::remove(messageFile);
        std::filesystem::remove(signatureFile);
        return true;
    }

    static std::string readAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeAll(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    static bool run(std::vector<std::string> arguments) {
        return startProgram(arguments.front(), arguments, {}, ChildWait::kWaitForExit) == 0;
    }
    std::string privateKey_;
    std::string publicPem_;
};
