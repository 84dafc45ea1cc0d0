// documentref.cpp - DocumentRef, a document held across events by its address and serial.
#include "document/documentref.h"

#include "document/fileinfoclass.h"

DocumentRef::DocumentRef(fileinfoclass* document) noexcept
    : document_(document), serial_(document ? document->serial() : 0) {}

fileinfoclass* DocumentRef::openIn(const PointerArrayManagerT<fileinfoclass>* documents) const noexcept {
    if (!document_ || !documents || documents->indexOf(document_) < 0) return nullptr;
    return document_->serial() == serial_ ? document_ : nullptr;  // read only now that it is known open
}
