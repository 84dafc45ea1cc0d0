// markupscan.h - a light scan of a document's markup: the runs of text between tags, and the attributes of each
// tag, as positions in the document's own UTF-16 text.
//
// The spell check reads the text runs and the path mapping rewrites attribute values, and neither needs a tree:
// so the scan never changes the text, never builds one, and runs in one pass, whatever the input. Comments,
// declarations, processing instructions and the contents of script and style elements are neither text nor tags.
// A "<" that starts none of these is text. A tag, comment or quoted value left open at the end runs to the end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

/// An attribute of a tag; a value range is empty for an attribute without a value.
struct MarkupAttribute {
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    std::size_t valueBegin = 0;  ///< inside the quotes of a quoted value
    std::size_t valueEnd = 0;
    bool hasValue = false;
};

/// A start or end tag from its "<" to after its ">" (or the end of the text).
struct MarkupTag {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    bool endTag = false;
    std::vector<MarkupAttribute> attributes;
};

/// What the scan reports, in text order.
class MarkupVisitor {
public:
    virtual ~MarkupVisitor();
    /// A run of text [begin, end), never empty, character references still as written.
    virtual void onText(std::size_t begin, std::size_t end) = 0;
    /// A tag; the attributes are read only for tags the visitor wants (see wantsAttributes).
    virtual void onTag(const MarkupTag& tag) = 0;
    /// Whether the scan should read the attributes of tags: a visitor that only wants text says no.
    virtual bool wantsAttributes() const { return true; }
};

/// Scans text and reports its parts to visitor.
void scanMarkup(std::u16string_view text, MarkupVisitor& visitor);

/// True when name equals lower (ASCII lower case) ignoring ASCII case.
bool equalsAsciiNoCase(std::u16string_view name, std::u16string_view lower) noexcept;

}  // namespace engine
