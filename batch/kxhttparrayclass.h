// kxhttparrayclass.h - KXHttpArrayClass, one request slot of the batch engine's HTTP pool.
//
// Each job owns its pool (BatchWizardJobClass::httpPool). A slot's client belongs to the thread that made it (the
// job's control thread drives it in its waits), so the job deletes its slots on that thread before it ends
// (BatchWizardJobClass::releaseHttpClients). The client's tag is the slot.
#pragma once

#include <cstdint>
#include <memory>

#include "core/strstorew.h"

class BatchWizTargetClass;
class HttpClient;
class MemoryStream;
class fileinfoextraclass;

class KXHttpArrayClass {
public:
    // Bits of state.
    static constexpr std::uint32_t kNotStarted = 0x01;   ///< startTime is not valid yet
    static constexpr std::uint32_t kTimedOut = 0x02;     ///< aborted for running longer than the URL timeout
    static constexpr std::uint32_t kAborted = 0x04;      ///< aborted because the run was aborted
    static constexpr std::uint32_t kDoneHandled = 0x08;  ///< the request-done event was handled
    static constexpr std::uint32_t kFinished = 0x10;     ///< the request is over; the slot may be reused
    /// A finished slot whose client is still busy counts as free (and a busy one stops being a time-out
    /// candidate) once its request started more than this many seconds ago.
    static constexpr double kStaleSeconds = 300.0;

    std::unique_ptr<HttpClient> client;
    std::uint64_t startTime = 0;          ///< the job clock's ticks at markStarted
    float elapsedAtTimeout = 0;           ///< seconds run when checkHttpTimeouts marked it timed out
    std::uint32_t state = kNotStarted;
    std::unique_ptr<StrStoreW> redirectLocation;  ///< the latest Location of the request; null until one
    BatchWizTargetClass* owner = nullptr;         ///< borrowed: the target whose request runs here
    /// The client's receive stream over the request record's body; it lives until markFinished.
    std::unique_ptr<MemoryStream> receiveStream;
    /// A request record taken from its target while the client may still write into its body (a refused media
    /// type): freed by markFinished, once the request-done event has detached the stream.
    std::unique_ptr<fileinfoextraclass> releasedRequest;

    /// A new slot with a client of the calling thread, tagged with the slot. Raises Exception when the client
    /// cannot be made.
    KXHttpArrayClass();
    /// Deletes the client first (a running transfer is dropped without events), then what it wrote into.
    ~KXHttpArrayClass();
    KXHttpArrayClass(const KXHttpArrayClass&) = delete;
    KXHttpArrayClass& operator=(const KXHttpArrayClass&) = delete;

    /// When kNotStarted is set: clears it and sets startTime to now.
    void markStarted(std::uint64_t now) noexcept;
    /// Detaches the client's receive stream (the bytes stay with the request record), frees the stream adapter
    /// and any released request record, and sets kFinished.
    void markFinished() noexcept;
    void markAborted() noexcept { state |= kAborted; }
    /// Seconds from startTime to now.
    double getElapsedSeconds(std::uint64_t now) const noexcept;
    /// Whether the client is missing or ready (no transfer and no request-done event to come).
    bool clientIdle() const noexcept;
    /// A finished slot whose client is idle or whose request is stale: its index may take a new slot.
    bool reusable(std::uint64_t now) const noexcept;
};
