// checkresults.h - CheckResults, what a document takes from an engine result (its messages with their categories,
// its links, the structure text) read in one go, and the reading itself.
//
// The reading needs only the engine and the result handle, so a background check does it on its worker thread
// while the result is still the worker's, and the main thread adopts the finished pieces in a moment
// (fileinfoclass::adoptResults). The same bundle carries a document's old results away (fileinfoclass::
// detachResults), to be freed off the main thread. A bundle belongs to one thread at a time.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"
#include "document/editorlinkstore.h"
#include "document/msginfoclass.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class fileinfoclass;

/// A result's messages, links and structure text, or a document's old ones on their way out.
struct CheckResults {
    /// The messages with their counts (numbers) and categories, read when messagesRead.
    PointerArrayManagerExT<msginfoclass> messages;
    PointerArrayManagerT<StrStoreExW> categories;
    std::uint32_t resultFlags = 0;
    bool messagesRead = false;
    /// The message read's answer: 0, or -1 when a message could not be made (what was read stays).
    int messagesAnswer = 0;
    /// The links with their text tables and the result's link count, read when linksRead.
    std::unique_ptr<EditorLinkList> links;
    std::unique_ptr<EditorLinkStoreSupport> linkSupport;
    std::uint32_t linkCount = 0;
    bool linksRead = false;
    /// The structure lines joined with LF, read when structureRead.
    std::u16string structureText;
    bool structureRead = false;
    /// An engine result handle that goes with the bundle (-1: none); freed by whoever frees the bundle.
    std::int32_t handle = -1;

    CheckResults() = default;
    /// Forgets the messages' document first: the bundle may be freed on another thread after that document.
    ~CheckResults();
    CheckResults(const CheckResults&) = delete;
    CheckResults& operator=(const CheckResults&) = delete;
};

/// What the reading of a result needs of its document, taken on the main thread before the check runs.
struct CheckResultsSource {
    /// The document the messages belong to; stored in them, never read.
    fileinfoclass* owner = nullptr;
    /// The interface's Flags2V45: which grouped messages the Main list shows as well.
    std::uint32_t mainOptions = 0;
    /// Whether the links are read: not for a document with a web request, whose request the main thread may change.
    bool readLinks = false;
    /// The base address of a browser-source document (it beats the page's own base element).
    bool browserSource = false;
    StrStoreW browserAddress;
    /// The base address when the page names none: the document's path, or empty.
    StrStoreW fallbackBase;
};

/// Reads the messages, the links (when source says so) and the structure text of result into out, stopping
/// between items once stop is true. Any thread; the result must not be read or freed by another thread meanwhile.
/// Raises EOutOfMemoryError as the containers do (what was read stays).
void readCheckResults(std::int32_t result, const CheckResultsSource& source, CheckResults& out,
                      const std::atomic<bool>* stop);

/// Reads the messages of result into out (its messages and categories empty before): every message with its
/// category filed and the counts (fileinfoclass::kCount...) in out.messages.numbers. Stops early once stop is
/// true. 0, or -1 when a message could not be made.
int readResultMessages(std::int32_t result, fileinfoclass* owner, std::uint32_t mainOptions, CheckResults& out,
                       const std::atomic<bool>* stop);

/// The structure lines of a result joined with LF; stops at a negative count or the first missing line.
std::u16string structureTextOf(std::int32_t result);

/// The address of the page's first base element, its character references decoded, into out; false (out
/// untouched) when the result has none.
bool resultBaseAddress(std::int32_t result, StrStoreW& out);
