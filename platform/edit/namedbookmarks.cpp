// namedbookmarks.cpp - numbered bookmarks as Scintilla markers of one number.
#include "platform/edit/namedbookmarks.h"

#include "platform/edit/editmarkers_p.h"

#include <Qsci/qsciscintilla.h>

namespace {
// Keeps up to ten bookmarks, each a Scintilla marker handle plus the column given when it was set.
// Scintilla moves the markers as the text is edited, so line() asks for the handle's present line
// each time instead of storing one. contains() rests on that answer, and set(), remove() and
// column() rest on contains().
bool validDigit(int digit) { return digit >= 0 && digit < NamedBookmarks::kCount; }
}  // namespace

bool NamedBookmarks::set(int digit, std::int32_t line, std::int32_t column) {
    // Lines count from 0, so a document of 5 lines accepts 0 to 4. The column is not compared with
    // the line's length.
    if (!validDigit(digit) || contains(digit) || line < 0 || line >= editor_.lines() || column < 0) return false;
    const long handle = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line),
                                              static_cast<long>(kNamedBookmarkMarker));
    // Scintilla answers -1 when it adds no marker; the slot then stays free.
    if (handle < 0) return false;
    marks_[static_cast<std::size_t>(digit)] = Mark{static_cast<int>(handle), column};
    return true;
}

bool NamedBookmarks::remove(int digit) {
    if (!contains(digit)) return false;
    Mark& mark = marks_[static_cast<std::size_t>(digit)];
    editor_.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(mark.handle));
    // The default handle -1 frees the slot, so a later set() of this digit is accepted again.
    mark = Mark{};
    return true;
}

std::int32_t NamedBookmarks::line(int digit) const {
    if (!validDigit(digit)) return kNoLine;
    const Mark& mark = marks_[static_cast<std::size_t>(digit)];
    if (mark.handle < 0) return kNoLine;
    const long at = editor_.SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE,
                                          static_cast<unsigned long>(mark.handle));
    return at < 0 ? kNoLine : static_cast<std::int32_t>(at);
}

std::int32_t NamedBookmarks::column(int digit) const {
    return contains(digit) ? marks_[static_cast<std::size_t>(digit)].column : 0;
}

void NamedBookmarks::clear() {
    editor_.SendScintilla(QsciScintillaBase::SCI_MARKERDELETEALL, static_cast<unsigned long>(kNamedBookmarkMarker));
    marks_.fill(Mark{});
}
