// httpclientsetup.cpp - what every HTTP transfer of the program shares: the TLS context, the HTTPS test, the
// proxy, the default agents, the POST body, and making a local path absolute.
#include "web/httpclientsetup.h"

#include "core/char16.h"
#include "document/fileinfoextraclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/codepage.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/sslcontext.h"
#include "platform/net/httpclient.h"
#include "program/enginebinding.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "platform/ui/messagebox.h"
#include "web/kxproxystoreclass.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Prepares an HttpClient before its transfer starts. The longest path is the proxy:
// setProxyFromConfig reads the option bits, systemProxyServer builds a list from the environment
// unless bypassesProxy matches the host, and KXProxyStoreClass picks the entry for the client's
// url, so that url must be set beforehand. Engine functions are pointers that may be null; each is
// tested before the call and has a fallback. The value below is -1 until isHttpsAvailable has
// asked its question, then 0 or 1.
std::atomic<int> httpsAvailable{-1};

/// The first of the environment variables that is set and not empty, as UTF-16; empty when none.
std::u16string environmentValue(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so an empty https_proxy still lets
        // HTTPS_PROXY answer.
        if (value && *value) return utf8ToUtf16(value);
    }
    return {};
}

/// "host:port" of a proxy variable's value: without a scheme, credentials or path.
std::u16string proxyEntryOf(std::u16string_view value) {
    const std::size_t scheme = value.find(u"://");
    if (scheme != std::u16string_view::npos) value.remove_prefix(scheme + 3);
    // The path goes before the credentials, so an "@" in the path cannot be taken for their end.
    // After the scheme, "u:p@gate:3128/x" becomes "u:p@gate:3128" and then "gate:3128".
    const std::size_t path = value.find(u'/');
    if (path != std::u16string_view::npos) value = value.substr(0, path);
    // The last "@" counts, so a password that itself contains one is removed whole.
    const std::size_t credentials = value.rfind(u'@');
    if (credentials != std::u16string_view::npos) value.remove_prefix(credentials + 1);
    // The list form separates entries with ";" and names schemes with "=": neither may come from the value.
    std::u16string entry(value);
    std::erase_if(entry, [](char16_t c) { return c == u';' || c == u'=' || c == u' '; });
    return entry;
}

/// The host of an address, in lower case, without brackets, credentials or port.
std::u16string hostOf(std::u16string_view url) {
    const std::size_t scheme = url.find(u"://");
    // Without a scheme no host is recognised; the empty result can then match only a "*" entry in
    // bypassesProxy.
    if (scheme == std::u16string_view::npos) return {};
    url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of(u"/?#"));
    const std::size_t credentials = url.rfind(u'@');
    if (credentials != std::u16string_view::npos) url.remove_prefix(credentials + 1);
    // An address in brackets contains colons, so it cannot be cut at the first one as below. For
    // "[::1]:8080" the closing bracket is at 4, and the 3 characters from position 1 give "::1".
    if (!url.empty() && url.front() == u'[') return asciiLowered(url.substr(1, url.find(u']') - 1));
    return asciiLowered(url.substr(0, url.find(u':')));
}

/// True when host is named by the no_proxy list: "*", the host itself, or a domain it lies in.
bool bypassesProxy(const std::u16string& host) {
    const std::u16string list = environmentValue({"no_proxy", "NO_PROXY"});
    std::u16string_view rest = list;
    while (!rest.empty()) {
        // Comma and space both separate, so "a, b" also yields an empty entry between them, which
        // is skipped below.
        const std::size_t end = rest.find_first_of(u", ");
        std::u16string_view entry = rest.substr(0, end);
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
        if (entry == u"*") return true;
        while (!entry.empty() && entry.front() == u'.') entry.remove_prefix(1);
        if (entry.empty() || host.empty()) continue;
        const std::u16string domain = asciiLowered(entry);
        if (host == domain) return true;
        if (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == u'.') {
            return true;
        }
    }
    return false;
}

// Copies an engine text option into a string of its own; a missing engine function or a null text
// gives an empty one.
std::u16string engineText(int configHandle, std::int32_t id) {
    const EngineEntryPoints& engine = engineEntryPoints();
    if (!engine.ZOLGetStringW) return {};
    const char16_t* text = engine.ZOLGetStringW(configHandle, id);
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

SslContext* getSslContext() {
    if (volatileclass* state = prg ? prg->runtimeState : nullptr) {
        // Made on first use and owned by the run-time state: callers borrow the pointer and must
        // not keep it longer than that state lives.
        if (!state->sslContext) state->sslContext = std::make_unique<SslContext>();
        return state->sslContext.get();
    }
    // Without a run of the program (tools, tests of the layer alone) one context serves the process.
    static SslContext context;
    return &context;
}

bool isHttpsAvailable() {
    // Two threads may both find -1 and both ask; the atomic keeps that free of a data race, and
    // the later store simply replaces the earlier one.
    int cached = httpsAvailable.load();
    if (cached < 0) {
        const EngineEntryPoints& engine = engineEntryPoints();
        if (engine.ZOLGetInteger3EZ) {
            cached = engine.ZOLGetInteger3EZ(ZOLENGINE_HTTPS_AVAILABLE) != 0 ? 1 : 0;
        } else {
            const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
            cached = info && (info->features & CURL_VERSION_SSL) ? 1 : 0;
        }
        httpsAvailable.store(cached);
    }
    return cached != 0;
}

void resetHttpsAvailableForTests() { httpsAvailable.store(-1); }

int checkHttpsSupport(const fileinfoextraclass& request) {
    // The prefix is tested first, so a plain http request neither asks the engine nor shows a
    // dialog.
    if (!startsWithNoCase(request.url.c_str(), u"https") || isHttpsAvailable()) return 0;
    QWidget* window = mainWindowWidget();
    KXTDInfo info(window, /*useOwnerWindow=*/true);
    info.setFooterInformation(u"Reinstalling this application may restore the needed libraries.", 0);
    showTaskDialog(window,
                   u"HTTPS is supported with the required encryption libraries but the libraries do not appear to "
                   u"be available.",
                   u"Zolvane: Open From The Web Failed", kMbIconError, u"Can't open HTTPS links.", &info);
    return -3;
}

std::u16string systemProxyServer(const char16_t* url) {
    // A null url has no host, so only "*" in the no_proxy list can rule the proxy out for it.
    if (bypassesProxy(hostOf(url ? url : u""))) return {};
    struct Scheme {
        const char16_t* name;
        std::initializer_list<const char*> variables;
    };
    const Scheme schemes[] = {
        {u"http", {"http_proxy"}},
        {u"https", {"https_proxy", "HTTPS_PROXY"}},
        {u"ftp", {"ftp_proxy", "FTP_PROXY"}},
    };
    std::u16string list;
    for (const Scheme& scheme : schemes) {
        const std::u16string entry = proxyEntryOf(environmentValue(scheme.variables));
        if (entry.empty()) continue;
        // With http_proxy "gate:3128" and https_proxy "gate2:3129" the list becomes
        // "http=gate:3128;https=gate2:3129". Entries for the other schemes stay in; the parser
        // chooses by url.
        if (!list.empty()) list += u';';
        list += scheme.name;
        list += u'=';
        list += entry;
    }
    return list;
}

void setProxyFromConfig(HttpClient* client, int configHandle) {
    if (!client) return;
    // Cleared before anything is decided, so each early return below leaves a direct connection
    // and not the values of an earlier setup.
    client->setProxy({});
    client->setProxyPort({});
    client->setProxyUsername({});
    client->setProxyPassword({});
    if (configHandle < 0) return;
    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t bits =
        engine.ZOLGetIntegerEZ ? engine.ZOLGetIntegerEZ(configHandle, ZOLENGINE_OPTION_PROXY_OPTIONS) : 0;
    // The system bit wins when both bits are set; the configuration's proxy is not a fallback for
    // an empty environment.
    if (bits & ZOLENGINE_PROXY_FROM_SYSTEM) {
        const std::u16string list = systemProxyServer(client->url().c_str());
        if (list.empty()) return;
        KXProxyStoreClass proxy;
        proxy.parse(list.c_str(), client->url().c_str());
        // An entry with a host but no port leaves the port at -1 and is not used, which means a
        // direct connection.
        if (!proxy.usable()) return;
        // User name and password stay empty on this branch, since proxyEntryOf has already dropped
        // any credentials.
        client->setProxy(proxy.host->c_str());
        client->setProxyPort(decimalText(proxy.port));
    } else if (bits & ZOLENGINE_PROXY_FROM_CONFIGURATION) {
        client->setProxy(engineText(configHandle, ZOLENGINE_OPTION_PROXY_HOST));
        client->setProxyPort(engineText(configHandle, ZOLENGINE_OPTION_PROXY_PORT));
        client->setProxyUsername(engineText(configHandle, ZOLENGINE_OPTION_PROXY_USER));
        client->setProxyPassword(engineText(configHandle, ZOLENGINE_OPTION_PROXY_PASSWORD));
    }
}

StrStoreW& getDefaultAgent(StrStoreW& out, std::uint32_t which) {
    out.setString(u"");
    // The second bit only modifies the first: on its own it leaves out empty.
    if (which & kDefaultAgent) out.setString(defaultUserAgent(/*withVersion=*/!(which & kDefaultAgentWithoutVersion)));
    return out;
}

void setHttpPostData(HttpClient* client, const StrStoreW* data) {
    if (!client) return;
    client->setSendStream(nullptr);
    if (!data) return;
    auto stream = std::make_unique<MemoryStream>();
    if (data->length > 0) {
        // The first call has no buffer and only measures; the second fills exactly that many
        // bytes. A size of 0 or less gives an empty body.
        const std::int64_t size = kxWideToMultiByte(kCodePageAnsi, data->c_str(), data->length, nullptr, 0);
        std::vector<char> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) kxWideToMultiByte(kCodePageAnsi, data->c_str(), data->length, bytes.data(), size);
        if (!stream->write(bytes.data(), bytes.size())) throw EOutOfMemoryError(u"setHttpPostData(): the POST body");
    }
    // Reached only once the body is complete: if the write fails, the exception leaves the client
    // without a send stream and with its content type unchanged.
    client->setContentTypePost(u"application/x-www-form-urlencoded");
    client->setSendStream(std::move(stream));
}

void expandFilePath(StrStoreW& path) {
    const std::u16string_view text = path.c_str();
    if (text.empty() || startsWithNoCase(text, u"http:") || startsWithNoCase(text, u"https:")) return;
    std::error_code error;
    // This overload reports failure through error instead of throwing; path then keeps its text.
    const std::filesystem::path absolute = std::filesystem::absolute(utf16ToUtf8(text), error);
    if (error) return;
    // In the folder "/home/a", "../b/./c.txt" becomes "/home/b/c.txt".
    const std::u16string expanded = utf8ToUtf16(absolute.lexically_normal().string());
    // text still views path's own buffer, so the comparison has to come before setString replaces
    // it.
    if (!expanded.empty() && expanded != text) path.setString(expanded.c_str());
}
