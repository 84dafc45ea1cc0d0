// tlslibrary.cpp - OpenSSL's start for the whole process, without its exit clean-up.
#include "platform/net/core/tlslibrary.h"

#include <openssl/crypto.h>

bool initTlsLibrary() noexcept {
    // OpenSSL's own start is once per process too; the flag only counts in the first one.
    static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    return started;
}
