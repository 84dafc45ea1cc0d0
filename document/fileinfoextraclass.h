// fileinfoextraclass.h - fileinfoextraclass, the HTTP request of a web document or a batch URL target, with what
// its response reported, its two stored forms (the "<FIEC>" block of the older target-list text format and the
// "fiec" element of the XML one), and the process-wide lists of agents and media types that requests point at.
//
// Credentials: user names and passwords are plain text in memory and pass through the string scrambler in both
// stored forms. The scrambler is obfuscation with a per-user key, not encryption (core/strstorew.h); the forms
// keep it because saved target lists and other programs reading them rely on it. No code here puts a user name
// or password into a log, a progress line or an exception text.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/stringarraystorew.h"

class AddNewFileTabParmClass;
class HttpClient;
class KXNodeClassW;
class TUpdateCheckForm;

/// A user name and password given for a request, plain text in memory.
class KXAuthStore {
public:
    StrStoreW username;
    StrStoreW password;
    KXAuthStore() : username(u""), password(u"") {}
};

/// A process-wide list of texts that requests point at and never own (agentStrings, mediaTypeStrings). An
/// entry is found by its exact, case-sensitive text and appended when missing (the empty text too). Entries are
/// never removed while the program runs, so a pointer handed out stays valid until clear(), which only the main
/// window's teardown calls. The main thread and a batch run's control thread both look up and append: find,
/// count and clear take the list's lock.
class RequestStringList {
public:
    RequestStringList() = default;
    RequestStringList(const RequestStringList&) = delete;
    RequestStringList& operator=(const RequestStringList&) = delete;

    /// The entry equal to text, appended when there is none; null when appending fails.
    const StrStoreW* find(std::u16string_view text) noexcept;
    std::uint32_t count() const;
    /// Deletes every entry and frees the storage. Only when no request points into the list any more.
    void clear() noexcept;

private:
    mutable std::mutex lock_;
    StringArrayStoreW list_;
};

/// The user agents requests send.
RequestStringList& agentStrings();
/// The media types responses reported.
RequestStringList& mediaTypeStrings();
/// Empties both lists; the main window's teardown calls it when no document or target is left.
void clearRequestStringLists() noexcept;

/// The web request of a document or a batch URL target, and what its response reported.
class fileinfoextraclass {
public:
    /// Bits of flags; stored as "FLAGS".
    static constexpr std::uint32_t kSendCredentials = 0x1;
    static constexpr std::uint32_t kRedirected = 0x2;   ///< set by the redirect handler, cleared by resetResponse
    static constexpr std::uint32_t kHttp10 = 0x4;
    static constexpr std::uint32_t kNoCookies = 0x8;    ///< none sent from and none stored into the cookie store

    /// Bits of state: one fetch's life. The first three are set by the caller before the fetch starts.
    static constexpr std::int32_t kStateOpenInNewTab = 0x1;
    static constexpr std::int32_t kStateOpenWithParameters = 0x2;  ///< with the prepared tabParameters
    static constexpr std::int32_t kStateModalWait = 0x4;
    static constexpr std::int32_t kStateEnded = 0x8;
    static constexpr std::int32_t kStateCancelled = 0x10;
    static constexpr std::int32_t kStateRefusedBinary = 0x20;

    /// Bits of applyDefaults' which.
    static constexpr std::uint32_t kDefaultsAgent = 0x1;        ///< agent, accept-language, flags 4 and 8
    static constexpr std::uint32_t kDefaultsCredentials = 0x2;  ///< credentials and flags bit 1
    static constexpr std::uint32_t kDefaultsReferrer = 0x4;

    /// transferMode: download into localPath.
    static constexpr std::int32_t kTransferToFile = 4;

    StrStoreW url;             ///< as the caller gave it, possibly with a fragment
    StrStoreW acceptLanguage;  ///< empty sends none
    StrStoreW referrer;        ///< the page that led to this request; sent as Referer by batch requests
    std::unique_ptr<KXAuthStore> credentials;  ///< null when the request has none
    StrStoreW localPath;       ///< the file that receives the body of an open-from-web fetch
    StrStoreW requestUrl;      ///< url without its fragment: the address actually requested
    StrStoreW location;        ///< the last redirect target
    std::unique_ptr<std::vector<std::uint8_t>> receiveStream;  ///< body of a batch download; null otherwise
    StrStoreW charset;         ///< charset parameter of the response's Content-Type
    std::int32_t state = 0;    ///< kState bits
    std::int32_t result = 0;   ///< 0 success, negative failure
    AddNewFileTabParmClass* tabParameters = nullptr;  ///< borrowed; never freed here
    StrStoreW sslResponseMessage;
    /// An entry of agentStrings; null or an empty entry sends no User-Agent. A new request points at the first
    /// default agent.
    const StrStoreW* agent = nullptr;
    /// An entry of mediaTypeStrings: the response's Content-Type up to ";", trimmed; null when none.
    const StrStoreW* mediaType = nullptr;
    std::unique_ptr<StrStoreW> postData;   ///< null means GET; an empty text is a POST with an empty body
    std::uint32_t flags = 0;               ///< kSendCredentials ... kNoCookies
    /// The response's header lines in arrival order; null until the first arrives (most requests, such as
    /// those of a list read from a file, never get one, and a list of lines costs several blocks to make).
    std::unique_ptr<FileStoreW> headerLines;
    StrStoreW contentType;                 ///< the response's whole Content-Type value
    TUpdateCheckForm* progressWindow = nullptr;  ///< borrowed; null in batch runs
    /// The client of the current or last open-from-web fetch; it owns its send stream, while its receive stream
    /// belongs to the fetch that set it. Batch downloads use their pool's clients.
    std::unique_ptr<HttpClient> client;
    std::int32_t transferMode = 0;

    /// Empty texts, no credentials, stream, POST data or client; agent points at the first default agent.
    fileinfoextraclass();
    /// Frees the credentials, the client (its streams first), the receive stream, the POST data and the header
    /// lines; tabParameters and progressWindow are left alone.
    ~fileinfoextraclass();
    fileinfoextraclass(const fileinfoextraclass&) = delete;

    /// Copies url, acceptLanguage, referrer, credentials (a record of its own, or none), localPath, requestUrl,
    /// location, receiveStream (a copy of the bytes, or none), state, result, the agent and mediaType pointers,
    /// postData (a copy, or none), flags and contentType. Frees its own client; client and progressWindow
    /// become null. charset, headerLines, tabParameters and sslResponseMessage keep their values.
    fileinfoextraclass& operator=(const fileinfoextraclass& other);

    /// Takes request settings from from, or resets them when from is null. kDefaultsAgent: mediaType becomes
    /// null; from's agent pointer, acceptLanguage and flags bits 4 and 8, else the first default agent and an
    /// empty acceptLanguage. kDefaultsCredentials: a copy of from's credentials (none when it has none) and flags
    /// bit 1 set, else no credentials and bit 1 cleared. kDefaultsReferrer: from's location when from was
    /// redirected to a non-empty one, else from's url; without from, empty.
    void applyDefaults(const fileinfoextraclass* from, std::uint32_t which);
    /// Forgets what the last reply said: the redirect flag, location, requestUrl, contentType, charset and
    /// mediaType.
    void resetResponse();
    /// The code page of charset; defaultCodePage when there is none or it is unknown.
    std::int32_t getCodePage(std::int32_t defaultCodePage) const;
    /// The document kind of the response's media type when it names one (not 7); otherwise the file type of
    /// url's extension.
    int getDocumentKind() const;
    /// Cancels the running fetch: with a client, sets kStateCancelled and aborts the client, whose request-done
    /// event follows from the event loop. Nothing without a client.
    void abort();

    // What a response reported, recorded by the event handlers of the client that fetches the request (the
    // open-from-web fetch's, web/openfromweb.cpp, which also logs the exchange, and the batch downloads').
    /// A response header line: added to headerLines. Nothing for a null sender.
    void onHeaderData(HttpClient* sender);
    /// Adds line to headerLines, which it makes when there is none.
    void addHeaderLine(std::u16string_view line);
    /// The end of a response's headers: contentType, mediaType and charset from the client's Content-Type. The
    /// batch's own header-end handler adds the media-type check of followed links. Nothing for a null sender.
    void onHeaderEnd(HttpClient* sender);
    /// A redirect: kRedirected, location, and an empty receive stream and no headerLines, so that only the final
    /// response remains. Raises Exception "2012120759" for a null sender.
    void onRedirect(HttpClient* sender);

    /// Hands the response to an engine job before it runs: the charset and the content type when not empty,
    /// then each header line in order. Nothing without a bound engine or for a negative handle.
    void setEngineHttpInfo(std::int32_t jobHandle) const;

    /// A new request from the attributes of a "fiec" element; absent attributes keep the constructor's values.
    /// Null for a null node. Raises EOutOfMemoryError "fileinfoextraclass::LoadFromNode(): fiecptr is NULL" when
    /// the record cannot be made; Exception when the scrambler's key can be neither read nor made.
    static std::unique_ptr<fileinfoextraclass> LoadFromNode(const KXNodeClassW* node);
    /// Sets the attributes of a "fiec" element ("flags", "agent", "acceptlanguage", "password", "sendstream",
    /// "url", "username"), adding missing ones, and removes those whose value is not stored. Raises Exception
    /// when a credential is to be scrambled and the scrambler's key can be neither read nor made.
    void SaveToNode(KXNodeClassW& node) const;
};

/// Reads a "<FIEC>" block from lines, starting at index first (the line after "<FIEC>"; that line itself is
/// skipped too). Returns the new request and sets *next (may be null) to the index after "</FIEC>"; null, with
/// nothing left allocated and *next untouched, when the lines end first. Unknown keys are skipped, a repeated
/// key takes its last value, and a malformed number reads as its leading digits (0 for none). Raises Exception
/// when a scrambled credential needs the scrambler's key and it can be neither read nor made.
std::unique_ptr<fileinfoextraclass> readFIEC(const FileStoreW& lines, std::uint32_t first, std::uint32_t* next);
/// Appends request's "<FIEC>" block to lines. A line break inside a value is written as a space, since one
/// line of the block holds one key. Raises as SaveToNode.
void writeFIEC(const fileinfoextraclass& request, FileStoreW& lines);
