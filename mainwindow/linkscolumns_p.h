// linkscolumns_p.h - the optional columns of the Links list and the setting bits that show them, private to
// mainwindow/.
#pragma once

#include <cstdint>

/// One optional column: its index, the interface word that holds its bit (3 for Flags3, else Flags4), the bit,
/// and its width at 96 dpi when it is shown again. Status (column 3) has no bit and always shows.
struct LinksColumn {
    int column;
    int word;
    std::uint32_t bit;
    int widthAt96;
};

/// Flags3 bit of the Content-Type column.
inline constexpr std::uint32_t kF3LinksContentType = 0x8;
/// Flags4 bits of the Order, Link, Absolute URL, Type, Bytes and Comment columns.
inline constexpr std::uint32_t kF4LinksColumnBits = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000;

inline constexpr LinksColumn kLinksColumns[] = {{0, 4, 0x1000, 50},  {1, 4, 0x2000, 150}, {2, 4, 0x4000, 200},
                                                {4, 4, 0x8000, 100}, {5, 4, 0x10000, 60}, {6, 3, kF3LinksContentType, 150},
                                                {7, 4, 0x20000, 600}};
