// parserclass.h - parserclass, one editor file type (or the colour scheme all types share), and the saving of
// the file-type list.
#pragma once

#include <cstdint>

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"

/// One file type of the run-time state's file-type list.
/// TODO(file types): the built-in table, the stored settings and the scheme loading come with the file types.
class parserclass {
public:
    std::int32_t FileType = 0;              ///< file type id; -1 for the colour-scheme entry
    std::uint32_t ParserFlags = 0x7FFF0003;  ///< 0x1 highlighting on, 0x10 not matched by extension
    StrStoreW Description;
    StrStoreW key;                          ///< registry subkey part and syntax scheme name
    StrStoreW FileExtensions;               ///< comma-separated, no dots
    StrStoreW schemePath;
    StrStoreW schemeFile;
    StrStoreW Delimiters;                   ///< word separators of the file type

    /// Empty texts, ParserFlags 0x7FFF0003 and the default delimiters {}+-*()=,;><$[]^|'".
    parserclass();
};

/// Writes the file types and parser settings below keyPath; negative on failure.
/// TODO(file types): storing the list comes with the file types; until then nothing is written and 0 returned.
int saveFileTypes(PointerArrayManagerT<parserclass>* fileTypes, const char16_t* keyPath);
