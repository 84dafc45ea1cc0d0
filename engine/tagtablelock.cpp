// tagtablelock.cpp - the lock around libtidy's process-wide tag table, and the doctype scan that picks its mode.
#include "engine/tagtablelock.h"

#include <cstddef>

namespace engine {
namespace {

std::shared_mutex& tagTableMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// libtidy's white space between the parts of a doctype.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Whether the doctype at text[at] ("<!d" or "<!D") is "<!DOCTYPE html>". The name must be lower case: libtidy
/// 5.6 compares it with "html" case-sensitively, so "<!DOCTYPE HTML>" rewrites the table.
bool isHtml5Doctype(std::string_view text, std::size_t at) {
    constexpr std::string_view kKeyword = "<!doctype";
    if (text.size() - at < kKeyword.size()) return false;
    for (std::size_t i = 0; i < kKeyword.size(); ++i) {
        if (lowerAscii(text[at + i]) != kKeyword[i]) return false;
    }
    std::size_t i = at + kKeyword.size();
    const std::size_t blanks = i;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == blanks || text.substr(i, 4) != "html") return false;
    i += 4;
    while (i < text.size() && isBlank(text[i])) ++i;
    return i < text.size() && text[i] == '>';
}

}  // namespace

bool mayChangeTagTable(std::string_view text) {
    for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
        // libtidy takes "<!" and a "d" as the start of a doctype, whatever follows.
        if (at + 2 < text.size() && lowerAscii(text[at + 2]) == 'd' && !isHtml5Doctype(text, at)) return true;
    }
    return false;
}

TagTableLock::TagTableLock(std::string_view text) {
    if (mayChangeTagTable(text)) {
        hold_.emplace<std::unique_lock<std::shared_mutex>>(tagTableMutex());
    } else {
        hold_.emplace<std::shared_lock<std::shared_mutex>>(tagTableMutex());
    }
}

}  // namespace engine
