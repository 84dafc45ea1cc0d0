// msginfoclass.cpp - one message of a check: its tree mask, prefixed text and marker clean-up.
#include "document/msginfoclass.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "program/enginebinding.h"

msginfoclass::~msginfoclass() {
    // After an import's clean-up the marker set is already empty: nothing to look for.
    if (owner && owner->editDocument && markerIndex >= 0 && owner->editDocument->markerCount() > 0)
        fileinfoclass::getMarkLine(owner->editDocument, markerIndex, /*options=*/1);
}

const char16_t* msginfoclass::typeName() const noexcept {
    // The engine's type names are fixed texts that never change: nothing is kept per message.
    const auto names = engineEntryPoints().ZOLGetString6W;
    const char16_t* name = names ? names(ZOLENGINE_MESSAGE_TYPE_NAMES, type) : nullptr;
    return name ? name : u"";
}

std::u16string msginfoclass::lineText() const { return line > 0 ? decimalText(line) : std::u16string(); }

std::int32_t msginfoclass::getTreeMask() const noexcept {
    if (groupFlags & ZOLENGINE_GROUP_STYLE) return kTreeStyles;
    if (groupFlags & ZOLENGINE_GROUP_ACCESSIBILITY) return kTreeAccessibility;
    return kTreeGrouped;
}

void msginfoclass::getPrefixedText(StrStoreW& out, bool append) const {
    if (!append) out.setString(u"");
    const char16_t* group = u"";
    if (groupFlags & ZOLENGINE_GROUP_ACCESSIBILITY) group = u"Accessibility";
    else if (groupFlags & ZOLENGINE_GROUP_STYLE) group = u"Styles";
    if (!category.isEmpty()) {
        out.append(u"(");
        out.append(*group ? group : u"Grouped");
        out.append(u"->");
        out.append(category.c_str(), static_cast<int>(category.length()));
        out.append(u") ");
    } else if (*group) {
        out.append(u"(");
        out.append(group);
        out.append(u") ");
    }
    out.append(text.c_str(), static_cast<int>(text.length()));
}
