// editmarkers_p.h - the Scintilla marker numbers and margins the edit document and its views share.
#pragma once

// Marker numbers 0 to 24 are ours (the document's line classes and flashes take 11 to 20); QScintilla's fold
// bar keeps 25 to 31.
inline constexpr int kBookmarkMarker = 1;
inline constexpr int kLineMarkMarkerBase = 2;   // line-mark kinds take markers 2..9, one each
inline constexpr int kLineMarkKindSlots = 8;
inline constexpr int kNamedBookmarkMarker = 21;  // the numbered bookmarks, all ten

inline constexpr int kLineNumberMargin = 0;
inline constexpr int kBookmarkMargin = 1;
inline constexpr int kFoldMargin = 2;
inline constexpr int kScintillaMargins = 5;
