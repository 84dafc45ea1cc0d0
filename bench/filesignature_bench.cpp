// filesignature_bench.cpp - the signature test of a 50 MB installer beside the plainest way to do the same work in
// the same run: read the file in 1 MiB blocks, OpenSSL's SHA-512 over its content, one Ed25519 verify.
//
// The file lives in a private folder and stays in the page cache, so both sides read the same cached bytes; the
// figures are the thread's CPU time (Google Benchmark's default). The signature test's peak resident growth is
// reported as peak_kB: it reads in fixed blocks, so it must stay far below the file's size.
#include "platform/base/filesignature.h"
#include "bench/benchsupport.h"

#include <benchmark/benchmark.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kInstallerBytes = 50u * 1024 * 1024;
/// The version the benchmark's installer is signed as.
constexpr std::uint32_t kBenchVersion = 160400;

struct SignedInstaller {
    BenchFolder folder{"zolsigbench"};
    std::string path;
    std::string publicPem;
    std::vector<unsigned char> signature;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "filesignature_bench: %s\n", what);
    std::exit(1);
}

/// A 50 MB file of pseudo-random bytes signed with a fresh key, as the maker signs an installer.
void prepare(SignedInstaller* out) {
    out->path = (out->folder.path / "setup.run").string();
    std::string content(kInstallerBytes, '\0');
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(content.data() + i, &value, 8);
    }
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) fail("no key");
    unsigned char digest[kSignatureDigestBytes];
    unsigned int digestSize = 0;
    if (EVP_Digest(content.data(), content.size(), digest, &digestSize, EVP_sha512(), nullptr) != 1)
        fail("no digest");
    const std::string message = signedInstallerMessage(kBenchVersion, digest);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::size_t signatureSize = kSignatureBytes;
    out->signature.resize(kSignatureBytes);
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(context, out->signature.data(), &signatureSize,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        fail("no signature");
    EVP_MD_CTX_free(context);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* pem = nullptr;
    const long pemSize = BIO_get_mem_data(bio, &pem);
    out->publicPem.assign(pem, static_cast<std::size_t>(pemSize));
    BIO_free(bio);
    EVP_PKEY_free(key);

    std::ofstream file(out->path, std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    const std::string trailer = installerSignatureTrailer(
        kBenchVersion, std::string_view(reinterpret_cast<const char*>(out->signature.data()), kSignatureBytes),
        kInstallerBytes);
    file.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
    if (!file) fail("cannot write the installer");
}

const SignedInstaller& installer() {
    // A function-local object: its folder, and the 50 MB in it, go when the program ends.
    static SignedInstaller made;
    static const bool ready = (prepare(&made), true);
    (void)ready;
    return made;
}

void BM_VerifyFileSignature_50MB(benchmark::State& state) {
    const SignedInstaller& file = installer();
    // The peak is taken over one untimed pass: resetting the high-water mark costs time of its own.
    const double start = startPeak();
    const bool verified = verifyFileSignature(file.path, file.publicPem);
    const double peak = peakSince(start);
    if (!verified) state.SkipWithError("the signature did not verify");
    for (auto _ : state) {
        if (!verifyFileSignature(file.path, file.publicPem)) {
            state.SkipWithError("the signature did not verify");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInstallerBytes));
    state.counters["peak_kB"] = peak / 1024.0;
}

// The same work the plainest way: the whole file read in 1 MiB blocks, SHA-512 over the content, one verify.
void BM_BareSha512AndVerify_50MB(benchmark::State& state) {
    const SignedInstaller& file = installer();
    EVP_PKEY* key = nullptr;
    {
        BIO* bio = BIO_new_mem_buf(file.publicPem.data(), static_cast<int>(file.publicPem.size()));
        key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
    }
    std::vector<unsigned char> block(1024 * 1024);
    for (auto _ : state) {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        EVP_MD_CTX* sha = EVP_MD_CTX_new();
        EVP_DigestInit_ex(sha, EVP_sha512(), nullptr);
        std::size_t left = kInstallerBytes;
        while (left > 0) {
            const ssize_t got = ::read(fd, block.data(), std::min(block.size(), left));
            if (got <= 0) break;
            EVP_DigestUpdate(sha, block.data(), static_cast<std::size_t>(got));
            left -= static_cast<std::size_t>(got);
        }
        ::close(fd);
        unsigned char digest[kSignatureDigestBytes];
        unsigned int size = 0;
        EVP_DigestFinal_ex(sha, digest, &size);
        EVP_MD_CTX_free(sha);
        const std::string message = signedInstallerMessage(kBenchVersion, digest);
        EVP_MD_CTX* verify = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(verify, nullptr, nullptr, nullptr, key);
        const int ok = EVP_DigestVerify(verify, file.signature.data(), kSignatureBytes,
                                        reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(verify);
        if (ok != 1) {
            state.SkipWithError("the baseline did not verify");
            break;
        }
    }
    EVP_PKEY_free(key);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInstallerBytes));
}

BENCHMARK(BM_BareSha512AndVerify_50MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);
BENCHMARK(BM_VerifyFileSignature_50MB)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(5);

}  // namespace
