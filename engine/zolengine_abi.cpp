// zolengine_abi.cpp - the 59 exports of the checking engine: each finds its handle, calls the engine's C++ and
// translates the answer; abiGuard keeps every exception inside.
//
// Compiled once per library build: ZOLENGINE_WITHOUT_SPELLCHECK3W leaves one export out for the test build that
// the editor's loader must refuse.
#include "engine/include/zolengine_abi.h"

#include "engine/abiguard.h"
#include "engine/configuration.h"
#include "engine/cookiestore.h"
#include "engine/engineglobal.h"
#include "engine/enginewindows.h"
#include "engine/handletable.h"
#include "engine/job.h"
#include "engine/knowledgetables.h"
#include "engine/linkchecker.h"
#include "engine/mediatypes.h"
#include "engine/pathmapping.h"
#include "engine/result.h"
#include "engine/runjob.h"
#include "engine/spellcheck.h"
#include "engine/threadtexts.h"
#include "engine/tools.h"
#include "core/char16.h"
#include "core/exception.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Every name of the list is declared in the header with the export's signature, and the list is complete.
#define ZOL_CHECK_DECLARED(name) static_assert(sizeof(&::name) != 0, #name " is declared");
// Turns flat calls with integer handles, ids and UTF-16 text into calls on engine objects, the
// process-wide EngineGlobal, the link checker and the cookie store. A handle is looked up first,
// and the shared pointer found keeps the object alive for the whole call even if its handle is
// freed meanwhile. Reads accept -1 for the built-in defaults, while writes and the window and
// registry calls need a real handle. A copied text goes into a buffer slot belonging to the export
// that returns it, so its pointer is good only until that export is called again. Changes that may
// touch path mapping rules are published afterwards, because the handle-less mapping questions
// read the published rules.
ZOLENGINE_EXPORT_LIST(ZOL_CHECK_DECLARED)
#undef ZOL_CHECK_DECLARED
#define ZOL_COUNT_ONE(name) +1
static_assert(0 ZOLENGINE_EXPORT_LIST(ZOL_COUNT_ONE) == ZOLENGINE_EXPORT_COUNT);
#undef ZOL_COUNT_ONE

namespace {

using engine::abiGuard;
using engine::EngineGlobal;
using engine::HandleKind;
using engine::HandleTable;

// Exports that return their value directly use this for failure too, so there a genuine -1 looks
// like a failure. The forms with an out pointer keep the two apart.
constexpr std::int32_t kFailed = -1;
// Typed instead of a bare nullptr, so that abiGuard's fallback argument and the lambdas returning
// it agree on const char16_t*.
constexpr const char16_t* kNoText = nullptr;
// Equal to kFailed: a failed ZOLGetNewHandle answer passed on to a read export therefore reads the
// defaults, while a write export finds nothing.
constexpr std::int32_t kDefaultConfiguration = -1;  // in place of a configuration handle: read the defaults

// Building a view from a null pointer is undefined, so null becomes the empty text, and callees
// cannot tell the two apart. The view borrows the caller's buffer up to its first zero character,
// so anything kept beyond the call must be copied.
std::u16string_view textArgument(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

/// The object a read goes to; handle -1 reads the built-in configuration.
std::shared_ptr<engine::EngineObject> objectForRead(std::int32_t handle) {
    if (handle == kDefaultConfiguration) {
        return engine::Configuration::defaults();
    }
    // Null for an unknown handle; each caller turns that into its own failure answer.
    return HandleTable::instance().find(handle);
}

/// The object a write goes to; -1 is never a handle, so writes through it find nothing.
std::shared_ptr<engine::EngineObject> objectForWrite(std::int32_t handle) {
    return HandleTable::instance().find(handle);
}

/// Longest a library release waits for the link-check threads, and after a forced shut-down.
constexpr int kShutDownWaitMs = 3000;
// Used in place of the longer wait when the force-shutdown flag reads 1 at the moment everything
// is freed.
constexpr int kForcedShutDownWaitMs = 200;

/// A link result by address (25003, 25007, 25017); nothing when the id is not one of them.
std::optional<std::int32_t> linkInteger(std::int32_t id, std::u16string_view address) {
    // An empty optional means "not a link id", which lets the callers go on to mediaTypeClass. A
    // link id gets a number in every case, even for an address without a result.
    if (id != ZOLENGINE_LINK_STATUS && id != ZOLENGINE_LINK_BYTES && id != ZOLENGINE_LINK_RESPONSE_TIME) {
        return std::nullopt;
    }
    // The lambda's return type is deduced, so all its returns must have the same 32-bit type; a
    // new field of another width needs a cast.
    const auto value = engine::LinkChecker::instance().readResult(address, [id](const engine::LinkResult& result) {
        if (id == ZOLENGINE_LINK_STATUS) return result.status;
        if (id == ZOLENGINE_LINK_RESPONSE_TIME) return result.responseMs;
        // Sizes are 64-bit but the answer is 32-bit, so large ones are capped: 3,000,000,000 bytes
        // gives 2,147,483,647, where a plain cast would give -1,294,967,296.
        return static_cast<std::int32_t>(std::min<std::int64_t>(result.bytes, 0x7FFFFFFF));
    });
    if (value) return *value;
    // With no result for the address, a status question has its own "not checked" answer; bytes
    // and response time can only say -1.
    return id == ZOLENGINE_LINK_STATUS ? ZOLENGINE_LINK_NOT_CHECKED : kFailed;
}

/// A kind-7 run: the job's first line names the window for progress notices, its second the message number.
std::int32_t startLinkCheckRun(const std::shared_ptr<engine::Configuration>& settings, engine::EngineObject& job,
                               std::int32_t handle) {
    engine::LinkCheckSettings round = engine::LinkChecker::settingsFrom(*settings);
    std::u16string line;
    // Reads one job line as a decimal number. A missing line, an empty one, one starting with a
    // space, plus sign or letter, or a number too big for 64 bits gives 0. Parsing stops at the
    // first character that is no digit, so "1234" gives 1234 and "12ab" gives 12.
    const auto number = [&line](std::int32_t index, engine::EngineObject& object) -> std::int64_t {
        const char16_t* text = object.listText(ZOLENGINE_JOB_SOURCE_LINES, index, line);
        if (!text) return 0;
        const std::string digits = utf16ToUtf8(text);
        long long value = 0;
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return parsed.ec == std::errc() ? value : 0;
    };
    // The window value may need the full width of a pointer, which is why the numbers are parsed
    // as long long; the message number is then narrowed to 32 bits.
    round.window = static_cast<std::intptr_t>(number(0, job));
    round.message = static_cast<std::int32_t>(number(1, job));
    // Compares the pointers, not the contents: the defaults object is shared by everyone who
    // passes -1, so a run with it must leave no mark there.
    if (settings != engine::Configuration::defaults()) {
        // Set before the round starts, so that nothing the round does can meet this configuration
        // without the mark.
        settings->setFlag(ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_BATCH_LINK_ROUND_STARTED, /*on=*/true);
    }
    // The job's handle goes along because the checker takes over freeing it. The 0 returned below
    // is no result handle: what the round finds is read by address, through linkInteger and
    // ZOLGetString5W.
    engine::LinkChecker::instance().start(round, handle, settings);
    return 0;
}

// Null for an unknown handle and for an object that is no configuration, such as a job. The handle
// -1 gets no special treatment, so callers that want the defaults must test for it themselves, as
// ZOLRunJob does.
std::shared_ptr<engine::Configuration> configurationFor(std::int32_t handle) {
    auto object = HandleTable::instance().find(handle);
    if (!object || !object->isConfiguration()) {
        return nullptr;
    }
    // The cast is unchecked at run time and relies on the isConfiguration test above.
    return std::static_pointer_cast<engine::Configuration>(std::move(object));
}

/// After a change that may reach a configuration's path mapping rules: the editor configuration's rules answer
/// the handle-less mapping questions (24006, 24010).
void publishMappingRules(std::int32_t handle) {
    // A handle that belongs to a job is passed over silently, so ZOLSetStringW can call this
    // without knowing the kind. The kind of configuration is not tested here either.
    if (const auto configuration = configurationFor(handle)) {
        engine::publishMappingOf(*configuration);
    }
}

/// The handle-less path mapping answers, copied into buffer; null when there is none to give.
const char16_t* mappingText(std::int32_t id, std::u16string_view text, std::u16string& buffer) {
    // Fetched once, so that the test for rules and the lookup use the same set; it may be empty.
    const auto mapping = engine::editorMapping();
    if (id == ZOLENGINE_MAPPED_ADDRESS) {
        // Without a rule that holds it, the path is its own address.
        std::optional<std::u16string> address = mapping ? mapping->addressOf(text) : std::nullopt;
        // The text is copied even when it is its own answer, so the returned pointer never leads
        // into the caller's argument.
        buffer = address ? std::move(*address) : std::u16string(text);
        return buffer.c_str();
    }
    // Unlike the address, a root has no fallback: without rules, or with none that fits, the
    // answer is null and the buffer keeps its earlier text.
    std::optional<std::u16string> root = mapping ? mapping->rootOf(text) : std::nullopt;
    if (!root) return kNoText;
    buffer = std::move(*root);
    return buffer.c_str();
}

}  // namespace

// Runs when the library is loaded: a write beyond the file-size limit fails with EFBIG instead of ending the
// host with SIGXFSZ, so the engine's files fail cleanly whichever program loaded it.
__attribute__((constructor)) static void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

extern "C" {

// Two uses: handle 0 with ZOLENGINE_FREE_ALL stops the link checker and empties the table, while a
// handle with all at 0 releases just that one. Any other nonzero value of all, or a free-all
// request with a handle, is refused and changes nothing.
ZOLENGINE_EXPORT int32_t ZOLFreeHandle(int32_t handle, int32_t all) {
    return abiGuard(kFailed, [&] {
        if (all == ZOLENGINE_FREE_ALL && handle == 0) {
            // The flag answer is a number that can also report failure, so only exactly 1 counts
            // as set.
            const bool forced = EngineGlobal::instance().flag(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_FORCE_SHUTDOWN) == 1;
            // Must come before the table is cleared: a running round has adopted its job's handle
            // and frees it when it ends, so the threads are stopped first, waiting up to 3000 ms
            // or 200 ms.
            engine::LinkChecker::instance().shutDown(forced ? kForcedShutDownWaitMs : kShutDownWaitMs);
            HandleTable::instance().clear();
            return 0;
        }
        if (all != 0) {
            return kFailed;
        }
        // Gives up only the table's share of the object. A call on another thread that has already
        // looked it up keeps it until it returns.
        return HandleTable::instance().remove(handle) ? 0 : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLFreeObject(void* object) {
    // Cookie objects are plain pointers outside the handle table. The caller owns what
    // ZOLGetCookies returned and gives it back here, not through ZOLFreeHandle.
    return abiGuard(kFailed, [&] { return engine::freeCookieObject(object) ? 0 : kFailed; });
}

// Answers failure whatever it is given. Exports like this one remain because the list checked at
// the top names and counts them.
ZOLENGINE_EXPORT int32_t ZOLHandle(int32_t /*handle*/, int32_t /*id*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLDisplayMessage(intptr_t owner, int32_t id, int32_t argument) {
    // The fallback after an exception is 0 here, not the usual -1.
    return abiGuard(0, [&] { return engine::displayMessage(owner, id, argument); });
}

ZOLENGINE_EXPORT int32_t ZOLDisplayHelpW(intptr_t /*owner*/, int32_t id, const char16_t* text,
                                         int32_t /*options*/) {
    return abiGuard(kFailed, [&] {
        switch (id) {
        case ZOLENGINE_OPEN_WITH_PROGRAM:
            // Every program here is an outside viewer: options 16 asks for what the desktop does anyway.
            if (textArgument(text).empty()) {
                return kFailed;
            }
            // The raw pointer can be passed on because null and empty text have both been turned
            // away above.
            return engine::openWithDesktop(text) ? 0 : kFailed;
        case ZOLENGINE_SHOW_HELP_TOPIC:
            return engine::showHelpTopic(textArgument(text));
        default:
            return kFailed;
        }
    });
}

ZOLENGINE_EXPORT int32_t ZOLDisplayHelp(intptr_t owner, int32_t id, int32_t number, int32_t zero) {
    // The last parameter has to be 0; anything else is refused before the engine is asked.
    if (zero != 0) return kFailed;
    return abiGuard(kFailed, [&] { return engine::displayHelp(owner, id, number); });
}

// Null means either no address or no cookies for it. Otherwise the caller receives a new object
// holding the header text, which it must release with ZOLFreeObject.
ZOLENGINE_EXPORT ZOLCookieObject* ZOLGetCookies(const char16_t* url) {
    return abiGuard(static_cast<ZOLCookieObject*>(nullptr), [&]() -> ZOLCookieObject* {
        if (!url) return nullptr;
        const std::string header =
            engine::CookieStore::instance().header(utf16ToUtf8(url), engine::CookieStore::now());
        return header.empty() ? nullptr : engine::newCookieObject(utf8ToUtf16(header));
    });
}

// An unknown handle gives -1, which counts as true in C, so callers should compare the answer with
// 1.
ZOLENGINE_EXPORT int32_t ZOLGetFlag(int32_t handle, int32_t id, uint32_t mask) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForRead(handle);
        return object ? object->flag(id, mask) : kFailed;
    });
}

// Falls back to 0 after an exception, where ZOLGetFlag falls back to -1.
ZOLENGINE_EXPORT int32_t ZOLGetFlag2(int32_t id, uint32_t mask) {
    return abiGuard(0, [&] { return EngineGlobal::instance().flag(id, mask); });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger4W(int32_t /*handle*/, int32_t /*id*/, const char16_t* /*name*/,
                                         int32_t* /*out*/) {
    return kFailed;
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger4EZW(int32_t handle, int32_t id, const char16_t* text) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForRead(handle);
        if (!object) return kFailed;
        // The tables are asked before the object, so where they have an answer it wins over
        // anything stored under the same id. ZOLSetInteger4W refuses writes to those ids to match.
        if (object->isConfiguration()) {
            // The knowledge tables are compiled in: every configuration answers them alike.
            if (const auto answer = engine::knowledgeNameAnswer(id, textArgument(text))) return *answer;
        }
        return object->namedInteger(id, textArgument(text));
    });
}

// The out value is written only when the call answers 0, so on failure the caller's variable keeps
// what it held.
ZOLENGINE_EXPORT int32_t ZOLGetInteger5W(int32_t id, const char16_t* text, int32_t* out) {
    if (!out) {
        return kFailed;
    }
    return abiGuard(kFailed, [&] {
        if (id == ZOLENGINE_TEXT_TEST) {
            *out = engine::textTestAnswer(textArgument(text));
            return 0;
        }
        // The link results come before the media types. For a link id this is never empty, so
        // asking the byte count of an address without a result succeeds with -1 in out; only an id
        // that neither source knows makes the call fail.
        auto value = linkInteger(id, textArgument(text));
        if (!value) value = engine::mediaTypeClass(id, textArgument(text));
        if (!value) {
            return kFailed;
        }
        *out = *value;
        return 0;
    });
}

// Both arrays must have room for count entries, which cannot be checked here. A null array fails
// even when count is 0.
ZOLENGINE_EXPORT int32_t ZOLGetLinkStatuses(const char16_t* const* addresses, int32_t count, int32_t* statuses) {
    if (!addresses || !statuses || count < 0) return kFailed;
    return abiGuard(kFailed, [&] {
        engine::LinkChecker::instance().readStatuses(addresses, count, statuses);
        return 0;
    });
}

// Asks the same sources in the same order as ZOLGetInteger5W, but an unknown id and a value of -1
// come out alike.
ZOLENGINE_EXPORT int32_t ZOLGetInteger5EZW(int32_t id, const char16_t* text) {
    return abiGuard(kFailed, [&] {
        if (id == ZOLENGINE_TEXT_TEST) return engine::textTestAnswer(textArgument(text));
        if (const auto value = linkInteger(id, textArgument(text))) return *value;
        return engine::mediaTypeClass(id, textArgument(text)).value_or(kFailed);
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger(int32_t /*handle*/, int32_t /*id*/, int32_t* /*out*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLGetIntegerEZ(int32_t handle, int32_t id) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForRead(handle);
        return object ? object->integer(id) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger2(int32_t /*handle*/, int32_t /*id*/, int32_t /*index*/, int32_t* /*out*/) {
    return kFailed;
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger2EZ(int32_t handle, int32_t id, int32_t index) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForRead(handle);
        return object ? object->indexedInteger(id, index) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger3(int32_t id, int32_t* out) {
    return abiGuard(kFailed, [&] {
        if (!out) {
            return kFailed;
        }
        // The optional separates an id that is not known from a stored -1, a difference
        // ZOLGetInteger3EZ loses.
        const auto value = EngineGlobal::instance().integer(id);
        if (!value) {
            return kFailed;
        }
        *out = *value;
        return 0;
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger3EZ(int32_t id) {
    return abiGuard(kFailed, [&] { return EngineGlobal::instance().integer(id).value_or(kFailed); });
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger6(int32_t /*id*/, int32_t /*index*/, int32_t* /*out*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLGetInteger6EZ(int32_t /*id*/, int32_t /*index*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLGetInteger7(int32_t /*handle*/, int32_t /*id*/, int32_t /*array*/, int32_t /*element*/,
                                        int32_t* /*out*/) {
    return kFailed;
}

ZOLENGINE_EXPORT int32_t ZOLGetInteger7EZ(int32_t handle, int32_t id, int32_t array, int32_t element) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForRead(handle);
        return object ? object->arrayInteger(id, array, element) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetNewHandle(int32_t kind) {
    return abiGuard(kFailed, [&] {
        std::shared_ptr<engine::EngineObject> object;
        switch (kind) {
        case ZOLENGINE_KIND_EDITOR_CONFIGURATION: {
            auto configuration = std::make_shared<engine::Configuration>(HandleKind::EditorConfiguration);
            // Published at creation, so the handle-less mapping questions need not wait for the
            // first change of a setting. It has to happen before the move below, which leaves this
            // pointer empty.
            engine::publishMappingOf(*configuration);
            object = std::move(configuration);
            break;
        }
        case ZOLENGINE_KIND_BATCH_CONFIGURATION:
            object = std::make_shared<engine::Configuration>(HandleKind::BatchConfiguration);
            break;
        case ZOLENGINE_KIND_JOB:
            object = std::make_shared<engine::Job>();
            break;
        default:
            return kFailed;
        }
        // The local reference is moved into the table, so the object lives until its handle is
        // freed and the last call using it has returned.
        return HandleTable::instance().add(std::move(object));
    });
}

ZOLENGINE_EXPORT int32_t ZOLGetNumberOfHandles(int32_t /*kind*/) { return kFailed; }

ZOLENGINE_EXPORT const char16_t* ZOLGetStringW(int32_t handle, int32_t id) {
    return abiGuard(kNoText, [&] {
        const auto object = objectForRead(handle);
        // The object may write into this export's own slot. A later ZOLGetString2W leaves this
        // text alone, but another ZOLGetStringW may replace it.
        return object ? object->text(id, engine::threadText(engine::TextSlot::String)) : kNoText;
    });
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString2W(int32_t handle, int32_t id, int32_t index) {
    return abiGuard(kNoText, [&] {
        const auto object = objectForRead(handle);
        return object ? object->listText(id, index, engine::threadText(engine::TextSlot::String2)) : kNoText;
    });
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString3W(int32_t id) {
    return abiGuard(kNoText, [&] {
        // This one id is answered ahead of the global object and does not use the slot.
        if (id == ZOLENGINE_HTML5_TEMPLATE_TIP) return engine::html5TemplateTip();
        return EngineGlobal::instance().text(id, engine::threadText(engine::TextSlot::String3));
    });
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString4W(int32_t handle, int32_t id, int32_t array, int32_t element) {
    return abiGuard(kNoText, [&] {
        const auto object = objectForRead(handle);
        return object ? object->arrayText(id, array, element, engine::threadText(engine::TextSlot::String4))
                      : kNoText;
    });
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString5W(int32_t id, const char16_t* text) {
    return abiGuard(kNoText, [&]() -> const char16_t* {
        // Three sources are tried in turn: knowledge descriptions, path mapping, then link
        // results. An id claimed by an earlier one never reaches the next.
        if (const auto description = engine::knowledgeDescription(id, textArgument(text))) return *description;
        if (id == ZOLENGINE_MAPPED_ADDRESS || id == ZOLENGINE_MAPPING_ROOT) {
            return mappingText(id, textArgument(text), engine::threadText(engine::TextSlot::String5));
        }
        // Turned away before the slot is touched, so a question with an unknown id does not spoil
        // the text returned last.
        if (id != ZOLENGINE_LINK_STATUS_TEXT && id != ZOLENGINE_LINK_CHECK_INFO && id != ZOLENGINE_LINK_CONTENT_TYPE) {
            return kNoText;
        }
        std::u16string& buffer = engine::threadText(engine::TextSlot::String5);
        // The text is copied inside the callback, because the reference to the checker's result is
        // only meant to be used while readResult runs.
        const auto copied = engine::LinkChecker::instance().readResult(
            textArgument(text), [id, &buffer](const engine::LinkResult& result) {
                // Binds a reference to the chosen field without copying it. The last branch can be
                // taken without a test only because the ids were narrowed to three above; a fourth
                // id needs its own case here.
                const std::u16string& value = id == ZOLENGINE_LINK_STATUS_TEXT  ? result.statusText
                                              : id == ZOLENGINE_LINK_CHECK_INFO ? result.checkInfo
                                                                                : result.contentType;
                // An empty field yields false and an address without a result yields no value;
                // both become null below, so the caller never gets an empty text here.
                if (value.empty()) return false;
                buffer = value;
                return true;
            });
        return copied.value_or(false) ? buffer.c_str() : kNoText;
    });
}

// Runs outside abiGuard, so the three name functions must not throw, and the texts they return
// must outlive the call.
ZOLENGINE_EXPORT const char16_t* ZOLGetString6W(int32_t id, int32_t number) {
    // Static texts: nothing to copy.
    switch (id) {
    case ZOLENGINE_TOOL_NAMES: return engine::toolName(number);
    case ZOLENGINE_MESSAGE_TYPE_NAMES: return engine::messageTypeName(number);
    case ZOLENGINE_MESSAGE_CODE_PREFIXES: return engine::messageCodePrefix(number);
    default: return kNoText;
    }
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString8W(int32_t handle, int32_t id, const char16_t* text) {
    return abiGuard(kNoText, [&] {
        const auto object = objectForRead(handle);
        return object ? object->textFor(id, textArgument(text), engine::threadText(engine::TextSlot::String8))
                      : kNoText;
    });
}

ZOLENGINE_EXPORT const char16_t* ZOLGetString9W(int32_t /*handle*/, int32_t /*id*/, int32_t /*index*/,
                                                const char16_t* /*text*/) {
    return kNoText;
}

ZOLENGINE_EXPORT int32_t ZOLHTMLConfiguration(intptr_t owner, int32_t configuration, int32_t operation) {
    return abiGuard(kFailed, [&] {
        const auto object = configurationFor(configuration);
        if (!object) return kFailed;
        // The windows are offered the operation first. An empty optional means it is not one of
        // theirs, and the configuration then carries it out itself.
        const std::optional<std::int32_t> shown = engine::windowOperation(owner, *object, operation);
        const std::int32_t answer = shown ? *shown : object->operation(operation);
        // Done whatever the answer was, since either path may have changed the mapping rules.
        engine::publishMappingOf(*object);
        return answer;
    });
}

ZOLENGINE_EXPORT int32_t ZOLOpenConfigurationEditor(intptr_t owner, int32_t configuration, int32_t page) {
    return abiGuard(kFailed, [&] {
        const auto object = configurationFor(configuration);
        return object ? engine::openConfigurationEditor(owner, *object, page) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLOpenValidatorOptions(intptr_t owner, int32_t configuration, int32_t page) {
    return abiGuard(kFailed, [&] {
        const auto object = configurationFor(configuration);
        if (!object) return kFailed;
        // The answer is held back so that the rules can be published after the window has made its
        // changes.
        const std::int32_t answer = engine::openOptionsWindow(owner, *object, page);
        engine::publishMappingOf(*object);
        return answer;
    });
}

ZOLENGINE_EXPORT int32_t ZOLReadFromRegistry(int32_t configuration, int32_t /*zero*/) {
    return abiGuard(kFailed, [&] {
        const auto object = configurationFor(configuration);
        if (!object) return kFailed;
        const std::int32_t answer = object->readFromRegistry();
        // The settings just loaded may bring other mapping rules, so these are published even when
        // the read reports failure.
        engine::publishMappingOf(*object);
        return answer;
    });
}

// Answers with a new handle for the result, which the caller frees, with 0 for a link check that
// was started, or with -1. Everything but a link check is finished when the call returns.
ZOLENGINE_EXPORT int32_t ZOLRunJob(intptr_t owner, int32_t configuration, int32_t job, int32_t /*mode*/) {
    return abiGuard(kFailed, [&] {
        // The defaults need a branch of their own because configurationFor finds nothing for -1.
        const auto settings = configuration == kDefaultConfiguration ? engine::Configuration::defaults()
                                                                     : configurationFor(configuration);
        const auto jobObject = HandleTable::instance().find(job);
        // The kind test is what makes the static_cast to Job below valid; a configuration's handle
        // passed as the job stops here.
        if (!settings || !jobObject || jobObject->kind() != HandleKind::Job) {
            return kFailed;
        }
        // The reference is good for the whole call because jobObject holds the job, even if its
        // handle is freed while it runs.
        auto& theJob = static_cast<engine::Job&>(*jobObject);
        if (theJob.integer(ZOLENGINE_JOB_KIND) == ZOLENGINE_JOBKIND_LINK_CHECK) {
            // The link checker adopts the job and frees its handle when the round ends.
            return startLinkCheckRun(settings, theJob, job);
        }
        if (configuration != kDefaultConfiguration) {
            // Kind 12 asks for its profile first; the built-in defaults have no profile to choose.
            if (auto cancelled = engine::prettyPrintDialog(owner, *settings, theJob)) {
                // A non-empty answer means the dialog was cancelled. It comes back as an ordinary
                // result handle, not as -1, so callers read and free it like any other.
                return HandleTable::instance().add(std::move(cancelled));
            }
        }
        std::shared_ptr<engine::Result> result;
        try {
            result = engine::runJob(*settings, theJob);
        } catch (const Exception& e) {
            // The error report and the batch's problem line show the job's error text.
            theJob.setText(ZOLENGINE_JOB_ERROR_TEXT, e.message());
            // Passed on so that abiGuard turns it into -1; the text just stored is how the caller
            // learns the reason. Exceptions of other types skip this handler and leave the job's
            // error text as it was.
            throw;
        }
        return result ? HandleTable::instance().add(std::move(result)) : kFailed;
    });
}

// A null cookie is a command, not an empty cookie: with the address "*" it clears the whole store,
// and with any other address it fails and removes nothing.
ZOLENGINE_EXPORT int32_t ZOLSetCookie(const char16_t* cookie, const char16_t* url) {
    return abiGuard(kFailed, [&] {
        if (!cookie) {
            if (textArgument(url) != u"*") return kFailed;
            engine::CookieStore::instance().clear();
            return 0;
        }
        // A null address arrives as an empty one, and the store decides whether to accept it.
        const bool stored = engine::CookieStore::instance().set(utf16ToUtf8(cookie), utf16ToUtf8(textArgument(url)),
                                                                engine::CookieStore::now());
        return stored ? 0 : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetFlag(int32_t handle, int32_t id, uint32_t mask, int32_t on) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForWrite(handle);
        return object ? object->setFlag(id, mask, on != 0) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetFlag2(int32_t id, uint32_t mask, int32_t on) {
    return abiGuard(kFailed, [&] { return EngineGlobal::instance().setFlag(id, mask, on != 0); });
}

// Answers 0 in every case, including an id it ignores and an exception, so the answer tells
// nothing about whether a flag was set.
ZOLENGINE_EXPORT int32_t ZOLSetFlag6(int32_t id, int32_t index, uint32_t mask, int32_t on) {
    return abiGuard(0, [&] {
        if (id == ZOLENGINE_LINK_FLAGS) engine::LinkChecker::instance().setLinkFlags(index, mask, on != 0);
        return 0;
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetInteger(int32_t handle, int32_t id, int32_t value) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForWrite(handle);
        return object ? object->setInteger(id, value) : kFailed;
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetInteger2(int32_t handle, int32_t id, int32_t key, int32_t value) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForWrite(handle);
        return object ? object->setIndexedInteger(id, key, value) : kFailed;
    });
}

// The value is as wide as a pointer, unlike the 32-bit values of the other integer setters.
ZOLENGINE_EXPORT int32_t ZOLSetInteger3(int32_t id, intptr_t value) {
    return abiGuard(kFailed, [&] { return EngineGlobal::instance().setInteger(id, value); });
}

ZOLENGINE_EXPORT int32_t ZOLSetInteger4W(int32_t handle, int32_t id, const char16_t* text, int32_t value) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForWrite(handle);
        // A value written to a compiled-in table could never be read back, since ZOLGetInteger4EZW
        // asks the tables first, so the write is refused instead of being lost.
        if (!object || (object->isConfiguration() && engine::isKnowledgeTable(id))) return kFailed;
        return object->setNamedInteger(id, textArgument(text), value);
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetInteger6(int32_t /*id*/, int32_t /*index*/, int32_t /*value*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLSetPointer(int32_t id, ZOLGenericFunction function) {
    return abiGuard(kFailed, [&] { return EngineGlobal::instance().setPointer(id, function); });
}

ZOLENGINE_EXPORT int32_t ZOLSetStringW(int32_t handle, int32_t id, const char16_t* text) {
    return abiGuard(kFailed, [&] {
        const auto object = objectForWrite(handle);
        if (!object) return kFailed;
        // Kept so that the caller gets the setter's own answer; publishing the rules does not
        // alter it.
        const std::int32_t answer = object->setText(id, textArgument(text));
        // The rules themselves, or an options file imported through 7114, may have changed.
        if (id == ZOLENGINE_OPTION_PATH_MAPPING_RULES || id == ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE) {
            publishMappingRules(handle);
        }
        return answer;
    });
}

// Here index is a length in UTF-16 units, not a position. A negative one is refused because it
// would turn into a huge size, and so is a null text with a positive length; null with 0 appends
// an empty line.
ZOLENGINE_EXPORT int32_t ZOLSetString2W(int32_t handle, int32_t id, int32_t index, const char16_t* text) {
    return abiGuard(kFailed, [&] {
        // A line whose length is given, so that a zero character inside it is part of it.
        if (id != ZOLENGINE_JOB_APPEND_LINE || index < 0 || (!text && index > 0)) return kFailed;
        const auto object = objectForWrite(handle);
        if (!object || object->kind() != engine::HandleKind::Job) return kFailed;
        // With the units a, zero, b and a length of 3 the line keeps all three, where
        // ZOLSetStringW would stop after the first. The empty literal is only ever paired with
        // length 0, thanks to the check above.
        return object->setText(id, std::u16string_view(text ? text : u"", static_cast<std::size_t>(index)));
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetString3W(int32_t id, const char16_t* text) {
    return abiGuard(kFailed, [&] { return EngineGlobal::instance().setText(id, textArgument(text)); });
}

ZOLENGINE_EXPORT int32_t ZOLSetString7W(int32_t id, int32_t index, const char16_t* text) {
    // Handled apart because a refused link must be reported: this branch can answer -1, while the
    // other texts below answer 0 whatever happens.
    if (id == ZOLENGINE_SUBMIT_REQUESTED_LINK) {
        return abiGuard(kFailed, [&] {
            // The number given with a submitted link has to be positive; 0 and below are refused
            // without asking the checker.
            return index > 0 ? engine::LinkChecker::instance().submit(textArgument(text), index) : kFailed;
        });
    }
    // Here index and id swap places on their way to setLinkText, which takes the index first.
    return abiGuard(0, [&] {
        engine::LinkChecker::instance().setLinkText(index, id, textArgument(text));
        return 0;
    });
}

ZOLENGINE_EXPORT int32_t ZOLSetString8W(int32_t /*handle*/, int32_t /*id*/, const char16_t* /*name*/,
                                        const char16_t* /*text*/) {
    return kFailed;
}

ZOLENGINE_EXPORT int32_t ZOLSpellCheck(int32_t /*id*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLSpellCheck2(int32_t /*id*/, int32_t /*value*/) { return kFailed; }

ZOLENGINE_EXPORT int32_t ZOLSpellCheckW(int32_t id) {
    // Only the spelling options are served; any other id fails without opening anything.
    return abiGuard(kFailed, [&] { return id == ZOLENGINE_SPELLING_OPTIONS ? engine::showSpellingOptions() : kFailed; });
}

ZOLENGINE_EXPORT int32_t ZOLSpellCheck2W(int32_t /*id*/, const char16_t* /*text*/) { return kFailed; }

#ifndef ZOLENGINE_WITHOUT_SPELLCHECK3W
// Leaving this definition out still compiles, because the checks at the top take the address only
// inside sizeof, which needs a declaration but no definition.
ZOLENGINE_EXPORT int32_t ZOLSpellCheck3W(int32_t /*handle*/, int32_t /*id*/, const char16_t* /*text*/) {
    return kFailed;
}
#endif

ZOLENGINE_EXPORT int32_t ZOLWriteToRegistry(intptr_t /*owner*/, int32_t configuration, int32_t /*zero*/) {
    return abiGuard(kFailed, [&] {
        // The built-in defaults cannot be saved through here, as -1 finds no configuration.
        const auto object = configurationFor(configuration);
        return object ? object->writeToRegistry() : kFailed;
    });
}

}  // extern "C"
