// tzolqeform_inserters.cpp - TZOLQEForm: the text inserters' side of the window (their items' clicks and hints,
// the View and Options commands that show, hide, edit and reload them) and the layout record of all toolbars and
// panels, kept through the registry.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/inserterclass.h"
#include "platform/base/registrystore.h"
#include "platform/edit/editview.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/menubartoolbar.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both flags go to updateMenus before a layout is read or captured. The closing call passes
// kMenusToolbarLock alone and is skipped when the caller asked for kLayoutKeepUnlocked.
constexpr std::uint32_t kMenusLayoutBegin = TZOLQEForm::kMenusToolbarsUnlocked | TZOLQEForm::kMenusToolbarLock;
constexpr std::int32_t kUtf8CodePage = 65001;

// The runtime state keeps ownership of the list; the result is null as long as prg or its
// runtimeState is missing.
PointerArrayManagerT<inserterclass>* inserterList() {
    return prg && prg->runtimeState ? prg->runtimeState->inserters.get() : nullptr;
}

// Points at the live setting, so a write through it changes the setting at once. Null without
// settings.
std::uint32_t* visibilityWord() {
    return prg && prg->interfaceSettings ? &prg->interfaceSettings->TextInserterFlags : nullptr;
}

/// Whether entry lies in toolbar at any depth: menu items and submenus hang below the toolbar's menus.
bool toolbarHolds(const QObject* toolbar, const QAction* entry) {
    // The walk follows QObject parents, starting with entry itself. An action that was merely
    // added to the toolbar but has its parent elsewhere does not count as held.
    for (const QObject* object = entry; object; object = object->parent())
        if (object == toolbar) return true;
    return false;
}

/// The first inserter whose toolbar is shown (in its window, shown or not) and holds entry; null when none.
inserterclass* visibleInserterOf(const QAction* entry) {
    PointerArrayManagerT<inserterclass>* inserters = inserterList();
    if (!inserters || !entry) return nullptr;
    for (inserterclass* inserter : *inserters)
        if (inserter && inserter->toolbar && !inserter->toolbar->isHidden() && toolbarHolds(inserter->toolbar, entry))
            return inserter;
    return nullptr;
}

/// Replaces the last ">" of text by " />"; false when it has none.
bool closeLastTag(std::u16string& text) {
    // Text behind the bracket stays: "<hr>\r" becomes "<hr />\r".
    const std::size_t last = text.rfind(u'>');
    if (last == std::u16string::npos) return false;
    text.replace(last, 1, u" />");
    return true;
}

/// Replaces every find by replacement; true when there was one.
bool replaceEvery(std::u16string& text, std::u16string_view find, std::u16string_view replacement) {
    bool replaced = false;
    // The search goes on behind the replacement, so a replacement that contains find again cannot
    // loop. find must not be empty.
    for (std::size_t at = text.find(find); at != std::u16string::npos; at = text.find(find, at + replacement.size())) {
        text.replace(at, find.size(), replacement);
        replaced = true;
    }
    return replaced;
}

/// The kinds of the View and Options items, in menu order, with their captions.
struct InserterKindItem {
    // One value in three roles: the bit in TextInserterFlags, the id that findInserter looks up,
    // and the kind of the inserter itself.
    std::int32_t kind;
    const char* caption;
    // A pointer to member lets one table both fill the item fields of ui and read them back in
    // ViewInsertersPopup.
    QAction* TZOLQEFormUi::*viewItem;
};
const InserterKindItem kInserterKinds[] = {
    {inserterclass::kCss, "&CSS", &TZOLQEFormUi::ViewCSSInserter},
    {inserterclass::kHtml, "&HTML", &TZOLQEFormUi::ViewTagInserter},
    {inserterclass::kJavaScript, "&JavaScript", &TZOLQEFormUi::ViewJavaScriptInserter},
    {inserterclass::kPhp, "&PHP", &TZOLQEFormUi::ViewPHPInserter},
    {inserterclass::kUser, "&User", &TZOLQEFormUi::ViewUserInserter},
};

}  // namespace

void TZOLQEForm::buildInserterItems() {
    if (ui->ViewMenu) {
        ui->ViewInserters = new QMenu(QStringLiteral("&Inserters"), ui->ViewMenu);
        ui->ViewMenu->insertMenu(ui->ViewStatusBar, ui->ViewInserters);
        // The check marks are brought up to date just before the submenu opens, so code that
        // changes the visibility bits elsewhere, such as closing a toolbar, need not touch the
        // items.
        connect(ui->ViewInserters, &QMenu::aboutToShow, this, [this] { ViewInsertersPopup(); });
        for (const InserterKindItem& entry : kInserterKinds) {
            const auto bit = static_cast<std::uint32_t>(entry.kind);
            // Neither on nor off is passed, so a click flips this kind's bit alone. "All" and
            // "None" below pass every bit with on or off set.
            QAction* item = addCommandItem(ui->ViewInserters, entry.caption, {}, [this, bit] {
                viewInsertersClick(bit, false, false);
            });
            item->setCheckable(true);
            ui.get()->*entry.viewItem = item;
        }
        ui->ViewInsertersAll = addCommandItem(ui->ViewInserters, "All", {}, [this] {
            viewInsertersClick(inserterclass::kAllInserters, true, false);
        });
        ui->ViewInsertersNone = addCommandItem(ui->ViewInserters, "None", {}, [this] {
            viewInsertersClick(inserterclass::kAllInserters, false, true);
        });
    }
    if (ui->OptionsMenu) {
        ui->OptionsInserters = ui->OptionsMenu->addMenu(QStringLiteral("&Inserters"));
        for (const InserterKindItem& entry : kInserterKinds) {
            QMenu* kindMenu = ui->OptionsInserters->addMenu(QString::fromLatin1(entry.caption));
            const std::int32_t id = entry.kind;
            addCommandItem(kindMenu, "&Edit Configuration", {}, [this, id] { inserterCommand(id, kEditConfiguration); });
            addCommandItem(kindMenu, "&Reload Configuration", {}, [this, id] {
                inserterCommand(id, kReloadConfiguration);
            });
        }
    }
}

// Takes the check marks from the bits, whatever state Qt left them in after a click. Without
// settings all items are unchecked.
void TZOLQEForm::ViewInsertersPopup() {
    const std::uint32_t* word = visibilityWord();
    for (const InserterKindItem& entry : kInserterKinds)
        if (QAction* item = ui.get()->*entry.viewItem)
            item->setChecked(word && (*word & static_cast<std::uint32_t>(entry.kind)));
}

// Changes the visibility word, then reloads the inserters from it. on sets the bits and wins over
// off, off clears them, and with neither they flip: a word of 5 with bits 4 stays 5 with on and
// becomes 1 with off or with a flip.
void TZOLQEForm::viewInsertersClick(std::uint32_t bits, bool on, bool off) {
    std::uint32_t* word = visibilityWord();
    if (!word || Destroying) return;
    if (on) *word |= bits;
    else if (off) *word &= ~bits;
    else *word ^= bits;
    // Must come after the change of the word, because the inserters are loaded here to follow its
    // bits.
    loadInserters(inserterList(), kLoadInsertersFollowBits);
    focusControlWhenActive(ui->ActiveEditView);
}

// what is a set of bits, tested one after the other, so a single call may edit, reload and hide in
// that order. The result is 0 on every path and tells nothing about success.
std::int32_t TZOLQEForm::inserterCommand(std::int32_t id, std::uint32_t what) {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || state->closing || Destroying) return 0;
    inserterclass* inserter = findInserter(state->inserters.get(), id);
    if (!inserter) return 0;
    if (what & kEditConfiguration) {
        AddNewFileTabParmClass request;
        request.setOwnedPath(inserter->configFile.c_str());
        request.codePage = -1;
        AddNewFileTab(request);
    }
    if (what & kReloadConfiguration) {
        // The recorded item goes with the toolbar.
        if (repeatLastKind == kRepeatInserterItem) {
            repeatLastKind = kRepeatNothing;
            repeatLastItem = nullptr;
        }
        // The old toolbar goes first and the second update then works from the visibility bit.
        // Pointers to the toolbar's items are not to be used after this, which is why
        // InserterItemClick returns right after a reload.
        inserter->Update2(inserterclass::kUpdateDestroy);
        inserter->Update2(inserterclass::kUpdateFollowBit);
    }
    if (what & kHideInserter) {
        // The id serves as the mask, since kinds are bits. Clearing it before the update keeps the
        // inserter hidden at the next load that follows the bits.
        if (std::uint32_t* word = visibilityWord()) *word &= ~static_cast<std::uint32_t>(id);
        inserter->Update2(inserterclass::kUpdateHide);
        updateToolbarButtons();
        focusControlWhenActive(ui->ActiveEditView);
    }
    return 0;
}

void TZOLQEForm::InserterToolbarClose(QObject* sender) {
    if (PointerArrayManagerT<inserterclass>* inserters = inserterList())
        for (inserterclass* inserter : *inserters)
            if (inserter && sender && inserter->toolbar == sender) {
                // Goes through the hide command instead of only hiding the toolbar, so the
                // visibility bit is cleared too and the View item shows unchecked.
                inserterCommand(inserter->kind, kHideInserter);
                return;
            }
}

// Carries out a clicked item: first its shell command, if any, then either hiding, editing or
// reloading the inserter, or else inserting its text. The text is adapted to Shift and XHTML,
// split at the first "|" and handed to insertTextAtCaret.
void TZOLQEForm::InserterItemClick(QAction* item) {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state || state->closing || Destroying || programClosing()) return;
    if (const ZolApplication* app = ZolApplication::instance(); app && app->isTerminating()) return;
    inserterclass* inserter = visibleInserterOf(item);
    if (!inserter) return;  // items of a hidden toolbar do nothing
    // Puts the caption back in place of the hint that showInserterItemHint left there.
    inserter->toolbar->showCaption();
    ticlass* entry = inserterItemOf(item);
    if (!entry) return;
    // Recorded before the command runs: a reload item is thereby forgotten again inside
    // inserterCommand, where recording it afterwards would keep a pointer to an item of the old
    // toolbar.
    recordRepeatLast(item, kRepeatInserterItem);
    // Does not end the click; the same entry may also insert text.
    if (entry->shellCommand()) RunUserTool(*entry);
    if (entry->flags & ticlass::kSeparator) return;
    if (entry->flags & ticlass::kHidesInserter) {
        inserterCommand(inserter->kind, kHideInserter);
        return;
    }
    if (entry->command == ticlass::kCommandEdit) {
        inserterCommand(inserter->kind, kEditConfiguration);
        return;
    }
    if (entry->command == ticlass::kCommandReload) {
        inserterCommand(inserter->kind, kReloadConfiguration);
        return;
    }
    // Depends on the order of the command values: whatever lies above kCommandReload inserts
    // nothing here.
    if (entry->command > ticlass::kCommandReload) return;

    if (entry->insertText && !entry->insertText->isEmpty()) {
        const bool xhtml = currentDocumentResultFlag(1);
        // The three bits are passed on unchanged, so their values must fit in eight bits and mean
        // the same to insertTextAtCaret.
        std::uint8_t flags = static_cast<std::uint8_t>(
            entry->flags & (ticlass::kSpaceBefore | ticlass::kNewLineAfter | ticlass::kKeepCase));
        if ((entry->flags & ticlass::kKeepCaseInXhtml) && xhtml) flags |= kInsertKeepCase;
        std::u16string text(entry->insertText->view());
        // With Shift, a prepended text takes precedence; otherwise a text from "&" to ";" goes in
        // decoded, "&amp;" as "&". The text is not empty here, so front and back are valid.
        if (isShiftDown()) {
            if (entry->shiftPrependText) {
                text.insert(0, entry->shiftPrependText->view());
            } else if (text.front() == u'&' && text.back() == u';') {
                StrStoreW decoded{std::u16string_view(text)};
                decoded.decodeEntities();
                text.assign(decoded.view());
            }
        }
        EditView* view = ui->ActiveEditView;
        if (!view) return;
        // Done before the insertion, so the text enters a document already set to UTF-8.
        if (entry->flags & ticlass::kSetUtf8)
            if (fileinfoclass* document = getCurrentFileInfo()) document->setCodePage(kUtf8CodePage, false);
        bool placeholder = false;
        if (!view->hasSelection()) {
            // A caret that ends on an indented empty line: an "x" holds the indentation while the text goes in,
            // and the backspace after the insertion takes it away again.
            placeholder = replaceEvery(text, u"\t|\r\b", u"\tx|\r\b");
            // Tried only when the first pattern was absent. "<ul>\r|\r</ul>" becomes
            // "<ul>\rx|\r</ul>", which splits into "<ul>\rx" and "\r</ul>"; kInsertBackspaceAfter
            // then removes the "x".
            if (!placeholder) placeholder = replaceEvery(text, u"\r|\r", u"\rx|\r");
        }
        const bool emptyTag = (entry->flags & ticlass::kXhtmlEmptyTag) && xhtml;
        // Only the first bar is the marker; later ones stay in the text as ordinary characters.
        const std::size_t marker = text.find(u'|');
        if (marker == std::u16string::npos) {
            if (emptyTag) closeLastTag(text);
            insertTextAtCaret(text, u"", flags);
        } else {
            std::u16string start = text.substr(0, marker);
            std::u16string end = text.substr(marker + 1);
            // The last tag usually ends behind the marker, so end is tried first: <img src="|">
            // keeps its start and gets the end " />. For "<br>|" the end has no bracket and start
            // is closed instead.
            if (emptyTag && !closeLastTag(end)) closeLastTag(start);
            // Stays empty for an entry without extra and is passed all the same.
            LineTexts lines;
            if (entry->extra) {
                lines.prepend.assign(entry->extra->prependEachLine.view());
                lines.append.assign(entry->extra->appendEachLine.view());
            }
            insertTextAtCaret(start, end, static_cast<std::uint8_t>(flags | (placeholder ? kInsertBackspaceAfter : 0)),
                              &lines);
        }
    }
    // Also reached by entries without text. The hide command sets the focus itself; edit and
    // reload return without coming here.
    focusControlWhenActive(ui->ActiveEditView);
}

// Entering an item shows its hint in the inserter's toolbar, leaving it brings the caption back.
// An item without an entry shows an empty hint.
void TZOLQEForm::showInserterItemHint(QAction* item, bool entering) {
    if (Destroying || programClosing() || !inserterList()) return;
    inserterclass* inserter = visibleInserterOf(item);
    if (!inserter) return;
    if (!entering) {
        inserter->toolbar->showCaption();
        return;
    }
    const ticlass* entry = inserterItemOf(item);
    const std::u16string hint = entry ? inserterItemHint(*entry, item->menu() == nullptr) : std::u16string();
    inserter->toolbar->showText(QString::fromStdU16String(hint));
}

// Borrows the icon from the window's own item for the same command. An unknown code or an item not
// built gives an empty icon.
QIcon TZOLQEForm::inserterImage(std::int32_t code) {
    const QAction* source = nullptr;
    switch (code) {
    case ticlass::kImageNewFromTemplate:
        source = ui->FileNewFromTemplate ? ui->FileNewFromTemplate->menuAction() : nullptr;
        break;
    case ticlass::kImageReload: source = ui->FileReload; break;
    case ticlass::kImageComment: source = ui->TagsComment; break;
    default: break;
    }
    return source ? source->icon() : QIcon();
}

// ---- the layout record ---------------------------------------------------------------------------------------------

std::vector<DockablePanel*> TZOLQEForm::layoutPanels() {
    const std::pair<DockablePanel*, const char*> named[] = {
        {ui->OpenDockablePanelSPX, "OpenDockablePanelSPX"},   {ui->MessagePanelSPX, "MessagePanelSPX"},
        {ui->Shell1DockablePanelSPX, "Shell1DockablePanelSPX"}, {ui->Shell2DockablePanelSPX, "Shell2DockablePanelSPX"},
        {ui->StructureDockablePanelSPX, "StructureDockablePanelSPX"}, {ui->WebBrowserPanelSPX, "WebBrowserPanelSPX"}};
    std::vector<DockablePanel*> panels;
    for (const auto& [panel, name] : named) {
        if (!panel) continue;
        // A name that was already set is kept; panels that were not built are left out of the
        // list.
        if (panel->objectName().isEmpty()) panel->setObjectName(QString::fromLatin1(name));
        panels.push_back(panel);
    }
    return panels;
}

void TZOLQEForm::loadToolbarLayout(std::uint32_t flags) {
    if (Destroying) return;
    updateMenus(kMenusLayoutBegin);
    DockLayoutRecord record;
    // Without a registry the record stays as constructed and is applied all the same.
    if (KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr)
        record = readDockLayoutRecord(*registry, kToolbarLayoutKey);
    const std::vector<DockSite*> sites = {ui->LeftDockSite, ui->RightDockSite, ui->BottomDockSite,
                                          ui->ResultWindowLeftDock, ui->ResultWindowRightDock};
    const auto accepts = [this](const DockablePanel& panel, const DockSite& site) {
        return panelMayDockAt(panel, site);
    };
    // Direct children only: toolbars inside panels or other child widgets are not part of this
    // list.
    const QList<QToolBar*> toolbars = findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    // A toolbar built during the session (an inserter shown for the first time) takes its stored place; what
    // the window had before keeps the place the user gave it since. The session's layout is taken without the
    // new toolbars, which the stored record then places; given back, it leaves them in the areas so found.
    std::optional<DockLayoutRecord> session;
    if ((flags & kLayoutForNewToolbar) && ToolbarLayoutLoaded) {
        std::vector<std::pair<QToolBar*, bool>> fresh;  // with whether it was hidden
        for (QToolBar* bar : toolbars) {
            // The known toolbars are held as QPointers, which turn null when a toolbar is deleted.
            // A rebuilt inserter toolbar therefore counts as new even if it lands at the old
            // address.
            const bool placed = std::any_of(PlacedToolbars.begin(), PlacedToolbars.end(),
                                            [bar](const QPointer<QToolBar>& known) { return known == bar; });
            if (!placed && toolBarArea(bar) != Qt::NoToolBarArea) fresh.emplace_back(bar, bar->isHidden());
        }
        // removeToolBar also hides the toolbar, hence the visibility noted beforehand and restored
        // below.
        for (const auto& [bar, hidden] : fresh) removeToolBar(bar);
        session = captureDockLayout(*this, layoutPanels());
        for (const auto& [bar, hidden] : fresh) {
            // The top area is only a starting point, so that the window holds the toolbar again
            // when the stored record is applied.
            addToolBar(Qt::TopToolBarArea, bar);
            bar->setVisible(!hidden);
        }
    }
    // The order matters: the stored record places everything, then the session's layout puts back
    // what the user had moved since. The other way round, those changes would be lost.
    applyDockLayout(*this, record, sites, layoutPanels(), accepts);
    if (session) applyDockLayout(*this, *session, sites, layoutPanels(), accepts);
    // Replaces the whole list, so deleted toolbars drop out and the new ones count as known at the
    // next call.
    PlacedToolbars.assign(toolbars.begin(), toolbars.end());
    // From here on saveToolbarLayout may write, even if there was no registry to read from.
    ToolbarLayoutLoaded = true;
    if (!(flags & kLayoutKeepUnlocked)) updateMenus(kMenusToolbarLock);
}

void TZOLQEForm::saveToolbarLayout(std::uint32_t flags) {
    // Never before the layout was read: a start-up that stopped early must not replace it with the defaults.
    if (!ToolbarLayoutLoaded || Destroying) return;
    updateMenus(kMenusLayoutBegin);
    // Captures the window as it stands, hence the updateMenus call before it, just as in
    // loadToolbarLayout.
    const DockLayoutRecord record = captureDockLayout(*this, layoutPanels());
    if (KXRegistryExW* registry = prg ? prg->globalConfig.registry.get() : nullptr)
        writeDockLayoutRecord(*registry, kToolbarLayoutKey, record);
    if (!(flags & kLayoutKeepUnlocked)) updateMenus(kMenusToolbarLock);
}
