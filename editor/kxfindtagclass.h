// kxfindtagclass.h - the matching-tag scanner: walks a document's text tag by tag, backwards or forwards from an
// offset, passing over comments and (backwards, and while looking for a tag's ">") quoted attribute values.
//
// The scanner never copies the whole text: it reads through a TagScanText in windows of a bounded size, so a walk
// over a long document costs one read per window passed. Every offset counts UTF-16 units; every read stays within
// 0 .. length() - 1, whatever the text (unterminated comments, quotes and tags, a cursor at either end). It knows
// just enough markup to pair tags: no attributes, no void elements, script and style contents read as any text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class EditDocument;

/// The text a scanner walks: its length and ranges of it, read on request.
class TagScanText {
public:
    virtual ~TagScanText() = default;
    virtual std::int32_t length() const = 0;
    /// Replaces out with a range of the text that holds the units from .. from + count - 1 (within 0 ..
    /// length(), count at least 1) and answers the range's first offset. A text may give more than was asked for.
    virtual std::int32_t read(std::int32_t from, std::int32_t count, std::u16string& out) const = 0;
};

/// A text held in memory (borrowed: it must outlive the scanner).
class StringTagScanText final : public TagScanText {
public:
    explicit StringTagScanText(std::u16string_view text) : text_(text) {}
    std::int32_t length() const override { return static_cast<std::int32_t>(text_.size()); }
    std::int32_t read(std::int32_t from, std::int32_t count, std::u16string& out) const override;

private:
    std::u16string_view text_;
};

/// An edit document's text, read through the edit layer in whole lines (borrowed): a line start is always a
/// character's start, so no range edge splits a surrogate pair. A single line longer than asked for comes whole.
class EditDocumentTagScanText final : public TagScanText {
public:
    explicit EditDocumentTagScanText(const EditDocument& document);
    std::int32_t length() const override { return length_; }
    std::int32_t read(std::int32_t from, std::int32_t count, std::u16string& out) const override;

private:
    const EditDocument& document_;
    std::int32_t length_;
};

class KXFindTagClass {
public:
    /// findTagAtCursor: also stop (and fail) on a ">".
    static constexpr std::uint32_t kStopAtTagEnd = 0x1;
    /// flags(): the tag is an end tag ("</"); the tag ends in "/>".
    static constexpr std::uint32_t kEndTag = 0x2;
    static constexpr std::uint32_t kSelfClosing = 0x4;
    /// Units read per window; tests make it small to cross window edges often.
    static constexpr std::int32_t kDefaultWindow = 32768;

    /// A scanner over text with its cursor on the unit at start (it may be -1 or length(): no unit there).
    KXFindTagClass(const TagScanText& text, std::int32_t start, std::int32_t window = kDefaultWindow);

    /// From the cursor backwards to the "<" of a tag ("<" followed by a letter or "/"); with kStopAtTagEnd it fails
    /// on a ">" met first. On success the tag's offsets, name and end-tag flag are set and the cursor stands on
    /// the name's first unit. It fails at the top of the text; the cursor is then where the call found it.
    bool findTagAtCursor(std::uint32_t stopFlags);
    /// Walks backwards to the next tag with a name (end tags also without one), passing over comments and the
    /// quoted values inside tags; the self-closing flag tells whether its ">" followed a "/". After a true
    /// result the cursor stands before the tag's "<". False at the top of the text.
    bool findPreviousTag();
    /// Walks forwards to the next "<" that starts no comment and reads its name (possibly empty) and end-tag
    /// flag; the cursor stands after the "<". No quote tracking in this direction. False at the end of the text.
    bool findNextTag();
    /// From the cursor, looks for the ">" that closes the tag, outside single and double quotes; sets
    /// closeOffset(), the self-closing flag (a "/" before it, white space between allowed) and puts the cursor
    /// after it. False at the end of the text.
    bool findTagEnd();

    const std::u16string& tagName() const noexcept { return name_; }
    std::uint32_t flags() const noexcept { return flags_; }
    bool isEndTag() const noexcept { return (flags_ & kEndTag) != 0; }
    bool isSelfClosing() const noexcept { return (flags_ & kSelfClosing) != 0; }
    /// Offsets of the last tag found: its "<", its name's first unit and the unit after the name.
    std::int32_t tagOffset() const noexcept { return tagOffset_; }
    std::int32_t nameOffset() const noexcept { return nameOffset_; }
    std::int32_t nameEndOffset() const noexcept { return nameEndOffset_; }
    /// The ">" findTagEnd found; -1 when none.
    std::int32_t closeOffset() const noexcept { return closeOffset_; }
    std::int32_t cursor() const noexcept { return cursor_; }
    void setCursor(std::int32_t offset) noexcept { cursor_ = offset; }

private:
    const TagScanText& text_;
    std::int32_t length_;
    std::int32_t windowSize_;
    std::u16string window_;
    std::int32_t windowStart_ = 0;
    std::u16string name_;
    std::int32_t cursor_;
    std::int32_t tagOffset_ = -1;
    std::int32_t nameOffset_ = -1;
    std::int32_t nameEndOffset_ = -1;
    std::int32_t closeOffset_ = -1;
    std::uint32_t flags_ = 0;

    /// The unit at offset; 0 outside the text (0 is no character any walk looks for). Inline: every walk asks it
    /// for each unit it looks at.
    char16_t at(std::int32_t offset, bool backwards = false) {
        if (offset < 0 || offset >= length_) return 0;
        if (offset < windowStart_ || offset - windowStart_ >= static_cast<std::int32_t>(window_.size()))
            fill(offset, backwards);
        return window_[static_cast<std::size_t>(offset - windowStart_)];
    }
    void fill(std::int32_t offset, bool backwards);
    /// Reads the name that starts at offset into name_ and its offsets.
    void readName(std::int32_t offset);
    /// The last "<" or ">" (with quotes: or quote) at or before pos; -1 when none.
    std::int32_t markupAtOrBefore(std::int32_t pos, bool quotes);
    void skipCommentBackward();
    void skipCommentForward();
};

/// Whether c may stand in a tag name: a letter, a decimal digit, ":" or "-".
bool isTagNameChar(char16_t c) noexcept;

/// What Find Matching Tag found from the caret: the partner's name offset, or nothing; message is its status text.
struct MatchingTagSearch {
    bool found = false;
    std::int32_t offset = -1;
    std::u16string message;
};
/// From the tag at or before caret (a caret on a tag's "<" takes that tag) to its partner: an end tag's start tag
/// backwards, a start tag's end tag forwards, counting nested elements of the same name (ignoring case).
MatchingTagSearch findMatchingTag(const TagScanText& text, std::int32_t caret);

/// What the automatic end tag found before the caret.
struct EndTagSearch {
    static constexpr int kFound = 0;
    static constexpr int kCaretInTag = 1;   ///< the caret stands inside a tag other than a bare "</"
    static constexpr int kNoneOpen = 2;     ///< no element before the caret is open and may end
    int status = kNoneOpen;
    std::u16string name;      ///< as written in the document
    bool afterEndTagStart = false;  ///< the caret follows a bare "</": only the name and ">" go in
};
/// The innermost element open before caret: tags are walked backwards from the character before it, end tags
/// close their names, self-closing tags and whole script elements are passed, and a start tag left open counts
/// when mayEnd answers true for its name. typedEndTagStart: "</" was just typed, no test for a caret in a tag.
EndTagSearch findEndTagToInsert(const TagScanText& text, std::int32_t caret, bool typedEndTagStart,
                                const std::function<bool(std::u16string_view name)>& mayEnd);

/// The element name whose end tag typing ">" types, given the caret's line up to the ">": the name after the
/// line's last "<" (letters and digits, followed by white space or nothing); empty when the line's last
/// non-blank character is "/", it ends in "-" or ">", or there is no such name.
std::u16string endTagToAutoType(std::u16string_view lineBeforeTagEnd);
