// result.cpp - the result of a run: the report's values by identifier, link addresses and the exports.
#include "engine/result.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "engine/linkresolver.h"
#include "platform/base/fileurl.h"
#include "platform/base/uniquefd.h"
#include "support/kxurl.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <string_view>
#include <unordered_map>

namespace engine {
namespace {

// The named arrays, numbered by their place here.
enum Array : std::int32_t {
    kLinks, kLinkTypes, kLinkLines, kLinkCharacters, kLinkComments, kLinkFlags, kLinkIsLocal, kLinkLocalStatus,
    kLinkLocalStatusText, kLinkMediaType, kBaseHref, kTitle, kDescription, kArrayCount
};
constexpr std::array<std::u16string_view, kArrayCount> kArrayNames = {
    u"links", u"linkstypes", u"links_line", u"links_char", u"linkscomments", u"links_flags", u"links_islocal",
    u"links_statusint_loc", u"links_statusstring_loc", u"links_expmediatype", u"basehref", u"documenttitletext",
    u"metadesctext",
};

constexpr const char16_t* kTypeNames[] = {u"Error", u"Warning", u"Comment", u"Message"};

/// The type's name in the exports; empty for a type without one.
const char16_t* typeName(std::int32_t type) {
    const char16_t* name = messageTypeName(type);
    return name ? name : u"";
}

std::u16string xmlEscaped(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        default:
            // Control characters cannot appear in XML 1.0 text.
            out += (c < 0x20 && c != u'\t') ? u' ' : c;
        }
    }
    return out;
}

std::u16string csvField(std::u16string_view text) {
    std::u16string out = u"\"";
    for (const char16_t c : text) {
        if (c == u'"') out += u'"';
        out += (c == u'\r' || c == u'\n') ? u' ' : c;
    }
    return out + u'"';
}

bool parseUrl(KXURL& url, std::u16string_view text, const KXURL* base) {
    const std::u16string copy(text);
    return url.parse(copy.c_str(), base);
}

std::u16string serialized(const KXURL& url, flags_t flags = 0) {
    StrStoreW out;
    url.serialize(out, flags);
    return std::u16string(out.c_str(), out.length);
}

/// The scheme of a link text ("mailto" of "mailto:x"), or empty when the text is relative: a letter, then
/// letters, digits, "+", "-" or ".", then ":".
std::u16string_view schemeOf(std::u16string_view link) {
    const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (link.empty() || !isLetter(link[0])) return {};
    for (std::size_t i = 1; i < link.size(); ++i) {
        const char16_t c = link[i];
        if (c == u':') return link.substr(0, i);
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return {};
    }
    return {};
}

bool isSpecialSchemeName(std::u16string_view scheme) {
    for (const std::u16string_view special : {u"http", u"https", u"ftp", u"ws", u"wss", u"file", u"gopher"}) {
        if (asciiEqualNoCase(scheme, special)) return true;
    }
    return false;
}

/// Whether local files exist, each path looked at once. A path inside the base folder is looked up from the
/// folder's descriptor, so the kernel walks only the link's own segments rather than the whole absolute path for
/// every file; the answer is the same, since such a path has no "." or ".." segment and the folder is opened by
/// the lookup the joined path would take.
class LocalFileLookup {
public:
    explicit LocalFileLookup(const std::u16string& folder) : folderPath_(folder) {}

    /// path: the absolute path; inFolder: the same path relative to the folder, or empty when it is not inside.
    bool exists(const std::u16string& path, std::u16string_view inFolder) {
        const auto [it, added] = known_.try_emplace(path, false);
        if (added) it->second = look(path, inFolder);
        return it->second;
    }

private:
    bool look(const std::u16string& path, std::u16string_view inFolder) {
        struct stat info{};
        if (!inFolder.empty() && !folderOpened_) {
            folderOpened_ = true;
            folder_.reset(::open(utf16ToUtf8(folderPath_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        if (!inFolder.empty() && folder_.valid()) {
            return ::fstatat(folder_.get(), utf16ToUtf8(inFolder).c_str(), &info, 0) == 0;
        }
        return ::stat(utf16ToUtf8(path).c_str(), &info) == 0;
    }

    const std::u16string& folderPath_;
    UniqueFd folder_;
    bool folderOpened_ = false;
    std::unordered_map<std::u16string, bool> known_;
};

/// The document location as a URL: an address as it is, a POSIX path as its file URL.
bool locationUrl(KXURL& url, const std::u16string& location) {
    if (location.empty()) return false;
    if (location.front() == u'/') {
        std::u16string fileUrl;
        return fileUrlFromPath(fileUrl, location) == FileUrlStatus::kConverted && parseUrl(url, fileUrl, nullptr);
    }
    return parseUrl(url, location, nullptr) && isSpecialScheme(url);
}

/// Folds each repeat of a message (same type, ID and text) into its first occurrence, which counts the repeats
/// (15018) and asks for the note that explains the count. The list keeps the order of first occurrences. Whether
/// anything was folded.
bool foldRepeats(std::deque<CheckMessage>& messages) {
    struct Key {
        std::int32_t type;
        std::int32_t id;
        std::u16string_view text;  // views the message's shared text, which the kept message holds
        bool operator==(const Key& o) const { return type == o.type && id == o.id && text == o.text; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::u16string_view>()(k.text) ^ (static_cast<std::size_t>(k.id) * 31u + k.type);
        }
    };
    std::deque<CheckMessage> combined;
    std::unordered_map<Key, std::size_t, KeyHash> first;  // keys point into combined, whose elements never move
    bool folded = false;
    for (CheckMessage& m : messages) {
        combined.push_back(std::move(m));
        CheckMessage& added = combined.back();
        const auto [it, isNew] = first.try_emplace(Key{added.type, added.id, added.text.view()}, combined.size() - 1);
        if (isNew) continue;
        CheckMessage& kept = combined[it->second];
        ++kept.combined;
        kept.group |= ZOLENGINE_CODE_NOTE;
        combined.pop_back();
        folded = true;
    }
    messages = std::move(combined);
    return folded;
}

}  // namespace

const char16_t* messageTypeName(std::int32_t type) noexcept {
    return type >= ZOLENGINE_MESSAGE_ERROR && type <= ZOLENGINE_MESSAGE_MESSAGE ? kTypeNames[type - 1] : nullptr;
}

const char16_t* messageCodePrefix(std::int32_t code) noexcept {
    if (code < 0) return nullptr;
    // Accessibility first: a message of both groups is an accessibility checkpoint about style.
    if ((code & ZOLENGINE_GROUP_ACCESSIBILITY) != 0) return u"Accessibility";
    if ((code & ZOLENGINE_GROUP_STYLE) != 0) return u"Style";
    return u"";
}

Result::Result() noexcept : EngineObject(HandleKind::Result, resultValues()) {}

Result::~Result() = default;

void Result::adopt(CheckReport report, std::u16string documentLocation, bool combineSimilar) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
    documentLocation_ = std::move(documentLocation);
    std::deque<CheckMessage>().swap(everyMessage_);
    if (combineSimilar) {
        // The copies share their texts with the originals: keeping them aside costs the fixed part of each.
        std::deque<CheckMessage> every = report_.messages;
        if (foldRepeats(report_.messages)) everyMessage_.swap(every);
    }
    countMessagesLocked();
    values_.setInteger(ZOLENGINE_RESULT_STRUCTURE_LINE_COUNT, static_cast<std::int32_t>(report_.structure.size()));
    values_.setInteger(ZOLENGINE_RESULT_TAG_ROWS, static_cast<std::int32_t>(report_.tags.size()));
    values_.setFlagWord(ZOLENGINE_RESULT_DOCUMENT_FLAGS, report_.resultFlags);

    // Local links get their final status now: the editor never submits them to the link checker. The base is
    // worked out once; plain relative paths against a file base are joined to its folder, the other common forms
    // are resolved against it without a URL parse, and each file is looked at once however often the page links
    // to it.
    base_.current = false;
    const Base& base = this->base();
    const bool fileBase = base.url && std::u16string_view(base.url->scheme.c_str()) == u"file";
    std::u16string baseFolder;
    if (fileBase && pathFromFileUrl(baseFolder, serialized(*base.url, KXURL::kSerializeNoQuery |
                                                                          KXURL::kSerializeNoFragment))) {
        baseFolder.resize(baseFolder.rfind(u'/') + 1);
    }
    LocalFileLookup lookup(baseFolder);
    std::u16string absolute;
    std::unordered_map<std::u16string, std::u16string> filePaths;
    std::int32_t pageStatus = 0;  // of the links to the page's own file, once the first was looked at
    for (LinkEntry& link : report_.links) {
        std::u16string path;
        std::u16string_view inFolder;  // the path relative to baseFolder, when it was joined to it
        bool toPage = false;
        const std::u16string_view scheme = schemeOf(link.link);
        if (!scheme.empty() && !isSpecialSchemeName(scheme)) {
            link.flags |= ZOLENGINE_LINK_NO_ABSOLUTE_ADDRESS;  // mailto:, javascript:, data: ... have no address
            continue;
        }
        if (scheme.empty() && !fileBase) {
            continue;  // relative to a web address, or to nothing
        }
        if (!scheme.empty() && !asciiEqualNoCase(scheme, u"file")) {
            continue;  // a web address
        }
        // A query or fragment after a plain path names the same file ("part.htm#section").
        const std::u16string_view filePart =
            std::u16string_view(link.link).substr(0, std::u16string_view(link.link).find_first_of(u"?#"));
        if (scheme.empty() && !baseFolder.empty() && isPlainRelativePath(filePart)) {
            path = baseFolder;
            path += filePart;
            inFolder = filePart;
        } else {
            // A relative link resolved against the file base is a file URL; its query and fragment are cut off
            // with the conversion to a path.
            const bool resolved = scheme.empty() && base.resolver.resolve(link.link, absolute);
            if (!resolved) {
                KXURL url;
                if (!parseUrl(url, link.link, base.url.get()) || std::u16string_view(url.scheme.c_str()) != u"file") {
                    continue;
                }
                absolute = serialized(url, KXURL::kSerializeNoQuery | KXURL::kSerializeNoFragment);
            }
            // A resolved link that is a fragment or query alone ("#part", "?q") names the page's own file, whose
            // status is worked out for the first and taken for the rest.
            toPage = resolved && filePart.empty();
            if (toPage && pageStatus != 0) {
                link.flags |= ZOLENGINE_LINK_LOCAL;
                link.localStatus = pageStatus;
                continue;
            }
            // Links to one file convert once: the memo holds each file URL's path (empty when it has none). A
            // URL's path part holds no "?" or "#", so the file URL ends before the first.
            const std::u16string_view fileUrl =
                std::u16string_view(absolute).substr(0, std::u16string_view(absolute).find_first_of(u"?#"));
            const auto [known, added] = filePaths.try_emplace(std::u16string(fileUrl));
            if (added && !pathFromFileUrl(known->second, fileUrl)) known->second.clear();
            path = known->second;
        }
        link.flags |= ZOLENGINE_LINK_LOCAL;
        const bool found = !path.empty() && lookup.exists(path, inFolder);
        link.localStatus = found ? ZOLENGINE_LINK_GOOD : ZOLENGINE_LINK_BAD;
        if (toPage) pageStatus = link.localStatus;
    }
}

void Result::countMessagesLocked() {
    std::int32_t counts[5] = {};
    bool combined = false;
    for (const CheckMessage& m : report_.messages) {
        // A combined message counts every occurrence it stands for.
        if (m.type >= ZOLENGINE_MESSAGE_ERROR && m.type <= ZOLENGINE_MESSAGE_MESSAGE) counts[m.type] += 1 + m.combined;
        combined = combined || (m.group & ZOLENGINE_CODE_NOTE) != 0;
    }
    if (combined) {
        values_.setText(ZOLENGINE_RESULT_NOTE, kCombinedMessagesNote);
    } else {
        values_.eraseText(ZOLENGINE_RESULT_NOTE);
    }
    values_.setInteger(ZOLENGINE_RESULT_ERRORS, counts[ZOLENGINE_MESSAGE_ERROR]);
    values_.setInteger(ZOLENGINE_RESULT_WARNINGS, counts[ZOLENGINE_MESSAGE_WARNING]);
    values_.setInteger(ZOLENGINE_RESULT_COMMENTS, counts[ZOLENGINE_MESSAGE_COMMENT]);
    values_.setInteger(ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES, counts[ZOLENGINE_MESSAGE_MESSAGE]);
    values_.setInteger(ZOLENGINE_RESULT_MESSAGES, static_cast<std::int32_t>(report_.messages.size()));
}

const CheckMessage* Result::message(std::int32_t number) const {
    if (number < 1 || static_cast<std::size_t>(number) > report_.messages.size()) return nullptr;
    return &report_.messages[static_cast<std::size_t>(number) - 1];
}

const char16_t* Result::listTextLocked(std::int32_t id, std::int32_t index) {
    const auto inRange = [index](std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
    switch (id) {
    case ZOLENGINE_RESULT_MESSAGE_TEXT:
        return message(index) ? message(index)->text.c_str() : nullptr;
    case ZOLENGINE_RESULT_CATEGORY:
        return message(index) ? message(index)->category.c_str() : nullptr;
    case ZOLENGINE_RESULT_MATCH_TEXT:
        // Null unless the message has a text of its own for disabling: the message text then serves.
        return message(index) && message(index)->hasMatchText ? message(index)->matchText.c_str() : nullptr;
    case ZOLENGINE_RESULT_STRUCTURE_TEXT: {
        if (!inRange(report_.structure.size())) return nullptr;
        const StructureLine& line = report_.structure[static_cast<std::size_t>(index)];
        scratch_.assign(2 * static_cast<std::size_t>(line.depth), u' ');
        scratch_ += u'<';
        scratch_ += report_.elementNames[static_cast<std::size_t>(line.name)];
        scratch_ += u'>';
        return scratch_.c_str();
    }
    case ZOLENGINE_RESULT_TAG_NAME:
        return inRange(report_.tags.size()) ? report_.tags[static_cast<std::size_t>(index)].name.c_str() : nullptr;
    case ZOLENGINE_RESULT_XML_LINES:
    case ZOLENGINE_RESULT_CSV_LINES: {
        buildExportsLocked();
        const std::vector<std::u16string>& lines = id == ZOLENGINE_RESULT_XML_LINES ? xmlLines_ : csvLines_;
        return inRange(lines.size()) ? lines[static_cast<std::size_t>(index)].c_str() : nullptr;
    }
    default:
        return EngineObject::listTextLocked(id, index);
    }
}

std::int32_t Result::indexedIntegerLocked(std::int32_t id, std::int32_t index) {
    if (id >= ZOLENGINE_RESULT_MESSAGE_TYPE && id <= ZOLENGINE_RESULT_COMBINED && id != ZOLENGINE_RESULT_START_TAGS &&
        id != ZOLENGINE_RESULT_END_TAGS && id != ZOLENGINE_RESULT_ARRAY_LENGTH && id != ZOLENGINE_RESULT_TAG_USES &&
        id != ZOLENGINE_RESULT_STRUCTURE_LINE && id != ZOLENGINE_RESULT_STRUCTURE_CHARACTER &&
        id != ZOLENGINE_RESULT_QUOTE_COUNT) {
        const CheckMessage* m = message(index);
        if (!m) return -1;
        switch (id) {
        case ZOLENGINE_RESULT_MESSAGE_TYPE: return m->type;
        case ZOLENGINE_RESULT_MESSAGE_LINE: return m->line;
        case ZOLENGINE_RESULT_MESSAGE_CHARACTER: return m->character;
        case ZOLENGINE_RESULT_MESSAGE_SPAN: return m->span;
        case ZOLENGINE_RESULT_MESSAGE_GROUP: return m->group;
        case ZOLENGINE_RESULT_MESSAGE_ID: return m->id;
        case ZOLENGINE_RESULT_MAY_DISABLE: return m->mayDisable ? 1 : 0;
        case ZOLENGINE_RESULT_PROGRAM_FLAG: return m->programFlag;
        case ZOLENGINE_RESULT_SECOND_PROGRAM_FLAG: return m->secondProgramFlag;
        case ZOLENGINE_RESULT_COMBINED: return m->combined;
        default: return EngineObject::indexedIntegerLocked(id, index);
        }
    }
    const auto inRange = [index](std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
    const auto i = static_cast<std::size_t>(index);
    switch (id) {
    case ZOLENGINE_RESULT_START_TAGS: return inRange(report_.tags.size()) ? report_.tags[i].starts : -1;
    case ZOLENGINE_RESULT_END_TAGS: return inRange(report_.tags.size()) ? report_.tags[i].ends : -1;
    case ZOLENGINE_RESULT_TAG_USES: return inRange(report_.tags.size()) ? report_.tags[i].uses : -1;
    case ZOLENGINE_RESULT_STRUCTURE_LINE: return inRange(report_.structure.size()) ? report_.structure[i].line : -1;
    case ZOLENGINE_RESULT_STRUCTURE_CHARACTER:
        return inRange(report_.structure.size()) ? report_.structure[i].character : -1;
    case ZOLENGINE_RESULT_ARRAY_LENGTH: {
        switch (index) {
        case kBaseHref: return static_cast<std::int32_t>(report_.baseAddress.size());
        case kTitle: return static_cast<std::int32_t>(report_.title.size());
        case kDescription: return static_cast<std::int32_t>(report_.description.size());
        default: return index >= 0 && index < kArrayCount ? static_cast<std::int32_t>(report_.links.size()) : -1;
        }
    }
    default:
        return EngineObject::indexedIntegerLocked(id, index);
    }
}

std::int32_t Result::setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value) {
    if (id == ZOLENGINE_RESULT_MESSAGE_LINE) {
        if (index < 1 || static_cast<std::size_t>(index) > report_.messages.size()) return -1;
        report_.messages[static_cast<std::size_t>(index) - 1].line = value;
        exportsCurrent_ = false;
        return 0;
    }
    return EngineObject::setIndexedIntegerLocked(id, index, value);
}

std::int32_t Result::setIntegerLocked(std::int32_t id, std::int32_t value) {
    if (id == ZOLENGINE_RESULT_COMPACT && value == 1) {
        // Swapped with empty containers: clear() alone keeps a vector's capacity and a deque's spare blocks.
        std::deque<StructureLine>().swap(report_.structure);
        std::vector<std::u16string>().swap(report_.elementNames);
        std::vector<TagCount>().swap(report_.tags);
        std::deque<LinkEntry>().swap(report_.links);
        report_.linkTexts = TextBlocks();
        std::vector<std::u16string>().swap(xmlLines_);
        std::vector<std::u16string>().swap(csvLines_);
        exportsCurrent_ = false;
        std::u16string().swap(scratch_);
        std::deque<CheckMessage>().swap(everyMessage_);
        // A deque of messages keeps blocks as it grew.
        std::deque<CheckMessage> messages;
        for (CheckMessage& m : report_.messages) messages.push_back(std::move(m));
        report_.messages.swap(messages);
    }
    if (id == ZOLENGINE_RESULT_EVERY_MESSAGE && value == 1 && !everyMessage_.empty()) {
        report_.messages.swap(everyMessage_);
        std::deque<CheckMessage>().swap(everyMessage_);
        exportsCurrent_ = false;
        countMessagesLocked();
    }
    return EngineObject::setIntegerLocked(id, value);
}

std::int32_t Result::setTextLocked(std::int32_t id, std::u16string_view text) {
    if (id == ZOLENGINE_RESULT_BASE_ADDRESS) base_.current = false;
    return EngineObject::setTextLocked(id, text);
}

std::int32_t Result::namedIntegerLocked(std::int32_t id, std::u16string_view name) {
    if (id == ZOLENGINE_RESULT_ARRAY_BY_NAME) {
        for (std::int32_t i = 0; i < kArrayCount; ++i) {
            if (kArrayNames[static_cast<std::size_t>(i)] != name) continue;
            // The single-text arrays exist only when the document has the element.
            const bool absent = (i == kBaseHref && report_.baseAddress.empty()) ||
                                (i == kTitle && report_.title.empty()) ||
                                (i == kDescription && report_.description.empty());
            return absent ? -1 : i;
        }
        return -1;
    }
    return EngineObject::namedIntegerLocked(id, name);
}

const char16_t* Result::arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    if (id != ZOLENGINE_RESULT_ARRAY_TEXT || element < 0) return nullptr;
    const auto e = static_cast<std::size_t>(element);
    const auto single = [e](const std::vector<std::u16string>& values) -> const char16_t* {
        return e < values.size() ? values[e].c_str() : nullptr;
    };
    switch (array) {
    case kBaseHref: return single(report_.baseAddress);
    case kTitle: return single(report_.title);
    case kDescription: return single(report_.description);
    default: break;
    }
    if (e >= report_.links.size()) return nullptr;
    const LinkEntry& link = report_.links[e];
    switch (array) {
    case kLinks: return link.link;
    case kLinkTypes: return link.type;
    case kLinkComments: return u"";
    case kLinkLocalStatusText:
        if (link.localStatus == ZOLENGINE_LINK_GOOD) return u"OK";
        return link.localStatus == ZOLENGINE_LINK_BAD ? u"File not found" : u"";
    case kLinkMediaType: return link.mediaType;
    default: return nullptr;  // an array of integers
    }
}

std::int32_t Result::arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    if (id != ZOLENGINE_RESULT_ARRAY_INTEGER || element < 0) return -1;
    if (static_cast<std::size_t>(element) >= report_.links.size()) return -1;
    const LinkEntry& link = report_.links[static_cast<std::size_t>(element)];
    switch (array) {
    case kLinkLines: return link.line;
    case kLinkCharacters: return link.character;
    case kLinkFlags: return link.flags;
    case kLinkIsLocal: return (link.flags & ZOLENGINE_LINK_LOCAL) ? 1 : 0;
    case kLinkLocalStatus: return link.localStatus;
    default: return -1;  // an array of texts
    }
}

const Result::Base& Result::base() {
    if (base_.current) return base_;
    base_.why.clear();
    auto url = std::make_unique<KXURL>();
    if (findBase(*url, base_.why)) {
        base_.resolver = LinkResolver(*url);
        base_.url = std::move(url);
    } else {
        base_.resolver = LinkResolver();
        base_.url.reset();
    }
    base_.current = true;
    return base_;
}

bool Result::findBase(KXURL& base, std::u16string& why) const {
    const std::u16string* given = values_.text(ZOLENGINE_RESULT_BASE_ADDRESS);
    if (given && !given->empty()) {
        // A local document's base is its path, as the editor names it.
        if (given->front() == u'/' ? locationUrl(base, *given) : parseUrl(base, *given, nullptr)) return true;
        why = u"The base address \"" + *given + u"\" is not a valid address.";
        return false;
    }
    KXURL location;
    const bool haveLocation = locationUrl(location, documentLocation_);
    if (!report_.baseAddress.empty()) {
        if (parseUrl(base, report_.baseAddress.front(), haveLocation ? &location : nullptr)) return true;
        why = u"The document's base address \"" + report_.baseAddress.front() + u"\" is not valid.";
        return false;
    }
    if (haveLocation) {
        return parseUrl(base, serialized(location), nullptr);
    }
    why = u"The document has no address or file location (save it first), so relative links cannot be made "
          u"absolute.";
    return false;
}

bool Result::absoluteAddress(std::u16string_view link, std::u16string& out, std::u16string& why) {
    const Base& base = this->base();
    if (base.resolver.resolve(link, out)) return true;
    if (!base.url) why = base.why;
    KXURL target;
    if (!parseUrl(target, link, base.url.get())) {
        if (base.url) {
            why = u"\"" + std::u16string(link) + u"\" is not a valid address";
            if (target.error && target.error->hasError) {
                why += u": " + std::u16string(target.error->getErrorText().c_str());
            }
            why += u'.';
        }
        return false;
    }
    out = serialized(target);
    return true;
}

const char16_t* Result::textForLocked(std::int32_t id, std::u16string_view argument, std::u16string& buffer) {
    if (id != ZOLENGINE_RESULT_ABSOLUTE_ADDRESS) {
        return EngineObject::textForLocked(id, argument, buffer);
    }
    std::u16string why;
    if (!absoluteAddress(argument, buffer, why)) {
        values_.setText(ZOLENGINE_RESULT_WHY_NO_ABSOLUTE_ADDRESS, why);
        buffer.clear();
    }
    return buffer.c_str();
}

void Result::buildExportsLocked() {
    if (exportsCurrent_) return;
    xmlLines_.clear();
    csvLines_.clear();
    xmlLines_.push_back(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xmlLines_.push_back(u"<messages>");
    csvLines_.push_back(u"\"Type\",\"Line\",\"Character\",\"ID\",\"Category\",\"Message\"");
    for (const CheckMessage& m : report_.messages) {
        xmlLines_.push_back(u"  <message type=\"" + std::u16string(typeName(m.type)) + u"\" line=\"" +
                            decimalText(m.line) + u"\" character=\"" + decimalText(m.character) + u"\" id=\"" +
                            decimalText(m.id) + u"\" category=\"" + xmlEscaped(m.category.view()) + u"\">" +
                            xmlEscaped(m.text.view()) + u"</message>");
        csvLines_.push_back(csvField(typeName(m.type)) + u',' + decimalText(m.line) + u',' + decimalText(m.character) +
                            u',' + decimalText(m.id) + u',' + csvField(m.category.view()) + u',' +
                            csvField(m.text.view()));
    }
    xmlLines_.push_back(u"</messages>");
    exportsCurrent_ = true;
}

}  // namespace engine
