// batchwiztargetclass_results_p.h - the pieces of a target's report section built from engine messages.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <string_view>

/// One engine message as the message table shows it. Texts are null when the engine gave none.
struct BatchReportMessage {
    std::int32_t type = 0;       ///< 1 error, 2 warning, 3 comment, 4 message
    std::int32_t code = 0;       ///< bit 0x40 asks for the note
    std::int32_t line = 0;       ///< 1-based; below 1 none
    std::int32_t character = 0;  ///< 1-based UTF-16 position; below 1 none
    std::int32_t span = 0;       ///< marked length at character; negative counts as 1
    std::int32_t combined = 0;   ///< further occurrences folded into the message
    std::int32_t id = -1;        ///< message identifier, negative when none
    const char16_t* text = nullptr;
    const char16_t* category = nullptr;
    const char16_t* typeName = nullptr;
    const char16_t* prefix = nullptr;
    const char16_t* note = nullptr;
    const char16_t* sourceLine = nullptr;  ///< the document's line, null when it gets no source paragraph
};

/// Appends the escaped message text with its http and https addresses made links. The addresses are found in
/// the raw text, so an escaped "&lt;" or "&gt;" around an address never becomes part of it; every other piece
/// is escaped without touching double quotes, and an address is escaped completely inside the href.
void appendLinkedMessageText(StrStoreW& out, std::u16string_view text);
/// Appends the source text of line: the mark at character over span, at most spread characters either side
/// (cut with "..."), or the line's end when there is no mark; escaped and cleaned of invalid characters.
void appendSourceExcerpt(StrStoreW& out, std::u16string_view line, std::int32_t character, std::int32_t span,
                         std::int32_t spread);
/// Appends the table row of message. optionFlags2 are the settings' (kOption2MessageIds: message identifiers).
void appendMessageRow(StrStoreW& out, const BatchReportMessage& message, std::uint32_t optionFlags2,
                      std::int32_t spread);
