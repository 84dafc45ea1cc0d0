// checkresults.cpp - reading an engine result's messages, links and structure text into a CheckResults bundle.
//
// Nothing here touches a document or a window: the reading runs on a background check's worker thread as well as
// on the main thread. The engine hands out texts in buffers of the calling thread, each copied at once.
#include "document/checkresults.h"

#include "core/exception.h"
#include "core/intstorew.h"
#include "core/sharedtext.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"

#include <memory>

namespace {

/// Category entries: numbers[kCategoryTreeMask] holds the tree mask of the category's messages.
constexpr std::uint32_t kCategoryNumbers = 5;
constexpr std::uint32_t kCategoryTreeMask = 3;

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

/// The category entry's tree label: the category in bold, with "&", "<" and ">" as references.
std::unique_ptr<StrStoreExW> newCategoryEntry(const StrStoreW& category, std::int32_t treeMask) {
    auto entry = std::make_unique<StrStoreExW>();
    entry->setString(category.c_str());
    auto label = std::make_unique<StrStoreW>(u"<b>");
    StrStoreW escaped(u"");
    StrStoreW::escapeHtml(escaped, category, nullptr, StrStoreW::kHtmlKeepQuotes);
    label->append(escaped);
    label->append(u"</b>");
    entry->extraLines = std::make_unique<PointerArrayManagerT<StrStoreW>>();
    entry->extraLines->addPointer(label.get());
    label.release();
    entry->numbers = std::make_unique<IntStoreW>(static_cast<int>(kCategoryNumbers), 0);
    (*entry->numbers)[kCategoryTreeMask] = treeMask;
    return entry;
}

/// Categories sort and match ignoring case.
int compareCategoryKey(const char16_t* key, const StrStoreExW* item) { return -compareCategoryName(item, key); }
int compareCategories(const StrStoreExW* a, const StrStoreExW* b) { return compareCategoryKey(a->c_str(), b); }

/// Files the message's category: a new entry in sorted place, or the tree mask added to the entry met first.
void fileCategory(PointerArrayManagerT<StrStoreExW>& categories, const msginfoclass& message) {
    const std::int32_t mask = message.getTreeMask();
    const std::int32_t slot = categories.findSorted(message.category.c_str(), &compareCategoryKey);
    if (slot != PointerArrayBase::kNotFound) {
        IntStoreW& numbers = *categories.getPointer(static_cast<std::uint32_t>(slot))->numbers;
        if (numbers[kCategoryTreeMask] != mask) numbers[kCategoryTreeMask] |= mask;
        return;
    }
    std::unique_ptr<StrStoreExW> entry = newCategoryEntry(StrStoreW(message.category.c_str()), mask);
    categories.addPointer(entry.get(), &compareCategories);
    entry.release();
}

/// The type's column among the four counts of a group (error, warning, message, comment); -1 for other types.
int countColumn(std::int32_t type) {
    switch (type) {
    case ZOLENGINE_MESSAGE_ERROR: return 0;
    case ZOLENGINE_MESSAGE_WARNING: return 1;
    case ZOLENGINE_MESSAGE_MESSAGE: return 2;
    case ZOLENGINE_MESSAGE_COMMENT: return 3;
    default: return -1;
    }
}

}  // namespace

CheckResults::~CheckResults() {
    // A message's destructor looks for its marker through its document, which may be gone by now.
    for (msginfoclass* message : messages)
        if (message) message->owner = nullptr;
}

int readResultMessages(std::int32_t result, fileinfoclass* owner, std::uint32_t mainOptions, CheckResults& out,
                       const std::atomic<bool>* stop) {
    const EngineEntryPoints& engine = engineEntryPoints();
    out.resultFlags =
        engine.ZOLGetFlag ? static_cast<std::uint32_t>(engine.ZOLGetFlag(result, ZOLENGINE_RESULT_DOCUMENT_FLAGS, 0))
                          : 0;
    const std::int32_t count = engine.ZOLGetIntegerEZ ? engine.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES) : -1;
    PointerArrayManagerExT<msginfoclass>& messages = out.messages;
    messages.numbers = new IntStoreW(static_cast<int>(fileinfoclass::kCountEntries), 0);
    IntStoreW& counts = *messages.numbers;
    counts[fileinfoclass::kCountMessages] = count;
    const auto integer = [&engine, result](std::int32_t id, std::int32_t i) {
        return engine.ZOLGetInteger2EZ ? engine.ZOLGetInteger2EZ(result, id, i) : -1;
    };
    const auto text = [&engine, result](std::int32_t id, std::int32_t i) -> const char16_t* {
        return engine.ZOLGetString2W ? engine.ZOLGetString2W(result, id, i) : nullptr;
    };

    try {
        if (count > 0) messages.reserveExactly(static_cast<std::uint32_t>(count));
    } catch (const Exception&) {
        // The array grows as the messages come instead, and reports there what it cannot hold.
    }
    // Messages repeat their texts and categories: each distinct one is stored once.
    SharedTextPool texts;
    int answer = 0;
    for (std::int32_t i = 1; i <= count && !stopped(stop); ++i) {
        msginfoclass* message = nullptr;
        try {
            auto made = std::make_unique<msginfoclass>();
            messages.addPointer(made.get());
            message = made.release();
        } catch (const Exception&) {
            answer = -1;  // what was read stays; counts and markers are still made
            break;
        }
        message->number = i;
        message->owner = owner;
        // Types and images are small numbers; anything outside a byte is no known type.
        const std::int32_t type = integer(ZOLENGINE_RESULT_MESSAGE_TYPE, i);
        message->type = static_cast<std::int8_t>(type >= -1 && type <= 127 ? type : -1);
        message->line = integer(ZOLENGINE_RESULT_MESSAGE_LINE, i);
        message->character = integer(ZOLENGINE_RESULT_MESSAGE_CHARACTER, i);
        message->spanLength = integer(ZOLENGINE_RESULT_MESSAGE_SPAN, i);
        message->groupFlags = integer(ZOLENGINE_RESULT_MESSAGE_GROUP, i);
        message->text = texts.get(text(ZOLENGINE_RESULT_MESSAGE_TEXT, i));
        if (const char16_t* match = text(ZOLENGINE_RESULT_MATCH_TEXT, i))
            message->matchText = std::make_unique<StrStoreW>(match);
        message->canDisable = integer(ZOLENGINE_RESULT_MAY_DISABLE, i) != 0;
        message->category = texts.get(text(ZOLENGINE_RESULT_CATEGORY, i));
        message->programFlag = integer(ZOLENGINE_RESULT_PROGRAM_FLAG, i);
        message->secondProgramFlag = integer(ZOLENGINE_RESULT_SECOND_PROGRAM_FLAG, i);
        message->messageId = integer(ZOLENGINE_RESULT_MESSAGE_ID, i);

        const bool style = (message->groupFlags & ZOLENGINE_GROUP_STYLE) != 0;
        const bool accessibility = (message->groupFlags & ZOLENGINE_GROUP_ACCESSIBILITY) != 0;
        bool hasCategory = !message->category.isEmpty();
        if (!hasCategory && (style || accessibility)) {
            message->category = texts.get(u"No Category");
            hasCategory = true;
        }
        const bool listedInMain =
            (style && (mainOptions & interfaceclass::kFlags2V45MainIncludesStyles)) ||
            (accessibility && (mainOptions & interfaceclass::kFlags2V45MainIncludesAccessibility)) ||
            (!style && !accessibility && (mainOptions & interfaceclass::kFlags2V45MainIncludesGrouped));
        message->inMainTab = !hasCategory || listedInMain ? 1 : 0;
        if (hasCategory) fileCategory(out.categories, *message);

        const int column = countColumn(message->type);
        if (column >= 0) {
            // Images: 0 error, 1 warning, 2 message, 3 comment; the same order as the count columns.
            message->imageIndex = static_cast<std::int8_t>(column);
            if (message->type == ZOLENGINE_MESSAGE_ERROR) ++counts[fileinfoclass::kCountAllErrors];
            if (message->type == ZOLENGINE_MESSAGE_WARNING) ++counts[fileinfoclass::kCountAllWarnings];
            const auto c = static_cast<std::uint32_t>(column);
            if (message->inMainTab) ++counts[fileinfoclass::kCountMain + c];
            if (style) ++counts[fileinfoclass::kCountStyles + c];
            else if (accessibility) ++counts[fileinfoclass::kCountAccessibility + c];
            else if (hasCategory) ++counts[fileinfoclass::kCountGrouped + c];
        }
    }

    for (std::uint32_t group = 0; group < 4; ++group) {
        std::int32_t sum = 0;
        for (std::uint32_t c = 0; c < 4; ++c) sum += counts[fileinfoclass::kCountMain + 4 * group + c];
        counts[fileinfoclass::kCountMainTotal + group] = sum;
    }
    return answer;
}

std::u16string structureTextOf(std::int32_t result) {
    std::u16string text;
    const EngineEntryPoints& e = engineEntryPoints();
    if (result < 0 || !e.ZOLGetIntegerEZ || !e.ZOLGetString2W) return text;
    const std::int32_t count = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_STRUCTURE_LINE_COUNT);
    for (std::int32_t i = 0; i < count; ++i) {
        const char16_t* line = e.ZOLGetString2W(result, ZOLENGINE_RESULT_STRUCTURE_TEXT, i);
        if (!line) break;
        if (i > 0) text += u'\n';
        text += line;
    }
    return text;
}

bool resultBaseAddress(std::int32_t result, StrStoreW& out) {
    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t array = result >= 0 && engine.ZOLGetInteger4EZW
                                   ? engine.ZOLGetInteger4EZW(result, ZOLENGINE_RESULT_ARRAY_BY_NAME, u"basehref")
                                   : -1;
    // The engine names the array for every page; a page without a base element leaves it empty, which counts as
    // having none.
    const char16_t* base =
        array >= 0 && engine.ZOLGetString4W ? engine.ZOLGetString4W(result, ZOLENGINE_RESULT_ARRAY_TEXT, array, 0)
                                            : nullptr;
    if (!base) return false;
    out.setString(base);
    out.decodeEntities(nullptr, nullptr, 1);
    return true;
}

void readCheckResults(std::int32_t result, const CheckResultsSource& source, CheckResults& out,
                      const std::atomic<bool>* stop) {
    out.messagesAnswer = readResultMessages(result, source.owner, source.mainOptions, out, stop);
    out.messagesRead = !stopped(stop);
    if (source.readLinks && !stopped(stop)) {
        StrStoreW base(u"");
        if (source.browserSource) base = source.browserAddress;
        else if (!resultBaseAddress(result, base)) base = source.fallbackBase;
        EditorLinkStore::setString(result, &out.links, nullptr, &out.linkSupport, nullptr, &out.linkCount,
                                   base.isEmpty() ? nullptr : base.c_str());
        out.linksRead = !stopped(stop);
    }
    if (!stopped(stop)) {
        out.structureText = structureTextOf(result);
        out.structureRead = true;
    }
}
