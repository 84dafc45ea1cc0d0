// parserclass.h - parserclass, one editor file type (or the colour scheme all types share), the built-in
// table of file types, their settings in the registry, the loading of their scheme files and the lookups.
#pragma once

#include <cstdint>

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"

class EditDocument;

/// One file type of the run-time state's file-type list.
class parserclass {
public:
    static constexpr std::uint32_t kHighlighting = 0x1;
    static constexpr std::uint32_t kLiveSpelling = 0x4;
    static constexpr std::uint32_t kColorScheme = 0x8;
    static constexpr std::uint32_t kHidden = 0x10;

    std::int32_t FileType = 0;              ///< file type id; -1 for the colour-scheme entry
    std::uint32_t ParserFlags = 0x7FFF0003;  ///< the k... bits
    StrStoreW Description;
    StrStoreW key;                          ///< registry subkey part and scheme item name
    StrStoreW FileExtensions;               ///< comma-separated, no dots
    StrStoreW schemePath;                   ///< full path of the scheme file; empty: no scheme
    StrStoreW schemeFile;                   ///< the scheme's file name
    StrStoreW Delimiters;                   ///< word separators of the file type

    /// Empty texts, ParserFlags 0x7FFF0003 and the default delimiters {}+-*()=,;><$[]^|'".
    parserclass();

    /// Kind 1: FileExtensions when id is -1 or FileType; 2: Description; 3: "On" or "Off" by kHighlighting;
    /// else (and for kind 1 with another id) null. The text belongs to the record.
    const char16_t* getText(int kind, std::int32_t id) const;
};

using FileTypeList = PointerArrayManagerT<parserclass>;

/// The registry key below HKEY_CURRENT_USER that holds the file types.
inline constexpr const char16_t* kFileTypesAndParsersKey = u"Software\\Brackenfold\\Zolvane v4\\FileTypesAndParsers";

/// Appends the 18 built-in file types, then loadFileTypes with kFileTypesAndParsersKey. -1 without a list, -2 when
/// loading failed, else 0.
int addDefaultFileTypes(FileTypeList* fileTypes);
/// Appends one record; a non-empty scheme file gives schemePath "<program folder>/ParserSchemes/color/" (bit
/// 0x8) or ".../syntax/" and the file name. Null texts give empty fields; null delimiters keep the default.
void addFileType(FileTypeList* fileTypes, const char16_t* description, const char16_t* key, std::int32_t id,
                 const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                 std::uint32_t extraBits);
/// Reads every record's stored values (missing ones are written back with the built-in value); 0, -1 without
/// a list, -2 when an open, read or write-back failed.
int loadFileTypes(FileTypeList* fileTypes, const char16_t* keyPath);
/// Writes the file types and parser settings below keyPath; 0, -1 without a list, -2 on a failure.
int saveFileTypes(FileTypeList* fileTypes, const char16_t* keyPath);
/// Loads every record's scheme into document: 0, -1 without a list, -2 at the first record that failed.
int loadSchemes(FileTypeList* fileTypes, EditDocument* document);
/// -1 without document or record; 1 for no scheme; -3 when the file cannot be read (after the error
/// dialog); 0 when the scheme item was added.
int loadSchemeIntoDocument(EditDocument* document, parserclass* record);
/// Shows the error dialog for a scheme that could not be loaded: kind 2 colour, 3 syntax, else nothing.
void reportSchemeLoadError(parserclass* record, int kind);
/// The text reportSchemeLoadError shows, e.g. "Could not load the editor parser syntax scheme for HTML."
StrStoreW schemeLoadErrorText(const parserclass& record, int kind);
/// Kind 1: the first record whose key equals key ignoring case; 2: the first with FileType id; else null.
parserclass* findFileType(FileTypeList* fileTypes, int kind, std::int32_t id, const char16_t* key);
/// The first non-null getText(kind, id) from start (negative: 0), or null.
const char16_t* getFileTypeText(FileTypeList* fileTypes, int kind, std::int32_t id, std::int32_t start);
/// Kind 1: from start, the key of the first record whose Description equals description ignoring case (null
/// description: the first record's key); else null.
const char16_t* findKeyByDescription(FileTypeList* fileTypes, int kind, const char16_t* description,
                                     std::int32_t start);
