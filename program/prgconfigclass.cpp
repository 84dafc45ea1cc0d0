// prgconfigclass.cpp - prgconfigclass, the editor configuration, and the stored form of a font's style set.
#include "program/prgconfigclass.h"

#include <QFont>

// Converts a font's style set between its stored integer, its bits and the QFont properties, and
// gives the editor configuration its defaults and its copying. A stored value reaches a font
// through fontStyleFromInteger and then setFontStyles, and goes back through fontStyles and then
// fontStyleToInteger. Both integer conversions keep the low four bits, so 0x13 becomes 0x3, bold
// and italic.
FontStyles fontStyleFromInteger(std::int32_t value) noexcept {
    return static_cast<FontStyles>(static_cast<std::uint32_t>(value) & 0x0Fu);
}

std::int32_t fontStyleToInteger(FontStyles styles) noexcept { return styles & 0x0F; }

FontStyles fontStyles(const QFont& font) noexcept {
    FontStyles styles = 0;
    if (font.bold()) styles |= kFontBold;
    if (font.italic()) styles |= kFontItalic;
    if (font.underline()) styles |= kFontUnderline;
    if (font.strikeOut()) styles |= kFontStrikeOut;
    return styles;
}

void setFontStyles(QFont& font, FontStyles styles) {
    // Qt reports weights above medium as bold but sets plain bold or normal here, so a demi-bold
    // font comes back from a round trip as bold.
    font.setBold((styles & kFontBold) != 0);
    font.setItalic((styles & kFontItalic) != 0);
    font.setUnderline((styles & kFontUnderline) != 0);
    font.setStrikeOut((styles & kFontStrikeOut) != 0);
}

// The numeric defaults come from the header's initialisers. The font must be allocated here
// because operator= dereferences it on both sides.
prgconfigclass::prgconfigclass()
    : DefaultFileExtension(u"html"), editorFont(std::make_unique<QFont>()), ScratchPad1FileV160(u""),
      ScratchPad2FileV160(u""), BrowserPreviewExtensions(u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml"),
      NoExtensionFileTypeID(u""), spare(u"") {}

prgconfigclass::~prgconfigclass() = default;

// Copies into the existing QFont, so both objects keep their own font. The list is written by
// hand: a field added to the class needs a line here too.
prgconfigclass& prgconfigclass::operator=(const prgconfigclass& other) {
    if (this == &other) return *this;
    Flags40 = other.Flags40;
    PrintFlags = other.PrintFlags;
    RightMargin = other.RightMargin;
    SaveFileFormat = other.SaveFileFormat;
    DocChangeAction = other.DocChangeAction;
    EditorFocusTime = other.EditorFocusTime;
    DefaultFileExtension = other.DefaultFileExtension;
    TabWidth = other.TabWidth;
    IndentWidth = other.IndentWidth;
    *editorFont = *other.editorFont;
    ScratchPad1FileV160 = other.ScratchPad1FileV160;
    ScratchPad2FileV160 = other.ScratchPad2FileV160;
    BrowserPreviewExtensions = other.BrowserPreviewExtensions;
    EditorBackgroundColor = other.EditorBackgroundColor;
    EditorFontColor = other.EditorFontColor;
    EditorLineNumberColor = other.EditorLineNumberColor;
    EditorSelectedLineBgColor = other.EditorSelectedLineBgColor;
    EditorFocusLineBgColor = other.EditorFocusLineBgColor;
    NoExtensionFileTypeID = other.NoExtensionFileTypeID;
    spare = other.spare;
    return *this;
}
