// sslcontext.cpp - SslContext, the TLS settings every HTTP client of the program shares.
#include "platform/net/core/sslcontext.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

SslContext::SslContext() = default;

SslContext::~SslContext() {
    for (void* cert : extraAuthorities_) X509_free(static_cast<X509*>(cert));
}

bool SslContext::addTrustedCaFileForTests(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    std::vector<void*> read;
    while (X509* cert = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) read.push_back(cert);
    if (read.empty()) return false;
    std::lock_guard lock(mutex_);
    extraAuthorities_.insert(extraAuthorities_.end(), read.begin(), read.end());
    return true;
}

bool SslContext::prepare(void* sslCtx) const {
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return false;
    std::lock_guard lock(mutex_);
    if (extraAuthorities_.empty()) return true;
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (void* cert : extraAuthorities_) {
        // The store takes its own reference; a certificate it holds already is not an error.
        if (X509_STORE_add_cert(store, static_cast<X509*>(cert)) != 1) ERR_clear_error();
    }
    return true;
}
