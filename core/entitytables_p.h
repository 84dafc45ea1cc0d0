// entitytables_p.h - the named character reference tables, generated into entitytables.cpp.
//
// Names are compared case-sensitively. kHtml4EntitiesByName lists the rows of kHtml4Entities in code-unit
// order of their names; kHtml5Entities itself is ordered by name ignoring ASCII case, ties in code-unit order,
// so both can be searched by halving. Every name is ASCII letters and digits.
#pragma once

#include <cstddef>
#include <cstdint>

struct Html4Entity {
    const char16_t* name;
    std::uint8_t length;  ///< characters of name
    char16_t character;
};

struct Html5Entity {
    const char16_t* name;
    std::uint8_t length;  ///< characters of name
    /// "U+" and five hexadecimal digits; for two code points a space and a second such number.
    const char16_t* codePoints;
};

inline constexpr std::size_t kHtml4EntityCount = 253;
inline constexpr std::size_t kHtml5EntityCount = 1873;
/// The longest name of either table.
inline constexpr std::size_t kEntityNameMaxLength = 31;

/// The 252 entity references of HTML 4.01, then apos.
extern const Html4Entity kHtml4Entities[kHtml4EntityCount];
extern const std::uint16_t kHtml4EntitiesByName[kHtml4EntityCount];
/// The HTML5 names that HTML 4.01 does not define, apos included.
extern const Html5Entity kHtml5Entities[kHtml5EntityCount];
