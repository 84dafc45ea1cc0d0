// imagelist.h - ImageList, a numbered list of equally sized images that list views, trees, tab strips and
// toolbars share by index.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>

#include <QHash>
#include <QString>

#include <vector>

class ImageList : public QObject {
    Q_OBJECT

public:
    /// An empty list of images of width x height pixels.
    ImageList(int width, int height, QObject* parent = nullptr);

    int width() const noexcept { return size_.width(); }
    int height() const noexcept { return size_.height(); }
    QSize size() const noexcept { return size_; }
    int count() const noexcept { return static_cast<int>(images_.size()); }

    /// Appends an image, scaled to the list's size when it differs; returns its index.
    int add(const QPixmap& image);
    /// Appends a square of one colour (a stand-in where no artwork exists yet); returns its index.
    int addColor(const QColor& color);
    /// The image at index; a null pixmap for an index outside 0 .. count() - 1.
    QPixmap pixmap(int index) const;
    /// The image at index as an icon; a null icon outside.
    QIcon icon(int index) const;
    /// The index of the system's small icon for a file: the icon of its type for an existing file, the
    /// plain-text icon for an empty path or a file that is not there. Each type's icon is added once; -1 when
    /// the system has none.
    int systemFileIcon(const QString& path);
    /// The index of the system's small icon for a name of the given kind, found from the name's extension alone
    /// (no file is read): the folder icon for a folder, else the icon of the type the extension names, the
    /// plain-text icon when it names none. Each type's icon is added once; -1 when the system has none.
    int systemIconForName(const QString& name, bool folder);
    void clear();
    /// Takes a copy of other's images and its size (assigning the larger twin's images to the list in use).
    void assign(const ImageList& other);

signals:
    /// The images changed (added, cleared or assigned).
    void changed();

private:
    QSize size_;
    std::vector<QPixmap> images_;
    QHash<QString, int> systemIcons_;  ///< media type name -> index of its icon
};
