// htmltreeview.h - HtmlTreeView, a tree whose item texts are in the system's small markup: <b>, <i>, <u>,
// <font color="...">, <br> and <img src="idx:N"> naming image N of the tree's own image list.
//
// Item texts are markup, so callers escape outside text (documents, messages, paths) before they put it in.
// Images come only from the image list: every other image source (remote or local) is refused and never read.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>

#include <cstdint>

class ImageList;

/// A text document that draws images only from an image list ("idx:N") and loads nothing else.
class MarkupDocument : public QTextDocument {
    Q_OBJECT

public:
    explicit MarkupDocument(const ImageList* images, QObject* parent = nullptr);
    /// Image N of the list for the name "idx:N"; a null pixmap for every other name or no list.
    static QPixmap imageFor(const ImageList* images, const QUrl& name);

protected:
    /// Images: imageFor, else a blank pixel (a null answer would make the layout read the file itself).
    /// Every other resource: none.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QPointer<const ImageList> images_;
};

/// Paints an item's text (column 0 display text) as markup.
class MarkupItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    MarkupItemDelegate(const ImageList* const& images, const int& itemHeight, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ImageList* const& images_;
    const int& itemHeight_;
};

class HtmlTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit HtmlTreeView(QWidget* parent = nullptr);

    /// The images that "idx:N" names (borrowed; null: none, the images are left out).
    void setImages(const ImageList* images);
    const ImageList* images() const noexcept { return images_; }
    /// Every row's height in pixels; 0 or less: the text's own height.
    void setItemHeight(int pixels);
    int itemHeight() const noexcept { return itemHeight_; }

    /// Appends an item with markup text under parent (null: at the top level); the tree owns it.
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& markup);
    /// The markup of an item; empty for null.
    static QString itemMarkup(const QTreeWidgetItem* item);

    /// An integer the owner keeps with the tree (the results trees keep the document they show).
    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

private:
    const ImageList* images_ = nullptr;
    int itemHeight_ = 0;
    std::intptr_t tag_ = 0;
};
