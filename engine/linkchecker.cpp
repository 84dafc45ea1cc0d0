// linkchecker.cpp - the engine's link checker on the HTTP core's transfers.
//
// A link is asked for with HEAD; a 405 or 501 answer, or a failed HEAD, asks again with GET, whose body is only
// counted (up to a cap) and dropped. The transfer follows redirects itself and keeps its rules: http and https
// only on every hop, TLS always verified, credentials only to the link's own origin, cookies from the shared
// store only to the origin they belong to. A stop sets a flag that libcurl's progress check reads and wakes every
// worker's multi, so running transfers end at once. The link's total time is the transfers' own time rule
// (HttpLimits::totalTimeMs): the GET after a HEAD gets what the HEAD left of it.
#include "engine/linkchecker.h"

#include "core/char16.h"
#include "core/exception.h"
#include "engine/configuration.h"
#include "engine/cookiestore.h"
#include "engine/handletable.h"
#include "platform/base/tickcount.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/core/httpmulti.h"
#include "platform/net/core/sslcontext.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <chrono>

namespace engine {
namespace {

/// How long one pump waits before the worker looks at the stop flag again (a stop also wakes it at once).
constexpr int kPumpWaitMs = 200;

/// Counts a body's bytes and keeps none; refuses more than its cap, which ends the transfer.
class CountingStream final : public ByteStream {
public:
    explicit CountingStream(std::uint64_t cap) : cap_(cap) {}
    bool write(const void*, std::size_t count) override {
        count_ += count;
        if (count_ > cap_) {
            capped_ = true;
            return false;
        }
        return true;
    }
    std::uint64_t size() const noexcept override { return count_; }
    bool clear() override {
        count_ = 0;
        capped_ = false;
        return true;
    }
    bool capped() const noexcept { return capped_; }

private:
    std::uint64_t cap_;
    std::uint64_t count_ = 0;
    bool capped_ = false;
};

/// One request of a link (HEAD or GET) with what the checker needs of its hops.
class LinkTransfer final : public HttpTransfer {
public:
    using HttpTransfer::HttpTransfer;

    bool done = false;
    std::uint16_t errorCode = 0;
    int finalStatus = 0;
    std::u16string finalReason;
    bool permanentRedirect = false;
    std::int32_t responseMs = -1;
    std::uint64_t startedAt = 0;

    void begin(HttpRequestType type) {
        done = false;
        errorCode = 0;
        finalStatus = 0;
        finalReason.clear();
        permanentRedirect = false;
        responseMs = -1;
        hopUrl_ = url();
        startedAt = getTickCount64();
        if (type == kHttpHead) {
            headASync();
        } else {
            getASync();
        }
    }

protected:
    void onRequestHeaderBegin() override {
        // Each hop carries the cookies the store holds for its own address; the transfer sends them to that
        // origin only.
        setCookie(utf8ToUtf16(CookieStore::instance().header(utf16ToUtf8(hopUrl_), CookieStore::now())));
    }
    void onHeaderData() override {
        if (lastResponse().starts_with(u"HTTP/")) hopStatus_ = statusCode();
    }
    void onCookie(std::string_view value) override {
        CookieStore::instance().set(value, utf16ToUtf8(hopUrl_), CookieStore::now());
    }
    void onHeaderEnd() override {
        if (hopStatus_ >= 200) {
            finalStatus = hopStatus_;
            finalReason = reasonPhrase();
            responseMs = static_cast<std::int32_t>(std::min<std::uint64_t>(getTickCount64() - startedAt, 0x7FFFFFFF));
        }
    }
    void onLocationChange() override {
        if (hopStatus_ == 301 || hopStatus_ == 308) permanentRedirect = true;
        hopUrl_ = location();
    }
    void onRequestDone(HttpRequestType, std::uint16_t code) override {
        errorCode = code;
        done = true;
    }

private:
    std::u16string hopUrl_;
    int hopStatus_ = 0;
};

std::u16string decimal(std::int64_t value) { return utf8ToUtf16(std::to_string(value)); }

/// The scheme of an address ("" when it has none), lower case.
std::u16string schemeOf(std::u16string_view address) {
    const std::size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos || colon == 0) return {};
    std::u16string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char16_t c = address[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other)) return {};
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        scheme += c;
    }
    return scheme;
}

/// Removes text from where it occurs in info: a password must never reach a result.
void scrub(std::u16string& info, const std::u16string& text) {
    if (text.empty()) return;
    for (std::size_t at = info.find(text); at != std::u16string::npos; at = info.find(text, at)) {
        info.replace(at, text.size(), u"****");
    }
}

/// "scheme://host:port" of address in lower case, the port filled in; empty when it is no http or https address.
std::string connectOrigin(std::u16string_view address) {
    const std::string text = asciiLowered(utf16ToUtf8(address));
    const std::size_t colon = text.find("://");
    if (colon == std::string::npos) return {};
    const std::string scheme = text.substr(0, colon);
    if (scheme != "http" && scheme != "https") return {};
    std::string authority = text.substr(colon + 3, text.find_first_of("/?#", colon + 3) - (colon + 3));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (authority.empty()) return {};
    const std::size_t bracket = authority.rfind(']');
    const std::size_t portColon = authority.rfind(':');
    const bool hasPort = portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket);
    if (!hasPort) authority += scheme == "https" ? ":443" : ":80";
    return scheme + "://" + authority;
}

/// Whether a request's failure says that no connection could be made: the host has no address, refused the
/// connection, cannot be reached or did not answer within the connect time-out.
bool failedToConnect(const HttpTransfer& transfer, std::uint16_t errorCode) {
    switch (errorCode) {
    case kHttpErrorHostNotFound:
    case kHttpErrorConnectionRefused:
    case kHttpErrorNetworkUnreachable:
        return true;
    case kHttpErrorTimedOut:
        // The stall rule and the total time give reasons of their own; this one is the connect time-out's.
        return transfer.reasonPhrase() == u"Connection timed out";
    default:
        return false;
    }
}

LinkResult immediate(std::int32_t status, std::u16string statusText, std::u16string checkInfo) {
    LinkResult result;
    result.status = status;
    result.statusText = std::move(statusText);
    result.checkInfo = std::move(checkInfo);
    return result;
}

}  // namespace

namespace {

constexpr std::u16string_view kManifestMediaType = u"text/cache-manifest";

/// False when the link's type (28004) asks for a media type that the served content type is not: only an
/// application cache manifest does.
bool servedAsExpected(std::u16string_view typeText, std::u16string_view contentType) {
    if (!asciiEqualNoCase(typeText, u"html manifest")) return true;
    std::u16string_view type = contentType.substr(0, contentType.find(u';'));
    while (!type.empty() && type.back() == u' ') type.remove_suffix(1);
    return asciiEqualNoCase(type, kManifestMediaType);
}

/// Checks one link with the worker's transfer; nothing when a stop ended it (the link then stays unchecked). When
/// a request could not connect, or connected and then timed out without an answer, unreachable receives the origin
/// it tried (after redirects, the last hop's) and silent whether it was the time-out.
std::optional<LinkResult> checkLink(LinkTransfer& transfer, HttpMulti& multi, const LinkChecker::LinkInfo& link,
                                    const LinkCheckSettings& settings, const std::atomic<bool>& stopping_,
                                    std::string& unreachable, bool& silent) {
    if (link.address.size() > LinkChecker::kMaxAddressLength) {
        return immediate(ZOLENGINE_LINK_BAD, u"Address too long",
                         u"The address has more than " + decimal(LinkChecker::kMaxAddressLength) + u" characters.");
    }
    const std::u16string scheme = schemeOf(link.address);
    if (scheme.empty()) {
        return immediate(ZOLENGINE_LINK_BAD, u"Not an absolute address",
                         u"The address has no scheme, so no request can be made for it.");
    }
    if (scheme != u"http" && scheme != u"https") {
        // Only web addresses are requested: a page must not make the checker read files or other services.
        return immediate(ZOLENGINE_LINK_NOT_CHECKED, u"[not checked]",
                         u"Only http and https links are checked; this link's scheme is \"" + scheme + u"\".");
    }
    if (settings.offline) {
        return immediate(ZOLENGINE_LINK_NOT_CHECKED, u"[not checked]", u"Offline mode is on.");
    }

    transfer.setCancelFlag(&stopping_);
    transfer.setSslContext(&linkCheckSslContext());
    transfer.setUrl(link.address);
    transfer.setAgent(link.agent);
    transfer.setAcceptLanguage(link.acceptLanguage);
    transfer.setConnection(u"close");
    transfer.setUsername(link.userName);
    transfer.setPassword(link.password);
    transfer.setProxy(settings.proxyHost);
    transfer.setProxyPort(settings.proxyPort);
    transfer.setProxyUsername(settings.proxyUser);
    transfer.setProxyPassword(settings.proxyPassword);
    HttpLimits limits = settings.limits;
    limits.maxResponseBytes = std::max<std::uint64_t>(limits.maxResponseBytes, settings.maxCountedBytes + 65536);
    CountingStream body(settings.maxCountedBytes);
    const std::uint64_t deadline = httpClockNow() + std::max<std::uint64_t>(settings.linkTimeLimitMs, 1);

    const auto run = [&](HttpRequestType type) {
        body.clear();
        const std::uint64_t now = httpClockNow();
        limits.totalTimeMs = deadline > now ? deadline - now : 1;
        transfer.setLimits(limits);
        transfer.setRcvdStream(type == kHttpGet ? &body : nullptr);
        try {
            transfer.begin(type);
        } catch (const Exception&) {
            transfer.done = true;
            transfer.errorCode = kHttpErrorBadRedirect;
            return;
        }
        while (!transfer.done) {
            multi.pump(kPumpWaitMs);
            if (stopping_.load() && !transfer.done) transfer.abort();
        }
    };

    const auto outOfTime = [&] { return transfer.reasonPhrase() == kReasonTotalTime || httpClockNow() >= deadline; };
    run(kHttpHead);
    if (stopping_.load()) return std::nullopt;
    const bool tls = transfer.errorCode == kHttpErrorSslHandshake;
    // A GET would meet the same failure: no connection, no trusted TLS, a bad redirect, or no time left.
    const bool connectFailed = failedToConnect(transfer, transfer.errorCode);
    const bool definite = tls || connectFailed || transfer.errorCode == kHttpErrorTooManyRedirects ||
                          transfer.errorCode == kHttpErrorBadRedirect || outOfTime();
    const bool headRefused = transfer.errorCode == kHttpErrorNone &&
                             (transfer.finalStatus == 405 || transfer.finalStatus == 501);
    bool usedGet = false;
    if ((headRefused && !outOfTime()) || (transfer.errorCode != kHttpErrorNone && !definite)) {
        run(kHttpGet);
        usedGet = true;
        if (stopping_.load()) return std::nullopt;
    }
    if (failedToConnect(transfer, transfer.errorCode)) unreachable = connectOrigin(transfer.hopUrl());
    const bool timedOut = transfer.errorCode != kHttpErrorNone && transfer.reasonPhrase() == kReasonTotalTime;

    LinkResult result;
    result.responseMs = transfer.responseMs;
    result.contentType = transfer.contentType();
    // A body cut at the cap, or by the time limit once its header was complete, still answered: the link works,
    // its size is what was announced or at least what arrived.
    const bool answered = transfer.errorCode == kHttpErrorNone ||
                          (usedGet && (body.capped() || timedOut) && transfer.finalStatus > 0);
    // A host that takes the connection and then says nothing would cost the whole time limit again for each of its
    // links: it is remembered like one that refused.
    if (unreachable.empty() && !answered && transfer.errorCode == kHttpErrorTimedOut) {
        unreachable = connectOrigin(transfer.hopUrl());
        silent = true;
    }
    if (transfer.contentLength() >= 0) {
        result.bytes = transfer.contentLength();
    } else if (usedGet && answered) {
        result.bytes = static_cast<std::int64_t>(body.size());
    }
    if (answered) {
        const int status = transfer.finalStatus > 0 ? transfer.finalStatus : transfer.statusCode();
        const std::u16string& reason = transfer.finalStatus > 0 ? transfer.finalReason : transfer.reasonPhrase();
        result.statusText = decimal(status);
        if (!reason.empty()) result.statusText += u' ' + reason;
        if (status >= 200 && status < 300) {
            result.status = ZOLENGINE_LINK_GOOD;
            if (transfer.permanentRedirect) {
                result.status = ZOLENGINE_LINK_WARNING;
                result.checkInfo = u"Warning: the link is permanently redirected to " + transfer.location() +
                                   u"; update the link to the new address.";
            } else if (settings.mediaTypeCheck && !servedAsExpected(link.typeText, result.contentType)) {
                result.status = ZOLENGINE_LINK_WARNING;
                result.checkInfo = u"Warning: the manifest is served as \"" + result.contentType +
                                   u"\"; browsers take it only as " + std::u16string(kManifestMediaType) + u".";
            }
        } else {
            result.status = ZOLENGINE_LINK_BAD;
            result.checkInfo = u"Error: the server answered " + result.statusText + u".";
        }
    } else {
        result.status = ZOLENGINE_LINK_BAD;
        result.statusText = transfer.reasonPhrase().empty() ? std::u16string(u"Request failed") : transfer.reasonPhrase();
        result.checkInfo = u"Error: " + result.statusText;
        if (timedOut) {
            const std::uint64_t ms = settings.linkTimeLimitMs;
            const std::u16string limit = ms % 1000 == 0 ? decimal(static_cast<std::int64_t>(ms / 1000)) + u" s"
                                                        : decimal(static_cast<std::int64_t>(ms)) + u" ms";
            result.checkInfo += u"; the check of one link may take " + limit + u" at most.";
        }
        if (tls && !transfer.sslHandshakeRespMsg().empty()) {
            result.checkInfo += u": " + transfer.sslHandshakeRespMsg();
        }
        result.contentType.clear();
    }
    scrub(result.statusText, link.password);
    scrub(result.checkInfo, link.password);
    return result;
}

}  // namespace

SslContext& linkCheckSslContext() {
    static SslContext* const context = new SslContext();  // never destroyed, as the checker
    return *context;
}

LinkChecker& LinkChecker::instance() {
    // Never destroyed: a worker left running by a forced shut-down still finds it at the process's exit.
    static LinkChecker* const checker = new LinkChecker();
    return *checker;
}

LinkCheckSettings LinkChecker::settingsFrom(Configuration& configuration) {
    return settingsFrom(configuration.linkOptions());
}

LinkCheckSettings LinkChecker::settingsFrom(const LinkOptions& options) {
    LinkCheckSettings settings;
    settings.threads = options.threads < 1 ? kDefaultThreads : std::min(options.threads, kMaxThreads);
    if (options.connectMs > 0) settings.limits.connectTimeoutMs = options.connectMs;
    if (options.stallMs > 0) settings.limits.stallWindowMs = options.stallMs;
    if (options.timeLimitMs > 0) settings.linkTimeLimitMs = static_cast<std::uint64_t>(options.timeLimitMs);
    settings.offline = (options.network & ZOLENGINE_NETWORK_OFFLINE) != 0;
    settings.mediaTypeCheck = (options.batch & ZOLENGINE_BATCH_NO_MEDIA_TYPE_CHECK) == 0;
    if ((options.proxyOptions & ZOLENGINE_PROXY_FROM_CONFIGURATION) != 0) {
        settings.proxyHost = options.proxyHost;
        settings.proxyPort = options.proxyPort;
        settings.proxyUser = options.proxyUser;
        settings.proxyPassword = options.proxyPassword;
    }
    return settings;
}

std::int32_t LinkChecker::submit(std::u16string_view address, std::int32_t requester) {
    const std::int32_t id = nextId_.fetch_add(1) & 0x7FFFFFFF;
    std::lock_guard lock(mutex_);
    if (results_.contains(address)) return id;
    std::int32_t claimed = 0;
    if (const auto waiting = waiting_.find(address); waiting != waiting_.end()) {
        // Another page, or another round of the same page, asks for it: it stays queued until every requester
        // that asked withdrew it.
        claimed = waiting->second;
    } else if (queued_.contains(address)) {
        return id;  // a worker has it
    } else {
        std::u16string key(address);
        queued_.insert(key);
        waiting_.emplace(key, id);
        Waiting& link = links_[id];
        link.info.address = std::move(key);
        link.place = queue_.insert(queue_.end(), id);
        total_.fetch_add(1);
        claimed = id;
    }
    std::vector<std::int32_t>& requesters = links_.at(claimed).requesters;
    if (std::find(requesters.begin(), requesters.end(), requester) == requesters.end()) {
        requesters.push_back(requester);
        if (requester > 0) claims_[requester].insert(claimed);
    }
    return id;
}

void LinkChecker::withdrawRequester(std::int32_t requester) {
    std::lock_guard lock(mutex_);
    const auto claims = claims_.find(requester);
    if (claims == claims_.end()) return;
    for (const std::int32_t id : claims->second) {
        const auto link = links_.find(id);
        assert(link != links_.end() && "a claim names a waiting link");
        std::erase(link->second.requesters, requester);
        if (!link->second.requesters.empty()) continue;
        queue_.erase(link->second.place);
        waiting_.erase(link->second.info.address);
        queued_.erase(link->second.info.address);
        links_.erase(link);
        total_.fetch_sub(1);
    }
    claims_.erase(claims);
}

void LinkChecker::setLinkText(std::int32_t id, std::int32_t which, std::u16string_view text) {
    std::lock_guard lock(mutex_);
    const auto it = links_.find(id);
    if (it == links_.end()) return;
    LinkInfo& info = it->second.info;
    switch (which) {
    case ZOLENGINE_LINK_USER_NAME: info.userName.assign(text); break;
    case ZOLENGINE_LINK_PASSWORD: info.password.assign(text); break;
    case ZOLENGINE_LINK_USER_AGENT: info.agent.assign(text); break;
    case ZOLENGINE_LINK_ACCEPT_LANGUAGE: info.acceptLanguage.assign(text); break;
    case ZOLENGINE_LINK_TYPE_TEXT: info.typeText.assign(text); break;
    default: break;
    }
}

void LinkChecker::setLinkFlags(std::int32_t id, std::uint32_t mask, bool on) {
    std::lock_guard lock(mutex_);
    const auto it = links_.find(id);
    if (it == links_.end()) return;
    std::uint32_t& flags = it->second.info.flags;
    flags = on ? (flags | mask) : (flags & ~mask);
}

namespace {

/// The link options of configuration as one text, to tell whether they changed.
std::u16string linkOptionsPrint(Configuration& configuration) {
    const LinkOptions options = configuration.linkOptions();
    const LinkCheckSettings s = LinkChecker::settingsFrom(options);
    std::u16string print;
    for (const std::int64_t value :
         {std::int64_t{s.threads}, std::int64_t{s.limits.connectTimeoutMs}, std::int64_t{s.limits.stallWindowMs},
          static_cast<std::int64_t>(s.linkTimeLimitMs), std::int64_t{s.offline}, std::int64_t{s.mediaTypeCheck},
          std::int64_t{options.linkCheck}}) {
        print += decimal(value) + u'|';
    }
    return print + s.proxyHost + u'|' + s.proxyPort + u'|' + s.proxyUser + u'|' + s.proxyPassword;
}

}  // namespace

bool LinkChecker::optionsChanged() {
    std::shared_ptr<Configuration> source;
    std::u16string seen;
    {
        std::lock_guard lock(mutex_);
        source = optionsSource_.lock();
        seen = seenOptions_;
    }
    return source && linkOptionsPrint(*source) != seen;
}

void LinkChecker::acknowledgeOptions() {
    std::shared_ptr<Configuration> source;
    {
        std::lock_guard lock(mutex_);
        source = optionsSource_.lock();
    }
    if (!source) return;
    const std::u16string print = linkOptionsPrint(*source);
    std::lock_guard lock(mutex_);
    seenOptions_ = print;
    // The links are about to be submitted again: results found under the old options must not answer them.
    if (print != cacheOptions_) results_.clear();
    cacheOptions_ = print;
}

void LinkChecker::start(const LinkCheckSettings& settings, std::int32_t job,
                        const std::shared_ptr<Configuration>& configuration) {
    // Read before the lock: the configuration has a lock of its own.
    const std::u16string print = configuration ? linkOptionsPrint(*configuration) : std::u16string();
    bool endAtOnce = false;
    std::uint64_t round = 0;
    {
        std::lock_guard lock(mutex_);
        if (job > 0) adoptedJobs_.push_back(job);
        if (configuration) {
            optionsSource_ = configuration;
            seenOptions_ = print;
            // Results found under other options (another proxy, other time-outs) are not trusted.
            if (print != cacheOptions_) results_.clear();
            cacheOptions_ = print;
        }
        if (running_.load() == 0) {
            joinEndedLocked();
            stopping_.store(false);
            connectFailures_.clear();  // a host that was down in the last round may be up again
            roundSettings_ = settings;
            round = ++round_;
            checked_.store(0);
            total_.store(static_cast<std::int32_t>(queue_.size()));
            endAtOnce = queue_.empty();
        } else if (stopping_.load()) {
            // The stopped round's workers are still ending: the queue waits for the next start.
            return;
        }
        if (!endAtOnce) {
            const int wanted = std::min<int>(settings.threads, static_cast<int>(queue_.size()) + running_.load());
            for (int n = running_.load(); n < wanted; ++n) {
                const std::uint64_t slot = ++nextWorker_;
                Worker& worker = workers_[slot];
                running_.fetch_add(1);
                worker.thread = std::thread(&LinkChecker::workerMain, this, slot, roundSettings_, round_);
            }
            return;
        }
    }
    // Nothing to check: the round, begun with settings, is over before it began.
    std::vector<std::int32_t> jobs;
    {
        std::lock_guard lock(mutex_);
        if (running_.load() == 0) jobs.swap(adoptedJobs_);
    }
    notify(settings, round, 101);
    for (const std::int32_t handle : jobs) HandleTable::instance().remove(handle);
}

void LinkChecker::stop() {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
    for (const auto& entry : waiting_) queued_.erase(entry.first);
    total_.fetch_sub(static_cast<std::int32_t>(links_.size()));
    queue_.clear();
    links_.clear();
    waiting_.clear();
    claims_.clear();
    for (auto& [slot, worker] : workers_) {
        if (worker.multi) worker.multi->wakeup();
    }
}

bool LinkChecker::shutDown(int waitMs) {
    stop();
    std::unique_lock lock(mutex_);
    const bool allEnded = workersEnded_.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 0)), [this] {
        return std::all_of(workers_.begin(), workers_.end(), [](const auto& entry) { return entry.second.ended; });
    });
    joinEndedLocked();
    // A worker that did not end in time is left to end on its own: the checker and the library stay.
    for (auto& [slot, worker] : workers_) {
        if (worker.thread.joinable()) worker.thread.detach();
    }
    return allEnded;
}

void LinkChecker::joinEndedLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (!it->second.ended) {
            ++it;
            continue;
        }
        if (it->second.thread.joinable()) it->second.thread.join();
        it = workers_.erase(it);
    }
}

std::optional<LinkResult> LinkChecker::result(std::u16string_view address) {
    return readResult(address, [](const LinkResult& found) { return found; });
}

void LinkChecker::readStatuses(const char16_t* const* addresses, std::int32_t count, std::int32_t* out) {
    std::lock_guard lock(mutex_);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string_view address = addresses[i] ? std::u16string_view(addresses[i]) : std::u16string_view();
        const auto it = results_.find(address);
        out[i] = it == results_.end() ? ZOLENGINE_LINK_NOT_CHECKED : it->second.status;
    }
}

void LinkChecker::resetResults() {
    std::lock_guard lock(mutex_);
    results_.clear();
}

bool LinkChecker::nextLink(std::uint64_t slot, LinkInfo& link, WorkerEnd& end) {
    std::lock_guard lock(mutex_);
    if (stopping_.load() || queue_.empty()) {
        countOutLocked(slot, end);
        return false;
    }
    const std::int32_t id = queue_.front();
    queue_.pop_front();
    const auto it = links_.find(id);
    assert(it != links_.end() && "every queued id has its waiting link");
    link = std::move(it->second.info);
    for (const std::int32_t requester : it->second.requesters) {
        const auto claims = claims_.find(requester);
        if (claims == claims_.end()) continue;
        claims->second.erase(id);
        if (claims->second.empty()) claims_.erase(claims);
    }
    links_.erase(it);
    waiting_.erase(link.address);
    return true;
}

void LinkChecker::countOutLocked(std::uint64_t slot, WorkerEnd& end) {
    workers_[slot].multi = nullptr;
    end.last = running_.fetch_sub(1) == 1;
    end.queueEmptyHook = queueEmptyHook_;
    if (end.last) {
        end.jobs.swap(adoptedJobs_);
        end.roundEndHook = roundEndHook_;
    }
}

std::optional<LinkChecker::ConnectFailure> LinkChecker::connectFailure(const std::string& origin) {
    std::lock_guard lock(mutex_);
    const auto it = connectFailures_.find(origin);
    if (it == connectFailures_.end()) return std::nullopt;
    return it->second;
}

void LinkChecker::noteConnectFailure(const std::string& origin, ConnectFailure failure) {
    std::lock_guard lock(mutex_);
    connectFailures_.try_emplace(origin, std::move(failure));
}

void LinkChecker::workerMain(std::uint64_t slot, LinkCheckSettings settings, std::uint64_t round) {
    std::unique_ptr<HttpMulti> multi;
    try {
        multi = std::make_unique<HttpMulti>();
    } catch (...) {
        // No multi: the worker ends and its links stay in the queue for the others.
    }
    if (multi) {
        std::lock_guard lock(mutex_);
        workers_[slot].multi = multi.get();
        if (stopping_.load()) multi->wakeup();
    }
    // One transfer per worker: its libcurl handle and buffers serve every link the worker takes.
    std::unique_ptr<LinkTransfer> transfer;
    if (multi) transfer = std::make_unique<LinkTransfer>(*multi);
    LinkInfo link;
    WorkerEnd end;
    if (!transfer) {
        std::lock_guard lock(mutex_);
        countOutLocked(slot, end);
    }
    while (transfer && nextLink(slot, link, end)) {
        std::optional<LinkResult> outcome;
        try {
            const std::string origin = connectOrigin(link.address);
            if (const std::optional<ConnectFailure> failure = origin.empty() ? std::nullopt : connectFailure(origin)) {
                // Another connection to this host would cost the connect time-out (or the time limit) again, for
                // each of its links.
                outcome = immediate(ZOLENGINE_LINK_BAD, failure->reason,
                                    u"Error: " + failure->reason +
                                        (failure->silent ? u"; the host did not answer in time earlier in this check, "
                                                           u"so the link was not requested again."
                                                         : u"; the host failed to connect earlier in this check, "
                                                           u"so the link was not requested again."));
            } else {
                std::string unreachable;
                bool silent = false;
                outcome = checkLink(*transfer, *multi, link, settings, stopping_, unreachable, silent);
                if (outcome && !unreachable.empty()) noteConnectFailure(unreachable, {outcome->statusText, silent});
            }
        } catch (...) {
            outcome = immediate(ZOLENGINE_LINK_BAD, u"Check failed", u"The link could not be checked.");
        }
        std::int32_t percent = -1;
        {
            std::lock_guard lock(mutex_);
            queued_.erase(link.address);
            if (outcome) {
                results_[link.address] = std::move(*outcome);
                const std::int32_t checked = checked_.fetch_add(1) + 1;
                sinceMark_.fetch_add(1);
                const std::int32_t total = std::max(total_.load(), checked);
                percent = static_cast<std::int32_t>(std::int64_t{checked} * 100 / total);
            }
        }
        if (percent >= 0) notify(settings, round, percent);
        link = LinkInfo();
    }
    // Counted out: from here on a start begins a worker of its own (and, after the last, the next round).
    if (end.queueEmptyHook) end.queueEmptyHook();
    transfer.reset();
    multi.reset();
    if (end.last) {
        // This round's end notice still goes where its own go.
        if (end.roundEndHook) end.roundEndHook();
        notify(settings, round, 101);
        for (const std::int32_t handle : end.jobs) HandleTable::instance().remove(handle);
    }
    std::lock_guard lock(mutex_);
    workers_[slot].ended = true;
    workersEnded_.notify_all();
}

void LinkChecker::setRoundEndHookForTests(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    roundEndHook_ = std::move(hook);
}

void LinkChecker::setQueueEmptyHookForTests(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    queueEmptyHook_ = std::move(hook);
}

void LinkChecker::notify(const LinkCheckSettings& settings, std::uint64_t round, std::int32_t percent) {
    // Workers finish in any order: a notice goes out only when it is beyond the last one of its round, and 101,
    // the round's end and its last notice, is beyond them all. Only a round's end can leave after the next round's
    // first notice; it goes out and leaves the next round's order alone.
    std::lock_guard order(notifyMutex_);
    if (round > notifiedRound_) {
        notifiedRound_ = round;
        lastPercent_ = -1;
    }
    if (round == notifiedRound_) {
        if (percent <= lastPercent_) return;
        lastPercent_ = percent;
    } else if (percent != 101) {
        return;
    }
    const ZOLWindowMessageCallback callback = callback_.load();
    if (!callback || settings.window == 0) return;
    const std::u16string command = u"-LinkCheckMessage " + decimal(percent);
    callback(settings.window, settings.message, command.c_str());
}

}  // namespace engine
