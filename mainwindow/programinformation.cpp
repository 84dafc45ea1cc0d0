// programinformation.cpp - the program-information block and the system facts it names.
#include "mainwindow/programinformation.h"

#include "platform/ui/qtstrings.h"

#include "zolvane_version.h"

#include <QNetworkInformation>
#include <QSysInfo>

namespace {

// Gathers system facts into a ProgramInfoRecord and writes such a record out as labelled text.
// readSystemInformation fills the host, operating system and connection fields and leaves the
// others to its caller; programInformationText then turns the whole record into lines without
// asking the system anything. The connection travels as a number, chosen by currentConnectionType
// and turned into a word by connectionTypeName.
void line(std::u16string& text, const char16_t* label, const std::u16string& value) {
    text += label;
    text += value;
    text += u'\n';
}

/// The connection reported by the network-information backend, loaded once for the process.
int currentConnectionType() {
    // The static keeps the first result, a failure included: without a backend, later calls answer
    // kConnectionUnknown and do not try again.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    if (!info) return kConnectionUnknown;
    // Being offline is tested before the medium, so a disconnected machine reads "None" whatever
    // medium is named. A backend without this feature skips the test.
    if (info->supports(QNetworkInformation::Feature::Reachability) &&
        info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return kConnectionNone;
    if (!info->supports(QNetworkInformation::Feature::TransportMedium)) return kConnectionUnknown;
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
    case QNetworkInformation::TransportMedium::WiFi:
    case QNetworkInformation::TransportMedium::Bluetooth:
        return kConnectionLan;
    case QNetworkInformation::TransportMedium::Cellular:
        return kConnectionModem;
    default:
        return kConnectionUnknown;
    }
}

}  // namespace

const char16_t* connectionTypeName(int type) noexcept {
    switch (type) {
    case kConnectionLan: return u"LAN";
    case kConnectionModem: return u"Modem";
    case kConnectionNone: return u"None";
    default: return u"Unknown";
    }
}

std::u16string programInformationText(const ProgramInfoRecord& r) {
    std::u16string text;
    line(text, u"PROGRAM NAME: ", zolversion::kProductName);
    // The empty u"" in front makes the joined literal a char16_t one, as line() needs.
    line(text, u"VERSIONSTRING: ", u"" ZOLVANE_VERSION_SHORT);
    line(text, u"VERSIONINTERNALSTRING: ", zolversion::kReleaseText);
    text += u"PLATFORM: " + r.platformName;
    text += u"\nDLLVERSIONSTRING: " + r.engineVersion + u"\n";
    line(text, u"ZOLCFGVERSION: ", r.configurationName);
    line(text, u"DATE: ", r.date);
    line(text, u"TIME: ", r.time);
    line(text, u"EUREKALOG: ", u"NO");
    text += u"PORTABLE MODE: NOT AVAILABLE\n";
    line(text, u"TAdvTaskDialog: v", r.taskDialogVersion);
    // The test is for presence: a version that is present but empty still gets its line.
    if (r.spellCheckerVersion) line(text, u"Addict: v", *r.spellCheckerVersion);
    line(text, u"WebConnectionType: ", connectionTypeName(r.connectionType));
    line(text, u"ComputerName: ", r.computerName);
    // Kernel version "6.1" with no service pack gives "OSVersion: 6.1"; with pack "X" it would be
    // "6.1 w/X".
    line(text, u"OSVersion: ", r.servicePack.empty() ? r.osVersion : r.osVersion + u" w/" + r.servicePack);
    if (r.osName != u"Unknown") line(text, u"OSName: ", r.osName);
    line(text, u"PixelsPerInch: ", fromQString(QString::number(r.pixelsPerInch)));
    text += u"\n--- ADVANCED ---\nAPP DATA FOLDER: " + r.appDataFolder + u"\nDOC FOLDER: " + r.docFolder +
            u"\nINSTALL FOLDER: " + r.installFolder + u"\nWINDOWS TEMP FOLDER: " + r.tempFolder +
            u"\nMESSAGEWINDOWNAME: " + r.messageWindowName + u"\n";
    line(text, u"WB SOURCE FILENAME: ", r.browserSourceFile);
    line(text, u"ISUPDATEREADYTOINSTALL: ", r.updateReady ? u"true" : u"false");
    if (r.updateReady) line(text, u"UPDATEFILENAME: ", r.updateFileName);
    return text;
}

void readSystemInformation(ProgramInfoRecord& record) {
    record.computerName = fromQString(QSysInfo::machineHostName());
    record.osVersion = fromQString(QSysInfo::kernelVersion());
    record.servicePack.clear();
    const QString product = QSysInfo::prettyProductName();
    // This exact word is what programInformationText compares with to leave the OSName line out.
    record.osName = product.isEmpty() ? std::u16string(u"Unknown") : fromQString(product);
    record.connectionType = currentConnectionType();
}
