// documentref.h - DocumentRef, a document held across events by its address and serial, for headers that hold
// one without needing the whole document class.
#pragma once

#include "core/pointerarraymanagert.h"

#include <cstdint>

class fileinfoclass;

/// A document held across events (a check's wait, a dialog, a nested loop), where it may be closed and a new
/// document made at its address: known by the address and the serial together, and never read until it is found
/// among the open documents.
class DocumentRef {
public:
    DocumentRef() noexcept = default;
    explicit DocumentRef(fileinfoclass* document) noexcept;

    /// The document while it is one of documents (the open documents' array), else null (also for an empty
    /// reference).
    fileinfoclass* openIn(const PointerArrayManagerT<fileinfoclass>* documents) const noexcept;
    /// The address held: to compare with, never to read through.
    const fileinfoclass* address() const noexcept { return document_; }

private:
    fileinfoclass* document_ = nullptr;
    std::uint64_t serial_ = 0;
};
