// texeinfo.h - version values of the running program and facts about the machine it runs on.
//
// The version values come from constants the build generates (a program file on this platform has no version
// resource), so only the running program's own file has them. System facts are told truthfully for Linux:
// the operating-system name is the kernel's name and release, and there is no Windows or system folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/datetimeformat.h"

class TExeInfo {
public:
    /// Sets the version strings to "Updated at run-time", then loads the running program's version values
    /// and reads the computer name. The owner is not used; the creator deletes the object.
    explicit TExeInfo(void* owner = nullptr);
    virtual ~TExeInfo();
    TExeInfo(const TExeInfo&) = delete;
    TExeInfo& operator=(const TExeInfo&) = delete;

    /// This component's own version packed as four bytes, most significant first: 1.3.3.0.
    virtual std::uint32_t getComponentVersion() const;
    /// GetVersionInfoOfApp with the running program's file.
    virtual void loadOwnVersionInfo();
    /// The host name; out is left unchanged when it cannot be read.
    virtual void readComputerName(std::u16string& out) const;
    /// The running system's name and release ("Linux 6.1.0-13-amd64"); "Unknown" when it cannot be read.
    virtual void GetOperatingSystem(std::u16string& out) const;

    /// Fills the version values when fileName is the running program's file (after following links); any
    /// other file has none and leaves every field as it was.
    void GetVersionInfoOfApp(const std::u16string& fileName);

    const std::u16string& CompanyName() const { return FCompanyName; }
    const std::u16string& FileDescription() const { return FFileDescription; }
    const std::u16string& FileVersion() const { return FFileVersion; }
    const std::u16string& InternalName() const { return FInternalName; }
    const std::u16string& LegalCopyright() const { return FLegalCopyright; }
    const std::u16string& LegalTradeMark() const { return FLegalTradeMark; }
    const std::u16string& OriginalFileName() const { return FOriginalFileName; }
    const std::u16string& ProductName() const { return FProductName; }
    const std::u16string& ProductVersion() const { return FProductVersion; }
    const std::u16string& Comments() const { return FComments; }
    void setFileVersion(const std::u16string& v) { FFileVersion = v; }

    std::uint32_t FileFlags() const { return FFileFlags; }
    std::uint32_t FileOS() const { return FFileOS; }
    std::uint32_t FileType() const { return FFileType; }
    FileTime FileCreation() const { return FFileCreation; }

    // The system facts below are found out on every read until a value is set; from then on the getter answers
    // the value set, as it was given (an empty text included).

    /// Read from the system on every call.
    std::u16string ComputerName() const;
    std::u16string OSName() const;
    void setOSName(const std::u16string& v) { FOsName = v; }
    /// No Windows folder exists here: empty.
    std::u16string WindowsDir() const { return FWindowsDir.value_or(std::u16string()); }
    void setWindowsDir(const std::u16string& v) { FWindowsDir = v; }
    /// No system folder exists here: empty.
    std::u16string SystemDir() const { return FSystemDir.value_or(std::u16string()); }
    void setSystemDir(const std::u16string& v) { FSystemDir = v; }
    /// The private temporary folder with a trailing "/" as the platform gives a folder; empty when unavailable.
    std::u16string TempDir() const;
    void setTempDir(const std::u16string& v) { FTempDir = v; }
    /// The documents folder; raises Exception "Could not find MyDocuments folder location." when there is none
    /// and no value was set.
    std::u16string MyDocumentsDir() const;
    void setMyDocumentsDir(const std::u16string& v) { FMyDocumentsDir = v; }

    /// getComponentVersion as four decimal numbers joined by ".".
    std::u16string Version() const;

    /// The first to fourth dot-separated number of FileVersion; -1 when it is empty or has fewer numbers. Raises
    /// EConvertError for one that is not a number.
    int MajorVersion() const { return splitVersionPart(0); }
    int MinorVersion() const { return splitVersionPart(1); }
    int ReleaseNumber() const { return splitVersionPart(2); }
    int BuildNumber() const { return splitVersionPart(3); }
    /// The parts of FileVersion, each made exactly two characters ("0" in front, or cut), joined and read as
    /// an integer: 16.0.304.0 gives 16003000. -1 for an empty version.
    int FileVersionInt() const;

private:
    int splitVersionPart(int index) const;

    std::u16string FCompanyName, FFileDescription, FFileVersion, FInternalName, FLegalCopyright, FLegalTradeMark,
        FOriginalFileName, FProductName, FProductVersion, FComments;
    std::u16string FComputerName;
    std::optional<std::u16string> FOsName, FWindowsDir, FSystemDir, FTempDir, FMyDocumentsDir;  ///< set values
    std::uint32_t FFileFlags = 0;
    std::uint32_t FFileOS = 0;
    std::uint32_t FFileType = 0;
    FileTime FFileCreation{};
};
