// etcclass.h - etcclass, one element name of the end-tag completion list, and the list's filling and lookup.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"

class etcclass {
public:
    StrStoreW name;
    explicit etcclass(const char16_t* text) : name(text) {}
};

/// Empties the list and appends the 111 element names whose end tags the editor may complete, in alphabetical
/// order ("a", "abbr", ... "xmp").
void loadEndTagCompletionElements(PointerArrayManagerT<etcclass>& list);

/// The first element of the list whose name equals name ignoring case (the lengths equal too); null when there
/// is none or name is null.
etcclass* findEndTagCompletionElement(const PointerArrayManagerT<etcclass>& list, const char16_t* name);
