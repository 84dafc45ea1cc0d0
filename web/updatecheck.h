// updatecheck.h - the update checks against the maker's server and the download of an offered installer.
//
// The server is the maker's host setting (program/programlinks.h); while none is set there is nothing to ask.
// Every request goes over https with verified certificates, and a redirect that leaves https ends it. Replies
// are plain text: the texts they carry are shown as plain text, and an address to open is taken only when it is
// http or https. An offered installer is downloaded into the private temporary folder as a new file of the
// program's own and trusted only through its signature (program/accesscontrolw_editor.h). Main thread only.
#pragma once

#include "core/strstorew.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class AccessControlW_Editor;
class HttpClient;
class MemoryStream;
class QWidget;

/// Bits of a full check's caller flags.
inline constexpr std::uint32_t kUpdateCheckForce = 0x1;         ///< the server is asked to answer in any case
inline constexpr std::uint32_t kUpdateCheckFromHelpItem = 0x4;  ///< started by the Help item HelpCheckVersion
inline constexpr std::uint32_t kUpdateCheckQuiet = 0x8000;      ///< the follow-up of a quick reply: no notes
inline constexpr std::uint32_t kUpdateCheckAlwaysSent = 0x80 | 0x200 | 0x800;
inline constexpr std::uint32_t kUpdateCheckAutoUpdate = 0x10000;  ///< the reply may describe an installer

/// The most bytes of a quick reply that are read, and the cap of the replies' sizes on the wire.
inline constexpr std::size_t kQuickReplyBytes = 512;
inline constexpr std::uint64_t kQuickReplyCap = 64 * 1024;
inline constexpr std::uint64_t kFullReplyCap = 4 * 1024 * 1024;
/// The full check's time-out.
inline constexpr int kUpdateCheckTimeoutMs = 20000;
/// Registry value under "Software\Brackenfold\Zolvane v4" (the default user's when the current user has none):
/// the longest an installer download may take in all, in seconds, besides the stall rule, which a server sending
/// a byte now and then passes. Missing or below 1: kDefaultUpdateDownloadTimeLimit (30 minutes).
inline constexpr const char16_t* kUpdateDownloadTimeLimitValue = u"UpdateDownloadTimeLimit";
inline constexpr std::int32_t kDefaultUpdateDownloadTimeLimit = 1800;

/// A client of one check with the stream its body goes into.
struct UpdateCheckSlot {
    std::unique_ptr<MemoryStream> stream;  ///< declared first, so it outlives the client that writes to it
    std::unique_ptr<HttpClient> client;
    UpdateCheckSlot();
    ~UpdateCheckSlot();
    UpdateCheckSlot(const UpdateCheckSlot&) = delete;
    UpdateCheckSlot& operator=(const UpdateCheckSlot&) = delete;
};

/// Frees the slot's client (a running request ends without a request-done event) and its stream.
void freeUpdateCheckClient(UpdateCheckSlot& slot);
/// Frees the slot from inside a handler of its own client: the client goes once the event is over.
void releaseUpdateCheckClient(UpdateCheckSlot& slot);

/// The quick check's address on host; empty for an empty host.
std::u16string quickUpdateCheckUrl(const std::u16string& host);
/// The full check's address on host with the configuration version and the caller flags; empty for an empty
/// host.
std::u16string updateCheckUrl(const std::u16string& host, const StrStoreW& configVersion, std::uint32_t flags);

/// A new client for a check on the main thread: the shared TLS context, the proxy of the engine configuration,
/// the agent "Zolvane Update Check", "close", HTTP/1.1, the size cap, and a redirect away from https ends it.
std::unique_ptr<HttpClient> makeUpdateCheckClient(const std::u16string& url, std::uint64_t cap);

/// Builds the full check's client in slot (freeing the one before) with callerFlags completed: the bits always
/// sent, and kUpdateCheckAutoUpdate when automatic updates are on and no downloaded installer is pending that is
/// valid or still being tested.
/// False, with no client, while no maker's host is set.
bool makeUpdateCheckRequest(AccessControlW_Editor& updates, UpdateCheckSlot& slot);
/// Starts the GET of slot's client into a new memory stream; true when it runs. A start that fails shows "Update
/// Check Failed" over owner with the client's status and reason (or, without a client, the text "Error
/// 2009022600") and gives false.
bool startUpdateCheck(AccessControlW_Editor& updates, QWidget* owner, UpdateCheckSlot& slot);

/// What a quick reply says.
struct QuickUpdateReply {
    bool found = false;        ///< the reply holds "::"
    bool beep = false;         ///< ":BEEP:"
    bool messageBox = false;   ///< ":MSGBOX:"
    bool freeUpdate = false;   ///< ":FREEUPDATEAVAIL:"
    std::u16string message;    ///< the text after "::"
};
/// Reads a quick reply: its first kQuickReplyBytes bytes as UTF-8; the tokens are the text up to and including
/// the first ":" of the first "::", matched case-sensitively anywhere in it.
QuickUpdateReply parseQuickUpdateReply(std::string_view bytes);

/// Decodes a full reply's bytes as UTF-8, splits them into lines and acts on them.
void readUpdateCheckResponse(AccessControlW_Editor& updates, QWidget* owner, std::string_view bytes);
/// Acts on the lines of a full reply in order: dialogs, addresses to open, the dialogs' description, and with
/// kUpdateCheckAutoUpdate the installer's address (only https), version and description, kept in a new update
/// record when none exists.
void processUpdateCheckResponse(AccessControlW_Editor& updates, QWidget* owner, const std::u16string& text);

/// The offer after a full check (automatic updates on): asks whether to download a newer installer the reply
/// described and starts the download into a new file of the program's own. A pending record not newer than the
/// running program is deleted; one older than kUpdateOldestVersion, or while a download runs, or a downloaded
/// installer that is valid or still being tested, is left as it is. The record is looked up again after the
/// question: one freed or replaced meanwhile is left alone.
void offerUpdateDownload(AccessControlW_Editor& updates, QWidget* owner);
/// The status bar's progress text of the running download: the kB received, and of the announced length.
void onUpdateDownloadProgress(AccessControlW_Editor& updates);
/// The download's end (client is the sender): a complete response with a 2xx status is recorded in the
/// registry, its signature test started, and once that comes back valid it is offered to run; anything else
/// deletes the file and clears the record with a red status note.
void onUpdateDownloadDone(AccessControlW_Editor& updates, HttpClient* client, std::uint16_t errorCode);
/// The progress text for received bytes and the announced length (negative or 0: none).
std::u16string updateDownloadProgressText(std::uint64_t received, std::int64_t announced);
