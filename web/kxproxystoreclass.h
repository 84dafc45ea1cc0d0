// kxproxystoreclass.h - KXProxyStoreClass, a proxy host and port picked from a proxy list for one address.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <memory>

/// The result of parsing a proxy list ("host:port" for every scheme, or "http=host:port;https=host:port;...")
/// for one address.
class KXProxyStoreClass {
public:
    std::unique_ptr<StrStoreW> host;  ///< null when none
    std::int32_t port = -1;           ///< -1 when none

    /// Picks the entry of proxyServer that applies to url and keeps its host and port. A list without ";" and
    /// "=" applies to every address. Otherwise the scheme of url chooses (an empty url or "http:" takes "http",
    /// "https:" and "ftp:" their own; any other scheme gets nothing): its "scheme=" entry, else the first entry
    /// without "=". Null texts count as empty. Host and port stay as they were when nothing applies.
    void parse(const char16_t* proxyServer, const char16_t* url);
    /// True when a host and a port of 0 or more were found.
    bool usable() const noexcept { return host && !host->isEmpty() && port >= 0; }

private:
    bool parseEntry(const char16_t* entry);
};
