// httperrors.cpp - the table from libcurl's results to the error codes and reasons the callers act on.
#include "platform/net/core/httperrors.h"

#include <curl/curl.h>

#include <cerrno>

namespace {

// Translates a libcurl result and a socket errno into the error code, reason phrase and TLS flag
// of an HttpFailure. mapTransferError() first tries the errno table, for three connection results
// only, then the table of libcurl results, and last falls back to libcurl's own message.
// httpStatusText() works apart from this and joins a status number and a reason into one text.
struct CurlRow {
    CURLcode code;
    HttpErrorCode error;
    const char16_t* reason;
};

// One row per result the callers tell apart; anything else is kHttpErrorOther with libcurl's own text.
constexpr CurlRow kCurlRows[] = {
    {CURLE_ABORTED_BY_CALLBACK, kHttpErrorAborted, kReasonAborted},
    {CURLE_COULDNT_RESOLVE_HOST, kHttpErrorHostNotFound, u"Host not found"},
    {CURLE_COULDNT_RESOLVE_PROXY, kHttpErrorHostNotFound, u"Proxy host not found"},
    {CURLE_COULDNT_CONNECT, kHttpErrorConnectionRefused, u"Connection refused"},
    {CURLE_OPERATION_TIMEDOUT, kHttpErrorTimedOut, u"Connection timed out"},
    {CURLE_SEND_ERROR, kHttpErrorConnectionAborted, u"Connection aborted"},
    {CURLE_RECV_ERROR, kHttpErrorConnectionAborted, u"Connection aborted"},
    {CURLE_GOT_NOTHING, kHttpErrorConnectionAborted, u"Connection closed without a response"},
    {CURLE_PARTIAL_FILE, kHttpErrorConnectionAborted, u"Connection closed before the whole body arrived"},
    {CURLE_WRITE_ERROR, kHttpErrorWrite, u"Write error"},
    {CURLE_TOO_MANY_REDIRECTS, kHttpErrorTooManyRedirects, u"Too many redirections"},
    {CURLE_UNSUPPORTED_PROTOCOL, kHttpErrorBadRedirect, u"Unsupported protocol"},
    {CURLE_URL_MALFORMAT, kHttpErrorBadRedirect, u"Malformed URL"},
    {CURLE_WEIRD_SERVER_REPLY, kHttpErrorProtocol, u"Invalid server reply"},
    {CURLE_HTTP2, kHttpErrorProtocol, u"Invalid server reply"},
    {CURLE_SSL_CONNECT_ERROR, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_PEER_FAILED_VERIFICATION, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_CERTPROBLEM, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_CIPHER, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_CACERT_BADFILE, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_ENGINE_INITFAILED, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_ISSUER_ERROR, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_INVALIDCERTSTATUS, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_SSL_CRL_BADFILE, kHttpErrorSslHandshake, kReasonSslHandshake},
    {CURLE_USE_SSL_FAILED, kHttpErrorSslHandshake, kReasonSslHandshake},
};

// An errno without a row here is no dead end: ECONNREFUSED with CURLE_COULDNT_CONNECT falls
// through to kCurlRows, which gives kHttpErrorConnectionRefused.
struct ErrnoRow {
    int osErrno;
    HttpErrorCode error;
    const char16_t* reason;
};

// A failed connect says more through the socket's errno than through libcurl's result.
constexpr ErrnoRow kConnectErrnoRows[] = {
    {EADDRINUSE, kHttpErrorAddressInUse, u"Address already in use"},
    {EADDRNOTAVAIL, kHttpErrorAddressInUse, u"Address already in use"},
    {ENETUNREACH, kHttpErrorNetworkUnreachable, u"Network is unreachable"},
    {EHOSTUNREACH, kHttpErrorNetworkUnreachable, u"Network is unreachable"},
    {ETIMEDOUT, kHttpErrorTimedOut, u"Connection timed out"},
    {ECONNRESET, kHttpErrorConnectionReset, u"Connection reset by peer"},
};

// Widens each byte to one UTF-16 unit, which is exact for ASCII. The cast keeps a byte such as
// 0xE9 from being sign-extended to 0xFFE9 where char is signed. A null text gives an empty string.
std::u16string asciiText(const char* text) {
    std::u16string out;
    for (; text && *text; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

std::u16string httpStatusText(int status, std::u16string_view reason) {
    if (status <= kHttpStatusNone) return std::u16string(reason);
    std::u16string text;
    // Takes the digits from the right and puts each in front: 404 grows as "4", "04", "404". A
    // status of 0 would yield no digits, but it has already returned above.
    for (; status > 0; status /= 10) text.insert(text.begin(), static_cast<char16_t>(u'0' + status % 10));
    // The blank is added only with a reason, so 200 with an empty one gives "200" and no trailing
    // blank.
    if (!reason.empty()) {
        text += u' ';
        text += reason;
    }
    return text;
}

HttpFailure mapTransferError(int curlCode, long osErrno) {
    HttpFailure failure;
    // Returns before the errno is looked at, so a leftover value cannot turn a success into a
    // failure.
    if (curlCode == CURLE_OK) return failure;
    // Only for these results does the errno count, and it wins over the result's own row.
    // CURLE_RECV_ERROR with ECONNRESET gives 10054; with errno 0 no row matches, and the second
    // table gives 10053. For any other result, such as CURLE_WRITE_ERROR, the errno is ignored.
    if (curlCode == CURLE_COULDNT_CONNECT || curlCode == CURLE_RECV_ERROR || curlCode == CURLE_SEND_ERROR) {
        for (const ErrnoRow& row : kConnectErrnoRows) {
            if (row.osErrno == osErrno) {
                failure.errorCode = row.error;
                failure.reason = row.reason;
                return failure;
            }
        }
    }
    for (const CurlRow& row : kCurlRows) {
        if (row.code == curlCode) {
            failure.errorCode = row.error;
            failure.reason = row.reason;
            // Derived from the row's error code, so a new TLS row sets the flag without further
            // change: CURLE_PEER_FAILED_VERIFICATION gives true, CURLE_GOT_NOTHING false.
            failure.tls = row.error == kHttpErrorSslHandshake;
            return failure;
        }
    }
    // Reached by results that have no row. curl_easy_strerror() has a general text even for
    // numbers it does not know, so the reason is not left empty.
    failure.errorCode = kHttpErrorOther;
    failure.reason = asciiText(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    return failure;
}
