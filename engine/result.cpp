// result.cpp - the result of a run: the report's values by identifier, link addresses and the exports.
#include "engine/result.h"

#include "core/char16.h"
#include "platform/base/fileurl.h"
#include "support/kxurl.h"

#include <sys/stat.h>

#include <array>
#include <string_view>
#include <unordered_map>

namespace engine {
namespace {

constexpr std::int32_t kErrors = 6000;
constexpr std::int32_t kWarnings = 6001;
constexpr std::int32_t kMessages = 6003;
constexpr std::int32_t kStructureLines = 6004;
constexpr std::int32_t kTagRows = 6006;
constexpr std::int32_t kMessageTypeMessages = 6007;
constexpr std::int32_t kComments = 6008;
constexpr std::int32_t kResultFlags = 3002;
constexpr std::int32_t kBaseAddress = 9004;
constexpr std::int32_t kWhyNoAbsoluteAddress = 9006;
constexpr std::int32_t kMessageText = 12001;
constexpr std::int32_t kStructureText = 12002;
constexpr std::int32_t kTagName = 12003;
constexpr std::int32_t kCategory = 12004;
constexpr std::int32_t kMatchText = 12006;
constexpr std::int32_t kXmlLines = 12005;
constexpr std::int32_t kCsvLines = 12007;
constexpr std::int32_t kType = 15000;
constexpr std::int32_t kLine = 15001;
constexpr std::int32_t kCharacter = 15002;
constexpr std::int32_t kSpan = 15003;
constexpr std::int32_t kProgramFlag = 15005;
constexpr std::int32_t kStartTags = 15006;
constexpr std::int32_t kEndTags = 15007;
constexpr std::int32_t kArrayLength = 15008;
constexpr std::int32_t kUses = 15009;
constexpr std::int32_t kStructureLine = 15010;
constexpr std::int32_t kStructureCharacter = 15011;
constexpr std::int32_t kGroup = 15013;
constexpr std::int32_t kSecondProgramFlag = 15014;
constexpr std::int32_t kMessageId = 15015;
constexpr std::int32_t kMayDisable = 15017;
constexpr std::int32_t kCombined = 15018;
constexpr std::int32_t kArrayText = 20000;
constexpr std::int32_t kArrayByName = 23000;
constexpr std::int32_t kAbsoluteAddress = 42001;
constexpr std::int32_t kArrayInteger = 45000;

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

const char16_t* typeName(std::int32_t type) {
    return type >= 1 && type <= 4 ? kTypeNames[type - 1] : u"";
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

/// A relative path that names a file as written: segments of letters, digits, "-", "_" and "." with no "." or
/// ".." segment and no leading "/". Anything else (escapes, queries, dot segments) goes through the URL parser.
bool isPlainRelativePath(std::u16string_view link) {
    if (link.empty() || link.front() == u'/') return false;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i <= link.size(); ++i) {
        if (i == link.size() || link[i] == u'/') {
            const std::u16string_view segment = link.substr(segmentStart, i - segmentStart);
            if (segment.empty() || segment == u"." || segment == u"..") return false;
            segmentStart = i + 1;
            continue;
        }
        const char16_t c = link[i];
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_' || c == u'.';
        if (!plain) return false;
    }
    return true;
}

/// The document location as a URL: an address as it is, a POSIX path as its file URL.
bool locationUrl(KXURL& url, const std::u16string& location) {
    if (location.empty()) return false;
    if (location.front() == u'/') {
        std::u16string fileUrl;
        return fileUrlFromPath(fileUrl, location) == FileUrlStatus::kConverted && parseUrl(url, fileUrl, nullptr);
    }
    return parseUrl(url, location, nullptr) && isSpecialScheme(url);
}

}  // namespace

Result::Result() noexcept : EngineObject(HandleKind::Result, resultValues()) {}

void Result::adopt(CheckReport report, std::u16string documentLocation) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
    documentLocation_ = std::move(documentLocation);
    std::int32_t counts[5] = {};
    for (const CheckMessage& m : report_.messages) {
        if (m.type >= 1 && m.type <= 4) ++counts[m.type];
    }
    values_.setInteger(kErrors, counts[kTypeError]);
    values_.setInteger(kWarnings, counts[kTypeWarning]);
    values_.setInteger(kComments, counts[kTypeComment]);
    values_.setInteger(kMessageTypeMessages, counts[kTypeMessage]);
    values_.setInteger(kMessages, static_cast<std::int32_t>(report_.messages.size()));
    values_.setInteger(kStructureLines, static_cast<std::int32_t>(report_.structure.size()));
    values_.setInteger(kTagRows, static_cast<std::int32_t>(report_.tags.size()));
    values_.setFlagWord(kResultFlags, report_.resultFlags);

    // Local links get their final status now: the editor never submits them to the link checker. The base is
    // parsed once, plain relative paths against a file base are joined without a URL parse, and each file is
    // looked at once however often the page links to it.
    KXURL base;
    std::u16string why;
    const bool haveBase = baseUrl(base, why);
    const bool fileBase = haveBase && std::u16string_view(base.scheme.c_str()) == u"file";
    std::u16string baseFolder;
    if (fileBase && pathFromFileUrl(baseFolder, serialized(base, KXURL::kSerializeNoQuery | KXURL::kSerializeNoFragment))) {
        baseFolder.resize(baseFolder.rfind(u'/') + 1);
    }
    std::unordered_map<std::u16string, bool> exists;
    const auto fileExists = [&exists](const std::u16string& path) {
        return exists.try_emplace(path, [&path] {
                          struct stat info{};
                          return ::stat(utf16ToUtf8(path).c_str(), &info) == 0;
                      }()).first->second;
    };
    for (LinkEntry& link : report_.links) {
        std::u16string path;
        const std::u16string_view scheme = schemeOf(link.link);
        if (!scheme.empty() && !isSpecialSchemeName(scheme)) {
            link.flags |= kLinkNoAbsoluteAddress;  // mailto:, javascript:, data: ... have no address to check
            continue;
        }
        if (scheme.empty() && !fileBase) {
            continue;  // relative to a web address, or to nothing
        }
        if (!scheme.empty() && !asciiEqualNoCase(scheme, u"file")) {
            continue;  // a web address
        }
        if (scheme.empty() && !baseFolder.empty() && isPlainRelativePath(link.link)) {
            path = baseFolder + link.link;
        } else {
            KXURL url;
            if (!parseUrl(url, link.link, haveBase ? &base : nullptr) ||
                std::u16string_view(url.scheme.c_str()) != u"file") {
                continue;
            }
            if (!pathFromFileUrl(path, serialized(url, KXURL::kSerializeNoQuery | KXURL::kSerializeNoFragment))) {
                path.clear();
            }
        }
        link.flags |= kLinkLocal;
        const bool found = !path.empty() && fileExists(path);
        link.localStatus = found ? kLinkGood : kLinkBad;
        link.localStatusText = found ? u"OK" : u"File not found";
    }
}

const CheckMessage* Result::message(std::int32_t number) const {
    if (number < 1 || static_cast<std::size_t>(number) > report_.messages.size()) return nullptr;
    return &report_.messages[static_cast<std::size_t>(number) - 1];
}

const char16_t* Result::listTextLocked(std::int32_t id, std::int32_t index) {
    const auto inRange = [index](std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
    switch (id) {
    case kMessageText:
        return message(index) ? message(index)->text.c_str() : nullptr;
    case kCategory:
        return message(index) ? message(index)->category.c_str() : nullptr;
    case kMatchText:
        // Null unless the message has a text of its own for disabling: the message text then serves.
        return message(index) && message(index)->hasMatchText ? message(index)->matchText.c_str() : nullptr;
    case kStructureText: {
        if (!inRange(report_.structure.size())) return nullptr;
        const StructureLine& line = report_.structure[static_cast<std::size_t>(index)];
        scratch_.assign(2 * static_cast<std::size_t>(line.depth), u' ');
        scratch_ += u'<';
        scratch_ += report_.elementNames[static_cast<std::size_t>(line.name)];
        scratch_ += u'>';
        return scratch_.c_str();
    }
    case kTagName:
        return inRange(report_.tags.size()) ? report_.tags[static_cast<std::size_t>(index)].name.c_str() : nullptr;
    case kXmlLines:
    case kCsvLines: {
        buildExportsLocked();
        const std::vector<std::u16string>& lines = id == kXmlLines ? xmlLines_ : csvLines_;
        return inRange(lines.size()) ? lines[static_cast<std::size_t>(index)].c_str() : nullptr;
    }
    default:
        return EngineObject::listTextLocked(id, index);
    }
}

std::int32_t Result::indexedIntegerLocked(std::int32_t id, std::int32_t index) {
    if (id >= kType && id <= kCombined && id != kStartTags && id != kEndTags && id != kArrayLength &&
        id != kUses && id != kStructureLine && id != kStructureCharacter && id != 15016) {
        const CheckMessage* m = message(index);
        if (!m) return -1;
        switch (id) {
        case kType: return m->type;
        case kLine: return m->line;
        case kCharacter: return m->character;
        case kSpan: return m->span;
        case kGroup: return m->group;
        case kMessageId: return m->id;
        case kMayDisable: return m->mayDisable ? 1 : 0;
        case kProgramFlag: return m->programFlag;
        case kSecondProgramFlag: return m->secondProgramFlag;
        case kCombined: return 0;
        default: return EngineObject::indexedIntegerLocked(id, index);
        }
    }
    const auto inRange = [index](std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; };
    const auto i = static_cast<std::size_t>(index);
    switch (id) {
    case kStartTags: return inRange(report_.tags.size()) ? report_.tags[i].starts : -1;
    case kEndTags: return inRange(report_.tags.size()) ? report_.tags[i].ends : -1;
    case kUses: return inRange(report_.tags.size()) ? report_.tags[i].uses : -1;
    case kStructureLine: return inRange(report_.structure.size()) ? report_.structure[i].line : -1;
    case kStructureCharacter: return inRange(report_.structure.size()) ? report_.structure[i].character : -1;
    case kArrayLength: {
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
    if (id == kLine) {
        if (index < 1 || static_cast<std::size_t>(index) > report_.messages.size()) return -1;
        report_.messages[static_cast<std::size_t>(index) - 1].line = value;
        exportsCurrent_ = false;
        return 0;
    }
    return EngineObject::setIndexedIntegerLocked(id, index, value);
}

std::int32_t Result::namedIntegerLocked(std::int32_t id, std::u16string_view name) {
    if (id == kArrayByName) {
        for (std::int32_t i = 0; i < kArrayCount; ++i) {
            if (kArrayNames[static_cast<std::size_t>(i)] == name) return i;
        }
        return -1;
    }
    return EngineObject::namedIntegerLocked(id, name);
}

const char16_t* Result::arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    if (id != kArrayText || element < 0) return nullptr;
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
    case kLinks: return link.link.c_str();
    case kLinkTypes: return link.type;
    case kLinkComments: return link.comment;
    case kLinkLocalStatusText: return link.localStatusText;
    case kLinkMediaType: return link.mediaType.c_str();
    default: return nullptr;  // an array of integers
    }
}

std::int32_t Result::arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    if (id != kArrayInteger || element < 0 || static_cast<std::size_t>(element) >= report_.links.size()) return -1;
    const LinkEntry& link = report_.links[static_cast<std::size_t>(element)];
    switch (array) {
    case kLinkLines: return link.line;
    case kLinkCharacters: return link.character;
    case kLinkFlags: return link.flags;
    case kLinkIsLocal: return (link.flags & kLinkLocal) ? 1 : 0;
    case kLinkLocalStatus: return link.localStatus;
    default: return -1;  // an array of texts
    }
}

bool Result::baseUrl(KXURL& base, std::u16string& why) const {
    const std::u16string* given = values_.text(kBaseAddress);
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

bool Result::absoluteAddress(std::u16string_view link, std::u16string& out, std::u16string& why) const {
    KXURL base;
    const bool haveBase = baseUrl(base, why);
    KXURL target;
    if (!parseUrl(target, link, haveBase ? &base : nullptr)) {
        if (haveBase) {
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
    if (id != kAbsoluteAddress) {
        return EngineObject::textForLocked(id, argument, buffer);
    }
    std::u16string why;
    if (!absoluteAddress(argument, buffer, why)) {
        values_.setText(kWhyNoAbsoluteAddress, why);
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
                            decimalText(m.id) + u"\" category=\"" + xmlEscaped(m.category) + u"\">" +
                            xmlEscaped(m.text) + u"</message>");
        csvLines_.push_back(csvField(typeName(m.type)) + u',' + decimalText(m.line) + u',' + decimalText(m.character) +
                            u',' + decimalText(m.id) + u',' + csvField(m.category) + u',' + csvField(m.text));
    }
    xmlLines_.push_back(u"</messages>");
    exportsCurrent_ = true;
}

}  // namespace engine
