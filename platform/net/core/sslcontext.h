// sslcontext.h - SslContext, the TLS settings every HTTP client of the program shares.
//
// Certificate checks cannot be turned off: every https transfer verifies the peer's chain against the system's
// trusted authorities and the host name against the certificate, and accepts TLS 1.2 or later only. A failed
// check fails the transfer. The one thing a context adds is more trusted authorities, which only tests use
// (to trust the certificate of their loopback server). Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class SslContext {
public:
    SslContext();
    ~SslContext();
    SslContext(const SslContext&) = delete;
    SslContext& operator=(const SslContext&) = delete;

    /// For tests: trusts the certificates of the PEM file at path as authorities, besides the system's. False
    /// when the file cannot be read or holds no certificate (nothing is added then).
    bool addTrustedCaFileForTests(const std::string& path);

    /// Called by the transfer layer with each new OpenSSL SSL_CTX: sets the minimum TLS version and adds the
    /// extra authorities to the context's certificate store. Returns false when that fails.
    bool prepare(void* sslCtx) const;

private:
    mutable std::mutex mutex_;
    std::vector<void*> extraAuthorities_;  ///< X509*, owned
};
