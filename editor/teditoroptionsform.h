// teditoroptionsform.h - TEditorOptionsForm, the editor options dialog "Zolvane Editor Options": the editor's
// options on a tree of pages (editing, fonts and colours with a sample editor, line highlighting, file handling and
// file types, the results window, start-up, the browser preview, link checking, shell integration).
//
// The dialog edits a copy of the editor configuration and of the interface words, taken afresh at each showing;
// OK copies it back into the program object. Three things act at once, whatever button closes the dialog: the Live
// Spelling box (it goes through the spell checker's own option), the file-type rows edited through the file-type
// dialog, and the shell-integration buttons. One dialog lives for the run, owned by the main window
// (EditorOptionsForm). Main thread only.
#pragma once

#include "core/strstorew.h"
#include "editor/editoroptions.h"
#include "program/prgconfigclass.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class parserclass;
class QCheckBox;
class QTreeWidgetItem;

class TEditorOptionsForm : public QDialog {
public:
    /// Bits of pageFlags: the page has been prepared (once in the dialog's life).
    static constexpr std::uint32_t kFileTypesFilled = 0x1;
    static constexpr std::uint32_t kFontsAndColorsReady = 0x2;
    /// Values of pageRequest.
    static constexpr int kRequestNone = 0;
    static constexpr int kRequestFileTypes = 1;
    static constexpr int kRequestResultsWindow = 2;
    static constexpr int kRequestUsed = -1;

    /// The pages, the tree with "Editor" chosen, and the placement ("EditorOptionsFormPosition"; a default one
    /// centred over owner is stored first when there is none). Makes the dialog the one EditorOptionsForm.
    explicit TEditorOptionsForm(QWidget* owner);
    /// Stores the placement and forgets itself as EditorOptionsForm.
    ~TEditorOptionsForm() override;
    TEditorOptionsForm(const TEditorOptionsForm&) = delete;
    TEditorOptionsForm& operator=(const TEditorOptionsForm&) = delete;

    /// Set by the caller before showing: kRequestFileTypes or kRequestResultsWindow opens that page once.
    int pageRequest = kRequestNone;
    std::uint32_t pageFlags = 0;
    /// Called on OK with password security on, to delete the stored open-from-web passwords silently; the main
    /// window sets it (the open-from-web store lies above this folder).
    std::function<void(QWidget* owner)> deleteStoredPasswords;

    // The copy being edited.
    prgconfigclass config;
    EditorOptionWords words;  ///< options40 mirrors config.Flags40 only between showing and OK
    StrStoreW resultsFontName;
    std::uint32_t maxLineLengthToParse = 2000;

    /// FormShow, then the dialog modally through the modal-reply layer; its result.
    int execute();
    /// The showing's set-up: the copy from the program object, every control, the page asked for.
    void FormShow();
    /// Applies the copy to the program object (see the implementation for the order).
    void OKBtnClick();
    /// The help topic of the page shown, through the engine's help call.
    void HelpBtnClick();

    EditorOptionsPage currentPage() const;
    /// The band above the page: the node's path joined by " > ", or "Please select an options page" for "Editor".
    std::u16string bandText() const;
    /// Chooses the tree node of that path (parents joined by " > "); false when there is none.
    bool selectNode(const std::u16string& path);
    /// The page widget shown (tests look for a control on it).
    QWidget* currentPageWidget() const;

    /// Ticks or clears a box as a click does, with the box's own handler; false when no box has that name.
    bool clickCheckBox(const char* name, bool ticked);
    void ClipboardWatchCheckBoxClick();
    void LiveSpellingCheckBoxClick();
    /// The smart-tab bit kept by the dialog; no box shows it.
    void SmartTabCheckBoxClick(bool on);

    /// "&Edit Selected Row": the file-type dialog for the selected row, or a request to select one.
    void EditSelectedRowClick();
    /// The file-type dialog for a row of the list; its caption row follows the record on OK.
    void editFileTypeRow(QTreeWidgetItem* row);
    /// The rows of the file-type list (after the File Types page was first shown).
    int fileTypeRowCount() const;
    QTreeWidgetItem* fileTypeRow(int index) const;

    /// "Choose &Font..." and a click on the font label.
    void ChooseFontClick();
    /// The colour buttons.
    enum class ColourButton { Font, Background, LineNumber, Highlight, Focus };
    void ColourButtonClick(ColourButton which);
    /// The label "Font: <name>, <size>pt" of the Fonts and Colors page.
    std::u16string fontLabel() const;

    /// The engine's options window at page (a ZOLENGINE_OPTIONS_PAGE_ mask) between the two spelling syncs, or
    /// without them.
    void openEngineOptions(int page, bool syncSpelling);
    /// "&More Spelling Options...": the spell checker's set-up between the two syncs.
    void MoreSpellingOptionsClick();
    /// The working copy's Live Spelling bit into the spell checker's option.
    void spellingSyncOut();
    /// The spell checker's option back into the copy, the program object and the box.
    void spellingSyncIn();

private:
    struct Ui;
    void buildPages();
    void buildFontsAndColorsPage(QWidget* page);
    void buildFileTypesPage(QWidget* page);
    void onNodeChanged();
    void preparePage(EditorOptionsPage page);
    void fillFileTypes();
    void setUpSample();
    void refreshFontLabel();
    void colourSampleLines();
    void offerToEnable(std::uint32_t bit, const char* boxName, const char16_t* caption, const char16_t* text);
    void setBit(EditorOptionWord word, std::uint32_t bit, bool on);

    std::unique_ptr<Ui> ui;
};

/// The editor options dialog of the run; null while there is none.
extern TEditorOptionsForm* EditorOptionsForm;

/// The row caption and texts of a file type in the File Types list: Description, "On"/"Off", FileExtensions.
void setFileTypeRowTexts(QTreeWidgetItem* row, const parserclass& record);
