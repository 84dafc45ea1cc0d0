// ticlass.h - ticlass and tiextraclass, one item of a text inserter and its rarely used extra part, read from one
// "tag" element of the inserter's configuration file, and the filling of an inserter toolbar from the items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/pointerarraymanagert.h"
#include "core/strstorew.h"

class InserterHost;
class KXNodeClassW;
class MenuBarToolBar;

/// The extra part of an inserter item: texts put around each line of a selection and a program to open.
class tiextraclass {
public:
    /// Bit of shellFlags: every file put into the parameters must exist.
    static constexpr std::uint32_t kShellCheckFiles = 0x1;

    StrStoreW prependEachLine;                ///< put before every line of the selection
    StrStoreW appendEachLine;                 ///< put after every line of the selection
    std::unique_ptr<StrStoreW> shellExecute;  ///< program or document opened through the desktop; null: none
    std::unique_ptr<StrStoreW> shellParams;   ///< parameter template of shellExecute; null: none
    std::uint32_t shellFlags = 0;
};

/// One item of a text inserter, made from one "tag" element of its configuration file. The display hint is
/// the hint with every "&" doubled; when the hint holds no "&" it is the hint itself, so it is freed once.
class ticlass {
public:
    // Item flags.
    static constexpr std::uint32_t kNewLineAfter = 0x01;
    static constexpr std::uint32_t kKeepCase = 0x02;         ///< no upper-casing by the option
    static constexpr std::uint32_t kSeparator = 0x04;
    static constexpr std::uint32_t kHidesInserter = 0x08;    ///< choosing the item hides its toolbar
    static constexpr std::uint32_t kImpliesKeepCase = 0x10;
    static constexpr std::uint32_t kKeepCaseInXhtml = 0x20;
    static constexpr std::uint32_t kXhtmlEmptyTag = 0x40;    ///< in XHTML the last ">" becomes " />"
    static constexpr std::uint32_t kSpaceBefore = 0x80;      ///< a space first after a character that is no blank
    static constexpr std::uint32_t kSetUtf8 = 0x100;         ///< the document's code page becomes UTF-8 first
    // Commands.
    static constexpr std::int32_t kCommandNone = 0;
    static constexpr std::int32_t kCommandEdit = 1;    ///< edit this inserter's configuration file
    static constexpr std::int32_t kCommandReload = 2;  ///< reload it
    // Image codes: the item shows the image of a fixed item of the main window's menus.
    static constexpr std::int32_t kImageExit = 1;
    static constexpr std::int32_t kImageNewFromTemplate = 2;
    static constexpr std::int32_t kImageReload = 3;
    static constexpr std::int32_t kImageEditorMenu = 21;
    static constexpr std::int32_t kImageComment = 41;

    std::unique_ptr<StrStoreW> caption;           ///< never null after loading
    std::unique_ptr<StrStoreW> shiftPrependText;  ///< null when empty
    std::unique_ptr<StrStoreW> submenuPath;       ///< levels separated by "->"
    std::unique_ptr<StrStoreW> menu;              ///< caption of the top-level menu that holds the item
    std::unique_ptr<StrStoreW> insertText;        ///< the snippet
    std::unique_ptr<StrStoreW> hint;
    std::unique_ptr<tiextraclass> extra;          ///< null when no extra attribute occurred
    std::uint32_t flags = 0;
    std::int32_t image = 0;
    std::int32_t command = 0;  ///< kCommand...

    /// The hint with every "&" doubled: hint.get() when it holds none (not owned then), else ownDisplayHint.
    const StrStoreW* displayHint = nullptr;
    std::unique_ptr<StrStoreW> ownDisplayHint;

    ticlass() = default;
    ~ticlass();
    ticlass(const ticlass&) = delete;
    ticlass& operator=(const ticlass&) = delete;

    /// An item from the attributes of a "tag" element (the last of a repeated attribute wins, attributes without
    /// a value and unknown ones are left out), finished as loading finishes every item: escapes decoded, the
    /// caption, hint and image defaults set.
    static std::unique_ptr<ticlass> fromNode(const KXNodeClassW& tag);

    /// The display hint, made on first use; null when the item has no hint.
    const StrStoreW* getDisplayHint();
    /// The shell command of the extra part; null when there is none or it is empty.
    const StrStoreW* shellCommand() const noexcept;

    /// Empties toolbar and fills it from items, in order: each item goes into the drop-down named by its menu
    /// and the submenus of its path, made when missing; a drop-down or submenu gets its entries when it first
    /// opens. Clicks and hovers go to host (null: none). Raises Exception "ticlass::ConstructMenu2(): array is
    /// NULL" or "... toolbar is NULL".
    static void ConstructMenu2(MenuBarToolBar* toolbar, PointerArrayManagerT<ticlass>* items, InserterHost* host);

private:
    void finish();
};

/// Decodes the escapes of an inserted text in place: "\\" one backslash, "\b" BS, "\r" CR, "\t" TAB; a backslash
/// before any other character stays with it, and one at the very end stays as it is.
void decodeInserterEscapes(std::u16string& text);

/// The hint a toolbar entry of item shows while it is highlighted: the item's hint, and for a menu item with a
/// shift-prepend text the piece that names it.
std::u16string inserterItemHint(const ticlass& item, bool menuItem);

/// The item a toolbar entry carries (a menu item, or a drop-down or submenu given an item without a caption);
/// null when it carries none.
ticlass* inserterItemOf(const class QAction* entry);
