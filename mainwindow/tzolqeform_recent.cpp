// tzolqeform_recent.cpp - the recent files and folders: the two lists of the interface settings, the recent
// files items of the File menu and the Open button, the two folder submenus and their commands.
//
// Paths compare exactly (file names are case-sensitive here). A recent files item names its entry by index; a
// folder item carries its folder in its data, so it goes with the item.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/strstorew.h"
#include "document/addnewfiletabparmclass.h"
#include "mainwindow/editoricons.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

constexpr const char16_t* kRecentFilesKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Reopen";
constexpr const char16_t* kRecentFoldersKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\ReopenFolders";

/// "&" in a path is no access key.
QString itemCaption(const QString& path) { return QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")); }

/// Asks the clear question with text; true for Yes.
bool askClearList(QWidget* owner, const char16_t* text) {
    return showTaskDialog(owner, text, u"Zolvane: Clear List?", kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground,
                          u"Are you sure?", nullptr) == kIdYes;
}

/// Takes the items of menu from index first on out of it; those it owns are deleted once the event that runs
/// now is over.
void retireMenuItems(QMenu* menu, int first) {
    const QList<QAction*> items = menu->actions();
    for (int i = first; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        if (items[i]->parent() == menu) items[i]->deleteLater();
    }
}

}  // namespace

void TZOLQEForm::addRecentFile(const char16_t* path, std::int32_t codePage) {
    if (!path || !*path || !prg || !prg->interfaceSettings) return;
    interfaceclass& settings = *prg->interfaceSettings;
    std::int32_t index = -1;
    if (settings.recentFiles.addStringEx2(path, &index,
                                          StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive | 1) &&
        index >= 0) {
        if (codePage > 0) settings.recentFiles.setNumber(static_cast<std::uint32_t>(index), 0, codePage);
        buildRecentFilesMenu(settings.recentFiles);
    }
    StrStoreW folder(path);
    folder.removeLastPathSegment(StrStoreW::kPathModeSlash);
    if (!folder.isEmpty())
        settings.recentFolders.addStringEx2(folder, &index,
                                            StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive | 1);
}

void TZOLQEForm::removeRecentFile(const char16_t* path) {
    if (!path || !prg || !prg->interfaceSettings) return;
    StringArrayStoreW& list = prg->interfaceSettings->recentFiles;
    const int index = list.isInArray(path, 1 | 4);
    if (index < 0) return;
    list.removeAt(static_cast<std::uint32_t>(index));
    buildRecentFilesMenu(list);
}

void TZOLQEForm::loadRecentLists() {
    if (!prg || !prg->interfaceSettings) return;
    interfaceclass& settings = *prg->interfaceSettings;
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    settings.recentFiles.loadFromRegistry(registry, RegistryRoot::CurrentUser, kRecentFilesKey, kRecentFilesMax, 0);
    buildRecentFilesMenu(settings.recentFiles);
    settings.recentFolders.loadFromRegistry(registry, RegistryRoot::CurrentUser, kRecentFoldersKey, kRecentFilesMax,
                                            0);
}

void TZOLQEForm::saveRecentLists() {
    if (!prg || !prg->interfaceSettings) return;
    interfaceclass& settings = *prg->interfaceSettings;
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    // Exactly kRecentFilesMax values each (those past the list deleted); the key stays open for the next write.
    settings.recentFiles.saveToRegistry(registry, RegistryRoot::CurrentUser, kRecentFilesKey, kRecentFilesMax, 3);
    settings.recentFolders.saveToRegistry(registry, RegistryRoot::CurrentUser, kRecentFoldersKey, kRecentFilesMax, 3);
}

int TZOLQEForm::buildRecentFilesMenu(const StringArrayStoreW& list) {
    if (!ui->FileRecentFiles || !ui->FileOpenBtnMenu) return 0;
    // The old items go later: the rebuild may run inside the click of one of them (a recent file that opens
    // moves to the top). The toolbar button keeps its first two items: the recent folders submenu and the
    // separator after it.
    retireMenuItems(ui->FileRecentFiles, 0);
    retireMenuItems(ui->FileOpenBtnMenu, 2);
    int shown = 0;
    for (std::uint32_t i = 0; i < list.extent() && i < kRecentFilesMax; ++i) {
        const StrStoreW* entry = list.getString(i);
        if (!entry) continue;
        const QString path = toQString(*entry);
        for (QMenu* menu : {ui->FileRecentFiles, ui->FileOpenBtnMenu}) {
            QAction* item = menu->addAction(itemCaption(path));
            item->setStatusTip(QStringLiteral("Open \"%1\".").arg(path));
            item->setData(static_cast<int>(i));
            connect(item, &QAction::triggered, this, [this, item] { recentFileClick(item); });
        }
        ++shown;
    }
    if (shown > 0) {
        for (QMenu* menu : {ui->FileRecentFiles, ui->FileOpenBtnMenu}) {
            menu->addSeparator();
            QAction* clear = menu->addAction(QStringLiteral("Clear Recent Files List"));
            if (ui->V11EditorIcons) clear->setIcon(ui->V11EditorIcons->icon(EditorIcon::kClearList));
            if (menu == ui->FileOpenBtnMenu)
                clear->setStatusTip(QStringLiteral("Clear all entries in the recent files list."));
            clear->setData(-1);
            connect(clear, &QAction::triggered, this, [this] { clearRecentFilesClick(); });
        }
    }
    return 1;
}

void TZOLQEForm::buildRecentFolderMenus(QMenu& fileMenu) {
    ui->FileOpenFromRecentFolder = fileMenu.addMenu(QStringLiteral("Open from Recent Fol&der..."));
    connect(ui->FileOpenFromRecentFolder, &QMenu::aboutToShow, this, [this] { buildRecentFoldersOpenMenu(); });
    // The Open button's menu shows the same submenu first.
    ui->FileOpenBtnMenu->addMenu(ui->FileOpenFromRecentFolder);
    ui->FileSaveAsToRecentFolder = new QMenu(QStringLiteral("Save As to Recent Folder..."), this);
    connect(ui->FileSaveAsToRecentFolder, &QMenu::aboutToShow, this, [this] { buildRecentFoldersSaveMenu(); });
}

namespace {

/// The recent folders sorted by text ignoring case, at most max of them.
std::vector<QString> sortedFolders(const StringArrayStoreW& list, std::uint32_t max) {
    StringArrayStoreW copy;
    copy.copyFrom(list, cloneStringArrayStoreObject, 0);
    copy.sort([](StringArrayStoreObject* const* a, StringArrayStoreObject* const* b) {
        if (!*a || !*b) return *a ? -1 : (*b ? 1 : 0);
        return QString::compare(toQString((*a)->text), toQString((*b)->text), Qt::CaseInsensitive);
    });
    std::vector<QString> folders;
    for (std::uint32_t i = 0; i < copy.extent() && folders.size() < max; ++i)
        if (const StrStoreW* entry = copy.getString(i)) folders.push_back(toQString(*entry));
    return folders;
}

}  // namespace

void TZOLQEForm::buildRecentFoldersOpenMenu() {
    if (!ui->FileOpenFromRecentFolder || !prg || !prg->interfaceSettings) return;
    clearFolderMenuItems(ui->FileOpenFromRecentFolder);
    const std::vector<QString> folders = sortedFolders(prg->interfaceSettings->recentFolders, kRecentFilesMax);
    for (const QString& folder : folders) {
        QAction* item = ui->FileOpenFromRecentFolder->addAction(itemCaption(folder));
        item->setStatusTip(QStringLiteral("Open from folder \"%1\".").arg(folder));
        item->setData(folder);
        connect(item, &QAction::triggered, this, [this, item] { recentFolderOpenClick(item); });
    }
    if (folders.empty()) return;
    ui->FileOpenFromRecentFolder->addSeparator();
    QAction* clear = ui->FileOpenFromRecentFolder->addAction(QStringLiteral("Clear Recent Folders List"));
    clear->setStatusTip(QStringLiteral("Clear all entries in the recent folders list."));
    if (ui->V11EditorIcons) clear->setIcon(ui->V11EditorIcons->icon(EditorIcon::kClearList));
    connect(clear, &QAction::triggered, this, [this] { clearRecentFoldersClick(); });
}

void TZOLQEForm::buildRecentFoldersSaveMenu() {
    if (!ui->FileSaveAsToRecentFolder || !prg || !prg->interfaceSettings) return;
    clearFolderMenuItems(ui->FileSaveAsToRecentFolder);
    const std::vector<QString> folders = sortedFolders(prg->interfaceSettings->recentFolders, kRecentFilesMax);
    for (const QString& folder : folders) {
        QAction* item = ui->FileSaveAsToRecentFolder->addAction(itemCaption(folder));
        item->setStatusTip(QStringLiteral("Save to folder \"%1\".").arg(folder));
        item->setData(folder);
        connect(item, &QAction::triggered, this, [this, item] { recentFolderSaveAsClick(item); });
    }
    if (folders.empty()) return;
    ui->FileSaveAsToRecentFolder->addSeparator();
    QAction* clear = ui->FileSaveAsToRecentFolder->addAction(QStringLiteral("Clear Recent Folders List"));
    clear->setStatusTip(QStringLiteral("Clear all entries in the recent folders list."));
    if (ui->V11EditorIcons) clear->setIcon(ui->V11EditorIcons->icon(EditorIcon::kClearList));
    connect(clear, &QAction::triggered, this, [this] { clearRecentFoldersClick(); });
}

void TZOLQEForm::clearFolderMenuItems(QMenu* submenu) {
    if (!submenu) return;
    const QList<QAction*> items = submenu->actions();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        submenu->removeAction(*item);
        // A clear item runs inside its own click.
        if ((*item)->parent() == submenu) (*item)->deleteLater();
    }
}

void TZOLQEForm::recentFileClick(QAction* item) {
    if (!item || !prg || !prg->interfaceSettings) return;
    const int index = item->data().toInt();
    const StringArrayStoreW& list = prg->interfaceSettings->recentFiles;
    const StrStoreW* entry = index >= 0 ? list.getString(static_cast<std::uint32_t>(index)) : nullptr;
    if (!entry) return;
    std::int32_t codePage = list.getNumber(static_cast<std::uint32_t>(index), 0);
    if (isShiftDown()) {
        // The entry is copied first: the dialog's opening changes the list.
        const StrStoreW path(*entry);
        openFileDialog(item, nullptr, path.c_str(), &codePage, kOpenWithEncoding | 0x2 | kOpenFromRecentList);
        return;
    }
    AddNewFileTabParmClass request(nullptr, AddNewFileTabParmClass::kFromRecentList);
    request.setOwnedPath(entry->c_str());
    request.codePage = codePage >= 0 ? codePage : -1;
    AddNewFileTab(request);
}

void TZOLQEForm::recentFolderOpenClick(QAction* item) {
    if (!item) return;
    const QString folder = item->data().toString();
    if (folder.isEmpty()) return;
    std::int32_t codePage = -1;
    openFileDialog(item, fromQString(folder).c_str(), nullptr, &codePage, 0);
}

void TZOLQEForm::recentFolderSaveAsClick(QAction* item) {
    if (!item) return;
    const QString folder = item->data().toString();
    if (folder.isEmpty()) return;
    // Save As of the current document of the current strip, starting in the folder.
    saveTabAt(nullptr, -1, fromQString(folder).c_str(), kSaveAskName);
}

void TZOLQEForm::clearRecentFilesClick() {
    if (!prg || !prg->interfaceSettings) return;
    if (!askClearList(this, u"Are you sure you want to clear the recent files list?")) {
        showStatusMessage(u"Clear canceled.", kStatusResult);
        return;
    }
    StringArrayStoreW& list = prg->interfaceSettings->recentFiles;
    list.clear();
    list.shrinkArrayLength();
    buildRecentFilesMenu(list);
    showStatusMessage(u"Recent files list cleared.", kStatusResult);
}

void TZOLQEForm::clearRecentFoldersClick() {
    if (!prg || !prg->interfaceSettings) return;
    if (!askClearList(this, u"Are you sure you want to clear the recent folder list?")) {
        showStatusMessage(u"Clear canceled.", kStatusResult);
        return;
    }
    StringArrayStoreW& list = prg->interfaceSettings->recentFolders;
    list.clear();
    list.shrinkArrayLength();
    showStatusMessage(u"Recent folder list cleared.", kStatusResult);
}
