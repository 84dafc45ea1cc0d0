// widgethelpers_test.cpp - tests of the window helpers against the offscreen desktop: keeping windows on it,
// sizes, file-dialog paths, focus and tree lookups.
#include "platform/ui/widgethelpers.h"

#include "core/strstorew.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>

TEST(WidgetHelpers, WindowsAreKeptOnTheDesktop) {
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    const WindowRect d = desktopRect();
    // The right edge is exclusive, unlike QRect::right(): a screen starting at 0 and 800 wide
    // gives 800 here, while QRect::right() gives 799.
    EXPECT_EQ(d.left, screen.left());
    EXPECT_EQ(d.right, screen.left() + screen.width());

    QWidget form;
    // Off the desktop on two sides. With a bottom of 800 the top starts at 790, and a form 200
    // high must move up to 600; the left edge moves in from -40. The size must not change.
    form.setGeometry(-40, d.bottom - 10, 300, 200);
    keepFormOnScreen(&form);
    EXPECT_EQ(form.geometry(), QRect(d.left, d.bottom - 200, 300, 200));
    // A null form is accepted and ignored.
    keepFormOnScreen(nullptr);

    const int width = 250;
    setFormBoundsOnScreen(&form, nullptr, nullptr, &width, nullptr);  // the rest from the form
    EXPECT_EQ(form.geometry(), QRect(d.left, d.bottom - 200, 250, 200));

    int w = 0;
    int h = 0;
    getDefaultDialogSize(w, h);
    int wantW = 0;
    int wantH = 0;
    // The short overload must equal the long one fed with the desktop's size. Comparing the two,
    // instead of fixed numbers, keeps the test independent of the screen.
    getDefaultDialogSize(d.right - d.left, d.bottom - d.top, wantW, wantH);
    EXPECT_EQ(w, wantW);
    EXPECT_EQ(h, wantH);
    EXPECT_EQ(scaleForDpi(10), scaleForDpi(10, getScreenDpi()));
}

TEST(WidgetHelpers, FileDialogPath) {
    // Folders are compared as text below, so symbolic links and the trailing slash of the
    // temporary folder have to be resolved first.
    const std::string folder = std::filesystem::canonical(testing::TempDir()).string();
    const std::u16string path = utf8ToUtf16(folder + "/page.htm");
    QFileDialog open;
    // The name field looked up below belongs to Qt's own dialog; a native one would not have that
    // child widget.
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    const auto nameField = [&](QFileDialog& d) { return fromQString(d.findChild<QLineEdit*>("fileNameEdit")->text()); };

    setFileDialogPath(&open, path.c_str(), 0);
    EXPECT_EQ(QDir(open.directory()).absolutePath().toStdString(), folder);
    EXPECT_EQ(nameField(open), u"page.htm");

    const std::u16string list = path + u";" + utf8ToUtf16(folder) + u"/other.htm";
    // With the flag, the text before the semicolon is taken as the path, so page.htm wins over
    // other.htm.
    setFileDialogPath(&open, list.c_str(), kFileDialogFirstOfList);
    EXPECT_EQ(nameField(open), u"page.htm");

    // The joined string is a temporary that lives until the end of this statement, long enough for
    // the call to read it.
    setFileDialogPath(&open, (utf8ToUtf16(folder) + u"/kept.htm").c_str(), kFileDialogFolderOnly);
    EXPECT_EQ(nameField(open), u"page.htm");  // the name stays

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    // Unsplit, the list counts as one path, and the name is what follows its last slash:
    // "/tmp/page.htm;/tmp/other.htm" gives other.htm.
    setFileDialogPath(&save, list.c_str(), kFileDialogFirstOfList);  // only open dialogs split the list
    EXPECT_EQ(nameField(save), u"other.htm");

    // An empty path clears the name field rather than leaving the old name in it.
    setFileDialogPath(&open, u"", 0);
    EXPECT_EQ(nameField(open), u"");
    setFileDialogPath(nullptr, path.c_str(), 0);
}

TEST(WidgetHelpers, FocusOnlyWhereItCanGo) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    auto* hidden = new QLineEdit(&window);
    // Has no parent, so neither the window nor the layout frees it; the test deletes it at the
    // end.
    auto* outside = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(disabled);
    layout->addWidget(hidden);
    disabled->setEnabled(false);
    hidden->hide();
    // Qt reports a focus widget only for the active window, so the checks below mean nothing
    // unless activation worked.
    ASSERT_TRUE(showActive(window));

    safeSetFocus(first);
    EXPECT_EQ(QApplication::focusWidget(), first);
    safeSetFocus(disabled);
    safeSetFocus(hidden);
    safeSetFocus(outside);  // not visible
    safeSetFocus(nullptr);
    // None of the four refused calls may take the focus away from where it was.
    EXPECT_EQ(QApplication::focusWidget(), first);

    // A widget counts as containing the focus when it has it itself or when a descendant does; a
    // sibling does not.
    EXPECT_TRUE(isFocusInside(&window));
    EXPECT_TRUE(isFocusInside(first));
    EXPECT_FALSE(isFocusInside(disabled));
    EXPECT_FALSE(isFocusInside(nullptr));
    delete outside;
}

TEST(WidgetHelpers, TreeLookupsByText) {
    QTreeWidget tree;
    auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Alpha")});
    auto* b = new QTreeWidgetItem(a, QStringList{QStringLiteral("beta")});
    auto* c = new QTreeWidgetItem(b, QStringList{QStringLiteral("Gamma \u00e9")});
    auto* d = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Beta")});

    // The search goes depth first and ignores case: Alpha, beta, Gamma, Beta. The nested "beta"
    // therefore comes before the top-level "Beta", which a search level by level would return.
    EXPECT_EQ(findTreeNodeByText(&tree, u"BETA"), b);  // the first in tree order
    // Ignoring case must also work outside ASCII, here for the accented letter.
    EXPECT_EQ(findTreeNodeByText(&tree, u"gamma \u00c9"), c);
    EXPECT_EQ(findTreeNodeByText(&tree, u"Delta"), nullptr);
    QTreeWidget empty;
    EXPECT_EQ(findTreeNodeByText(&empty, u"Alpha"), nullptr);

    StrStoreW path;
    getTreeNodePath(path, c);
    EXPECT_EQ(path.toU16String(), u"Alpha > beta > Gamma \u00e9");
    // A null node empties the store, so the path written before does not linger.
    getTreeNodePath(path, nullptr);
    EXPECT_TRUE(path.isEmpty());

    selectTreeNodeByText(&tree, u"GAMMA \u00e9");
    EXPECT_EQ(tree.currentItem(), c);
    // Selecting a nested node opens its ancestors, or the selection would stay out of sight.
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());

    // Deleting Alpha frees beta and Gamma as well, so a, b and c dangle from here on and only d
    // may be used.
    EXPECT_TRUE(deleteTreeNodeByText(&tree, u"alpha"));  // with its children
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0), d);
    EXPECT_FALSE(deleteTreeNodeByText(&tree, u"gamma \u00e9"));
}

TEST(WidgetHelpers, ShowFormNoActivate) {
    QWidget form;
    showFormNoActivate(&form);
    EXPECT_TRUE(form.isVisible());
    // Left set, the attribute would keep later ordinary show() calls from activating the window.
    EXPECT_FALSE(form.testAttribute(Qt::WA_ShowWithoutActivating));  // only for this showing
}
