// editorfunctions.cpp - the editor view helpers.
#include "editor/editorfunctions.h"

#include "core/char16.h"
#include "core/exception.h"
#include "editor/flashlineclass.h"
#include "editor/parserclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/codepage.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <QFont>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace {


// These three accessors turn a null prg into a null result, so the helpers below test one pointer
// instead of walking the chain. They look prg up on each call and keep nothing.
prgconfigclass* editorConfig() { return prg ? prg->editorConfig : nullptr; }
interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }
// Borrowed pointer: the list belongs to the run-time state, so use it at once and do not store it.
FlashLineList* flashList() { return prg && prg->runtimeState ? prg->runtimeState->lineFlashes.get() : nullptr; }

// Red sits in the lowest byte, then green, then blue: 0x0000FF gives pure red and 0x008000 gives
// (0, 128, 0). Bits above 23 are ignored, and the colour is opaque.
QColor fromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The editor's encodings: filled once at start-up, read by the encoding dialog and loading.
std::vector<EditEncoding>& editorEncodingList() {
    // Built on first use and shared by loading, lookup and clearing, so there is one list for the
    // whole run.
    static std::vector<EditEncoding> list;
    return list;
}

// Queues one flash and shows it before returning. goToOffset and flashLine both end here; they
// have already checked the view and the list.
void makeFlash(EditView& view, std::int32_t offset, std::uint32_t colour, FlashLineList& list) {
    auto flash = std::make_unique<FlashLineClass>();
    flash->view = &view;
    flash->document = view.editDocument();
    flash->offset = offset;
    flash->backgroundColor = colour;
    // The unique_ptr lets go only after add has returned. If add throws, the flash is still freed
    // here; once release has run, the list is responsible for it.
    add(list, flash.get());
    flash.release();
    paintFlashLines(list, view);
    // repaint draws immediately, whereas update would wait for the event loop. The line attributes
    // must already be set by paintFlashLines, or the old look would be drawn.
    view.viewport()->repaint();
}

}  // namespace

EditDocument* masterEditDocument() noexcept {
    MainWindowServices* window = mainWindowServices();
    return window ? window->masterEditDocument() : nullptr;
}

EditViewWindowHooks& editViewWindowHooks() {
    static EditViewWindowHooks hooks;
    return hooks;
}

namespace {

// The window's line-attributes handler when it lent one, else the flash list.
std::function<void(EditView&)> lineAttributesHandler(const std::function<void(EditView&)>& lent) {
    // A copy of the hook goes into the view, so changing the hook later does not reach views
    // already set up.
    if (lent) return lent;
    // The fallback captures nothing and asks for the flash list at each paint, so it does nothing
    // when the list is gone rather than using a stale pointer.
    return [](EditView& painted) {
        if (FlashLineList* list = flashList()) paintFlashLines(*list, painted);
    };
}

// The bits are tested in order and the first match wins: role 3 (1 | 2) is set up as a results
// view. The document editor is role 0, which has no bit to test, hence the comparison with ==.
// Roles 0x20 and 0x40 match no branch and keep the view's defaults.
void setupRole(EditView& view, int role) {
    EditViewWindowHooks& hooks = editViewWindowHooks();
    if (role & kRoleResultsView) {
        view.popupMenu = hooks.genericPopup;
        view.setTabStop(true);
        view.setTakesTabKeys(false);
        view.setEnabled(true);
        view.setReadOnly(true);
        view.linesPainted = lineAttributesHandler(hooks.flashLineColors);
    } else if (role & kRoleMessageView) {
        view.setReadOnly(true);
        view.setTakesTabKeys(false);
        view.setWrapToWindow(true);
        view.popupMenu = hooks.genericPopup;
        view.setHorizontalScrollBarShown(false);
    } else if (role & (kRoleScratchPad1 | kRoleScratchPad2)) {
        // With both pad bits set, pad 1 is chosen.
        const int pad = (role & kRoleScratchPad1) ? kRoleScratchPad1 : kRoleScratchPad2;
        // Without the hook, or when it returns null, the view keeps the document it has; the other
        // pad settings still apply.
        if (EditDocument* document = hooks.scratchPadDocument ? hooks.scratchPadDocument(pad) : nullptr)
            view.setEditDocument(document);
        view.popupMenu = hooks.genericPopup;
        view.setWrapToWindow(true);
        view.setTabStop(true);
        view.setTakesTabKeys(true);
        view.setReadOnly(false);
        // The document carries a read-only state of its own beside the view's, so both are
        // cleared. This uses whatever document the view shows now, lent or not.
        if (EditDocument* shown = view.editDocument()) shown->setReadOnly(false);
    } else if (role & kRoleNoHighlighting) {
        view.setSyntaxHighlighting(false);
    } else if (role == kRoleDocumentEditor) {
        view.linesPainted = lineAttributesHandler(hooks.lineColors);
        view.popupMenu = hooks.editorPopup;
        view.entered = hooks.editEnter;
        view.statusChanged = hooks.editStatusChanged;
        view.afterCommand = hooks.afterCommand;
        view.beforeCommand = hooks.beforeCommand;
    }
}

// Tab and indent widths from the settings; false when the view cannot take them (the stored ones are then
// reset to 4 and 1 and applied).
bool applyTabWidths(EditView& view, prgconfigclass& config) {
    // One value out of range resets both: a tab width of 8 with an indent of -1 becomes 4 and 1,
    // not 8 and 1. An indent of 0 is accepted, a tab width of 0 is not.
    const bool accepted = config.TabWidth >= 1 && config.IndentWidth >= 0;
    if (!accepted) {
        config.TabWidth = 4;
        config.IndentWidth = 1;
    }
    view.setTabWidth(config.TabWidth);
    view.setIndentationWidth(config.IndentWidth);
    // Tells whether the stored values were usable before the reset, so a caller learns that the
    // configuration itself has changed.
    return accepted;
}

}  // namespace

void setupEditView(EditView* view, int role) {
    if (!view) return;
    view->role = role;
    // The role comes before the configuration test, so a view gets its handlers and read-only
    // state even when there are no settings to apply.
    setupRole(*view, role);
    prgconfigclass* config = editorConfig();
    if (!config) return;
    // A false result means the stored widths were just rewritten, so menus that show them have to
    // be refreshed.
    if (!applyTabWidths(*view, *config) && editViewWindowHooks().refreshMenus)
        editViewWindowHooks().refreshMenus(MainWindowServices::kMenusDocumentOptions);
    const QColor paper = fromColorRef(static_cast<std::uint32_t>(config->EditorBackgroundColor));
    // editorFont is dereferenced without a test: a configuration must have its font before any
    // view is set up.
    view->setTextFontAndColors(*config->editorFont, fromColorRef(static_cast<std::uint32_t>(config->EditorFontColor)),
                               paper);
    view->setLineNumberColor(fromColorRef(static_cast<std::uint32_t>(config->EditorLineNumberColor)));
    view->setFoldBarLineColor(Qt::black);
    view->setAutoCompletionSource(EditView::AcsNone);
    view->setPreciseScrollBars(true);
    // The hook is a QPointer, so it reads as null once that view is destroyed. The first editor
    // itself is skipped, as it is the source of the bindings.
    EditView* first = editViewWindowHooks().firstDocumentEditor;
    if (first && first != view) view->copyKeyBindingsFrom(*first);
}

void setupEditDocument(EditDocument* document, std::uint32_t flags) {
    if (!document) return;
    // The master is left out because it would only be assigned its own schemes. Without a main
    // window the document keeps the schemes it has.
    if (EditDocument* master = masterEditDocument(); master && master != document) {
        document->colorSchemes = master->colorSchemes;
        document->syntaxSchemes = master->syntaxSchemes;
    }
    if (interfaceclass* settings = interfaceSettings())
        document->maxLineLengthToParse = static_cast<std::int32_t>(settings->EditorMaxLineLengthToParse);
    // The two flags are independent: 0x41 does both parts, while 0x40 alone installs the handler
    // and leaves at the next test.
    if (flags & kSetupChangeHandler) {
        // The window is looked up at each change: documents may outlive it (undo copies at exit).
        document->onModifiedChange = [](EditDocument& changed, bool) {
            if (MainWindowServices* window = mainWindowServices())
                window->documentModifiedChange(&changed, MainWindowServices::kChangeModifiedState);
        };
    }
    if (!(flags & kSetupToolResult)) return;
    document->setActiveColorScheme(u"default");
    if (prg && prg->runtimeState && prg->runtimeState->fileTypes)
        if (parserclass* html = findFileType(prg->runtimeState->fileTypes.get(), 2, 1, nullptr))
            document->setActiveSyntaxScheme(html->key.view());
}

void setViewDocument(EditView* view, EditDocument* document) {
    if (!view || !document) return;
    // Judged by the incoming document, before it is shown: 200000 characters still get precise
    // scroll bars, 200001 do not.
    view->setPreciseScrollBars(document->charCount() <= kPreciseScrollBarLimit);
    view->setUpdatesEnabled(false);
    try {
        view->setEditDocument(document);
    } catch (...) {
        // Updates must come back on before the exception leaves, or the view would stay frozen on
        // screen.
        view->setUpdatesEnabled(true);
        throw;
    }
    view->setUpdatesEnabled(true);
    // Runs only after a successful switch and with updates on again, so the hook sees the view
    // already showing its new document.
    if (editViewWindowHooks().documentShown) editViewWindowHooks().documentShown(*view);
}

void applyViewOptions(EditView* view, int group) {
    if (!view || !prg) return;
    interfaceclass* settings = interfaceSettings();
    // Each block answers to its own group or to kViewOptionsAll. The first two also need the
    // interface settings, the last needs the editor configuration, so one missing object does not
    // stop the others.
    if ((group == kViewOptionsAll || group == kViewOptionsGutter) && settings) {
        GutterBars bars;
        bars.lineNumbers = (settings->Flags40 & interfaceclass::kFlags40LineNumbers) != 0;
        bars.fold = (settings->Flags4 & interfaceclass::kFlags4FoldBar) != 0;
        bars.bookmarks = (settings->Flags4 & interfaceclass::kFlags4BookmarkBar) != 0;
        // The left padding depends on the fold bar read just above: 4 with it, 7 without it.
        bars.lineNumberPaddingLeft = bars.fold ? 4 : 7;
        bars.lineNumberPaddingRight = 0;
        view->setGutterBars(bars);
    }
    if ((group == kViewOptionsAll || group == kViewOptionsSymbols) && settings) {
        view->setSpecialSymbolsShown((settings->Flags2V45 & interfaceclass::kFlags2V45SpecialSymbols) != 0);
        view->setWrapSymbolShown((settings->Flags3 & interfaceclass::kFlags3WrapSymbol) != 0);
    }
    if ((group == kViewOptionsAll || group == kViewOptionsTabs) && editorConfig()) applyTabWidths(*view, *editorConfig());
}

void applyEditorFontAndColors(EditView* view, std::uint32_t flags) {
    prgconfigclass* config = editorConfig();
    if (!view || !config) return;
    // Flags with neither bit change nothing. With both (5), bit 4 wins, because its branch returns
    // before the editor-font part.
    if (!(flags & (1 | 4))) return;
    const QColor text = fromColorRef(static_cast<std::uint32_t>(config->EditorFontColor));
    const QColor paper = fromColorRef(static_cast<std::uint32_t>(config->EditorBackgroundColor));
    if (flags & 4) {
        // The results views read in the results window's font, one point larger; without a main window the
        // editor font stands in.
        QFont font = *config->editorFont;
        if (const MainWindowServices* window = mainWindowServices()) {
            font = window->resultsFont();
            // QFont gives a size in points or in pixels and returns -1 for the unit not in use. So
            // 10 points become 11, and a font set to 13 pixels becomes 14.
            if (font.pointSize() > 0) font.setPointSize(font.pointSize() + 1);
            else if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() + 1);
        }
        view->setTextFontAndColors(font, text, paper);
        // A results view gets only font, text and paper colours; its glyphs, caret line, line
        // numbers and fold bar stay as they were.
        return;
    }
    view->setTextFontAndColors(*config->editorFont, text, paper);
    // The glyphs are chosen by font family, so they have to be set again whenever the font
    // changes.
    setSpecialCharGlyphs(view, config->editorFont->family().toStdU16String());
    view->setCaretLineBackgroundColor(fromColorRef(static_cast<std::uint32_t>(config->EditorSelectedLineBgColor)));
    view->setLineNumberColor(fromColorRef(static_cast<std::uint32_t>(config->EditorLineNumberColor)));
    view->setFoldBarLineColor(Qt::black);
}

void setSpecialCharGlyphs(EditView* view, std::u16string_view fontName) {
    if (!view) return;
    // One row gives the glyph set shared by up to three fonts; unused font slots are null and are
    // skipped in the search.
    struct Row { const char16_t* fonts[3]; const char16_t* tail; const char16_t* head; const char16_t* space; };
    static constexpr Row kRows[] = {
        {{u"Courier New", u"Lucida Console", nullptr}, u"#9472", u"#9658", u"#8729"},
        {{u"Consolas", u"Segoe UI", u"Verdana"}, u"#8213", u"#$BB", u"#8729"},
        {{u"Courier", nullptr, nullptr}, u"#$BB", u"#$BB", u"#$B7"},
    };
    const Row* chosen = nullptr;
    // Once a row is chosen, the !chosen test keeps later rows from replacing it. For "consolas"
    // the second row matches and gives #8213, #$BB and #8729.
    for (const Row& row : kRows)
        for (const char16_t* font : row.fonts)
            if (!chosen && font && asciiEqualNoCase(fontName, font)) chosen = &row;
    // A font in no row gets #$BB for both tail and head and #8729 for the space.
    view->setSpecialCharGlyphs(chosen ? chosen->tail : u"#$BB", chosen ? chosen->head : u"#$BB",
                               chosen ? chosen->space : u"#8729");
}

int getLineMarkKind(const LineMarkSet* markers, std::int32_t line) { return markers ? markers->kindAt(line) : 0; }

void setNamedLineMark(LineMarkSet* markers, std::int32_t line, int kind) {
    if (!markers) return;
    try {
        const std::u16string name = u"line" + utf8ToUtf16(std::to_string(line));
        markers->remove(name);
        markers->add(name, line, kind);
    } catch (const std::exception&) {
        // A mark that cannot be made leaves the line unmarked; the log goes on.
    }
}

void loadEditorEncodings() {
    std::vector<EditEncoding>& list = editorEncodingList();
    // The test is on an empty list, not on a flag, so a load after clearEditorEncodings fills it
    // again.
    if (list.empty()) list = availableEditEncodings();
}

const std::vector<EditEncoding>& editorEncodings() { return editorEncodingList(); }

// Swapping with a temporary also releases the storage, which clear would keep. Pointers from
// findEditorEncoding are invalid afterwards.
void clearEditorEncodings() { std::vector<EditEncoding>().swap(editorEncodingList()); }

// Returns the first entry with that code page, as a pointer into the shared list. It is valid only
// until the list is cleared.
const EditEncoding* findEditorEncoding(int codePage) {
    for (const EditEncoding& encoding : editorEncodingList())
        if (encoding.codePage == codePage) return &encoding;
    return nullptr;
}

// Works with an empty list too: 1252 then reads "code page 1252".
std::u16string editorEncodingName(int codePage) {
    if (const EditEncoding* encoding = findEditorEncoding(codePage)) return encoding->name;
    return u"code page " + decimalText(codePage);
}

void KXSaveToFile(EditDocument* document, const StrStoreW& fileName, int codePage, bool writeBom, int* bomKind,
                  const std::string* writtenText) {
    // A null document throws here instead of being ignored, so a caller cannot take a save that
    // never happened for a success.
    if (!document) throw Exception(u"KXSaveToFile(): source is NULL");
    if (bomKind) {
        *bomKind = 0;
        // The kind follows from the arguments alone and is set before writing, so it is filled in
        // even when the save throws. A negative codePage, or one not listed here, leaves it 0.
        if (writeBom) {
            if (codePage == 65001) *bomKind = ZOLENGINE_BOM_UTF8;
            else if (codePage == 1201) *bomKind = ZOLENGINE_BOM_UTF16BE;
            else if (codePage == 1200) *bomKind = ZOLENGINE_BOM_UTF16LE;
        }
    }
    // With a negative codePage, writeBom is not passed on: both values go as -1 and the document
    // decides.
    if (codePage < 0) document->saveToFile(fileName, -1, -1, writtenText);
    else document->saveToFile(fileName, codePage, writeBom ? 1 : 0, writtenText);
}

void documentToLines(EditDocument* document, FileStoreW& lines, std::uint32_t flags) {
    // Cleared before the null test, so a null document gives an empty list and not the lines of an
    // earlier call.
    lines.clear();
    if (!document) return;
    std::int32_t count = document->lineCount();
    // The limit only lowers the count: 400 lines give 25, 10 lines give 10.
    if (flags & 1) count = std::min(count, 25);
    for (std::int32_t line = 0; line < count; ++line) lines.addTextCopy(document->lineText(line), 0);
}

void linesToDocument(EditDocument* document, FileStoreW& lines) {
    if (!document) return;
    StrStoreW joined;
    lines.joinLines(joined, 0);
    // Opened after the join and closed by its destructor at the end of the function, also when
    // setText throws.
    UndoGroup group(*document);
    document->setText(joined.view());
}

void normalizeSelection(EditView* view) {
    if (!view || !view->editDocument()) return;
    const std::int32_t anchor = view->anchorOffset();
    const std::int32_t caret = view->caretOffset();
    // Only a caret before its anchor goes on, such as anchor 20 and caret 5. A forward selection,
    // or none at all (both equal), is left alone.
    if (caret >= anchor) return;
    view->setSelectionOffsets(caret, anchor);
    view->setCaretOffset(caret, /*cancelSelection=*/false);
}

bool canUndo(QWidget* control) {
    // qobject_cast yields null for a null control and for other widget types, so any control may
    // be passed and the answer is then false.
    auto* view = qobject_cast<EditView*>(control);
    return view && view->editDocument() && view->editDocument()->canUndo();
}
bool canRedo(QWidget* control) {
    auto* view = qobject_cast<EditView*>(control);
    return view && view->editDocument() && view->editDocument()->canRedo();
}
namespace {

std::function<void(QWidget*)>& undoHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

}  // namespace

void setUndoHook(std::function<void(QWidget*)> hook) { undoHook() = std::move(hook); }

void undoIfEditView(QWidget* control) {
    // The hook takes over completely and comes before the type check, so it also receives controls
    // that are not edit views, or null.
    if (undoHook()) {
        undoHook()(control);
        return;
    }
    if (auto* view = qobject_cast<EditView*>(control)) view->undo();
}
void redoIfEditView(QWidget* control) {
    if (auto* view = qobject_cast<EditView*>(control)) view->redo();
}

CaretPosition getCaretPosition(EditView* view) {
    CaretPosition position;
    if (!view || !view->editDocument()) return position;
    EditDocument& document = *view->editDocument();
    const std::int32_t offset = view->caretOffset();
    position.line = document.lineFromOffset(offset);
    // Counted from the line's start: a caret at offset 57 in a line starting at 50 is in column 7.
    position.column = offset - document.lineStart(position.line);
    return position;
}

std::int32_t getCaretLine(EditView* view) {
    if (!view) return -1;
    // A view without a document gives 0 here, from the default position; -1 is returned only for a
    // null view.
    return getCaretPosition(view).line;
}

std::int32_t getLineStartOffset(EditDocument* document, std::int32_t line) {
    if (!document) return -1;
    return document->lineStart(line);
}

void goToLine(EditView* view, std::int32_t line, std::int32_t column, std::uint32_t flags) {
    if (!view || !view->editDocument()) return;
    EditDocument& document = *view->editDocument();
    // A negative line is replaced before the range test, so line -1 with column 0 goes to the
    // start of the caret's current line.
    if (line < 0) line = getCaretLine(view);
    if (line >= document.lineCount()) return;
    std::int32_t target = document.lineStart(line);
    if (target < 0) return;
    // Column 80 in a 30-character line starting at 500 lands at 530, the line's end, and never in
    // the next line. A negative column stays at the line's start.
    if (column >= 0) target += std::min(column, document.lineLength(line));
    // Only the flash bit is passed on; scrolling and focus are handled below. The caret has to
    // move first, since the scroll follows the caret.
    goToOffset(view, target, flags & kGoFlash);
    if (!(flags & kGoNoScroll)) view->scrollCaretIntoView();
    if (!(flags & kGoNoFocus)) focusControlWhenActive(view);
}

bool goToLineColumn(EditView* view, std::int32_t column, std::int32_t line, std::uint32_t flags) {
    if (!view) return false;
    // True means that nothing was thrown, not that the caret moved: a line past the end also gives
    // true. Exceptions of other types pass through to the caller.
    try {
        goToLine(view, line, column, flags);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool goToOffset(EditView* view, std::int32_t offset, std::uint32_t flags) {
    if (!view || !view->editDocument()) return false;
    EditDocument& document = *view->editDocument();
    // An offset equal to charCount is allowed: it is the place after the last character.
    if (offset < 0 || offset > document.charCount()) return false;
    view->ensureOffsetVisible(offset);
    // The editor's selection always runs from its anchor to the caret, so a caret moved alone would select all
    // between the old place and the new one, which the next key typed replaces. A jump never selects.
    view->setCaretOffset(offset, /*cancelSelection=*/true);
    // The flash needs the caller's flag, the user's focus-line option and a flash list. Lacking
    // one of them skips only the flash; the jump still counts as done.
    if ((flags & kGoFlash) && interfaceSettings() && (interfaceSettings()->Flags4 & interfaceclass::kFlags4FocusLine))
        if (FlashLineList* list = flashList())
            makeFlash(*view, offset, editorConfig() ? static_cast<std::uint32_t>(editorConfig()->EditorFocusLineBgColor) : 0x008000,
                      *list);
    return true;
}

bool setTopLine(EditView* view, std::int32_t line) {
    if (!view) return false;
    return view->setTopScreenLine(line);
}

bool flashLine(EditView* view, std::int32_t offset, std::uint32_t colour) {
    FlashLineList* list = flashList();
    if (!view || !list) return false;
    makeFlash(*view, offset, colour, *list);
    return true;
}

void focusControlWhenActive(QWidget* control) {
    // A missing program object or run-time state is treated like closing: no focus is given.
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return;
    if (prg->runtimeState->runFlags.load() & volatileclass::kRunBuildingMainWindow) return;
    safeSetFocus(control);
}

void saveScratchPads() {
    prgconfigclass* config = editorConfig();
    // prg needs no test of its own here, because a non-null configuration was reached through it.
    if (!config || !prg->runtimeState || !(config->Flags40 & prgconfigclass::kFlags40ScratchPads)) return;
    // Pads not loaded in this run must not be written, or documents that never received their
    // files' text could replace those files.
    if (!(prg->runtimeState->runFlags.load() & volatileclass::kRunScratchPadsLoaded)) return;
    const auto& padDocument = editViewWindowHooks().scratchPadDocument;
    if (!padDocument) return;
    const std::pair<int, const StrStoreW*> pads[] = {{kRoleScratchPad1, &config->ScratchPad1FileV160},
                                                     {kRoleScratchPad2, &config->ScratchPad2FileV160}};
    for (const auto& [role, fileName] : pads) {
        EditDocument* document = padDocument(role);
        // Skips a pad that has no document, no changes or no file name; the loop then goes on to
        // the other one.
        if (!document || !document->isModified() || fileName->view().empty()) continue;
        try {
            // The pads are the program's own files: UTF-8 holds whatever is typed into them, whatever page the
            // file was read in (one read as the ANSI page for its ASCII would lose every other character). A pad
            // written in the ANSI page earlier still reads right, and once it has a character beyond ASCII it
            // reads as UTF-8 again.
            KXSaveToFile(document, *fileName, kCodePageUtf8, /*writeBom=*/false, nullptr);
            // Reached only when the write did not throw. It marks the present text as saved, so
            // the next call skips this pad until it is edited again.
            document->setSavePoint();
        } catch (const Exception&) {
            // The pad stays modified and is tried again at the next save; the other pad is still saved.
        }
    }
}

bool loadScratchPad(EditDocument* document, const StrStoreW& file) {
    if (!document || file.view().empty()) return false;
    // The pages of documents would let a charset declared in the text win over the UTF-8 the pad was written in,
    // and every start would garble the pad once more.
    const auto page = [](const char* bytes, std::int64_t size) {
        const auto count = static_cast<std::size_t>(size);
        // The cast matters where char is signed: byte 0xE9 would then be negative and never reach
        // 0x80.
        const bool beyondAscii =
            std::any_of(bytes, bytes + count, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        // Pure ASCII and well-formed UTF-8 both give UTF-8; only other bytes give the ANSI page.
        // The bytes C3 A9 are read as UTF-8, while E9 followed by a space is not valid UTF-8 and
        // is read as ANSI.
        return beyondAscii && !isUtf8WithNonAscii(bytes, count) ? kCodePageAnsi : kCodePageUtf8;
    };
    return document->loadFromFile(file, page, FileStoreW::kLoadNoUnicodeTest) != EditDocument::kLoadFailed;
}
