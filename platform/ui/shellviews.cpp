// shellviews.cpp - the folder tree and the file list of the shell panes.
#include "platform/ui/shellviews.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QTimer>

#include <algorithm>

// The kept patterns stay in the order they were typed: "*.cpp; *.h;;*.cpp" gives "*.cpp" and
// "*.h". One match-all pattern drops the whole list, so "*.h;*" gives an empty one.
QStringList shellNameFilters(const QString& patterns) {
    QStringList filters;
    QSet<QString> seen;
    for (const QString& piece : patterns.split(QLatin1Char(';'))) {
        QString pattern = piece.trimmed();
        if (pattern.isEmpty()) continue;
        // "*.*" names every file here, not only the names with a dot.
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) return {};
        // The comparison is exact, so "*.txt" and "*.TXT" both stay.
        if (seen.contains(pattern)) continue;
        // The set takes its copy before the next line moves the pattern away.
        seen.insert(pattern);
        filters.append(std::move(pattern));
    }
    return filters;
}

namespace {

// Gives a folder one spelling, so paths can be compared as plain strings: "/srv/data/../logs/"
// becomes "/srv/logs". Symbolic links are not resolved.
QString cleanFolder(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

/// The views never take drops (the model would move the dropped files) and never edit a name by themselves.
void setupShellView(QTreeView* view) {
    view->setAcceptDrops(false);
    view->setDropIndicatorShown(false);
    // This stops clicks and keys from opening an editor; a call to edit() still opens one, which
    // createNewFolder relies on.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row instead of all of them, which holds only as long as the rows
    // are equally high.
    view->setUniformRowHeights(true);
}

}  // namespace

// ShellRootsModel

ShellRootsModel::ShellRootsModel(QObject* parent) : QAbstractItemModel(parent) {}

// The lambdas connected in watch() use roots_ and folders_, so the connections are cut before the
// members are destroyed; a late signal would otherwise run them on members already gone.
ShellRootsModel::~ShellRootsModel() {
    // The models go before the folders that point into them.
    for (Root& root : roots_) root.model->disconnect(this);
}

// Roots are appended and never taken out, so a root's number stays valid for the lambdas of
// watch() and for the Folder entries that store it.
void ShellRootsModel::addRoot(const QString& path, const QString& label,
                              const std::function<void(QFileSystemModel&)>& configure) {
    const int row = rootCount();
    beginInsertRows({}, row, row);
    Root root;
    root.model = std::make_unique<QFileSystemModel>();
    // The options and filter must be in place before setRootPath below, which starts the reading.
    if (configure) configure(*root.model);
    root.path = cleanFolder(path);
    root.label = label;
    root.model->setRootPath(root.path);
    // Kept as a persistent index, so it follows the root folder when sorting moves it among its
    // siblings.
    root.index = root.model->index(root.path);
    roots_.push_back(std::move(root));
    endInsertRows();
    // Watching starts after the insertion has ended: the signals sent while the model was set up
    // cannot nest in it, and watch() finds the root in roots_.
    watch(row);
}

QString ShellRootsModel::rootPath(int root) const {
    return root >= 0 && root < rootCount() ? roots_[static_cast<std::size_t>(root)].path : QString();
}

std::vector<QFileSystemModel*> ShellRootsModel::models() const {
    std::vector<QFileSystemModel*> models;
    for (const Root& root : roots_) models.push_back(root.model.get());
    return models;
}

// Finds or makes the entry that serves as internal pointer for the rows of one folder. Indexes
// hold the bare address, so the entries are allocated singly and stay in place while the map
// grows; a model reset clears them.
ShellRootsModel::Folder* ShellRootsModel::folderOf(int root, const QModelIndex& source) const {
    // The key is the address of the source node, which stays the same when a sort gives the folder
    // another row. The root number is part of it because each root has nodes of its own.
    std::unique_ptr<Folder>& folder = folders_[{root, source.internalPointer()}];
    if (!folder) folder = std::make_unique<Folder>();
    // A node the model freed may come back at the same address for another folder.
    if (folder->source != source) *folder = Folder{root, QPersistentModelIndex(source)};
    return folder.get();
}

// A null internal pointer marks a top node, whose row is the root number. The index must be a
// valid one of this model.
int ShellRootsModel::rootOf(const QModelIndex& index) const {
    const auto* folder = static_cast<const Folder*>(index.internalPointer());
    return folder ? folder->root : index.row();
}

// An index of this model names its parent folder and a row in it, and rows match the source model
// one to one. Row 3 with the entry {1, "/home/user"} is therefore row 3 of that folder in the
// model of root 1.
QModelIndex ShellRootsModel::toSource(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return {};
    const auto* folder = static_cast<const Folder*>(index.internalPointer());
    if (!folder) {
        if (index.row() >= rootCount()) return {};
        return roots_[static_cast<std::size_t>(index.row())].index;
    }
    // The persistent index turns invalid when its folder leaves the source model; indexes still
    // pointing at the entry then lead nowhere.
    if (!folder->source.isValid()) return {};
    return roots_[static_cast<std::size_t>(folder->root)].model->index(index.row(), 0, folder->source);
}

// The reverse of toSource. The source must lie in the root's folder or be that folder, which the
// callers establish by path or with underRoot, since nodes above the root have no place in this
// model.
QModelIndex ShellRootsModel::fromSource(int root, const QModelIndex& source) const {
    if (!source.isValid() || root < 0 || root >= rootCount()) return {};
    const QModelIndex name = source.siblingAtColumn(0);
    // The root folder becomes a top node, numbered by root and not by its row in the source model.
    if (name == roots_[static_cast<std::size_t>(root)].index) return createIndex(root, 0, nullptr);
    return createIndex(name.row(), 0, folderOf(root, name.parent()));
}

// Climbs from source to the top of its model. With the root "/home/user", a change in
// "/home/user/docs" counts and one in "/home" does not. An invalid index, the top of the source
// model itself, gives false.
bool ShellRootsModel::underRoot(int root, const QModelIndex& source) const {
    const QModelIndex top = roots_[static_cast<std::size_t>(root)].index;
    for (QModelIndex folder = source.siblingAtColumn(0); folder.isValid(); folder = folder.parent())
        if (folder == top) return true;
    return false;
}

QString ShellRootsModel::filePath(const QModelIndex& index) const {
    const QModelIndex source = toSource(index);
    return source.isValid() ? roots_[static_cast<std::size_t>(rootOf(index))].model->filePath(source) : QString();
}

// The longest root path that holds the folder wins. With the roots "/" and "/home/user",
// "/home/user/docs" fits both, and the second wins with 10 characters against 1.
QModelIndex ShellRootsModel::indexOfPath(const QString& path) const {
    if (path.isEmpty()) return {};
    const QString clean = cleanFolder(path);
    int best = -1;
    for (int root = 0; root < rootCount(); ++root) {
        const QString& top = roots_[static_cast<std::size_t>(root)].path;
        // The added slash keeps "/home/user2" out of the root "/home/user". "/" is tested
        // separately because adding a slash would make it "//".
        const bool holds = clean == top || top == QLatin1String("/") ||
                           clean.startsWith(top + QLatin1Char('/'));
        if (holds && (best < 0 || top.size() > rootPath(best).size())) best = root;
    }
    if (best < 0) return {};
    return fromSource(best, roots_[static_cast<std::size_t>(best)].model->index(clean));
}

QModelIndex ShellRootsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) return {};
    if (!parent.isValid()) return row < rootCount() ? createIndex(row, 0, nullptr) : QModelIndex();
    const QModelIndex folder = toSource(parent);
    if (!folder.isValid() || row >= folder.model()->rowCount(folder)) return {};
    return createIndex(row, 0, folderOf(rootOf(parent), folder));
}

// The internal pointer already names the parent folder, so no search is needed. Top nodes have
// none and lie directly under the invalid index.
QModelIndex ShellRootsModel::parent(const QModelIndex& child) const {
    const auto* folder = child.isValid() ? static_cast<const Folder*>(child.internalPointer()) : nullptr;
    if (!folder || !folder->source.isValid()) return {};
    return fromSource(folder->root, folder->source);
}

// Counts the rows loaded so far, which may be fewer than the folder has on the disk.
int ShellRootsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return rootCount();
    const QModelIndex folder = toSource(parent);
    return folder.isValid() ? folder.model()->rowCount(folder) : 0;
}

int ShellRootsModel::columnCount(const QModelIndex&) const { return 1; }

// A top node shows its label and its full path as tool tip; its other roles, such as the icon,
// come from the source model like those of other rows.
QVariant ShellRootsModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && !index.internalPointer() && index.row() < rootCount() &&
        (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return role == Qt::DisplayRole ? roots_[static_cast<std::size_t>(index.row())].label
                                       : roots_[static_cast<std::size_t>(index.row())].path;
    const QModelIndex source = toSource(index);
    return source.isValid() ? source.data(role) : QVariant();
}

Qt::ItemFlags ShellRootsModel::flags(const QModelIndex& index) const {
    const QModelIndex source = toSource(index);
    // Names are not edited here, and nothing is dragged from or dropped on the tree.
    return source.isValid() ? Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::ItemFlags();
}

// Asks the source model instead of counting rows: a folder not yet read has no rows but may still
// need its expand arrow, which leads to fetchMore.
bool ShellRootsModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return rootCount() > 0;
    const QModelIndex folder = toSource(parent);
    return folder.isValid() && folder.model()->hasChildren(folder);
}

bool ShellRootsModel::canFetchMore(const QModelIndex& parent) const {
    const QModelIndex folder = toSource(parent);
    return folder.isValid() && folder.model()->canFetchMore(folder);
}

void ShellRootsModel::fetchMore(const QModelIndex& parent) {
    const QModelIndex folder = toSource(parent);
    // The model is taken from roots_ because an index gives only a const pointer to it. The rows
    // read arrive later through the insert signals passed on by watch().
    if (folder.isValid()) roots_[static_cast<std::size_t>(rootOf(parent))].model->fetchMore(folder);
}

// Passes the signals of one root's model on as this model's own. The lambdas hold the root number
// and not a Root reference, since roots_ may move its elements when another root is added.
void ShellRootsModel::watch(int root) {
    QFileSystemModel* model = roots_[static_cast<std::size_t>(root)].model.get();
    // Only changes inside the root's folder are this model's; the rest of its model's tree is not shown.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, root](const QModelIndex& parent, int first, int last) {
                if (!underRoot(root, parent)) return;
                // Noted so that rowsInserted ends only what was begun here. An insertion in
                // "/home" under the root "/home/user" is not noted, and its rowsInserted then
                // finds no entry and does nothing.
                pendingInserts_.push_back(root);
                beginInsertRows(fromSource(root, parent), first, last);
            });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this, root] {
        const auto at = std::find(pendingInserts_.begin(), pendingInserts_.end(), root);
        if (at == pendingInserts_.end()) return;
        pendingInserts_.erase(at);
        endInsertRows();
    });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, root](const QModelIndex& parent, int first, int last) {
                // Skipped removals are not noted either, so the begin and end calls stay paired as
                // they do for insertions.
                if (!underRoot(root, parent)) return;
                pendingRemovals_.push_back(root);
                beginRemoveRows(fromSource(root, parent), first, last);
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this, root] {
        const auto at = std::find(pendingRemovals_.begin(), pendingRemovals_.end(), root);
        if (at == pendingRemovals_.end()) return;
        pendingRemovals_.erase(at);
        endRemoveRows();
    });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, root](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // Changes that start right of the name column concern nothing shown here; wider
                // ones are cut down to column 0.
                if (topLeft.column() > 0 || !underRoot(root, topLeft)) return;
                emit dataChanged(fromSource(root, topLeft), fromSource(root, bottomRight.siblingAtColumn(0)), roles);
            });
    // Sorting moves rows within their folders: the indexes the views keep follow their folders.
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this, root] {
        // Sent before the indexes are collected, so those a listener makes persistent in answer
        // are collected too.
        emit layoutAboutToBeChanged();
        layoutKept_.clear();
        // The source side is stored as a persistent index, so the source model moves it along with
        // the sort. A folder going from row 2 to row 0 is then found again at row 0 below.
        for (const QModelIndex& kept : persistentIndexList())
            if (rootOf(kept) == root) layoutKept_.emplace_back(kept, toSource(kept));
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this, root] {
        // The indexes are corrected before layoutChanged goes out, because the views read them as
        // soon as it arrives. One whose folder is gone becomes invalid.
        for (const auto& [kept, source] : layoutKept_)
            changePersistentIndex(kept, source.isValid() ? fromSource(root, source) : QModelIndex());
        layoutKept_.clear();
        emit layoutChanged();
    });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, root] {
        Root& changed = roots_[static_cast<std::size_t>(root)];
        // The reset made the old persistent index invalid, so the root folder is looked up again
        // by its path.
        changed.index = changed.model->index(changed.path);
        // The reset drops the indexes of all roots, so no entry is needed any more. This comes
        // before endResetModel, after which the views ask for new indexes.
        folders_.clear();
        endResetModel();
    });
}

// ShellTree

ShellTree::ShellTree(QWidget* parent) : QTreeView(parent) {
    setupShellView(this);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    makeModel();
}

QDir::Filters ShellTree::folderFilters() const {
    // Files are left out, so the tree has folders only.
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (showHidden_) filters |= QDir::Hidden;
    return filters;
}

// Replaces the model with a new one set up from the current options. The old model is deleted
// last, when the view has already let go of it.
void ShellTree::makeModel() {
    ShellRootsModel* old = model_;
    model_ = new ShellRootsModel(this);
    const auto configure = [this](QFileSystemModel& model) {
        model.setReadOnly(true);
        model.setOption(QFileSystemModel::DontWatchForChanges, !dynamicRefresh_);
        model.setOption(QFileSystemModel::DontUseCustomDirectoryIcons, true);
        model.setFilter(folderFilters());
    };
    model_->addRoot(QDir::rootPath(), QStringLiteral("/"), configure);
    // The home folder as a second top node, so the user's own folders are one step away.
    const QString home = QDir::homePath();
    // A home folder that is "/" itself gets no second node, as it would only repeat the first.
    if (QFileInfo(home).isDir() && !QDir(home).isRoot()) model_->addRoot(home, cleanFolder(home), configure);
    setModel(model_);
    // setModel gives the view a new selection model, so this connection is made again for each new
    // model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selectionMoved(); });
    // The folders are read and sorted in the background, moving the rows: the selected folder is brought into
    // view again after each step until the user takes over.
    auto reveal = [this] {
        // One scroll serves a whole burst of signals: while one is queued, further signals add
        // none. The zero timer lets the view finish handling the row change first.
        if (!revealPending_ || revealQueued_) return;
        revealQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            revealQueued_ = false;
            // Asked again because the user may have pressed a key or the mouse since the scroll
            // was queued.
            if (revealPending_) scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
        });
    };
    for (QFileSystemModel* model : model_->models()) connect(model, &QFileSystemModel::directoryLoaded, this, reveal);
    connect(model_, &QAbstractItemModel::layoutChanged, this, reveal);
    connect(model_, &QAbstractItemModel::rowsInserted, this, reveal);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, reveal);
    delete old;
}

// Handles moves made by the user. Selections made by showPending are skipped through selecting_,
// as their callers tell the list themselves.
void ShellTree::selectionMoved() {
    if (selecting_ || !autoFill_) return;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const QString path = model_->filePath(current);
    // One folder can be current under both roots; going from "/home/user" under "/" to the home
    // node changes no path and so sends nothing.
    if (path == selected_) return;
    selected_ = path;
    if (list_) list_->setFolder(selected_);
    emit changed();
}

// Clearing the flag, here and in the next two handlers, also cancels a scroll already queued,
// since the timer tests it again.
void ShellTree::mousePressEvent(QMouseEvent* event) {
    revealPending_ = false;
    QTreeView::mousePressEvent(event);
}

void ShellTree::keyPressEvent(QKeyEvent* event) {
    revealPending_ = false;
    QTreeView::keyPressEvent(event);
}

void ShellTree::wheelEvent(QWheelEvent* event) {
    revealPending_ = false;
    QTreeView::wheelEvent(event);
}

// Keeps the link two-way: the former list forgets this tree before the new one learns of it, so
// its folder rows no longer steer the tree.
void ShellTree::setShellList(ShellList* list) {
    if (list_) list_->tree_ = nullptr;
    list_ = list;
    if (!list_) return;
    list_->tree_ = this;
    if (!selected_.isEmpty()) list_->setFolder(selected_);
}

// With filling off, the tree keeps its current node but the list is still given the folder, and
// the list's own filling switch decides whether it is read. changed() is sent even when the folder
// is the same.
bool ShellTree::setSelectedPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    selected_ = cleanFolder(path);
    if (autoFill_) showPending();
    else if (list_) list_->setFolder(selected_);
    emit changed();
    return true;
}

QString ShellTree::selectedPath() const { return selected_; }

QModelIndex ShellTree::indexOfPath(const QString& path) const { return model_->indexOfPath(path); }

// With "/a/b/c" selected and "/a/b" gone as well, this selects "/a". The climb ends at the root at
// the latest.
bool ShellTree::goUp() {
    if (selected_.isEmpty() || QDir(selected_).isRoot()) return false;
    // The parent may be gone too: the nearest folder that is still there.
    QString parent = QFileInfo(selected_).path();
    while (!QFileInfo(parent).isDir() && !QDir(parent).isRoot()) parent = QFileInfo(parent).path();
    return setSelectedPath(parent);
}

void ShellTree::showPending() {
    // Without a folder of its own the tree starts in the user's home folder.
    if (selected_.isEmpty() || !QFileInfo(selected_).isDir()) {
        const QString home = QDir::homePath();
        selected_ = QFileInfo(home).isDir() ? cleanFolder(home) : QDir::rootPath();
    }
    const QModelIndex index = model_->indexOfPath(selected_);
    // The rows above the folder may still be loading and being sorted, so one scroll is not
    // enough; the flag keeps later steps scrolling to it.
    revealPending_ = true;
    // Keeps selectionMoved from answering the selection made here; the list gets its folder once,
    // at the end.
    selecting_ = true;
    setCurrentIndex(index);
    scrollTo(index);
    selecting_ = false;
    if (list_) list_->setFolder(selected_);
}

void ShellTree::setAutoFill(bool on) {
    if (on == autoFill_) return;
    autoFill_ = on;
    if (on) showPending();
}

void ShellTree::refreshNodes() {
    // New models read the disk afresh, which also works while watching for changes is off. Nodes
    // the user had expanded start closed again.
    makeModel();
    if (!autoFill_) return;
    // A selected folder that went away leaves its nearest remaining parent selected.
    while (!selected_.isEmpty() && !QFileInfo(selected_).isDir() && !QDir(selected_).isRoot())
        selected_ = QFileInfo(selected_).path();
    showPending();
}

void ShellTree::setDynamicRefresh(bool on) {
    // Stored for the models made later by makeModel; the loop below changes those in use.
    dynamicRefresh_ = on;
    for (QFileSystemModel* model : model_->models()) model->setOption(QFileSystemModel::DontWatchForChanges, !on);
}

void ShellTree::setShowHidden(bool on) {
    if (on == showHidden_) return;
    showHidden_ = on;
    for (QFileSystemModel* model : model_->models()) model->setFilter(folderFilters());
}

// ShellList

ShellList::ShellList(QWidget* parent) : QTreeView(parent) {
    setupShellView(this);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Files go out to the editor and to other programs; nothing comes in.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // A drag into another program proposes a copy, so the files stay where they are.
    setDefaultDropAction(Qt::CopyAction);
    setSortingEnabled(true);
    // Sets the starting order, by name; showFolder sorts by whatever the header indicates.
    header()->setSortIndicator(0, Qt::AscendingOrder);
    header()->setStretchLastSection(false);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { activateRow(index); });
    makeModel();
}

void ShellList::makeModel() {
    QFileSystemModel* old = model_;
    model_ = new QFileSystemModel(this);
    // Writable only so that a new folder can be made and named; the view takes no drops.
    model_->setReadOnly(false);
    model_->setOption(QFileSystemModel::DontWatchForChanges, !dynamicRefresh_);
    model_->setOption(QFileSystemModel::DontUseCustomDirectoryIcons, true);
    QDir::Filters filters = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System;
    if (showHidden_) filters |= QDir::Hidden;
    model_->setFilter(filters);
    // Files that fail the mask are hidden instead of shown greyed out.
    model_->setNameFilterDisables(false);
    model_->setNameFilters(shellNameFilters(mask_));
    // The model reports other folders it reads as well; only the shown one is passed on. The plain
    // comparison works because folder_ is kept clean.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (path == folder_) emit folderLoaded(path);
    });
    // On the first call, from the constructor, there is no model to replace and the view stays
    // empty until showFolder.
    if (old) {
        // Columns and sort survive a new model.
        const QByteArray columns = header()->saveState();
        setModel(model_);
        header()->restoreState(columns);
        delete old;
    }
}

void ShellList::setFolder(const QString& path) {
    folder_ = path.isEmpty() ? QString() : cleanFolder(path);
    if (autoFill_) showFolder();
}

void ShellList::showFolder() {
    if (folder_.isEmpty()) {
        setModel(nullptr);
        return;
    }
    // A folder that went away gives way to its nearest remaining parent rather than to the model's top.
    while (!QFileInfo(folder_).isDir() && !QDir(folder_).isRoot()) folder_ = QFileInfo(folder_).path();
    if (model() != model_) {
        // setModel rebuilds the header, so its widths and sort are carried over. Before the first
        // model it has no columns and there is nothing to keep.
        const QByteArray columns = header()->count() > 0 ? header()->saveState() : QByteArray();
        setModel(model_);
        if (!columns.isEmpty()) header()->restoreState(columns);
    }
    // Set again here because setFileMask only stores the mask while filling is off.
    model_->setNameFilters(shellNameFilters(mask_));
    // setRootPath starts reading in the background and returns the folder's index at once; the
    // rows follow later.
    setRootIndex(model_->setRootPath(folder_));
    sortByColumn(header()->sortIndicatorSection(), header()->sortIndicatorOrder());
}

void ShellList::setFileMask(const QString& patterns) {
    mask_ = patterns;
    if (autoFill_) model_->setNameFilters(shellNameFilters(mask_));
}

void ShellList::setAutoFill(bool on) {
    if (on == autoFill_) return;
    autoFill_ = on;
    if (on) showFolder();
}

void ShellList::refresh() {
    // The new model must come first, as showFolder puts the view on whatever model_ points to.
    makeModel();
    if (autoFill_) showFolder();
}

void ShellList::setDynamicRefresh(bool on) {
    dynamicRefresh_ = on;
    model_->setOption(QFileSystemModel::DontWatchForChanges, !on);
}

void ShellList::setShowHidden(bool on) {
    if (on == showHidden_) return;
    showHidden_ = on;
    QDir::Filters filters = model_->filter();
    // Changes this one flag and leaves the rest of the filter as makeModel set it.
    filters.setFlag(QDir::Hidden, on);
    model_->setFilter(filters);
}

bool ShellList::createNewFolder(bool editNow) {
    if (folder_.isEmpty() || model() != model_ || !QFileInfo(folder_).isDir()) return false;
    const QDir dir(folder_);
    QString name = QStringLiteral("New Folder");
    // With "New Folder" and "New Folder (2)" taken, n runs through 2 and 3 and the result is "New
    // Folder (3)". The link test is needed because exists() follows links and reports false for a
    // dangling one, although its name is taken.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink(); ++n) {
        if (n > 10000) return false;
        name = QStringLiteral("New Folder (%1)").arg(n);
    }
    const QModelIndex index = model_->mkdir(rootIndex(), name);
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index);
    // Opens the editor although the view has no edit triggers; the model must be writable for the
    // name to be stored.
    if (editNow) edit(index);
    return true;
}

QStringList ShellList::selectedPaths() const {
    QStringList paths;
    if (model() != model_ || !selectionModel()) return paths;
    QModelIndexList rows = selectionModel()->selectedRows(0);
    // The selection model gives the rows in no promised order. They share one parent, so the row
    // number alone puts them in view order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) paths.append(model_->filePath(row));
    return paths;
}

bool ShellList::isFolderRow(const QModelIndex& index) const {
    return index.isValid() && index.model() == model_ && model_->isDir(index.siblingAtColumn(0));
}

// Searches the rows loaded so far that pass the filters; the name must match exactly, including
// case.
QModelIndex ShellList::indexOfName(const QString& name) const {
    if (model() != model_ || folder_.isEmpty()) return {};
    for (int row = 0, rows = model_->rowCount(rootIndex()); row < rows; ++row) {
        const QModelIndex index = model_->index(row, 0, rootIndex());
        if (model_->fileName(index) == name) return index;
    }
    return {};
}

int ShellList::rowCountShown() const { return model() == model_ ? model_->rowCount(rootIndex()) : 0; }

void ShellList::activateRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    bool handled = false;
    // The handler answers through the reference, so it must be connected directly and have set the
    // flag when emit returns.
    emit dblClickOpen(handled);
    if (handled || !isFolderRow(index)) return;
    const QString path = model_->filePath(index.siblingAtColumn(0));
    // Goes through the tree so that its selection follows; the tree then hands the folder back
    // through setFolder.
    if (tree_) tree_->setSelectedPath(path);
    else setFolder(path);
}

void ShellList::keyPressEvent(QKeyEvent* event) {
    // While a name is being edited, Enter is left to the base class and opens nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        activateRow(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ShellList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The shown folder itself going away would leave the view on the model's top: show the nearest folder that
    // is still there instead, once the removal is over.
    bool shownGoes = false;
    // Climbs from the shown folder to the top, since losing a folder above it counts too. With
    // "/a/b/c" shown and "/a/b" removed from "/a", the match comes at the second step.
    for (QModelIndex index = rootIndex(); index.isValid(); index = index.parent())
        if (index.parent() == parent && index.row() >= start && index.row() <= end) shownGoes = true;
    // The base class must be told while the rows still exist, so it is called whether or not the
    // shown folder goes.
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
    if (!shownGoes) return;
    QTimer::singleShot(0, this, [this] {
        // Read when the timer fires, so a folder set in the meantime is the one that counts.
        QString path = folder_;
        while (!path.isEmpty() && !QFileInfo(path).isDir() && !QDir(path).isRoot()) path = QFileInfo(path).path();
        if (tree_) tree_->setSelectedPath(path);
        else setFolder(path);
    });
}
