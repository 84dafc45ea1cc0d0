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

/// The SHA-512 digest of the first length bytes of fd, read in blocks; false when a read fails.
bool digestContent(int fd, std::uint64_t length, unsigned char* digest) {
    const MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha512(), nullptr) != 1) return false;
    std::vector<unsigned char> block(kBlockBytes);
    std::uint64_t offset = 0;
    while (offset < length) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
        if (!readAt(fd, block.data(), want, static_cast<off_t>(offset))) return false;
        if (EVP_DigestUpdate(context.get(), block.data(), want) != 1) return false;
        offset += want;
    }
    unsigned int size = 0;
    return EVP_DigestFinal_ex(context.get(), digest, &size) == 1 && size == kSignatureDigestBytes;
}

}  // namespace

std::string signedInstallerMessage(const unsigned char* digest) {
    std::string message(kSignatureContext);
    message.append(reinterpret_cast<const char*>(digest), kSignatureDigestBytes);
    return message;
}

FileSignature checkFileSignature(const std::string& path, std::string_view publicKeyPem) {
    // A refused key or signature leaves entries in the thread's OpenSSL error queue; the TLS transfers of the same
    // thread read that queue, so it is emptied on every way out.
    struct ErrorQueueClear {
        ~ErrorQueueClear() { ERR_clear_error(); }
    } clearErrors;
    const PkeyPtr key = readEd25519Key(publicKeyPem);
    if (!key) return FileSignature::kBadKey;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return FileSignature::kUnreadable;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileSignature::kUnreadable;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < kSignatureTrailerBytes) return FileSignature::kUnsigned;

    std::array<unsigned char, kSignatureTrailerBytes> trailer{};
    const std::uint64_t contentLength = size - kSignatureTrailerBytes;
    if (!readAt(fd.get(), trailer.data(), trailer.size(), static_cast<off_t>(contentLength)))
        return FileSignature::kUnreadable;
    const unsigned char* const lengthBytes = trailer.data() + kSignatureBytes;
    const unsigned char* const magic = lengthBytes + 8;
    if (std::memcmp(magic, kSignatureMagic.data(), kSignatureMagic.size()) != 0) return FileSignature::kUnsigned;
    std::uint64_t statedLength = 0;
    for (int i = 7; i >= 0; --i) statedLength = (statedLength << 8) | lengthBytes[i];
    if (statedLength != contentLength) return FileSignature::kUnsigned;

    unsigned char digest[kSignatureDigestBytes];
    if (!digestContent(fd.get(), contentLength, digest)) return FileSignature::kUnreadable;
    const std::string message = signedInstallerMessage(digest);
    // Ed25519 takes the whole message in one call and no digest of its own (a null digest type).
    const MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return FileSignature::kBadKey;
    const int verified = EVP_DigestVerify(context.get(), trailer.data(), kSignatureBytes,
                                          reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return verified == 1 ? FileSignature::kValid : FileSignature::kBadSignature;
}

bool verifyFileSignature(const std::string& path, std::string_view publicKeyPem) {
    return checkFileSignature(path, publicKeyPem) == FileSignature::kValid;
}
