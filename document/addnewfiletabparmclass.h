// addnewfiletabparmclass.h - AddNewFileTabParmClass, what a caller asks of TZOLQEForm::AddNewFileTab: the strip,
// the path or web request, the encoding, the flags and the optional texts of a new document.
//
// Callers make the record (fields start as "nothing asked": no strip, no path, code page -1, no flags), fill what
// they need and hand it over. The record owns its two texts and a web request given with kOpenWebRequest; the
// path itself is borrowed and must outlive the call.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <memory>

class TabControl;
class fileinfoclass;
class fileinfoextraclass;

class AddNewFileTabParmClass {
public:
    /// Bits of flags.
    static constexpr std::uint32_t kCopy = 0x1;               ///< read the path's content into an untitled document
    static constexpr std::uint32_t kTreatAsHtml = 0x2;        ///< file type 1
    static constexpr std::uint32_t kAdoptPendingRequest = 0x4;
    static constexpr std::uint32_t kSkipTypeChecks = 0x8;
    static constexpr std::uint32_t kFetchHttpPaths = 0x10;    ///< "http:" and "https:" paths come from the web
    static constexpr std::uint32_t kOpenWebRequest = 0x20;    ///< webRequest is fetched
    static constexpr std::uint32_t kNoValidation = 0x40;
    static constexpr std::uint32_t kBrowserSource = 0x80;
    static constexpr std::uint32_t kNoPreview = 0x100;        ///< selection flag 0x4
    static constexpr std::uint32_t kNoSelect = 0x200;
    static constexpr std::uint32_t kNoRecentFile = 0x400;
    static constexpr std::uint32_t kCopySaved = 0x800;        ///< with kCopy: the document starts unmodified
    static constexpr std::uint32_t kQuiet = 0x1000;
    static constexpr std::uint32_t kPlaceholder = 0x2000;
    static constexpr std::uint32_t kNoFocus = 0x4000;
    static constexpr std::uint32_t kFromRecentList = 0x8000;
    static constexpr std::uint32_t kOneOfSeveral = 0x10000;
    static constexpr std::uint32_t kForceScript = 0x20000;    ///< file type 13

    /// Bit of validate.
    static constexpr std::uint32_t kValidateAfterOpening = 0x1;

    TabControl* tabControl = nullptr;          ///< null: the current strip
    const char16_t* path = nullptr;            ///< file path or URL; borrowed; null or empty: a new document
    std::unique_ptr<fileinfoextraclass> webRequest;  ///< with kOpenWebRequest; owned until AddNewFileTab takes it
    fileinfoclass** outDocument = nullptr;     ///< receives the new document as soon as it exists
    std::int32_t codePage = -1;                ///< -1: detect
    std::uint32_t flags = 0;
    std::unique_ptr<StrStoreW> ownedPath;      ///< a path text the record keeps alive (path may point into it)
    std::unique_ptr<StrStoreW> initialText;    ///< the content of a new document without a path
    std::int32_t fileType = 0;                 ///< a file type to force; 0 none
    std::int32_t filterIndex = 0;              ///< the open dialog's filter index; 0 none
    std::uint32_t validate = 0;

    AddNewFileTabParmClass();
    /// A record for path with flags; everything else as "nothing asked".
    AddNewFileTabParmClass(const char16_t* path, std::uint32_t flags);
    /// Frees the texts and a web request that was not taken.
    ~AddNewFileTabParmClass();
    AddNewFileTabParmClass(const AddNewFileTabParmClass&) = delete;
    AddNewFileTabParmClass& operator=(const AddNewFileTabParmClass&) = delete;

    /// Keeps a copy of text and points path at it.
    void setOwnedPath(const char16_t* text);
};
