// filesignature.cpp - the signature test of a downloaded installer on OpenSSL's libcrypto.
#include "platform/base/filesignature.h"

#include "platform/base/uniquefd.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Bytes read at a time while the digest is computed.
constexpr std::size_t kBlockBytes = 256 * 1024;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

/// The Ed25519 public key of pem; null for anything else (another key type, a private key, garbage).
PkeyPtr readEd25519Key(std::string_view pem) {
    if (pem.empty() || pem.size() > 64 * 1024) return nullptr;
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}

/// Reads exactly count bytes at offset; false on a short read or an error.
bool readAt(int fd, void* buffer, std::size_t count, off_t offset) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, at, count, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        count -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

/// The SHA-512 digest of the first length bytes of fd, read in blocks; false when a read fails or stop (may be null)
/// turns true.
bool digestContent(int fd, std::uint64_t length, unsigned char* digest, const std::atomic<bool>* stop) {
    const MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) != 1) return false;
    std::vector<unsigned char> block(kBlockBytes);
    std::uint64_t offset = 0;
    while (offset < length) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
        if (!readAt(fd, block.data(), want, static_cast<off_t>(offset))) return false;
        if (EVP_DigestUpdate(context.get(), block.data(), want) != 1) return false;
        offset += want;
    }
    unsigned int size = 0;
    return EVP_DigestFinal_ex(context.get(), digest, &size) == 1 && size == kSignatureDigestBytes;
}

}  // namespace

namespace {

void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t readLittleEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return value;
}

}  // namespace

std::string signedInstallerMessage(std::uint32_t version, const unsigned char* digest) {
    std::string message(kSignatureContext);
    appendLittleEndian(message, version, kSignatureVersionBytes);
    message.append(reinterpret_cast<const char*>(digest), kSignatureDigestBytes);
    return message;
}

std::string installerSignatureTrailer(std::uint32_t version, std::string_view signature, std::uint64_t contentLength) {
    std::string trailer;
    appendLittleEndian(trailer, version, kSignatureVersionBytes);
    trailer.append(signature);
    appendLittleEndian(trailer, contentLength, 8);
    trailer.append(kSignatureMagic);
    return trailer;
}

FileSignature checkFileSignature(const std::string& path, std::string_view publicKeyPem,
                                 std::uint32_t* signedVersion) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return FileSignature::kUnreadable;
    return checkFileSignature(fd.get(), publicKeyPem, signedVersion);
}

FileSignature checkFileSignature(int fd, std::string_view publicKeyPem, std::uint32_t* signedVersion,
                                 const std::atomic<bool>* stop) {
    // A refused key or signature leaves entries in the thread's OpenSSL error queue; the TLS transfers of the same
    // thread read that queue, so it is emptied on every way out.
    struct ErrorQueueClear {
        ~ErrorQueueClear() { ERR_clear_error(); }
    } clearErrors;
    const PkeyPtr key = readEd25519Key(publicKeyPem);
    if (!key) return FileSignature::kBadKey;
    if (fd < 0) return FileSignature::kUnreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return FileSignature::kUnreadable;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < kSignatureTrailerBytes) return FileSignature::kUnsigned;

    std::array<unsigned char, kSignatureTrailerBytes> trailer{};
    const std::uint64_t contentLength = size - kSignatureTrailerBytes;
    if (!readAt(fd, trailer.data(), trailer.size(), static_cast<off_t>(contentLength)))
        return FileSignature::kUnreadable;
    const unsigned char* const signature = trailer.data() + kSignatureVersionBytes;
    const unsigned char* const lengthBytes = signature + kSignatureBytes;
    const unsigned char* const magic = lengthBytes + 8;
    if (std::memcmp(magic, kSignatureMagic.data(), kSignatureMagic.size()) != 0) return FileSignature::kUnsigned;
    if (readLittleEndian(lengthBytes, 8) != contentLength) return FileSignature::kUnsigned;
    const auto version = static_cast<std::uint32_t>(readLittleEndian(trailer.data(), kSignatureVersionBytes));

    unsigned char digest[kSignatureDigestBytes];
    if (!digestContent(fd, contentLength, digest, stop)) return FileSignature::kUnreadable;
    const std::string message = signedInstallerMessage(version, digest);
    // Ed25519 takes the whole message in one call and no digest of its own (a null digest type).
    const MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return FileSignature::kBadKey;
    const int verified = EVP_DigestVerify(context.get(), signature, kSignatureBytes,
                                          reinterpret_cast<const unsigned char*>(message.data()), message.size());
    if (verified != 1) return FileSignature::kBadSignature;
    if (signedVersion) *signedVersion = version;
    return FileSignature::kValid;
}

bool verifyFileSignature(const std::string& path, std::string_view publicKeyPem) {
    return checkFileSignature(path, publicKeyPem) == FileSignature::kValid;
}
