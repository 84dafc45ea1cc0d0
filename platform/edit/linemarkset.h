// linemarkset.h - named marks on the lines of an edit document, each with a kind (a small integer the owner
// gives meaning to, such as the colour of a log line).
//
// Each kind in use takes one Scintilla marker number and each mark is a Scintilla marker of that number, so
// the marks live in the document's text and follow its edits: lines inserted above move them down, and a
// mark whose line is deleted joins the line before. At most kMaxKinds different kinds are in use at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

class QsciScintilla;

class LineMarkSet {
public:
    static constexpr std::int32_t kNoLine = -1;
    static constexpr int kMaxKinds = 8;

    /// Marks the document that editor (the document's worker) holds; editor must outlive the set.
    explicit LineMarkSet(QsciScintilla& editor) noexcept : editor_(editor) {}
    LineMarkSet(const LineMarkSet&) = delete;
    LineMarkSet& operator=(const LineMarkSet&) = delete;

    /// Adds a mark called name at line with kind. False when the name is taken, the line is outside the
    /// document, or kMaxKinds other kinds are in use.
    bool add(std::u16string_view name, std::int32_t line, int kind);
    /// Deletes the mark; false when there is none of that name.
    bool remove(std::u16string_view name);
    bool contains(std::u16string_view name) const;
    /// The mark's line as edits moved it; kNoLine when there is no such mark.
    std::int32_t line(std::u16string_view name) const;
    /// The kind of a mark on line, 0 when the line has none. When marks of several kinds share a line, one
    /// of their kinds is given, the same one for as long as those kinds stay in use.
    int kindAt(std::int32_t line) const;
    void clear();
    std::size_t size() const noexcept { return marks_.size(); }

private:
    struct Mark {
        int handle;
        int slot;
    };
    struct Slot {
        int kind = 0;
        std::size_t uses = 0;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
    };

    QsciScintilla& editor_;
    std::unordered_map<std::u16string, Mark, NameHash, std::equal_to<>> marks_;
    std::array<Slot, kMaxKinds> slots_{};

    /// The slot holding kind, or a free one taken for it; -1 when all are taken by other kinds.
    int slotFor(int kind);
    void release(int slot) noexcept;
};
