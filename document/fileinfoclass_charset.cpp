// fileinfoclass_charset.cpp - fileinfoclass: the charset a document's text declares, rewriting that declaration,
// and the word a load leaves when the declared charset cannot be read.
#include "document/fileinfoclass.h"

#include "core/charsets.h"
#include "editor/editorfunctions.h"
#include "platform/base/codepage.h"
#include "platform/edit/editdocument.h"
#include "support/filestorew.h"

#include <algorithm>
#include <string>

namespace {

/// A declared charset is looked for in this many UTF-16 units at the start of the text.
constexpr std::int32_t kDeclarationUnits = 2048;

}  // namespace

std::optional<fileinfoclass::CharsetDeclarationInText> fileinfoclass::declaredCharset() const {
    if (!editDocument) return std::nullopt;
    const std::u16string start = editDocument->textRange(0, std::min(editDocument->charCount(), kDeclarationUnits));
    // One byte per unit, so the name's place in the bytes is its place in the text: the rules read only ASCII, so
    // every other unit stands as a byte that is none of it (a zero unit ends the text, as a zero byte does).
    std::string bytes(start.size(), '\x80');
    for (std::size_t i = 0; i < start.size(); ++i)
        if (start[i] < 0x80) bytes[i] = static_cast<char>(start[i]);
    CharsetDeclaration found;
    if (!findCharsetDeclaration(bytes.c_str(), getFileType(), found)) return std::nullopt;
    CharsetDeclarationInText declared;
    declared.offset = static_cast<std::int32_t>(found.at);
    declared.length = static_cast<std::int32_t>(found.length);
    declared.name = start.substr(found.at, found.length);
    declared.codePage = getCodePageFromCharset(declared.name.c_str());
    declared.kind = found.kind;
    return declared;
}

bool fileinfoclass::declareCharset(std::int32_t codePage) {
    const char16_t* name = getCharsetFromCodePage(kxEffectiveCodePage(codePage));
    const std::optional<CharsetDeclarationInText> declared = declaredCharset();
    if (!name || !declared) return false;
    return editDocument->replaceRanges({{declared->offset, declared->length, name}});
}

std::u16string fileinfoclass::unreadCharsetNotice() const {
    if (unreadCharset.empty() || !editDocument) return {};
    const int page = editDocument->codePage();
    std::u16string text(u" Its declared charset \"");
    text += unreadCharset;
    text += u"\" is not one Zolvane can read, so it was read as ";
    text += editorEncodingName(kxEffectiveCodePage(page));
    text += u"; use File > Open with Encoding to read it in another encoding.";
    return text;
}
