// httperrors.h - the error codes and reason phrases an HTTP client reports when a transfer fails.
//
// A request-done event carries an error code (0: the transfer worked, whatever the status) and the client's
// reason phrase says what went wrong. The callers' rules depend on these values: the batch downloads retry
// the socket codes 10048 (address in use) and 10053 (connection aborted) and any reason that mentions
// "Connection timed out"; the open-from-web failure dialog adds the handshake message when the reason is
// "SSL handshake failed". So transport failures keep the socket numbers those rules name. A failure before any
// status line arrived has no status (kHttpStatusNone): its reason says all there is. A stalled transfer is a
// time-out to the callers too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Error codes of a request-done event.
enum HttpErrorCode : std::uint16_t {
    kHttpErrorNone = 0,
    kHttpErrorAborted = 3,               ///< Abort() ended the transfer
    kHttpErrorTooManyRedirects = 4,      ///< more redirects than HttpTransfer::kMaxRedirects
    kHttpErrorBadRedirect = 5,           ///< a Location that is not an http or https address
    kHttpErrorWrite = 6,                 ///< the receive stream refused the body
    kHttpErrorProtocol = 7,              ///< the server's answer is not HTTP the client understands
    kHttpErrorSslHandshake = 8,          ///< TLS failed: no handshake, or the certificate was not accepted
    kHttpErrorOther = 9,                 ///< any other failure of the transfer
    kHttpErrorTooLarge = 10,             ///< the response passed the size cap, or a header line was too long
    kHttpErrorAddressInUse = 10048,      ///< no local address or port left
    kHttpErrorNetworkUnreachable = 10051,
    kHttpErrorConnectionAborted = 10053, ///< the connection ended early (also a body cut short)
    kHttpErrorConnectionReset = 10054,
    kHttpErrorTimedOut = 10060,          ///< the connect time-out, or the stall rule
    kHttpErrorConnectionRefused = 10061,
    kHttpErrorHostNotFound = 11001,
};

/// The reason phrase of a transfer that was aborted.
inline constexpr char16_t kReasonAborted[] = u"Connection aborted on request";
/// The reason phrase of a failed TLS handshake or refused certificate.
inline constexpr char16_t kReasonSslHandshake[] = u"SSL handshake failed";
/// The reason phrase of a response larger than the transfer's cap.
inline constexpr char16_t kReasonTooLarge[] = u"Response too large";
/// The reason phrase of a response header line longer than libcurl takes.
inline constexpr char16_t kReasonHeaderTooLong[] = u"Header line too long";
/// The reason phrase of a transfer ended by the stall rule.
inline constexpr char16_t kReasonStalled[] = u"Connection timed out: the transfer stalled";
/// The reason phrase of a request ended by its total time limit (HttpLimits::totalTimeMs).
inline constexpr char16_t kReasonTotalTime[] = u"Connection timed out: the transfer took too long";

/// The status of a transfer that ended before any status line arrived.
inline constexpr int kHttpStatusNone = 0;

/// "<status> <reason>" of a transfer, or the reason alone when it has no status (kHttpStatusNone or below).
std::u16string httpStatusText(int status, std::u16string_view reason);

/// What a failed transfer reports.
struct HttpFailure {
    std::uint16_t errorCode = kHttpErrorNone;
    std::u16string reason;
    bool tls = false;  ///< a TLS failure: the handshake event reports it too
};

/// The failure for libcurl's result code (a CURLcode) and the system's errno of the failed socket call (0 when
/// none). Code 0 (CURLE_OK) gives kHttpErrorNone with an empty reason.
HttpFailure mapTransferError(int curlCode, long osErrno);
