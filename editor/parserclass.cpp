// parserclass.cpp - file types: the built-in table, their registry settings, scheme loading and lookups.
#include "editor/parserclass.h"

#include "core/char16.h"
#include "platform/base/registrystore.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/filestorew.h"
#include "support/kxregistryexw.h"

#include <memory>
#include <string>

// Keeps a list of editor file types and gives it three services: registry persistence, scheme
// loading and lookup. addDefaultFileTypes fills the list through addFileType and then lets
// loadFileTypes lay stored values over the built-in ones, so the records must exist before the
// registry is read. Loading and saving share subkeyPath, which derives a record's subkey from its
// flags and key. loadSchemes passes records one by one to loadSchemeIntoDocument, which appends
// scheme items to the document and reports unreadable files in a dialog. The lookups scan in list
// order and return pointers into the records, so their results depend on the list keeping those
// records.
parserclass::parserclass()
    : Description(u""), key(u""), FileExtensions(u""), schemePath(u""), schemeFile(u""),
      Delimiters(u"{}+-*()=,;><$[]^|'\"") {}

const char16_t* parserclass::getText(int kind, std::int32_t id) const {
    switch (kind) {
    // An id of -1 acts as a wildcard here: it yields the extensions of whichever record is asked,
    // not just those of the colour-scheme entry.
    case 1: return id == -1 || id == FileType ? FileExtensions.c_str() : nullptr;
    case 2: return Description.c_str();
    case 3: return (ParserFlags & kHighlighting) ? u"On" : u"Off";
    default: return nullptr;
    }
}

namespace {

// For the HTML record and kFileTypesAndParsersKey this gives "\Software\Brackenfold\Zolvane
// v4\FileTypesAndParsers\V9_SYNTAX_HTML"; the colour entry ends in "V9_COLOR_default". Load and
// save must agree on this form, or saved settings are not found again.
std::u16string subkeyPath(const char16_t* keyPath, const parserclass& record) {
    std::u16string path = keyPath;
    path += (record.ParserFlags & parserclass::kColorScheme) ? u"\\V9_COLOR_" : u"\\V9_SYNTAX_";
    path += record.key.view();
    // A keyPath that already starts with a backslash is left alone, so both spellings lead to the
    // same subkey.
    if (!path.empty() && path[0] != u'\\') path.insert(0, 1, u'\\');
    return path;
}

// Walks the records in list order, empty slots skipped.
template <class Visit>
void forEachRecord(FileTypeList& list, Visit visit) {
    // extent() is read again on each pass, and the visitor gets the record itself, so what it
    // changes stays in the list.
    for (std::uint32_t i = 0; i < list.extent(); ++i)
        if (parserclass* record = list.getPointer(i)) visit(*record);
}

}  // namespace

void addFileType(FileTypeList* fileTypes, const char16_t* description, const char16_t* key, std::int32_t id,
                 const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                 std::uint32_t extraBits) {
    if (!fileTypes) return;
    // The unique_ptr owns the record until the list has taken it, so an exception from a string
    // copy or from push frees it.
    auto record = std::make_unique<parserclass>();
    record->Description = StrStoreW(description ? description : u"");
    record->key = StrStoreW(key ? key : u"");
    record->FileType = id;
    record->FileExtensions = StrStoreW(extensions ? extensions : u"");
    // The extra bits are added to the constructor's 0x7FFF0003 and clear nothing: 0x4 gives
    // 0x7FFF0007, and 0x8 gives 0x7FFF000B.
    record->ParserFlags |= extraBits;
    if (schemeFile && *schemeFile) {
        record->schemeFile = StrStoreW(schemeFile);
        // Without prg the path has no program folder and starts at "/ParserSchemes/", for example
        // "/ParserSchemes/syntax/HTML.xml".
        std::u16string path = prg ? std::u16string(prg->globalConfig.programFolder.view()) : std::u16string();
        path += u"/ParserSchemes/";
        path += (extraBits & parserclass::kColorScheme) ? u"color/" : u"syntax/";
        path += schemeFile;
        record->schemePath = StrStoreW(std::u16string_view(path));
    }
    // Null and empty differ here: null keeps the constructor's set, while an empty string leaves
    // the type without delimiters.
    if (delimiters) record->Delimiters = StrStoreW(delimiters);
    // Ownership passes to the list in two steps, and release must come after push: the other way
    // round, a throwing push would leak the record.
    fileTypes->push(record.get());
    record.release();
}

// Nothing checks for entries already present, so a second call on the same list appends the whole
// table again, and findFileType would go on returning the first set.
int addDefaultFileTypes(FileTypeList* fileTypes) {
    if (!fileTypes) return -1;
    struct Row { const char16_t* description; const char16_t* key; std::int32_t id; const char16_t* extensions;
                 const char16_t* scheme; std::uint32_t extra; };
    // Row order is list order, which decides the winner in each first-match lookup. A null scheme,
    // as for the text file, leaves schemePath empty, and loadSchemeIntoDocument then answers 1
    // instead of failing.
    static constexpr Row kRows[] = {
        {u"Default Color Scheme", u"default", -1, nullptr, u"default.xml", 0x8},
        {u"HTML", u"HTML", 1,
         u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml",
         u"HTML.xml", 0x4},
        {u"JavaScript", u"JavaScript", 13, u"js", u"JavaScript.xml", 0},
        {u"VBScript", u"VB", 6, u"vb,vbs", u"VB.xml", 0},
        {u"PHP", u"PHP", 33, u"", u"PHP.xml", 0},
        {u"CSS", u"CSS", 11, u"css,less,scss", u"CSS.xml", 0},
        {u"C", u"C", 2, u"c", u"C.xml", 0},
        {u"C++", u"CPP", 34, u"cpp,h,hpp", u"CPP.xml", 0},
        {u"Delphi", u"DELPHI", 3, u"pas", u"Pascal.xml", 0},
        {u"DFM Files", u"DFM", 25, u"dfm", u"DFM.xml", 0},
        {u"Lua", u"Lua", 35, u"lua", u"Lua.xml", 0},
        {u"Perl", u"Perl", 4, u"perl,pl,pls,plx,pm,cgi", u"Perl.xml", 0},
        {u"Python", u"Python", 16, u"pw,pyw", u"Python.xml", 0},
        {u"Rexx", u"Rexx", 36, u"rex", u"Rexx.xml", 0},
        {u"SQL", u"SQL", 9, u"sql", u"SQL.xml", 0},
        {u"Tcl/Tk", u"TCL", 29, u"tcl,tk", u"TCL.xml", 0},
        {u"Text File", u"TEXTFILE", 8, u"txt,bak,bat,cmd,val,appcache,json,csv,htaccess", nullptr, 0x4},
        {u"XML", u"XML", 22, u"manifest,xml,xsd,xsl", u"xml.xml", 0},
    };
    for (const Row& row : kRows)
        addFileType(fileTypes, row.description, row.key, row.id, row.extensions, row.scheme, nullptr, row.extra);
    // A failure here does not undo the table: the list keeps its records, with whatever values
    // could be read.
    return loadFileTypes(fileTypes, kFileTypesAndParsersKey) < 0 ? -2 : 0;
}

int loadFileTypes(FileTypeList* fileTypes, const char16_t* keyPath) {
    if (!fileTypes) return -1;
    KXRegistryExW registry(/*fallback=*/false);
    registry.setRootKey(RegistryRoot::CurrentUser);
    bool ok = true;
    forEachRecord(*fileTypes, [&](parserclass& record) {
        // The path is built before ParserFlags is read, so the in-memory colour bit picks the
        // subkey, not the stored one.
        const std::u16string path = subkeyPath(keyPath, record);
        bool step = registry.openKey(path.c_str(), /*canCreate=*/true);
        // The read stands left of && so that it runs even after an earlier step failed; with the
        // operands swapped, one failure would skip the remaining values of the record.
        step = registry.readUnsigned(u"ParserFlags", record.ParserFlags, KXRegistryExW::kWriteBack) && step;
        step = registry.readInteger(u"FileType", record.FileType, KXRegistryExW::kWriteBack) && step;
        step = registry.readString(u"Delimiters", record.Delimiters, KXRegistryExW::kWriteBack) && step;
        step = registry.readString(u"Description", record.Description, KXRegistryExW::kWriteBack) && step;
        step = registry.readString(u"FileExtensions", record.FileExtensions, KXRegistryExW::kWriteBack) && step;
        // A stored scheme path replaces the built one; a missing one is not written back.
        if (registry.valueExists(u"SchemeFileV160")) registry.readString(u"SchemeFileV160", record.schemePath, 0);
        // The result of the SchemeFileV160 read is not part of step, so failing to read it does
        // not turn the return value into -2.
        registry.closeKey();
        // One bad record makes the final result -2, but the records after it are still processed.
        ok = ok && step;
    });
    registry.close();
    return ok ? 0 : -2;
}

int saveFileTypes(FileTypeList* fileTypes, const char16_t* keyPath) {
    if (!fileTypes) return -1;
    KXRegistryExW registry(/*fallback=*/false);
    registry.setRootKey(RegistryRoot::CurrentUser);
    bool ok = true;
    forEachRecord(*fileTypes, [&](parserclass& record) {
        const std::u16string path = subkeyPath(keyPath, record);
        bool step = registry.openKey(path.c_str(), /*canCreate=*/true);
        // The cast keeps the bit pattern; the default 0x7FFF0003 still fits a positive 32-bit
        // integer.
        step = registry.writeInteger(u"ParserFlags", static_cast<std::int32_t>(record.ParserFlags)) && step;
        step = registry.writeInteger(u"FileType", record.FileType) && step;
        step = registry.writeString(u"Delimiters", record.Delimiters, 0) && step;
        step = registry.writeString(u"Description", record.Description, 0) && step;
        step = registry.writeString(u"FileExtensions", record.FileExtensions, 0) && step;
        // Once this has been written, loadFileTypes finds the value and prefers it to the path
        // addFileType builds, so the full path saved here stays in force on later loads.
        step = registry.writeString(u"SchemeFileV160", record.schemePath, 0) && step;
        registry.closeKey();
        ok = ok && step;
    });
    registry.close();
    return ok ? 0 : -2;
}

int loadSchemes(FileTypeList* fileTypes, EditDocument* document) {
    if (!fileTypes) return -1;
    for (std::uint32_t i = 0; i < fileTypes->extent(); ++i) {
        parserclass* record = fileTypes->getPointer(i);
        // Only negative results stop the loop; the 1 of a record without a scheme lets it go on.
        // Items added before a failure stay in the document.
        if (record && loadSchemeIntoDocument(document, record) < 0) return -2;
    }
    return 0;
}

int loadSchemeIntoDocument(EditDocument* document, parserclass* record) {
    if (!document || !record) return -1;
    if (record->schemePath.length == 0) return 1;
    const bool color = (record->ParserFlags & parserclass::kColorScheme) != 0;
    // The scheme file must be readable; its syntax scheme is carried out by the lexer named by the key.
    FileStoreW scheme;
    // The content read into scheme goes no further: the item added below carries only the key and
    // the path.
    if (loadFileEx(scheme, record->schemePath.c_str(), u"rb", -1, 0) != 1) {
        reportSchemeLoadError(record, color ? 2 : 3);
        return -3;
    }
    // Both strings are copied, so the item does not depend on the record's lifetime. No search for
    // an equal item is made, so loading a record twice adds it twice.
    EditScheme item{std::u16string(record->key.view()), std::u16string(record->schemePath.view())};
    (color ? document->colorSchemes : document->syntaxSchemes).push_back(std::move(item));
    return 0;
}

StrStoreW schemeLoadErrorText(const parserclass& record, int kind) {
    std::u16string text = u"Could not load the editor parser ";
    // Any kind other than 2 reads as syntax; reportSchemeLoadError filters out the other kinds
    // before calling.
    text += kind == 2 ? u"color" : u"syntax";
    text += u" scheme";
    if (record.Description.length > 0) {
        text += u" for ";
        text += record.Description.view();
    }
    text += u".";
    return StrStoreW(std::u16string_view(text));
}

void reportSchemeLoadError(parserclass* record, int kind) {
    if (!record || (kind != 2 && kind != 3)) return;
    KXTDInfo info(nullptr);
    // footer and text are named locals so that the pointers taken from them stay valid until the
    // dialog has returned.
    const std::u16string footer = u"File: " + std::u16string(record->schemePath.view());
    info.setFooterInformation(footer.c_str(), 0);
    const StrStoreW text = schemeLoadErrorText(*record, kind);
    showTaskDialog(nullptr, text.c_str(), u"Zolvane: Could Not Load Scheme", kMbIconError, u"Can't load scheme.",
                   &info);
}

parserclass* findFileType(FileTypeList* fileTypes, int kind, std::int32_t id, const char16_t* key) {
    // A key is required only for kind 1; kind 2 ignores it and compares the id alone.
    if (!fileTypes || (kind != 1 && kind != 2) || (kind == 1 && !key)) return nullptr;
    for (std::uint32_t i = 0; i < fileTypes->extent(); ++i) {
        parserclass* record = fileTypes->getPointer(i);
        if (!record) continue;
        if (kind == 1 && asciiEqualNoCase(record->key.view(), key)) return record;
        if (kind == 2 && record->FileType == id) return record;
    }
    return nullptr;
}

const char16_t* getFileTypeText(FileTypeList* fileTypes, int kind, std::int32_t id, std::int32_t start) {
    if (!fileTypes) return nullptr;
    // The scan moves on only while getText gives null. For kind 1 and id 11 it passes the built-in
    // types with other ids and returns "css,less,scss"; kinds 2 and 3 are answered by the first
    // record reached. A start at or beyond the extent gives null.
    for (std::uint32_t i = static_cast<std::uint32_t>(start < 0 ? 0 : start); i < fileTypes->extent(); ++i)
        if (const parserclass* record = fileTypes->getPointer(i))
            if (const char16_t* text = record->getText(kind, id)) return text;
    return nullptr;
}

const char16_t* findKeyByDescription(FileTypeList* fileTypes, int kind, const char16_t* description,
                                     std::int32_t start) {
    if (!fileTypes || kind != 1) return nullptr;
    for (std::uint32_t i = static_cast<std::uint32_t>(start < 0 ? 0 : start); i < fileTypes->extent(); ++i) {
        const parserclass* record = fileTypes->getPointer(i);
        if (!record) continue;
        // The returned pointer is the record's own key text, so it must not be used after that
        // record is gone or its key is changed.
        if (!description || asciiEqualNoCase(record->Description.view(), description)) return record->key.c_str();
    }
    return nullptr;
}
