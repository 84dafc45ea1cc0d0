// httpclientsetup.h - what every HTTP transfer of the program shares: the TLS context, the HTTPS test, the
// proxy, the default agents, the POST body, and making a local path absolute.
//
// The "system's proxy settings" of this platform are the conventional environment variables: https_proxy (or
// HTTPS_PROXY) for https addresses, http_proxy for http ones (only in lower case, as is usual, since a CGI
// environment can set HTTP_PROXY from a request header), ftp_proxy (or FTP_PROXY), each "host:port" with an
// optional scheme, credentials and path around it, and no_proxy (or NO_PROXY), a list of host names and domain
// suffixes (or "*") that are reached directly. Main thread, or the batch control thread for the calls without
// dialogs.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <string>

class HttpClient;
class SslContext;
class fileinfoextraclass;

/// The TLS context every client shares: the run-time state's, made on the first call; without a run-time state a
/// process-wide one. Never null.
SslContext* getSslContext();

/// Whether https addresses can be fetched: asked once of the engine (a non-zero answer to global integer
/// 16011 means yes; without a bound engine, whether the HTTP layer has TLS), then answered from a cache.
bool isHttpsAvailable();
/// For tests: forgets the cached answer of isHttpsAvailable.
void resetHttpsAvailableForTests();

/// 0, unless the request's url begins with "https" (without case) while isHttpsAvailable is false: then shows
/// the "Can't open HTTPS links." message over the main window and returns -3.
int checkHttpsSupport(const fileinfoextraclass& request);

/// Empties the client's proxy, proxy port, user name and password; for configHandle 0 or more then sets them as
/// the configuration's proxy bits ask: from the environment for the client's url (bit 4), else from the
/// configuration (bit 1), else none (a direct connection). A null client does nothing.
void setProxyFromConfig(HttpClient* client, int configHandle);

/// The proxy list the environment gives for url, in the "http=host:port;https=host:port;ftp=host:port" form
/// KXProxyStoreClass reads; empty when url's host is listed in no_proxy or no variable is set.
std::u16string systemProxyServer(const char16_t* url);

/// Empties out; with bit 1 of which sets it to the first default agent, or, with bit 2 too, the second. Returns
/// out.
StrStoreW& getDefaultAgent(StrStoreW& out, std::uint32_t which);
/// Bits of getDefaultAgent's which.
inline constexpr std::uint32_t kDefaultAgent = 0x1;
inline constexpr std::uint32_t kDefaultAgentWithoutVersion = 0x2;

/// Frees the client's send stream; for a non-null data, the text in the ANSI code page (Windows-1252; "?" for
/// what it cannot hold) becomes the client's new send stream (empty for an empty text) and the POST content
/// type "application/x-www-form-urlencoded". A null client does nothing.
void setHttpPostData(HttpClient* client, const StrStoreW* data);

/// Unless path begins with "http:" or "https:" (without case), replaces it by its absolute form against the
/// current folder, "." and ".." steps resolved by name (no links followed), when that can be made and differs.
void expandFilePath(StrStoreW& path);
