// tzolqeform_resultspopup.cpp - the results window's popup menu: its fixed items, the link items it adds on the
// Links tab, and Message Options, which changes how the engine configuration treats the selected message (its
// type, disabling by message ID or exact text, the tag name program flags it depends on).
//
// Items added at an opening carry a mark of their own (a property) and go at the next opening by that mark, never
// by caption: captions are translations' and users' business, and a second opening must not show them twice.
// The Disable items keep the message they were opened for; a click checks that it is still one of the current
// document's messages before reading it, since a check may have replaced the messages since. The option changes
// live in the engine configuration and show at the next check. Main thread only.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "document/msginfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/editoricons.h"
#include "platform/edit/editview.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstdint>
#include <string>

namespace {

/// showTaskDialog's type: Yes and No with the question icon.
constexpr std::uint32_t kYesNoQuestion = kMbButtonsYesNo | kMbIconQuestion;

/// The marks of the items an opening adds.
constexpr const char* kLinkItemMark = "zolPopupLinkItem";
// Does double duty: ResultsPopupMessageOptionsPopup removes items by it, and FlagItemClicks tells
// a flag submenu from the "Change Message Type to" submenu by it. An item in Message Options that
// should react to a click on its row needs this mark as well as a submenu.
constexpr const char* kFlagItemMark = "zolPopupFlagItem";

/// The held editor configuration; -1 without one.
std::int32_t configuration() { return heldConfigurationHandle(); }

/// The V11EditorIcons image at index, or no icon when the list lacks it.
QIcon editorIcon(const ImageList* images, int index) {
    if (!images || index < 0 || index >= images->count()) return {};
    return QIcon(images->pixmap(index));
}

/// Deletes every item of menu that carries mark.
void removeMarked(QMenu* menu, const char* mark) {
    if (!menu) return;
    // QMenu::actions() returns a list of its own, so deleting an action, which also takes it out
    // of the menu, does not disturb the loop. An item without the property reads as false and
    // stays.
    for (QAction* action : menu->actions())
        if (action->property(mark).toBool()) delete action;
}

/// The message a Disable item was opened for, when it is still one of the current document's messages.
msginfoclass* messageOfItem(const QAction* item, fileinfoclass* document) {
    if (!item || !document) return nullptr;
    // The stored pointer may have outlived its message, so it is handed to hasMessage for the
    // check and not dereferenced here. The callers treat a null result as "do nothing".
    auto* message = static_cast<msginfoclass*>(item->data().value<void*>());
    return document->hasMessage(message) ? message : nullptr;
}

/// The exact-match text of message: the engine's own when it gave one, else the message text.
std::u16string exactText(const msginfoclass& message) {
    // The check mark set at opening and the click handler both take their text from here. They
    // have to agree, or the click would switch a different engine entry from the one the menu
    // showed.
    return message.matchText ? message.matchText->toU16String() : message.text.toU16String();
}

std::u16string number(int n) { return decimalText(n); }

/// A click on a flag item runs its command: the item is a submenu (its arrow opens "What Does this Flag do?"),
/// and a click on a submenu's row would only open it.
class FlagItemClicks : public QObject {
public:
    // The menu is the parent, so the filter is deleted together with the menu it watches.
    FlagItemClicks(QMenu& menu, QMenu& popup) : QObject(&menu), menu_(menu), popup_(popup) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &menu_ || event->type() != QEvent::MouseButtonRelease) return false;
        const auto* click = static_cast<QMouseEvent*>(event);
        QAction* item = menu_.actionAt(click->position().toPoint());
        // The mark and the submenu are both required. The separator below the flag items has the
        // mark but no submenu, and the "Change Message Type to" item has a submenu but no mark, so
        // both keep QMenu's own handling by the false returned here.
        if (!item || !item->menu() || !item->property(kFlagItemMark).toBool() || !item->isEnabled()) return false;
        // The popup closes before the trigger because the command opens a modal question, which
        // would otherwise come up while the menu is still open. Closing deletes no items, as flag
        // items are removed at the next opening, so item is still valid on the next line.
        // Returning true then keeps QMenu from handling the release itself.
        popup_.close();
        item->trigger();
        return true;
    }

private:
    QMenu& menu_;
    QMenu& popup_;
};

}  // namespace

void TZOLQEForm::switchProgramFlag(TZOLQEForm& form, int n, bool enable) {
    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t config = configuration();
    const std::u16string flag = number(n);
    // The flag is read again because the menu's caption dates from its opening. With flag 12
    // already on and enable true, both sides are true, so the user is told so and nothing is
    // written. A flag that is off gives false against true and goes on to the question.
    if ((checkedGetFlag(config, ZOLENGINE_OPTION_PROGRAM_FLAGS, static_cast<std::uint32_t>(n)) != 0) == enable) {
        form.showMessageDialog(&form,
                               (u"Tag name program flag " + flag +
                                (enable ? u" is already enabled." : u" has already been disabled."))
                                   .c_str(),
                               enable ? u"Zolvane: Flag Already Enabled" : u"Zolvane: Flag Already Disabled",
                               MainWindowServices::kMessageInformation,
                               enable ? u"This flag is already enabled." : u"This flag has already been disabled.",
                               nullptr);
        return;
    }
    const char16_t* described =
        engine.ZOLGetString2W ? engine.ZOLGetString2W(config, ZOLENGINE_OPTION_PROGRAM_FLAG_DESCRIPTIONS, n) : nullptr;
    // A missing entry point, a null result and an empty string all end as "(not available)". The
    // text is copied at once, so the later engine calls and dialogs do not depend on the engine's
    // buffer.
    const std::u16string description = described && *described ? described : u"(not available)";
    const std::u16string verb = enable ? u"enable" : u"disable";
    const std::u16string text = u"Are you sure that you want to " + verb + u" tag name program flag " + flag +
                                u"? This will affect all messages and functionality tied to this flag.\n\n"
                                u"Flag description: " +
                                description + u"\n\n" + (enable ? u"Enable" : u"Disable") + u" this flag?";
    KXTDInfo info(&form);
    info.setFooterInformation(
        u"For specific information about each flag and what it does, please see the documentation. If "
        u"you disable this flag, then you can reenable it later in the Validator Engine "
        u"Options.",
        0);
    const std::u16string instruction = (enable ? u"Enable flag " : u"Disable flag ") + flag + u"?";
    if (showTaskDialog(&form, text.c_str(), enable ? u"Zolvane: Enable Flag?" : u"Zolvane: Disable Flag?",
                       kYesNoQuestion, instruction.c_str(), &info) == kIdYes) {
        // Reached on Yes alone; any other answer leaves the configuration as it was. The messages
        // already listed do not change by this call, which is why a second question offers to
        // validate now.
        checkedSetFlag(config, ZOLENGINE_OPTION_PROGRAM_FLAGS, static_cast<std::uint32_t>(n), enable ? 1 : 0);
        const std::u16string done = u"Flag " + flag + (enable ? u" has been enabled." : u" has been disabled.");
        // The full stop of done is cut because the continuation brings its own. For flag 12 the
        // question starts "Flag 12 has been enabled. The change will take effect", while done
        // keeps its full stop for use as the dialog's instruction.
        const std::u16string question =
            done.substr(0, done.size() - 1) +
            u". The change will take effect at the next validation.\n\nDo you want to revalidate this document now?";
        if (form.showMessageDialog(&form, question.c_str(),
                                   enable ? u"Zolvane: Flag Enabled" : u"Zolvane: Flag Disabled",
                                   MainWindowServices::kMessageQuestion, done.c_str(), nullptr) == kIdYes)
            form.ToolsValidateClick();
    }
    // Reached after Yes and No alike, so the editor gets the focus back once the dialogs are gone.
    if (form.ui->ActiveEditView) focusControlWhenActive(form.ui->ActiveEditView);
}

namespace {

/// Bit of removeLeadingSeparators: separators at the top go until the first item that is no separator.
constexpr std::uint32_t kRemoveTopSeparators = 0x1;

}  // namespace

void TZOLQEForm::buildResultsPopup() {
    QMenu* popup = ui->ResultsPopupMenu;
    // The Validate item is the first one created and serves as the "already built" sign. Without
    // this test a second call would add the items again and connect aboutToShow twice, so each
    // opening would run its handlers twice.
    if (!popup || ui->ResultsPopupValidateHTML) return;
    // Creates an item, names it and connects its handler with the form as context object, so the
    // connection ends when the form goes.
    const auto item = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The menu and the action that represents it in its parent are separate objects. Both get the
    // name, so a lookup by object name works for either.
    const auto submenu = [](QMenu* menu, const char* name, const char* caption) {
        QMenu* sub = menu->addMenu(QString::fromLatin1(caption));
        sub->setObjectName(QString::fromLatin1(name));
        sub->menuAction()->setObjectName(QString::fromLatin1(name));
        return sub;
    };
    ui->ResultsPopupValidateHTML =
        item(popup, "ResultsPopupValidateHTML", "&Validate", [this] { ToolsValidateClick(); });
    popup->addSeparator();

    ui->ResultsPopupMessageOptions = submenu(popup, "ResultsPopupMessageOptions", "&Message Options");
    QMenu* options = ui->ResultsPopupMessageOptions;
    ui->ResultsPopupChangeMessageTypeToSubmenu =
        submenu(options, "ResultsPopupChangeMessageTypeToSubmenu", "Change &Message Type to");
    const struct {
        QAction** member;
        const char* name;
        const char* caption;
    } types[] = {{&ui->ResultsPopupChangeToError, "ResultsPopupChangeToError", "&Error"},
                 {&ui->ResultsPopupChangeToWarning, "ResultsPopupChangeToWarning", "&Warning"},
                 {&ui->ResultsPopupChangeToMessage, "ResultsPopupChangeToMessage", "&Message"},
                 {&ui->ResultsPopupChangeToComment, "ResultsPopupChangeToComment", "&Comment"},
                 {&ui->ResultsPopupChangeToDefault, "ResultsPopupChangeToDefault", "&Default"}};
    for (const auto& type : types) {
        // The lambda keeps the address of the ui member, not the action, because the member is
        // assigned only after this call. It is read at the click, when it holds the action that
        // ResultsPopupChangeToErrorClick compares its sender with. The address is copied out of
        // the table since the table is gone when this method returns.
        QAction* change = item(ui->ResultsPopupChangeMessageTypeToSubmenu, type.name, type.caption,
                      [this, member = type.member] { ResultsPopupChangeToErrorClick(*member); });
        // The five types are not an exclusive group, so a click flips just its own mark. The marks
        // are set again from the engine at the next opening of Message Options.
        change->setCheckable(true);
        *type.member = change;
    }
    // The handler gets the action itself as sender and returns at once for any other object, so
    // the two Disable items cannot be mixed up.
    ui->ResultsPopupDisableMessageUsingID =
        item(options, "ResultsPopupDisableMessageUsingID", "&Disable using Message ID",
             [this] { ResultsPopupDisableMessageUsingIDClick(ui->ResultsPopupDisableMessageUsingID); });
    ui->ResultsPopupDisableMessageUsingExactMatch =
        item(options, "ResultsPopupDisableMessageUsingExactMatch", "Disable using E&xact Text Match",
             [this] { ResultsPopupDisableMessageUsingExactMatchClick(ui->ResultsPopupDisableMessageUsingExactMatch); });
    for (QAction* disable : {ui->ResultsPopupDisableMessageUsingID, ui->ResultsPopupDisableMessageUsingExactMatch})
        disable->setCheckable(true);
    options->addSeparator();
    ui->ResultsPopupFlagOptions =
        item(options, "ResultsPopupFlagOptions", "&Flag Options", [this] { ResultsPopupFlagOptionsClick(); });
    ui->ResultsPopupMessageIDOptions = item(options, "ResultsPopupMessageIDOptions", "Message ID &Options",
                                        [this] { ResultsPopupMessageIDOptionsClick(); });
    options->addSeparator();
    ui->ResultsPopupQuickHelp =
        item(options, "ResultsPopupQuickHelp", "&Quick Help", [this] { ResultsPopupQuickHelpClick(); });
    // The filter sits on Message Options, where the flag items are inserted, but is also given the
    // outer popup, since that is the menu it has to close.
    options->installEventFilter(new FlagItemClicks(*options, *popup));
    ui->ResultsPopupMessageOptionsSep = popup->addSeparator();

    // The Selected Only items of both submenus copy the selected message as text.
    ui->ResultsPopupCopyToClipboard = submenu(popup, "ResultsPopupCopyToClipboard", "Copy Messages to Clipboard");
    ui->ResultsPopupSaveToFile = submenu(popup, "ResultsPopupSaveToFile", "Save Messages to File");
    // One row per export item: the target and the format are bits joined in flags, and a row
    // without a CSV or XML bit is the text form. Saving as CSV, for example, is
    // kExportMessagesToTab | kExportCsv. A new export needs only another row.
    const struct {
        QMenu* menu;
        const char* name;
        const char* caption;
        std::uint32_t flags;
    } exports[] = {
        {ui->ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInText", "As &Text", kExportMessagesToClipboard},
        {ui->ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInCSV", "As &CSV",
         kExportMessagesToClipboard | kExportCsv},
        {ui->ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInXML", "As &XML",
         kExportMessagesToClipboard | kExportXml},
        {ui->ResultsPopupCopyToClipboard, "ResultsPopupCopySelectedToClipboardInText", "&Selected Only",
         kExportSelectedOnly},
        {ui->ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsText", "As &Text", kExportMessagesToTab},
        {ui->ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsCSV", "As &CSV", kExportMessagesToTab | kExportCsv},
        {ui->ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsXML", "As &XML", kExportMessagesToTab | kExportXml},
        {ui->ResultsPopupSaveToFile, "ResultsPopupSaveToFileSelectedOnly", "&Selected Only", kExportSelectedOnly}};
    // flags is captured by value because the table does not outlive this method while the handlers
    // do.
    for (const auto& entry : exports)
        item(entry.menu, entry.name, entry.caption, [this, flags = entry.flags] { ExportResults(nullptr, flags); });
    popup->addSeparator();
    ui->ResultsPopupExportLinksAll = item(popup, "ResultsPopupExportLinksAll", "E&xport Links to Text (all)",
                                      [this] { ExportResults(nullptr, kExportLinksToTab); });
    ui->ResultsPopupExportLinksBad = item(popup, "ResultsPopupExportLinksBad", "Export Links to Text (bad)",
                                      [this] { ExportResults(nullptr, kExportLinksToTab | kExportBadLinksOnly); });
    ui->ResultsPopupExportLinksCSVAll = item(popup, "ResultsPopupExportLinksCSVAll", "Export Links to CSV (all)",
                                         [this] { ExportResults(nullptr, kExportLinksToTab | kExportCsv); });
    popup->addSeparator();
    ui->ResultsPopupClearResults =
        item(popup, "ResultsListClear", "&Clear Results", [this] { ResultsListClearClick(); });
    ui->ResultsPopupRefreshView =
        item(popup, "ResultsListRefresh", "&Refresh View", [this] { ResultsListRefreshClick(); });
    popup->addSeparator();

    // aboutToShow is raised before a menu is drawn, so both handlers can still add, remove and
    // disable items. The second one runs when the Message Options submenu itself opens, so the
    // flag items are built then and not with the outer popup.
    connect(popup, &QMenu::aboutToShow, this, [this] { ResultsPopupMenuPopup(); });
    connect(options, &QMenu::aboutToShow, this, [this] { ResultsPopupMessageOptionsPopup(); });
    // The Links list takes the popup too, and its rows can be chosen together for Copy Link to Clipboard.
    if (ui->LinksListView) {
        // connectResultsWindowEvents leaves the Links list out, so its context menu is connected
        // here.
        ui->LinksListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        ui->LinksListView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ui->LinksListView, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { showResultsPopup(ui->LinksListView, at); });
    }
}

void TZOLQEForm::showResultsPopup(QAbstractItemView* view, const QPoint& at) {
    if (!view || !ui->ResultsPopupMenu) return;
    // For an item view the requested position is relative to the viewport, not to the outer
    // widget. Mapping from the view itself would shift the menu by the frame and any header.
    // popup() returns at once, so the chosen command runs later from the event loop.
    ui->ResultsPopupMenu->popup(view->viewport()->mapToGlobal(at));
}

void TZOLQEForm::removeLeadingSeparators(QMenu* menu, std::uint32_t flags) {
    if (!menu || !(flags & kRemoveTopSeparators)) return;
    // The list is fetched again on each pass because deleting the action shortens it. Two
    // separators followed by Validate take two passes and stop at Validate; an empty menu ends the
    // loop at once. The separators are deleted for good, not hidden.
    while (!menu->actions().isEmpty() && menu->actions().constFirst()->isSeparator()) {
        delete menu->actions().constFirst();
    }
}

void TZOLQEForm::ResultsPopupMenuPopup() {
    QMenu* popup = ui->ResultsPopupMenu;
    if (!popup) return;
    updateLinkCheckItems();
    if (ui->ResultsPopupValidateHTML)
        ui->ResultsPopupValidateHTML->setEnabled(ui->ActiveEditView &&
                                             !fileinfoclass::isDocumentBlank(ui->ActiveEditView->editDocument()));
    // Message Options starts hidden and is shown again further down when the active tab is not
    // Links. The return for a row that holds no link relies on this order: it leaves both entries
    // hidden.
    if (ui->ResultsPopupMessageOptions) ui->ResultsPopupMessageOptions->menuAction()->setVisible(false);
    if (ui->ResultsPopupMessageOptionsSep) ui->ResultsPopupMessageOptionsSep->setVisible(false);
    // The link items go before the leading separators are trimmed. While they are still in the
    // menu, the first action is a link and a separator left behind them would not be at the top.
    removeMarked(popup, kLinkItemMark);
    removeLeadingSeparators(popup, kRemoveTopSeparators);

    fileinfoclass* document = getCurrentFileInfo();
    const bool checked = document && document->isChecked();
    // The test of checked comes first, so a missing document is not dereferenced. A checked
    // document with 0 links enables Clear Results and Copy Messages but not the two text exports
    // of links.
    const bool withLinks = checked && document->getInteger(fileinfoclass::kGetLinks) > 0;
    if (ui->ResultsPopupClearResults) ui->ResultsPopupClearResults->setEnabled(checked);
    if (ui->ResultsPopupCopyToClipboard) ui->ResultsPopupCopyToClipboard->menuAction()->setEnabled(checked);
    for (QAction* action : {ui->ResultsPopupExportLinksAll, ui->ResultsPopupExportLinksBad})
        if (action) action->setEnabled(withLinks);

    if (ui->ResultsPageControl && ui->LinksSheet && ui->ResultsPageControl->activePage() == ui->LinksSheet) {
        const int row = ui->LinksListView ? ui->LinksListView->selectedIndex() : -1;
        if (row >= 0) {
            const QString text = ui->LinksListView->itemText(row, 1);
            // An empty text or one enclosed in square brackets is not treated as a link, so no
            // link items are offered for that row.
            if (text.isEmpty() || (text.startsWith(u'[') && text.endsWith(u']'))) return;
            // The old first item is remembered once and each insertion goes before it, so the
            // items keep the order of the calls: Editor, Browser, Copy, separator, then the
            // previous first item. Fetching the first item anew each time would reverse them. With
            // an empty menu the null pointer makes Qt append.
            QAction* top = popup->actions().isEmpty() ? nullptr : popup->actions().constFirst();
            const auto linkItem = [&](const char* caption, const QIcon& icon, const char* hint) {
                auto* action = new QAction(icon, QString::fromLatin1(caption), popup);
                // The row is fixed at the opening; the two Open handlers receive the action and
                // with it this row. Copy is connected without its action, as it can concern
                // several selected rows.
                action->setData(row);
                action->setProperty(kLinkItemMark, true);
                action->setStatusTip(QString::fromLatin1(hint));
                action->setToolTip(action->statusTip());
                popup->insertAction(top, action);
                return action;
            };
            QAction* editor =
                linkItem("Open Link in &Editor", editorIcon(ui->V11EditorIcons, EditorIcon::kOpenInEditor),
                         "Open the selected link in the editor.");
            QAction* browser =
                linkItem("Open Link in &Browser", ui->ViewBrowserBtn ? ui->ViewBrowserBtn->icon() : QIcon(),
                         "Open the selected link in the integrated web browser.");
            QAction* copy = linkItem("Copy Li&nk to Clipboard", ui->EditCopy ? ui->EditCopy->icon() : QIcon(),
                                     "Copy the absolute URL of the selected link to the clipboard.");
            // These connections belong to the new actions and vanish when removeMarked deletes
            // them, so repeated openings do not pile up handlers.
            connect(editor, &QAction::triggered, this, [this, editor] { openLinkInEditor(editor); });
            connect(browser, &QAction::triggered, this, [this, browser] { openLinkInBrowser(browser); });
            connect(copy, &QAction::triggered, this, [this] { ResultsPopupCopyLinkToClipboardClick(); });
            QAction* separator = popup->insertSeparator(top);
            separator->setProperty(kLinkItemMark, true);
        }
    } else {
        if (ui->ResultsPopupMessageOptions) ui->ResultsPopupMessageOptions->menuAction()->setVisible(true);
        if (ui->ResultsPopupMessageOptionsSep) ui->ResultsPopupMessageOptionsSep->setVisible(true);
    }

    const msginfoclass* message = getSelectedMessage();
    if (ui->ResultsPopupMessageOptions) {
        QAction* options = ui->ResultsPopupMessageOptions->menuAction();
        options->setEnabled(message != nullptr);
        QString hint;
        if (message && message->messageId > 0) {
            // An engine that lacks this entry point is handled like one that answers something
            // other than 1: the hint reports a problem with the message ID configuration. The hint
            // is cleared when no message is selected.
            const auto usable = engineEntryPoints().ZOLGetIntegerEZ;
            if (usable && usable(configuration(), ZOLENGINE_OPTION_MESSAGE_IDS_USABLE) == 1)
                hint = QStringLiteral("This message's ID is ") + QString::number(message->messageId) + u'.';
            else
                hint = QStringLiteral("There is a problem with the message ID configuration so some options are "
                                      "not available.");
        } else if (message) {
            hint = QStringLiteral("This message does not have a message ID so some options are not available.");
        }
        options->setStatusTip(hint);
        options->setToolTip(hint);
    }
    removeLeadingSeparators(popup, kRemoveTopSeparators);
}

void TZOLQEForm::ResultsPopupMessageOptionsPopup() {
    QMenu* options = ui->ResultsPopupMessageOptions;
    if (!options) return;
    msginfoclass* message = getSelectedMessage();
    if (!message) {
        options->menuAction()->setEnabled(false);
        return;
    }
    removeMarked(options, kFlagItemMark);
    options->menuAction()->setEnabled(true);
    options->menuAction()->setVisible(true);
    if (message->programFlag > 0 || message->secondProgramFlag > 0) {
        QAction* top = options->actions().isEmpty() ? nullptr : options->actions().constFirst();
        // Marked like the flag items, so that the next opening takes it away with them.
        options->insertSeparator(top)->setProperty(kFlagItemMark, true);
        addProgramFlagItem(message->secondProgramFlag);
        addProgramFlagItem(message->programFlag);
    }

    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t config = configuration();
    const QVariant tag = QVariant::fromValue(static_cast<void*>(message));
    ui->ResultsPopupDisableMessageUsingID->setData(tag);
    ui->ResultsPopupDisableMessageUsingExactMatch->setData(tag);
    const std::u16string exact = exactText(*message);
    // The engine's 0 means the text is disabled, which the item shows as checked; without the
    // entry point it stays unchecked. setChecked raises toggled but not triggered, so setting the
    // mark does not run the click handler.
    ui->ResultsPopupDisableMessageUsingExactMatch->setChecked(
        engine.ZOLGetInteger4EZW &&
        engine.ZOLGetInteger4EZW(config, ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, exact.c_str()) == 0);
    ui->ResultsPopupDisableMessageUsingExactMatch->setEnabled(message->canDisable);

    // The order matters: the loop below takes index i as type i + 1. An override of 3 checks index
    // 2, Comment, although the menu itself lists Message before Comment.
    QAction* const changes[] = {ui->ResultsPopupChangeToError, ui->ResultsPopupChangeToWarning,
                                ui->ResultsPopupChangeToComment, ui->ResultsPopupChangeToMessage,
                                ui->ResultsPopupChangeToDefault};  // types 1 to 5
    const std::int32_t id = message->messageId;
    // Without a positive ID, the items that work by ID are disabled and their marks from an
    // earlier message cleared. The exact text item was set up above and stays available, since it
    // needs no ID.
    if (id <= 0) {
        ui->ResultsPopupChangeMessageTypeToSubmenu->menuAction()->setEnabled(false);
        ui->ResultsPopupDisableMessageUsingID->setEnabled(false);
        ui->ResultsPopupDisableMessageUsingID->setChecked(false);
        for (QAction* change : changes) change->setChecked(false);
        return;
    }
    ui->ResultsPopupChangeMessageTypeToSubmenu->menuAction()->setEnabled(true);
    ui->ResultsPopupDisableMessageUsingID->setEnabled(message->canDisable);
    const auto perId = engine.ZOLGetInteger2EZ;
    ui->ResultsPopupDisableMessageUsingID->setChecked(perId &&
                                                      perId(config, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, id) == 0);
    // -1 stands for "not known" when the entry point is missing. It equals none of 1 to 5, so no
    // type is checked.
    const std::int32_t type = perId ? perId(config, ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, id) : -1;
    for (int i = 0; i < 5; ++i) {
        // The change items keep the ID as a plain number, so their handler needs no check that the
        // message still exists, unlike the Disable items.
        changes[i]->setData(id);
        changes[i]->setChecked(type == i + 1);
    }
}

void TZOLQEForm::addProgramFlagItem(int n) {
    QMenu* options = ui->ResultsPopupMessageOptions;
    if (n <= 0 || !options) return;
    // The state read here decides the caption, the icon and which handler the item gets, so the
    // three agree for this opening. switchProgramFlag compares with the engine again at the click.
    const bool on = checkedGetFlag(configuration(), ZOLENGINE_OPTION_PROGRAM_FLAGS, static_cast<std::uint32_t>(n)) != 0;
    const std::u16string caption = (on ? u"Disable Flag " : u"Enable Flag ") + number(n) +
                                   (on ? u" (currently enabled)" : u" (currently disabled)");
    // The flag item is the action of a submenu owned by Message Options. Its row runs the command
    // through FlagItemClicks, while the submenu holds the help item.
    auto* flag = new QMenu(toQString(caption), options);
    QAction* item = flag->menuAction();
    item->setData(n);
    item->setProperty(kFlagItemMark, true);
    item->setIcon(editorIcon(ui->V11EditorIcons, on ? EditorIcon::kDisableFlag : EditorIcon::kEnableFlag));
    item->setStatusTip(
        QStringLiteral("This flag normally (but not always) affects whether this message is displayed or not."));
    item->setToolTip(item->statusTip());
    connect(item, &QAction::triggered, this, [this, item, on] {
        if (on) disableProgramFlag(item);
        else enableProgramFlag(item);
    });
    QAction* help =
        flag->addAction(editorIcon(ui->V11EditorIcons, EditorIcon::kQuickHelp),
                        QStringLiteral("What Does this Flag do?"));
    help->setData(n);
    connect(help, &QAction::triggered, this, [this, help] { explainProgramFlag(help); });
    options->insertMenu(options->actions().isEmpty() ? nullptr : options->actions().constFirst(), flag);
}

void TZOLQEForm::disableProgramFlag(QObject* sender) {
    const auto* item = qobject_cast<QAction*>(sender);
    // A sender that is no action, or one whose data is missing or not positive, is ignored; absent
    // data converts to 0.
    if (item && item->data().toInt() > 0) switchProgramFlag(*this, item->data().toInt(), /*enable=*/false);
}

void TZOLQEForm::enableProgramFlag(QObject* sender) {
    const auto* item = qobject_cast<QAction*>(sender);
    if (item && item->data().toInt() > 0) switchProgramFlag(*this, item->data().toInt(), /*enable=*/true);
}

void TZOLQEForm::explainProgramFlag(QObject* sender) {
    const auto* item = qobject_cast<QAction*>(sender);
    const auto explain = engineEntryPoints().ZOLDisplayHelp;
    if (!item || !explain) return;
    explain(engineWindowHandle(this), ZOLENGINE_EXPLAIN_PROGRAM_FLAG, item->data().toInt(), 0);
}

void TZOLQEForm::ResultsPopupChangeToErrorClick(QObject* sender) {
    // Each action is paired with its engine type, so the order of the rows is free. The numbers
    // must match the positions in ResultsPopupMessageOptionsPopup: Message is 4 and Comment is 3.
    const std::pair<QAction*, std::int32_t> types[] = {{ui->ResultsPopupChangeToError, 1},
                                                       {ui->ResultsPopupChangeToWarning, 2},
                                                       {ui->ResultsPopupChangeToMessage, 4},
                                                       {ui->ResultsPopupChangeToComment, 3},
                                                       {ui->ResultsPopupChangeToDefault, 5}};
    const auto setPerId = engineEntryPoints().ZOLSetInteger2;
    for (const auto& [item, type] : types) {
        // The test for a null sender keeps it from matching an action that has not been built,
        // whose member would be null too.
        if (!sender || sender != item) continue;
        // The ID was stored when Message Options opened. Data that was not set reads as 0 and
        // fails the test for 1 or more, so nothing is written.
        const std::int32_t id = item->data().toInt();
        if (id >= 1 && setPerId) setPerId(configuration(), ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, id, type);
        return;
    }
}

void TZOLQEForm::ResultsPopupDisableMessageUsingIDClick(QObject* sender) {
    if (!sender || sender != ui->ResultsPopupDisableMessageUsingID) return;
    const msginfoclass* message = messageOfItem(ui->ResultsPopupDisableMessageUsingID, getCurrentFileInfo());
    const EngineEntryPoints& engine = engineEntryPoints();
    if (!message || message->messageId <= 0 || !engine.ZOLGetInteger2EZ || !engine.ZOLSetInteger2) return;
    // The item showed the engine's state when the menu opened; the state is read again rather than from the item,
    // whose check mark the click itself has already flipped.
    const std::int32_t config = configuration();
    const bool disabled = engine.ZOLGetInteger2EZ(config, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, message->messageId) == 0;
    // Writes the opposite of the state just read: a stored 0 (disabled) becomes 1, anything else
    // becomes 0. The setting covers the ID, so it applies to other messages with the same ID too.
    engine.ZOLSetInteger2(config, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, message->messageId, disabled ? 1 : 0);
}

void TZOLQEForm::ResultsPopupDisableMessageUsingExactMatchClick(QObject* sender) {
    if (!sender || sender != ui->ResultsPopupDisableMessageUsingExactMatch) return;
    const msginfoclass* message = messageOfItem(ui->ResultsPopupDisableMessageUsingExactMatch, getCurrentFileInfo());
    const EngineEntryPoints& engine = engineEntryPoints();
    // No message ID is required here, unlike in the handler above, because the engine entry is
    // found by the text.
    if (!message || !engine.ZOLGetInteger4EZW || !engine.ZOLSetInteger4W) return;
    const std::u16string exact = exactText(*message);
    const std::int32_t config = configuration();
    const bool disabled = engine.ZOLGetInteger4EZW(config, ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, exact.c_str()) == 0;
    engine.ZOLSetInteger4W(config, ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, exact.c_str(), disabled ? 1 : 0);
}

void TZOLQEForm::ResultsPopupFlagOptionsClick() {
    if (!startupFinished()) return;
    const bool styles =
        ui->ResultsPageControl && ui->StylesSheet && ui->ResultsPageControl->activePage() == ui->StylesSheet;
    // The page follows the active results tab: Styles opens the style flags, any other tab, or a
    // missing tab control, the program flags.
    openValidatorOptions(this, styles ? ZOLENGINE_OPTIONS_PAGE_STYLE_FLAGS : ZOLENGINE_OPTIONS_PAGE_PROGRAM_FLAGS);
}

void TZOLQEForm::ResultsPopupMessageIDOptionsClick() {
    if (startupFinished()) openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_MESSAGE_IDS);
}

void TZOLQEForm::ResultsPopupQuickHelpClick() {
    // Without this engine entry point the command does nothing.
    if (const auto display = engineEntryPoints().ZOLDisplayMessage)
        display(engineWindowHandle(this), ZOLENGINE_MESSAGE_QUICK_HELP, 0);
}

void TZOLQEForm::ResultsPopupOptionsPopup() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    const std::pair<QAction*, bool> states[] = {
        {ui->ResultsPopupOptionsJumpToFirst, (settings->Flags2V45 & interfaceclass::kFlags2V45JumpToFirstError) != 0},
        {ui->ResultsWindowSelectBtn, (settings->Flags2V45 & interfaceclass::kFlags2V45SelectText) != 0},
        {ui->ResultsWindowMsgSingleClickBtn, (settings->Flags2V45 & interfaceclass::kFlags2V45SingleClickFocus) != 0},
        {ui->ResultsPopupOptionsMsgWindowShowsAll,
         (settings->Flags5 & interfaceclass::kFlags5MessageWindowShowsAll) != 0}};
    for (const auto& [item, on] : states) {
        if (!item) continue;
        // The items are made checkable first, as a QAction shows a check mark only when it is
        // checkable. Reading the settings at each opening picks up changes made elsewhere, and
        // setChecked does not raise triggered, so no option is switched by this.
        item->setCheckable(true);
        item->setChecked(on);
    }
}
