// batchwiztargetclass.cpp - BatchWizTargetClass, one target of a batch run: a file, a folder or a URL; its
// companion, the follow-links string pools and the target-list operations.
//
// Local paths are in the "/" form of this platform: where a rule looks for a drive letter or cuts at a
// backslash, isAbsoluteLocalPath recognises the path and "/" is the separator.
#include "batch/batchwiztargetclass.h"
#include "batch/batchwizardjobclass.h"
#include "batch/opendocumentcopy.h"
#include "batch/twizardpropertiesform.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "platform/base/charclass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>

namespace {

/// " through the support form at " and its address, or nothing while the maker's host is not set.
std::u16string supportFormClause() {
    const std::u16string address = supportFormAddress();
    return address.empty() ? std::u16string() : u" through the support form at " + address;
}

TargetListView*& viewSlot() noexcept {
    static TargetListView* view = nullptr;
    return view;
}

[[noreturn]] void raiseCompanionFailed() { throw EOutOfMemoryError(u"Exception 2011050402"); }

std::unique_ptr<batchwiztargetextraclass> newCompanion(BatchWizTargetClass* owner) {
    std::unique_ptr<batchwiztargetextraclass> made(new (std::nothrow) batchwiztargetextraclass(owner));
    if (!made) raiseCompanionFailed();
    return made;
}

bool isFolder(const StrStoreW& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(std::filesystem::path(utf16ToUtf8(path.view())), ignored);
}

bool isHttpText(std::u16string_view text) {
    return startsWithNoCase(text, u"http:") || startsWithNoCase(text, u"https:");
}

std::u16string_view viewOf(const StrStoreW* s) noexcept { return s ? s->view() : std::u16string_view(); }

int compareCase(std::u16string_view a, std::u16string_view b) noexcept {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

/// The order of char16CompareNoCase; equal units are passed over without folding them, which is most of
/// the text of two paths in one folder.
int compareNoCase(std::u16string_view x, std::u16string_view y) noexcept {
    const std::size_t n = std::min(x.size(), y.size());
    // The common prefix (the whole text for two targets of one folder) is found by a block comparison.
    std::size_t i = 0;
    while (i + 8 <= n && std::memcmp(x.data() + i, y.data() + i, 8 * sizeof(char16_t)) == 0) i += 8;
    for (; i < n; ++i) {
        if (x[i] == y[i]) continue;
        const char16_t lx = char16ToLower(x[i]);
        const char16_t ly = char16ToLower(y[i]);
        if (lx != ly) return static_cast<int>(lx) - static_cast<int>(ly);
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

/// The order of two files or two folders by their normalized folders, then their texts.
int compareLocalTargets(std::u16string_view folderA, std::u16string_view textA, std::u16string_view folderB,
                        std::u16string_view textB) noexcept {
    const int byFolder = compareNoCase(folderA, folderB);
    if (byFolder != 0) return byFolder;
    // Equal folders: when each text begins with its folder (nothing was trimmed), only the rest can differ.
    const std::size_t skip = textA.starts_with(folderA) && textB.starts_with(folderB) ? folderA.size() : 0;
    return compareNoCase(textA.substr(skip), textB.substr(skip));
}

bool usesCredentials(const fileinfoextraclass& request) noexcept {
    return (request.flags & fileinfoextraclass::kSendCredentials) != 0;
}

void appendDecimal(StrStoreW& out, std::int64_t value) {
    out.append(decimalText(value).c_str());
}

/// "%02d" of value capped at 99.
void appendTwoDigits(StrStoreW& out, std::int32_t value) {
    value = std::min(value, 99);
    if (value >= 0 && value < 10) out.append(u"0");
    appendDecimal(out, value);
}

std::atomic<std::uint64_t> nextAnchorNumber{1};

}  // namespace

// ---- the view and the pools --------------------------------------------------------------------------------------

TargetListView* targetListView() noexcept { return viewSlot(); }
void setTargetListView(TargetListView* view) noexcept { viewSlot() = view; }

RequestStringList& limitToStrings() {
    static RequestStringList pool;
    return pool;
}
RequestStringList& followExtensionStrings() {
    static RequestStringList pool;
    return pool;
}
RequestStringList& noFollowExtensionStrings() {
    static RequestStringList pool;
    return pool;
}
RequestStringList& followMimeTypeStrings() {
    static RequestStringList pool;
    return pool;
}

void clearTargetStringPools() noexcept {
    limitToStrings().clear();
    followExtensionStrings().clear();
    noFollowExtensionStrings().clear();
    followMimeTypeStrings().clear();
}

// ---- the companion -----------------------------------------------------------------------------------------------

batchwiztargetextraclass::batchwiztargetextraclass(BatchWizTargetClass* owner) : owner(owner) {}

batchwiztargetextraclass::~batchwiztargetextraclass() { dropRow(); }

void batchwiztargetextraclass::dropRow() {
    if (listRow < 0 || !listView || !owner) return;
    // While the program shuts down the view goes with its window; its rows must not be touched one by one.
    if (!prg || !prg->runtimeState || prg->runtimeState->closing || QCoreApplication::closingDown()) return;
    listView->updateListItem(*owner, TargetListView::kRowDelete);
}

std::int32_t batchwiztargetextraclass::getIconIndex() {
    if (!iconIndexValid) {
        // The icon belongs to the window; without a view the neutral first icon stands in.
        iconIndex = listView && owner ? listView->getIconIndex(*owner) : 0;
        iconIndexValid = 1;
    }
    return iconIndex;
}

// ---- construction ------------------------------------------------------------------------------------------------

BatchWizTargetClass::BatchWizTargetClass(BatchWizardJobClass* job) : BatchWizTargetClass(job, nullptr) {}

BatchWizTargetClass::BatchWizTargetClass(BatchWizardJobClass* job, const char16_t* initialText)
    : text(initialText), reportAnchor(u"p"), job(job) {
    appendDecimal(reportAnchor, static_cast<std::int64_t>(nextAnchorNumber.fetch_add(1)));
    resetResults(kResetCounts);
}

BatchWizTargetClass::~BatchWizTargetClass() {
    // The row goes while the companion is still attached, so the view finds it through the target.
    if (extra) extra->dropRow();
    extra.reset();
    reportLines.reset();
    links.reset();
    if (request) {
        flags2 |= kDeletingTempFile;
        // Only a download the run itself made is deleted: a path read from a list file never names one.
        if (request->transferMode == fileinfoextraclass::kTransferToFile && !request->localPath.isEmpty()) {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(utf16ToUtf8(request->localPath.view())), ignored);
        }
        request.reset();
    }
    normalizedText.reset();
    errorStore.reset();
    checkedFreeHandleAndReset(&jobHandle, 0);
    checkedFreeHandleAndReset(&resultHandle, 0);
}

batchwiztargetextraclass& BatchWizTargetClass::companion() {
    if (!extra) extra = newCompanion(this);
    return *extra;
}

std::unique_ptr<BatchWizTargetClass> BatchWizTargetClass::createTarget(BatchWizardJobClass* job,
                                                                       const char16_t* source,
                                                                       BatchWizTargetClass* parent,
                                                                       std::uint16_t createFlags) {
    if (!source) return nullptr;
    if ((createFlags & kCreateFromLink) && !parent) return nullptr;
    // A link's text is set below, without its fragment; any other source is the text as given.
    auto target = std::make_unique<BatchWizTargetClass>(job, (createFlags & kCreateFromLink) ? nullptr : source);
    std::uint32_t type = 0;
    if (createFlags & kCreateFromLink) {
        std::u16string_view link(source);
        const auto hash = link.rfind(u'#');
        if (hash != std::u16string_view::npos) link = link.substr(0, hash);
        target->text.setString(std::u16string(link).c_str());
        target->parent = parent;
        target->copySettings(*parent, kSettingsLimits | kSettingsFlags);
        if (isHttpText(link)) {
            auto request = std::make_unique<fileinfoextraclass>();
            // The page the link was found on is the request's referrer (its final address after redirects).
            request->applyDefaults(parent->request.get(),
                                   fileinfoextraclass::kDefaultsAgent | fileinfoextraclass::kDefaultsReferrer);
            request->url = target->text;
            target->request = std::move(request);
            type = kUrl;
        } else if (isAbsoluteLocalPath(target->text.c_str())) {
            const bool folder = target->text.view().ends_with(u'/') || isFolder(target->text);
            type = folder ? kFolder : kFile;
        }
    } else if (createFlags & kCreateFileOrFolder) {
        type = isFolder(target->text) ? kFolder : kFile;
    } else if (createFlags & kCreateFile) {
        type = kFile;
    } else if (createFlags & kCreateFolder) {
        type = kFolder | ((createFlags & kCreateWithSubfolders) ? kSubfolders : 0);
    } else if (createFlags & kCreateUrl) {
        target->request = std::make_unique<fileinfoextraclass>();
        target->request->url = target->text;
        type = kUrl;
    }
    target->flags |= type;
    if (!(createFlags & kCreateNoCompanion)) target->companion().listView = targetListView();
    return target;
}

std::unique_ptr<BatchWizTargetClass> BatchWizTargetClass::createTarget(BatchWizardJobClass* job,
                                                                       std::unique_ptr<fileinfoextraclass> source,
                                                                       std::uint16_t createFlags) {
    if (!source) return nullptr;
    auto target = std::make_unique<BatchWizTargetClass>(job);
    target->text = source->url;
    target->request = std::move(source);
    target->flags |= kUrl;
    if (!(createFlags & kCreateNoCompanion)) target->companion().listView = targetListView();
    return target;
}

// ---- copies ------------------------------------------------------------------------------------------------------

std::unique_ptr<BatchWizTargetClass> BatchWizTargetClass::clone(std::uint8_t cloneFlags) const {
    auto copied = std::make_unique<BatchWizTargetClass>(job);
    copied->misspellings = misspellings;
    copied->repeatedWords = repeatedWords;
    copied->daysLimit = daysLimit;
    copied->errors = errors;
    copied->warnings = warnings;
    copied->badLinks = badLinks;
    copied->linkWarnings = linkWarnings;
    copied->flags = flags.load();
    copied->flags2 = flags2.load();
    copied->depthLimit = depthLimit;
    copied->limitTo = limitTo;
    copied->followExtensions = followExtensions;
    copied->noFollowExtensions = noFollowExtensions;
    copied->mimeTypes = mimeTypes;
    if (request) {
        copied->request = std::make_unique<fileinfoextraclass>();
        *copied->request = *request;
    }
    copied->text = text;
    copied->parent = const_cast<BatchWizTargetClass*>(this);
    if (!(cloneFlags & kCloneNoCompanion)) {
        batchwiztargetextraclass& own = copied->companion();
        if (extra) {
            own.iconIndex = extra->iconIndex;
            own.iconIndexValid = extra->iconIndexValid;
        }
    }
    if ((cloneFlags & kCloneNormalizeUrl) && (flags & kUrl)) normalizeTargetUrl(copied->text);
    return copied;
}

std::unique_ptr<BatchWizTargetClass> BatchWizTargetClass::copy(std::uint8_t copyFlags) const {
    if (!(copyFlags & kCopyEnabled)) return nullptr;
    auto copied = clone(copyFlags);
    if (copyFlags & kCopySettings) copied->copySettings(*this, kSettingsLimits);
    if (copyFlags & kCopyFollowFlag) copied->flags |= flags & kFollowLinks;
    return copied;
}

void BatchWizTargetClass::copySettings(const BatchWizTargetClass& source, std::uint8_t settingsFlags) {
    if (settingsFlags & kSettingsLimits) {
        daysLimit = source.daysLimit;
        depthLimit = source.depthLimit;
        limitTo = source.limitTo;
        followExtensions = source.followExtensions;
        noFollowExtensions = source.noFollowExtensions;
        mimeTypes = source.mimeTypes;
    }
    if (settingsFlags & kSettingsFlags) flags |= source.flags & (kFollowLinks | kSubfolders);
}

// ---- results and status ------------------------------------------------------------------------------------------

void BatchWizTargetClass::resetResults(std::uint8_t resetFlags) {
    if (resetFlags & (kResetCounts | kResetAll)) {
        errors = warnings = misspellings = repeatedWords = -1;
        badLinks = linkWarnings = 0;
    }
    if (resetFlags & kResetAll) {
        flags &= ~(kPassDone | kDownloadStarted);
        flags2 &= ~kProcessingFailed;
    }
    if (resetFlags & kResetProcessOn) flags |= kProcess;
    if (resetFlags & kResetPassDone) flags &= ~kPassDone;
}

std::int32_t BatchWizTargetClass::getStatus(std::uint16_t question) {
    if (question & kStatusIcon) return companion().getIconIndex();
    if (question & kStatusHasErrors) return errors > 0 ? 1 : 0;
    if (question & kStatusHasWarnings) return warnings > 0 ? 1 : 0;
    if (question & kStatusNoMessages) return errors <= 0 && warnings <= 0 ? 1 : 0;
    if (question & kStatusUnanswered) return -1;
    if (question & kStatusHasBadLinks) return badLinks > 0 ? 1 : 0;
    if (question & kStatusAllClean) return errors < 1 && warnings < 1 && badLinks < 1 ? 1 : 0;
    if (question & kStatusUsesCredentials) return request && usesCredentials(*request) ? 1 : 0;
    if (question & kStatusDepthLimit) return depthLimit;
    return -1;
}

// ---- setters -----------------------------------------------------------------------------------------------------

void BatchWizTargetClass::setValue(BatchTargetList* list, std::int32_t value, std::uint8_t what) {
    if (what == kValueFlags) {
        const std::uint32_t old = flags;
        flags = static_cast<std::uint32_t>(value);
        if (old == flags) return;
        markTargetListModified(list);
        if (((old ^ flags) & kProcess) && extra && extra->listView) {
            extra->listView->updateListItem(*this, TargetListView::kRowProcCell | TargetListView::kRowNoPageChange);
        }
    } else if (what == kValueCredentialsFlag) {
        if (!request) return;
        if (value) request->flags |= fileinfoextraclass::kSendCredentials;
        else request->flags &= ~fileinfoextraclass::kSendCredentials;
    } else if (what == kValueDepthLimit) {
        value = std::max(value, -1);
        if (value == depthLimit) return;
        depthLimit = value;
        markTargetListModified(list);
    }
}

void BatchWizTargetClass::setPoolString(const StrStoreW*& slot, RequestStringList& pool, const char16_t* value) {
    if (!value) {
        slot = nullptr;
        return;
    }
    const StrStoreW* entry = pool.find(value);
    if (!entry) throw EOutOfMemoryError(u"BatchWizTargetClass::setString(): the string pool cannot grow");
    slot = entry;
}

void BatchWizTargetClass::setString(const char16_t* value, std::uint8_t what) {
    if (what == kStringLimitTo) {
        setPoolString(limitTo, limitToStrings(), value);
        return;
    }
    if (!value) return;
    switch (what) {
    case kStringText:
        if (text.view() != std::u16string_view(value)) {
            text.setString(value);
            normalizedText.reset();
            if (extra) extra->invalidateIcon();
        }
        if (request) request->url.setString(value);
        break;
    case kStringAgent:
        if (request) request->agent = agentStrings().find(value);
        break;
    case kStringUserName:
    case kStringPassword: {
        if (!request) break;
        if (!request->credentials) request->credentials = std::make_unique<KXAuthStore>();
        StrStoreW& slot = what == kStringUserName ? request->credentials->username : request->credentials->password;
        if (slot.view() != std::u16string_view(value)) slot.setString(value);
        break;
    }
    case kStringDebug:
        throw Exception(u"2012091001");
    case kStringError:
        if (!*value) break;
        if (!errorStore) errorStore = std::make_unique<ErrorStoreW>();
        errorStore->setError(kErrorTargetFailed, value);
        break;
    case kStringAcceptLanguage:
        if (request) request->acceptLanguage.setString(value);
        break;
    default:
        break;
    }
}

bool BatchWizTargetClass::changeFlag(std::uint32_t bit, bool on, std::uint8_t options) {
    const bool was = (flags & bit) != 0;
    if (on) flags |= bit;
    else flags &= ~bit;
    if (on && (bit & kFollowLinks) && (options & 1) && (!limitTo || limitTo->isEmpty())) {
        StrStoreW base;
        getBasePath(base, nullptr);
        if (!base.isEmpty()) setString(base.c_str(), kStringLimitTo);
    }
    return was;
}

StrStoreW& BatchWizTargetClass::getBasePath(StrStoreW& out, const char16_t* from) const {
    const StrStoreW source(from ? from : text.c_str());
    out.setString(u"");
    if (source.isEmpty()) return out;
    if (flags & kFolder) {
        // The folder itself, with its separator, so that a limit by prefix takes only what lies inside it.
        out = source;
        if (!out.view().ends_with(u'/')) out.append(u"/");
        return out;
    }
    // A URL or a local file: the folder that holds it, "./" resolved against the text as a document.
    if ((flags & kUrl) || isAbsoluteLocalPath(source.c_str())) {
        resolveRelativeReference(out, source.c_str(), u"./", kRefSlashMode | kRefBaseIsDocument);
    }
    return out;
}

// ---- strings -----------------------------------------------------------------------------------------------------

StrStoreW& BatchWizTargetClass::getDisplayName(StrStoreW& out) const {
    if (!document) {
        out = text;
        return out;
    }
    out = document->fileName();
    return out;
}

const StrStoreW& BatchWizTargetClass::getEffectiveTarget() const {
    if (request && !request->location.isEmpty()) return request->location;
    return text;
}

const StrStoreW& BatchWizTargetClass::normalizedRef() {
    if (normalizedText && !normalizedText->isEmpty()) return *normalizedText;
    // Trimmed as a view of the text: no copy of it is made.
    std::u16string_view view = text.view();
    while (!view.empty() && isSpaceChar(view.front())) view.remove_prefix(1);
    while (!view.empty() && isSpaceChar(view.back())) view.remove_suffix(1);
    if (view.size() > 1 && view.back() == u'/') view.remove_suffix(1);
    const auto slash = view.rfind(u'/');
    if (slash != std::u16string_view::npos) {
        // The test reads two units: past a trimmed end there are only spaces, which it takes as the end.
        const bool local = isAbsoluteLocalPath(view.data());
        if (local) {
            view = view.substr(0, slash == 0 ? 1 : slash);   // "/x" keeps the root "/"
        } else if (!(view.starts_with(u"//") && slash < 2)) {
            view = view.substr(0, slash);                     // "//server" stays whole
        }
    }
    // The text in the string's own block: comparisons while sorting touch one block for it, not two.
    normalizedText.reset(StrStoreW::newWithInlineText(view));
    return *normalizedText;
}

StrStoreW& BatchWizTargetClass::getNormalizedTarget(StrStoreW& out) {
    if (document) {
        out.setString(u"");
        return out;
    }
    out = normalizedRef();
    return out;
}

StrStoreW& BatchWizTargetClass::getFlagLetters(StrStoreW& out) const {
    out.setString(u"");
    if (document) return out;
    if (flags & kFile) {
        out.append(u"F");
    } else if (flags & kFolder) {
        out.append(u"D");
        if (flags & kSubfolders) out.append(u"I");
    } else if (flags & kUrl) {
        out.append(u"U");
        if (request && request->postData) out.append(u"O");
        if (request && usesCredentials(*request)) out.append(u"P");
    }
    if (flags & kFollowLinks) out.append(u"L");
    if (flags & kNeverValidate) out.append(u"N");
    return out;
}

StrStoreW& BatchWizTargetClass::getStringAux(StrStoreW& out, std::uint16_t what) {
    try {
        return getStringAuxUnguarded(out, what);
    } catch (const Exception& e) {
        if (job) {
            std::u16string line = u"2011032407 in getStringAux(): jobconfig: ptr:" +
                                  decimalText(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(job))) +
                                  u". " + std::u16string(e.className()) + u": " + std::u16string(e.message()) +
                                  u" Please report this problem" + supportFormClause() + u".";
            job->addProgressLine(1, line.c_str(), 0x83);
        }
        throw;
    }
}

StrStoreW& BatchWizTargetClass::getStringAuxUnguarded(StrStoreW& out, std::uint16_t what) {
    out.setString(u"");
    if (what & kAuxShortName) {
        if (document) return out;
        std::u16string_view view = text.view();
        if (flags & kUrl) {
            const auto end = view.find_first_of(u"?#");
            std::u16string_view path = view.substr(0, end);
            const auto slash = path.rfind(u'/');
            std::u16string_view segment = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
            out.setString(std::u16string(segment.empty() ? view : segment).c_str());
            out.shortenWithEllipsis(80);
        } else {
            // ":" is a legal character of a local file name here: a local path is cut at "/" only. A folder's
            // closing "/" ends no name: "/a/b/" is "b", and the root stays "/".
            std::u16string_view name = view;
            while (name.size() > 1 && name.back() == u'/') name.remove_suffix(1);
            const auto cut = isAbsoluteLocalPath(text.c_str()) ? name.rfind(u'/') : name.find_last_of(u"/:");
            std::u16string_view last = cut == std::u16string_view::npos ? name : name.substr(cut + 1);
            out.setString(std::u16string(last.empty() ? name : last).c_str());
        }
        return out;
    }
    if (what & kAuxFlagLetters) return getFlagLetters(out);
    if (what & kAuxResults) {
        if (errors < 0 || document) return out;
        appendTwoDigits(out, errors);
        out.append(u"e,");
        appendTwoDigits(out, warnings);
        out.append(u"w,");
        appendTwoDigits(out, badLinks);
        out.append(u"b,");
        appendTwoDigits(out, std::max(misspellings, 0));
        out.append(u"m");
        return out;
    }
    if (what & (kAuxDisplayName | kAuxDisplayName2)) return getDisplayName(out);
    if (what & kAuxNormalized) return getNormalizedTarget(out);
    if (what & kAuxAgent) {
        if (!request) return out;
        if (request->agent) out = *request->agent;
        else out.setString(defaultUserAgent(/*withVersion=*/true));
        return out;
    }
    if (what & kAuxUserName) {
        if (request && request->credentials) out = request->credentials->username;
        return out;
    }
    if (what & kAuxPassword) {
        if (request && request->credentials) out = request->credentials->password;
        return out;
    }
    if (what & kAuxLimitTo) {
        if (limitTo) out = *limitTo;
        return out;
    }
    if (what & kAuxDebugRaise) throw Exception(u"2012091000");
    if (what & kAuxDebugLine) {
        out.setString(u"target: \"");
        out.append(text);
        out.append(u"\", flags: ");
        appendDecimal(out, flags);
        out.append(u", flags2: ");
        appendDecimal(out, flags2);
        return out;
    }
    if (what & kAuxAcceptLanguage) {
        if (request) out = request->acceptLanguage;
        return out;
    }
    if (what & kAuxProcess) {
        if (!document) out.setString((flags & kProcess) ? u"Yes" : u"No");
        return out;
    }
    return out;
}

void BatchWizTargetClass::appendParentInfo(StrStoreW& message) const {
    if (!parent) return;
    if (!message.isEmpty()) message.append(u" ");
    StrStoreW name;
    parent->getDisplayName(name);
    message.append(u"The parent target is \"");
    message.append(name);
    message.append(u"\".");
}

// ---- order -------------------------------------------------------------------------------------------------------

std::int32_t BatchWizTargetClass::getTypeOrder() const noexcept {
    if (flags & kUrl) return 1;
    if (flags & kFolder) return 2;
    if (flags & kFile) return 3;
    return 0;
}

std::int32_t BatchWizTargetClass::compareTargets(BatchWizTargetClass& a, BatchWizTargetClass& b,
                                                 std::uint8_t options) {
    const std::int32_t typeA = a.getTypeOrder();
    const std::int32_t typeB = b.getTypeOrder();
    if (typeA != typeB) return typeA - typeB;
    if (typeA == 2 || typeA == 3) {
        const std::u16string_view folderA = a.normalizedRef().view();
        const std::u16string_view folderB = b.normalizedRef().view();
        return compareLocalTargets(folderA, a.text.view(), folderB, b.text.view());
    }
    const bool withCase = typeA == 1 && !(options & 1);
    const int byText = withCase ? compareCase(a.text.view(), b.text.view()) : compareNoCase(a.text.view(), b.text.view());
    if (byText != 0 || typeA != 1 || !a.request || !b.request) return byText;
    const fileinfoextraclass& ra = *a.request;
    const fileinfoextraclass& rb = *b.request;
    if (const int c = compareCase(viewOf(ra.agent), viewOf(rb.agent)); c != 0) return c;
    if (usesCredentials(ra) && usesCredentials(rb)) {
        const StrStoreW* userA = ra.credentials ? &ra.credentials->username : nullptr;
        const StrStoreW* userB = rb.credentials ? &rb.credentials->username : nullptr;
        if (const int c = compareCase(viewOf(userA), viewOf(userB)); c != 0) return c;
        const StrStoreW* passA = ra.credentials ? &ra.credentials->password : nullptr;
        const StrStoreW* passB = rb.credentials ? &rb.credentials->password : nullptr;
        if (const int c = compareCase(viewOf(passA), viewOf(passB)); c != 0) return c;
    }
    return compareCase(viewOf(ra.postData.get()), viewOf(rb.postData.get()));
}

// ---- list operations ---------------------------------------------------------------------------------------------

void markTargetListModified(BatchTargetList* list) noexcept {
    if (list) list->clean = 0;
}

// compareTargets takes non-const targets because it fills their normalised-text caches; the texts compared do
// not change.
int compareTargetsCallback(const BatchWizTargetClass* a, const BatchWizTargetClass* b) {
    return BatchWizTargetClass::compareTargets(const_cast<BatchWizTargetClass&>(*a),
                                               const_cast<BatchWizTargetClass&>(*b), 0);
}

int compareTargetsExact(const BatchWizTargetClass* a, const BatchWizTargetClass* b) {
    return BatchWizTargetClass::compareTargets(const_cast<BatchWizTargetClass&>(*a),
                                               const_cast<BatchWizTargetClass&>(*b), 1);
}

std::int32_t findTargetUnsorted(const BatchTargetList* list, const BatchWizTargetClass* target,
                                int (*comparator)(const BatchWizTargetClass*, const BatchWizTargetClass*)) {
    if (!target || !comparator) return kFindTargetNoArgument;
    if (!list) return kFindTargetNone;
    for (std::uint32_t i = 0; i < list->inarray; ++i) {
        const BatchWizTargetClass* entry = (*list)[i];
        if (entry && comparator(target, entry) == 0) return static_cast<std::int32_t>(i);
    }
    return kFindTargetNone;
}

namespace {

/// The already-exists message for a target that is not added.
void sayAlreadyExists(const BatchWizTargetClass& target) {
    StrStoreW message(u"Can't add the target \"");
    message.append(target.text);
    message.append(u"\" because it already exists.");
    showTaskDialogText(nullptr, std::move(message), u"Zolvane: Target Already Exists", kMbIconError,
                       u"Target already exists.", nullptr);
}

/// Steps 3 and 4 of adding a target: the I flag by the option (with kAddSubfoldersByOption), the L flag by the
/// option; the Flags cell refreshed when one changed and rows are made. A job's target (added on the job's
/// control thread while following links) reads the job's copy of the options, never the live settings that the
/// main thread may be writing.
void applyNewTargetOptions(BatchWizTargetClass& placed, std::uint16_t addFlags, TargetListView* view) {
    std::uint32_t optionFlags = 0;
    if (placed.job) {
        const batchwizclass* own = placed.job->settings();
        optionFlags = own ? own->optionFlags : batchwizclass().optionFlags;
    } else if (prg && prg->batchSettings) {
        optionFlags = prg->batchSettings->optionFlags;
    }
    bool flagsChanged = false;
    if ((addFlags & kAddSubfoldersByOption) && (placed.flags & BatchWizTargetClass::kFolder) &&
        (optionFlags & batchwizclass::kOptionFolderSubfolders)) {
        placed.flags |= BatchWizTargetClass::kSubfolders;
        flagsChanged = true;
    }
    if (optionFlags & batchwizclass::kOptionAutoFollowLinks) {
        placed.changeFlag(BatchWizTargetClass::kFollowLinks, true, 1);
        flagsChanged = true;
    }
    if (flagsChanged && view) view->updateListItem(placed, TargetListView::kRowFlagsCell);
}

/// The view a new target's row goes to: its companion's, unless kAddNoRow; null for none.
TargetListView* rowViewOf(const BatchWizTargetClass& target, std::uint16_t addFlags) {
    return !(addFlags & kAddNoRow) && target.extra ? target.extra->listView : nullptr;
}

/// The type flag createTarget is given: the first of the type flags in addFlags; 0 for none.
std::uint16_t createTypeOf(std::uint16_t addFlags) {
    static constexpr std::uint16_t kTypes[] = {BatchWizTargetClass::kCreateFileOrFolder,
                                               BatchWizTargetClass::kCreateFile, BatchWizTargetClass::kCreateFolder,
                                               BatchWizTargetClass::kCreateUrl};
    for (const std::uint16_t t : kTypes) {
        if (addFlags & t) return t;
    }
    return 0;
}

/// Steps 2 to 5 of adding a made target to a list.
std::int32_t addMadeTarget(BatchTargetList& list, std::unique_ptr<BatchWizTargetClass> target,
                           std::uint16_t addFlags, BatchWizTargetClass** added) {
    TargetListView* view = rowViewOf(*target, addFlags);
    // A target after the last one has no equal in the list; for the others one bisection both looks for an
    // equal target and gives the place insertTarget would insert at (the one addPointer finds).
    const auto placeFor = [&list](BatchWizTargetClass* candidate) {
        BatchWizTargetClass* last = list.inarray ? list[list.inarray - 1] : nullptr;
        if (!last || compareTargetsCallback(candidate, last) > 0) return list.inarray;
        return static_cast<std::uint32_t>(list.findInsertPosition(candidate, &compareTargetsCallback));
    };
    const auto duplicateAt = [&](std::uint32_t at) {
        if (at >= list.inarray || compareTargetsCallback(target.get(), list[at]) != 0) return false;
        if (addFlags & kAddDuplicateMessage) sayAlreadyExists(*target);
        return true;
    };
    std::uint32_t at = placeFor(target.get());
    if (duplicateAt(at)) return kAddDuplicate;
    if (addFlags & kAddShowProperties) {
        // The user sees the new target first; Cancel drops it. A changed text may move it or make it a duplicate.
        if (showNewTargetProperties(*target) == 1) return kAddCancelled;
        at = placeFor(target.get());
        if (duplicateAt(at)) return kAddDuplicate;
    }
    BatchWizTargetClass* placed = target.get();
    list.insertAt(placed, at);   // may throw: target is still ours
    target.release();
    markTargetListModified(&list);
    if (view) {
        std::uint16_t rowFlags = TargetListView::kRowCreate;
        if (!(addFlags & kAddNoResort)) rowFlags |= TargetListView::kRowResort;
        view->updateListItem(*placed, rowFlags);
    }
    applyNewTargetOptions(*placed, addFlags, view);
    if (added) *added = placed;
    return kAddAdded;
}

/// Where addPointer inserts a target into a sorted list of count targets whose equals hold slots [first, end)
/// (first == end: none): its bisection meets items below first as smaller and from end on as greater, so the
/// slot depends on nothing else. The bisection runs over stand-ins for the slots, one more after each place.
class InsertPlaces {
public:
    explicit InsertPlaces(std::size_t capacity) : stands_(capacity) {}

    std::uint32_t next(std::uint32_t first, std::uint32_t end) {
        const Run run{first, end, stands_.data()};
        const auto compare = [](const Run* key, const char* slot) {
            const auto at = static_cast<std::uint32_t>(slot - key->base);
            return at < key->first ? 1 : at >= key->end ? -1 : 0;
        };
        const std::int32_t at = slots_.findInsertPosition(&run, compare);
        grow();
        return static_cast<std::uint32_t>(at);
    }
    /// One more slot, taken by a target placed already.
    void grow() { slots_.push(&stands_[slots_.inarray]); }

private:
    struct Run {
        std::uint32_t first;
        std::uint32_t end;
        const char* base;
    };
    std::vector<char> stands_;
    PointerArrayManagerT<char> slots_{/*owning=*/false};
};

/// The order one-by-one insertTarget calls leave targets in: the first listed are a sorted list's, the others
/// inserted in turn; sorted is the targets' indexes sorted stably by compareTargets. Each run of equal targets
/// comes in the order the bisection of each insert leaves it; order receives the targets' indexes.
/// compare(a, b) orders the targets of indexes a and b as compareTargets does.
template <class Compare>
void placeEqualRuns(std::size_t listed, const std::vector<std::uint32_t>& sorted, Compare compare,
                    std::vector<std::uint32_t>& order) {
    // The run (class) of each target, and how many of each run are already placed, summed in a Fenwick tree so
    // that the targets of the runs before a target's are counted in log time.
    const std::size_t n = sorted.size();
    std::vector<std::uint32_t> runOf(n), runStart;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == 0 || compare(sorted[k - 1], sorted[k]) != 0)
            runStart.push_back(static_cast<std::uint32_t>(k));
        runOf[sorted[k]] = static_cast<std::uint32_t>(runStart.size() - 1);
    }
    const std::size_t runs = runStart.size();
    if (runs == n) {
        order = sorted;   // no two equal: each insert finds the place the sort gives
        return;
    }
    std::vector<std::uint32_t> tree(runs + 1, 0);
    const auto placedBefore = [&tree](std::size_t run) {
        std::uint32_t sum = 0;
        for (std::size_t i = run; i > 0; i -= i & (~i + 1)) sum += tree[i];
        return sum;
    };
    const auto count = [&tree, runs](std::size_t run) {
        for (std::size_t i = run + 1; i <= runs; i += i & (~i + 1)) ++tree[i];
    };
    // Each run fills the slots of order the sort gave it, its members in the order the inserts leave them.
    std::vector<std::uint32_t> placed(runs, 0);
    order.assign(n, 0);
    InsertPlaces places(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t run = runOf[i];
        const auto runSlots = order.begin() + runStart[run];
        std::uint32_t offset = placed[run];
        if (i < listed) {
            places.grow();
        } else {
            const std::uint32_t first = placedBefore(run);
            offset = places.next(first, first + placed[run]) - first;
            std::copy_backward(runSlots + offset, runSlots + placed[run], runSlots + placed[run] + 1);
        }
        runSlots[offset] = static_cast<std::uint32_t>(i);
        ++placed[run];
        count(run);
    }
}

}  // namespace

bool insertTarget(BatchWizardJobClass* /*job*/, BatchTargetList& list, std::unique_ptr<BatchWizTargetClass> target) {
    // A target that orders after the last one goes to the end, where the bisection would put it too: a list
    // read back from a file comes in its order, so loading costs one comparison a target.
    BatchWizTargetClass* last = list.inarray ? list[list.inarray - 1] : nullptr;
    if (last && compareTargetsCallback(target.get(), last) > 0) {
        list.push(target.get());
    } else if (list.addPointer(target.get(), &compareTargetsCallback) < 0) {
        return true;
    }
    target.release();
    markTargetListModified(&list);
    return true;
}

void insertTargets(BatchTargetList& list, std::vector<std::unique_ptr<BatchWizTargetClass>> targets) {
    std::vector<BatchWizTargetClass*> all;
    all.reserve(list.inarray + targets.size());
    for (std::uint32_t i = 0; i < list.inarray; ++i) all.push_back(list[i]);
    std::size_t added = 0;
    for (const std::unique_ptr<BatchWizTargetClass>& target : targets) {
        if (target) {
            all.push_back(target.get());
            ++added;
        }
    }
    if (added == 0) return;
    // What compareTargets reads of files and folders, side by side: sorting then touches two texts a comparison
    // instead of the targets scattered over the heap as well. The head of a folder, four of its units past the
    // part every folder shares, in lower case (as compareNoCase compares them) and zero after its end, orders
    // two folders whose heads differ without reading them.
    struct Key {
        std::uint64_t head;
        std::int32_t type;
        std::uint32_t index;
        std::u16string_view folder;
        std::u16string_view text;
    };
    std::vector<Key> keys(all.size());
    std::optional<std::u16string_view> shared;
    for (std::size_t i = 0; i < all.size(); ++i) {
        Key& key = keys[i];
        key.index = static_cast<std::uint32_t>(i);
        key.type = all[i]->getTypeOrder();
        if (key.type != 2 && key.type != 3) continue;
        key.folder = all[i]->normalizedRef().view();
        key.text = all[i]->text.view();
        if (!shared) shared = key.folder;
        std::size_t same = 0;
        while (same < shared->size() && same < key.folder.size() && (*shared)[same] == key.folder[same]) ++same;
        shared = shared->substr(0, same);
    }
    const std::size_t skip = shared ? shared->size() : 0;
    for (Key& key : keys) {
        key.head = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char16_t c = skip + k < key.folder.size() ? char16ToLower(key.folder[skip + k]) : 0;
            key.head = key.head << 16 | c;
        }
    }
    const auto compareKeys = [&all](const Key& x, const Key& y) {
        if (x.type != y.type) return x.type - y.type;
        if (x.type != 2 && x.type != 3) return compareTargetsCallback(all[x.index], all[y.index]);
        if (x.head != y.head) return x.head < y.head ? -1 : 1;
        return compareLocalTargets(x.folder, x.text, y.folder, y.text);
    };
    const auto compare = [&keys, &compareKeys](std::uint32_t a, std::uint32_t b) {
        return compareKeys(keys[a], keys[b]);
    };
    // A list in order takes each target at its end, one comparison apiece, as insertTarget does.
    bool ascending = true;
    for (std::size_t i = 1; i < all.size() && ascending; ++i) {
        ascending = compare(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i - 1)) > 0;
    }
    std::vector<std::uint32_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    if (!ascending) {
        // The keys themselves are sorted: merging reads and writes them in runs, where sorting indexes would
        // read them at random.
        std::vector<Key> sortedKeys = keys;
        std::stable_sort(sortedKeys.begin(), sortedKeys.end(),
                         [&compareKeys](const Key& x, const Key& y) { return compareKeys(x, y) < 0; });
        std::vector<std::uint32_t> sorted(sortedKeys.size());
        for (std::size_t k = 0; k < sorted.size(); ++k) sorted[k] = sortedKeys[k].index;
        placeEqualRuns(list.inarray, sorted, compare, order);
    }
    const std::uint32_t listed = list.inarray;
    list.reserveExactly(static_cast<std::uint32_t>(all.size()));   // may throw: the targets are still ours
    for (std::unique_ptr<BatchWizTargetClass>& target : targets) {
        if (target) list.push(target.release());   // cannot throw: the room is there
    }
    for (std::size_t i = 0; i < order.size(); ++i) list.items[i] = all[order[i]];
    if (list.inarray > listed) markTargetListModified(&list);
}

std::int32_t addTargetToList(BatchWizardJobClass* job, BatchTargetList* list, const char16_t* text,
                             std::uint16_t addFlags, BatchWizTargetClass** added) {
    if (added) *added = nullptr;
    if (!list) return kAddNoList;
    if (!text) return kAddNoSource;
    const std::uint16_t type = createTypeOf(addFlags);
    if (!type) return kAddCreateFailed;
    auto target = BatchWizTargetClass::createTarget(job, text, nullptr,
                                                    type | (addFlags & BatchWizTargetClass::kCreateWithSubfolders));
    if (!target) return kAddCreateFailed;
    return addMadeTarget(*list, std::move(target), addFlags, added);
}

std::int32_t addTargetToList(BatchWizardJobClass* job, BatchTargetList* list,
                             std::unique_ptr<fileinfoextraclass> request, std::uint16_t addFlags,
                             BatchWizTargetClass** added) {
    if (added) *added = nullptr;
    if (!list) return kAddNoList;
    if (!request) return kAddNoSource;
    auto target = BatchWizTargetClass::createTarget(job, std::move(request), BatchWizTargetClass::kCreateFromRequest);
    if (!target) return kAddCreateFailed;
    return addMadeTarget(*list, std::move(target), addFlags, added);
}

std::int32_t addTargetsToList(BatchWizardJobClass* job, BatchTargetList* list,
                              const std::vector<std::u16string>& texts, std::uint16_t addFlags) {
    if (!list) return kAddNoList;
    const std::uint16_t type = createTypeOf(addFlags);
    if (!type) return kAddCreateFailed;
    std::vector<std::unique_ptr<BatchWizTargetClass>> made;
    made.reserve(texts.size());
    for (const std::u16string& text : texts) {
        made.push_back(BatchWizTargetClass::createTarget(
            job, text.c_str(), nullptr, type | (addFlags & BatchWizTargetClass::kCreateWithSubfolders)));
    }
    return addMadeTargetsToList(list, std::move(made), addFlags);
}

std::int32_t addMadeTargetsToList(BatchTargetList* list, std::vector<std::unique_ptr<BatchWizTargetClass>> made,
                                  std::uint16_t addFlags) {
    if (!list) return kAddNoList;
    // The new targets in list order; equal ones keep the order of texts, so the first of them leads its run.
    const auto before = [&made](std::size_t a, std::size_t b) {
        return compareTargetsCallback(made[a].get(), made[b].get()) < 0;
    };
    std::vector<std::size_t> order;
    order.reserve(made.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i]) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), before);
    // Refused as added one by one would refuse it: an equal target in the list, or an equal text before it.
    std::vector<std::uint8_t> refused(made.size(), 0);
    const BatchWizTargetClass* kept = nullptr;
    for (const std::size_t i : order) {
        BatchWizTargetClass* candidate = made[i].get();
        if (kept && compareTargetsCallback(kept, candidate) == 0) {
            refused[i] = 1;
            continue;
        }
        kept = candidate;
        if (list->findSorted(candidate, &compareTargetsCallback) >= 0) refused[i] = 1;
    }
    if (addFlags & kAddDuplicateMessage) {
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (refused[i]) sayAlreadyExists(*made[i]);
        }
    }
    // The list's entries move once: the new ones are appended in order and the two runs merged.
    const std::uint32_t listed = list->inarray;
    std::vector<BatchWizTargetClass*> placed;
    placed.reserve(order.size());
    const auto merge = [list, listed] {
        const auto less = [](void* a, void* b) {
            const auto* x = static_cast<BatchWizTargetClass*>(a);
            return compareTargetsCallback(x, static_cast<BatchWizTargetClass*>(b)) < 0;
        };
        std::inplace_merge(list->items, list->items + listed, list->items + list->inarray, less);
    };
    try {
        for (const std::size_t i : order) {
            if (refused[i]) continue;
            list->push(made[i].get());  // may throw: the target is still ours
            placed.push_back(made[i].release());
        }
    } catch (...) {
        merge();  // what was appended stays, in order
        throw;
    }
    merge();
    if (placed.empty()) return 0;
    markTargetListModified(list);
    for (BatchWizTargetClass* target : placed) {
        TargetListView* view = rowViewOf(*target, addFlags);
        if (view) view->updateListItem(*target, TargetListView::kRowCreate);
        applyNewTargetOptions(*target, addFlags, view);
    }
    return static_cast<std::int32_t>(placed.size());
}

std::int32_t findTargetIndex(const BatchTargetList& list, const BatchWizTargetClass* target) {
    for (std::uint32_t i = 0; i < list.inarray; ++i) {
        if (list[i] == target) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool removeTargetAt(BatchTargetList& list, std::uint32_t index) {
    if (index >= list.inarray) return false;
    return list.detachAt(index);
}

void clearTargetList(BatchTargetList* list, TargetListView* view) {
    if (!list) return;
    if (view) view->beginUpdate();
    list->deleteAllItems();
    try {
        list->shrinkArrayLength();
    } catch (const Exception&) {
        // The block stays allocated: the list is empty all the same.
    }
    if (view) view->endUpdate();
}
