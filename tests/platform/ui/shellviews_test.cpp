// shellviews_test.cpp - tests of the shell tree and list: the pattern filter, filling held off and then done
// once, the tree and list linked, up one folder, re-reading, a new folder, drops refused and odd names.
#include "platform/ui/shellviews.h"

#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ShellNameFilters, PatternTextsBecomeNameFilters) {
    const struct {
        const char* text;
        QStringList filters;
    } cases[] = {
        {"*.htm;*.html;*.?html", {"*.htm", "*.html", "*.?html"}},
        {" *.a ; ;*.b;", {"*.a", "*.b"}},  // trimmed, empty patterns left out
        {"*.a;*.a;*.b", {"*.a", "*.b"}},
        {"", {}},
        {";;  ;", {}},
        {"*.*", {}},  // every name, not only names with a dot
        {"*.css;*", {}},
        {"*.perl;*.pls,*.plx", {"*.perl", "*.pls,*.plx"}},  // a comma is part of the pattern
    };
    for (const auto& c : cases) EXPECT_EQ(shellNameFilters(QString::fromUtf8(c.text)), c.filters) << c.text;

    QStringList many;
    for (int i = 0; i < 1000; ++i) many.append(QStringLiteral("*.x%1").arg(i));
    EXPECT_EQ(shellNameFilters(many.join(QLatin1Char(';'))).size(), 1000);
}

class ShellViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QDir::cleanPath(dir.path());
        for (const char* name : {"a.htm", "b.css", ".hidden.htm", "-lead.htm", "x\ny.htm"}) touch(name);
        QDir(root).mkpath(QStringLiteral("sub/deeper"));
        // A link to its own folder: following it never ends, so nothing may follow it on its own.
        ASSERT_EQ(::symlink(".", QFile::encodeName(root + QStringLiteral("/loop")).constData()), 0);
    }
    void touch(const QString& name) {
        QFile file(QDir(root).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    /// Waits for the list's next reading of its folder.
    static bool loaded(ShellList& list) {
        bool done = false;
        const QMetaObject::Connection once =
            QObject::connect(&list, &ShellList::folderLoaded, &list, [&done] { done = true; });
        const bool held = waitUntil([&done] { return done; }, 10000);
        QObject::disconnect(once);
        return held;
    }
    static QStringList names(const ShellList& list) {
        QStringList shown;
        for (int row = 0; row < list.rowCountShown(); ++row)
            shown.append(list.fileModel()->fileName(list.fileModel()->index(row, 0, list.rootIndex())));
        shown.sort();
        return shown;
    }

    QTemporaryDir dir;
    QString root;
};

TEST_F(ShellViewsTest, NothingIsReadUntilFillingIsOnAndThenTheFilteredFolderShows) {
    ShellTree tree;
    ShellList list;
    tree.setAutoFill(false);
    list.setAutoFill(false);
    tree.setShellList(&list);
    int changes = 0;
    QObject::connect(&tree, &ShellTree::changed, &tree, [&changes] { ++changes; });
    EXPECT_TRUE(tree.setSelectedPath(root + QStringLiteral("/sub/../")));
    EXPECT_EQ(tree.selectedPath(), root);
    EXPECT_EQ(changes, 1);
    list.setFileMask(QStringLiteral("*.htm; "));
    EXPECT_EQ(list.folder(), root);
    EXPECT_EQ(list.model(), nullptr);  // held off: nothing shown, nothing read
    EXPECT_EQ(list.rowCountShown(), 0);

    int fills = 0;
    QObject::connect(&list, &ShellList::folderLoaded, &list, [&fills] { ++fills; });
    tree.setAutoFill(true);
    list.setAutoFill(true);
    ASSERT_TRUE(waitUntil([&fills] { return fills > 0; }, 10000));
    waitForEvents(50);
    EXPECT_EQ(fills, 1);  // one read of the folder for the whole set-up
    // Folders are shown whatever the filter; hidden files and odd names are shown as they are.
    EXPECT_EQ(names(list), (QStringList{"-lead.htm", ".hidden.htm", "a.htm", "loop", "sub", "x\ny.htm"}));
    EXPECT_EQ(tree.model()->data(tree.currentIndex()).toString(), QFileInfo(root).fileName());

    list.setFileMask(QStringLiteral("*.*"));
    EXPECT_TRUE(waitUntil([&list] { return names(list).contains(QStringLiteral("b.css")); }, 10000));
}

TEST_F(ShellViewsTest, TheTreeLeadsTheListUpAndDownAndRefusesWhatIsNoFolder) {
    ShellTree tree;
    ShellList list;
    tree.setShellList(&list);
    ASSERT_TRUE(tree.setSelectedPath(root + QStringLiteral("/sub/deeper")));
    EXPECT_EQ(list.folder(), root + QStringLiteral("/sub/deeper"));
    for (const QString& bad : {root + QStringLiteral("/a.htm"), root + QStringLiteral("/gone"), QString()})
        EXPECT_FALSE(tree.setSelectedPath(bad)) << bad.toStdString();
    EXPECT_EQ(tree.selectedPath(), root + QStringLiteral("/sub/deeper"));

    EXPECT_TRUE(tree.goUp());
    EXPECT_EQ(list.folder(), root + QStringLiteral("/sub"));
    // Through the link loop and back: each step is one folder, nothing follows the loop by itself.
    EXPECT_TRUE(tree.setSelectedPath(root + QStringLiteral("/loop/loop/loop")));
    EXPECT_TRUE(tree.goUp());
    EXPECT_EQ(tree.selectedPath(), root + QStringLiteral("/loop/loop"));
    ASSERT_TRUE(tree.setSelectedPath(QStringLiteral("/")));
    EXPECT_FALSE(tree.goUp());

    // A user's click in the tree moves the list too.
    ASSERT_TRUE(tree.setSelectedPath(root));
    const QModelIndex sub = tree.indexOfPath(root + QStringLiteral("/sub"));
    ASSERT_TRUE(sub.isValid());
    tree.setCurrentIndex(sub);
    EXPECT_EQ(tree.selectedPath(), root + QStringLiteral("/sub"));
    EXPECT_EQ(list.folder(), root + QStringLiteral("/sub"));
}

TEST_F(ShellViewsTest, TheTreeHasTwoRootsTheFileSystemAndTheHomeFolder) {
    // The home folder is the test's own, so the tree's second root is a folder whose contents are known.
    const QByteArray home = qgetenv("HOME");
    const QString homeFolder = root + QStringLiteral("/sub");
    qputenv("HOME", QFile::encodeName(homeFolder));
    struct HomeBack {
        QByteArray value;
        ~HomeBack() { qputenv("HOME", value); }
    } homeBack{home};

    ShellTree tree;
    QAbstractItemModel& model = *tree.model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "/");
    EXPECT_EQ(model.index(1, 0).data().toString(), homeFolder);
    const auto topOf = [](QModelIndex index) {
        while (index.parent().isValid()) index = index.parent();
        return index.row();
    };
    const auto pathOf = [&](const QModelIndex& index) {
        QStringList names;
        for (QModelIndex at = index; at.parent().isValid(); at = at.parent()) names.prepend(at.data().toString());
        return names.join(QLatin1Char('/'));
    };

    // A folder in the home folder sits under the home root; any other under "/".
    struct Case {
        QString path;
        int top;
        QString below;  ///< the names from the root down
    };
    const Case cases[] = {{homeFolder, 1, QString()},
                          {homeFolder + QStringLiteral("/deeper"), 1, QStringLiteral("deeper")},
                          {root, 0, root.mid(1)},
                          {QStringLiteral("/"), 0, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_TRUE(tree.setSelectedPath(c.path));
        const QModelIndex current = tree.currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(topOf(current), c.top);
        EXPECT_EQ(pathOf(current), c.below);
        EXPECT_EQ(tree.selectedPath(), c.path);
    }

    // Both roots open and fill on their own: the home root lists its folder's subfolder.
    const QModelIndex homeRoot = model.index(1, 0);
    tree.expand(homeRoot);
    if (model.canFetchMore(homeRoot)) model.fetchMore(homeRoot);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount(homeRoot) == 1; }, 10000));
    EXPECT_EQ(model.index(0, 0, homeRoot).data().toString(), "deeper");
    // A click on it selects that folder.
    tree.setCurrentIndex(model.index(0, 0, homeRoot));
    EXPECT_EQ(tree.selectedPath(), homeFolder + QStringLiteral("/deeper"));
}

TEST_F(ShellViewsTest, ADoubleClickedFolderOpensUnlessTheHandlerTookIt) {
    ShellTree tree;
    ShellList list;
    tree.setShellList(&list);
    ASSERT_TRUE(tree.setSelectedPath(root));
    ASSERT_TRUE(loaded(list));
    bool take = true;
    QObject::connect(&list, &ShellList::dblClickOpen, &list, [&take](bool& handled) { handled = take; });
    const QModelIndex sub = list.indexOfName(QStringLiteral("sub"));
    ASSERT_TRUE(sub.isValid());
    emit list.doubleClicked(sub);
    EXPECT_EQ(tree.selectedPath(), root);
    take = false;
    emit list.doubleClicked(sub);
    EXPECT_EQ(tree.selectedPath(), root + QStringLiteral("/sub"));
    EXPECT_EQ(list.folder(), root + QStringLiteral("/sub"));
}

TEST_F(ShellViewsTest, NothingDroppedIsTakenAndFilesCanBeDraggedOut) {
    ShellTree tree;
    ShellList list;
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&tree), static_cast<QAbstractItemView*>(&list)}) {
        EXPECT_FALSE(view->acceptDrops());
        EXPECT_FALSE(view->dragDropMode() == QAbstractItemView::DropOnly ||
                     view->dragDropMode() == QAbstractItemView::DragDrop ||
                     view->dragDropMode() == QAbstractItemView::InternalMove);
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    EXPECT_EQ(list.dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(list.dragEnabled());
}

TEST_F(ShellViewsTest, ANewFolderGetsAFreeNameAndIsOpenForEditing) {
    ShellList none;
    EXPECT_FALSE(none.createNewFolder(true));  // no folder shown

    ShellList list;
    list.setFolder(root);
    ASSERT_TRUE(loaded(list));
    ASSERT_TRUE(list.createNewFolder(false));
    ASSERT_TRUE(list.createNewFolder(true));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/New Folder")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/New Folder (2)")).isDir());
    EXPECT_TRUE(list.isEditingName());
    EXPECT_EQ(list.selectedPaths(), QStringList{root + QStringLiteral("/New Folder (2)")});
}

TEST_F(ShellViewsTest, RereadingShowsChangesAndKeepsColumnsSortAndFilter) {
    ShellList list;
    list.setFolder(root);
    list.setFileMask(QStringLiteral("*.css"));
    ASSERT_TRUE(loaded(list));
    list.setColumnWidth(1, 77);
    list.sortByColumn(1, Qt::DescendingOrder);
    touch(QStringLiteral("new.css"));  // behind the list's back: it does not watch the disk
    list.refresh();
    ASSERT_TRUE(loaded(list));
    EXPECT_TRUE(names(list).contains(QStringLiteral("new.css")));
    EXPECT_FALSE(names(list).contains(QStringLiteral("a.htm")));
    EXPECT_EQ(list.columnWidth(1), 77);
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Unwatched, a shown folder that went away is found out at the next reading: its parent is shown.
    list.setFolder(root + QStringLiteral("/sub/deeper"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/sub")).removeRecursively());
    list.refresh();
    EXPECT_EQ(list.folder(), root);
    ASSERT_TRUE(loaded(list));
    EXPECT_TRUE(names(list).contains(QStringLiteral("new.css")));
}

TEST_F(ShellViewsTest, AShownFolderDeletedWhileWatchedGivesWayToItsParent) {
    ShellTree tree;
    ShellList list;
    tree.setShellList(&list);
    tree.setDynamicRefresh(true);
    list.setDynamicRefresh(true);
    ASSERT_TRUE(tree.setSelectedPath(root + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(loaded(list));
    ASSERT_TRUE(QDir(root + QStringLiteral("/sub/deeper")).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return list.folder() == root + QStringLiteral("/sub"); }, 10000));
    EXPECT_EQ(tree.selectedPath(), root + QStringLiteral("/sub"));
}

TEST_F(ShellViewsTest, ASpecialFileInTheFolderIsListedWithoutReadingIt) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);
    ShellList list;
    list.setFolder(root);
    ASSERT_TRUE(loaded(list));
    EXPECT_TRUE(names(list).contains(QStringLiteral("pipe")));
}

}  // namespace
