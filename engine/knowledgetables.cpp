// knowledgetables.cpp - the exports' answers from the knowledge tables.
#include "engine/knowledgetables.h"

#include "engine/cssproperties.h"
#include "engine/include/zolengine_ids.h"
#include "engine/knowledgetables_p.h"

namespace engine {
namespace {

// Built inside the function on its first call, which C++ guarantees happens once even with several
// threads; later calls return the same table, so entry pointers found in it stay usable.
const NameTable& elements() {
    static const NameTable table(elementEntries());
    return table;
}

const NameTable& voidElements() {
    static const NameTable table(voidElementEntries());
    return table;
}

const NameTable& descriptors() {
    static const NameTable table(descriptorEntries());
    return table;
}

const NameTable& functions() {
    static const NameTable table(functionEntries());
    return table;
}

// Refuses only by the listed characters: "my-tag" and "123" pass, "a b" and "" do not.
bool canBeElementName(std::u16string_view name) noexcept {
    if (name.empty()) return false;
    for (const char16_t c : name) {
        switch (c) {
        case u' ': case u'\t': case u'\n': case u'\r': case u'\f':
        case u'<': case u'>': case u'/': case u'"': case u'\'': case u'=': case u'&':
            return false;
        default:
            break;
        }
    }
    return true;
}

// Yields null both for a missing entry and for one with an empty description, so callers cannot
// tell the two apart.
const char16_t* descriptionOf(const NameEntry* entry) noexcept {
    // The descriptions are literals: their views end where the literal's terminator stands.
    return entry && !entry->description.empty() ? entry->description.data() : nullptr;
}

}  // namespace

// Holds the same identifiers as the cases of knowledgeNameAnswer; a table added to one must be
// added to the other.
bool isKnowledgeTable(std::int32_t id) noexcept {
    switch (id) {
    case ZOLENGINE_TABLE_END_TAG_ALLOWED:
    case ZOLENGINE_TABLE_CSS_PROPERTY:
    case ZOLENGINE_TABLE_ELEMENT:
    case ZOLENGINE_TABLE_OTHER_COLON_NAME:
    case ZOLENGINE_TABLE_FUNCTION:
        return true;
    default:
        return false;
    }
}

std::optional<std::int32_t> knowledgeNameAnswer(std::int32_t id, std::u16string_view name) {
    switch (id) {
    case ZOLENGINE_TABLE_END_TAG_ALLOWED:
        // The name test comes first because "a b" is not among the void elements either and would
        // otherwise answer 1.
        return canBeElementName(name) && !voidElements().contains(name) ? 1 : 0;
    case ZOLENGINE_TABLE_CSS_PROPERTY:
        return cssProperties().contains(name) ? 1 : 0;
    case ZOLENGINE_TABLE_ELEMENT:
        return elements().contains(name) ? 1 : 0;
    case ZOLENGINE_TABLE_OTHER_COLON_NAME:
        return descriptors().contains(name) ? 1 : 0;
    case ZOLENGINE_TABLE_FUNCTION:
        return functions().contains(name) ? 1 : 0;
    default:
        return std::nullopt;
    }
}

// An empty optional means the identifier is not handled here; an optional holding null means it
// is, but there is no text for the name.
std::optional<const char16_t*> knowledgeDescription(std::int32_t id, std::u16string_view name) {
    switch (id) {
    case ZOLENGINE_CSS_PROPERTY_HELP: {
        const NameEntry* property = cssProperties().find(name);
        // A property wins over a descriptor of the same name, even when its description is empty
        // and the answer is therefore null.
        return descriptionOf(property ? property : descriptors().find(name));
    }
    case ZOLENGINE_ELEMENT_HELP:
        return descriptionOf(elements().find(name));
    case ZOLENGINE_FUNCTION_HELP:
        return descriptionOf(functions().find(name));
    default:
        return std::nullopt;
    }
}

std::int32_t textTestAnswer(std::u16string_view text) { return elements().contains(text) ? 1 : 0; }

// The literal lives as long as the program, so the pointer stays valid and must not be freed.
const char16_t* html5TemplateTip() noexcept {
    return u"An HTML5 page needs little boilerplate: start with <!DOCTYPE html>, give <html> a lang attribute, and "
           u"put <meta charset=\"utf-8\"> and a <title> first in the <head>.";
}

}  // namespace engine
