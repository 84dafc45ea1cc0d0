// linkrecordindex.h - the batch job's index of its shared link records: an open-addressing hash set of borrowed
// record pointers, keyed by EditorLinkStore_Main::hash, in which two records are the same link when
// EditorLinkStore_Main::compare calls them equal.
#pragma once

#include "core/kxalloc.h"

#include <cstddef>

class EditorLinkStore_Main;

/// Finds the record equal to a link in constant time on average, however many records the job holds. The records
/// are borrowed: the index never deletes one, and an indexed record stays alive and keeps the texts compare()
/// reads while it is indexed.
class LinkRecordIndex {
public:
    /// The indexed record that compares equal to link, or null; hash is EditorLinkStore_Main::hash(link).
    EditorLinkStore_Main* find(const EditorLinkStore_Main* link, std::size_t hash) const noexcept;
    /// Makes room for more records, so that that many inserts allocate nothing. Throws EOutOfMemoryError
    /// "LinkRecordIndex::reserve(): ..." and leaves the index as it was when the room cannot be had.
    void reserve(std::size_t more);
    /// Adds link, which no indexed record equals, into room reserved before; hash as for find.
    void insert(EditorLinkStore_Main* link, std::size_t hash) noexcept;
    /// Forgets every record (the room stays).
    void clear() noexcept;
    /// The records indexed.
    std::size_t size() const noexcept { return size_; }

private:
    struct Slot {
        std::size_t hash;
        EditorLinkStore_Main* link;  ///< null: an empty slot
    };
    /// capacity_ slots (a power of two, or none), at most half of them in use, so a probe soon meets an empty one.
    KxBlock<Slot> slots_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};
