// linkscolumns_p.h - the optional columns of the Links list and the setting bits that show them, private to
// mainwindow/.
#pragma once

#include "program/interfaceclass.h"

#include <cstdint>

/// One optional column: its index, the interface word that holds its bit (3 for Flags3, else Flags4), the bit,
/// and its width at 96 dpi when it is shown again. Status (column 3) has no bit and always shows.
struct LinksColumn {
    int column;
    int word;
    std::uint32_t bit;
    int widthAt96;
};

inline constexpr LinksColumn kLinksColumns[] = {
    {0, 4, interfaceclass::kFlags4LinksOrder, 50},      {1, 4, interfaceclass::kFlags4LinksLink, 150},
    {2, 4, interfaceclass::kFlags4LinksAbsoluteUrl, 200}, {4, 4, interfaceclass::kFlags4LinksType, 100},
    {5, 4, interfaceclass::kFlags4LinksBytes, 60},      {6, 3, interfaceclass::kFlags3LinksContentType, 150},
    {7, 4, interfaceclass::kFlags4LinksComment, 600}};
