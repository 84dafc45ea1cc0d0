// fileinfoclass.cpp - fileinfoclass, one open document.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "document/checkresults.h"
#include "document/fileinfoextraclass.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/folders.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/resultswindowservices.h"
#include "program/volatileclass.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <set>
#include <string>

namespace {


/// The preview numbers in use; a number is taken by a document for its life.
std::set<std::uint32_t>& previewNumbersInUse() {
    static std::set<std::uint32_t> numbers;
    return numbers;
}

/// The serial of the newest document; documents are made on the main thread only.
std::uint64_t lastDocumentSerial = 0;

/// The newest fileVersion given out (main thread only).
std::uint64_t lastFileVersion = 0;

// Gives the lowest free number from 1 up, so the numbers of closed documents are used again. With
// 1 and 3 taken the size is 2 but the highest number is 3, so the walk starts: 1 matches, then 3
// is compared with 2 and 2 is returned. The number stays taken until ~fileinfoclass erases it.
std::uint32_t takePreviewNumber() {
    auto& used = previewNumbersInUse();
    // Numbers 1 .. n all taken (documents opened one after another, none closed) leave n + 1 as the first gap:
    // found without a walk over every open document's number.
    if (used.empty() || *used.rbegin() == used.size()) {
        // The new number is larger than those in the set, so end() is an exact hint and the insert
        // needs no search.
        const auto n = static_cast<std::uint32_t>(used.size() + 1);
        used.insert(used.end(), n);
        return n;
    }
    std::uint32_t n = 1;
    for (std::uint32_t taken : used) {  // sorted: the first gap
        if (taken != n) break;
        ++n;
    }
    used.insert(n);
    return n;
}

// Appends without a temporary string: a 64-bit value has at most 20 digits, so the buffer is large
// enough. to_chars writes no terminating zero, which is why each digit is widened and appended
// with an explicit length of 1.
void appendDecimal(StrStoreW& out, std::uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (char* p = digits; p != end; ++p) {
        const char16_t c = static_cast<char16_t>(*p);
        out.append(&c, 1);
    }
}

/// The part of path after its last "/" (the whole path without one). Only "/" separates: ":" and "\" are
/// legal file-name characters here.
void setFileName(StrStoreW& out, const StrStoreW& path) {
    const std::u16string_view view = path.view();
    const auto slash = view.rfind(u'/');
    // substr gives a view, which need not end in a zero; the copy supplies the terminated text
    // that setString gets through c_str(). It also keeps the name intact when out and path are the
    // same string.
    const std::u16string name(slash == std::u16string_view::npos ? view : view.substr(slash + 1));
    out.setString(name.c_str());
}

// Null until prg and its settings exist, so callers test the result and fall back to a default.
const interfaceclass* interfaceOptions() { return prg ? prg->interfaceSettings : nullptr; }

void deleteFileQuietly(const StrStoreW& name) {
    if (name.isEmpty()) return;
    // std::remove takes a byte path; toStdString gives the name as UTF-8.
    const std::string bytes = QString::fromStdU16String(name.toU16String()).toStdString();
    std::remove(bytes.c_str());  // a copy that is already gone, or cannot go, is left alone
}

}  // namespace

// Takes a preview number and a fresh serial, then builds the editor document this object owns
// through a raw pointer. The owner array is stored but not changed: adding the document to it is
// left to the caller.
fileinfoclass::fileinfoclass(DocumentArray* ownerArray)
    : webAddress(u""), stringResult(u""), saveCopyName(u""), owner(ownerArray), majorChangeName(u""),
      lastError(u""), browserCopyName(u""), path(u""), previewNumber_(takePreviewNumber()),
      serial_(++lastDocumentSerial) {
    if (const interfaceclass* options = interfaceOptions();
        options && (options->Flags2V45 & interfaceclass::kFlags2V45SortByType))
        messageSortKey = 7;
    auto document = std::make_unique<EditDocument>();
    setupEditDocument(document.get(), kSetupChangeHandler);
    applyLineBreak(document.get());
    // The tag leads from the editor document back to this object. The destructor sets it to 0
    // before the editor document is handed on, so it cannot point at a freed fileinfoclass.
    document->tag = reinterpret_cast<std::intptr_t>(this);
    editDocument = document.release();
}

// Takes the document apart from the outside in: its row in the list of open documents, its copies,
// the result with the views that show it, then messages, web request and editor document. Deleting
// a copy runs this destructor for it as well, so a whole chain of undo and redo copies goes with
// the document.
fileinfoclass::~fileinfoclass() {
    updateOpenedListItem(kOpenedListRemove);
    delete undoCopy;
    undoCopy = nullptr;
    delete redoCopy;
    redoCopy = nullptr;
    const MainWindowServices* window = mainWindowServices();
    // The results window is refreshed only when this document is the current one. For another
    // document, or without a main window, the result is dropped and just the views tagged with
    // this document are emptied.
    clearResults(window && window->getCurrentFileInfo() == this ? kClearDropResult | kClearRefreshWindow
                                                                : kClearDropResult);
    retireEditDocument(structureDocument);
    deleteMessages();
    delete webRequest;
    webRequest = nullptr;
    // Must come before the hand-over below: the main window takes the editor document over, and it
    // may outlive this object.
    if (editDocument) editDocument->tag = 0;
    retireEditDocument(editDocument);
    deleteFileQuietly(browserCopyName);
    // From here the next new document can get this number again, and with it the same preview file
    // name.
    previewNumbersInUse().erase(previewNumber_);
}

// Ends this object's ownership of an editor document: the main window takes it, or it is deleted
// at once when there is no main window. Null does nothing, so clearResults and the destructor can
// both retire structureDocument without freeing it twice.
void fileinfoclass::retireEditDocument(EditDocument*& document) {
    if (!document) return;
    EditDocument* handed = document;
    // The member is cleared before the hand-over, so code reached from there finds no pointer to a
    // document that is on its way out.
    document = nullptr;
    if (MainWindowServices* window = mainWindowServices()) window->retireEditDocument(handed);
    else delete handed;
}

// ---- copies ----------------------------------------------------------------------------------------------------

int fileinfoclass::copyFrom(fileinfoclass* source, std::uint32_t options) {
    if (!source) return -2;
    // The links are imported again from the result this copy takes over. The Links list may show rows that
    // point at them: it lets them go first, so no row outlives its link.
    if (ResultsWindowServices* results = resultsWindowServices()) {
        ReportListView* shown = results->resultsList(ResultsPage::Links);
        if (shown && shown->tag() == reinterpret_cast<std::intptr_t>(this)) {
            shown->clear();
            shown->setTag(0);
            results->resetLinkLabels();
        }
    }
    // The links go after the list has released its rows. Without the step above, rows still on
    // screen would point at freed links.
    links.reset();
    linkSupport.reset();
    detectedFileType = source->detectedFileType;
    if (source != this) {
        webAddress = source->webAddress;
        saveCopyName = source->saveCopyName;
        path = source->path;
    }
    codePage = source->codePage;
    hasBom = source->hasBom;
    if (editDocument && source->editDocument && editDocument != source->editDocument) {
        editDocument->setActiveColorScheme(source->editDocument->activeColorScheme());
        editDocument->setActiveSyntaxScheme(source->editDocument->activeSyntaxScheme());
    }
    // A web request is not handed over: both documents lose theirs, so isWebOnly is false for each
    // of them afterwards.
    delete source->webRequest;
    source->webRequest = nullptr;
    delete webRequest;
    webRequest = nullptr;
    hasFile = source->hasFile;
    fileTime = source->fileTime;
    fileTimeKnown = source->fileTimeKnown;
    fileSize = source->fileSize;
    fileVersion = source->fileVersion;
    fileType = source->fileType;
    textFlags = source->textFlags;
    flags = source->flags;
    hasLongLines = source->hasLongLines;
    configIndex = source->configIndex;
    refreshedLineCount = source->refreshedLineCount;
    messageSortKey = source->messageSortKey;
    tagCountSortKey = source->tagCountSortKey;
    linkSortKey = source->linkSortKey;
    bomKind = source->bomKind;
    saveCodePage = source->saveCodePage;
    saveHasBom = source->saveHasBom;
    resultFlags = source->resultFlags;
    tabColor = source->tabColor;
    currentMessage = nullptr;
    undoCopy = nullptr;  // not deleted: the caller keeps the copies where they belong
    redoCopy = nullptr;
    // The file deleted here is this document's own browser copy; that of source stays with source.
    deleteFileQuietly(browserCopyName);
    browserCopyName.setString(u"");
    owner = (options & 4) ? nullptr : source->owner;
    if (options & 2) {
        clearResults(kClearDropResult);
    } else if (source != this) {
        clearResults(kClearDropResult);
        // These assignments must follow clearResults, which sets the handle to -1 and
        // resultsOutdated to 1. They must also precede the clearing of source, which resets the
        // same fields there.
        resultHandle = source->resultHandle;
        configIndex = source->configIndex;
        resultsOutdated = source->resultsOutdated;
        // The handle is ours now: the source must not free it.
        source->clearResults(kClearDropResult | kClearKeepHandle);
    }
    // The imported messages belonged to the former result; they are dropped in each case, also
    // when source is this document.
    deleteMessages();
    return 0;
}

// Makes old the undo copy of this document, which takes its place: the owner array passes from old
// to this document, and old is from then on owned through undoCopy. A given name is stored in old;
// without one, a name this document carries moves to old. Null just deletes the present undo copy.
void fileinfoclass::setUndoCopy(fileinfoclass* old, const char16_t* name) {
    // Setting the same copy again must not free it, as it is stored again in the next line.
    if (undoCopy != old) delete undoCopy;
    undoCopy = old;
    if (!old) return;
    owner = old->owner;
    old->owner = nullptr;
    // After a redo the two documents would otherwise point at each other, and deleting one would
    // delete the other, which would then delete the first again.
    if (old->redoCopy == this) old->redoCopy = nullptr;
    if (name) {
        old->majorChangeName.setString(name);
    } else if (!majorChangeName.isEmpty()) {
        old->majorChangeName = majorChangeName;
    }
    majorChangeName.setString(u"");
    // At most three undo copies: the fourth goes, with the redo copy of the third.
    fileinfoclass* copy = undoCopy;
    // With the chain this, A, B, C, D the loop reaches C at depth 3 and deletes D; D's destructor
    // takes along whatever hangs behind it. With A, B and C alone, C has no undo copy and nothing
    // is deleted.
    for (int depth = 1; copy; ++depth, copy = copy->undoCopy) {
        if (depth == 3 && copy->undoCopy) {
            delete copy->undoCopy;
            copy->undoCopy = nullptr;
            delete copy->redoCopy;
            copy->redoCopy = nullptr;
            break;
        }
    }
}

// The counterpart of setUndoCopy for a step back: replaced becomes the redo copy, and its owner
// array passes to this document. There is no name parameter, so the change name can only come from
// this document, and no depth limit is applied here.
void fileinfoclass::setRedoCopy(fileinfoclass* replaced) {
    if (redoCopy != replaced) delete redoCopy;
    redoCopy = replaced;
    if (!replaced) return;
    owner = replaced->owner;
    replaced->owner = nullptr;
    // Breaks the link back to this document, which would otherwise be deleted twice, as in
    // setUndoCopy.
    if (replaced->undoCopy == this) replaced->undoCopy = nullptr;
    // The name moves to the copy, so it is held in one place; an empty name leaves the name
    // replaced already has.
    if (!majorChangeName.isEmpty()) {
        replaced->majorChangeName = majorChangeName;
        majorChangeName.setString(u"");
    }
}

// Called on a copy that comes back in place of replaced: it takes over the facts about the file on
// disk and works out whether its own text still matches that file.
void fileinfoclass::takeFileStateOf(const fileinfoclass& replaced) {
    // The copy's own save point says whether its text was the file's when it was set aside; the file is still that
    // one only when the page has not been saved, reloaded or renamed since and its file facts are the same.
    const bool sameFile = fileVersion == replaced.fileVersion && hasFile == replaced.hasFile &&
                          path.view() == replaced.path.view() && fileTimeKnown == replaced.fileTimeKnown &&
                          fileTime == replaced.fileTime && fileSize == replaced.fileSize;
    // Must be worked out before the assignments below, after which the file facts of both
    // documents are equal. For example, a copy set aside at version 5 whose page was then saved as
    // version 6 fails the comparison and ends up marked as modified, even if its own editor
    // reports no change.
    const bool saved = sameFile && !isModified();
    hasFile = replaced.hasFile;
    path = replaced.path;
    fileTime = replaced.fileTime;
    fileTimeKnown = replaced.fileTimeKnown;
    fileSize = replaced.fileSize;
    fileVersion = replaced.fileVersion;
    // A text that still matches needs only its tab and list row brought up to date. setSaved(true)
    // would be wrong here: it gives out a new fileVersion although nothing was saved.
    if (saved) updateModifiedState();
    else setSaved(false);
}

void fileinfoclass::deleteLastMajorChangeCopies(DocumentArray* documents) {
    if (!documents) return;
    // Slots of the array may be null. Deleting the first copy in each direction is enough, since
    // its destructor deletes the copies behind it.
    for (std::uint32_t i = 0; i < documents->extent(); ++i) {
        fileinfoclass* document = documents->getPointer(i);
        if (!document) continue;
        delete document->undoCopy;
        document->undoCopy = nullptr;
        delete document->redoCopy;
        document->redoCopy = nullptr;
    }
}

// ---- names -----------------------------------------------------------------------------------------------------

StrStoreW& fileinfoclass::getName(StrStoreW& out, std::uint32_t bits) const {
    out.setString(u"");
    if (bits & kNameFolder) {
        out = path;
        out.removeLastPathSegment(StrStoreW::kPathModeSlash);
    }
    // This replaces the whole set of bits, so the others, kNameNoUntitled among them, no longer
    // count. The path is written first and a web address, if there is one, then overwrites it.
    if (bits & kNamePathOrAddress) bits = kNamePath | kNameWebAddress;
    if (bits & kNameExtension) getFileExtension(out, path.c_str(), 0);
    if (bits & kNamePreviewFile) {
        // A document with a file is previewed from that file itself; an untitled one gets a name
        // from its number, such as "3.html" in the temporary folder.
        if (hasFile) {
            out = path;
        } else {
            // Untitled documents preview from the private temporary folder, never from a shared one; without
            // that folder there is no preview name (a bare name would land in the current folder).
            std::u16string folder;
            if (prg && prg->runtimeState) folder = prg->runtimeState->tempFolder.toU16String();
            if (folder.empty()) folder = privateTempFolder();
            if (!folder.empty()) {
                out.setString(folder.c_str());
                out.append(u"/");
                appendDecimal(out, previewNumber_);
                out.append(u".html");
            }
        }
    }
    if (bits & kNameFileName) {
        if (path.isEmpty() && !(bits & kNameNoUntitled)) out.setString(u"[Untitled]");
        else setFileName(out, path);
    }
    if (bits & kNamePath) {
        if (path.isEmpty() && !(bits & kNameNoUntitled)) out.setString(u"[Untitled]");
        else out = path;
    }
    // out is left as it is when there is no address, which is how a path written just above
    // survives as the fallback.
    if ((bits & kNameWebAddress) && !hasFile) {
        const StrStoreW* address = nullptr;
        if (isBrowserSource()) {
            address = &webAddress;
        } else if (webRequest) {
            address = &webRequest->url;
            // The address after a redirect is given only on request, when the redirect flag is set
            // and a location is known; otherwise the requested address stands.
            if ((bits & kNameFinalAddress) && (webRequest->flags & fileinfoextraclass::kRedirected) &&
                !webRequest->location.isEmpty())
                address = &webRequest->location;
        }
        if (address && !address->isEmpty()) out = *address;
    }
    if (bits & kNameCaption) {
        if (isBrowserSource()) {
            out.setString(u"WB Source");
        } else if (!hasFile && webRequest && !webRequest->url.isEmpty()) {
            // An address ending in "/" names a folder: its last segment is empty.
            if (webRequest->url.view().back() != u'/') out.setFileNameFromUrl(webRequest->url.c_str(), 3);
            else out.setString(u"");
            // A tab caption has little room: a name that is empty or longer than 25 characters
            // gives way to "..." and the last 25 characters of the address. An address of 40
            // characters thus makes a caption of 28; one of 20 follows the dots whole.
            if (out.isEmpty() || out.length > 25) {
                const std::u16string_view url = webRequest->url.view();
                const std::u16string tail(url.size() > 25 ? url.substr(url.size() - 25) : url);
                out.setString(u"...");
                out.append(tail.c_str());
            }
        } else {
            setFileName(out, path);
            if (path.isEmpty()) out.setString(u"[Untitled]");
        }
        if (!(bits & kNameNoModifiedMark) && isModified()) out.append(u"**");
    }
    return out;
}

// Writes the name for use in a message: a web document as "caption" [address], another as "file
// name". Without option 1 the text stays empty. part can be used twice because getName clears it
// first and its text is appended before the next call.
StrStoreW& fileinfoclass::getQuotedName(StrStoreW& out, std::uint32_t options) const {
    out.setString(u"");
    if (!(options & 1)) return out;
    StrStoreW part(u"");
    if (isWebOnly()) {
        out.setString(u"\"");
        out.append(getName(part, kNameCaption | kNameNoModifiedMark));
        out.append(u"\" [");
        out.append(getName(part, kNamePath | kNameWebAddress));
        out.append(u"]");
    } else {
        out.setString(u"\"");
        out.append(getName(part, kNameFileName));
        out.append(u"\"");
    }
    return out;
}

// The requested web address comes before the path. The result is a reference into this document or
// its web request, so it must not be kept beyond a call that replaces the request, such as
// setWebRequest.
const StrStoreW& fileinfoclass::getLocation() const {
    if (webRequest && !webRequest->url.isEmpty()) return webRequest->url;
    return path;
}

// As getLocation, but the address the request ended at comes first, then the requested address,
// then the path.
const StrStoreW& fileinfoclass::getFinalLocation() const {
    if (webRequest && !webRequest->location.isEmpty()) return webRequest->location;
    if (webRequest && !webRequest->url.isEmpty()) return webRequest->url;
    return path;
}

// ---- state checks ----------------------------------------------------------------------------------------------

bool fileinfoclass::hasOwnFile() const noexcept {
    return hasFile && !path.isEmpty() && path.c_str()[0] == u'/';
}

// A live browser source can be read again whatever else is set, so it is tested first. A detached
// one cannot, even if it has a file or an address, so its test must precede the last line.
bool fileinfoclass::canReload() const {
    if (isBrowserSource()) return true;
    if (flags & kDetachedBrowserSource) return false;
    return hasOwnFile() || (!hasFile && webRequest && !webRequest->url.isEmpty());
}

bool fileinfoclass::isEditable() const { return editDocument && !editDocument->isReadOnly(); }

bool fileinfoclass::canRunTools() const { return fileType == 1 || fileType == 7 || fileType == 33; }

bool fileinfoclass::isValidatable() const {
    if (fileType == 1 || fileType == 11 || fileType == 33) return true;
    // Apart from the listed types, a document that has been checked counts as validatable whatever
    // its type.
    return isChecked() || fileType == 13 || fileType == 38;
}

bool fileinfoclass::hasText() const { return !isBrowserSource() && editDocument && editDocument->lineCount() > 0; }

bool fileinfoclass::isWebOnly() const { return !hasFile && webRequest && !webRequest->url.isEmpty(); }

bool fileinfoclass::isModified() const { return editDocument && editDocument->isModified(); }

// True for null and for a document without lines. Only the six ASCII white-space characters listed
// count as blank, so a no-break space makes the document non-blank. The scan ends at the first
// other character, which keeps it short for ordinary texts.
bool fileinfoclass::isDocumentBlank(const EditDocument* document) {
    if (!document) return true;
    for (std::int32_t line = 0; line < document->lineCount(); ++line)
        for (char16_t c : document->lineText(line))
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f' && c != u'\v') return false;
    return true;
}

// Returns 1 when one of the first two lines starts with "<!doctype" and contains "xhtml", both in
// any letter case, else 0. The doctype must stand at the very start of its line: leading spaces
// make the line not count.
int fileinfoclass::isXhtmlDocument(const EditDocument* document) {
    if (!document) return 0;
    // Reads the line's start, then the rest in pieces up to the first "xhtml": a document whose first lines are
    // megabytes long costs no more than it must.
    constexpr std::int32_t kPiece = 4096;
    constexpr std::u16string_view kDoctype = u"<!doctype";
    constexpr std::u16string_view kXhtml = u"xhtml";
    for (std::int32_t line = 0; line < 2 && line < document->lineCount(); ++line) {
        const std::int32_t start = document->lineStart(line);
        const std::int32_t length = document->lineLength(line);
        const auto doctypeLength = static_cast<std::int32_t>(kDoctype.size());
        if (length < doctypeLength ||
            !startsWithNoCase(document->textRange(start, doctypeLength), kDoctype))
            continue;
        // Pieces overlap by the length of "xhtml" less one, so a word across two pieces is found.
        const auto overlap = static_cast<std::int32_t>(kXhtml.size()) - 1;
        // The step is 4096 - 4 = 4092. A word starting at 4094 is cut off by the first piece,
        // which ends at 4095, and lies whole in the second, which starts at 4092.
        for (std::int32_t at = 0; at < length; at += kPiece - overlap) {
            const std::u16string piece = document->textRange(start + at, std::min(kPiece, length - at));
            for (std::size_t i = 0; i + kXhtml.size() <= piece.size(); ++i)
                if (asciiEqualNoCase(std::u16string_view(piece).substr(i, kXhtml.size()), kXhtml)) return 1;
            // The piece just read reached the end of the line. Without this, a line of exactly
            // 4096 characters would cost a further read of the last 4, too few to hold the word.
            if (at + kPiece >= length) break;
        }
    }
    return 0;
}

// Finds the longest line once and keeps the verdict in hasLongLines: negative means not yet known,
// then 0 or 1. longestLine counts from 1 and is 0 when there are no lines.
bool fileinfoclass::hasLinesTooLongToParse(bool& scanned, std::uint32_t& longestLength, std::uint32_t& longestLine) {
    longestLength = 0;
    longestLine = 0;
    // The lengths are not kept, so a remembered verdict leaves both output values at 0; scanned
    // tells the caller whether they mean anything.
    if (hasLongLines >= 0) {
        scanned = false;
        return hasLongLines == 1;
    }
    scanned = true;
    const interfaceclass* options = interfaceOptions();
    const std::uint32_t limit = options ? options->EditorMaxLineLengthToParse : kDefaultMaxLineLengthToParse;
    const std::int32_t lines = editDocument ? editDocument->lineCount() : 0;
    for (std::int32_t line = 0; line < lines; ++line) {
        const auto length = static_cast<std::uint32_t>(std::max(0, editDocument->lineLength(line)));
        // The first line is taken even when it is empty, so that longestLine is at least 1 for a
        // document with lines.
        if (line > 0 && length <= longestLength) continue;  // the first of equally long lines stays
        longestLength = length;
        longestLine = static_cast<std::uint32_t>(line) + 1;
    }
    // A line of exactly the limit is still accepted; one character more is too long.
    hasLongLines = longestLength > limit ? 1 : 0;
    return hasLongLines == 1;
}

// False without an array, but true for an empty one. Null slots are passed over.
bool fileinfoclass::allDocumentsSaved(const DocumentArray* documents) {
    if (!documents) return false;
    for (std::uint32_t i = 0; i < documents->extent(); ++i)
        if (const fileinfoclass* document = documents->getPointer(i); document && document->isModified()) return false;
    return true;
}

// ---- results ---------------------------------------------------------------------------------------------------

std::uint32_t fileinfoclass::getTabColor() const {
    const interfaceclass* options = interfaceOptions();
    if (!options || !(options->Flags5 & interfaceclass::kFlags5TabColorsByResult) || !isChecked()) return tabColor;
    if (resultCount(1) > 0) return kErrorTabColor;
    if (resultCount(2) > 0) return kWarningTabColor;
    return kCheckedTabColor;
}

// Takes ownership of handle: it is either stored here or, with option 2 on a checked document,
// freed. A negative handle is ignored, and so is the present one, which clearResults would free
// just before it was stored again.
void fileinfoclass::setResultHandle(std::int32_t handle, std::uint32_t options) {
    if (handle < 0 || handle == resultHandle) return;
    if ((options & 2) && isChecked()) {
        checkedFreeHandle(handle, 0);  // the old result stays: the new one must not leak in the engine
        return;
    }
    // Frees the old handle and sets linkCount to 0 and resultsOutdated to 1, so the new values
    // have to be set after it.
    clearResults(kClearDropResult);
    resultHandle = handle;
    resultsOutdated = 0;
    // A negative answer from getInteger becomes 0; converted directly to the unsigned field it
    // would be a huge count.
    linkCount = static_cast<std::uint32_t>(std::max(0, getInteger(kGetLinks)));
    applyScheme();
    flags |= kFreshResults;
}

// Without option 1 the call changes nothing. Any value other than 0 is stored as 1, and the return
// value is 0 in both cases.
int fileinfoclass::setResultsOutdated(int value, std::uint32_t options) {
    if (options & 1) resultsOutdated = value != 0 ? 1 : 0;
    return 0;
}

// Lets go of the engine result and empties the views that show it. The imported messages and links
// themselves are not deleted: callers that want that, such as freeResults, do it afterwards, when
// no view points at them any more. The return value comes from the refresh of the results window
// and is 0 without one.
int fileinfoclass::clearResults(std::uint32_t options) {
    ResultsWindowServices* results = resultsWindowServices();
    const std::intptr_t self = reinterpret_cast<std::intptr_t>(this);
    ReportListView* mainResultsList = results ? results->resultsList(ResultsPage::Messages) : nullptr;
    // Read now because the main list's tag may be set to 0 below, while the last step still needs
    // to know whose messages the list showed.
    const std::intptr_t mainListTag = mainResultsList ? mainResultsList->tag() : 0;
    if (options & kClearRefreshWindow) options |= 4;
    int result = 0;
    if (options & kClearDropResult) {
        bool emptiedShown = false;
        if (results) {
            // A view belongs to the document in its tag. One showing another document is left
            // alone and reports false.
            const auto empty = [self](auto* view) {
                if (!view || view->tag() != self) return false;
                view->clear();
                view->setTag(0);
                return true;
            };
            for (ResultsPage page :
                 {ResultsPage::Messages, ResultsPage::Errors, ResultsPage::Warnings, ResultsPage::Line})
                emptiedShown |= empty(results->resultsList(page));
            for (ResultsPage page : {ResultsPage::Grouped, ResultsPage::Accessibility, ResultsPage::Styles})
                emptiedShown |= empty(results->resultsTree(page));
            // The structure and links lists are emptied too but do not count towards emptiedShown,
            // so clearing them alone does not clear the message text.
            empty(results->resultsList(ResultsPage::Structure));
            empty(results->resultsList(ResultsPage::Links));
        }
        resultsOutdated = 1;
        linkCount = 0;
        messages.clean = 0;  // the next reader imports from the next result
        EditorLinkStore::setCounter(links.get(), EditorLinkStore::kStateEntry, 0);
        if (emptiedShown) showResultsMessageText(nullptr, 0);
        clearLineClasses(1);
        // With kClearKeepHandle the handle has passed to someone else, as in copyFrom and
        // detachResults, and freeing it here would pull the result from under the new holder. The
        // member becomes -1 in either case.
        if (!(options & kClearKeepHandle)) checkedFreeHandle(resultHandle, 0);
        resultHandle = -1;
        textFlags &= ~0x2u;
        retireEditDocument(structureDocument);
        updateTab(0);
    }
    // With kClearUnlessOtherShown the window is refreshed only if the messages list showed this
    // document when the call began.
    if ((options & kClearRefreshWindow) && !((options & kClearUnlessOtherShown) && mainListTag != self))
        result = updateResultsWindow((options & 4) ? 4 : 0);
    return result;
}

void fileinfoclass::freeResults() {
    clearResults(kClearDropResult);  // empties the views showing the messages and links before they are freed
    deleteMessages();
    links.reset();    // imported afresh from the next result, as at the first import
}

// Moves the result and what was imported from it into out, which then owns the handle, messages,
// categories and links. Nothing large is freed here, so the caller can choose where that happens.
void fileinfoclass::detachResults(CheckResults& out) {
    // Saved first, since clearResults sets the member to -1.
    out.handle = resultHandle;
    clearResults(kClearDropResult | kClearKeepHandle);  // the views let go of the messages and links first
    // As deleteMessages, with the items moved out instead of deleted: the markers go here, where their document is.
    if (editDocument) editDocument->clearMarkers();
    currentMessage = nullptr;
    if (MainWindowServices* window = mainWindowServices()) window->messagesReplaced();
    // After the swap this document holds whatever out held before. The deletes below dispose of
    // that, so out should come in empty for the call to stay cheap.
    out.messages.swapContents(messages);
    out.categories.swapSlots(categories);
    messages.deleteAllItems();
    categories.deleteAllItems();
    messages.clean = 0;
    out.links = std::move(links);
    out.linkSupport = std::move(linkSupport);
}


// ---- markers ---------------------------------------------------------------------------------------------------

int fileinfoclass::getMarkLine(EditDocument* document, int k, std::uint32_t options) {
    if (!document) return -1;
    StrStoreW name(u"mark");
    appendDecimal(name, static_cast<std::uint32_t>(k));
    const std::int32_t offset = document->markerOffset(name.view());
    if (offset < 0) return -1;
    const int line = document->lineFromOffset(offset) + 1;
    if (options & 1) document->removeMarker(name.view());
    return line;
}

bool fileinfoclass::setLineClass(std::int32_t line, int lineClass) {
    if (!editDocument || line < 0) return false;
    // "line" and the decimal index, built on the stack: whole results are coloured line by line.
    std::array<char16_t, 16> name{u'l', u'i', u'n', u'e'};
    std::size_t length = 4;
    char digits[12];
    // The condition runs before the body, so to_chars has filled digits before the first one is
    // read; later passes write the same digits again. A line number has at most 10 digits, so with
    // "line" the name takes 14 of the 16 places.
    for (const char* p = digits; p != std::to_chars(digits, digits + sizeof digits, line).ptr; ++p)
        name[length++] = static_cast<char16_t>(*p);
    const std::u16string_view view(name.data(), length);
    LineMarkSet& marks = editDocument->lineMarks();
    // Adding fails while the line has its mark: that one goes first. Trying the add first spares the search for
    // an old mark on the lines a fresh colouring marks.
    if (marks.add(view, line, lineClass)) return true;
    marks.remove(view);
    return marks.add(view, line, lineClass);
}

int fileinfoclass::getLineClass(std::int32_t line) const {
    if (!editDocument || line < 0) return 0;
    return editDocument->lineMarks().kindAt(line);
}

// Removes the line marks of the whole document; option 1 clears the highlighted range as well.
void fileinfoclass::clearLineClasses(std::uint32_t options) {
    if (!editDocument) return;
    editDocument->lineMarks().clear();
    if (options & 1) editDocument->clearHighlightRange();
}

// ---- web request and browser -----------------------------------------------------------------------------------

void fileinfoclass::setWebRequest(fileinfoextraclass*& request, std::uint32_t options) {
    delete webRequest;
    webRequest = request;
    request = nullptr;
    if (!webRequest) return;
    if (options & 1) webAddress = webRequest->url;
    if (!(options & 2)) saveCodePage = webRequest->getCodePage(saveCodePage);
}

// The two options are independent: 1 sets the browser address, 2 the address of the web request. A
// null address counts as empty.
void fileinfoclass::setWebBrowserLocation(const char16_t* address, std::uint32_t options) {
    const std::u16string_view text = address ? std::u16string_view(address) : std::u16string_view();
    if (options & 1) {
        if (text.empty() || startsWithNoCase(text, u"res:")) {
            webAddress.setString(u"");
        } else if (startsWithNoCase(text, u"file:///")) {
            // A file URL becomes its local path, leading "/" and decoded characters included.
            StrStoreW local(text);
            // When the URL cannot be turned into a path, it is kept as it was given.
            if (fileUrlToPath(local)) webAddress = local;
            else webAddress = StrStoreW(text);
        } else {
            webAddress = StrStoreW(text);
        }
    }
    // The request gets the text unchanged, so a file URL stays a URL here. An existing request is
    // used again with its response reset, so an old reply is not taken for one from the new
    // address.
    if (options & 2) {
        if (webRequest) webRequest->resetResponse();
        else webRequest = new fileinfoextraclass();
        webRequest->url = StrStoreW(text);
    }
}

void fileinfoclass::setWebBrowserSource(bool on) {
    if (on == isBrowserSource()) return;
    if (on) {
        flags |= kBrowserSource;
        // Only the neutral colour gives way to the browser colour, and only that one is turned
        // back below, so a colour set for another reason survives both changes.
        if (getTabColor() == kButtonFaceColor) tabColor = kBrowserSourceColor;
        if (editDocument) editDocument->setReadOnly(false);
        return;
    }
    flags &= ~kBrowserSource;
    if (getTabColor() == kBrowserSourceColor) tabColor = kButtonFaceColor;
    applyScheme();
    updateTab(1);
}

// ---- documents and tabs ----------------------------------------------------------------------------------------

int fileinfoclass::tabIndexOfDocument(const TabControl* control, const fileinfoclass* document) {
    if (!control) return -1;
    if (!document) return control->tabs()->currentIndex();
    return control->tabs()->findTabWithTag(reinterpret_cast<std::intptr_t>(document));
}

fileinfoclass* fileinfoclass::documentOfTab(const TabControl* control, int index) {
    if (!control) return nullptr;
    const TabStrip* tabs = control->tabs();
    // -1 stands for the current tab. If there is none the index stays negative, and the range
    // check below returns null.
    if (index == -1) index = tabs->currentIndex();
    if (index < 0 || index >= tabs->count()) return nullptr;
    return reinterpret_cast<fileinfoclass*>(tabs->tabTag(index));
}

// Searches only when option 1 is set; otherwise, and when nothing matches, the result is null.
fileinfoclass* fileinfoclass::findDocumentByEditDocument(const DocumentArray* documents, const EditDocument* document,
                                                         std::uint32_t options) {
    if (!(options & 1) || !documents || !document) return nullptr;
    for (std::uint32_t i = 0; i < documents->extent(); ++i)
        if (fileinfoclass* candidate = documents->getPointer(i); candidate && candidate->editDocument == document)
            return candidate;
    return nullptr;
}

// ---- tabs, open-documents rows and the saved state -------------------------------------------------------------

fileinfoclass* fileinfoclass::updateTab(std::uint32_t tabFlags) {
    if (!owner || !prg || !prg->runtimeState) return this;
    const std::int32_t result =
        tabinfoclass::UpdateTab(prg->runtimeState->tabStrips.get(), this, owner, (tabFlags & 2) ? 1 : 0);
    // The strips' code travels back in the pointer's place, as callers of the tab refresh expect.
    return reinterpret_cast<fileinfoclass*>(static_cast<std::intptr_t>(result));
}

void fileinfoclass::updateOpenedListItem(std::uint32_t listFlags) {
    if (MainWindowServices* window = mainWindowServices()) window->updateOpenedListRows(this, listFlags);
}

// Saving gives the document a new fileVersion, by which takeFileStateOf recognises copies set
// aside before the save. It also moves the editor's save point; false marks the text as modified
// instead.
void fileinfoclass::setSaved(bool saved) {
    if (saved) fileVersion = ++lastFileVersion;
    if (editDocument) {
        if (saved) editDocument->setSavePoint();
        else editDocument->setModified();
    }
    updateModifiedState();
}

// Returns true when the text is unmodified. The tab and the list row are redrawn only when that
// state differs from the last one shown, so calling this after each edit costs little.
bool fileinfoclass::updateModifiedState() {
    const bool saved = !isModified();
    const std::int32_t state = saved ? 1 : 0;
    if (lastSavedState == state) return saved;
    updateTab(3);
    updateOpenedListItem(kOpenedListRefresh);
    lastSavedState = state;
    return saved;
}

// The encoding noted for saving becomes the document's own only if it is known and the document
// has none yet; negative means none. The byte-order mark setting goes with it, so the pair stays
// consistent.
void fileinfoclass::adoptSaveEncoding() {
    if (saveCodePage < 0 || codePage >= 0) return;
    codePage = saveCodePage;
    hasBom = saveHasBom;
}

// 1 asks for the errors, any other number for the warnings. -1 means the document is unchecked or
// the engine function is not available, which callers must tell apart from a count of 0.
std::int32_t fileinfoclass::resultCount(int which) const {
    const auto count = engineEntryPoints().ZOLGetIntegerEZ;
    if (!isChecked() || !count) return -1;
    return count(resultHandle, which == 1 ? ZOLENGINE_RESULT_ERRORS : ZOLENGINE_RESULT_WARNINGS);
}

// Returns the text chosen by options; where several bits apply, the later test wins. The pointer
// may lead into stringResult, which the next call of getString or baseAddress can overwrite, so
// the text must be copied if it is to be kept.
const char16_t* fileinfoclass::getString(std::uint32_t options) {
    stringResult.setString(u"");
    bool produced = false;
    if (options & 1) {
        const std::int32_t errors = resultCount(1);
        if (errors >= 0) {
            // Two digits at least, so the texts sort in count order.
            auto appendCount = [this](std::int32_t n, const char16_t* unit) {
                if (n < 0) {
                    stringResult.append(u"-");
                    n = -n;
                } else if (n < 10) {
                    stringResult.append(u"0");
                }
                appendDecimal(stringResult, static_cast<std::uint64_t>(n));
                stringResult.append(unit);
            };
            // 3 errors and 12 warnings give "03e,12w".
            appendCount(errors, u"e,");
            appendCount(resultCount(2), u"w");
            produced = true;
        }
    }
    const char16_t* text = produced ? stringResult.c_str() : nullptr;
    if (webRequest) {
        auto credential = [this](bool password) -> const char16_t* {
            // A request without credentials gives an empty text rather than null.
            if (!webRequest->credentials) return u"";
            return (password ? webRequest->credentials->password : webRequest->credentials->username).c_str();
        };
        if (options & 4) text = credential(false);
        if (options & 8) text = credential(true);
        if (options & 0x10) text = webRequest->url.c_str();
    }
    if (options & 0x20) text = baseAddress();
    // Option 2 is for callers that cannot take null: they get stringResult instead.
    if (!text && (options & 2)) return stringResult.c_str();
    return text;
}

// Finds the address relative links start from, the most specific source first: the browser
// address, the base address in the engine result, the redirect target, the requested address, then
// the path of a document with a file. Null when none applies. Asking the result may overwrite
// stringResult.
const char16_t* fileinfoclass::baseAddress() {
    if (isBrowserSource()) return webAddress.c_str();
    if (isChecked() && resultBaseAddress(resultHandle, stringResult)) return stringResult.c_str();
    if (webRequest) {
        if ((webRequest->flags & fileinfoextraclass::kRedirected) && webRequest->location.length > 0)
            return webRequest->location.c_str();
        if (webRequest->url.length > 0) return webRequest->url.c_str();
    }
    return hasFile ? path.c_str() : nullptr;
}
