// checkreport.h - what one check of a document found: messages, links, outline, tag counts, title.
//
// Positions are 1-based lines of the job and 1-based characters in UTF-16 units of that line, as the editor
// places its caret; 0 means none.
#pragma once

#include "core/sharedtext.h"
#include "engine/include/zolengine_ids.h"
#include "engine/textblocks.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {

// Message types, group bits, link flags and link statuses are the ABI's: see zolengine_ids.h.
// The texts are shared: a large page reports hundreds of thousands of messages, most of them with a text that
// other messages of the page have too, and the HTML check stores each distinct text once.
struct CheckMessage {
    std::int32_t type = ZOLENGINE_MESSAGE_ERROR;
    std::int32_t line = 0;
    std::int32_t character = 0;
    std::int32_t span = 0;      ///< UTF-16 units marked from character; 0 marks nothing
    std::int32_t group = 0;     ///< the message code (15013): group bits, ZOLENGINE_CODE_NOTE
    std::int32_t id = 0;        ///< stable message ID (see messageids.h)
    SharedText text;
    SharedText category;        ///< empty for ordinary errors and warnings
    SharedText matchText;       ///< exact text for disabling (12006) when hasMatchText; else the text serves
    bool hasMatchText = false;
    bool mayDisable = true;     ///< 15017
    std::int32_t programFlag = 0;        ///< first tag-name program flag it relates to (15005), 0 none
    std::int32_t secondProgramFlag = 0;  ///< second program flag (15014), 0 none
    std::int32_t combined = 0;  ///< further occurrences folded into this one (15018)
};

// A large page has hundreds of thousands of links: their texts are in the report's linkTexts and the fixed ones
// are static texts. (The comment and the local status text follow from the rest.)
struct LinkEntry {
    const char16_t* link = u"";       ///< as written in the attribute
    const char16_t* mediaType = u"";  ///< the element's type attribute
    const char16_t* type = u"";       ///< "<element> <attribute>", e.g. "a href"
    std::int32_t line = 0;
    std::int32_t character = 0;
    std::int32_t flags = 0;
    std::int32_t localStatus = 0;  ///< 0 for links that are not local
};

/// One outline line: the element's name (an index into CheckReport::elementNames) indented by its depth. The
/// text is made when it is read, so a page of a million elements keeps 16 bytes per line.
struct StructureLine {
    std::int32_t name = 0;
    std::int32_t depth = 0;
    std::int32_t line = 0;
    std::int32_t character = 0;
};

/// Outline lines indent two spaces per level, up to this depth, so deep pages cannot make them quadratic.
inline constexpr std::int32_t kMaxOutlineDepth = 64;

struct TagCount {
    std::u16string name;
    std::int32_t starts = 0;
    std::int32_t ends = 0;
    std::int32_t uses = 0;
};

// Deques: a large page makes hundreds of thousands of entries, and a deque grows without moving them.
struct CheckReport {
    std::deque<CheckMessage> messages;
    std::deque<LinkEntry> links;
    TextBlocks linkTexts;  ///< the texts the links point to
    std::deque<StructureLine> structure;
    std::vector<std::u16string> elementNames;  ///< the names the outline lines refer to
    std::vector<TagCount> tags;  ///< sorted by name
    std::vector<std::u16string> baseAddress;  ///< at most one element each: present when the document has it
    std::vector<std::u16string> title;
    std::vector<std::u16string> description;
    std::uint32_t resultFlags = 0;  ///< 3002
};

}  // namespace engine
