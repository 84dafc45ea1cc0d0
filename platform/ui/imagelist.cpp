// imagelist.cpp - ImageList.
#include "platform/ui/imagelist.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

// Keeps pixmaps in a vector and hands them out by position, so an index stays good until clear or
// assign replaces the vector. Every addition passes through add, which fits the image to the
// list's size and emits changed. The two system icon lookups turn a path or name into a media type
// and share one cache from type name to index, so the cache is reset or copied together with the
// images.
ImageList::ImageList(int width, int height, QObject* parent) : QObject(parent), size_(width, height) {}

int ImageList::add(const QPixmap& image) {
    // Scaling keeps the proportions, so a 32x16 image in a 16x16 list is stored as 16x8. A null
    // image is stored as it is and still takes an index.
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

int ImageList::systemFileIcon(const QString& path) {
    const QMimeDatabase types;
    const QFileInfo file(path);
    const bool onDisk = !path.isEmpty() && file.isFile();
    const QMimeType type = onDisk ? types.mimeTypeForFile(file) : types.mimeTypeForName(QStringLiteral("text/plain"));
    if (const auto known = systemIcons_.constFind(type.name()); known != systemIcons_.constEnd()) return *known;
    const QFileIconProvider provider;
    const QIcon fallback = onDisk ? provider.icon(file) : provider.icon(QAbstractFileIconProvider::File);
    // The type's own theme icon is tried first, then the theme's generic one, then the icon
    // provider's.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    const QPixmap image = icon.isNull() ? QPixmap() : icon.pixmap(size_);
    const int index = image.isNull() ? -1 : add(image);
    // A -1 is remembered too, so a type without an icon is not looked up again until clear or
    // assign.
    systemIcons_.insert(type.name(), index);
    return index;
}

int ImageList::systemIconForName(const QString& name, bool folder) {
    const QMimeDatabase types;
    const QMimeType type = folder ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                  : types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (const auto known = systemIcons_.constFind(type.name()); known != systemIcons_.constEnd()) return *known;
    const QFileIconProvider provider;
    const QIcon fallback = provider.icon(folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
    const QPixmap image = icon.isNull() ? QPixmap() : icon.pixmap(size_);
    const int index = image.isNull() ? -1 : add(image);
    systemIcons_.insert(type.name(), index);
    return index;
}

void ImageList::clear() {
    images_.clear();
    systemIcons_.clear();
    emit changed();
}

void ImageList::assign(const ImageList& other) {
    if (&other == this) return;
    size_ = other.size_;
    images_ = other.images_;
    // The cached indices point into the images just copied; keeping the old ones would name the
    // wrong images.
    systemIcons_ = other.systemIcons_;
    emit changed();
}
