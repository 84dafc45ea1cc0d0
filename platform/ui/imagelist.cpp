// imagelist.cpp - ImageList.
#include "platform/ui/imagelist.h"

ImageList::ImageList(int width, int height, QObject* parent) : QObject(parent), size_(width, height) {}

int ImageList::add(const QPixmap& image) {
    images_.push_back(image.size() == size_ || image.isNull()
                          ? image
                          : image.scaled(size_, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    emit changed();
    return count() - 1;
}

int ImageList::addColor(const QColor& color) {
    QPixmap square(size_);
    square.fill(color);
    return add(square);
}

QPixmap ImageList::pixmap(int index) const {
    if (index < 0 || index >= count()) return {};
    return images_[static_cast<std::size_t>(index)];
}

QIcon ImageList::icon(int index) const {
    const QPixmap image = pixmap(index);
    return image.isNull() ? QIcon() : QIcon(image);
}

void ImageList::clear() {
    images_.clear();
    emit changed();
}

void ImageList::assign(const ImageList& other) {
    if (&other == this) return;
    size_ = other.size_;
    images_ = other.images_;
    emit changed();
}
