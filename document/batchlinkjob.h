// batchlinkjob.h - BatchLinkJob, what the link hand-over and the status refresh ask of a batch job: its link
// filter, its stored credentials for an address and its own target-list options.
//
// The batch job (a folder above this one) implements it. Called on the job's threads (the engine work thread
// hands links over, the control thread refreshes their statuses).
#pragma once

#include <cstdint>

class EditorLinkStore_Main;
class KXAuthStore;
class StrStoreW;

class BatchLinkJob {
public:
    /// Whether link goes to the link checker (the job's check-only and exclude link lists, then its
    /// "onLinkCanLinkCheck" user function, which may attach values to the record).
    virtual bool canLinkCheck(EditorLinkStore_Main& link) = 0;
    /// The job's credentials registered for a prefix that covers address; null when none does.
    virtual const KXAuthStore* linkCredentials(const StrStoreW& address) const = 0;
    /// The target-list option word the job took at its start (bit 0x10000: no media-type check of links).
    virtual std::uint32_t jobListOptionFlags() const = 0;

protected:
    BatchLinkJob() = default;
    ~BatchLinkJob() = default;
    BatchLinkJob(const BatchLinkJob&) = delete;
    BatchLinkJob& operator=(const BatchLinkJob&) = delete;
};
