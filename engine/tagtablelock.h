// tagtablelock.h - the lock around libtidy's process-wide table of element definitions.
//
// libtidy 5.6 keeps one table of element definitions for the whole process. Every parse first writes a few of its
// entries (<a>, <caption>, <object>, <button>) in their HTML5 form, and a document whose first doctype is not
// HTML5 rewrites them in their HTML4 form as soon as that doctype is read. Two checks at once would then parse
// with each other's table: messages come and go from run to run. A document that keeps the HTML5 form takes the
// lock shared, so such documents run in parallel (each of them only writes the values the table already holds
// while no other document has it); a document that may rewrite the table takes the lock alone, from the start of
// its parse to the end of its diagnostics.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <variant>

namespace engine {

/// Whether libtidy may rewrite its tag table while it parses text (UTF-8): false only when every doctype libtidy
/// could see in text ("<!" and a "d" in either case start one) is exactly "<!DOCTYPE html>" (the keyword in any
/// case, blanks between the parts). Errs towards true.
bool mayChangeTagTable(std::string_view text);

/// Holds the tag-table lock for one libtidy parse and diagnosis of text, shared or alone as mayChangeTagTable
/// says; every libtidy parse in the engine holds one. Released on destruction.
class TagTableLock {
public:
    explicit TagTableLock(std::string_view text);
    TagTableLock(const TagTableLock&) = delete;
    TagTableLock& operator=(const TagTableLock&) = delete;

    /// True when this parse has the table alone.
    bool exclusive() const { return std::holds_alternative<std::unique_lock<std::shared_mutex>>(hold_); }

private:
    std::variant<std::shared_lock<std::shared_mutex>, std::unique_lock<std::shared_mutex>> hold_;
};

}  // namespace engine
