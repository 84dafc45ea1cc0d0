// linkchecker.h - the engine's link checker: links submitted by address, checked over HTTP(S) by worker threads,
// results kept by address until the cache is reset.
//
// Each link has a total time (option 4053, 30 s by default) over its HEAD and GET requests together, so a server
// that keeps just clear of the stall rule cannot hold a worker for long; and a host that failed to connect, or
// took the connection and timed out without answering, is not asked again in the same round: its later links get
// the same failure at once.
//
// Rounds: a round begins with a start while no worker runs and ends when its last worker ends; a start while one
// runs joins it. Each worker keeps the settings of the round it was started for, so its notices go to that
// round's window with that round's message number, also when its round's end notice leaves after the next round
// began (the thread count is 0 from the moment the last worker is done with the queue).
//
// Threads: the exports submit links, start rounds and read results from any thread; each worker thread owns its
// HttpMulti and one transfer and takes links from the shared queue until it is empty or a stop is asked. One
// mutex guards the queue, the per-link texts, the results and the thread list; the counters the callers poll
// are atomics.
//
// A forced shut-down may leave a worker running while the process exits, and the library is never unmapped. What
// such a worker touches is therefore never destroyed, so it can always finish:
//   - this checker (instance) and linkCheckSslContext;
//   - the handle table (HandleTable::instance), from which the round's last worker removes its jobs;
//   - the cookie store (CookieStore::instance), read at each hop of a request and written by each Set-Cookie;
//   - the public suffix list the store consults (isPublicSuffix), read once and never freed;
//   - the window-message callback the host registered (30004), called with the round's notices.
// Anything a worker is made to touch later joins this list and is kept the same way.
#pragma once

#include "engine/include/zolengine_abi.h"
#include "platform/net/core/httptransfer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class HttpMulti;
class SslContext;

namespace engine {

class Configuration;
struct LinkOptions;

/// What the checker found out about one address.
struct LinkResult {
    std::int32_t status = ZOLENGINE_LINK_NOT_CHECKED;  ///< ZOLENGINE_LINK_*
    std::u16string statusText;                         ///< 24000: "200 OK", "Connection refused", ...
    std::u16string checkInfo;                          ///< 24001: the details (never credentials)
    std::u16string contentType;                        ///< 24004
    std::int64_t bytes = -1;                           ///< 25007: the body's size; -1 when not known
    std::int32_t responseMs = -1;                      ///< 25017: until the final response's header ended
};

/// The default of option 4053: the longest the check of one link may take, in milliseconds.
inline constexpr std::int32_t kDefaultLinkTimeLimitMs = 30000;

/// How a round checks, read from the configuration the round was started with.
struct LinkCheckSettings {
    int threads = 4;
    HttpLimits limits;
    bool offline = false;
    /// A link the editor typed "html manifest" (28004) is a warning when served as another media type; 1041
    /// bit 2 of the round's configuration turns the check off.
    bool mediaTypeCheck = true;
    std::u16string proxyHost, proxyPort, proxyUser, proxyPassword;
    /// Most body bytes counted for one link: beyond them the link counts as answered and the transfer ends.
    std::uint64_t maxCountedBytes = std::uint64_t{4} * 1024 * 1024;
    /// Longest time the check of one link may take, all its requests together, in milliseconds (option 4053).
    std::uint64_t linkTimeLimitMs = kDefaultLinkTimeLimitMs;
    /// Where progress notices go (the kind-7 job's first 8002 line; 0: nowhere) and their message number.
    std::intptr_t window = 0;
    std::int32_t message = 0;
};

/// The TLS settings of every link-check request: the system's authorities, verification always on.
SslContext& linkCheckSslContext();

class LinkChecker {
public:
    /// Longest link address checked, in UTF-16 units; a longer one is a bad link without a request.
    static constexpr std::size_t kMaxAddressLength = 8192;
    /// Default and most worker threads (option 4050).
    static constexpr int kDefaultThreads = 4;
    static constexpr int kMaxThreads = 128;

    static LinkChecker& instance();

    /// The settings of a round under configuration (4050-4053, 1004 offline bit, 1041 bit 2, 4003 and 7002-7007
    /// proxy), read together under its lock.
    static LinkCheckSettings settingsFrom(Configuration& configuration);
    static LinkCheckSettings settingsFrom(const LinkOptions& options);

    /// 17009 (requester 0) and 17011: queues address unless it has a result or is queued already; answers the link
    /// id (0 or more). Each submission while the address waits in the queue is a claim of requester on it (see
    /// withdrawRequester); requester 0 stands for submissions nobody withdraws.
    std::int32_t submit(std::u16string_view address, std::int32_t requester = 0);
    /// 16032: takes back every claim of requester (above 0) on the links that wait in the queue, whichever round
    /// made them; a link left without claims leaves the queue unchecked, also from a round that runs. Links a
    /// worker has taken, those with a result and the claims of other requesters are left alone. Costs the
    /// requester's own waiting links, not the queue's length.
    void withdrawRequester(std::int32_t requester);
    /// 28000-28004 of link id; unknown ids and ids already taken by a worker are ignored.
    void setLinkText(std::int32_t id, std::int32_t which, std::u16string_view text);
    /// 39000 of link id.
    void setLinkFlags(std::int32_t id, std::uint32_t mask, bool on);

    /// Starts a round (kind-7 job run) under configuration: at most settings.threads workers take the queue. job
    /// (a job handle, or 0) is freed when the round ends. An empty queue ends the round at once, with its final
    /// progress notice. When the link options differ from those the cached results were found with, the cache is
    /// dropped first. While a round runs, a start joins it: its links are that round's and its notices go where
    /// that round's go.
    void start(const LinkCheckSettings& settings, std::int32_t job,
               const std::shared_ptr<Configuration>& configuration = nullptr);
    /// 26000 bit 512: the link options of the last round's configuration changed since that round started or
    /// since acknowledgeOptions.
    bool optionsChanged();
    /// 26000 bit 512 cleared: the options as they are now count as seen, and results found under other options
    /// are dropped.
    void acknowledgeOptions();
    /// 26000 bit 1: drops the queue and ends every running transfer; the workers then end.
    void stop();
    /// ZOLFreeHandle(0, 1): stop, then wait up to waitMs for the workers and join them; a worker still running
    /// after that is left to end on its own (true when none was).
    bool shutDown(int waitMs);

    /// The result for address, or nothing when it was not checked (or the cache was reset since).
    std::optional<LinkResult> result(std::u16string_view address);
    /// What read takes from the result for address, read under the lock; nothing when it was not checked. A
    /// window reads one field per engine call for every link it shows: neither the key nor the rest of the
    /// result is copied for it.
    template <class Read>
    auto readResult(std::u16string_view address, Read read)
        -> std::optional<std::invoke_result_t<Read, const LinkResult&>> {
        std::lock_guard lock(mutex_);
        const auto it = results_.find(address);
        if (it == results_.end()) return std::nullopt;
        return read(it->second);
    }
    /// The status of each of count addresses (ZOLENGINE_LINK_NOT_CHECKED for one without a result; a null address
    /// is the empty text) into out, read under one lock.
    void readStatuses(const char16_t* const* addresses, std::int32_t count, std::int32_t* out);
    /// 16001 set to 0: forgets every result.
    void resetResults();

    std::int32_t linksToCheck() const noexcept { return total_.load(); }          ///< 16001
    std::int32_t threadsRunning() const noexcept { return running_.load(); }      ///< 16002
    std::int32_t linksChecked() const noexcept { return checked_.load(); }        ///< 16012
    std::int32_t checkedSinceMark() const noexcept { return sinceMark_.load(); }  ///< 16031
    void resetMark() noexcept { sinceMark_.store(0); }

    /// 30004: where progress notices go; null: nowhere.
    void setWindowMessageCallback(ZOLWindowMessageCallback callback) noexcept { callback_.store(callback); }
    /// For the tests (the scripted library's ZOLTestSetLinkRoundEndHook): hook runs on a round's last worker once
    /// the thread count is 0 and before the round's end notice; empty removes it.
    void setRoundEndHookForTests(std::function<void()> hook);
    /// For the tests (ZOLTestSetLinkQueueEmptyHook): hook runs on each worker that found the queue empty, before
    /// it touches the checker again; empty removes it.
    void setQueueEmptyHookForTests(std::function<void()> hook);

    /// What a worker knows of one queued link.
    struct LinkInfo {
        std::u16string address, userName, password, agent, acceptLanguage, typeText;
        std::uint32_t flags = 0;
    };

private:
    struct Worker {
        std::thread thread;
        HttpMulti* multi = nullptr;  ///< while the worker has one; guarded by mutex_
        bool ended = false;          ///< the thread touches nothing more; guarded by mutex_
    };

    /// What a worker that counted itself out of its round still has to do.
    struct WorkerEnd {
        bool last = false;                   ///< it was the round's last worker: the round ends with it
        std::vector<std::int32_t> jobs;      ///< the round's jobs, freed after the end notice (last only)
        std::function<void()> roundEndHook;  ///< last only
        std::function<void()> queueEmptyHook;
    };

    LinkChecker() = default;
    void workerMain(std::uint64_t slot, LinkCheckSettings settings, std::uint64_t round);
    /// Takes the next link (true); or, under the same lock in which the queue is found empty (or a stop asked),
    /// counts worker slot out of its round and fills end (false). A link queued after that finds the thread
    /// count without this worker, so a start begins a worker for it.
    bool nextLink(std::uint64_t slot, LinkInfo& link, WorkerEnd& end);
    /// The count-out of nextLink, for a worker that takes no link at all; mutex_ held.
    void countOutLocked(std::uint64_t slot, WorkerEnd& end);
    /// Why a host's links are not requested again in this round.
    struct ConnectFailure {
        std::u16string reason;  ///< the status text its links get
        bool silent = false;    ///< it took the connection and then timed out without an answer
    };
    /// The failure of origin's connection earlier in this round; nothing when it has none.
    std::optional<ConnectFailure> connectFailure(const std::string& origin);
    void noteConnectFailure(const std::string& origin, ConnectFailure failure);
    /// Sends percent (101: the round ended) to the window and message of settings, those of round.
    void notify(const LinkCheckSettings& settings, std::uint64_t round, std::int32_t percent);
    void joinEndedLocked();

    mutable std::mutex mutex_;
    std::condition_variable workersEnded_;
    /// A queued link no worker has taken yet.
    struct Waiting {
        LinkInfo info;
        std::list<std::int32_t>::iterator place;  ///< its entry in queue_
        std::vector<std::int32_t> requesters;      ///< whose claims keep it queued, each once (0: nobody's)
    };
    std::list<std::int32_t> queue_;                     ///< ids of the waiting links, in submission order
    std::unordered_map<std::int32_t, Waiting> links_;   ///< the waiting links by id
    std::set<std::u16string, std::less<>> queued_;      ///< addresses queued or being checked
    std::map<std::u16string, std::int32_t, std::less<>> waiting_;  ///< the waiting links' ids by address
    /// The ids of the waiting links each requester (above 0) claims: a withdrawal goes straight to them.
    std::unordered_map<std::int32_t, std::unordered_set<std::int32_t>> claims_;
    // Looked up by a text view, without making a key.
    struct AddressHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view address) const noexcept {
            return std::hash<std::u16string_view>()(address);
        }
    };
    std::unordered_map<std::u16string, LinkResult, AddressHash, std::equal_to<>> results_;
    std::map<std::string, ConnectFailure> connectFailures_;  ///< this round's, by origin
    std::map<std::uint64_t, Worker> workers_;
    std::uint64_t nextWorker_ = 0;
    std::vector<std::int32_t> adoptedJobs_;
    std::function<void()> roundEndHook_;    ///< the tests' (setRoundEndHookForTests)
    std::function<void()> queueEmptyHook_;  ///< the tests' (setQueueEmptyHookForTests)
    LinkCheckSettings roundSettings_;  ///< the running (or last) round's
    std::uint64_t round_ = 0;          ///< its number, counted from 1
    std::weak_ptr<Configuration> optionsSource_;  ///< the configuration of the last round
    std::u16string seenOptions_;                  ///< its link options when seen (bit 512)
    std::u16string cacheOptions_;                 ///< the link options the cached results were found with
    std::int32_t lastPercent_ = -1;   ///< guarded by notifyMutex_: the last notice of round notifiedRound_
    std::uint64_t notifiedRound_ = 0;  ///< guarded by notifyMutex_
    std::mutex notifyMutex_;          ///< keeps the notices in order; taken before mutex_, never after

    std::atomic<std::int32_t> nextId_{0};
    std::atomic<std::int32_t> total_{0};
    std::atomic<std::int32_t> running_{0};
    std::atomic<std::int32_t> checked_{0};
    std::atomic<std::int32_t> sinceMark_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<ZOLWindowMessageCallback> callback_{nullptr};
};

}  // namespace engine
