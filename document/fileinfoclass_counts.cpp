// fileinfoclass_counts.cpp - the numbers a document answers about its last check: engine counts, message and link
// counters, the configuration it is checked with and where a structure line points.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "document/editorlinkstore.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <algorithm>
#include <string>

namespace {


// Null until both the program object and its interface settings exist, so callers test the result
// before reading a flag.
const interfaceclass* interfaceOptions() { return prg ? prg->interfaceSettings : nullptr; }

}  // namespace

// Asks the engine about this document's last result. -1 means there is no checked result or the
// engine entry point is not bound; it must be kept apart from 0, which is a real count.
std::int32_t fileinfoclass::engineCount(std::int32_t id) const {
    const auto count = engineEntryPoints().ZOLGetIntegerEZ;
    return isChecked() && count ? count(resultHandle, id) : -1;
}

// With import set, the message results are brought in first, so the counters belong to the current
// check; without it the counters are read as they stand. Entry is used as an index without a range
// test.
std::int32_t fileinfoclass::messageCounter(std::uint32_t entry, bool import) {
    if (!isChecked()) return -1;
    if (import) importResults(kImportMessages);
    return messages.numbers ? (*messages.numbers)[static_cast<int>(entry)] : -1;
}

std::int32_t fileinfoclass::getInteger(std::uint32_t getwhat) {
    // Adds two neighbouring counters, first and first + 1. Either one being negative makes the
    // whole answer -1; a plain sum of -1 and 5 would pass for a count of 4.
    const auto pair = [this](std::uint32_t first, bool import) -> std::int32_t {
        const std::int32_t a = messageCounter(first, import);
        const std::int32_t b = messageCounter(first + 1, import);
        return a < 0 || b < 0 ? -1 : a + b;
    };
    // Link counters are imported on demand: a state entry other than 1 triggers the import, and
    // the wanted entry is read only afterwards.
    const auto linkCounter = [this](std::uint32_t entry) {
        if (EditorLinkStore::counter(links.get(), EditorLinkStore::kStateEntry) != 1)
            importResults(kImportLinks | kImportRefreshLinks);
        return EditorLinkStore::counter(links.get(), entry);
    };
    switch (getwhat) {
    case kGetErrors: return engineCount(ZOLENGINE_RESULT_ERRORS);
    case kGetWarnings: return engineCount(ZOLENGINE_RESULT_WARNINGS);
    // Bit 4 is required here, since getLinkCount answers -1 without it. A negative handle gives 0
    // rather than the -1 of the engine counts around it.
    case kGetLinks: return getLinkCount(resultHandle, 4);
    case kGetMessages: return engineCount(ZOLENGINE_RESULT_MESSAGES);
    // This case and the next three depend on the order of the counter entries: the main total,
    // then grouped at +1, styles at +2 and accessibility at +3.
    case kGetMainMessages: return messageCounter(kCountMainTotal, true);
    case kGetGroupedMessages: return messageCounter(kCountMainTotal + 1, true);
    case kGetAccessibilityMessages: return messageCounter(kCountMainTotal + 3, true);
    case kGetStyleMessages: return messageCounter(kCountMainTotal + 2, true);
    case kGetMessagesNoticed: {
        const std::int32_t count = engineCount(ZOLENGINE_RESULT_MESSAGES);
        MainWindowServices* window = mainWindowServices();
        // A count below 1 covers both no messages and the -1 of an unchecked document, so both
        // show the notice. The caller still receives the count unchanged.
        if (count < 1 && window) window->showNoticeByCode(MainWindowServices::kNoticeNoMessages);
        return count;
    }
    case kGetGoodLinks: return linkCounter(EditorLinkStore::kGoodEntry);
    case kGetBadLinks: return linkCounter(EditorLinkStore::kBadEntry);
    case kGetNotCheckedLinks: return linkCounter(EditorLinkStore::kNotCheckedEntry);
    case kGetWarningLinks: return linkCounter(EditorLinkStore::kWarningEntry);
    case kGetComments: return engineCount(ZOLENGINE_RESULT_COMMENTS);
    case kGetOutdated: return resultsOutdated;
    case kGetTypeMessages: return engineCount(ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES);
    case kGetErrorsAndWarnings: {
        const std::int32_t errors = engineCount(ZOLENGINE_RESULT_ERRORS);
        const std::int32_t warnings = engineCount(ZOLENGINE_RESULT_WARNINGS);
        return errors < 0 || warnings < 0 ? -1 : errors + warnings;
    }
    // Reads the counters without importing, and turns a missing value into 0, so this answer is
    // never negative, unlike the other sums.
    case kGetMainErrorsAndWarnings: return isChecked() ? std::max(0, pair(kCountMain, false)) : 0;
    case kGetGroupedProblems: return pair(kCountGrouped, true);
    case kGetInitialSortKey: {
        const interfaceclass* options = interfaceOptions();
        return options && (options->Flags2V45 & interfaceclass::kFlags2V45SortByType) ? 7 : 0;
    }
    case kGetStyleProblems: return pair(kCountStyles, true);
    case kGetAccessibilityProblems: return pair(kCountAccessibility, true);
    default: break;
    }
    // Reached only for a getwhat that no case handles, because every case above returns.
    const std::u16string text =
        u"Error in call to fileinfoclass::getInteger(); bad getwhat value " + std::u16string(decimalText(getwhat)) + u".";
    showTaskDialog(nullptr, text.c_str(), u"Zolvane: Error", kMbIconError | kMbSetForeground, u"Error!", nullptr);
    return -1;
}

std::int32_t fileinfoclass::getLinkCount(std::int32_t handle, std::uint32_t options) {
    if (!(options & 4)) return -1;
    if (handle < 0) return 0;
    const EngineEntryPoints& engine = engineEntryPoints();
    // The engine is asked in two steps: the name "links" gives an array identifier, and that
    // identifier gives the length. A failure in the first step counts as no links.
    const std::int32_t array =
        engine.ZOLGetInteger4EZW ? engine.ZOLGetInteger4EZW(handle, ZOLENGINE_RESULT_ARRAY_BY_NAME, u"links") : -1;
    if (array < 0 || !engine.ZOLGetInteger2EZ) return 0;
    return engine.ZOLGetInteger2EZ(handle, ZOLENGINE_RESULT_ARRAY_LENGTH, array);
}

std::int32_t fileinfoclass::getInfo(int kind) {
    switch (kind) {
    case 1:
        // The import comes first because the flags returned next are read straight from the
        // member.
        importResults(kImportXhtmlTest);
        return static_cast<std::int32_t>(textFlags);
    case 2: return editDocument ? editDocument->lineCount() : 0;
    case 3: return isChecked() ? 1 : 0;
    case 4: return getConfigIndex();
    default: return -1;
    }
}

// The document's own index wins when it is 0 or more. Otherwise beginner mode supplies its
// errors-and-warnings index if that is valid: with configIndex -1 and a beginner index of 3 the
// answer is 3. Failing both, the negative value is returned.
std::int32_t fileinfoclass::getConfigIndex() const {
    if (configIndex >= 0) return configIndex;
    const interfaceclass* options = interfaceOptions();
    if (options && (options->Flags3 & interfaceclass::kFlags3BeginnerMode) && prg->runtimeState &&
        prg->runtimeState->errorsAndWarningsOnlyIndex >= 0)
        return prg->runtimeState->errorsAndWarningsOnlyIndex;
    return configIndex;
}

int fileinfoclass::setInteger(std::int32_t value, int kind) {
    // The comparison is with the effective index, not the stored one. If beginner mode already
    // yields 3 for a document without its own index, setting 3 stores nothing and the document
    // goes on following the mode.
    if (kind == 4 && value != getInfo(4)) configIndex = value;
    return 0;
}

// Bit 1 asks for the line and bit 2 for the character; with both set the line wins. The index goes
// to the engine as given.
std::int32_t fileinfoclass::getMessageInteger(std::int32_t index, std::uint32_t options) const {
    const auto at = engineEntryPoints().ZOLGetInteger2EZ;
    if (!isChecked() || !at) return -1;
    if (options & 1) return at(resultHandle, ZOLENGINE_RESULT_STRUCTURE_LINE, index);
    if (options & 2) return at(resultHandle, ZOLENGINE_RESULT_STRUCTURE_CHARACTER, index);
    return -1;
}
