// programlinks.cpp - the maker's pages on one host setting, and the default user agents.
#include "program/programlinks.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/opendocument.h"
#include "program/enginebinding.h"
#include "support/kxregistryexw.h"

#include "zolvane_version.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace {

// Builds web addresses and user agent texts from one host setting and opens the addresses. The
// setting is read on first use into a single state guarded by a mutex; reloadMakerHost and
// setMakerHost replace the host and the agents together. Addresses built here start in
// siteAddress, whose empty result without a host travels on as an empty address, false or 0, so
// nothing is opened. The mutex is not recursive: code holding it must not call makerHost or
// loadedState.
constexpr const char16_t* kSourceQuery = u"source=Zolvane";
/// The reference page's "v": the product prefix, the edition marker and the version number in decimal.
constexpr const char16_t* kReferenceVersion = u"ZOLE160304";
constexpr const char16_t* kAgentWithVersion = u"Zolvane/" ZOLVANE_VERSION_SHORT;
constexpr const char16_t* kAgentWithoutVersion = u"Zolvane";

/// The host as read, and the agent texts built on it. Agent texts are never freed: callers keep the pointers.
struct HostState {
    std::mutex lock;
    std::optional<std::u16string> host;
    // A list because adding to it never moves the earlier strings; a vector could relocate them
    // and leave the pointers handed out dangling.
    std::list<std::u16string> agents;
    const char16_t* agentWithVersion = kAgentWithVersion;
    const char16_t* agentWithoutVersion = kAgentWithoutVersion;
};

HostState& hostState() {
    static HostState state;
    return state;
}

std::u16string readHostSetting() {
    KXRegistryExW registry(/*fallback=*/true);
    StrStoreW value;
    if (registry.openKey(kMakerHostKey, /*canCreate=*/false)) registry.readString(kMakerHostValue, value, 0);
    registry.closeKey();
    std::u16string host = value.toU16String();
    // Text that is not a plain host name counts as no host, so it cannot reach an address or an
    // agent.
    return isPlainHostName(host) ? host : std::u16string();
}

/// Takes a freshly read host into state (lock held): the agents name its site.
void adoptHost(HostState& state, std::u16string host) {
    if (host.empty()) {
        state.agentWithVersion = kAgentWithVersion;
        state.agentWithoutVersion = kAgentWithoutVersion;
    } else {
        const std::u16string site = u" (https://" + host + u"/)";
        state.agentWithVersion = state.agents.emplace_back(kAgentWithVersion + site).c_str();
        state.agentWithoutVersion = state.agents.emplace_back(kAgentWithoutVersion + site).c_str();
    }
    state.host = std::move(host);
}

HostState& loadedState() {
    HostState& state = hostState();
    std::lock_guard<std::mutex> guard(state.lock);
    // An unset optional means not read yet, while an empty string means read and no host, so a
    // missing setting is not looked up again on each call. Reading under the lock lets only one
    // thread do the first load.
    if (!state.host) adoptHost(state, readHostSetting());
    return state;
}

std::u16string urlEncoded(const std::u16string& text) {
    StrStoreW encoded;
    encoded.urlEncode(text.c_str(), 0);
    return encoded.toU16String();
}

const char16_t* pagePath(MakerPage page) {
    switch (page) {
    case MakerPage::Home: return u"/zolvane/";
    case MakerPage::Support: return u"/zolvane/support/";
    case MakerPage::SupportForum: return u"/zolvane/forum/";
    case MakerPage::WhatsNew: return u"/zolvane/whatsnew/";
    case MakerPage::RecommendedResources: return u"/zolvane/resources/";
    case MakerPage::Reference: return u"/reference/";
    case MakerPage::OnlineHelp: return u"/zolvane/help/" ZOLVANE_VERSION_SHORT "/";
    case MakerPage::OnlineEdition: return u"/online/";
    }
    // Reached only by a value that has no case above.
    return u"/";
}

/// "https://" + host + path, or empty while no host is set.
std::u16string siteAddress(const char16_t* path) {
    const std::u16string host = makerHost();
    return host.empty() ? std::u16string() : u"https://" + host + path;
}

}  // namespace

std::u16string makerHost() {
    HostState& state = loadedState();
    // loadedState has released the lock by now, but host is never reset to unset, so the
    // dereference holds even if another thread replaced the host in between.
    std::lock_guard<std::mutex> guard(state.lock);
    return *state.host;
}

void reloadMakerHost() {
    // Read before the lock is taken, so other threads do not wait for the registry.
    std::u16string host = readHostSetting();
    HostState& state = hostState();
    std::lock_guard<std::mutex> guard(state.lock);
    adoptHost(state, std::move(host));
}

void setMakerHost(const std::u16string& host) {
    HostState& state = hostState();
    std::lock_guard<std::mutex> guard(state.lock);
    adoptHost(state, isPlainHostName(host) ? host : std::u16string());
}

// Accepts dotted labels of 1 to 63 letters, digits or hyphens, 253 characters at most, with an
// optional port of 1 to 5 digits. "host.test:8080" splits at index 9 into two labels of 4 and the
// port "8080".
bool isPlainHostName(const std::u16string& text) {
    const std::size_t colon = text.find(u':');
    // Without a colon the count is npos, and substr then takes the whole text.
    const std::u16string_view name = std::u16string_view(text).substr(0, colon);
    if (name.empty() || name.size() > 253) return false;
    std::size_t label = 0;
    for (const char16_t c : name) {
        if (c == u'.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        const bool allowed = isAsciiAlnum(c) || c == u'-';
        if (!allowed || ++label > 63) return false;
    }
    // Catches a trailing dot, which leaves the last label at length 0; the loop itself rejects
    // only a leading or doubled dot.
    if (label == 0) return false;
    if (colon == std::u16string::npos) return true;
    const std::u16string_view port = std::u16string_view(text).substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (const char16_t c : port)
        if (c < u'0' || c > u'9') return false;
    return true;
}

std::u16string makerAddress(MakerPage page) {
    std::u16string address = siteAddress(pagePath(page));
    if (address.empty()) return address;
    address += u'?';
    address += kSourceQuery;
    if (page == MakerPage::Reference) address += std::u16string(u"&v=") + kReferenceVersion;
    return address;
}

std::u16string programVersionText() { return zolversion::kReleaseText; }

std::u16string supportFormAddress() {
    std::u16string address = siteAddress(u"/zolvane/support/");
    if (address.empty()) return address;
    // The fixed part of the query is already encoded, with "+" for spaces; only the version text
    // still needs it.
    return address + u"?s=Ask+a+Question&v=" + urlEncoded(programVersionText()) + u"&" + kSourceQuery;
}

void openWebAddress(const std::u16string& address) {
    if (address.empty()) return;
    // The engine opens the address when it offers this entry point, and its result is not looked
    // at; openDocument serves only when the entry point is absent.
    if (auto displayHelp = engineEntryPoints().ZOLDisplayHelpW) {
        displayHelp(0, ZOLENGINE_OPEN_WITH_PROGRAM, address.c_str(), 0);
        return;
    }
    openDocument(nullptr, address.c_str(), 0);
}

bool openSupportForm() {
    const std::u16string address = supportFormAddress();
    if (address.empty()) return false;
    openWebAddress(address);
    return true;
}

int openHelpTopic(int topic, const char16_t* name) {
    // Topic 0 is valid. A result of 1 means that an address was handed on for opening, not that a
    // page appeared.
    if (topic < 0 || !name || !*name) return 0;
    const std::u16string base = siteAddress(u"/zolvane/help/");
    if (base.empty()) return 0;
    openWebAddress(base + u"?m=" + decimalText(topic) + u"&h=" + urlEncoded(name) + u"&v=" +
                   urlEncoded(programVersionText()) + u"&" + kSourceQuery);
    return 1;
}

const char16_t* defaultUserAgent(bool withVersion) noexcept {
    try {
        HostState& state = loadedState();
        std::lock_guard<std::mutex> guard(state.lock);
        // The pointer stays valid after the lock is released and after a change of host, but the
        // old text keeps naming the old site; a new call gets the current one.
        return withVersion ? state.agentWithVersion : state.agentWithoutVersion;
    } catch (...) {
        // The registry could not be read (or the lock failed): the agents then name no site.
        return withVersion ? kAgentWithVersion : kAgentWithoutVersion;
    }
}
