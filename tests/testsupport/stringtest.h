// stringtest.h - helpers shared by the tests that compare texts: strings as comparable values and traces.
#pragma once

#include "core/char16.h"
#include "core/strstorew.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

/// The string's text as a comparable value.
inline std::u16string text(const StrStoreW& s) { return s.toU16String(); }

/// Checks the invariant every string with a buffer keeps: length < capacity and a zero at index length.
inline void expectInvariant(const StrStoreW& s) {
    ASSERT_NE(s.buffer, nullptr);
    EXPECT_LT(s.length, s.capacity);
    EXPECT_EQ(s.buffer[s.length], 0);
}

/// A zero-terminated text as a comparable value; null shows as "(null)".
inline std::u16string textOf(const char16_t* text) { return text ? text : u"(null)"; }

/// A text as UTF-8 for SCOPED_TRACE and failure messages; null shows as "(null)".
inline std::string dump(const char16_t* text) { return text ? utf16ToUtf8(text) : "(null)"; }
inline std::string dump(std::u16string_view text) { return utf16ToUtf8(text); }
