// editorfunctions.cpp - the editor view helpers.
#include "editor/editorfunctions.h"

#include "core/char16.h"
#include "core/exception.h"
#include "editor/flashlineclass.h"
#include "editor/parserclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <QFont>

#include <algorithm>

namespace {


prgconfigclass* editorConfig() { return prg ? prg->editorConfig : nullptr; }
interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }
FlashLineList* flashList() { return prg && prg->runtimeState ? prg->runtimeState->lineFlashes.get() : nullptr; }

QColor fromColorRef(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void makeFlash(EditView& view, std::int32_t offset, std::uint32_t colour, FlashLineList& list) {
    auto flash = std::make_unique<FlashLineClass>();
    flash->view = &view;
    flash->document = view.editDocument();
    flash->offset = offset;
    flash->backgroundColor = colour;
    add(list, flash.get());
    flash.release();
    paintFlashLines(list, view);
    view.viewport()->repaint();
}

}  // namespace

EditDocument* masterEditDocument() noexcept { return ZOLQEForm ? ZOLQEForm->MasterEditDocument.get() : nullptr; }

void setupEditView(EditView* view, int role) {
    if (!view) return;
    view->role = role;
    if (role & kRoleResultsView) {
        view->setReadOnly(true);
    } else if (role & kRoleMessageView) {
        view->setReadOnly(true);
        view->setWrapToWindow(true);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (role & (kRoleScratchPad1 | kRoleScratchPad2)) {
        view->setWrapToWindow(true);
        view->setReadOnly(false);
        if (EditDocument* shown = view->editDocument()) shown->setReadOnly(false);
    } else if (role & kRoleNoHighlighting) {
        view->setLexer(nullptr);
    }
    if (role == kRoleDocumentEditor || (role & kRoleResultsView)) {
        // The line-attributes handler: flashes (and, for documents, message lines, which the document paints).
        view->linesPainted = [](EditView& painted) {
            if (FlashLineList* list = flashList()) paintFlashLines(*list, painted);
        };
    }
    if (!editorConfig()) return;
    applyViewOptions(view, 3);
    applyEditorFontAndColors(view, 1);
}

void setupEditDocument(EditDocument* document, std::uint32_t flags) {
    if (!document) return;
    if (EditDocument* master = masterEditDocument(); master && master != document) {
        document->colorSchemes = master->colorSchemes;
        document->syntaxSchemes = master->syntaxSchemes;
    }
    if (interfaceclass* settings = interfaceSettings())
        document->maxLineLengthToParse = static_cast<std::int32_t>(settings->EditorMaxLineLengthToParse);
    if (!(flags & kSetupToolResult)) return;
    document->setActiveColorScheme(u"default");
    if (prg && prg->runtimeState && prg->runtimeState->fileTypes)
        if (parserclass* html = findFileType(prg->runtimeState->fileTypes.get(), 2, 1, nullptr))
            document->setActiveSyntaxScheme(html->key.view());
}

void setViewDocument(EditView* view, EditDocument* document) {
    if (!view || !document) return;
    view->setUpdatesEnabled(false);
    try {
        view->setEditDocument(document);
    } catch (...) {
        view->setUpdatesEnabled(true);
        throw;
    }
    view->setUpdatesEnabled(true);
}

void applyViewOptions(EditView* view, int group) {
    if (!view || !editorConfig()) return;
    if (group == 0 || group == 3) {
        prgconfigclass* config = editorConfig();
        if (config->TabWidth < 1 || config->IndentWidth < 0) {
            config->TabWidth = 4;
            config->IndentWidth = 1;
        }
        view->setTabWidth(config->TabWidth);
        view->setIndentationWidth(config->IndentWidth);
    }
    if ((group == 0 || group == 1) && interfaceSettings())
        view->setMarginLineNumbers(0, (interfaceSettings()->Flags40 & 0x80) != 0);
    if ((group == 0 || group == 2) && interfaceSettings()) {
        const bool symbols = (interfaceSettings()->Flags2V45 & 0x8) != 0;
        view->setWhitespaceVisibility(symbols ? EditView::WsVisible : EditView::WsInvisible);
        view->setEolVisibility(symbols);
    }
}

void applyEditorFontAndColors(EditView* view, std::uint32_t flags) {
    prgconfigclass* config = editorConfig();
    if (!view || !config) return;
    if (!(flags & (1 | 4))) return;
    const QColor text = fromColorRef(static_cast<std::uint32_t>(config->EditorFontColor));
    const QColor paper = fromColorRef(static_cast<std::uint32_t>(config->EditorBackgroundColor));
    view->setColor(text);
    view->setPaper(paper);
    if (flags & 4) return;
    view->setCaretLineBackgroundColor(fromColorRef(static_cast<std::uint32_t>(config->EditorSelectedLineBgColor)));
    view->setMarginsForegroundColor(fromColorRef(static_cast<std::uint32_t>(config->EditorLineNumberColor)));
    setSpecialCharGlyphs(view, view->font().family().toStdU16String());
}

void setSpecialCharGlyphs(EditView* view, std::u16string_view fontName) {
    if (!view) return;
    struct Row { const char16_t* fonts[3]; const char16_t* tail; const char16_t* head; const char16_t* space; };
    static constexpr Row kRows[] = {
        {{u"Courier New", u"Lucida Console", nullptr}, u"#9472", u"#9658", u"#8729"},
        {{u"Consolas", u"Segoe UI", u"Verdana"}, u"#8213", u"#$BB", u"#8729"},
        {{u"Courier", nullptr, nullptr}, u"#$BB", u"#$BB", u"#$B7"},
    };
    const Row* chosen = nullptr;
    for (const Row& row : kRows)
        for (const char16_t* font : row.fonts)
            if (!chosen && font && asciiEqualNoCase(fontName, font)) chosen = &row;
    view->tabTailGlyph = chosen ? chosen->tail : u"#$BB";
    view->tabHeadGlyph = chosen ? chosen->head : u"#$BB";
    view->spaceGlyph = chosen ? chosen->space : u"#8729";
}

void KXSaveToFile(EditDocument* document, const StrStoreW& fileName, int codePage, bool writeBom, int* bomKind) {
    if (!document) throw Exception(u"KXSaveToFile(): source is NULL");
    if (bomKind) {
        *bomKind = 0;
        if (writeBom) {
            if (codePage == 65001) *bomKind = 1;
            else if (codePage == 1201) *bomKind = 2;
            else if (codePage == 1200) *bomKind = 4;
        }
    }
    if (codePage < 0) document->saveToFile(fileName, -1, -1);
    else document->saveToFile(fileName, codePage, writeBom ? 1 : 0);
}

void documentToLines(EditDocument* document, FileStoreW& lines, std::uint32_t flags) {
    lines.clear();
    if (!document) return;
    std::int32_t count = document->lineCount();
    if (flags & 1) count = std::min(count, 25);
    for (std::int32_t line = 0; line < count; ++line) lines.addTextCopy(document->lineText(line), 0);
}

void linesToDocument(EditDocument* document, FileStoreW& lines) {
    if (!document) return;
    StrStoreW joined;
    lines.joinLines(joined, 0);
    UndoGroup group(*document);
    document->setText(joined.view());
}

void normalizeSelection(EditView* view) {
    if (!view || !view->editDocument()) return;
    const std::int32_t anchor = view->anchorOffset();
    const std::int32_t caret = view->caretOffset();
    if (caret >= anchor) return;
    view->setSelectionOffsets(caret, anchor);
    view->setCaretOffset(caret, /*cancelSelection=*/false);
}

bool canUndo(QWidget* control) {
    auto* view = dynamic_cast<EditView*>(control);
    return view && view->editDocument() && view->editDocument()->canUndo();
}
bool canRedo(QWidget* control) {
    auto* view = dynamic_cast<EditView*>(control);
    return view && view->editDocument() && view->editDocument()->canRedo();
}
void undoIfEditView(QWidget* control) {
    if (auto* view = dynamic_cast<EditView*>(control)) view->undo();
}
void redoIfEditView(QWidget* control) {
    if (auto* view = dynamic_cast<EditView*>(control)) view->redo();
}

CaretPosition getCaretPosition(EditView* view) {
    CaretPosition position;
    if (!view || !view->editDocument()) return position;
    EditDocument& document = *view->editDocument();
    const std::int32_t offset = view->caretOffset();
    position.line = document.lineFromOffset(offset);
    position.column = offset - document.lineStart(position.line);
    return position;
}

std::int32_t getCaretLine(EditView* view) {
    if (!view) return -1;
    return getCaretPosition(view).line;
}

std::int32_t getLineStartOffset(EditDocument* document, std::int32_t line) {
    if (!document) return -1;
    return document->lineStart(line);
}

void goToLine(EditView* view, std::int32_t line, std::int32_t column, std::uint32_t flags) {
    if (!view || !view->editDocument()) return;
    EditDocument& document = *view->editDocument();
    if (line < 0) line = getCaretLine(view);
    if (line >= document.lineCount()) return;
    std::int32_t target = document.lineStart(line);
    if (target < 0) return;
    if (column >= 0) target += std::min(column, document.lineLength(line));
    goToOffset(view, target, flags & kGoFlash);
    if (!(flags & kGoNoScroll)) view->scrollCaretIntoView();
    if (!(flags & kGoNoFocus)) focusControlWhenActive(view);
}

bool goToLineColumn(EditView* view, std::int32_t column, std::int32_t line, std::uint32_t flags) {
    if (!view) return false;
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
    if (offset < 0 || offset > document.charCount()) return false;
    view->ensureOffsetVisible(offset);
    view->setCaretOffset(offset, (flags & kGoCancelSelection) != 0);
    if ((flags & kGoFlash) && interfaceSettings() && (interfaceSettings()->Flags4 & kFlags4FocusLine))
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
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return;
    if (prg->runtimeState->runFlags.load() & volatileclass::kRunBuildingMainWindow) return;
    safeSetFocus(control);
}
