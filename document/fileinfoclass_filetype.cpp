// fileinfoclass_filetype.cpp - fileinfoclass: choosing the document's file type and scheme, naming the type,
// and the column sorting of the results lists that show the document.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "core/exception.h"
#include "document/filetypes.h"
#include "document/fileinfoextraclass.h"
#include "editor/editorfunctions.h"
#include "editor/parserclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/resultswindowservices.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

/// The colour scheme every highlighted file type uses.
constexpr std::u16string_view kDefaultColorScheme = u"default";

// The list belongs to the runtime state; this only lends a pointer, null before that state exists.
FileTypeList* fileTypeList() {
    return prg && prg->runtimeState ? prg->runtimeState->fileTypes.get() : nullptr;
}

/// The record the editor configuration names for files without an extension; null when it names none or
/// the record does not exist.
const parserclass* noExtensionRecord() {
    const prgconfigclass* config = prg ? prg->editorConfig : nullptr;
    if (!config || config->NoExtensionFileTypeID.isEmpty()) return nullptr;
    // Mode 1 searches by the identifier text, while the other lookups here use mode 2 and search
    // by type number.
    return findFileType(fileTypeList(), 1, 0, config->NoExtensionFileTypeID.c_str());
}

/// Makes name the active syntax scheme; the views choose their lexer again only when it changes.
void setSyntaxScheme(EditDocument& document, std::u16string_view name) {
    if (document.activeSyntaxScheme() != name) document.setActiveSyntaxScheme(name);
}

/// A scheme is made active only when the document's collection holds it, as the editor component requires:
/// a missing one means the scheme files are not installed. The empty name (no scheme) is always accepted.
void activateScheme(EditDocument& document, bool color, std::u16string_view name) {
    if (!name.empty()) {
        const std::vector<EditScheme>& schemes = color ? document.colorSchemes : document.syntaxSchemes;
        bool found = false;
        // Names are compared without regard to ASCII case, so "HTML" finds a scheme stored as
        // "html".
        for (const EditScheme& scheme : schemes) found = found || asciiEqualNoCase(scheme.name, name);
        if (!found) {
            std::u16string text = color ? u"The color scheme \"" : u"The syntax scheme \"";
            text += name;
            text += u"\" is not installed.";
            // Thrown before anything is activated, so the scheme that was active stays so until
            // the caller decides.
            throw Exception(std::move(text));
        }
    }
    if (color) document.setActiveColorScheme(name);
    else setSyntaxScheme(document, name);
}

/// The scheme error, shown once per run of the program.
void reportSchemeError(const std::u16string& detail) {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (state) {
        if (state->schemeErrorShown) return;
        // Set before the dialog is shown, so later failures stay silent. Without a runtime state
        // there is nowhere to remember this, and each failure is reported.
        state->schemeErrorShown = 1;
    }
    std::u16string text = u"A problem occurred assigning a color and/or syntax scheme. Are the schemes properly "
                          u"installed? Reinstalling the application may help.";
    if (!detail.empty()) {
        text += u"\n\nMore info: ";
        text += detail;
    }
    showTaskDialog(nullptr, text.c_str(), u"Zolvane: Scheme Error", kMbIconError | kMbSetForeground,
                   u"Error with scheme.", nullptr);
}

}  // namespace

// ---- file type -------------------------------------------------------------------------------------------------

void fileinfoclass::applyScheme() {
    // Settles the type first, from the strongest source available: browser source, then a web
    // response, the file name, the detected type and last the text itself. The type then selects
    // the record, the record selects scheme and word separators, and finally the opened list, line
    // colours and tab are refreshed.
    if (!editDocument) return;
    const bool highlighting =
        prg && prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40SyntaxHighlighting);
    applyMaxLineLengthToParse(editDocument, 1);
    parserclass* record = nullptr;
    // This value stays if no source below decides, leaving the document on automatic.
    std::int32_t type = kFileTypeAutomatic;
    if (isBrowserSource()) {
        type = kFileTypeHtml;
    } else if (webRequest && (!hasFile || path.isEmpty())) {
        // The detected type is only a starting point here; a recognised media type replaces it.
        // With CSS detected and "text/html; charset=utf-8" sent, the prefix test makes the
        // document HTML.
        type = detectedFileType != 0 ? detectedFileType : kFileTypeAutomatic;
        const StrStoreW* media = webRequest->mediaType;
        if (media && !media->isEmpty()) {
            const std::u16string_view mediaType = media->view();
            const auto isJson = engineEntryPoints().ZOLGetInteger5EZW;
            if (startsWithNoCase(mediaType, u"text/html") || asciiEqualNoCase(mediaType, u"application/xhtml+xml"))
                type = kFileTypeHtml;
            else if (mediaType == u"text/css")
                type = kFileTypeCss;
            else if (isJson && isJson(ZOLENGINE_IS_JSON_TYPE, media->c_str()) > 0)  // negative: the engine failed
                type = kFileTypeJson;
        }
    } else if (hasFile && !path.isEmpty()) {
        StrStoreW name(u"");
        getName(name, kNamePath | kNameWebAddress);
        // The lookup by name can also fill in the record, which then needs no second search
        // further down.
        type = fileTypeForFileName(name.c_str(), &record, 0);
        // Both sources are tried in rising strength, the later assignment winning: if the
        // configuration says CSS for files without an extension but HTML was detected, the result
        // is HTML. A name that gives a definite type skips both.
        if (type == kFileTypeNoExtension || type == kFileTypeAutomatic) {
            if (const parserclass* configured = noExtensionRecord()) type = configured->FileType;
            if (detectedFileType != 0) type = detectedFileType;
        }
    } else if (detectedFileType != 0) {
        // Comes before the content test, which copies the document into lines and is therefore run
        // only when nothing else is known.
        type = detectedFileType;
    } else if (const int byContent = detectFileTypeByContent(); byContent >= 0) {
        type = byContent;
    }
    fileType = type;
    // Searches by type number only when the name lookup gave no record. It may still find none, so
    // each later use tests for null.
    if (!record) record = findFileType(fileTypeList(), 2, type, nullptr);

    // The Text File record (also JSON's) has no syntax scheme.
    if (record && highlighting && (record->ParserFlags & parserclass::kHighlighting)) {
        try {
            // The colour scheme goes first, so if it is missing the syntax scheme is not
            // attempted. Either failure clears the syntax scheme, reports the problem and lets the
            // rest of the method run.
            activateScheme(*editDocument, /*color=*/true, kDefaultColorScheme);
            activateScheme(*editDocument, /*color=*/false,
                           record->FileType == kFileTypeTextFile ? std::u16string_view() : record->key.view());
        } catch (const Exception& e) {
            setSyntaxScheme(*editDocument, u"");
            reportSchemeError(e.message());
        } catch (const std::exception& e) {
            setSyntaxScheme(*editDocument, u"");
            reportSchemeError(utf8ToUtf16(e.what()));
        }
    } else {
        // Without a record, or with highlighting off for the program or the type, the scheme is
        // cleared; otherwise the one from an earlier type would remain.
        setSyntaxScheme(*editDocument, u"");
    }
    // Word separators follow the type even when highlighting is off. With no record the previous
    // ones are kept.
    if (record) editDocument->setWordSeparators(record->Delimiters.toU16String());

    updateOpenedListItem(kOpenedListRefresh | kOpenedListSort);
    applyMessageLineColors();
    updateTab(0);
    applyMaxLineLengthToParse(editDocument, 1);
}

// Runs the full choice only when the stored type matches a state the caller named: 0 for never
// set, or automatic. A document nothing could identify stays automatic, so asking with
// kResolveWhenAutomatic repeats the work on each call.
int fileinfoclass::resolveFileType(std::uint32_t options) {
    if (((options & kResolveWhenUnset) && fileType == 0) ||
        ((options & kResolveWhenAutomatic) && fileType == kFileTypeAutomatic))
        applyScheme();
    return getFileType();
}

// A detected type stands in only for automatic. A definite type, and also 0 for unset, is returned
// as stored.
int fileinfoclass::getFileType() const {
    if (fileType == kFileTypeAutomatic && detectedFileType != 0) return detectedFileType;
    return fileType;
}

// The tests run in a fixed order and the first match wins, so text that passes both the HTML and
// the style sheet test is HTML. -1 means no match or no document.
int fileinfoclass::detectFileTypeByContent() const {
    if (!editDocument) return -1;
    FileStoreW lines;
    documentToLines(editDocument, lines, 1);
    if (lines.looksLikeHtml()) return kFileTypeHtml;
    if (lines.looksLikeStyleSheet()) return kFileTypeCss;
    if (lines.startsWithScriptFunction()) return kFileTypeJavaScript;
    return -1;
}

// The returned text is either a literal or owned by the type record, so the caller must not free
// it or keep it beyond the record's life.
const char16_t* fileinfoclass::getFileTypeName() const {
    const int type = getFileType();
    // Identifier -1 is the colour-scheme entry, which is no file type.
    if (type >= 0)
        if (const parserclass* record = findFileType(fileTypeList(), 2, type, nullptr))
            return record->Description.c_str();
    // JSON has its own name here for when no record carries that type.
    return type == kFileTypeJson ? u"JSON" : u"Unknown";
}

// ---- results sorting -------------------------------------------------------------------------------------------

namespace {

/// Whether the results window has a list for page to sort.
bool hasResultsList(ResultsPage page) {
    const ResultsWindowServices* results = resultsWindowServices();
    return results && results->resultsList(page);
}

void sortResults(ResultsPage page, std::int32_t key) {
    if (ResultsWindowServices* results = resultsWindowServices()) results->sortResultsList(page, key);
}

}  // namespace

// Bit 1 means a column header was clicked and the key must change; without it the stored key is
// applied again, for instance to a refilled list. A refused call hands the column back, and a
// completed one returns 0.
int fileinfoclass::sortMessagesColumn(ResultsPage page, int column, std::uint32_t options) {
    if (((options & 1) && column < 0) || !hasResultsList(page)) return column;
    // The new key is worked out from the old one as well as the column. The added flag records
    // that the user has chosen an order; until then, the next line leaves the list unsorted.
    if (options & 1)
        messageSortKey = sortKeyAfterClick(messageSortKey, column, kMessageFirstClickKeys) | kSortMessagesChosen;
    if (messageSortKey & kSortMessagesChosen) sortResults(page, messageSortKey);
    return 0;
}

// Works like the message sort, but a refusal is -1 and no chosen flag is kept, so the stored key
// is applied even if no column was ever clicked.
int fileinfoclass::sortLinksColumn(int column, std::uint32_t options) {
    if (((options & 1) && column < 0) || !hasResultsList(ResultsPage::Links)) return -1;
    if (options & 1) linkSortKey = sortKeyAfterClick(linkSortKey, column, kLinkFirstClickKeys);
    sortResults(ResultsPage::Links, linkSortKey);
    return 0;
}

// Tag counts have their own key and first-click table, so sorting them leaves the link order
// alone. The key is not changed when the Structure page has no list.
int fileinfoclass::sortTagCountColumn(int column, std::uint32_t options) {
    if (((options & 1) && column < 0) || !hasResultsList(ResultsPage::Structure)) return -1;
    if (options & 1) tagCountSortKey = sortKeyAfterClick(tagCountSortKey, column, kTagCountFirstClickKeys);
    sortResults(ResultsPage::Structure, tagCountSortKey);
    return 0;
}
