// filesignature.h - the signature test of a downloaded installer: an Ed25519 signature by the maker's key, carried
// in a trailer at the end of the file itself, so the installer travels as one download.
//
// Layout of a signed file (every length in bytes):
//   content          the installer as built, N bytes
//   signature        64: Ed25519 over kSignatureContext (without a terminator) followed by the SHA-512
//                    digest (64 bytes) of content
//   length           8: N, unsigned, little-endian
//   magic            8: kSignatureMagic
// The digest is computed while the file is read in fixed-size blocks, so memory stays constant whatever the size
// of the installer; Ed25519 then signs the short message of context and digest. The context ties a signature to
// this use, so a signature the same key makes for anything else never passes here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The text signed before the digest.
inline constexpr std::string_view kSignatureContext = "Zolvane installer signature v1:\n";
/// The last 8 bytes of a signed file.
inline constexpr std::string_view kSignatureMagic = "ZOLSIG01";
/// Bytes of an Ed25519 signature, of a SHA-512 digest, and of the whole trailer.
inline constexpr std::size_t kSignatureBytes = 64;
inline constexpr std::size_t kSignatureDigestBytes = 64;
inline constexpr std::size_t kSignatureTrailerBytes = kSignatureBytes + 8 + kSignatureMagic.size();

/// Results of checkFileSignature.
enum class FileSignature {
    kValid,         ///< the trailer's signature verifies with the key over the file's content
    kUnreadable,    ///< the file cannot be opened or read, or is no regular file
    kUnsigned,      ///< no trailer, or one whose length does not fit the file
    kBadKey,        ///< the key text is no Ed25519 public key
    kBadSignature,  ///< the signature does not verify: another key, or content changed since signing
};

/// Checks the signature trailer of the file at path (a symbolic link is not followed) against publicKeyPem, an
/// Ed25519 public key as PEM text ("-----BEGIN PUBLIC KEY-----"). Reads the file once, in blocks.
FileSignature checkFileSignature(const std::string& path, std::string_view publicKeyPem);

/// checkFileSignature == kValid.
bool verifyFileSignature(const std::string& path, std::string_view publicKeyPem);

/// The message an installer's signature is made over: kSignatureContext followed by digest (64 bytes). Signing
/// tools make it from the SHA-512 digest of the content.
std::string signedInstallerMessage(const unsigned char* digest);
