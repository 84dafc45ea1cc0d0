// valuetest.h - helpers shared by the tests of typed values: a value of each simple type in one call.
#pragma once

#include "core/variablestore.h"

#include <cstdint>

/// v becomes a string holding s (null: the empty text).
inline void setString(VariableStore& v, const char16_t* s) { v.resetToString().setString(s); }
/// v becomes the integer i.
inline void setInt(VariableStore& v, std::int32_t i) {
    v.setType(VariableStore::kTypeInt);
    v.data.i = i;
}
/// v becomes the double d.
inline void setDouble(VariableStore& v, double d) {
    v.setType(VariableStore::kTypeDouble);
    v.data.d = d;
}
