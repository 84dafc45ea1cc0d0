// fileinfoextraclass.h - fileinfoextraclass, the HTTP request of a web document or a batch URL target, with what
// its response reported.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/strstorew.h"
#include "support/filestorew.h"

class AddNewFileTabParmClass;
class QObject;
class TUpdateCheckForm;

/// A user name and password given for a request.
/// TODO(web access): the credentials store of the batch job and the open-from-web dialog comes with the web
/// access.
class KXAuthStore {
public:
    StrStoreW userName;
    StrStoreW password;
    KXAuthStore() : userName(u""), password(u"") {}
};

/// The web request of a document.
/// TODO(web access): setEngineHttpInfo and the fetch itself come with the web access.
class fileinfoextraclass {
public:
    /// Bits of flags.
    static constexpr std::uint32_t kSendCredentials = 0x1;
    static constexpr std::uint32_t kRedirected = 0x2;
    static constexpr std::uint32_t kHttp10 = 0x4;
    static constexpr std::uint32_t kNoCookies = 0x8;
    /// transferMode: download into localPath.
    static constexpr std::int32_t kTransferToFile = 4;

    StrStoreW url;             ///< as the caller gave it, possibly with a fragment
    StrStoreW acceptLanguage;  ///< empty sends none
    StrStoreW referrer;
    std::unique_ptr<KXAuthStore> credentials;  ///< null when the request has none
    StrStoreW localPath;       ///< the file that receives the body of an open-from-web fetch
    StrStoreW requestUrl;      ///< url without its fragment
    StrStoreW location;        ///< the last redirect target
    std::unique_ptr<std::vector<std::uint8_t>> receiveStream;  ///< body of a batch download; null otherwise
    StrStoreW charset;
    std::int32_t state = 0;
    std::int32_t result = 0;   ///< 0 success, negative failure
    AddNewFileTabParmClass* tabParameters = nullptr;  ///< borrowed
    StrStoreW sslResponseMessage;
    const StrStoreW* agent = nullptr;      ///< an entry of the process-wide agent list; null sends none
    const StrStoreW* mediaType = nullptr;  ///< an entry of the process-wide media-type list; null when none
    std::unique_ptr<StrStoreW> postData;   ///< null means GET
    std::uint32_t flags = 0;
    FileStoreW headerLines;
    StrStoreW contentType;
    TUpdateCheckForm* progressWindow = nullptr;  ///< borrowed
    std::unique_ptr<QObject> client;             ///< the HTTP client of the last open-from-web fetch
    std::int32_t transferMode = 0;

    /// An empty request.
    fileinfoextraclass();
    ~fileinfoextraclass();
    fileinfoextraclass(const fileinfoextraclass&) = delete;
    fileinfoextraclass& operator=(const fileinfoextraclass&) = delete;

    /// The code page of the reply's charset; defaultCodePage when there is none or it is unknown.
    std::int32_t getCodePage(std::int32_t defaultCodePage) const;
    /// Forgets what the last reply said: the redirect flag and final address, content type, charset and media
    /// type.
    void resetResponse();
};
