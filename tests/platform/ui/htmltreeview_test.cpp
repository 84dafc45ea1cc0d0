// htmltreeview_test.cpp - tests of the markup tree: images only from the tree's image list, nothing read from
// files or the network, and the markup kept per item.
#include "platform/ui/htmltreeview.h"

#include "platform/ui/imagelist.h"

#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tempfolder.h"

#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

// Checks that pictures in markup resolve only through idx: addresses into an ImageList, first by
// calling the lookup directly and then through a MarkupDocument that lays out real markup. The
// last test covers the tree built on top, which hands back each item's markup as it was given and
// applies one height to its rows.
TEST(HtmlTreeView, ImagesComeOnlyFromTheImageList) {
    // Two images make 0 and 1 the valid indexes, so idx:2 is the first one past the end.
    ImageList images(16, 16);
    images.addColor(Qt::red);
    images.addColor(Qt::blue);
    const struct {
        const char* url;
        bool found;
    } cases[] = {{"idx:1", true},        {"idx:0", true},         {"IDX:1", true},  {"idx:2", false},
                 {"idx:-1", false},      {"idx:1x", false},       {"idx:", false},  {"http://example.com/a.png", false},
                 {"file:///etc/a.png", false}, {"a.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The scheme matches in either case, but the rest must be a whole number in range: idx:1x
        // is refused, not read as 1.
        EXPECT_EQ(!MarkupDocument::imageFor(&images, QUrl(c.url)).isNull(), c.found);
    }
    EXPECT_TRUE(MarkupDocument::imageFor(nullptr, QUrl("idx:0")).isNull());
}

TEST(HtmlTreeView, ALocalImageFileIsNeverRead) {
    TempFolder folder;
    const QString path = QString::fromStdString((folder.path() / "big.png").string());
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::green);
    // Without the file on disk the width check below would pass for the wrong reason, so a failed
    // save ends the test.
    ASSERT_TRUE(big.save(path));

    ImageList images(16, 16);
    images.addColor(Qt::red);
    MarkupDocument document(&images);
    // The same file is named twice, as a file URL and as a bare path, to cover both ways of
    // reaching it.
    document.setHtml("<img src=\"" + QUrl::fromLocalFile(path).toString() + "\"><img src=\"" + path + "\">");
    EXPECT_LT(document.size().width(), 200);  // a loaded 400-pixel image would widen it
    document.setHtml("<b>x</b><img src=\"idx:0\">");
    EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl("idx:0")).value<QPixmap>().width(), 16);
    // The resource type counts as well as the address: the same idx:0 gives nothing when asked for
    // as a style sheet.
    EXPECT_FALSE(document.resource(QTextDocument::StyleSheetResource, QUrl("idx:0")).isValid());
}

TEST(HtmlTreeView, ItemsKeepTheirMarkupAndTheTreeItsTag) {
    HtmlTreeView tree;
    QTreeWidgetItem* top = tree.addItem(nullptr, "<b>Errors</b> <font color=\"#800000\">3</font>");
    QTreeWidgetItem* child = tree.addItem(top, "line 4: &lt;p&gt;");
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(top->childCount(), 1);
    // The entities come back undecoded, since this is the markup and not the displayed text.
    EXPECT_EQ(HtmlTreeView::itemMarkup(child), "line 4: &lt;p&gt;");
    EXPECT_EQ(HtmlTreeView::itemMarkup(nullptr), "");
    tree.setItemHeight(20);
    EXPECT_EQ(tree.itemDelegate()->sizeHint(QStyleOptionViewItem(), tree.indexFromItem(top)).height(), 20);
    tree.setTag(7);
    EXPECT_EQ(tree.tag(), 7);
}
