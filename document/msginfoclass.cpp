// msginfoclass.cpp - one message of a check: its tree mask, prefixed text and marker clean-up.
#include "document/msginfoclass.h"

#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"

msginfoclass::~msginfoclass() {
    // After an import's clean-up the marker set is already empty: nothing to look for.
    if (owner && owner->editDocument && markerIndex >= 0 && owner->editDocument->markerCount() > 0)
        fileinfoclass::getMarkLine(owner->editDocument, markerIndex, /*options=*/1);
}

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
        out.append(category);
        out.append(u") ");
    } else if (*group) {
        out.append(u"(");
        out.append(group);
        out.append(u") ");
    }
    out.append(text);
}
