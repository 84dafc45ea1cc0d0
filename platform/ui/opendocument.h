// opendocument.h - opens a document or web address with the program the desktop associates with it.
#pragma once

#include <cstdint>

class QWidget;

/// Flag of openDocument: put "file://" before a text that does not start with it (ignoring case).
inline constexpr std::uint32_t kOpenAsFileUrl = 0x1;

/// Opens text (trimmed first; null is empty) through xdg-open with an argument vector, never a shell, and
/// returns 1. When it cannot be opened, an error box over owner (null: none) with the caption "Error: Could Not
/// Open Document" names the text as given, and the result is 0.
int openDocument(QWidget* owner, const char16_t* text, std::uint32_t flags);
