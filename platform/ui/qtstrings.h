// qtstrings.h - conversions between the system's UTF-16 text and QString; QString is UTF-16 as well, so
// nothing is lost either way.
#pragma once

#include "core/strstorew.h"

#include <QString>

#include <string>
#include <string_view>

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
/// A null text gives the empty QString.
inline QString toQString(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}
inline QString toQString(const StrStoreW& text) { return toQString(text.view()); }

inline std::u16string fromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

/// text as a caption of a menu item, button or toggle shows it: every "&" doubled, so outside text (a page
/// title, a path) gets no access key and shows its ampersands.
inline QString literalCaption(const QString& text) { return QString(text).replace(QChar(u'&'), QStringLiteral("&&")); }
