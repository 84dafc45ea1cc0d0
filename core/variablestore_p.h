// variablestore_p.h - number reading and writing shared by the typed value and its JSON forms.
#pragma once

#include <cstdint>

class StrStoreW;

/// A decimal number at text as the C library's wide string-to-double conversion reads one: white space
/// (isSpaceChar), an optional sign, digits with an optional "." fraction and an optional exponent. No number
/// gives 0.0; a number beyond the double range gives an infinity or 0. Independent of the process locale.
double readDecimalDouble(const char16_t* text);

/// Appends the decimal text of value.
void appendDecimal(StrStoreW& out, std::int32_t value);
