// testtrust.cpp - lets the tests' build of the engine trust their loopback server's certificate. Built only into
// the test build of the library (zolengine_scripted); the shipped library cannot be made to trust more.
#include "engine/include/zolengine_abi.h"
#include "engine/linkchecker.h"
#include "platform/net/core/sslcontext.h"

/// Trusts the certificates of the PEM file at path as authorities for link checks: 0, or -1 when it cannot be read.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestTrustCaFile(const char* path) {
    return path && engine::linkCheckSslContext().addTrustedCaFileForTests(path) ? 0 : -1;
}
