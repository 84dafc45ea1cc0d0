// updatecheck.cpp - the update checks against the maker's server and the download of an offered installer.
#include "web/updatecheck.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httperrors.h"
#include "platform/net/httpclient.h"
#include "platform/ui/messagebox.h"
#include "program/accesscontrolw_editor.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/kxurl.h"
#include "web/httpclientsetup.h"

#include "zolvane_version.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace {

constexpr std::uint32_t kYesNoQuestion = kMbButtonsYesNo | kMbIconQuestion;

constexpr std::u16string_view kHttps = u"https://";

// Gives null until prg exists, so callers test the pointer before they read or change Flags5.
interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }

void showStatus(const char16_t* text, std::uint32_t options) {
    if (MainWindowServices* window = mainWindowServices()) window->showStatusMessage(text, options);
}

/// Ends a request whose redirect leaves https: an address given over https is never fetched in the clear.
void refusePlainRedirects(HttpClient* client) {
    QObject::connect(client, &HttpClient::locationChange, client, [client] {
        if (!std::u16string_view(client->location()).starts_with(kHttps)) client->abort();
    });
}

/// Each two-character "\n" of a reply's text becomes a line break.
std::u16string withLineBreaks(std::u16string_view text) {
    std::u16string out;
    // Two units become one, so the result is never longer than the input and this single
    // reservation is enough.
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(u"\\n"); at != std::u16string_view::npos; at = text.find(u"\\n", from)) {
        out.append(text.substr(from, at - from));
        out += u'\n';
        from = at + 2;
    }
    // Adds what follows the last match, or the whole text when there was none. If the text ends in
    // a match, from equals its size and substr gives an empty view instead of throwing.
    out.append(text.substr(from));
    return out;
}

// One kB is 1000 bytes here, shown with two decimals: 1234567 bytes give "1234.57". The largest
// 64-bit count needs about 20 characters, so the buffer cannot run short and the conversion result
// needs no test.
std::u16string kilobytes(std::uint64_t bytes) {
    char digits[40];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(bytes) / 1000.0,
                                   std::chars_format::fixed, 2).ptr;
    return utf8ToUtf16(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

/// The footer of a reply line: plain text, or with the maker's own address in it (and no link of its own) a
/// markup text whose web addresses are links.
void setReplyFooter(KXTDInfo& info, const std::u16string& value, bool warning, bool once) {
    const std::u16string text = withLineBreaks(value);
    const std::u16string host = makerHost();
    // Only the one-time information footer can get links. The test for an empty host matters:
    // without it the search would be for the bare scheme, and any web address in the text would
    // match. A text that brings its own link tag stays plain.
    const bool linkify = once && !warning && !host.empty() &&
                         (text.find(u"https://" + host) != std::u16string::npos ||
                          text.find(u"http://" + host) != std::u16string::npos) &&
                         text.find(u"<a href=") == std::u16string::npos;
    const std::uint32_t options = once ? KXTDInfo::kTextOnce : 0;
    if (!linkify) {
        if (warning) info.setFooterWarning(text.c_str(), options);
        else info.setFooterInformation(text.c_str(), options);
        return;
    }
    StrStoreW markup;
    // The order counts: the reply's text is escaped first, so its own angle brackets show as
    // characters, and only then are the line breaks and links added as markup. Escaping last would
    // turn those tags into visible text.
    StrStoreW::escapeHtml(markup, StrStoreW(text.c_str()), nullptr, 0);
    markup.replaceAll(u"\n", u"<br>");
    linkifyUrls(markup, /*escapeHref=*/false);
    info.setFooterInformation(markup.c_str(), options | KXTDInfo::kTextIsMarkup);
    info.flags |= KXTDInfo::kLinks;
}

/// Writes to the log (standard error, which the desktop session keeps) that a line of an update reply was
/// ignored: what it would have done and the start of the line.
void logIgnoredReplyLine(std::u16string_view what, std::u16string_view line) {
    constexpr std::size_t kShownUnits = 80;
    std::u16string text = u"Zolvane: update check reply: ignored ";
    text += what;
    text += u": ";
    text += line.substr(0, kShownUnits);
    if (line.size() > kShownUnits) text += u"...";
    text += u'\n';
    const std::string bytes = utf16ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

/// The total time an installer download may take, in milliseconds: the setting kUpdateDownloadTimeLimitValue
/// (seconds), or kDefaultUpdateDownloadTimeLimit when it is missing or below 1.
std::uint64_t downloadTimeLimitMs() {
    // Stays 0 when the key cannot be opened, which the test for values below 1 turns into the
    // default: 1800 seconds, returned as 1800000 ms. The value is widened to 64 bits before the
    // multiplication, so even the largest setting does not overflow.
    std::int32_t seconds = 0;
    KXRegistryExW registry(/*fallback=*/true);
    if (registry.openKey(GlobalConfigClass::kSettingsKey, /*canCreate=*/false))
        registry.readInteger(kUpdateDownloadTimeLimitValue, seconds, 0);
    registry.closeKey();
    return static_cast<std::uint64_t>(seconds < 1 ? kDefaultUpdateDownloadTimeLimit : seconds) * 1000;
}

/// Creates the installer's file as a new file of the program's own; a stale file of an earlier download in its
/// place is removed first.
bool createInstallerFile(FileStream& stream, const StrStoreW& file) {
    const std::string path = utf16ToUtf8(file.view());
    // Mode 0700 gives access to the owner alone, with the execute bit because the file is an
    // installer to be run.
    if (stream.create(path, 0700)) return true;
    // Only a file already in the way leads to the removal and a single second attempt. Any other
    // error, such as a missing folder, fails at once, and so does a file that
    // deleteOwnDownloadFile does not remove.
    return stream.error() == EEXIST && deleteOwnDownloadFile(file.c_str()) && stream.create(path, 0700);
}

/// Starts the download of update into its local file; false when it cannot start.
bool startUpdateDownload(AccessControlW_Editor& updates, AccessControlW_Editor::AutoUpdateClass& update) {
    auto stream = std::make_unique<FileStream>();
    // The file comes first: if it cannot be created, the record has not been touched yet and no
    // client exists.
    if (!createInstallerFile(*stream, update.localFile)) return false;
    auto* client = new HttpClient(QCoreApplication::instance());
    // From here the record holds the client and the stream, so a later failure is cleaned up by
    // the caller through deletePendingUpdate.
    update.client = client;
    update.stream = std::move(stream);
    client->setSslContext(getSslContext());
    setProxyFromConfig(client, heldConfigurationHandle());
    client->setAgent(u"Zolvane Auto Updater");
    client->setUrl(update.downloadUrl.toU16String());
    client->setConnection(u"close");
    // A server that sends a byte or two a second passes the stall rule; the total limit ends the download as
    // failed, and the partly written file goes with the failure.
    HttpLimits limits = client->limits();
    // Only the total time is changed; the other limits keep the values the client came with.
    limits.totalTimeMs = downloadTimeLimitMs();
    client->setLimits(limits);
    client->setRcvdStream(update.stream.get());
    refusePlainRedirects(client);
    // The handler holds updates by reference, so that object must outlive the client. With the
    // client as context, deleting it also drops the handler.
    QObject::connect(client, &HttpClient::requestDone, client, [&updates, client](int, std::uint16_t errorCode) {
        onUpdateDownloadDone(updates, client, errorCode);
    });
    client->getASync();
    showStatus(u"Downloading software update now.", MainWindowServices::kStatusNotice);
    update.startProgressTimer([&updates] { onUpdateDownloadProgress(updates); });
    return true;
}

/// Deletes the pending record, its download client and its partly written file.
void deletePendingUpdate(AccessControlW_Editor& updates) {
    // Makes the call harmless when there is no record, so callers need not test first.
    if (!updates.pendingUpdate) return;
    AccessControlW_Editor::AutoUpdateClass& update = *updates.pendingUpdate;
    update.stream.reset();
    delete update.client;  // the timer goes with it
    update.client = nullptr;
    update.timer = nullptr;
    // Only an unfinished file is removed. onUpdateDownloadDone clears this bit on success, so a
    // completed installer stays on disk when its record goes.
    if (update.flags & AccessControlW_Editor::AutoUpdateClass::kDownloading)
        deleteOwnDownloadFile(update.localFile.c_str());
    updates.pendingUpdate.reset();
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the stream
// and client types, and destroying a unique_ptr needs the complete type.
UpdateCheckSlot::UpdateCheckSlot() = default;
UpdateCheckSlot::~UpdateCheckSlot() = default;

void freeUpdateCheckClient(UpdateCheckSlot& slot) {
    // The client goes before the stream, since it holds a plain pointer to the stream it writes
    // into.
    slot.client.reset();
    slot.stream.reset();
}

void releaseUpdateCheckClient(UpdateCheckSlot& slot) {
    if (slot.client) {
        // The client lives on until the event loop deletes it, but the stream is freed below. Its
        // signals are therefore disconnected and its stream pointer cleared first, so it can
        // neither call a handler again nor write into freed memory.
        slot.client->disconnect();
        slot.client->setRcvdStream(nullptr);
        // Deleting the client directly would destroy an object whose own signal is still being
        // delivered. release gives up ownership so that the slot does not delete it a second time.
        slot.client.release()->deleteLater();
    }
    slot.stream.reset();
}

std::u16string quickUpdateCheckUrl(const std::u16string& host) {
    if (host.empty()) return {};
    return u"https://" + host + u"/php/quickupdatecheck.php?majorv=V160&minorv=" +
           decimalText(zolversion::kEngineVersion) + u"&r=0&f=0";
}

std::u16string updateCheckUrl(const std::u16string& host, const StrStoreW& configVersion, std::uint32_t flags) {
    if (host.empty()) return {};
    StrStoreW version, config;
    // Both version texts are encoded, so that a space or an ampersand in them cannot break up the
    // query.
    version.urlEncode(programVersionText().c_str(), 0);
    config.urlEncode(configVersion.c_str(), 0);
    // The force parameter repeats bit 0x1 of the flags. For example, a caller's 0x1 joined with
    // the bits always sent (0xA80) is 0xA81, which gives flags=2689 and force=1.
    return u"https://" + host + u"/php/updatecheck.php3?version=" + version.toU16String() + u"&configversion=" +
           config.toU16String() + u"&flags=" + decimalText(flags) +
           ((flags & kUpdateCheckForce) ? u"&force=1" : u"&force=0");
}

std::unique_ptr<HttpClient> makeUpdateCheckClient(const std::u16string& url, std::uint64_t cap) {
    auto client = std::make_unique<HttpClient>();
    client->setSslContext(getSslContext());
    client->setUrl(url);
    // The configuration handle is asked for only when the run-time state exists; before that, -1
    // is passed instead.
    setProxyFromConfig(client.get(), prg && prg->runtimeState ? heldConfigurationHandle() : -1);
    client->setAgent(u"Zolvane Update Check");
    client->setConnection(u"close");
    client->setRequestVer(u"1.1");
    HttpLimits limits = client->limits();
    // The cap is the caller's choice, and the remaining limits stay as the client set them.
    limits.maxResponseBytes = cap;
    client->setLimits(limits);
    refusePlainRedirects(client.get());
    return client;
}

bool makeUpdateCheckRequest(AccessControlW_Editor& updates, UpdateCheckSlot& slot) {
    // An earlier check in this slot is dropped even if the function then returns false for want of
    // a host.
    freeUpdateCheckClient(slot);
    // The bits are stored in updates and not just put in the address, because
    // processUpdateCheckResponse looks there for kUpdateCheckAutoUpdate when the reply arrives.
    // Bits are only added here; those the caller set remain.
    updates.callerFlags |= kUpdateCheckAlwaysSent;
    const interfaceclass* settings = interfaceSettings();
    if (settings && settings->autoUpdateEnabled() && !updates.hasValidUpdate() && !updates.isCheckingUpdate())
        updates.callerFlags |= kUpdateCheckAutoUpdate;
    const std::u16string url = updateCheckUrl(makerHost(), updates.configVersion, updates.callerFlags);
    if (url.empty()) return false;
    slot.client = makeUpdateCheckClient(url, kFullReplyCap);
    return true;
}

bool startUpdateCheck(AccessControlW_Editor& updates, QWidget* owner, UpdateCheckSlot& slot) {
    (void)updates;
    std::u16string failure;
    try {
        // An empty slot, as makeUpdateCheckRequest leaves it without a host, is reported through
        // the same dialog as a failed start.
        if (!slot.client) throw Exception(u"Error 2009022600");
        // The stream has to be in place before getASync, since the reply body is written into it.
        slot.stream = std::make_unique<MemoryStream>();
        slot.client->setRcvdStream(slot.stream.get());
        slot.client->getASync();
        return true;
    } catch (const Exception& error) {
        // With a client, the text is built from its status and reason and the exception's own
        // message is not shown; that message appears only when there was no client.
        failure = slot.client ? httpStatusText(slot.client->statusCode(), slot.client->reasonPhrase())
                              : std::u16string(error.message());
    }
    const std::u16string text = u"Failed: " + failure +
                                u"\n\nplease try again later and/or check your network connection and proxy settings.";
    showTaskDialog(owner, text.c_str(), u"Zolvane: Update Check Failed", kMbIconError,
                   u"A problem occurred performing the update check.", nullptr);
    // The slot keeps its client and stream after a failure until it is freed, refilled or
    // destroyed.
    return false;
}

QuickUpdateReply parseQuickUpdateReply(std::string_view bytes) {
    QuickUpdateReply reply;
    // The cut is made on bytes, before decoding, so anything past the first 512 bytes is ignored,
    // including a "::" that comes later.
    const std::u16string text = utf8ToUtf16(bytes.substr(0, std::min(bytes.size(), kQuickReplyBytes)));
    const std::size_t marks = text.find(u"::");
    // Without the marks the reply keeps its defaults: found is false, no token is set and the
    // message is empty.
    if (marks == std::u16string::npos) return reply;
    reply.found = true;
    // The extra unit keeps the closing colon of the last token. In ":BEEP:MSGBOX::Hello" the marks
    // are at 12, so the tokens are ":BEEP:MSGBOX:" and both match, sharing the colon between them;
    // the message starts at 14 with "Hello".
    const std::u16string_view tokens = std::u16string_view(text).substr(0, marks + 1);
    reply.beep = tokens.find(u":BEEP:") != std::u16string_view::npos;
    reply.messageBox = tokens.find(u":MSGBOX:") != std::u16string_view::npos;
    reply.freeUpdate = tokens.find(u":FREEUPDATEAVAIL:") != std::u16string_view::npos;
    reply.message = text.substr(marks + 2);
    return reply;
}

void readUpdateCheckResponse(AccessControlW_Editor& updates, QWidget* owner, std::string_view bytes) {
    processUpdateCheckResponse(updates, owner, utf8ToUtf16(bytes));
}

void processUpdateCheckResponse(AccessControlW_Editor& updates, QWidget* owner, const std::u16string& text) {
    if (text.empty()) return;
    // One reply shows at most one dialog and opens at most one address, the first of each: a hostile or broken
    // reply must not flood the desktop with windows. The rest are ignored with a line in the log.
    bool dialogShown = false;
    bool addressOpened = false;
    // The call itself uses up the one permitted dialog: the first returns true and sets the flag,
    // later ones log the line and return false. Call it only when the dialog will really be shown.
    const auto mayShowDialog = [&](std::u16string_view line) {
        if (!dialogShown) return dialogShown = true;
        logIgnoredReplyLine(u"a second dialog", line);
        return false;
    };
    FileStoreW lines;
    lines.addTextCopy(text, 0);
    // Carries state from line to line: the KXTDINFO lines fill it and a DISPLAY line hands it to
    // its dialog, so a description must come before the dialog it is meant for.
    auto info = std::make_unique<KXTDInfo>(owner);
    // Read once, before any dialog. The record itself is tested again at each AU_ line, because a
    // dialog runs an event loop in which it may be freed.
    const bool describesUpdate = (updates.callerFlags & kUpdateCheckAutoUpdate) != 0;
    if (describesUpdate && !updates.pendingUpdate)
        updates.pendingUpdate = std::make_unique<AccessControlW_Editor::AutoUpdateClass>();
    const std::uint32_t count = lines.getLineCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const char16_t* line = lines.getLine(index);
        // A null line becomes an empty view, which matches no key and is passed over.
        const std::u16string_view whole = line ? std::u16string_view(line) : std::u16string_view();
        // Keys match without regard to case. Each key includes its equals sign, so
        // KXTDINFOSETFOOTERINFO= cannot take a KXTDINFOSETFOOTERINFOONCE= line and the order of
        // the branches does not matter.
        const auto is = [&](std::u16string_view key) { return startsWithNoCase(whole, key); };
        const auto valueOf = [&](std::u16string_view key) { return std::u16string(whole.substr(key.size())); };
        if (is(u"DISPLAYINFOMESSAGE=")) {
            if (mayShowDialog(whole))
                showTaskDialog(owner, valueOf(u"DISPLAYINFOMESSAGE=").c_str(),
                               u"Zolvane: Update Check Information Message", kMbIconInformation, u"Information...",
                               info.get());
        } else if (is(u"DISPLAYERRORMESSAGE=")) {
            if (mayShowDialog(whole))
                showTaskDialog(owner, valueOf(u"DISPLAYERRORMESSAGE=").c_str(),
                               u"Zolvane: Update Check Error Message", kMbIconError, u"Error!", info.get());
        } else if (is(u"DISPLAYQUESTIONMESSAGE=")) {
            // A question that is not shown is not answered Yes: the line it guards is skipped as after No.
            const int answer =
                mayShowDialog(whole) ? showTaskDialog(owner, valueOf(u"DISPLAYQUESTIONMESSAGE=").c_str(),
                                                      u"Zolvane: Update Check Question", kYesNoQuestion,
                                                      u"Question...", info.get())
                                     : 0;
            if (answer != kIdYes) ++index;  // No (or a closed dialog) skips the next line
        } else if (is(u"GOTOURL=")) {
            const std::u16string address = valueOf(u"GOTOURL=");
            // Any other scheme is passed over without a log line and does not use up the one
            // permitted address.
            if (startsWithNoCase(address, u"https://") || startsWithNoCase(address, u"http://")) {
                if (!addressOpened) {
                    addressOpened = true;
                    openWebAddress(address);
                } else {
                    logIgnoredReplyLine(u"a second address", whole);
                }
            }
        } else if (is(u"KXTDINFORESET=TRUE")) {
            // Drops all that earlier lines set, including texts and flags, so the next dialog
            // starts from a fresh description.
            info = std::make_unique<KXTDInfo>(owner);
        } else if (is(u"KXTDINFOSETDISPFLAGS=")) {
            // 21 is the length of the key with its equals sign.
            const std::string digits = utf16ToUtf8(whole.substr(21));
            std::int32_t flags = 0;
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), flags);
            // The rest of the line must be a number in full: "12x", "+5" or nothing leaves the
            // flags alone. A valid number replaces all of them, including bits set by earlier
            // lines such as kLinks or kInstructionOnce.
            if (parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size()) info->flags = flags;
        } else if (is(u"KXTDINFOSETFOOTERINFOONCE=")) {
            setReplyFooter(*info, valueOf(u"KXTDINFOSETFOOTERINFOONCE="), /*warning=*/false, /*once=*/true);
        } else if (is(u"KXTDINFOSETFOOTERINFO=")) {
            setReplyFooter(*info, valueOf(u"KXTDINFOSETFOOTERINFO="), /*warning=*/false, /*once=*/false);
        } else if (is(u"KXTDINFOSETFOOTERWARNINGONCE=")) {
            setReplyFooter(*info, valueOf(u"KXTDINFOSETFOOTERWARNINGONCE="), /*warning=*/true, /*once=*/true);
        } else if (is(u"KXTDINFOSETFOOTERWARNING=")) {
            setReplyFooter(*info, valueOf(u"KXTDINFOSETFOOTERWARNING="), /*warning=*/true, /*once=*/false);
        } else if (is(u"KXTDINFOSETINSTRUCTIONONCE=")) {
            info->mainInstruction.setString(withLineBreaks(valueOf(u"KXTDINFOSETINSTRUCTIONONCE=")).c_str());
            info->flags |= KXTDInfo::kInstructionOnce;
        } else if (is(u"KXTDINFOSETINSTRUCTION=")) {
            info->mainInstruction.setString(withLineBreaks(valueOf(u"KXTDINFOSETINSTRUCTION=")).c_str());
        } else if (is(u"KXTDINFOSETEXPANDEDTEXTONCE=")) {
            info->setExpandedText(withLineBreaks(valueOf(u"KXTDINFOSETEXPANDEDTEXTONCE=")).c_str(),
                                  KXTDInfo::kTextOnce);
        } else if (describesUpdate && updates.pendingUpdate && is(u"AU_DNLOADURL=")) {
            const std::u16string address = valueOf(u"AU_DNLOADURL=");
            // An address that is not https is stored as empty, also over one from an earlier line,
            // and offerUpdateDownload makes no offer for an empty address.
            updates.pendingUpdate->downloadUrl.setString(
                std::u16string_view(address).starts_with(kHttps) ? address.c_str() : u"");
        } else if (describesUpdate && updates.pendingUpdate && is(u"AU_VERSION=")) {
            const std::string digits = utf16ToUtf8(whole.substr(11));
            std::int32_t version = 0;
            const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), version);
            // Inside this branch whole names the result of the number test and hides the line's
            // view of the same name.
            const bool whole = parsed.ec == std::errc() && parsed.ptr == digits.data() + digits.size();
            // Unlike the display flags, a malformed version does not keep the earlier value but
            // sets it to 0.
            updates.pendingUpdate->version = whole ? version : 0;
        } else if (describesUpdate && updates.pendingUpdate && is(u"AU_DESC=")) {
            updates.pendingUpdate->description.setString(valueOf(u"AU_DESC=").c_str());
        }
    }
}

void offerUpdateDownload(AccessControlW_Editor& updates, QWidget* owner) {
    interfaceclass* settings = interfaceSettings();
    if (!updates.pendingUpdate) {
        if (settings) settings->Flags5 &= ~interfaceclass::kFlags5FreeUpdate;
        return;
    }
    AccessControlW_Editor::AutoUpdateClass* update = updates.pendingUpdate.get();
    // These cases return without deleting anything, since the record may belong to a running
    // download or to an installer that is already there.
    if (update->version < kUpdateOldestVersion || updates.isDownloading() || updates.isCheckingUpdate() ||
        update->isValid() || update->downloadUrl.isEmpty()) {
        return;
    }
    // An equal version counts as not newer, so the offer of the running version is discarded as
    // well.
    if (update->version <= zolversion::kEngineVersion) {
        deletePendingUpdate(updates);
        if (settings) settings->Flags5 &= ~interfaceclass::kFlags5FreeUpdate;
        return;
    }
    showStatus(u"A free update is available. Download it now?", MainWindowServices::kStatusNotice);
    KXTDInfo info(owner);
    info.setFooterInformation(u"You can continue to use Zolvane while the update is downloaded.", 0);
    info.verificationText = std::make_unique<StrStoreW>(u"Disable automatic updates");
    // The serial identifies the record across the question. The pointer would not do, as a new
    // record could be allocated at the address of a freed one.
    const std::uint64_t offered = update->serial;
    const int answer = showTaskDialog(owner, update->description.c_str(), u"Update Available",
                                      kYesNoQuestion, u"A free update is available. Download it now?", &info);
    // Handled before the record is looked up again, so the tick in the box counts whatever the
    // answer was and even if the record has gone.
    if ((info.flags & KXTDInfo::kVerificationChecked) && settings)
        settings->Flags5 &= ~interfaceclass::kFlags5AutoUpdate;
    // The question ran an event loop: the record is looked up again, and one freed or replaced meanwhile is left
    // to whoever did that.
    update = updates.pendingUpdate.get();
    if (!update || update->serial != offered || updates.isDownloading()) return;
    // The local file name is made only after Yes; a refusal and a failure to make the name both
    // end with the record deleted.
    if (answer != kIdYes || !update->makeLocalFileName()) {
        deletePendingUpdate(updates);
        return;
    }
    if (settings) settings->Flags5 |= interfaceclass::kFlags5FreeUpdate;
    bool started = false;
    // An exception and a false result are brought together in started, so one deletePendingUpdate
    // below cleans up whatever the attempt had already put into the record.
    try {
        started = startUpdateDownload(updates, *update);
    } catch (const Exception&) {
        started = false;
    }
    if (!started) deletePendingUpdate(updates);
}

// With 1500 bytes received of 2500000 the text ends in "(1.50/2500.00 kB)."; when no length is
// known it ends in "(1.50 kB)."
std::u16string updateDownloadProgressText(std::uint64_t received, std::int64_t announced) {
    std::u16string text = u"Downloading software update (";
    text += kilobytes(received);
    if (announced > 0) {
        text += u'/';
        text += kilobytes(static_cast<std::uint64_t>(announced));
    }
    text += u" kB).";
    return text;
}

void onUpdateDownloadProgress(AccessControlW_Editor& updates) {
    if (!updates.isDownloading()) return;
    const AccessControlW_Editor::AutoUpdateClass& update = *updates.pendingUpdate;
    // The cast gives null when there is no client or it is of another type; -1 then stands for an
    // unknown length and the text leaves out the total.
    const auto* client = qobject_cast<const HttpClient*>(update.client);
    // Progress is the size of the file written so far, or 0 without a stream.
    const std::uint64_t received = update.stream ? update.stream->size() : 0;
    showStatus(updateDownloadProgressText(received, client ? client->contentLength() : -1).c_str(), 0);
}

void onUpdateDownloadDone(AccessControlW_Editor& updates, HttpClient* client, std::uint16_t errorCode) {
    // Comes first because the stream is destroyed further down while the client lives on until the
    // event loop deletes it.
    client->setRcvdStream(nullptr);
    AccessControlW_Editor::AutoUpdateClass* update = updates.pendingUpdate.get();
    // The record may have been deleted or replaced since this client was started. Such a client
    // only disposes of itself and leaves the present record alone.
    if (!update || update->client != client) {
        client->deleteLater();
        return;
    }
    update->stream.reset();  // closes the file
    // Deleted at once rather than left to go with the client, so no progress text can follow the
    // final status note.
    delete update->timer;
    update->timer = nullptr;
    // Cleared so that no later cleanup of the record deletes a client that is already queued for
    // deletion. The local pointer stays valid for the status and reason read below.
    update->client = nullptr;
    client->deleteLater();
    const int status = client->statusCode();
    // Success needs both no error code and a 2xx status. With an error code, a status of 200 or
    // none at all gives a note with the reason text; a 404 gives a note with the status code.
    if (errorCode != 0 || status < 200 || status > 299) {
        // A transfer that broke off after a good status line is as failed as a bad status.
        const std::u16string text = errorCode != 0 && (status == kHttpStatusNone || (status >= 200 && status <= 299))
                                        ? u"Update download failed (" + client->reasonPhrase() + u")."
                                        : u"Update download failed (HTTP status code " +
                                              decimalText(static_cast<std::uint64_t>(std::max(0, status))) + u").";
        showStatus(text.c_str(), MainWindowServices::kStatusError | MainWindowServices::kStatusBeep);
        // Clears the record in place: pendingUpdate still points to it, unlike after
        // deletePendingUpdate.
        update->clear(/*deleteFile=*/true, /*deleteValues=*/false);
        return;
    }
    if (KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr) {
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        // The registry object belongs to the global configuration, so a key it still has open is
        // closed first, and the key opened here is closed again before going on.
        registry->closeKey();
        if (registry->openKey(key.c_str(), /*canCreate=*/true)) {
            registry->writeStringValue(u"AutoUpdateFilename", update->localFile.toU16String());
            registry->writeInteger(u"AutoUpdateVersion", update->version);
        }
        registry->closeKey();
    }
    showStatus(u"Software update downloaded.", MainWindowServices::kStatusNotice);
    // From here the file counts as complete, and deletePendingUpdate no longer removes it.
    update->flags = (update->flags & ~AccessControlW_Editor::AutoUpdateClass::kDownloading) |
                    AccessControlW_Editor::AutoUpdateClass::kDownloaded;
    // The file is hashed off the main thread; the offer follows once its result has come back valid.
    update->startCheck([] { offerDownloadedUpdate(kOfferAfterDownload); });
}
