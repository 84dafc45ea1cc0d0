// tabinfoclass.h - tabinfoclass, one document tab strip with its panel and edit view over the shared document
// array, and the operations that keep the tabs of every strip in step with that array.
//
// Each tab is one document: the tab's tag holds the fileinfoclass, and a document has at most one tab per
// strip. Every operation takes the list of strips first and acts on each strip whose document array is the one
// given. Main thread only.
#pragma once

#include "core/pointerarraymanagert.h"

#include <cstdint>

class EditView;
class Panel;
class TabControl;
class fileinfoclass;

/// One tab strip of the run-time state's tab-strip list.
class tabinfoclass {
public:
    using Strips = PointerArrayManagerT<tabinfoclass>;
    using Documents = PointerArrayManagerT<fileinfoclass>;

    /// Bits of DeleteTab.
    static constexpr std::uint32_t kDeleteDocument = 0x1;
    static constexpr std::uint32_t kKeepSelection = 0x2;
    /// Bits of UpdateForFileInfoChange.
    static constexpr std::uint32_t kReplaceInArray = 0x1;
    static constexpr std::uint32_t kRepointOpenedList = 0x2;
    static constexpr std::uint32_t kRefreshTabs = 0x4;
    static constexpr std::uint32_t kNoSelect = 0x8;
    /// Image index of a modified document's tab.
    static constexpr int kModifiedImage = 5;

    Documents* documents = nullptr;  ///< borrowed
    TabControl* tabControl = nullptr;  ///< borrowed; its tag holds this record
    EditView* editView = nullptr;      ///< borrowed; its tag holds the tab control
    Panel* panel = nullptr;            ///< borrowed

    /// A strip of the tab control and panel (both may be null), with no documents or edit view yet.
    explicit tabinfoclass(TabControl* control = nullptr, Panel* panelOfStrip = nullptr);
    /// Clears the tab control's tag.
    ~tabinfoclass();
    tabinfoclass(const tabinfoclass&) = delete;
    tabinfoclass& operator=(const tabinfoclass&) = delete;

    /// Adds a tab for document at the end of every matching strip; a strip that had no current tab then
    /// selects its last. 0; -2 for a null argument; -3 for a strip without a tab control (earlier strips keep
    /// their tab); -5 when a control refuses the tab.
    static std::int32_t AddNewTabNew(Strips* strips, Documents* documents, fileinfoclass* document);
    /// Removes document's tab from every matching strip and selects the tab to show next (unless
    /// kKeepSelection); kDeleteDocument also takes it out of the array and deletes it. Flags 4 and 0x1000 go to
    /// the tab selection. Throws Exception for a null argument. The window's tab switches are restored on every
    /// return and throw.
    static void DeleteTab(Strips* strips, fileinfoclass* document, Documents* documents, std::uint32_t flags);
    /// Refreshes document's tab (caption, hint, image, colour) in every matching strip. 0; -2 without strips or
    /// array; for a null document 1 with flag 1, else -4; -3 for a strip without a tab control.
    static std::int32_t UpdateTab(Strips* strips, fileinfoclass* document, Documents* documents, std::uint32_t flags);
    /// Makes the tabs (with kReplaceInArray also the array slot) of oldDocument refer to newDocument. 0; -2 for a
    /// null argument; -3 for a strip without a tab control. Throws Exception when kReplaceInArray is given and
    /// oldDocument is not in the array.
    static std::int32_t UpdateForFileInfoChange(Strips* strips, fileinfoclass* newDocument, fileinfoclass* oldDocument,
                                                Documents* documents, std::uint32_t flags);
    /// Follows a tab the user dragged in control's strip from index from to index to (the strip has moved it
    /// already): the document takes the same place in the array and in every other matching strip, so tab order
    /// stays array order everywhere. The moves it makes in the other strips select no tab. 0; 1 for no move
    /// (from equals to) and for the moves it makes itself, which are not followed again; -2 for a null argument;
    /// -3 when the tab at to holds no document of the dense array.
    static std::int32_t MoveTab(Strips* strips, Documents* documents, TabControl* control, int from, int to);
    /// Whether the strip's edit view shows document's editor document (false for null arguments or no view).
    static bool ShowsDocument(const tabinfoclass* strip, const fileinfoclass* document);
};
