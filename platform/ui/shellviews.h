// shellviews.h - ShellTree and ShellList, a folder tree above a report-style file list, both over QFileSystemModel.
//
// A tree linked to a list shows its selected folder in the list. Either view can have its automatic filling
// switched off: the folder it is asked to show is then only remembered, and read when filling is switched on
// again, so a pane can be set up (folder, filter, columns) before anything is read from the disk.
//
// Nothing dropped on either view is taken: the file system model would move the dropped files into the folder
// under the mouse, and an accidental drop must never move a user's files. Files can be dragged out of the list.
// Names are shown as plain text.
#pragma once

#include <QAbstractItemModel>
#include <QDir>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QFileSystemModel;
class ShellList;

/// Folders of the file system under several top nodes (roots), one column of names. Each root has a file system
/// model of its own, so a folder reached under two roots (the home folder inside "/") is two separate nodes that
/// load, change and expand each on its own.
class ShellRootsModel : public QAbstractItemModel {
public:
    explicit ShellRootsModel(QObject* parent = nullptr);
    ~ShellRootsModel() override;

    /// Adds a root showing the folder path (made absolute and clean) under the name label; its model (owned here)
    /// is set up by the caller's configure before it reads anything.
    void addRoot(const QString& path, const QString& label, const std::function<void(QFileSystemModel&)>& configure);
    int rootCount() const noexcept { return static_cast<int>(roots_.size()); }
    QString rootPath(int root) const;
    /// The models of the roots, in root order.
    std::vector<QFileSystemModel*> models() const;

    /// The folder of an index; empty for an invalid one.
    QString filePath(const QModelIndex& index) const;
    /// The index of the folder path under the deepest root that holds it (the home root for a folder in the
    /// home folder); invalid when no root holds it.
    QModelIndex indexOfPath(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Root {
        std::unique_ptr<QFileSystemModel> model;
        QString path;
        QString label;
        QPersistentModelIndex index;  ///< the root folder in its model
    };
    /// A folder whose rows are shown: the internal pointer of the rows' indexes (null for the roots).
    struct Folder {
        int root = 0;
        QPersistentModelIndex source;
    };
    Folder* folderOf(int root, const QModelIndex& source) const;
    QModelIndex toSource(const QModelIndex& index) const;
    QModelIndex fromSource(int root, const QModelIndex& source) const;
    int rootOf(const QModelIndex& index) const;
    /// Whether source (a folder of root's model) is the root folder or below it.
    bool underRoot(int root, const QModelIndex& source) const;
    void watch(int root);

    std::vector<Root> roots_;
    mutable std::map<std::pair<int, const void*>, std::unique_ptr<Folder>> folders_;
    /// Changes of a root's model passed on, to be ended when the model ends them.
    std::vector<int> pendingInserts_, pendingRemovals_;
    /// Indexes kept across a root's layout change, with the source folders they stood for.
    std::vector<std::pair<QPersistentModelIndex, QPersistentModelIndex>> layoutKept_;
};

/// The name filters of a ";"-separated pattern text: each pattern trimmed, empty ones and repeats left out, and
/// "*.*" read as every name. Empty (no filter at all) when a pattern is "*" or no pattern is left.
QStringList shellNameFilters(const QString& patterns);

/// A tree of the file system's folders under two top nodes: "/" and the user's home folder.
class ShellTree : public QTreeView {
    Q_OBJECT

public:
    explicit ShellTree(QWidget* parent = nullptr);

    /// The list that shows the selected folder (null: none); the list shows it at once.
    void setShellList(ShellList* list);
    ShellList* shellList() const { return list_; }

    /// Selects the folder path (made absolute and clean) and shows it; false when it is no folder.
    bool setSelectedPath(const QString& path);
    /// The selected folder; empty while none is selected.
    QString selectedPath() const;
    /// The tree's node of the folder path (under the home root when it is in the home folder); invalid when none.
    QModelIndex indexOfPath(const QString& path) const;
    /// Selects the parent of the selected folder; false at the top or without a selection.
    bool goUp();

    /// Off: a selected folder is remembered but not read until filling is on again.
    void setAutoFill(bool on);
    bool autoFill() const noexcept { return autoFill_; }
    /// Reads the folders again from the disk, keeping the selected folder when it still exists.
    void refreshNodes();
    /// On: the tree follows changes in the file system by itself.
    void setDynamicRefresh(bool on);
    bool dynamicRefresh() const noexcept { return dynamicRefresh_; }
    void setShowHidden(bool on);

signals:
    /// The selected folder changed (in code too).
    void changed();

protected:
    // The user taking the tree stops it bringing the selected folder back into view.
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void makeModel();
    void showPending();
    void selectionMoved();
    QDir::Filters folderFilters() const;

    ShellRootsModel* model_ = nullptr;
    QPointer<ShellList> list_;
    QString selected_;  ///< the folder selected, also while filling is off
    bool autoFill_ = true;
    bool dynamicRefresh_ = false;
    bool showHidden_ = true;
    bool selecting_ = false;      ///< a selection made in code is under way
    bool revealPending_ = false;  ///< the selected folder is still to be kept in view
    bool revealQueued_ = false;   ///< a scroll to it is queued
};

/// The files and folders of one folder in report style (name, size, type, date), sortable by column.
class ShellList : public QTreeView {
    Q_OBJECT

public:
    explicit ShellList(QWidget* parent = nullptr);

    /// Shows the folder path; an empty path shows nothing.
    void setFolder(const QString& path);
    /// The folder shown (or to be shown while filling is off).
    QString folder() const { return folder_; }

    /// The ";"-separated patterns of the files shown; folders are always shown.
    void setFileMask(const QString& patterns);
    QString fileMask() const { return mask_; }

    /// Off: folder and mask are remembered but nothing is read until filling is on again.
    void setAutoFill(bool on);
    bool autoFill() const noexcept { return autoFill_; }
    /// Reads the folder again from the disk; the columns, sort and filter are kept.
    void refresh();
    void setDynamicRefresh(bool on);
    bool dynamicRefresh() const noexcept { return dynamicRefresh_; }
    void setShowHidden(bool on);

    /// Makes a new folder in the shown folder ("New Folder", or "New Folder (2)" ...), selects it and, with
    /// editNow, opens its name for editing. False when there is no folder shown or it cannot be made.
    bool createNewFolder(bool editNow);

    /// True while a name is open for editing.
    bool isEditingName() const { return state() == EditingState; }
    /// The full paths of the selected rows, in view order.
    QStringList selectedPaths() const;
    /// True for a folder row.
    bool isFolderRow(const QModelIndex& index) const;
    /// The row of the name in the shown folder; invalid when it is not shown (yet).
    QModelIndex indexOfName(const QString& name) const;
    /// The rows shown.
    int rowCountShown() const;
    QFileSystemModel* fileModel() const { return model_; }

signals:
    /// A row was double-clicked or Enter pressed; a handler that sets handled stops the list's own action
    /// (opening a folder row).
    void dblClickOpen(bool& handled);
    /// The shown folder's contents were read.
    void folderLoaded(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    friend class ShellTree;
    void makeModel();
    void showFolder();
    void activateRow(const QModelIndex& index);

    QFileSystemModel* model_ = nullptr;
    QPointer<ShellTree> tree_;
    QString folder_;
    QString mask_;
    bool autoFill_ = true;
    bool dynamicRefresh_ = false;
    bool showHidden_ = true;
};
