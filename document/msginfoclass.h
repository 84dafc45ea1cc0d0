// msginfoclass.h - msginfoclass, one message of a document's last check, as imported from the engine result.
//
// Messages are owned by their document's message list (fileinfoclass::messages); list items, tree nodes and the
// document's current message only point to them. Main thread only.
#pragma once

#include "core/sharedtext.h"
#include "core/strstorew.h"
#include "engine/include/zolengine_ids.h"

#include <cstdint>
#include <memory>
#include <string>

class fileinfoclass;

class msginfoclass {
public:
    // type holds a ZOLENGINE_MESSAGE_* type and groupFlags ZOLENGINE_GROUP_* bits, as the engine reports them;
    // other group bits are kept and ignored.
    /// Tree masks (getTreeMask): the results trees a message belongs to.
    static constexpr std::int32_t kTreeGrouped = 1;
    static constexpr std::int32_t kTreeAccessibility = 2;
    static constexpr std::int32_t kTreeStyles = 4;

    // Held per message, hundreds of thousands per check: texts are shared between the messages that report the
    // same one (SharedTextPool at the import), the type name and the line text are made when read, and the small
    // numbers are packed.
    /// The document the message belongs to; borrowed.
    fileinfoclass* owner = nullptr;
    SharedText text;
    /// "No Category" when the engine gives none for a style or accessibility message.
    SharedText category;
    /// The exact text that disables the message, when the engine gives one; otherwise text serves. Owned.
    std::unique_ptr<StrStoreW> matchText;
    /// 1-based character in the line (UTF-16 units); -1 when unknown or the line lies beyond the text's end.
    std::int32_t character = -1;
    /// Characters the message refers to from character on.
    std::int32_t spanLength = -1;
    /// The message's 1-based index in the engine result.
    std::int32_t number = -1;
    /// N of the editor marker "mark"N that follows the message's place; -1 when it has none.
    std::int32_t markerIndex = -1;
    /// 1-based line; 0 or less means none.
    std::int32_t line = -1;
    std::int32_t groupFlags = 0;
    /// Above 0 when the message can be retyped or disabled by identifier.
    std::int32_t messageId = -1;
    std::int32_t programFlag = -1;
    std::int32_t secondProgramFlag = -1;
    std::int8_t type = -1;
    /// Results image: 0 error, 1 warning, 2 message, 3 comment; -1 for any other type.
    std::int8_t imageIndex = -1;
    /// 1 when the message is listed in the results window's Main tab.
    std::int8_t inMainTab = 0;
    bool canDisable = true;

    msginfoclass() = default;
    /// Removes the message's marker from its document's editor document when both still exist.
    ~msginfoclass();
    msginfoclass(const msginfoclass&) = delete;
    msginfoclass& operator=(const msginfoclass&) = delete;

    /// The engine's name of the type ("Error", "Warning" ...); "" without an engine or for an unknown type.
    const char16_t* typeName() const noexcept;
    /// The line in decimal when above 0, else empty.
    std::u16string lineText() const;
    /// kTreeStyles with group bit 1, else kTreeAccessibility with bit 2, else kTreeGrouped.
    std::int32_t getTreeMask() const noexcept;
    /// The text behind its group prefix: "(Accessibility) ", "(Styles) ", "(Grouped->Links) ",
    /// "(Styles->Colors) " ... or nothing for a message without category and group bits. Accessibility is
    /// named first when both group bits are set. Unless append, out is emptied first.
    void getPrefixedText(StrStoreW& out, bool append) const;
};
