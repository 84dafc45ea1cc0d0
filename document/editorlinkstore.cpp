// editorlinkstore.cpp - link records and their occurrences, the import of a result's links, the hand-over to the
// engine's link checker, the status refresh with its media-type check, and the copy of a document into a job.
#include "document/editorlinkstore.h"
#include "document/credentialsprefix.h"

#include "core/char16.h"
#include "core/escapes.h"
#include "core/variablestore.h"
#include "document/batchlinkjob.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Stands in wherever the engine has no status text: as the first status of an imported link, and
// in readAnswer when the engine's text is empty.
constexpr char16_t kNotCheckedText[] = u"[not checked]";

const EngineEntryPoints& engine() { return engineEntryPoints(); }

// Lengths must match exactly, so "TEXT/CSS" equals "text/css" but "text/css; charset=utf-8" does
// not. checkMediaType therefore also compares a copy with the parameters cut off.
bool equalNoCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    return true;
}

/// A new owned copy of text, or null for an empty one.
std::unique_ptr<StrStoreW> copyOrNull(const char16_t* text) {
    // Null and empty both become null, so a caller needs only the pointer test; readAnswer relies
    // on this when it skips the media-type check for a link without a content type.
    if (!text || !*text) return nullptr;
    return std::make_unique<StrStoreW>(text);
}

// A null text counts as empty, so a record without a link text equals one whose link text is "".
// hash() has to treat null the same way.
int compareTexts(const StrStoreW* a, const StrStoreW* b) noexcept {
    const std::u16string_view x = a ? a->view() : std::u16string_view();
    const std::u16string_view y = b ? b->view() : std::u16string_view();
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

/// The named array's identifier of a result; negative when absent or without an engine.
std::int32_t arrayId(std::int32_t result, const char16_t* name) {
    // A missing engine function gives the same negative answer as a missing array, so the readers
    // below need one test for both.
    return engine().ZOLGetInteger4EZW ? engine().ZOLGetInteger4EZW(result, ZOLENGINE_RESULT_ARRAY_BY_NAME, name) : -1;
}

/// A text element of a named array; null when absent.
const char16_t* arrayText(std::int32_t result, std::int32_t array, std::int32_t element) {
    if (array < 0 || !engine().ZOLGetString4W) return nullptr;
    return engine().ZOLGetString4W(result, ZOLENGINE_RESULT_ARRAY_TEXT, array, element);
}

/// An integer element of a named array; -1 when absent.
std::int32_t arrayInteger(std::int32_t result, std::int32_t array, std::int32_t element) {
    if (array < 0 || !engine().ZOLGetInteger7EZ) return -1;
    return engine().ZOLGetInteger7EZ(result, ZOLENGINE_RESULT_ARRAY_INTEGER, array, element);
}

/// Six zero counters for a new list.
std::unique_ptr<IntStoreW> newCounters() {
    return std::make_unique<IntStoreW>(static_cast<int>(EditorLinkStore::kEntryCount), 0);
}

template <class List>
IntStoreW& countersOf(List& list) {
    // The list holds the counters by raw pointer, hence the release. A list that has none, or too
    // few, is brought up to kEntryCount entries first, so the callers can index any entry below
    // that.
    if (!list.numbers) list.numbers = newCounters().release();
    list.numbers->fillTo(EditorLinkStore::kEntryCount, 0);
    return *list.numbers;
}

}  // namespace

// ---- support tables --------------------------------------------------------------------------------------------

const StrStoreW* EditorLinkStoreSupport::intern(StringArrayStoreW& table, std::u16string_view text) {
    // The view need not end in a zero, which the table's functions expect, so it is copied first.
    // The text returned belongs to the table: records keep the bare pointer and must not use it
    // after the support tables are gone.
    const std::u16string zeroTerminated(text);
    if (const StringArrayStoreObject* entry = table.findString(zeroTerminated.c_str())) return &entry->text;
    std::int32_t index = -1;
    // Empty texts are accepted as entries too. The index stays -1 when nothing was added, and the
    // caller then gets null.
    table.addStringEx2(zeroTerminated.c_str(), &index,
                       StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut | StringArrayStoreW::kAcceptEmpty);
    return index >= 0 ? table.getString(static_cast<std::uint32_t>(index)) : nullptr;
}

// ---- records -----------------------------------------------------------------------------------------------------

EditorLinkStore_Main::EditorLinkStore_Main(EditorLinkStoreSupport* owner) : StrStoreW(u""), support(owner) {}

EditorLinkStore_Main::~EditorLinkStore_Main() = default;

EditorLinkStore_Loc::~EditorLinkStore_Loc() {
    // Only an occurrence that owns its record deletes it; where ownsLink is false, the record has
    // to be freed by its other holder.
    if (ownsLink) delete link;
}

// A string named "useragent" in the link's user variables beats the agent taken from the request.
// Variables that are not an array, or a value of another type, are passed over and the request's
// agent is used, which may be null.
const StrStoreW* EditorLinkStore_Main::getUserAgent() const {
    if (userVariables && userVariables->type == VariableStore::kTypeArray) {
        std::int32_t slot = -1;
        if (userVariables->data.array->findKey(u"useragent", 0, slot)) {
            const VariableStore* value =
                userVariables->data.array->values->getPointer(static_cast<std::uint32_t>(slot));
            if (value && value->type == VariableStore::kTypeString && value->text) return value->text.get();
        }
    }
    return userAgent;
}

// The separator appears only between two non-empty parts: check information "A" and comment "B"
// give "A; B", either one alone gives just itself, and neither gives an empty text.
void EditorLinkStore_Main::getComment(StrStoreW& out) const {
    out.setString(u"");
    const bool haveInfo = checkInfo && !checkInfo->isEmpty();
    const bool haveComment = comment && !comment->isEmpty();
    if (haveInfo) out = *checkInfo;
    if (haveInfo && haveComment) out.append(u"; ");
    if (haveComment) out.append(*comment);
}

// When the shown address equals the record's own text, displayUrl points at the record itself and
// no copy is kept. From then on, changing the own text changes the shown address too, which
// checkOwnTextFree guards against during the import.
void EditorLinkStore_Main::setDisplayUrl(std::u16string_view text) {
    if (text == view()) {
        displayUrl = this;
        ownedDisplayUrl_.reset();
    } else {
        // The copy is made before the old one is dropped, because text may be a view into
        // ownedDisplayUrl_.
        auto copy = std::make_unique<StrStoreW>(text);
        ownedDisplayUrl_ = std::move(copy);
        displayUrl = ownedDisplayUrl_.get();
    }
    // The local path follows the shown address: it is dropped for every new address and made again
    // only for a file URL. From here on displayUrl is read instead of text, whose characters may
    // have gone with the old copy.
    localPath.reset();
    if (startsWithNoCase(displayUrl->view(), u"file:")) {
        auto path = std::make_unique<StrStoreW>(displayUrl->view());
        // A file URL that does not convert leaves an empty path rather than none.
        if (!fileUrlToPath(*path)) path->setString(u"");
        localPath = std::move(path);
    }
}

// Null removes the variables. Otherwise the contents are moved out of values, so the caller must
// not count on finding them there afterwards.
void EditorLinkStore_Main::setUserVariables(VariableStore* values) {
    if (!values) {
        userVariables.reset();
        return;
    }
    if (!userVariables) userVariables = std::make_unique<VariableStore>();
    userVariables->moveFrom(*values);
}

void EditorLinkStore_Main::compact() {
    // One place beyond the length is needed for the closing zero: a text of length 10 with
    // capacity 11 is left alone, one with capacity 32 is shrunk. Link type, user agent, status
    // text and expected media type are left out below because they belong to the shared tables.
    const auto fit = [](StrStoreW* text) {
        if (text && text->capacity > text->length + 1) text->shrinkToFit();
    };
    fit(this);
    fit(ownedDisplayUrl_.get());
    for (StrStoreW* text : {localPath.get(), acceptLanguage.get(), linkText.get(), checkInfo.get(),
                            contentType.get(), userName.get(), password.get(), comment.get()})
        fit(text);
    if (userVariables) fit(userVariables->text.get());
}

// Zero means the two records stand for the same link. Status, check information and the other
// results of a check take no part, so the order does not change when answers arrive. Whoever adds
// a field here need not add it to hash(), but a field used in hash() must be compared here without
// a condition.
std::int32_t EditorLinkStore_Main::compare(const EditorLinkStore_Main* a, const EditorLinkStore_Main* b) {
    if (int order = compareTexts(a, b)) return order;
    if (int order = compareTexts(a->linkText.get(), b->linkText.get())) return order;
    // Texts from the same support tables are usually the same pointer, which settles equality
    // without reading them. Records with different tables still compare correctly, by their
    // characters.
    if (a->linkType != b->linkType)
        if (int order = compareTexts(a->linkType, b->linkType)) return order;
    if (int order = compareTexts(a->displayUrl, b->displayUrl)) return order;
    if (a->userAgent != b->userAgent)
        if (int order = compareTexts(a->userAgent, b->userAgent)) return order;
    if (int order = compareTexts(a->acceptLanguage.get(), b->acceptLanguage.get())) return order;
    // Credentials count as soon as one of the two records sends them, so a link with a user name
    // is not taken for the same link without one.
    if ((a->flags | b->flags) & kCredentials) {
        if (int order = compareTexts(a->userName.get(), b->userName.get())) return order;
        if (int order = compareTexts(a->password.get(), b->password.get())) return order;
    }
    return static_cast<std::int32_t>(a->isLocal) - static_cast<std::int32_t>(b->isLocal);
}

std::size_t EditorLinkStore_Main::hash(const EditorLinkStore_Main* link) noexcept {
    // Only what compare() never skips, a missing text as empty as there.
    const std::hash<std::u16string_view> textHash;
    // Records that compare equal must hash alike, so link type, agent and language, which are left
    // out, can only cause collisions. The two hashes are mixed unevenly so that exchanging address
    // and link text normally gives another value.
    const std::size_t own = textHash(link->view());
    const std::size_t written = textHash(link->linkText ? link->linkText->view() : std::u16string_view());
    return (own ^ (written + 0x9e3779b97f4a7c15u + (own << 6) + (own >> 2))) + link->isLocal;
}

void EditorLinkStore_Main::refreshStatus(const BatchLinkJob* job) {
    // Local links got their status from the result at import, final ones have nothing to ask for,
    // and an answer already taken is kept until the link is submitted again. A pending link does
    // not get kAnswerRead here, so the next refresh asks again.
    if (isLocal || (flags & (kStatusFinal | kAnswerRead))) return;
    const EngineEntryPoints& e = engine();
    if (!e.ZOLGetInteger5W || !e.ZOLGetString5W || !e.ZOLGetInteger5EZW) return;
    // Stays -1 when the engine does not know the address, and readAnswer turns that into
    // kNotChecked.
    std::int32_t value = -1;
    e.ZOLGetInteger5W(ZOLENGINE_LINK_STATUS, c_str(), &value);
    readAnswer(value, job);
}

// Takes over everything the engine knows about the address once its status number is known. Each
// query uses the record's own text as the key, so that text must still be the one that was
// submitted.
void EditorLinkStore_Main::readAnswer(std::int32_t statusValue, const BatchLinkJob* job) {
    const EngineEntryPoints& e = engine();
    if (!e.ZOLGetInteger5W || !e.ZOLGetString5W || !e.ZOLGetInteger5EZW) return;
    std::int32_t value = -1;
    // A failed query or a size of zero leaves the earlier size in place.
    if (e.ZOLGetInteger5W(ZOLENGINE_LINK_BYTES, c_str(), &value) == 0 && value > 0) bytes = value;
    // The status is stored in a signed byte: 127 still fits, while 128 or a negative value would
    // change its meaning and is stored as kNotChecked.
    status = statusValue < 0 || statusValue > 127 ? kNotChecked : static_cast<std::int8_t>(statusValue);
    const std::u16string_view text = char16View(e.ZOLGetString5W(ZOLENGINE_LINK_STATUS_TEXT, c_str()));
    if (support)
        statusText = EditorLinkStoreSupport::intern(support->statusTexts, text.empty() ? kNotCheckedText : text);
    // Check information and content type are replaced even when the engine has none, so nothing
    // from an earlier check, including a media-type complaint, survives.
    checkInfo = copyOrNull(e.ZOLGetString5W(ZOLENGINE_LINK_CHECK_INFO, c_str()));
    contentType = copyOrNull(e.ZOLGetString5W(ZOLENGINE_LINK_CONTENT_TYPE, c_str()));
    responseTime = e.ZOLGetInteger5EZW(ZOLENGINE_LINK_RESPONSE_TIME, c_str());

    // A link that is already bad keeps the engine's own reason, which a media-type complaint would
    // overwrite. Without an expected type, a kind bit or a content type there is nothing to
    // compare.
    if (status == kBad || (!expectedMediaType && !(flags & kKindBits)) || !contentType) return;
    // A batch job reads the option word it took at its start: the window's list may change while it runs.
    if (job && (job->jobListOptionFlags() & batchwizclass2::kListNoMediaTypeCheck)) return;
    checkMediaType(contentType->view());
}

// Polls with one status query and reads the other details only when an answer is there. True means
// that this call took the answer, so a caller can redraw just those links.
bool EditorLinkStore_Main::refreshWhenAnswered() {
    if (!waitsForAnswer()) return false;
    const auto readInteger = engine().ZOLGetInteger5W;
    std::int32_t value = -1;
    if (!readInteger || readInteger(ZOLENGINE_LINK_STATUS, c_str(), &value) != 0) return false;
    return takeWhenAnswered(value);
}

// For a caller that already holds the status number. Unlike takeWhenAnswered, it does not mark the
// answer as read, so a later refresh can still update the link.
void EditorLinkStore_Main::takeStatus(std::int32_t statusValue) {
    if (asksStatus()) readAnswer(statusValue, nullptr);
}

bool EditorLinkStore_Main::takeWhenAnswered(std::int32_t value) {
    // Values that readAnswer would store as kNotChecked are no answer yet: the link goes on
    // waiting and its shown details stay as they are.
    if (!waitsForAnswer() || value < 0 || value > 127 || value == kNotChecked) return false;
    readAnswer(value, nullptr);  // the status just read is the answer's: not asked for again
    // Keeps refreshStatus from asking again; submitLinksForChecking clears the bit when the link
    // is handed over anew.
    flags |= kAnswerRead;
    return true;
}

// True when the type fits or nothing speaks against it. On a mismatch the link turns bad and its
// check information and status text are replaced by the complaint.
bool EditorLinkStore_Main::checkMediaType(std::u16string_view contentTypeText) {
    StrStoreW bare(contentTypeText);
    // Parameters do not count: "text/css; charset=utf-8" is compared as "text/css". The complaint
    // still quotes the whole text as it was received.
    bare.truncateAtChar(u';');
    bare.trim(0);
    const std::u16string_view a = bare.view();
    const std::u16string quotedType = joinText({u"\"", contentTypeText, u"\""});
    std::u16string complaint;
    if (expectedMediaType && !expectedMediaType->isEmpty()) {
        const std::u16string_view expected = expectedMediaType->view();
        // application/ogg is a general name for Ogg files, so it satisfies an expected audio/ogg
        // or video/ogg.
        const bool ogg = equalNoCase(a, u"application/ogg") &&
                         (equalNoCase(expected, u"audio/ogg") || equalNoCase(expected, u"video/ogg"));
        if (!equalNoCase(contentTypeText, expected) && !equalNoCase(a, expected) && !ogg)
            complaint = u"Expected media type \"" + std::u16string(expected) + u"\", got " + quotedType;
    }
    if (complaint.empty()) {
        // Without the engine's classifier every type is accepted, so a missing function never
        // turns a link bad.
        const auto engineSays = [&bare](std::int32_t id) {
            const auto classify = engine().ZOLGetInteger5EZW;
            return !classify || classify(id, bare.c_str()) != 0;
        };
        // The kind is tested even when the page named an expected type and that type matched: a
        // style sheet link declared and served as "text/plain" still gets the CSS complaint.
        if (flags & kStyleSheet) {
            if (!equalNoCase(a, u"text/css"))
                complaint = u"Expected a CSS media type like \"text/css\", got " + quotedType +
                            u" (link was specified as CSS)";
        } else if (flags & kImage) {
            if (!engineSays(ZOLENGINE_IS_IMAGE_TYPE)) complaint = u"Expected an image media type but got " + quotedType;
        } else if (flags & kScript) {
            if (!engineSays(ZOLENGINE_IS_JAVASCRIPT_TYPE))
                complaint = u"Expected a JavaScript media type but got " + quotedType +
                            u" (link was used as a JavaScript source)";
        } else if (flags & kAudio) {
            if (!engineSays(ZOLENGINE_IS_AUDIO_TYPE)) complaint = u"Expected an audio media type but got " + quotedType;
        } else if (flags & kVideo) {
            if (!engineSays(ZOLENGINE_IS_VIDEO_TYPE)) complaint = u"Expected a video media type but got " + quotedType;
        }
    }
    if (complaint.empty()) return true;
    checkInfo = std::make_unique<StrStoreW>(std::u16string_view(complaint));
    if (support) statusText = EditorLinkStoreSupport::intern(support->statusTexts, u"Check media type");
    status = kBad;
    return false;
}

// ---- import --------------------------------------------------------------------------------------------------------

std::int32_t EditorLinkStore::counter(const EditorLinkList* links, std::uint32_t entry) {
    // The -1 for a missing list, missing counters or an entry out of range differs from the state
    // 1 that setString looks for, so such a list counts as not yet imported.
    if (!links || !links->numbers || entry >= links->numbers->count) return -1;
    return (*links->numbers)[entry];
}

void EditorLinkStore::setCounter(EditorLinkList* links, std::uint32_t entry, std::int32_t value) {
    // An entry outside the known ones is dropped without notice rather than making the counters
    // longer.
    if (!links || entry >= kEntryCount) return;
    countersOf(*links)[entry] = value;
}

void EditorLinkStore::reset(std::unique_ptr<EditorLinkPool>& store, std::unique_ptr<EditorLinkStoreSupport>& support) {
    // The new pool is complete before the old one is replaced, so an exception leaves store as it
    // was. Existing support tables are kept, and pointers to their texts stay usable.
    auto fresh = std::make_unique<EditorLinkPool>();
    fresh->numbers = newCounters().release();
    if (!support) support = std::make_unique<EditorLinkStoreSupport>();
    store = std::move(fresh);
}

namespace {

/// What one import reads from the result, found once.
struct LinkArrays {
    std::int32_t links = -1, types = -1, characters = -1, lines = -1, comments = -1, flags = -1, localStatus = -1,
                 localStatusText = -1, mediaType = -1;

    // The names are looked up once for the whole import, not for each link. An array the result
    // lacks keeps a negative identifier, which arrayText and arrayInteger answer with null and -1.
    explicit LinkArrays(std::int32_t result)
        : links(arrayId(result, u"links")), types(arrayId(result, u"linkstypes")),
          characters(arrayId(result, u"links_char")), lines(arrayId(result, u"links_line")),
          comments(arrayId(result, u"linkscomments")), flags(arrayId(result, u"links_flags")),
          localStatus(arrayId(result, u"links_statusint_loc")),
          localStatusText(arrayId(result, u"links_statusstring_loc")),
          mediaType(arrayId(result, u"links_expmediatype")) {
        // A result without "links_flags" is read through "links_islocal" instead, and its numbers
        // are then taken as the same flag word.
        if (flags < 0) flags = arrayId(result, u"links_islocal");
    }
};

// The first match wins, so an imported link has at most one kind: one flagged as both script and
// image is checked as a script. Zero means no kind check.
std::uint32_t kindBit(std::int32_t engineFlags) {
    if (engineFlags & ZOLENGINE_LINK_SCRIPT) return EditorLinkStore_Main::kScript;
    if (engineFlags & ZOLENGINE_LINK_STYLE_SHEET) return EditorLinkStore_Main::kStyleSheet;
    if (engineFlags & ZOLENGINE_LINK_IMAGE) return EditorLinkStore_Main::kImage;
    if (engineFlags & ZOLENGINE_LINK_AUDIO) return EditorLinkStore_Main::kAudio;
    if (engineFlags & ZOLENGINE_LINK_VIDEO) return EditorLinkStore_Main::kVideo;
    return 0;
}

/// The own text is about to be overwritten: a display address pointing at it would silently change with it.
void checkOwnTextFree(const EditorLinkStore_Main& link) {
    // importLink keeps to this by calling setDisplayUrl only in the branch that leaves the own
    // text alone; moving that call ahead of the branches would raise this exception.
    if (link.displayUrl == &link) throw Exception(u"EditorLinkStore::setString(): 2011020703");
}

/// Why a link without an address (mailto:, tel:, javascript:, data: ...) is left unchecked: only web addresses
/// are fetched.
std::u16string notFetchedReason(std::u16string_view text) {
    std::u16string scheme;
    const std::size_t colon = text.find(u':');
    for (std::size_t i = 0; colon != std::u16string_view::npos && i < colon; ++i) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // A scheme starts with a letter and goes on with letters, digits, "+", "-" or ".".
        // "MailTo:x" gives "mailto", while "/a?b:c" fails at its first character and counts as
        // having no scheme.
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))) {
            scheme.clear();
            break;
        }
        scheme += asciiToLower(c);
    }
    if (scheme.empty()) return u"Info: The link names no web address, so it is not checked.";
    return u"Info: Only http and https links are checked; this link's scheme is \"" + scheme + u"\".";
}

/// Reads element i of the result into a new occurrence; null when the element has no text.
std::unique_ptr<EditorLinkStore_Loc> importLink(std::int32_t result, const LinkArrays& arrays, std::int32_t i,
                                                EditorLinkStoreSupport& support, const fileinfoextraclass* request,
                                                const CredentialsPrefix& prefix, std::u16string_view base) {
    const char16_t* element = arrayText(result, arrays.links, i);
    if (!element) return nullptr;
    StrStoreW text(element);  // copied at once: the engine reuses the buffer on the next read
    std::int32_t engineFlags = arrays.flags >= 0 ? arrayInteger(result, arrays.flags, i) : 0;
    // An element that cannot be read gives -1, in which every bit is set; taken as flags, the link
    // would be local, a script and without an address all at once.
    if (engineFlags < 0) engineFlags = 0;
    // Read before a script link's inner address replaces the text: the scheme is the written link's.
    const std::u16string notFetched =
        engineFlags & ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS ? notFetchedReason(text.view()) : std::u16string();
    StrStoreW inside(u"");
    if (getUrlFromScriptLink(text.c_str(), inside, kScriptLinkOpenWindow)) text = inside;

    // Two forms are kept from here: text, as written, for display and for the error text, and
    // lookup, decoded and trimmed, for asking the engine. "a.htm?x=1&amp;y=2" is looked up as
    // "a.htm?x=1&y=2".
    StrStoreW lookup(text);
    if (!(engineFlags & ZOLENGINE_LINK_KEEP_REFERENCES)) lookup.decodeEntities();
    lookup.trim(0);
    std::u16string absolute;
    if (!(engineFlags & ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS) && engine().ZOLGetString8W) {
        const char16_t* text = engine().ZOLGetString8W(result, ZOLENGINE_RESULT_ABSOLUTE_ADDRESS, lookup.c_str());
        absolute = std::u16string(char16View(text));
    }

    auto occurrence = std::make_unique<EditorLinkStore_Loc>();
    occurrence->link = new EditorLinkStore_Main(&support);  // owned by the occurrence from here
    EditorLinkStore_Main& link = *occurrence->link;
    // The absolute address becomes the record's own text, the key for all later queries and for
    // the submission. The branches below replace it with a note when there is no such address.
    link.setString(absolute.c_str());
    link.flags |= kindBit(engineFlags);
    if (arrays.lines >= 0) {
        // A missing position reads as -1 and is stored as 0.
        occurrence->line = std::max(arrayInteger(result, arrays.lines, i), 0);
        occurrence->character = std::max(arrayInteger(result, arrays.characters, i), 0);
    }
    link.linkText = std::make_unique<StrStoreW>(text);
    if (request) {
        if (request->agent && !request->agent->isEmpty())
            link.userAgent = EditorLinkStoreSupport::intern(support.userAgents, request->agent->view());
        link.acceptLanguage = std::make_unique<StrStoreW>(request->acceptLanguage);
    }
    const std::u16string_view type = char16View(arrayText(result, arrays.types, i));
    link.linkType = EditorLinkStoreSupport::intern(support.linkTypes, type.empty() ? u"[not available]" : type);
    link.comment = copyOrNull(arrayText(result, arrays.comments, i));

    // Exactly one of three cases holds: the engine marks the link as having no address, an
    // absolute address was found, or computing it failed.
    if (engineFlags & ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS) {
        checkOwnTextFree(link);
        link.setString(u"(NA)");
    } else if (!absolute.empty()) {
        // covers() is true only after the prefix was set from a request, so request cannot be null
        // inside this block.
        if (prefix.covers(link)) {
            link.flags |= EditorLinkStore_Main::kCredentials;
            const KXAuthStore* credentials = request->credentials.get();
            link.userName = std::make_unique<StrStoreW>(credentials ? credentials->username.c_str() : u"");
            link.password = std::make_unique<StrStoreW>(credentials ? credentials->password.c_str() : u"");
        }
        // The shown address is decoded for reading ("a%20b" shows as "a b"), while the record's
        // own text keeps the escapes the checker needs.
        StrStoreW decoded(absolute);
        decoded.urlDecode(0);
        link.setDisplayUrl(decoded.view());
    } else {
        checkOwnTextFree(link);
        // Made whole at its size, as the check information below: appended pieces would keep slack in every link.
        link.setString(joinText({u"[error computing path] (", text.view(), u")"}).c_str());
        // Marked as submitted from the start, so the note that replaced the address is never
        // handed to the checker; kNoAbsolute leads to the error status below and still lets a job
        // run its event.
        link.flags |= EditorLinkStore_Main::kSubmitted | EditorLinkStore_Main::kNoAbsolute;
    }

    if (arrays.mediaType >= 0) {
        StrStoreW expected(arrayText(result, arrays.mediaType, i));
        expected.truncateAtChar(u';');
        expected.trim(0);
        // An empty expected type stays null, which leaves only the kind check for this link.
        if (!expected.isEmpty())
            link.expectedMediaType = EditorLinkStoreSupport::intern(support.mediaTypes, expected.view());
    }

    std::u16string_view status = kNotCheckedText;
    // Tested first, so a local link takes its status from the result even when it has no absolute
    // address. If the result has no local status array, the link counts as bad.
    if (engineFlags & ZOLENGINE_LINK_LOCAL) {
        link.isLocal = true;
        const std::int32_t value = arrays.localStatus >= 0 ? arrayInteger(result, arrays.localStatus, i)
                                                           : EditorLinkStore_Main::kBad;
        link.status = static_cast<std::int8_t>(value);
        const char16_t* localText = arrayText(result, arrays.localStatusText, i);
        if (localText) status = localText;
        link.statusText = EditorLinkStoreSupport::intern(support.statusTexts, status);
    } else if (link.flags & EditorLinkStore_Main::kNoAbsolute) {
        // With a base address known, or a scheme that should have resolved by itself, the failure
        // is an error. A relative link in a document without a base cannot be resolved at all, so
        // it is only reported as information.
        const bool error = !base.empty() || startsWithSpecialScheme(lookup.c_str());
        link.status = error ? EditorLinkStore_Main::kBad : EditorLinkStore_Main::kNotChecked;
        link.statusText = EditorLinkStoreSupport::intern(support.statusTexts, u"Can't compute abs path");
        const auto getText = engine().ZOLGetStringW;
        const std::u16string_view why =
            char16View(getText ? getText(result, ZOLENGINE_RESULT_WHY_NO_ABSOLUTE_ADDRESS) : nullptr);
        if (!why.empty()) {
            link.checkInfo = std::make_unique<StrStoreW>(joinText({error ? u"Error(s): " : u"Info: ", why}));
        } else if (!base.empty()) {
            link.checkInfo = std::make_unique<StrStoreW>(
                u"Check the relative path and make sure that an absolute path can be properly computed from it.");
        }
        // Without this bit a refresh would ask the engine about the note in place of the address
        // and overwrite the reason found here.
        link.flags |= EditorLinkStore_Main::kStatusFinal;
    } else if (engineFlags & ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS) {
        // Nothing to fetch: the status is final, and the record is never handed to the link checker.
        link.status = EditorLinkStore_Main::kNotChecked;
        link.statusText = EditorLinkStoreSupport::intern(support.statusTexts, status);
        link.checkInfo = std::make_unique<StrStoreW>(notFetched);
        link.flags |= EditorLinkStore_Main::kStatusFinal;
    } else {
        link.status = EditorLinkStore_Main::kNotChecked;
        link.statusText = EditorLinkStoreSupport::intern(support.statusTexts, status);
    }
    return occurrence;
}

}  // namespace

// Fills the occurrence list from a result once: the state counter marks the list as imported, and
// further calls return at once until that counter is changed. The records point into the support
// tables, so the caller must keep these at least as long as the list.
std::int32_t EditorLinkStore::setString(std::int32_t result, std::unique_ptr<EditorLinkList>* links,
                                        std::unique_ptr<EditorLinkPool>* pool,
                                        std::unique_ptr<EditorLinkStoreSupport>* support,
                                        const fileinfoextraclass* request, std::uint32_t* count,
                                        const char16_t* base) {
    if (links && pool) throw Exception(u"2012112900: only one array allowed");
    // The system imports into occurrence lists only; a pool is filled by the batch job's merge.
    if (!links || !support) return kNoResult;
    if (result < 0) {
        // Without a result an existing list is emptied and marked as imported, so it does not go
        // on showing links of an earlier check.
        if (*links) {
            (*links)->deleteAllItems();
            IntStoreW& counters = countersOf(**links);
            counters[kStateEntry] = 1;
            counters[kCountsCurrentEntry] = 0;
        }
        return kNoResult;
    }
    if (!*links) {
        auto fresh = std::make_unique<EditorLinkList>();
        fresh->numbers = newCounters().release();
        *links = std::move(fresh);
    } else if (counter(links->get(), kStateEntry) == 1) {
        // This return leaves count and the support tables untouched; the caller keeps its earlier
        // values.
        return kAlreadyImported;
    } else {
        (*links)->deleteAllItems();
    }
    if (!*support) *support = std::make_unique<EditorLinkStoreSupport>();
    EditorLinkList& list = **links;

    // Must come before the loop, because importLink asks the engine for absolute addresses, which
    // are computed from this base.
    if (engine().ZOLSetStringW) engine().ZOLSetStringW(result, ZOLENGINE_RESULT_BASE_ADDRESS, base);
    const LinkArrays arrays(result);
    std::int32_t n = 0;
    if (arrays.links >= 0 && engine().ZOLGetInteger2EZ)
        n = std::max(engine().ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_ARRAY_LENGTH, arrays.links), 0);
    // The length of the engine's array, which can exceed the number of occurrences, since elements
    // without text are skipped below.
    if (count) *count = static_cast<std::uint32_t>(n);
    CredentialsPrefix prefix;
    prefix.set(request);

    for (std::int32_t i = 0; i < n; ++i) {
        auto occurrence = importLink(result, arrays, i, **support, request, prefix, char16View(base));
        if (!occurrence) continue;
        list.clean = 0;
        // Released only after the push, so the occurrence is still freed if the list cannot grow.
        list.push(occurrence.get());
        occurrence.release();
    }
    IntStoreW& counters = countersOf(list);
    // Set last: if the loop raises an exception, the list is not marked as imported, and the next
    // call empties it and starts again.
    counters[kStateEntry] = 1;
    counters[kCountsCurrentEntry] = 0;
    return kImported;
}

// ---- link checker --------------------------------------------------------------------------------------------------

void submitLinksForChecking(EditorLinkList* links, BatchLinkJob* job, std::int32_t requester) {
    if (!links || links->extent() == 0) return;
    const EngineEntryPoints& e = engine();
    if (!job) checkedSetInteger(heldConfigurationHandle(), ZOLENGINE_OPTION_EDITOR_LINK_CHECK_ROUND, 0);
    for (EditorLinkStore_Loc* occurrence : *links) {
        // Several occurrences can share one record; the kSubmitted bit makes sure that it is
        // handed over once.
        EditorLinkStore_Main* link = occurrence->link;
        if (!link || link->isLocal) continue;
        if (link->flags & EditorLinkStore_Main::kSubmitted) {
            // A link without an absolute address is never handed over, but its user-function event still runs.
            if (job && (link->flags & EditorLinkStore_Main::kNoAbsolute)) job->canLinkCheck(*link);
            continue;
        }
        // Set before the job is asked and before the engine accepts the link, so a link that is
        // refused or fails is not tried again by the next call.
        link->flags |= EditorLinkStore_Main::kSubmitted;
        link->flags &= ~EditorLinkStore_Main::kAnswerRead;  // a new answer comes
        if (job && !job->canLinkCheck(*link)) continue;
        if (link->flags & EditorLinkStore_Main::kStatusFinal) continue;  // nothing the checker could fetch
        if (!e.ZOLSetString7W || !e.ZOLSetFlag6) continue;
        const std::int32_t id = requester > 0
                                    ? e.ZOLSetString7W(ZOLENGINE_SUBMIT_REQUESTED_LINK, requester, link->c_str())
                                    : checkedSetString3W(ZOLENGINE_SUBMIT_LINK, link->c_str());
        // Without an identifier there is nothing to attach the agent, language and credentials to.
        if (id < 0) continue;
        const StrStoreW* agent = link->getUserAgent();
        e.ZOLSetString7W(ZOLENGINE_LINK_USER_AGENT, id, agent ? agent->c_str() : nullptr);
        const char16_t* language = link->acceptLanguage ? link->acceptLanguage->c_str() : u"";
        e.ZOLSetString7W(ZOLENGINE_LINK_ACCEPT_LANGUAGE, id, language);
        if (job) {
            // Only credentials registered for a prefix that covers the address go with it.
            if (const KXAuthStore* credentials = job->linkCredentials(*link)) {
                e.ZOLSetString7W(ZOLENGINE_LINK_USER_NAME, id, credentials->username.c_str());
                e.ZOLSetString7W(ZOLENGINE_LINK_PASSWORD, id, credentials->password.c_str());
            } else {
                // An empty user name is sent explicitly to say that this link goes without
                // credentials.
                e.ZOLSetString7W(ZOLENGINE_LINK_USER_NAME, id, u"");
            }
        } else if (link->flags & EditorLinkStore_Main::kCredentials) {
            e.ZOLSetString7W(ZOLENGINE_LINK_USER_NAME, id, link->userName ? link->userName->c_str() : u"");
            e.ZOLSetString7W(ZOLENGINE_LINK_PASSWORD, id, link->password ? link->password->c_str() : u"");
        } else {
            e.ZOLSetString7W(ZOLENGINE_LINK_USER_NAME, id, u"");
        }
        if (link->linkType && equalNoCase(link->linkType->view(), u"html manifest"))
            e.ZOLSetString7W(ZOLENGINE_LINK_TYPE_TEXT, id, link->linkType->c_str());
        e.ZOLSetFlag6(ZOLENGINE_LINK_FLAGS, id, ZOLENGINE_LINKFLAG_CLEARED_ON_SUBMIT, 0);
    }
}

// Starts one round of link checking, or tells why not. It refuses while checker threads are still
// running, so rounds do not overlap.
std::int32_t startLinkCheckJob(QWidget* window, std::uint32_t flags) {
    const EngineEntryPoints& e = engine();
    if (e.ZOLGetInteger3EZ && e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) > 0) return kLinkCheckRunning;
    const std::int32_t job = e.ZOLGetNewHandle ? e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB) : -1;
    if (job < 0) return kLinkCheckNoHandle;
    // A job that never reaches the link checker is ours to free.
    const auto dropJob = [&e, job](std::int32_t answer) {
        if (e.ZOLFreeHandle) e.ZOLFreeHandle(job, 0);
        return answer;
    };
    if (checkedSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK) < 0)
        return dropJob(kLinkCheckKindRefused);
    // The flags belong to the job and are set before it is run.
    if (e.ZOLSetFlag) {
        if (flags & kLinkCheckBatchLinkFlag)
            e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_BATCH_LINK_CHECK, 1);
        if (flags & kLinkCheckBatchRun) e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_BATCH_RUN, 1);
    }
    std::int32_t mode = ZOLENGINE_LINKRUN_DEFAULT;
    if (flags & kLinkCheckFullRun) mode |= ZOLENGINE_LINKRUN_FULL;
    if (flags & kLinkCheckExtraRun) mode |= ZOLENGINE_LINKRUN_EXTRA;
    // Comes after the other options so that it removes only the default part: a full run without
    // the default keeps the full bit.
    if (flags & kLinkCheckNoDefaultRun) mode &= ~ZOLENGINE_LINKRUN_DEFAULT;
    // The job handle stays with the engine's link checking, which frees it when the round ends.
    const std::int32_t run = checkedRunJob(engineWindowHandle(window), heldConfigurationHandle(), job, mode);
    // Only a failed start frees the job here; after a successful one the handle must not be used
    // or freed by this side.
    return run < 0 ? dropJob(kLinkCheckRunFailed) : kLinkCheckStarted;
}

// ---- documents into jobs -------------------------------------------------------------------------------------------

void sendDocumentToEngine(const EditDocument* document, std::int32_t job, const fileinfoclass* owner) {
    // With the largest step the whole document goes over in one piece, so the empty callback is
    // never reached.
    sendDocumentToEngine(document, job, owner, std::numeric_limits<std::int32_t>::max(), {});
}

// False only when between asked to stop; the job then holds just the first part of the text and
// should not be run as if complete. A missing document or engine function gives true with no lines
// added.
bool sendDocumentToEngine(const EditDocument* document, std::int32_t job, const fileinfoclass* owner,
                          std::int32_t linesPerStep, const std::function<bool()>& between) {
    const EngineEntryPoints& e = engine();
    if (!e.ZOLSetInteger || !e.ZOLSetStringW) return true;
    e.ZOLSetInteger(job, ZOLENGINE_JOB_FRESH_INPUT, 0);
    if (owner) e.ZOLSetInteger(job, ZOLENGINE_JOB_LINE_BREAK, engineLineBreakCode());
    if (!document) return true;
    // A step of zero or less would never move line forward, and the loop below would not end.
    linesPerStep = std::max(linesPerStep, 1);
    // The line count is read again after each step: the lines stay as they are only while the caller keeps the
    // document read-only.
    for (std::int32_t line = 0; line < document->lineCount();) {
        // The sum is made in 64 bits because line plus a step near the largest 32-bit number would
        // overflow.
        const auto end =
            static_cast<std::int32_t>(std::min<std::int64_t>(document->lineCount(), std::int64_t{line} + linesPerStep));
        for (; line < end; ++line) appendJobLine(e, job, document->lineText(line));
        if (line < document->lineCount() && between && !between()) return false;
    }
    return true;
}
