// markerset.h - named markers at UTF-16 offsets of a text that follow its edits.
//
// A marker is found by name in O(1) (a hash map to a small id) and its offset lives in a vector kept sorted by
// offset, so an edit finds the first marker it moves by binary search and shifts the rest in one tight loop.
// An id knows its slot in the sorted vector; shifts never change the order, so the slots stay valid and only
// adding, removing or invalidating a marker renumbers the slots after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NamedMarkerSet {
public:
    /// Offset of a marker that does not exist or whose character was deleted.
    static constexpr std::int32_t kNotValid = -1;

    /// Sets (or moves) the marker name to offset (>= 0); a negative offset is refused with false.
    bool set(std::u16string_view name, std::int32_t offset);
    /// The marker's offset, or kNotValid when there is no such marker or its character was deleted.
    std::int32_t offset(std::u16string_view name) const;
    /// True when a marker of that name was set (valid or not).
    bool contains(std::u16string_view name) const;
    /// Forgets the marker; false when there was none.
    bool remove(std::u16string_view name);
    void clear();
    /// Markers set, valid or not.
    std::size_t size() const noexcept { return ids_.size(); }

    /// count units were inserted at offset: markers at or after it move by count (text put in front of the
    /// marked character pushes it along).
    void textInserted(std::int32_t offset, std::int32_t count);
    /// count units were deleted from offset: markers inside the range become not valid, later ones move back.
    void textDeleted(std::int32_t offset, std::int32_t count);

    /// One change of a batch: removed units at offset gave way to inserted ones.
    struct TextChange {
        std::int32_t offset = 0;
        std::int32_t removed = 0;
        std::int32_t inserted = 0;
    };
    /// changes, in text order without overlaps and with offsets into the text before any of them, were made: each
    /// as textDeleted then textInserted at its offset, in one pass over the markers whatever their number. Undone
    /// (the markers are in the changed text), each change's inserted units, where the changes before it put them,
    /// gave way to its removed ones again.
    void textChanged(const std::vector<TextChange>& changes, bool undone = false);

private:
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
    };
    std::unordered_map<std::u16string, std::uint32_t, NameHash, std::equal_to<>> ids_;
    std::vector<std::uint32_t> slotOfId_;   ///< id -> slot in the sorted vectors, kNoSlot when not valid
    std::vector<std::uint32_t> freeIds_;
    std::vector<std::int32_t> offsets_;     ///< sorted ascending
    std::vector<std::uint32_t> idOfSlot_;   ///< parallel to offsets_

    void insertSlot(std::uint32_t id, std::int32_t offset);
    void eraseSlots(std::size_t first, std::size_t last);
    void renumberFrom(std::size_t first) noexcept;
};
