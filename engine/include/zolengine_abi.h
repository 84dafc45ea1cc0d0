// zolengine_abi.h - the C interface of the checking engine library, shared by the engine and the editor's binding.
//
// The editor loads the library with dlopen and binds the 60 exports of ZOLENGINE_EXPORT_LIST by name; a library
// that lacks one of them is refused. Everything here is plain C so that both sides agree on the layout.
//
// Conventions that hold for every export:
// - Handles and identifiers are int32_t. Handles are positive; 0 is never a handle. Kinds made by ZOLGetNewHandle:
//   1 editor configuration, 33 batch configuration, 2 job. Result handles come only from ZOLRunJob. Whoever got a
//   handle frees it with ZOLFreeHandle(handle, 0).
// - Window handles and pointers keep their native width (intptr_t); 0 means none.
// - Text is zero-terminated UTF-16 (char16_t). A null text argument is taken as the empty text.
// - A negative integer result is an error. An unknown or wrong-kind handle gives -1 (null for texts).
// - Reads through a configuration handle accept -1 in its place and answer the built-in defaults; writes through -1
//   are refused with -1.
// - Unknown identifiers: a setter returns 0 and keeps the value, so a later read of the same shape returns it; a
//   read of an identifier never set answers -1 for integers, 0 for flags and null for texts.
// - Returned texts belong to the engine; the caller copies them at once and never frees them. Every returned text
//   is the calling thread's own copy: it stays valid on that thread until the thread's next call of the same
//   export, whatever other threads set or free meanwhile (ZOLGetStringW, ZOLGetString2W, ZOLGetString3W,
//   ZOLGetString4W, ZOLGetString5W, ZOLGetString8W); ZOLGetString6W answers fixed texts that never change.
// - Null ends an indexed list: asking for the first index past the end answers null.
// - No C++ exception ever leaves an export: a failure inside answers the export's failure value (-1 or null).
// - The engine is entered from several threads at once with no lock around the calls; every export may be called
//   from any thread unless its contract says otherwise. The two callbacks are called only from inside an export
//   call, on the calling thread.
#pragma once

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

// The handle kinds, identifiers and flag bits the exports take.
#include "engine/include/zolengine_ids.h"

#if defined(__GNUC__)
#define ZOLENGINE_EXPORT __attribute__((visibility("default")))
#else
#define ZOLENGINE_EXPORT
#endif

/// Every export in the binding's table order. X(name) is called once per export; the binding and the engine's
/// tests use it to bind by name, and a CTest step compares it with the library's dynamic symbol table.
#define ZOLENGINE_EXPORT_LIST(X) \
    X(ZOLFreeHandle)              \
    X(ZOLFreeObject)              \
    X(ZOLHandle)                  \
    X(ZOLDisplayMessage)          \
    X(ZOLDisplayHelpW)            \
    X(ZOLDisplayHelp)             \
    X(ZOLGetCookies)              \
    X(ZOLGetFlag)                 \
    X(ZOLGetFlag2)                \
    X(ZOLGetInteger4W)            \
    X(ZOLGetInteger4EZW)          \
    X(ZOLGetInteger5W)            \
    X(ZOLGetInteger5EZW)          \
    X(ZOLGetLinkStatuses)         \
    X(ZOLGetInteger)              \
    X(ZOLGetIntegerEZ)            \
    X(ZOLGetInteger2)             \
    X(ZOLGetInteger2EZ)           \
    X(ZOLGetInteger3)             \
    X(ZOLGetInteger3EZ)           \
    X(ZOLGetInteger6)             \
    X(ZOLGetInteger6EZ)           \
    X(ZOLGetInteger7)             \
    X(ZOLGetInteger7EZ)           \
    X(ZOLGetNewHandle)            \
    X(ZOLGetNumberOfHandles)      \
    X(ZOLGetStringW)              \
    X(ZOLGetString2W)             \
    X(ZOLGetString3W)             \
    X(ZOLGetString4W)             \
    X(ZOLGetString5W)             \
    X(ZOLGetString6W)             \
    X(ZOLGetString8W)             \
    X(ZOLGetString9W)             \
    X(ZOLHTMLConfiguration)       \
    X(ZOLOpenConfigurationEditor) \
    X(ZOLOpenValidatorOptions)    \
    X(ZOLReadFromRegistry)        \
    X(ZOLRunJob)                  \
    X(ZOLSetCookie)               \
    X(ZOLSetFlag)                 \
    X(ZOLSetFlag2)                \
    X(ZOLSetFlag6)                \
    X(ZOLSetInteger)              \
    X(ZOLSetInteger2)             \
    X(ZOLSetInteger3)             \
    X(ZOLSetInteger4W)            \
    X(ZOLSetInteger6)             \
    X(ZOLSetPointer)              \
    X(ZOLSetStringW)              \
    X(ZOLSetString2W)             \
    X(ZOLSetString3W)             \
    X(ZOLSetString7W)             \
    X(ZOLSetString8W)             \
    X(ZOLSpellCheck)              \
    X(ZOLSpellCheck2)             \
    X(ZOLSpellCheckW)             \
    X(ZOLSpellCheck2W)            \
    X(ZOLSpellCheck3W)            \
    X(ZOLWriteToRegistry)

/// Number of names in ZOLENGINE_EXPORT_LIST.
#define ZOLENGINE_EXPORT_COUNT 60

#ifdef __cplusplus
extern "C" {
#endif

/// Spell-check callback registered with identifier 30002. request selects the operation (1 word acceptable,
/// 2 set-up dialog, 4 ignore, 8/72 start parsing text, 16 free the parser, 32 next word as a pointer, 128, 256,
/// 512-8192 dictionary list operations); the answer is a number or, for 32, a pointer to text owned by the host.
typedef intptr_t (*ZOLSpellCallback)(const char16_t* text, int32_t request);

/// Dictionary-names callback registered with identifier 30003: the name at index for selector 1, null otherwise.
/// The text belongs to the host.
typedef const char16_t* (*ZOLDictionaryNamesCallback)(int32_t selector, int32_t index);

/// Window-message callback registered with identifier 30004: hands command (for example "-LinkCheckMessage 50") to
/// the window the host knows by the opaque id window, with the message number the job named. Called from the
/// engine's link-check threads, never inside an export call: it must be thread-safe, must not block, and must
/// not call the engine. The text is the engine's and valid only during the call.
typedef void (*ZOLWindowMessageCallback)(intptr_t window, int32_t message, const char16_t* command);

/// The argument type of ZOLSetPointer; the caller casts one of the callback types to it and back.
typedef void (*ZOLGenericFunction)(void);

/// What ZOLGetCookies returns: kind 1 and the Cookie header text for the request. Freed with ZOLFreeObject.
typedef struct ZOLCookieObject {
    int32_t kind;
    const char16_t* cookieHeader;
} ZOLCookieObject;

/// Frees one handle (all 0) or, with handle 0 and all 1, every handle of every kind. Any other combination, an
/// unknown handle or a handle already freed gives -1; success gives 0. Freeing a configuration does not disturb a
/// job run that already took it. (0, 1) is meant for the moment before the library is released, when no other
/// thread is inside the engine; it first stops link checking and waits for the link-check threads, at most 3 s
/// (0.2 s after 26000 bit 64, a forced shut-down); a thread still running then ends on its own later, in the
/// library that is never unmapped.
ZOLENGINE_EXPORT int32_t ZOLFreeHandle(int32_t handle, int32_t all);

/// Frees an object returned by ZOLGetCookies: 0 when freed; -1 for null or a pointer the engine did not hand out
/// (left alone).
ZOLENGINE_EXPORT int32_t ZOLFreeObject(void* object);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLHandle(int32_t handle, int32_t id);

/// Shows an engine message or question over owner (0: none): 34000 quick help on message options (argument 0;
/// 1 when shown), 34001 about box (argument 1 offers an update check: 1 = the user asked for one), 34003 confirm
/// a tidy tool on a document type it does not run on (1 = go on). Answers 1 for the positive answer, 0 otherwise
/// (also where the engine's windows cannot open: another thread than the Qt application's, a process without Qt
/// Widgets, or no window library beside the engine), -1 for an unknown identifier. Main thread only: the call is
/// modal.
ZOLENGINE_EXPORT int32_t ZOLDisplayMessage(intptr_t owner, int32_t id, int32_t argument);

/// 35001 opens the URL or file in text with its associated program (options 16: an outside viewer; every program
/// is one here) through the desktop, as one argument and never through a shell; 35002 opens the help topic file
/// named by text (a file name such as "tools.htm") of the "Documentation" folder beside the program the same way.
/// 0 on success, -1 when it cannot be done (an empty text, a topic that names a path or does not exist, no
/// program for it). Main thread only.
ZOLENGINE_EXPORT int32_t ZOLDisplayHelpW(intptr_t owner, int32_t id, const char16_t* text, int32_t options);

/// 35000 explains tag-name program flag number in a message box (zero must be 0; the numbers are those of 1007 and
/// 11004). 0 on success, -1 when it cannot be done (a number that is no flag, zero not 0; every number where the
/// engine's windows cannot open). Main thread only: the call is modal.
ZOLENGINE_EXPORT int32_t ZOLDisplayHelp(intptr_t owner, int32_t id, int32_t number, int32_t zero);

/// The cookies to send with a request to url ("a=1; b=2"), or null when none matches, url is null or not an http
/// or https address. The store is the engine's one cookie store (RFC 6265 domain and path matching, host-only
/// cookies, expiry, Secure), shared with the link checker's own requests. The caller frees a returned object with
/// ZOLFreeObject.
ZOLENGINE_EXPORT ZOLCookieObject* ZOLGetCookies(const char16_t* url);

/// Reads flag id of a handle: 1 when any bit of mask is set, else 0. Mask 0 answers the whole flag word. For the
/// program flags of 1007 the mask is a flag number (1 up to the last flag 11004 describes) instead of a bit mask.
/// Unknown flags (and numbers that are no program flag) answer 0; an unknown handle -1.
ZOLENGINE_EXPORT int32_t ZOLGetFlag(int32_t handle, int32_t id, uint32_t mask);

/// Reads a handle-less flag word (26000: 1 stop link checking, 8 the editor has started, 64 force the shut-down,
/// 512 the link options of the last link-check round's configuration changed since that round or since the bit
/// was last cleared): 1 when any bit of mask is set, else 0; mask 0 answers the whole word. Unknown 0.
ZOLENGINE_EXPORT int32_t ZOLGetFlag2(int32_t id, uint32_t mask);

/// Not used by the editor. Always -1; out is not written.
ZOLENGINE_EXPORT int32_t ZOLGetInteger4W(int32_t handle, int32_t id, const char16_t* name, int32_t* out);

/// Reads an integer keyed by a name: on a configuration per-name settings such as 21004 (texts compared without case) and the engine's name
/// tables, which ignore case: 21003 0 for an element that takes no end tag or a text that is no element name
/// (empty, or holding white space or one of < > / " ' = &), else 1; 21006 (CSS property), 21007 (element), 21008
/// (another name before ":", an at-rule descriptor), 21010 (JavaScript or DOM function) 1 when known, else 0.
/// The tables cannot be set. On a result 23000 gives the id of the named array (negative when absent). Unknown -1.
ZOLENGINE_EXPORT int32_t ZOLGetInteger4EZW(int32_t handle, int32_t id, const char16_t* text);

/// Handle-less integer keyed by a text (link results by address, media-type classes): 0 and the value in *out on
/// success; -1 when unknown or out is null, and *out is left alone. 25003 is the status of the link at the address
/// (1 not checked, also for an address never checked or checked before the last reset; 2 good; 3 bad; 4 warning),
/// 25007 its body's size and 25017 the milliseconds until its answer's header (-1 when not known). 25009, 25013,
/// 25014, 25015, 25016 and 25018 answer 1 when the media type in text (parameters and case ignored) is a
/// JavaScript, binary (image, audio, video, font, non-text application), image, audio, video or JSON type
/// ("application/ogg" is both audio and video), else 0.
/// 25012, the test the script's checkString asks for with bit 0x40000: 1 when text is a known HTML element name
/// (ignoring case, nothing around it), else 0.
ZOLENGINE_EXPORT int32_t ZOLGetInteger5W(int32_t id, const char16_t* text, int32_t* out);

/// As ZOLGetInteger5W, answering the value itself; -1 when unknown.
ZOLENGINE_EXPORT int32_t ZOLGetInteger5EZW(int32_t id, const char16_t* text);

/// The statuses of count links by address in one call, for a window that shows many: statuses[i] is what
/// ZOLGetInteger5W 25003 answers for addresses[i] (a null address is the empty text, as there). 0 on success;
/// -1 when addresses or statuses is null or count is negative, and nothing is written.
ZOLENGINE_EXPORT int32_t ZOLGetLinkStatuses(const char16_t* const* addresses, int32_t count, int32_t* statuses);

/// Not used by the editor. Always -1; out is not written.
ZOLENGINE_EXPORT int32_t ZOLGetInteger(int32_t handle, int32_t id, int32_t* out);

/// Reads an integer of a handle: a configuration option, a job value or a result count (6000 errors, 6001
/// warnings, 6003 messages, ...). Unknown identifiers and unknown handles answer -1.
ZOLENGINE_EXPORT int32_t ZOLGetIntegerEZ(int32_t handle, int32_t id);

/// Not used by the editor. Always -1; out is not written.
ZOLENGINE_EXPORT int32_t ZOLGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t* out);

/// Reads an integer of a handle by index or key: per message ID on a configuration (13000 type override, 13001
/// enabled), per message (1-based) or row on a result (15005 and 15014 the first and second program flag the
/// message depends on, 0 for none). -1 when unknown or past the end.
ZOLENGINE_EXPORT int32_t ZOLGetInteger2EZ(int32_t handle, int32_t id, int32_t index);

/// Handle-less integer: 0 and the value in *out on success; -1 when unknown or out is null (*out left alone).
ZOLENGINE_EXPORT int32_t ZOLGetInteger3(int32_t id, int32_t* out);

/// Handle-less integer: 16000 the engine version x 10000 (160304 is 16.0304), 16001 links to check in the current
/// or last link-check round, 16002 link-check threads running, 16003 and 16011 1 when https can be requested,
/// 16010 the help-system cookie (always 0: there is none to release), 16012 links checked in the round, 16031
/// links checked since it was set to 0, 16027 the day number of the last update reminder (today on first use;
/// the first read after 16026 was set to 1 that answers a day 14 or more days back, or after today, moves it to
/// today, so the reminder comes at most every 14 days), and any value set with ZOLSetInteger3 that fits in 32
/// bits. -1 when unknown.
ZOLENGINE_EXPORT int32_t ZOLGetInteger3EZ(int32_t id);

/// Not used by the editor. Always -1; out is not written.
ZOLENGINE_EXPORT int32_t ZOLGetInteger6(int32_t id, int32_t index, int32_t* out);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLGetInteger6EZ(int32_t id, int32_t index);

/// Not used by the editor. Always -1; out is not written.
ZOLENGINE_EXPORT int32_t ZOLGetInteger7(int32_t handle, int32_t id, int32_t array, int32_t element, int32_t* out);

/// Integer element (0-based) of a result's named array (45000). -1 when the array or element does not exist.
ZOLENGINE_EXPORT int32_t ZOLGetInteger7EZ(int32_t handle, int32_t id, int32_t array, int32_t element);

/// Makes a handle of kind 1 (editor configuration), 33 (batch configuration) or 2 (job), filled with defaults.
/// Any other kind gives -1, as does a failure to allocate. The caller frees it with ZOLFreeHandle.
ZOLENGINE_EXPORT int32_t ZOLGetNewHandle(int32_t kind);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLGetNumberOfHandles(int32_t kind);

/// Text of a handle (configuration options such as 7001, job texts such as 8000 and 8007, result notes). Null
/// when unknown, when the option has no text, or for an unknown handle. Valid on the calling thread until its next
/// ZOLGetStringW call.
ZOLENGINE_EXPORT const char16_t* ZOLGetStringW(int32_t handle, int32_t id);

/// Element index (0-based unless the identifier says otherwise) of a handle's text list: 11000 validation type
/// names (index 0 is "Full"), 11004 the description of program flag index (1 and up), 11002/11003 Pretty Print
/// profile names and hints (read from the profile file 7080, written with the built-in profiles when missing; a
/// hint may be empty), 10000 source lines of a job, 12000-12007 result lists.
/// Null ends the list and answers an unknown list, a negative index or an unknown handle. Valid on the calling
/// thread until its next ZOLGetString2W call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString2W(int32_t handle, int32_t id, int32_t index);

/// Handle-less text: 17000 the engine's version text, 17013 a short HTML5 template tip, or any text set with
/// ZOLSetString3W. Null when unknown.
/// Valid on the calling thread until its next ZOLGetString3W call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString3W(int32_t id);

/// Text element (0-based) of a result's named array (20000). Null when the array or element does not exist, or
/// the array holds integers. Valid on the calling thread until its next ZOLGetString4W call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString4W(int32_t handle, int32_t id, int32_t array, int32_t element);

/// Handle-less text keyed by a text. 24000 the status text, 24001 the details and 24004 the media type of the link
/// checked at the address (never a credential). 24006: the address the editor configuration's path mapping rules
/// (7130, see engine/pathmapping.h) give the local path or "file:" URL in text, or text itself when no rule holds
/// it. 24010: the folder of the rule that holds the local location text, ending in "/"; null when none does.
/// 24008 (a name before ":"), 24009 (an element), 24011 (a function): a one-line description, null for a name
/// the engine does not know. Null when unknown or empty. Valid on the calling thread until its next
/// ZOLGetString5W call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString5W(int32_t id, const char16_t* text);

/// Handle-less name by number (27000 message type names, 27002 tool names, 27003 the prefix text of a message
/// code 15013, empty when the code has none). Null when unknown or out of range. Fixed texts: valid for the
/// library's life.
ZOLENGINE_EXPORT const char16_t* ZOLGetString6W(int32_t id, int32_t number);

/// Text of a handle computed from a key (42001 on a result: absolute form of a link text, against the base set
/// with 9004, else the document's base element, else its location). Empty when the form cannot be computed (the
/// result's 9006 then says why); null for unknown identifiers and unknown handles. Valid on the calling thread until its next
/// ZOLGetString8W call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString8W(int32_t handle, int32_t id, const char16_t* text);

/// Not used by the editor. Always null.
ZOLENGINE_EXPORT const char16_t* ZOLGetString9W(int32_t handle, int32_t id, int32_t index, const char16_t* text);

/// Operation on a configuration. 1 loads it (the options file named by 7115 when set, else the built-in
/// configuration): 0 on success, negative on failure. A loaded file names itself in 7000 and its configuration in
/// 7001 (its "Name", else the file's name); lines it cannot take (unknown or repeated keys, bad values, the file
/// paths 7008, 7073, 7080 and 7090, which an options file may not set) are skipped and 7116 names the first. A
/// file that cannot be read or has no header changes no option, is named in 7000 all the same and 7116 says why.
/// The options-file format is described in engine/optionsfile.h. 256 asks whether the editor may close: 1
/// refuses, 0 allows. 0x100000 reloads the message-ID file named by 7090 (format in engine/messageidfile.h) in
/// place of the settings of 13000, 13001 and 21004: 0 when loaded (7116 names the first line skipped), -1 when
/// it cannot be read or has no header (nothing changes, 4008 answers 0 and 7116 says why); a missing file is
/// written with the settings held.
/// 0x40004 resets every option kept between runs to its default after the user confirmed it: 1 when carried out,
/// 0 when not. The menu operations 0x10, 0x20, 0x40, 0x80, 0x8000, 0x10000 and 0x200000 answer 0 when done and
/// -1 when not: 0x10 (save as) writes the options to an options file chosen in a file dialog, which becomes the
/// configuration's file (7000, 7115); 0x20 (save) writes them to the configuration's file, or asks as 0x10 does
/// without one; 0x40 (clean) leaves the options file (7000 and 7115 cleared, 7001 built-in; the options stay);
/// 0x80 loads an options file chosen in a file dialog as 1 does; 0x8000 and 0x10000 export and import the program
/// flags (format in engine/programflags.h) to and from a file chosen in a file dialog; 0x200000 reads the Pretty
/// Print profile file 7080 again (what it refused in 7117) and is always done. Those with a file dialog, and the
/// reset, are not done where the engine's windows cannot open (see ZOLDisplayMessage). An unknown handle gives
/// -1. Operations that may show the engine's windows are for the main thread only.
ZOLENGINE_EXPORT int32_t ZOLHTMLConfiguration(intptr_t owner, int32_t configuration, int32_t operation);

/// Opens the engine's configuration editor at page (0 the message-ID file 7090, 1 the Pretty Print profiles 7080,
/// 2 the link-checker settings 7073; others 0), which edits, saves and reloads those files; the configuration
/// reads the message IDs and profiles again when their file was saved. 0 when it was shown, -1 when it could not
/// be opened (see ZOLDisplayMessage) or for an unknown handle. Main thread only: the call is modal.
ZOLENGINE_EXPORT int32_t ZOLOpenConfigurationEditor(intptr_t owner, int32_t configuration, int32_t page);

/// Opens the engine's options window at page (0, 1 and 4 general, 2 and 32 link checking, 8 tools, 64 message
/// IDs, 128 path mapping, 256 program flags, 512 style flags, 1024 spelling): 1 when the user accepted (the options
/// changed in it are then written into the configuration), 0 when not (also where the engine's windows cannot
/// open, see ZOLDisplayMessage), -1 for an unknown handle. Main thread only: the call is modal.
ZOLENGINE_EXPORT int32_t ZOLOpenValidatorOptions(intptr_t owner, int32_t configuration, int32_t page);

/// Loads the options stored for the client named by 7091 into the configuration (zero must be 0), and the
/// message-ID file (7090) as ZOLHTMLConfiguration 0x100000 does; options never stored keep their values, and so
/// does every option while 7091 names no client. 0 on success, -1 for an unknown
/// handle or when the settings store cannot be read.
ZOLENGINE_EXPORT int32_t ZOLReadFromRegistry(int32_t configuration, int32_t zero);

/// Runs job with the configuration (-1: the built-in defaults) and answers a new result handle, which the caller
/// frees with ZOLFreeHandle. Mode is 0 except for link-check runs. -1 when configuration is neither -1 nor a
/// configuration handle, when job is not a job handle, or when the run fails (the job's 8007 then says why).
/// Kind 9 (spell check) walks the words of the text between tags through the spell callback (30002), on the
/// calling thread and one run at a time: one warning per misspelled and per repeated word, 6009 the distinct
/// misspelled words, 6020 the repeated words (-1 when the configuration's 1035 lacks bit 0x20); it fails without
/// a callback or when the host cannot parse. Kind 16 gives the text (12000, 6002) with the links of its link
/// attributes mapped by the configuration's path mapping rules, against the job's 8004, else 8000.
/// A link-check job (5001 = 7, any mode) answers 0 at once: it starts a round of the links submitted (17009) on
/// worker threads, with the configuration's link options, and the engine adopts the job handle and frees it when
/// the round ends. Its first 8002 line names the window (an opaque id, decimal) and its second the message number
/// of the progress notices "-LinkCheckMessage N" (0-100, then 101 when the round ends) that go through the
/// window-message callback (30004). Each round's notices carry the window and message number of the job that
/// began it, its end notice too when that leaves after a later round began; a job run while a round runs joins
/// that round.
/// Kind 12 (Pretty Print and Fix) first shows the Pretty Print dialog over owner, where the user chooses a profile
/// (it becomes 7092) and runs, or cancels: the result then has 3000 bits 1 and 16 and no text. Without the dialog
/// (job flag 2000 bit 0x10000, configuration -1, or where the engine's windows cannot open) kind 12 runs as 13.
ZOLENGINE_EXPORT int32_t ZOLRunJob(intptr_t owner, int32_t configuration, int32_t job, int32_t mode);

/// Stores one received cookie (a Set-Cookie text) for url: 0 when stored (or, already expired, when it deleted the
/// cookie it names), -1 when refused: a Domain that does not cover url's host, a name and value over 4096 bytes,
/// Secure from plain http, no name=value pair, or url not http or https. (null, "*") deletes every cookie and
/// gives 0.
ZOLENGINE_EXPORT int32_t ZOLSetCookie(const char16_t* cookie, const char16_t* url);

/// Sets (on non-zero) or clears the bits of mask in flag id of a handle; for 1007 the mask is a program flag
/// number (numbers that are no program flag give -1). 0 on success, -1 for an unknown handle or a configuration handle of -1.
ZOLENGINE_EXPORT int32_t ZOLSetFlag(int32_t handle, int32_t id, uint32_t mask, int32_t on);

/// Sets or clears the bits of mask in a handle-less flag word (26000, see ZOLGetFlag2). Always 0. On 26000, bit 1
/// stops link checking (every transfer ends within a second; the bit is a request and reads 0 again), bit 64
/// stops it as well, and clearing bit 512 marks the link options as seen (results found under other options are
/// dropped).
ZOLENGINE_EXPORT int32_t ZOLSetFlag2(int32_t id, uint32_t mask, int32_t on);

/// Sets or clears bits of a flag word kept per index (39000: per link id). Always 0.
ZOLENGINE_EXPORT int32_t ZOLSetFlag6(int32_t id, int32_t index, uint32_t mask, int32_t on);

/// Sets an integer of a handle: 0 on success; -1 for an unknown handle, a configuration handle of -1, a value the
/// engine refuses (job kind 5001 outside 1-14, 16, 20; validation type 5004 outside 0..4005-1) or a read-only
/// value (4005, 4006, 4008, result counts). 5003 starts a fresh job input whatever the value.
ZOLENGINE_EXPORT int32_t ZOLSetInteger(int32_t handle, int32_t id, int32_t value);

/// Sets an integer of a handle by key (13000/13001 per message ID on a configuration; 15001 line of a message on
/// a result). 0 on success, -1 for an unknown handle or a configuration handle of -1.
ZOLENGINE_EXPORT int32_t ZOLSetInteger2(int32_t handle, int32_t id, int32_t key, int32_t value);

/// Sets a handle-less value. Only 16008 (the application window) needs the full pointer width; any other value
/// must fit in 32 bits, else -1. 16000 is read-only (-1); 16001 with 0 resets the link results and 16031 with 0
/// its count (other values -1); 16017 with bit 16 (the user declined the update question) moves the update
/// reminder day (16027) to today; 16006 with 1 (a Validate All or a batch main phase ended) gives the memory the
/// checks freed back to the system; 16026 with 1 marks the quick update check done (see ZOLGetInteger3EZ); 16032
/// with a requester above 0 (a page closed) takes back every claim of that requester on the links still waiting
/// in the link-check queue, of every round, and a link no other requester claims leaves the queue unchecked, also
/// from a round that runs (links a worker has taken and other requesters' claims stay; 0 or less: -1); 16010
/// is read-only (-1). 0 on success.
ZOLENGINE_EXPORT int32_t ZOLSetInteger3(int32_t id, intptr_t value);

/// Sets an integer of a handle keyed by a name (21004 per message text on a configuration, compared without case:
/// 0 hides the messages with that text from the next run). 0 on success, -1 for an unknown handle or a
/// configuration handle of -1.
ZOLENGINE_EXPORT int32_t ZOLSetInteger4W(int32_t handle, int32_t id, const char16_t* text, int32_t value);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSetInteger6(int32_t id, int32_t index, int32_t value);

/// Registers a callback: 30002 the spell-check callback (ZOLSpellCallback), 30003 the dictionary-names callback
/// (ZOLDictionaryNamesCallback), 30004 the window-message callback (ZOLWindowMessageCallback); null unregisters. 0 on success, -1 for any other identifier. Call it before any
/// other thread may use the callbacks.
ZOLENGINE_EXPORT int32_t ZOLSetPointer(int32_t id, ZOLGenericFunction function);

/// Sets a text of a handle. On a job 8002 and 8009 append one line instead of replacing. On a configuration 7114
/// imports the options file it names at once, as ZOLHTMLConfiguration's load takes it (-1 when it cannot be read
/// or has no header: no option changes and 7116 says why; lines skipped are named in 7116). 0 on success; -1 for an unknown handle, a configuration handle of -1 or a read-only text (7000,
/// 7001, 7116).
ZOLENGINE_EXPORT int32_t ZOLSetStringW(int32_t handle, int32_t id, const char16_t* text);

/// Appends one line of exactly index UTF-16 units of text to a job (id 8002): zero characters inside the line are
/// part of it, where ZOLSetStringW would end the line at the first. 0 on success; -1 for a handle that is not a
/// job, any other id, a negative index, or a null text with an index above 0.
ZOLENGINE_EXPORT int32_t ZOLSetString2W(int32_t handle, int32_t id, int32_t index, const char16_t* text);

/// Sets a handle-less text: 17006 the editor's version, 17009 submits a link address for checking and answers its
/// link id (0 or more; negative skips the link): it is queued for the next link-check round unless it has a
/// result already or is queued; a submission while it waits in the queue is one more claim on it (see
/// ZOLSetString7W's 17011 and ZOLSetInteger3's 16032). 17000 is read-only (-1). 0 on success.
ZOLENGINE_EXPORT int32_t ZOLSetString3W(int32_t id, const char16_t* text);

/// Sets a handle-less text kept per index (28000-28004: user name, password, agent, accept-language and link type
/// of link id index). Always 0, but for 17011: submits text as 17009 does, the claim belonging to requester index
/// (above 0, as the host numbers its pages), and answers the link id; -1 for an index of 0 or less.
ZOLENGINE_EXPORT int32_t ZOLSetString7W(int32_t id, int32_t index, const char16_t* text);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSetString8W(int32_t handle, int32_t id, const char16_t* name, const char16_t* text);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSpellCheck(int32_t id);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSpellCheck2(int32_t id, int32_t value);

/// 31000 shows the engine's spelling options: the host's spelling set-up (spell callback request 2, which saves
/// itself). 0 when asked, ZOLENGINE_SPELLING_BUSY (-2) at once while a spell check on another thread holds the
/// callback, -1 without a spell callback or for any other id. Main thread only.
ZOLENGINE_EXPORT int32_t ZOLSpellCheckW(int32_t id);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSpellCheck2W(int32_t id, const char16_t* text);

/// Not used by the editor. Always -1.
ZOLENGINE_EXPORT int32_t ZOLSpellCheck3W(int32_t handle, int32_t id, const char16_t* text);

/// Saves the configuration's options for the client named by 7091 (zero must be 0); a text option never set is
/// not saved, so its default holds when it is loaded again. Settings of 13000, 13001 and 21004 changed since the
/// message-ID file was loaded are written to that file. 0 when saved, -1 when not (7091 names no client, the
/// settings store or the message-ID file cannot be written, 7116 then saying why) or for an unknown handle.
ZOLENGINE_EXPORT int32_t ZOLWriteToRegistry(intptr_t owner, int32_t configuration, int32_t zero);

#ifdef __cplusplus
}
#endif
