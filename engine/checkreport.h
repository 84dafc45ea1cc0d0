// checkreport.h - what one check of a document found: messages, links, outline, tag counts, title.
//
// Positions are 1-based lines of the job and 1-based characters in UTF-16 units of that line, as the editor
// places its caret; 0 means none.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {

/// Message types (15000) and their names (27000).
inline constexpr std::int32_t kTypeError = 1;
inline constexpr std::int32_t kTypeWarning = 2;
inline constexpr std::int32_t kTypeComment = 3;
inline constexpr std::int32_t kTypeMessage = 4;

/// Group bits of a message (15013): the result tabs they go to.
inline constexpr std::int32_t kGroupStyle = 1;
inline constexpr std::int32_t kGroupAccessibility = 2;

struct CheckMessage {
    std::int32_t type = kTypeError;
    std::int32_t line = 0;
    std::int32_t character = 0;
    std::int32_t span = 0;      ///< UTF-16 units marked from character; 0 marks nothing
    std::int32_t group = 0;
    std::int32_t id = 0;        ///< stable message ID (see messageids.h)
    std::u16string text;
    std::u16string category;    ///< empty for ordinary errors and warnings
    std::u16string matchText;   ///< exact text for disabling (12006) when hasMatchText; else the text serves
    bool hasMatchText = false;
    bool mayDisable = true;     ///< 15017
    std::int32_t programFlag = 0;        ///< first tag-name program flag it relates to (15005), 0 none
    std::int32_t secondProgramFlag = 0;  ///< second program flag (15014), 0 none
};

/// Link flags ("links_flags").
inline constexpr std::int32_t kLinkLocal = 0x1;
inline constexpr std::int32_t kLinkScript = 0x40;
inline constexpr std::int32_t kLinkStyleSheet = 0x80;
inline constexpr std::int32_t kLinkNoAbsoluteAddress = 0x100;
inline constexpr std::int32_t kLinkImage = 0x200;
inline constexpr std::int32_t kLinkAudio = 0x800;
inline constexpr std::int32_t kLinkVideo = 0x1000;

/// Status of a local link ("links_statusint_loc").
inline constexpr std::int32_t kLinkNotChecked = 1;
inline constexpr std::int32_t kLinkGood = 2;
inline constexpr std::int32_t kLinkBad = 3;

// The fixed texts of a link point to static texts: a large page has hundreds of thousands of links.
struct LinkEntry {
    std::u16string link;                 ///< as written in the attribute
    std::u16string mediaType;            ///< the element's type attribute
    const char16_t* type = u"";          ///< "<element> <attribute>", e.g. "a href"
    const char16_t* comment = u"";
    const char16_t* localStatusText = u"";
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
    std::deque<StructureLine> structure;
    std::vector<std::u16string> elementNames;  ///< the names the outline lines refer to
    std::vector<TagCount> tags;  ///< sorted by name
    std::vector<std::u16string> baseAddress;  ///< at most one element each: present when the document has it
    std::vector<std::u16string> title;
    std::vector<std::u16string> description;
    std::uint32_t resultFlags = 0;  ///< 3002
};

}  // namespace engine
