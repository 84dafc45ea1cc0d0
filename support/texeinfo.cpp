// texeinfo.cpp - version values of the running program and facts about the machine.
#include "support/texeinfo.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/folders.h"

#include "zolvane_version.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Initial value of the text fields. It stays visible in them when GetVersionInfoOfApp returns
// early, for instance because the program's path could not be resolved.
constexpr const char16_t* kUpdatedAtRunTime = u"Updated at run-time";
constexpr std::uint32_t kFileTypeApplication = 1;

// The version text's parts: "." and "," and spaces all separate, as the comma-text reading did.
std::vector<std::u16string> versionParts(const std::u16string& version) {
    std::vector<std::u16string> parts;
    std::u16string part;
    bool inPart = false;
    for (char16_t c : version) {
        if (c == u'.' || c == u',' || c == u' ') {
            // A space ends a part only when one is open, so "1, 2" gives "1" and "2", while "."
            // and "," always end one: "1..2" gives "1", "" and "2".
            if (inPart || c != u' ') parts.push_back(part);
            part.clear();
            inPart = false;
            continue;
        }
        part.push_back(c);
        inPart = true;
    }
    // A trailing separator adds no empty part: "1.2." gives two parts.
    if (inPart) parts.push_back(part);
    return parts;
}

// The whole text must be one integer that fits an int: "", "12a" and an overflowing number all
// throw EConvertError.
int toInt(const std::u16string& text) {
    const std::string a = utf16ToUtf8(text);
    int value = 0;
    const char* begin = a.data();
    // std::from_chars accepts no leading plus sign, so it is stepped over here.
    if (!a.empty() && a[0] == '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, a.data() + a.size(), value);
    if (a.empty() || ec != std::errc() || end != a.data() + a.size()) {
        throw EConvertError(u"'" + text + u"' is not a valid integer value");
    }
    return value;
}

// Returns an empty string when the path cannot be resolved. The buffer comes from realpath's own
// malloc, hence the free.
std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace

TExeInfo::TExeInfo(void*)
    : FCompanyName(kUpdatedAtRunTime), FFileDescription(kUpdatedAtRunTime), FFileVersion(kUpdatedAtRunTime),
      FInternalName(kUpdatedAtRunTime), FLegalCopyright(kUpdatedAtRunTime), FLegalTradeMark(kUpdatedAtRunTime),
      FOriginalFileName(kUpdatedAtRunTime), FProductName(kUpdatedAtRunTime), FProductVersion(kUpdatedAtRunTime),
      FComments(kUpdatedAtRunTime) {
    // During construction these virtual calls run TExeInfo's own versions, even when a derived
    // class overrides them.
    loadOwnVersionInfo();
    readComputerName(FComputerName);
}

TExeInfo::~TExeInfo() = default;

std::uint32_t TExeInfo::getComponentVersion() const { return (1u << 24) | (3u << 16) | (3u << 8) | 0u; }

void TExeInfo::loadOwnVersionInfo() { GetVersionInfoOfApp(programPath()); }

void TExeInfo::readComputerName(std::u16string& out) const {
    // Sized to the host-name limit: long host names are whole, not a failure.
    std::vector<char> name(static_cast<std::size_t>(HOST_NAME_MAX) + 1, '\0');
    // The call is told one byte less than the buffer holds, so the last byte stays zero and the
    // conversion below always finds an end.
    if (gethostname(name.data(), name.size() - 1) != 0) return;
    out = utf8ToUtf16(name.data());
}

void TExeInfo::GetOperatingSystem(std::u16string& out) const {
    utsname u{};
    if (uname(&u) != 0) {
        out = u"Unknown";
        return;
    }
    out = utf8ToUtf16(std::string(u.sysname) + " " + u.release);
}

void TExeInfo::GetVersionInfoOfApp(const std::u16string& fileName) {
    const std::string own = realPath(utf16ToUtf8(programPath()));
    // The test for an empty own path must come first: two paths that both fail to resolve would
    // otherwise compare equal and pass as the same file.
    if (own.empty() || realPath(utf16ToUtf8(fileName)) != own) return;
    FFileFlags = 0;
    FFileOS = 0;
    FFileType = kFileTypeApplication;
    struct stat st {};
    // The time stored is the file's last modification. A failed stat keeps the earlier value.
    if (stat(own.c_str(), &st) == 0) FFileCreation = fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    FCompanyName = zolversion::kCompanyName;
    FFileDescription = zolversion::kFileDescription;
    // Replaces a text given earlier through setFileVersion.
    FFileVersion = zolversion::kVersionText;
    FInternalName = zolversion::kInternalName;
    FLegalCopyright = zolversion::kLegalCopyright;
    FLegalTradeMark = zolversion::kLegalTradeMarks;
    FOriginalFileName = zolversion::kOriginalFileName;
    FProductName = zolversion::kProductName;
    FProductVersion = zolversion::kVersionText;
    FComments = zolversion::kComments;
}

std::u16string TExeInfo::ComputerName() const {
    // Starting from the name read in the constructor makes that the answer when the new read
    // fails.
    std::u16string name = FComputerName;
    readComputerName(name);
    return name;
}

std::u16string TExeInfo::OSName() const {
    if (FOsName) return *FOsName;
    std::u16string name;
    GetOperatingSystem(name);
    return name;
}

std::u16string TExeInfo::TempDir() const {
    if (FTempDir) return *FTempDir;
    const std::u16string folder = privateTempFolder();
    // An empty folder stays empty, since adding the slash would turn it into the root directory.
    return folder.empty() ? folder : folder + u"/";
}

std::u16string TExeInfo::MyDocumentsDir() const {
    if (FMyDocumentsDir) return *FMyDocumentsDir;
    const std::u16string folder = documentsFolder();
    if (folder.empty()) throw Exception(u"Could not find MyDocuments folder location.");
    return folder;
}

std::u16string TExeInfo::Version() const {
    const std::uint32_t v = getComponentVersion();
    std::u16string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) text.push_back(u'.');
        text += decimalText((v >> shift) & 0xFF);
    }
    return text;
}

int TExeInfo::splitVersionPart(int index) const {
    if (FFileVersion.empty()) return -1;
    const auto parts = versionParts(FFileVersion);
    // With "16.0.304" index 2 gives 304 and index 3 gives -1. An empty part between two dots does
    // exist, so it reaches toInt and throws.
    if (static_cast<std::size_t>(index) >= parts.size()) return -1;
    return toInt(parts[static_cast<std::size_t>(index)]);
}

int TExeInfo::FileVersionInt() const {
    if (FFileVersion.empty()) return -1;
    std::u16string joined;
    for (std::u16string part : versionParts(FFileVersion)) {
        if (part.size() < 2) part.insert(0, 2 - part.size(), u'0');
        joined += part.substr(0, 2);
    }
    return toInt(joined);
}
