// htmltreeview.cpp - HtmlTreeView, its delegate and its document.
#include "platform/ui/htmltreeview.h"

#include "platform/ui/imagelist.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextOption>

#include <charconv>

// Keeps just the pointer to the image list. It may be null: imageFor then finds no image, and
// loadResource answers with its transparent pixel.
MarkupDocument::MarkupDocument(const ImageList* images, QObject* parent) : QTextDocument(parent), images_(images) {}

// Reads an image name of the form "idx:12": the scheme in either case, then a whole decimal number
// as the path, here 12.
QPixmap MarkupDocument::imageFor(const ImageList* images, const QUrl& name) {
    if (!images) return {};
    if (name.scheme().compare(QLatin1String("idx"), Qt::CaseInsensitive) != 0) return {};
    const std::string digits = name.path().toStdString();
    int index = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must use up the whole path: "idx:12a" stops at the "a" and gives a null pixmap,
    // as does an empty path.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return {};
    return images->pixmap(index);
}

QVariant MarkupDocument::loadResource(int type, const QUrl& name) {
    // The base class would read local files and ask its parent, and Qt's image handler reads the file named by
    // an image it is given no pixmap for: outside text must reach neither, so every image gets an answer.
    if (type != QTextDocument::ImageResource) return {};
    QPixmap image = imageFor(images_, name);
    if (image.isNull()) {
        image = QPixmap(1, 1);
        image.fill(Qt::transparent);
    }
    return image;
}

MarkupItemDelegate::MarkupItemDelegate(const ImageList* const& images, const int& itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), images_(images), itemHeight_(itemHeight) {}

namespace {

// Shared by paint and sizeHint, so that a row is measured with the same font, margin and wrapping
// it is drawn with.
void prepare(MarkupDocument& document, const QStyleOptionViewItem& option, const QString& markup) {
    document.setDefaultFont(option.font);
    document.setDocumentMargin(1);
    QTextOption textOption = document.defaultTextOption();
    textOption.setWrapMode(QTextOption::NoWrap);
    document.setDefaultTextOption(textOption);
    document.setHtml(markup);
}

}  // namespace

void MarkupItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString markup = opt.text;
    // The style draws the background, selection and icon; with the text left in, it would also
    // draw the raw markup beneath the document.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    MarkupDocument document(images_);
    prepare(document, opt, markup);
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = opt.state & QStyle::State_Selected;
    context.palette = opt.palette;
    // The layout draws text without a colour of its own in the Text role, so the selection's
    // colour has to be put there.
    context.palette.setColor(QPalette::Text, opt.palette.color(
        selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    painter->save();
    // Centres the document: a 16 pixel document in a 20 pixel rectangle starting at 40 gets top
    // 42. The clip then starts at 40 - 42 = -2 in the moved coordinates, which is the rectangle's
    // edge again.
    const int top = textRect.top() + (textRect.height() - static_cast<int>(document.size().height())) / 2;
    painter->translate(textRect.left(), top);
    painter->setClipRect(QRect(0, textRect.top() - top, textRect.width(), textRect.height()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize MarkupItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    MarkupDocument document(images_);
    prepare(document, opt, opt.text);
    // A fixed height wins over the markup's own; zero or less means each row is as high as its
    // document.
    const int height = itemHeight_ > 0 ? itemHeight_ : static_cast<int>(document.size().height());
    return QSize(static_cast<int>(document.idealWidth()) + 4, height);
}

HtmlTreeView::HtmlTreeView(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    // The delegate is handed references to the two fields that setImages and setItemHeight change
    // later without calling it.
    setItemDelegate(new MarkupItemDelegate(images_, itemHeight_, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void HtmlTreeView::setImages(const ImageList* images) {
    images_ = images;
    viewport()->update();
}

void HtmlTreeView::setItemHeight(int pixels) {
    itemHeight_ = pixels;
    // Uniform rows let Qt measure one row for all, which holds only under a fixed height.
    setUniformRowHeights(pixels > 0);
    doItemsLayout();
}

QTreeWidgetItem* HtmlTreeView::addItem(QTreeWidgetItem* parent, const QString& markup) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    // Column 0's text is the markup itself, which the delegate gets through initStyleOption and
    // itemMarkup returns.
    item->setText(0, markup);
    return item;
}

QString HtmlTreeView::itemMarkup(const QTreeWidgetItem* item) { return item ? item->text(0) : QString(); }
