// opendocumentcopy.h - OpenDocumentCopy, what a batch run over open documents needs of one document, taken on the
// main thread when the run starts.
//
// The run's threads read the copy, never the document: the editor may change, reload or close the document while
// the run goes on. The document itself is held only by a DocumentRef, through which the run's result goes back on
// the main thread to the document while it is still open (and to no other document that took its address).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/strstorew.h"
#include "document/documentref.h"

class fileinfoclass;
class fileinfoextraclass;

class OpenDocumentCopy {
public:
    /// Copies document's names, file type, validation type, engine options and editor text (main thread).
    explicit OpenDocumentCopy(fileinfoclass& document);
    ~OpenDocumentCopy();
    OpenDocumentCopy(const OpenDocumentCopy&) = delete;
    OpenDocumentCopy& operator=(const OpenDocumentCopy&) = delete;

    /// The document while it is one of documents, else null (main thread).
    fileinfoclass* openIn(const PointerArrayManagerT<fileinfoclass>* documents) const noexcept {
        return document_.openIn(documents);
    }
    /// The document's file name (its display name in the run).
    const StrStoreW& fileName() const noexcept { return fileName_; }
    /// Its path, web address or final address: where its relative links start; may be empty.
    const StrStoreW& pageAddress() const noexcept { return pageAddress_; }
    /// Its request's final address, else its address, else its path.
    const StrStoreW& location() const noexcept { return location_; }
    /// Its file type (fileinfoclass::getFileType).
    int fileType() const noexcept { return fileType_; }
    /// Its validation type (fileinfoclass::getInfo(4)); negative: none of its own.
    std::int32_t validationType() const noexcept { return validationType_; }

    /// Sets what the document tells a check of it on job: its code page, whether that is a Unicode page, its
    /// byte-order mark and its web reply's charset, content type and header lines (fileinfoclass::setJobOptions).
    /// Nothing for a negative job.
    void setJobOptions(std::int32_t job) const;
    /// Hands the copied text to job as a fresh input, line by line with the line-break code first (as
    /// sendDocumentToEngine does for an open document), then lets the copy of the text go: it goes to one job.
    void sendTextToEngine(std::int32_t job);

private:
    DocumentRef document_;
    StrStoreW fileName_, pageAddress_, location_;
    int fileType_ = 0;
    std::int32_t validationType_ = -1;
    std::int32_t saveCodePage_ = -1;
    bool unicodeCodePage_ = false;
    std::uint32_t bomKind_ = 0;
    std::unique_ptr<fileinfoextraclass> reply_;  ///< charset, content type and header lines; null: no web reply
    std::int32_t lineBreakCode_ = 0;
    std::vector<std::u16string> lines_;
};

/// The copies of the documents of a run, in the run's order.
using OpenDocumentCopies = std::vector<std::unique_ptr<OpenDocumentCopy>>;
