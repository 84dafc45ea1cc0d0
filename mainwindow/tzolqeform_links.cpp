// tzolqeform_links.cpp - TZOLQEForm's link commands: checking the current document's links, the Links list and
// opening a listed link in the editor or the browser.
//
// The engine checks links on its own threads; the rounds themselves are LinkCheckRounds'. Their
// "-LinkCheckMessage N" notices come back through the binding's callback into the command queue
// (program/tzoleditormessagewindow.h), which refreshes the Links tab and calls updateLinkCheckItems; everything here
// runs on the main thread.
//
// Link texts, addresses, statuses and comments come from checked documents and remote servers: they reach
// plain-text labels and list cells only, never a caption without "&" escaped. A link's stored user name and
// password go into the request made for that link and nowhere else.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/linkscolumns_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/textsearch.h"
#include "document/addnewfiletabparmclass.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/shellopen.h"
#include "platform/edit/editview.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/tzoleditormessagewindow.h"
#include "program/volatileclass.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolBar>

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace {

/// Flag of findTextEx: ignore case.
constexpr std::uint32_t kFindIgnoreCase = 0x4;
/// Help file of the Links tab.
constexpr const char16_t* kLinksHelpTopic = u"editor_results_window_links_tab.htm";
/// The open flag of a listed link: "http:" and "https:" paths come from the web.
constexpr std::uint32_t kOpenLinkFlags = AddNewFileTabParmClass::kFetchHttpPaths;

// Turns toolbar, menu and list events into link checks, option changes and opened documents.
// checkLinks submits the current document's links and starts a round through LinkRounds unless the
// engine still reports check threads; updateLinkCheckItems sets the start and stop items from that
// same thread count. Column and filter choices are bits in the interface settings, which the
// handlers change before they have menus or the list refreshed. Both open commands reach their
// link through linkOfRow, which accepts a row only while the list's tag is the current document.
// buildLinkItems creates the actions and connects them to these handlers.
interfaceclass* linkSettings() { return prg ? prg->interfaceSettings : nullptr; }

bool startupDone() { return prg && prg->runtimeState && prg->runtimeState->startupFinished; }

// Gives 0 when the engine's entry point is not available, so callers then act as if no check were
// running.
std::int32_t linkCheckThreads() {
    const auto threads = engineEntryPoints().ZOLGetInteger3EZ;
    return threads ? threads(ZOLENGINE_LINK_CHECK_THREADS) : 0;
}

// stat follows symbolic links, so a link to a regular file counts. A folder, a device or a path
// that cannot be examined does not.
bool isFile(const std::u16string& path) {
    struct stat info {};
    return ::stat(utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// The link record of a list row, when the list shows rows of document; null otherwise.
const EditorLinkStore_Main* linkOfRow(const ReportListView* list, int row, const fileinfoclass* document) {
    if (!list || !document || row < 0 || row >= list->count()) return nullptr;
    // The tag is the address of the document whose rows are listed. After a change of document the
    // rows can still be those of the former one, and their link must not be opened on behalf of
    // the new one.
    if (list->tag() != reinterpret_cast<std::intptr_t>(document)) return nullptr;
    // The row's data is one place of a link in the document and leads to the link record; a row
    // without data gives null.
    const auto* place = static_cast<const EditorLinkStore_Loc*>(list->item(row).data);
    return place ? place->link : nullptr;
}

// Without a "#", find returns npos and substr takes the whole text. "a.htm#top" gives "a.htm", and
// "#top" gives an empty string, which openLinkInEditor ignores.
std::u16string withoutFragment(std::u16string_view address) {
    return std::u16string(address.substr(0, address.find(u'#')));
}

}  // namespace

// ---- starting and stopping the check ----------------------------------------------------------------------

void TZOLQEForm::updateLinkCheckItems() {
    const std::int32_t threads = linkCheckThreads();
    fileinfoclass* document = getCurrentFileInfo();
    // Starting needs no running threads and at least one link in the document, while stopping
    // needs running threads only. The two pairs of items are therefore never enabled together.
    const bool canStart = threads <= 0 && document && document->getInteger(fileinfoclass::kGetLinks) > 0;
    for (QAction* item : {ui->LinksPlayBtn, ui->ResultsPopupCheckLinks})
        if (item) item->setEnabled(canStart);
    for (QAction* item : {ui->LinksStopBtn, ui->ResultsPopupStopCheckingLinks})
        if (item) item->setEnabled(threads > 0);
}

// The flags decide when the Links tab comes forward and whether the check counts as automatic.
// kCheckLinksDone is also the answer when there is no document, when threads are already running
// and when the round does not start, so a caller cannot take it as a sign that a check began.
int TZOLQEForm::checkLinks(QObject* sender, std::uint32_t flags) {
    static_cast<void>(sender);
    if (programClosing()) return kCheckLinksClosing;
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return kCheckLinksDone;
    const bool automatic = flags & kCheckLinksAutomatic;
    // This test has to come before the results are marked outdated further down; in the other
    // order an automatic check would refuse itself.
    if (automatic && !(flags & kCheckLinksEvenIfOutdated) && document->getInteger(fileinfoclass::kGetOutdated) > 0)
        return kCheckLinksOutdated;

    // Does nothing when the tab is already in front. If the option bit of the tab is off, it is
    // turned on and the tabs are updated before the sheet is shown.
    const auto showLinksTab = [this] {
        if (!ui->ResultsPageControl || !ui->LinksSheet || ui->ResultsPageControl->activePage() == ui->LinksSheet)
            return;
        interfaceclass* options = linkSettings();
        if (options && !(options->Flags3 & interfaceclass::kFlags3LinksTab)) {
            options->Flags3 |= interfaceclass::kFlags3LinksTab;
            updateResultsTabs();
        }
        showResultsTab(ui->LinksSheet);
    };
    // With this flag the tab comes forward before the links are submitted. The second call below
    // then finds it in front and returns, and kCheckLinksStayOnTab holds back only that second
    // call.
    if (flags & kCheckLinksShowTabFirst) showLinksTab();
    // An automatic check marks the results outdated, so the one after a validation runs once.
    if (automatic) document->setResultsOutdated(1, 1);
    if (!(flags & kCheckLinksStayOnTab)) showLinksTab();
    // Submitting comes first because the counts of unchecked and bad links are read after it.
    document->importResults(fileinfoclass::kImportSubmitLinks);

    // An automatic check ends here when no link is left unchecked, unless the local links option
    // is on and there are bad links. With 0 unchecked and 3 bad links it goes on only if that
    // option is set. A check asked for by the user never ends here.
    if (automatic && document->getInteger(fileinfoclass::kGetNotCheckedLinks) < 1 &&
        (checkedGetFlag(heldConfigurationHandle(), ZOLENGINE_OPTION_LINK_CHECK_OPTIONS,
                        ZOLENGINE_LINK_CHECK_LOCAL_LINKS) == 0 ||
         document->getInteger(fileinfoclass::kGetBadLinks) < 1))
        return kCheckLinksNothing;

    // While the engine still reports threads no second round is started; only the items are
    // brought up to date.
    if (linkCheckThreads() > 0) {
        updateLinkCheckItems();
        return kCheckLinksDone;
    }
    const std::intptr_t window = ZOLEditorMessageWindow ? ZOLEditorMessageWindow->engineWindowId() : 0;
    if (!LinkRounds.start(*document, this, window)) return kCheckLinksDone;
    showStatusMessage(u"Checking links...", 0);
    updateLinkCheckItems();
    return kCheckLinksDone;
}

void TZOLQEForm::LinksPlayBtnClick() {
    const EngineEntryPoints& e = engineEntryPoints();
    // Changed link options make earlier check marks stale, so they are reset for the whole
    // document array before the check. The flag is cleared afterwards, or each later click would
    // reset the marks again.
    if (e.ZOLGetFlag2 && e.ZOLGetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED) != 0) {
        fileinfoclass::resetLinkCheckMarks(documentArray());
        if (e.ZOLSetFlag2) e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED, 0);
    }
    checkLinks(nullptr, kCheckLinksByUser);
}

// This only asks the engine to stop, and its threads can go on for a while. The items are set from
// the thread count at the end, so the stop items can stay enabled until a later call of
// updateLinkCheckItems.
void TZOLQEForm::LinksStopBtnClick() {
    if (ui->ResultsPageControl && ui->LinksSheet && ui->ResultsPageControl->activePage() != ui->LinksSheet) {
        interfaceclass* options = linkSettings();
        if (options && !(options->Flags3 & interfaceclass::kFlags3LinksTab)) {
            options->Flags3 |= interfaceclass::kFlags3LinksTab;
            updateResultsTabs();
        }
        showResultsTab(ui->LinksSheet);
    }
    if (const auto setFlag = engineEntryPoints().ZOLSetFlag2)
        setFlag(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
    showStatusMessage(u"Stopping link check... please wait...", kStatusResult);
    if (ui->LinksListView && ui->LinksListView->tag() != 0) {
        // The tag can outlive the document it points to, so the address is looked up among the
        // open documents before it is used. The listed document is marked here, which need not be
        // the current one.
        auto* listed = reinterpret_cast<fileinfoclass*>(ui->LinksListView->tag());
        if (isOpenDocument(listed)) listed->setResultsOutdated(1, 1);
    }
    updateLinkCheckItems();
}

void TZOLQEForm::stopLinkCheckOf(const fileinfoclass& document) { LinkRounds.stopFor(document, documentArray()); }

bool TZOLQEForm::linkCheckNoticeWanted(bool roundEnds, std::int32_t round) {
    return LinkRounds.noticeWanted(roundEnds, round);
}

void TZOLQEForm::ResultsPopupResetLinkCacheClick() {
    if (const auto setInteger = engineEntryPoints().ZOLSetInteger3) setInteger(ZOLENGINE_LINKS_TO_CHECK, 0);
}

void TZOLQEForm::LinksNetworkOptionsBtnClick() {
    if (startupDone()) openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_LINK_CHECKING);
}

void TZOLQEForm::LinksHelpBtnClick() {
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, kLinksHelpTopic, 0);
}

// ---- the list ----------------------------------------------------------------------------------------------

void TZOLQEForm::LinksListViewSelectItem(int row) {
    // A selection dropped while the list is refilled says nothing: the refill shows the summary itself.
    if (programClosing() || !ui->LinksListView || row < 0 || row >= ui->LinksListView->count()) return;
    const ReportListItem& item = ui->LinksListView->item(row);
    // subItems starts at the list's second column: index 0 is column 1 (the link), 1 is column 2
    // (the absolute address) and 6 is column 7 (the comment). A row with fewer cells leaves the
    // labels as they are.
    if (item.subItems.size() > 1) {
        if (ui->LinkLabel) ui->LinkLabel->setText(item.subItems[0]);
        StrStoreW absolute(fromQString(item.subItems[1]).c_str());
        // Entities are decoded before percent codes, so that decoded text is not decoded again:
        // "a%26lt;b" becomes "a&lt;b", where the other order would give "a<b".
        absolute.decodeEntities(0);
        absolute.urlDecode(StrStoreW::kUrlDecodeKeepPlus);
        if (ui->AbsoluteLabel) ui->AbsoluteLabel->setText(toQString(absolute));
        showLinkInfoPanel();
    }
    if (item.subItems.size() > 6 && !item.subItems[6].isEmpty())
        fileinfoclass::showResultsMessageText(fromQString(item.subItems[6]).c_str(), 0);
    if (fileinfoclass* document = getCurrentFileInfo()) document->showLinkSummary(1);
}

void TZOLQEForm::LinksListViewDblClick() {
    EditView* view = ui->ActiveEditView;
    // 0 stands for the first editor and 1 for the second; with neither active the double-click is
    // ignored. The number indexes LinkInfoTexts, so each editor remembers its own last link text.
    const int which = view && view == ui->LMDEdit1 ? 0 : view && view == ui->LMDEdit2 ? 1 : -1;
    if (which < 0 || !ui->LinksListView || !getCurrentFileInfo()) return;
    const int row = ui->LinksListView->selectedIndex();
    if (row < 0) return;
    const std::u16string text = fromQString(ui->LinksListView->itemText(row, 1));
    // A second double-click on the same link moves to the next match. It counts as a repeat only
    // if the view's last search was for this text too; after another search in between, the find
    // starts afresh. The comparison must come before LinkInfoTexts is overwritten.
    const bool repeat = !text.empty() && text == LinkInfoTexts[which];
    LinkInfoTexts[which] = text;
    if (repeat && view->lastSearchText() == text) view->findNextPlain();
    else view->findPlainForward(text, 0);
    view->setFocus();
    showStatusMessage(u"Press F3 to find the next matching link (if any).", 0);
}

// Both the menu item and the panel's own hide item arrive here and flip the same bit.
void TZOLQEForm::ViewLinkInfoPanelClick() {
    interfaceclass* options = linkSettings();
    if (!options) return;
    options->Flags2V45 ^= interfaceclass::kFlags2V45LinkInfoPanel;
    applySettings(0);
}

// ---- columns -----------------------------------------------------------------------------------------------

void TZOLQEForm::LinksColumnsPopup() {
    // Columns can have been dragged to zero width, or back, since the bits were last written.
    // Taking the bits from the list first makes the check marks match what is visible, and a click
    // in this menu then flips a current bit.
    saveLinksColumns();
    const interfaceclass* options = linkSettings();
    if (!options) return;
    // Table entries without a menu item are skipped; buildLinkItems makes none for column 3.
    for (const LinksColumn& column : kLinksColumns)
        if (QAction* item = ui->LinksColumnItems[static_cast<std::size_t>(column.column)])
            item->setChecked(((column.word == 3 ? options->Flags3 : options->Flags4) & column.bit) != 0);
}

void TZOLQEForm::LinksColumnsClick(int column) {
    interfaceclass* options = linkSettings();
    if (!options) return;
    // word picks the settings word that holds the bit, as in saveLinksColumns. A number that is
    // not in the table changes no bit.
    for (const LinksColumn& c : kLinksColumns)
        if (c.column == column) (c.word == 3 ? options->Flags3 : options->Flags4) ^= c.bit;
    updateMenus(kMenusLinksColumns);
}

void TZOLQEForm::LinksColumnsAllClick() {
    interfaceclass* options = linkSettings();
    if (!options) return;
    options->Flags4 |= interfaceclass::kFlags4LinksColumns;
    options->Flags3 |= interfaceclass::kFlags3LinksContentType;
    updateMenus(kMenusLinksColumns);
}

// Differs from LinksColumnsAllClick in one bit: the content type column, kept in Flags3, is turned
// off.
void TZOLQEForm::LinksColumnsDefaultClick() {
    interfaceclass* options = linkSettings();
    if (!options) return;
    options->Flags4 |= interfaceclass::kFlags4LinksColumns;
    options->Flags3 &= ~interfaceclass::kFlags3LinksContentType;
    updateMenus(kMenusLinksColumns);
}

void TZOLQEForm::ResultsPopupShowOnlyBadLinksClick() {
    interfaceclass* options = linkSettings();
    if (!options) return;
    // The bit is flipped before the refresh, so that the list is refilled under the new choice.
    options->Flags4 ^= interfaceclass::kFlags4OnlyBadLinks;
    if (ui->LinksSheet) showResultsTab(ui->LinksSheet);
    ResultsListRefreshClick();
}

// Runs each time the submenu is about to open, so the marks also follow changes made elsewhere,
// such as hiding the panel from its own menu.
void TZOLQEForm::ResultsPopupLinksPopup() {
    const interfaceclass* options = linkSettings();
    if (ui->ResultsPopupShowOnlyBadLinks && options)
        ui->ResultsPopupShowOnlyBadLinks->setChecked(options->Flags4 & interfaceclass::kFlags4OnlyBadLinks);
    if (ui->ViewLinkInfoPanel && options)
        ui->ViewLinkInfoPanel->setChecked(options->Flags2V45 & interfaceclass::kFlags2V45LinkInfoPanel);
    updateLinkCheckItems();
}

// ---- opening a link ----------------------------------------------------------------------------------------

namespace {

/// The row an open-link item names: its data when that is a row of the list, else the list's selected row.
int rowOfSender(const QObject* sender, const ReportListView* list) {
    if (!list) return -1;
    if (const auto* action = qobject_cast<const QAction*>(sender)) {
        // The item's data counts only if it converts to a number within the list. A null sender,
        // an item without data or row 12 in a list of 10 rows falls back to the selection. A
        // negative selection is turned into a null link by linkOfRow.
        bool ok = false;
        const int row = action->data().toInt(&ok);
        if (ok && row >= 0 && row < list->count()) return row;
    }
    return list->selectedIndex();
}

}  // namespace

// An address that yields a local path is opened as a file, and any other goes out as a web
// request. Links without an absolute address are ignored.
void TZOLQEForm::openLinkInEditor(QObject* sender) {
    if (programClosing()) return;
    const EditorLinkStore_Main* link =
        linkOfRow(ui->LinksListView, rowOfSender(sender, ui->LinksListView), getCurrentFileInfo());
    if (!link || (link->flags & EditorLinkStore_Main::kNoAbsolute)) return;
    // A "#" part left on the address would become part of the file name.
    const std::u16string address = withoutFragment(link->view());
    if (address.empty()) return;

    // A local file: its path with "%20" and friends decoded and "+" read as a blank; when no such file exists,
    // with "+" kept.
    std::u16string path;
    // Position 0 means the address starts with "file:", in upper or lower case; an address that
    // has it further on does not count.
    if (findTextEx(address.c_str(), u"file:", kFindIgnoreCase) == 0) {
        const auto converted = [&address](bool plusAsBlank) {
            // Works on a copy, since the address can be converted twice. "my+page.htm" is
            // rewritten to "my%20page.htm", and the decoding then makes the blank.
            std::u16string url = address;
            if (plusAsBlank)
                for (std::size_t at = url.find(u'+'); at != std::u16string::npos; at = url.find(u'+', at))
                    url.replace(at, 1, u"%20");
            StrStoreW text(url.c_str());
            // An address that cannot be turned into a path gives an empty string, and the link
            // then falls through to the web request below.
            return fileUrlToPath(text) ? text.toU16String() : std::u16string();
        };
        path = converted(/*plusAsBlank=*/true);
        // The second reading is not tested for existence, so a file missing under both names is
        // still requested under the one with "+".
        if (!path.empty() && !isFile(path)) path = converted(/*plusAsBlank=*/false);
    } else if (isAbsoluteLocalPath(address.c_str())) {
        // The same two readings for a path written without a scheme. Here urlDecode treats "+"
        // itself, so no rewriting to "%20" is needed.
        StrStoreW decoded(address.c_str());
        decoded.urlDecode(0);
        path = decoded.toU16String();
        if (!isFile(path)) {
            StrStoreW keptPlus(address.c_str());
            keptPlus.urlDecode(StrStoreW::kUrlDecodeKeepPlus);
            path = keptPlus.toU16String();
        }
    }
    if (!path.empty()) {
        AddNewFileTabParmClass request(path.c_str(), kOpenLinkFlags);
        AddNewFileTab(request);
        return;
    }

    auto web = std::make_unique<fileinfoextraclass>();
    web->url.setString(address.c_str());
    // The credentials stored with this link go to this request only.
    if (link->flags & EditorLinkStore_Main::kCredentials) {
        web->flags |= fileinfoextraclass::kSendCredentials;
        if (!web->credentials) web->credentials = std::make_unique<KXAuthStore>();
        // A link can have just one of the two; the missing one leaves the request's field as it
        // is. Text that is already equal is not set again.
        if (link->userName && web->credentials->username.view() != link->userName->view())
            web->credentials->username.setString(link->userName->c_str());
        if (link->password && web->credentials->password.view() != link->password->view())
            web->credentials->password.setString(link->password->c_str());
    }
    // The request points to the string held by agentStrings() rather than to the link's own, so it
    // does not depend on the link record. An agent that is not found there leaves web->agent
    // unchanged.
    if (const StrStoreW* agent = link->getUserAgent())
        if (const StrStoreW* shared = agentStrings().find(agent->view())) web->agent = shared;
    // The path is null because the address travels in webRequest. That takes over ownership, so
    // web is empty after the move.
    AddNewFileTabParmClass request(nullptr, AddNewFileTabParmClass::kOpenWebRequest | kOpenLinkFlags);
    request.webRequest = std::move(web);
    AddNewFileTab(request);
}

void TZOLQEForm::openLinkInBrowser(QObject* sender) {
    if (programClosing()) return;
    const EditorLinkStore_Main* link =
        linkOfRow(ui->LinksListView, rowOfSender(sender, ui->LinksListView), getCurrentFileInfo());
    if (!link || (link->flags & EditorLinkStore_Main::kNoAbsolute)) return;
    // Unlike openLinkInEditor this keeps the "#" part, which lets a browser go to that place in
    // the page.
    const std::u16string address(link->view());
    // An address with neither a scheme nor an absolute local path, such as "page.htm", has no base
    // to be resolved against here and is ignored.
    if (address.empty() || (!hasUrlScheme(address.c_str()) && !isAbsoluteLocalPath(address.c_str()))) return;
    if (interfaceclass* options = linkSettings()) options->Flags2V45 &= ~interfaceclass::kFlags2V45BrowserPreviewMode;
    // WBGoButtonClick takes no address, so the combo box has to hold it before that call. It is
    // filled in when the pane is hidden as well.
    if (ui->WBOpenCombo) ui->WBOpenCombo->setEditText(toQString(address));
    // The pane goes to the address when it is shown; otherwise the desktop's browser does, given it as one
    // argument.
    if (isWebBrowserShown() && ui->WBOpenCombo) WBGoButtonClick();
    else if (ExternalOpener) ExternalOpener(address);
    else shellOpen(address);
}

// ---- items -------------------------------------------------------------------------------------------------

void TZOLQEForm::buildLinkItems() {
    // Without the toolbar or the list no item is made, which is why the handlers test the item
    // pointers before they use them.
    if (!ui->ResultsLinksToolbar || !ui->LinksListView) return;
    // The form is the parent of each action and deletes it; addAction on the owner only displays
    // it there. The "&" in a caption marks the access key.
    const auto item = [this](QWidget* owner, const char* caption) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        if (owner) owner->addAction(action);
        return action;
    };
    ui->LinksPlayBtn = item(ui->ResultsLinksToolbar, "&Check Links");
    ui->LinksStopBtn = item(ui->ResultsLinksToolbar, "&Stop Checking Links");
    ui->ResultsLinksToolbar->addSeparator();
    ui->LinksNetworkOptionsBtn = item(ui->ResultsLinksToolbar, "&Link Checking Options");
    ui->LinksHelpBtn = item(ui->ResultsLinksToolbar, "&Help");
    connect(ui->LinksPlayBtn, &QAction::triggered, this, [this] { LinksPlayBtnClick(); });
    connect(ui->LinksStopBtn, &QAction::triggered, this, [this] { LinksStopBtnClick(); });
    connect(ui->LinksNetworkOptionsBtn, &QAction::triggered, this, [this] { LinksNetworkOptionsBtnClick(); });
    connect(ui->LinksHelpBtn, &QAction::triggered, this, [this] { LinksHelpBtnClick(); });

    if (ui->ResultsPopupMenu) {
        ui->ResultsPopupLinks = ui->ResultsPopupMenu->addMenu(QStringLiteral("&Links"));
        ui->ResultsPopupCheckLinks = item(ui->ResultsPopupLinks, "&Check Links");
        ui->ResultsPopupStopCheckingLinks = item(ui->ResultsPopupLinks, "&Stop Checking Links");
        ui->ResultsPopupResetLinkCache = item(ui->ResultsPopupLinks, "&Reset Link Cache");
        ui->ResultsPopupLinks->addSeparator();
        ui->LinksColumns = ui->ResultsPopupLinks->addMenu(QStringLiteral("Show C&olumns"));
        // The number is the list column and also the index into LinksColumnItems. Column 3 has no
        // entry, so this menu offers no way to hide it.
        const std::pair<int, const char*> columns[] = {{0, "&Order"},   {1, "&Link"},         {2, "&Absolute URL"},
                                                       {4, "&Type"},    {5, "&Bytes"},        {6, "Content-T&ype"},
                                                       {7, "&Comment"}};
        for (const auto& [column, caption] : columns) {
            QAction* columnItem = item(ui->LinksColumns, caption);
            columnItem->setCheckable(true);
            ui->LinksColumnItems[static_cast<std::size_t>(column)] = columnItem;
            // The column number is copied into the handler, because the handler outlives the loop.
            connect(columnItem, &QAction::triggered, this, [this, column = column] { LinksColumnsClick(column); });
        }
        ui->LinksColumns->addSeparator();
        connect(item(ui->LinksColumns, "&All"), &QAction::triggered, this, [this] { LinksColumnsAllClick(); });
        connect(item(ui->LinksColumns, "&Default"), &QAction::triggered, this, [this] { LinksColumnsDefaultClick(); });
        // Qt flips a checkable item's mark on a click by itself. The bits in the settings are what
        // counts, and the marks are set from them at each opening.
        connect(ui->LinksColumns, &QMenu::aboutToShow, this, [this] { LinksColumnsPopup(); });
        ui->ResultsPopupShowOnlyBadLinks = item(ui->ResultsPopupLinks, "Show Only Bad Links When >500");
        ui->ResultsPopupShowOnlyBadLinks->setCheckable(true);
        ui->ViewLinkInfoPanel = item(ui->ResultsPopupLinks, "Lin&k Information Panel");
        ui->ViewLinkInfoPanel->setCheckable(true);
        connect(ui->ResultsPopupCheckLinks, &QAction::triggered, this, [this] { LinksPlayBtnClick(); });
        connect(ui->ResultsPopupStopCheckingLinks, &QAction::triggered, this, [this] { LinksStopBtnClick(); });
        connect(ui->ResultsPopupResetLinkCache, &QAction::triggered, this,
                [this] { ResultsPopupResetLinkCacheClick(); });
        connect(ui->ResultsPopupShowOnlyBadLinks, &QAction::triggered, this,
                [this] { ResultsPopupShowOnlyBadLinksClick(); });
        connect(ui->ViewLinkInfoPanel, &QAction::triggered, this, [this] { ViewLinkInfoPanelClick(); });
        connect(ui->ResultsPopupLinks, &QMenu::aboutToShow, this, [this] { ResultsPopupLinksPopup(); });
    }
    if (ui->LinkInfoPanelPopupMenu && ui->LinksPanel) {
        // This menu opens from the panel itself, which has to be visible for that, so the toggle
        // in ViewLinkInfoPanelClick works as a hide command here.
        ui->HideLinkInfoPanel = item(ui->LinkInfoPanelPopupMenu, "&Hide Link Information Panel");
        connect(ui->HideLinkInfoPanel, &QAction::triggered, this, [this] { ViewLinkInfoPanelClick(); });
        ui->LinksPanel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ui->LinksPanel, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ui->LinkInfoPanelPopupMenu->popup(ui->LinksPanel->mapToGlobal(at)); });
    }

    // A column dragged to no width is hidden (saveLinksColumns turns that into its bit).
    ui->LinksListView->header()->setMinimumSectionSize(0);
    connect(ui->LinksListView, &ReportListView::selectedIndexChanged, this,
            [this](int row) { LinksListViewSelectItem(row); });
    connect(ui->LinksListView, &QAbstractItemView::doubleClicked, this, [this] { LinksListViewDblClick(); });
    // New actions start out enabled, so the first state is set here.
    updateLinkCheckItems();
}
