// commandenabling.h - which editing, search, file and check commands the idle handler enables, computed from
// plain facts about the focused editor and the current document, so the table is testable without a window.
#pragma once

#include <cstdint>
#include <optional>

/// What the idle handler knows about the moment. The working view is the focused edit view, else the active one.
struct CommandEnablingFacts {
    bool editFocused = false;    ///< the focused control is an edit view
    bool selection = false;      ///< the working view has a selection
    bool writable = false;       ///< the working view's editor document exists and is not read-only
    bool notBlank = false;       ///< the working view's document is not blank
    bool current = false;        ///< the working view is the active edit view
    bool hasDocument = false;    ///< there is a current document
    bool documentNotBlank = false;  ///< the current document's editor document is not blank
    bool documentCanReload = false;
    bool documentEditable = false;
    bool allSaved = true;        ///< no open document is modified
    bool shiftDown = false;
    bool clipboardHasText = false;
    std::int32_t pasteNoticeCount = 0;
    bool spellCheckable = false;  ///< the spell-check target view can be checked
    /// Undo and redo: of the working view when current, each with the document's last-major-change copy; else
    /// of the view the writable-view lookup yields (both false when it yields none).
    bool canUndo = false;
    bool canRedo = false;
    bool browserExists = false;
    bool browserBusy = false;
};

/// The enabled state of each group of items. An empty optional leaves the items as they are.
struct CommandEnabling {
    bool saveAll = false;      ///< FileSaveAll, FileSaveAllBtn
    bool paste = false;        ///< EditPaste, EditPasteBtn
    bool cut = false;          ///< EditCut, EditCutBtn
    bool copy = false;         ///< EditCopy, EditCopyBtn
    bool popupCut = false;     ///< EditorPopupCut
    bool popupCopy = false;    ///< EditorPopupCopy, EditorPopupSelection
    bool writableItems = false;  ///< UnindentBtn, IndentBtn, TagsMenu
    bool print = false;        ///< FilePrintBtn, FilePrint
    bool selectAll = false;    ///< EditSelectAll
    std::optional<bool> viewExternal;  ///< ViewExternalBtn, ViewExternalViewer: only for the current view
    bool find = false;         ///< SearchFindAgain, SearchFind, SearchFindBtn, SearchFindMatchingTag, ...
    bool replace = false;      ///< SearchReplace, SearchReplaceBtn
    bool validate = false;     ///< ValidateBtn, ValidateBigBtn, TidyBtn, "Validate &Current Document"
    bool spellCheck = false;   ///< SpellCheckBtnItem, SpellCheckSmallBtn
    bool undo = false;         ///< EditUndo, EditUndoBtn
    bool redo = false;         ///< EditRedo, EditRedoBtn
    std::optional<bool> reload;       ///< FileReload, EditorPopupReload: only with a current document
    std::optional<bool> save;         ///< FileSave, FileSaveBtn: only with a current document
    std::optional<bool> browserStop;  ///< WBStopBtn: only when the browser exists
};

/// Paste keeps looking at the clipboard for this many pastes while the focused view cannot take text.
inline constexpr std::int32_t kPasteNoticeLimit = 3;

/// The enabling table applied to facts.
CommandEnabling computeCommandEnabling(const CommandEnablingFacts& facts);
