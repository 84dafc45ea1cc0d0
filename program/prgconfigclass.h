// prgconfigclass.h - prgconfigclass, the editor configuration (option words, font and colours, line breaks on
// save, default extension, preview extensions), and the stored form of a font's style set.
#pragma once

#include <cstdint>
#include <memory>

#include "core/strstorew.h"

class QFont;

/// A font's style set as bits; the stored integer's low byte carries it.
using FontStyles = std::uint8_t;
inline constexpr FontStyles kFontBold = 0x1;
inline constexpr FontStyles kFontItalic = 0x2;
inline constexpr FontStyles kFontUnderline = 0x4;
inline constexpr FontStyles kFontStrikeOut = 0x8;

/// The style set of a stored integer: its low byte's four style bits; the other bits are ignored.
FontStyles fontStyleFromInteger(std::int32_t value) noexcept;
/// The stored integer of a style set.
std::int32_t fontStyleToInteger(FontStyles styles) noexcept;
/// The style set of a font.
FontStyles fontStyles(const QFont& font) noexcept;
/// Gives the font the styles of the set (bold, italic, underline, strike-out on or off).
void setFontStyles(QFont& font, FontStyles styles);

class prgconfigclass {
public:
    std::uint32_t Flags40 = 0x3FF003FD;  ///< editor option word ("Flags40" under the Options key)
    static constexpr std::uint32_t kFlags40DropValidates = 0x1;  ///< dropped files are validated
    static constexpr std::uint32_t kFlags40DropUsesTool = 0x2;   ///< dropped files go through the selected tool
    static constexpr std::uint32_t kFlags40InsertHtmlUppercase = 0x400;  ///< inserted tags in upper case
    static constexpr std::uint32_t kFlags40AutoSaveBeforeViewing = 0x800;  ///< save unasked before an external view
    static constexpr std::uint32_t kFlags40WatchClipboard = 0x1000;
    static constexpr std::uint32_t kFlags40ClipboardAutoValidate = 0x2000;
    static constexpr std::uint32_t kFlags40ClipboardSetFocus = 0x4000;
    static constexpr std::uint32_t kFlags40ColorMessageLines = 0x100000;
    static constexpr std::uint32_t kFlags40SyntaxHighlighting = 0x200000;
    static constexpr std::uint32_t kFlags40OpenLast = 0x400000;             ///< reopen the last documents at start
    static constexpr std::uint32_t kFlags40ScratchPads = 0x800000;          ///< load and save the scratch pads
    static constexpr std::uint32_t kFlags40ColorErrorLines = 0x1000000;
    static constexpr std::uint32_t kFlags40ColorWarningLines = 0x2000000;
    static constexpr std::uint32_t kFlags40NewVersionCheck = 0x8000000;     ///< ask now and then to look for updates
    static constexpr std::uint32_t kFlags40HighlightMessageLines = 0x20000000;
    /// The options that decide which lines a document marks as message lines.
    static constexpr std::uint32_t kFlags40LineColourOptions = kFlags40HighlightMessageLines |
                                                               kFlags40ColorErrorLines | kFlags40ColorWarningLines |
                                                               kFlags40ColorMessageLines;
    std::uint32_t PrintFlags = 0x0000FFFF;  ///< print options, saved with the editor settings
    static constexpr std::uint32_t kPrintLineNumbers = 0x1;
    static constexpr std::uint32_t kPrintHiddenText = 0x2;  ///< folded lines are printed too
    static constexpr std::uint32_t kPrintSpecialChars = 0x10000;
    std::int32_t RightMargin = 80;       ///< columns
    /// SaveFileFormat of a new configuration: LF, the line break of this platform's own files (a stored value
    /// stays as it is).
    static constexpr std::int32_t kDefaultSaveFileFormat = 2;
    std::int32_t SaveFileFormat = kDefaultSaveFileFormat;  ///< line breaks on save: 1 CRLF, 2 LF, 3 CR
    std::int32_t DocChangeAction = 1;    ///< document changed on disk: 1 ask, 2 reload, 3 keep the editor's text
    std::int32_t EditorFocusTime = 500;  ///< milliseconds
    StrStoreW DefaultFileExtension;
    std::int32_t TabWidth = 4;
    std::int32_t IndentWidth = 1;
    std::unique_ptr<QFont> editorFont;   ///< never null
    StrStoreW ScratchPad1FileV160;
    StrStoreW ScratchPad2FileV160;
    StrStoreW BrowserPreviewExtensions;
    // Colours as 0x00BBGGRR.
    std::int32_t EditorBackgroundColor = 0x00FFFFFF;
    std::int32_t EditorFontColor = 0x00800000;
    std::int32_t EditorLineNumberColor = 0x00000000;
    std::int32_t EditorSelectedLineBgColor = 0x00CEFFFC;
    std::int32_t EditorFocusLineBgColor = 0x00008000;
    StrStoreW NoExtensionFileTypeID;     ///< file type of files without an extension
    StrStoreW spare;                     ///< copied with the rest

    /// The defaults above with a new font object.
    prgconfigclass();
    ~prgconfigclass();
    prgconfigclass(const prgconfigclass&) = delete;
    /// Copies every field: the strings by value, the font by its properties.
    prgconfigclass& operator=(const prgconfigclass& other);
};
