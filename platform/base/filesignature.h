// filesignature.h - the signature test of a downloaded installer: an Ed25519 signature by the maker's key, carried
// in a trailer at the end of the file itself, so the installer travels as one download.
//
// Layout of a signed file (every length in bytes):
//   content          the installer as built, N bytes
//   version          4: the installer's version in the program's own form (160400), unsigned, little-endian
//   signature        64: Ed25519 over kSignatureContext (without a terminator), the 4 version bytes and the
//                    SHA-512 digest (64 bytes) of content
//   length           8: N, unsigned, little-endian
//   magic            8: kSignatureMagic
// The digest is computed while the file is read in fixed-size blocks, so memory stays constant whatever the size
// of the installer; Ed25519 then signs the short message of context, version and digest. The context ties a
// signature to this use, so a signature the same key makes for anything else never passes here. The version is
// signed so that what the update host says of an installer cannot pass an older signed installer off as newer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The text signed before the digest.
inline constexpr std::string_view kSignatureContext = "Zolvane installer signature v2:\n";
/// The last 8 bytes of a signed file.
inline constexpr std::string_view kSignatureMagic = "ZOLSIG02";
/// Bytes of the signed version, of an Ed25519 signature, of a SHA-512 digest, and of the whole trailer.
inline constexpr std::size_t kSignatureVersionBytes = 4;
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kSignatureDigestBytes = 64;
inline constexpr std::size_t kSignatureTrailerBytes =
    kSignatureVersionBytes + kSignatureBytes + 8 + kSignatureMagic.size();

/// Results of checkFileSignature.
enum class FileSignature {
    kValid,         ///< the trailer's signature verifies with the key over the file's content
    kUnreadable,    ///< the file cannot be opened or read, or is no regular file
    kUnsigned,      ///< no trailer, or one whose length does not fit the file
    kBadKey,        ///< the key text is no Ed25519 public key
    kBadSignature,  ///< the signature does not verify: another key, or content changed since signing
};

/// Checks the signature trailer of the open file fd (read with pread, so its offset is not used or moved) against
/// publicKeyPem, an Ed25519 public key as PEM text ("-----BEGIN PUBLIC KEY-----"). Reads the file once, in
/// blocks. With kValid, *signedVersion (may be null) receives the version the signature covers; otherwise it is
/// left as it was. A descriptor that is not a regular file is kUnreadable. With stop (may be null), the reading
/// ends between two blocks once *stop turns true, as kUnreadable, so a thread running it ends soon when asked.
FileSignature checkFileSignature(int fd, std::string_view publicKeyPem, std::uint32_t* signedVersion = nullptr,
                                 const std::atomic<bool>* stop = nullptr);
/// The same for the file at path (a symbolic link is not followed).
FileSignature checkFileSignature(const std::string& path, std::string_view publicKeyPem,
                                 std::uint32_t* signedVersion = nullptr);

/// checkFileSignature == kValid.
bool verifyFileSignature(const std::string& path, std::string_view publicKeyPem);

/// The message an installer's signature is made over: kSignatureContext, version (4 bytes, little-endian) and
/// digest (64 bytes). Signing tools make it from the SHA-512 digest of the content.
std::string signedInstallerMessage(std::uint32_t version, const unsigned char* digest);
/// The trailer a signing tool appends to content of contentLength bytes: version, signature (kSignatureBytes),
/// length and magic.
std::string installerSignatureTrailer(std::uint32_t version, std::string_view signature, std::uint64_t contentLength);
