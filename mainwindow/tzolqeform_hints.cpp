// tzolqeform_hints.cpp - TZOLQEForm: the hint table of the menu items and toolbar buttons, applied once at the end
// of start-up. A hint is the item's status tip (the application's hint shows it in the status bar).
//
// The table names items by their member names; a name with no built item is skipped.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include <QAction>
#include <QMenu>

#include <string_view>
#include <unordered_map>

namespace {

/// A hint: a fixed text, or (copy set) the current hint of another item.
struct HintEntry {
    // Matched character for character, case included, against the member name that setMenuHints
    // turns into a string. The compiler does not check it: after a member is renamed, the old name
    // here still builds and the entry simply stops having an effect.
    const char* target;
    // Null marks a copied hint; setMenuHints tests this pointer, not copyOf, to tell the two kinds
    // apart. The text must end with a zero, because it is converted without a length.
    const char16_t* text;
    // Null in a fixed hint and read only when text is null, so an entry with both pointers null
    // would build a string_view from a null pointer, which is undefined behaviour.
    const char* copyOf;
};

// Entries are built through these two helpers so that exactly one of text and copyOf is set. The
// braces fill the fields in declaration order, so reordering HintEntry means changing both
// helpers.
constexpr HintEntry fixedHint(const char* target, const char16_t* text) { return {target, text, nullptr}; }
constexpr HintEntry copiedHint(const char* target, const char* source) { return {target, nullptr, source}; }

// In the order they are assigned: the fixed texts first, then the copies, which may read a fixed text.
constexpr HintEntry kHints[] = {
    fixedHint("TagsStartTag", u"Start tag."),
    fixedHint("TagsEndTag", u"Close/end tag."),
    fixedHint("TagsBold", u"Render as bold text style."),
    fixedHint("TagsItalic", u"Render as italic text style."),
    fixedHint("TagsUnderline", u"Deprecated in HTML 4.01. Render as underlined text style."),
    fixedHint("TagsA", u"Anchor."),
    fixedHint("TagsBlockquote", u"Long quotation, shown as an indented block."),
    fixedHint("TagsBreak", u"Forced line break."),
    fixedHint("TagsBreakAndNewline", u"Forced line break followed by a new line in the source."),
    fixedHint("TagsCenter", u"Deprecated in HTML 4.01. Center the enclosed content."),
    fixedHint("TagsComment", u"Comment that browsers do not display."),
    fixedHint("TagsHorizontalRule", u"Horizontal rule."),
    fixedHint("TagsParagraph", u"Paragraph."),
    fixedHint("TagsFormsFORM", u"Interactive form whose controls are submitted together."),
    fixedHint("TagsFormsINPUT", u"Form control such as a text field, check box, radio button or button."),
    fixedHint("TagsFormsOPTION", u"Choice in a selection list."),
    fixedHint("TagsFormsSELECT", u"Selection list of options."),
    fixedHint("TagsFormsTEXTAREA", u"Multi-line text input field."),
    fixedHint("TagsFramesFRAMESET", u"Divide the window into frames."),
    fixedHint("TagsFramesFRAME", u"Frame of a frameset that shows a document."),
    fixedHint("TagsFramesIFRAME", u"Inline frame that shows another document inside this one."),
    fixedHint("TagsFramesNOFRAMES", u"Content for browsers that do not show frames."),
    fixedHint("TagsHeadingsH1", u"Heading 1. Most important heading (largest heading font)."),
    fixedHint("TagsHeadingsH2", u"Heading 2."),
    fixedHint("TagsHeadingsH3", u"Heading 3."),
    fixedHint("TagsHeadingsH4", u"Heading 4."),
    fixedHint("TagsHeadingsH5", u"Heading 5."),
    fixedHint("TagsHeadingsH6", u"Heading 6. Least important heading (smallest heading font)."),
    fixedHint("TagsListsOL", u"Ordered (numbered) list."),
    fixedHint("TagsListsUL", u"Unordered (bulleted) list."),
    fixedHint("TagsListsLI", u"Specify a list item in a list. Insert with optional end tag."),
    fixedHint("TagsListsDD", u"Definition description in a definition list."),
    fixedHint("TagsListsDT", u"Definition term in a definition list."),
    fixedHint("TagsListsMENU", u"Deprecated in HTML 4.01. Menu list."),
    fixedHint("TagsMediaAPPLET", u"Deprecated in HTML 4.01. Embedded applet."),
    fixedHint("TagsMediaEMBED", u"Embedded content handled by a plug-in."),
    fixedHint("TagsMediaIMG", u"Embedded image."),
    fixedHint("TagsMediaOBJECT", u"Embedded object such as an image, a media file or another document."),
    fixedHint("TagsMetaAuthor", u"Meta element naming the author of the document."),
    fixedHint("TagsMetaCopyright", u"Meta element stating the copyright of the document."),
    fixedHint("TagsMetaCSS1", u"Link to an external style sheet."),
    fixedHint("TagsMetaCSS2", u"Embedded style sheet."),
    fixedHint("TagsMetaDescription", u"Meta element with a short description of the document."),
    fixedHint("TagsMetaKeywords", u"Meta element with keywords for search engines."),
    fixedHint("TagsMetaRSACiRating", u"Meta element with a content rating label."),
    fixedHint("TagsTablesTABLE", u"Table."),
    fixedHint("TagsTablesTR", u"Table row."),
    fixedHint("TagsTablesTH", u"Table header cell."),
    fixedHint("TagsTablesTD", u"Table data cell."),
    fixedHint("TagsTablesCAPTION", u"Table caption."),
    fixedHint("TagsTablesTHEAD", u"Group of header rows of a table."),
    fixedHint("TagsTablesTBODY", u"Group of body rows of a table."),
    fixedHint("TagsTablesTFOOT", u"Group of footer rows of a table."),
    fixedHint("TagsTextACRONYM", u"Acronym."),
    fixedHint("TagsTextCITE", u"Citation or reference to another source."),
    fixedHint("TagsTextCODE", u"Fragment of computer code."),
    fixedHint("TagsTextDEL", u"Text deleted from the document."),
    fixedHint("TagsTextDFN", u"Defining instance of a term."),
    fixedHint("TagsTextEM", u"Emphasis."),
    fixedHint("TagsTextINS", u"Text inserted into the document."),
    fixedHint("TagsTextKBD", u"Text to be entered by the user."),
    fixedHint("TagsTextQ", u"Short inline quotation."),
    fixedHint("TagsTextS", u"Deprecated in HTML 4.01. Strike-through text style."),
    fixedHint("TagsTextSAMP", u"Sample output from a program."),
    fixedHint("TagsTextSMALL", u"Render in a small font."),
    fixedHint("TagsTextSTRIKE", u"Deprecated in HTML 4.01. Strike-through text style."),
    fixedHint("TagsTextSTRONG", u"Strong emphasis."),
    fixedHint("TagsTextSUB", u"Subscript."),
    fixedHint("TagsTextTT", u"Render in a teletype or monospaced font."),
    fixedHint("TagsTextVAR", u"Variable or program argument."),
    fixedHint("TagsTextSUP", u"Superscript."),
    fixedHint("TagsTextFONT", u"Deprecated in HTML 4.01. Change font."),
    fixedHint("OptionsTagInserterEdit",
              u"Edit the inserter configuration file to customize it. NOTE: We recommend only customizing the 'User' "
              u"inserter."),
    fixedHint("OptionsTagInserterReload", u"Reread the configuration file and recreate the inserter toolbar."),
    fixedHint("OpenedValidateAll", u"Validate (check syntax) all open documents."),
    fixedHint("ValidateBigBtn", u"Validate (check syntax) current document."),
    fixedHint("ValidateBtn", u"Validate (check syntax) current document."),
    copiedHint("EditorPopupReload", "FileReload"),
    copiedHint("EditorPopupSave", "FileSave"),
    copiedHint("EditorPopupClose", "FileClose"),
    copiedHint("EditorPopupSelectAll", "EditSelectAll"),
    copiedHint("TidyWithDialogBtn", "ToolsTidy"),
    copiedHint("TidyBtn", "ToolsTidy"),
    copiedHint("TidyNoDialogBtn", "ToolsTidyNoDialog"),
    fixedHint("EditorPopupSpellCheck", u"Spell check selected text."),
    copiedHint("SpellCheckBigBtn", "ToolsSpellCheck"),
    copiedHint("SpellCheckBtnItem", "ToolsSpellCheck"),
    copiedHint("SpellCheckSmallBtn", "ToolsSpellCheck"),
    copiedHint("SpellCheckAllBtnItem", "ToolsSpellCheckAll"),
    copiedHint("SpellingOptions", "OptionsSpellChecker"),
    copiedHint("EditUndoBtn", "EditUndo"),
    copiedHint("EditRedoBtn", "EditRedo"),
    copiedHint("EditCutBtn", "EditCut"),
    copiedHint("EditCopyBtn", "EditCopy"),
    copiedHint("EditPasteBtn", "EditPaste"),
    copiedHint("SearchFindBtn", "SearchFind"),
    copiedHint("SearchReplaceBtn", "SearchReplace"),
    copiedHint("FileNewBtn", "FileNew"),
    copiedHint("FileOpenBtn", "FileOpen"),
    copiedHint("FileOpenFromTheWebBtn", "FileOpenFromTheWeb"),
    copiedHint("FileCloseBtn", "FileClose"),
    copiedHint("FileCloseSmallBtn", "FileClose"),
    copiedHint("FileReloadBtn", "FileReload"),
    copiedHint("FileReloadAllBtn", "FileReloadAll"),
    copiedHint("FileSaveBtn", "FileSave"),
    copiedHint("FileSaveAllBtn", "FileSaveAll"),
    copiedHint("FilePrintSubmenuBtn", "FilePrint"),
    copiedHint("HelpContentsBtn", "HelpContents"),
    copiedHint("ViewExternalBtn", "ViewExternalViewer"),
    copiedHint("ViewLineNumbersBtn", "ViewLineNumbers"),
    copiedHint("OptionsWordWrapBtn", "OptionsWordWrap"),
    copiedHint("LineHighlightButton", "ViewLineHighlighting"),
    copiedHint("ViewSymbolsBtn", "ViewSpecialSymbols"),
    copiedHint("ViewSplitViewBtn", "ViewSplitView"),
    copiedHint("ViewHorzSplitBtn", "ViewHorzSplit"),
    copiedHint("ViewFullScreenBtn", "ViewFullScreen"),
    copiedHint("ViewShell1Btn", "ViewShell1"),
    copiedHint("ViewBrowserBtn", "ViewWebBrowser"),
    copiedHint("FirstTabBtn", "ViewFirstDocument"),
    copiedHint("LastTabBtn", "ViewLastDocument"),
};

using ItemMap = std::unordered_map<std::string_view, QAction*>;

// Which addItem overload runs is decided at compile time by the declared type of the form member.
// The map keeps only a view of the name and a borrowed pointer to the item, so the name must
// outlive the map; the string literals made by the macro do.
void addItem(ItemMap& map, const char* name, QAction* item) {
    // A null member stays out of the map, so finding a name also proves that its pointer can be
    // used. With a repeated name, emplace keeps the first item and ignores the later one.
    if (item) map.emplace(name, item);
}
// A menu is entered as the action that stands for it in its parent menu or menu bar, so the loop
// in setMenuHints can treat menus and plain items alike, and a menu's hint lands on that entry.
void addItem(ItemMap& map, const char* name, QMenu* menu) {
    if (menu) map.emplace(name, menu->menuAction());
}
// Controls that are not menu items or buttons carry no hint from the table.
void addItem(ItemMap&, const char*, const void*) {}

}  // namespace

// Works in two passes: it first indexes the built controls by name, then walks kHints in order.
// None of the items used as a copy source is itself a target in the table, so the copies rely on
// status tips those items already carry when FinishStartup calls this. A source tip set afterwards
// does not reach the buttons.
void TZOLQEForm::setMenuHints() {
    ItemMap items;
// One expansion per control: for FileSave it becomes addItem(items, "FileSave", ui->FileSave). The
// type argument is unused, since overload resolution works from the member itself. A class derived
// from QAction or QMenu still picks the matching overload, because conversion to a base class
// ranks above conversion to const void*.
#define ZOL_MAP_ITEM(type, name) addItem(items, #name, ui->name);
    // The index has to be complete before the loop starts, because an entry may name any control
    // as its target or source. A control absent from this list is treated like one that was not
    // built.
    ZOL_FORM_ALL_CONTROLS(ZOL_MAP_ITEM)
#undef ZOL_MAP_ITEM
    for (const HintEntry& entry : kHints) {
        // The string_view key compares characters, not addresses, so the literal in the table
        // finds the separate literal made by the macro.
        const auto target = items.find(entry.target);
        if (target == items.end()) continue;
        if (entry.text) {
            // For "TagsBold" this sets "Render as bold text style.", replacing any tip the item
            // had. The continue below is required: copyOf is null here and must not reach the
            // second lookup.
            target->second->setStatusTip(QString::fromUtf16(entry.text));
            continue;
        }
        const auto source = items.find(entry.copyOf);
        // If the source was not built, the target keeps the tip it had. A built source with an
        // empty tip does overwrite it with the empty one. One source can serve several targets:
        // TidyWithDialogBtn and TidyBtn both take the tip of ToolsTidy.
        if (source != items.end()) target->second->setStatusTip(source->second->statusTip());
    }
}
