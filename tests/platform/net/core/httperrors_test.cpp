// httperrors_test.cpp - the failures libcurl reports, as the error codes and reasons the callers' retry and
// message rules read.
#include "platform/net/core/httperrors.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

TEST(HttpErrors, KeepsTheCodesAndReasonsTheCallersActOn) {
    struct Case {
        CURLcode code;
        long osErrno;
        std::uint16_t error;
        std::u16string reason;
        bool tls;
    };
    const Case cases[] = {
        {CURLE_OK, 0, kHttpErrorNone, u"", false},
        // The batch downloads retry these three.
        {CURLE_COULDNT_CONNECT, EADDRNOTAVAIL, kHttpErrorAddressInUse, u"Address already in use", false},
        {CURLE_RECV_ERROR, 0, kHttpErrorConnectionAborted, u"Connection aborted", false},
        {CURLE_OPERATION_TIMEDOUT, 0, kHttpErrorTimedOut, u"Connection timed out", false},
        {CURLE_COULDNT_CONNECT, ETIMEDOUT, kHttpErrorTimedOut, u"Connection timed out", false},
        // The open-from-web failure adds the handshake message for this reason.
        {CURLE_PEER_FAILED_VERIFICATION, 0, kHttpErrorSslHandshake, kReasonSslHandshake, true},
        {CURLE_SSL_CONNECT_ERROR, 0, kHttpErrorSslHandshake, kReasonSslHandshake, true},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, kHttpErrorConnectionRefused, u"Connection refused", false},
        {CURLE_COULDNT_RESOLVE_HOST, 0, kHttpErrorHostNotFound, u"Host not found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        const HttpFailure failure = mapTransferError(c.code, c.osErrno);
        EXPECT_EQ(failure.errorCode, c.error);
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(failure.tls, c.tls);
    }
    // Anything else is a failure with libcurl's own words, never a success.
    const HttpFailure other = mapTransferError(CURLE_FILESIZE_EXCEEDED, 0);
    EXPECT_EQ(other.errorCode, kHttpErrorOther);
    EXPECT_FALSE(other.reason.empty());
}
