// fileinfoextraclass.cpp - fileinfoextraclass, the HTTP request of a web document or a batch URL target, its
// "<FIEC>" block and "fiec" element, and the process-wide agent and media-type lists.
#include "document/fileinfoextraclass.h"

#include "core/char16.h"
#include "core/charsets.h"
#include "core/exception.h"
#include "core/numbercheck.h"
#include "document/filetypes.h"
#include "engine/include/zolengine_ids.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "program/enginebinding.h"
#include "program/programlinks.h"
#include "support/kxnodeclassw.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr std::u16string_view kBlockStart = u"<FIEC>";
constexpr std::u16string_view kBlockEnd = u"</FIEC>";
constexpr std::u16string_view kKeyVersion = u"VERSION=";
constexpr std::u16string_view kKeyAgent = u"AGENT=";
constexpr std::u16string_view kKeySendStream = u"SENDSTREAM=";
constexpr std::u16string_view kKeyAcceptLanguage = u"ACCEPTLANGUAGE=";
constexpr std::u16string_view kKeyFlags = u"FLAGS=";
constexpr std::u16string_view kKeyPassword = u"PASSWORD=";
constexpr std::u16string_view kKeyUrl = u"URL=";
constexpr std::u16string_view kKeyUserName = u"USERNAME=";
/// The block's version: from it on, the credentials are scrambled.
constexpr int kScrambledVersion = 2;
/// The stored POST data that means a GET request.
constexpr std::u16string_view kNoPostData = u"(none)";

/// Whether the agent is stored: set, not empty, and of another length than the first default agent or
/// another text ignoring case.
bool agentIsStored(const StrStoreW* agent) {
    if (!agent || agent->isEmpty()) return false;
    const std::u16string_view text = agent->view();
    const std::u16string_view standard = defaultUserAgent(/*withVersion=*/true);
    if (text.size() != standard.size()) return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (char16ToLower(text[i]) != char16ToLower(standard[i])) return true;
    }
    return false;
}

const StrStoreW* firstDefaultAgent() noexcept { return agentStrings().find(defaultUserAgent(/*withVersion=*/true)); }

/// Sets the user name or password of request from a stored value. A value equal to the current one (the empty
/// one when the request has no credentials) changes nothing, so an empty value makes no record.
void setCredential(fileinfoextraclass& request, StrStoreW KXAuthStore::*field, std::u16string_view stored,
                   bool scrambled) {
    StrStoreW value(stored);
    if (scrambled) value.unscrambleString(value);
    const std::u16string_view current =
        request.credentials ? (request.credentials.get()->*field).view() : std::u16string_view();
    if (value.view() == current) return;
    if (!request.credentials) request.credentials = std::make_unique<KXAuthStore>();
    request.credentials.get()->*field = value;
}

void setPostData(fileinfoextraclass& request, std::u16string_view value) {
    if (value == kNoPostData) {
        request.postData.reset();
    } else {
        request.postData = std::make_unique<StrStoreW>(value);
    }
}

/// The leading decimal digits of text (after HTML space), text after them allowed; 0 without digits, and
/// UINT32_MAX for a longer run.
std::uint32_t readUnsigned(const char16_t* text) {
    std::uint32_t value = 0;
    const char16_t* end = nullptr;
    parseUnsignedInt(&value, text, nullptr, &end);
    return value;
}

std::u16string scrambled(const StrStoreW& text) {
    StrStoreW out;
    text.scrambleString(out);
    return out.toU16String();
}

/// Appends one "KEY=value" line; a line break in the value becomes a space, so that a value can neither end the
/// block nor add a key of its own. The line is put together on the stack (a long one in a string of its own),
/// made in one block with its text (one allocation a line, not a string and its buffer) and pushed as it is: it
/// holds no break to split at. Only an open last line, which the text would continue, takes the store's general
/// way.
void addLine(FileStoreW& lines, std::u16string_view key, std::u16string_view value) {
    const std::size_t n = key.size() + value.size();
    char16_t small[256];
    std::u16string large;
    char16_t* text = small;
    if (n > std::size(small)) {
        large.resize(n);
        text = large.data();
    }
    char16_t* out = std::copy(key.begin(), key.end(), text);
    std::transform(value.begin(), value.end(), out, [](char16_t c) { return c == u'\r' || c == u'\n' ? u' ' : c; });
    std::unique_ptr<StrStoreW> line(StrStoreW::newWithInlineText(std::u16string_view(text, n)));
    if (lines.numbers[FileStoreW::kLastLineOpen] == 1) {
        StrStoreW* owned = line.release();  // addText owns it from here on
        lines.addText(owned, 0);
        return;
    }
    lines.push(line.get());  // may throw: the line is still ours and freed on unwind
    line.release();
}

/// Sets text to value, the end of a line (its terminator follows it), without a temporary string, so that a
/// short value reuses text's buffer.
void assign(StrStoreW& text, std::u16string_view value) {
    text.setStringAndStringLength(value.data(), static_cast<int>(value.size()));
}

/// Sets attribute name of node to value, or removes it (every copy) when store is false.
void storeAttribute(KXNodeClassW& node, const char16_t* name, bool store, const std::u16string& value) {
    if (store) {
        node.setAttributeValue(name, value.c_str(), KXNodeClassW::kAttrAddMissing);
        return;
    }
    while (node.removeAttribute(name)) {
    }
}

}  // namespace

// ---- the process-wide lists ----------------------------------------------------------------------------------

const StrStoreW* RequestStringList::find(std::u16string_view text) noexcept {
    const std::lock_guard guard(lock_);
    for (const StringArrayStoreObject* entry : list_) {
        // memcmp: the character traits' compare goes unit by unit, and every request read looks its agent up.
        const std::u16string_view stored = entry->text.view();
        if (stored.size() == text.size() &&
            (text.empty() || std::memcmp(stored.data(), text.data(), text.size() * sizeof(char16_t)) == 0)) {
            return &entry->text;
        }
    }
    try {
        auto entry = std::make_unique<StringArrayStoreObject>(StrStoreW(text));
        list_.addPointer(entry.get());  // may throw: entry is still ours and freed on unwind
        return &entry.release()->text;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const Exception&) {
        return nullptr;  // EOutOfMemoryError of the text or the list
    }
}

std::uint32_t RequestStringList::count() const {
    const std::lock_guard guard(lock_);
    return list_.count();
}

void RequestStringList::clear() noexcept {
    const std::lock_guard guard(lock_);
    list_.deleteAllItems();
    try {
        list_.shrinkArrayLength();
    } catch (const Exception&) {
        // The block stays allocated: the list is empty all the same.
    }
}

RequestStringList& agentStrings() {
    static RequestStringList list;
    return list;
}

RequestStringList& mediaTypeStrings() {
    static RequestStringList list;
    return list;
}

void clearRequestStringLists() noexcept {
    agentStrings().clear();
    mediaTypeStrings().clear();
}

// ---- the record --------------------------------------------------------------------------------------------------

fileinfoextraclass::fileinfoextraclass()
    : url(u""), acceptLanguage(u""), referrer(u""), localPath(u""), requestUrl(u""), location(u""), charset(u""),
      sslResponseMessage(u""), agent(firstDefaultAgent()), contentType(u"") {}

fileinfoextraclass::~fileinfoextraclass() {
    credentials.reset();
    if (client) {
        client->setSendStream(nullptr);
        client->setRcvdStream(nullptr);
        client.reset();
    }
}

fileinfoextraclass& fileinfoextraclass::operator=(const fileinfoextraclass& other) {
    if (this == &other) return *this;
    url = other.url;
    acceptLanguage = other.acceptLanguage;
    referrer = other.referrer;
    credentials = other.credentials ? std::make_unique<KXAuthStore>(*other.credentials) : nullptr;
    localPath = other.localPath;
    requestUrl = other.requestUrl;
    location = other.location;
    receiveStream = other.receiveStream ? std::make_unique<std::vector<std::uint8_t>>(*other.receiveStream) : nullptr;
    state = other.state;
    result = other.result;
    agent = other.agent;
    mediaType = other.mediaType;
    postData = other.postData ? std::make_unique<StrStoreW>(*other.postData) : nullptr;
    flags = other.flags;
    contentType = other.contentType;
    if (client) {
        client->setSendStream(nullptr);
        client->setRcvdStream(nullptr);
        client.reset();
    }
    progressWindow = nullptr;
    return *this;
}

void fileinfoextraclass::applyDefaults(const fileinfoextraclass* from, std::uint32_t which) {
    if (which & kDefaultsAgent) {
        mediaType = nullptr;
        if (from) {
            agent = from->agent;
            acceptLanguage = from->acceptLanguage;
            constexpr std::uint32_t kCopied = kHttp10 | kNoCookies;
            flags = (flags & ~kCopied) | (from->flags & kCopied);
        } else {
            agent = firstDefaultAgent();
            acceptLanguage.setString(u"");
        }
    }
    if (which & kDefaultsCredentials) {
        if (from) {
            credentials = from->credentials ? std::make_unique<KXAuthStore>(*from->credentials) : nullptr;
            flags |= kSendCredentials;
        } else {
            credentials.reset();
            flags &= ~kSendCredentials;
        }
    }
    if (which & kDefaultsReferrer) {
        if (!from) {
            referrer.setString(u"");
        } else if ((from->flags & kRedirected) && !from->location.isEmpty()) {
            referrer = from->location;
        } else {
            referrer = from->url;
        }
    }
}

void fileinfoextraclass::abort() {
    if (!client) return;
    state |= kStateCancelled;
    client->abort();
}

void fileinfoextraclass::resetResponse() {
    flags &= ~kRedirected;
    location.setString(u"");
    requestUrl.setString(u"");
    contentType.setString(u"");
    charset.setString(u"");
    mediaType = nullptr;
}

std::int32_t fileinfoextraclass::getCodePage(std::int32_t defaultCodePage) const {
    if (charset.length == 0) return defaultCodePage;
    const int codePage = getCodePageFromCharset(charset.c_str());
    return codePage >= 0 ? codePage : defaultCodePage;
}

int fileinfoextraclass::getDocumentKind() const {
    if (mediaType && !mediaType->isEmpty()) {
        const int kind = docKindFromContentType(mediaType->c_str());
        if (kind != kDocKindOther) return kind;
    }
    return fileTypeForFileName(url.c_str(), nullptr, kFileNameWebAddress);
}

void fileinfoextraclass::onHeaderData(HttpClient* sender) {
    if (!sender) return;
    addHeaderLine(sender->lastResponse());
}

void fileinfoextraclass::addHeaderLine(std::u16string_view line) {
    if (!headerLines) headerLines = std::make_unique<FileStoreW>();
    headerLines->addTextCopy(line, 0);
}

void fileinfoextraclass::onHeaderEnd(HttpClient* sender) {
    if (!sender) return;
    contentType.setString(sender->contentType().c_str());
    StrStoreW media(sender->contentType().substr(0, sender->contentType().find(u';')).c_str());
    media.trim();
    mediaType = mediaTypeStrings().find(media.view());
    charset.getCharsetFromContentType(contentType.c_str());
}

void fileinfoextraclass::onRedirect(HttpClient* sender) {
    if (!sender) throw Exception(u"2012120759");
    flags |= kRedirected;
    location.setString(sender->location().c_str());
    if (ByteStream* stream = sender->rcvdStream()) stream->clear();
    headerLines.reset();
}

void fileinfoextraclass::setEngineHttpInfo(std::int32_t jobHandle) const {
    const auto setText = engineEntryPoints().ZOLSetStringW;
    if (!setText || jobHandle < 0) return;
    if (!charset.isEmpty()) setText(jobHandle, ZOLENGINE_JOB_RESPONSE_CHARSET, charset.c_str());
    if (!contentType.isEmpty()) setText(jobHandle, ZOLENGINE_JOB_RESPONSE_CONTENT_TYPE, contentType.c_str());
    if (!headerLines) return;
    for (const StrStoreW* line : *headerLines) setText(jobHandle, ZOLENGINE_JOB_APPEND_HEADER_LINE, line->c_str());
}

// ---- the "fiec" element ----------------------------------------------------------------------------------------

std::unique_ptr<fileinfoextraclass> fileinfoextraclass::LoadFromNode(const KXNodeClassW* node) {
    if (!node) return nullptr;
    std::unique_ptr<fileinfoextraclass> request(new (std::nothrow) fileinfoextraclass());
    if (!request) throw EOutOfMemoryError(u"fileinfoextraclass::LoadFromNode(): fiecptr is NULL");
    if (const char16_t* value = node->getAttributeValue(u"agent")) request->agent = agentStrings().find(value);
    if (const char16_t* value = node->getAttributeValue(u"acceptlanguage")) request->acceptLanguage.setString(value);
    if (const char16_t* value = node->getAttributeValue(u"flags")) request->flags = readUnsigned(value);
    if (const char16_t* value = node->getAttributeValue(u"password")) {
        setCredential(*request, &KXAuthStore::password, value, /*scrambled=*/true);
    }
    if (const char16_t* value = node->getAttributeValue(u"sendstream")) setPostData(*request, value);
    if (const char16_t* value = node->getAttributeValue(u"url")) request->url.setString(value);
    if (const char16_t* value = node->getAttributeValue(u"username")) {
        setCredential(*request, &KXAuthStore::username, value, /*scrambled=*/true);
    }
    return request;
}

void fileinfoextraclass::SaveToNode(KXNodeClassW& node) const {
    const bool hasPassword = (flags & kSendCredentials) && credentials && !credentials->password.isEmpty();
    const bool hasUserName = credentials && !credentials->username.isEmpty();
    storeAttribute(node, u"flags", true, decimalText(flags));
    storeAttribute(node, u"agent", agentIsStored(agent), agentIsStored(agent) ? agent->toU16String() : u"");
    storeAttribute(node, u"acceptlanguage", !acceptLanguage.isEmpty(), acceptLanguage.toU16String());
    storeAttribute(node, u"password", hasPassword, hasPassword ? scrambled(credentials->password) : u"");
    storeAttribute(node, u"sendstream", postData != nullptr, postData ? postData->toU16String() : u"");
    storeAttribute(node, u"url", !url.isEmpty(), url.toU16String());
    storeAttribute(node, u"username", hasUserName, hasUserName ? scrambled(credentials->username) : u"");
}

// ---- the "<FIEC>" block ----------------------------------------------------------------------------------------

std::unique_ptr<fileinfoextraclass> readFIEC(const FileStoreW& lines, std::uint32_t first, std::uint32_t* next) {
    auto request = std::make_unique<fileinfoextraclass>();
    int version = -1;
    for (std::uint32_t i = first; i < lines.inarray; ++i) {
        const StrStoreW* line = lines[i];
        if (!line) continue;
        const std::u16string_view text = line->view();
        // Each key ends with the line's first "=", so what follows the key is the value.
        const auto valueOf = [&](std::u16string_view key) { return text.substr(key.size()); };
        if (text.starts_with(kBlockEnd)) {
            if (next) *next = i + 1;
            return request;
        }
        if (text.starts_with(kKeyVersion)) {
            version = getIntAndEnd(line->c_str() + kKeyVersion.size(), nullptr);
        } else if (text.starts_with(kKeyAcceptLanguage)) {
            assign(request->acceptLanguage, valueOf(kKeyAcceptLanguage));
        } else if (text.starts_with(kKeyAgent)) {
            request->agent = agentStrings().find(valueOf(kKeyAgent));
        } else if (text.starts_with(kKeyFlags)) {
            request->flags = readUnsigned(line->c_str() + kKeyFlags.size());
        } else if (text.starts_with(kKeyPassword)) {
            setCredential(*request, &KXAuthStore::password, valueOf(kKeyPassword), version >= kScrambledVersion);
        } else if (text.starts_with(kKeyUrl)) {
            assign(request->url, valueOf(kKeyUrl));
        } else if (text.starts_with(kKeyUserName)) {
            setCredential(*request, &KXAuthStore::username, valueOf(kKeyUserName), version >= kScrambledVersion);
        } else if (text.starts_with(kKeySendStream)) {
            setPostData(*request, valueOf(kKeySendStream));
        }
    }
    return nullptr;  // no "</FIEC>": the record goes with request
}

void writeFIEC(const fileinfoextraclass& request, FileStoreW& lines) {
    addLine(lines, kBlockStart, {});
    addLine(lines, kKeyVersion, u"2");
    if (agentIsStored(request.agent)) addLine(lines, kKeyAgent, request.agent->view());
    if (request.postData) addLine(lines, kKeySendStream, request.postData->view());
    if (!request.acceptLanguage.isEmpty()) addLine(lines, kKeyAcceptLanguage, request.acceptLanguage.view());
    addLine(lines, kKeyFlags, decimalText(request.flags));
    const KXAuthStore* credentials = request.credentials.get();
    if ((request.flags & fileinfoextraclass::kSendCredentials) && credentials && !credentials->password.isEmpty()) {
        addLine(lines, kKeyPassword, scrambled(credentials->password));
    }
    if (!request.url.isEmpty()) addLine(lines, kKeyUrl, request.url.view());
    if (credentials && !credentials->username.isEmpty()) {
        addLine(lines, kKeyUserName, scrambled(credentials->username));
    }
    addLine(lines, kBlockEnd, {});
}
