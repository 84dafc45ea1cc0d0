// programinformation.h - the program-information block that Help > "Copy Program Info to Clipboard" puts on the
// clipboard: a plain record of what it names and the text built from it. Support staff read the labels, so their
// words and order stay as they are.
#pragma once

#include <optional>
#include <string>

/// Connection types as the block names them.
inline constexpr int kConnectionModem = 0;
inline constexpr int kConnectionLan = 1;
inline constexpr int kConnectionNone = 2;
inline constexpr int kConnectionUnknown = -1;

/// Everything the block names, gathered before it is written.
struct ProgramInfoRecord {
    std::u16string platformName;       ///< "Linux"
    std::u16string engineVersion;      ///< the engine's version text; empty when it gives none
    std::u16string configurationName;  ///< the loaded configuration's name; empty when none
    std::u16string date;               ///< today in the long date format
    std::u16string time;
    std::u16string taskDialogVersion;  ///< our task-dialog layer's version
    std::optional<std::u16string> spellCheckerVersion;  ///< none without a spell checker
    int connectionType = kConnectionUnknown;            ///< kConnection...
    std::u16string computerName;
    std::u16string osVersion;    ///< the kernel's version
    std::u16string servicePack;  ///< empty on this platform, which has none
    std::u16string osName;       ///< "Unknown" leaves the line out
    int pixelsPerInch = 96;
    std::u16string appDataFolder;
    std::u16string docFolder;
    std::u16string installFolder;
    std::u16string tempFolder;
    std::u16string messageWindowName;  ///< the msgwindow switch's caption, or the default one
    std::u16string browserSourceFile;
    bool updateReady = false;  ///< a downloaded update passed its signature test
    std::u16string updateFileName;
};

/// The block's text: one "LABEL: value" line each, LF line breaks, labels in their fixed order.
std::u16string programInformationText(const ProgramInfoRecord& record);

/// The word of a connection type: "LAN", "Modem", "None", else "Unknown".
const char16_t* connectionTypeName(int type) noexcept;

/// Fills the system part of record (computer name, operating system, connection type) from this system: the
/// host name, the product and the kernel, and the connection reported by the network-information backend (one
/// process-wide object, loaded on first use; kConnectionUnknown when there is none). Main thread only.
void readSystemInformation(ProgramInfoRecord& record);
