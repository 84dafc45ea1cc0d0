// editoricons.cpp - the editor's item images: the icon theme's, else a drawn badge.
#include "mainwindow/editoricons.h"

#include "platform/ui/imagelist.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// Fills an image list with one square picture per editor command. For each index from 0 to kCount
// - 1, fillEditorIcons looks up a row of kEditorImages and adds the picture editorImage returns,
// or a transparent one when no row has that index. editorImage tries the icon theme and falls back
// to drawnImage, which paints the row's mark in white on a rounded badge. No state is kept between
// calls, and the list's own width decides the picture size.
struct EditorImage {
    int index;
    const char* themeName;
    unsigned color;    ///< ARGB of the drawn badge
    const char* mark;  ///< UTF-8 text drawn on it
};

// Rows are found by their index field, so their order is free; if two rows shared an index, the
// first would win. Rows may share a theme name: kRefresh and kReloadAll look alike with a theme
// that has "view-refresh" and differ in colour when drawn.
constexpr EditorImage kEditorImages[] = {
    {EditorIcon::kNew, "document-new", 0xFF3070C0, "+"},
    {EditorIcon::kOpen, "document-open", 0xFFC09020, "O"},
    {EditorIcon::kSave, "document-save", 0xFF2060A0, "S"},
    {EditorIcon::kSaveAll, "document-save-as", 0xFF2060A0, "A"},
    {EditorIcon::kRefresh, "view-refresh", 0xFF208040, "\u21BB"},
    {EditorIcon::kClose, "window-close", 0xFFA03030, "\u00D7"},
    {EditorIcon::kReloadAll, "view-refresh", 0xFF106030, "\u21BB"},
    {EditorIcon::kPrint, "document-print", 0xFF505050, "P"},
    {EditorIcon::kCut, "edit-cut", 0xFF606060, "\u2702"},
    {EditorIcon::kCopy, "edit-copy", 0xFF606060, "C"},
    {EditorIcon::kPaste, "edit-paste", 0xFF806020, "V"},
    {EditorIcon::kUndo, "edit-undo", 0xFF405080, "\u21B6"},
    {EditorIcon::kRedo, "edit-redo", 0xFF405080, "\u21B7"},
    {EditorIcon::kFind, "edit-find", 0xFF406080, "?"},
    {EditorIcon::kReplace, "edit-find-replace", 0xFF406080, "R"},
    {EditorIcon::kValidate, "emblem-default", 0xFF188030, "\u2713"},
    {EditorIcon::kGutter, "format-justify-left", 0xFF707070, "|"},
    {EditorIcon::kLineNumbers, "format-list-ordered", 0xFF707070, "1"},
    {EditorIcon::kSymbols, "format-text-direction-ltr", 0xFF707070, "\u00B6"},
    {EditorIcon::kWrap, "format-justify-fill", 0xFF707070, "\u21B5"},
    {EditorIcon::kHighlight, "format-text-bold", 0xFFC04040, "H"},
    {EditorIcon::kSplit, "view-split-left-right", 0xFF507090, "\u2016"},
    {EditorIcon::kStacked, "view-split-top-bottom", 0xFF507090, "="},
    {EditorIcon::kFullScreen, "view-fullscreen", 0xFF507090, "\u25A1"},
    {EditorIcon::kShell, "folder", 0xFFC09020, "F"},
    {EditorIcon::kBrowser, "applications-internet", 0xFF2080C0, "W"},
    {EditorIcon::kExternal, "document-send", 0xFF2080C0, "\u2197"},
    {EditorIcon::kIndent, "format-indent-more", 0xFF707070, "\u2192"},
    {EditorIcon::kUnindent, "format-indent-less", 0xFF707070, "\u2190"},
    {EditorIcon::kSpelling, "tools-check-spelling", 0xFF8040A0, "abc"},
    {EditorIcon::kTidy, "format-justify-center", 0xFF308070, "T"},
    {EditorIcon::kHelp, "help-contents", 0xFF1850B0, "?"},
    {EditorIcon::kOpenInEditor, "document-open", 0xFF3070C0, "E"},
    {EditorIcon::kBatchWizard, "system-run", 0xFF805020, "W"},
    {EditorIcon::kLinkCheck, "network-workgroup", 0xFF2080C0, "L"},
    {EditorIcon::kQuickHelp, "help-browser", 0xFF1850B0, "?"},
    {EditorIcon::kClearList, "edit-clear", 0xFFA03030, "\u00D7"},
    {EditorIcon::kEnableFlag, "list-add", 0xFF188030, "+"},
    {EditorIcon::kDisableFlag, "list-remove", 0xFFA03030, "\u2212"},
};

QPixmap drawnImage(const EditorImage& image, int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(image.color));
    // The half-pixel inset keeps the antialiased edge inside the picture. The corner radius grows
    // with the size: 3.2 at 16 pixels, 6.4 at 32.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 5.0, size / 5.0);
    QFont font = painter.font();
    font.setBold(true);
    const QString mark = QString::fromUtf8(image.mark);
    // Longer marks get smaller type so that they fit the badge. At size 16 one character gets 16 *
    // 3 / 4 = 12 pixels, and "abc" gets 16 * 2 / 4 - 16 / 6 = 6. The floor of 5 keeps the pixel
    // size positive for tiny lists.
    font.setPixelSize(std::max(5, size * (mark.size() > 1 ? 2 : 3) / 4 - (mark.size() > 2 ? size / 6 : 0)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
    return picture;
}

QPixmap editorImage(const EditorImage& image, int size) {
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(image.themeName));
    if (!themed.isNull()) {
        const QPixmap picture = themed.pixmap(size, size);
        // A theme may hold only smaller pictures than the size asked for, so the result is scaled
        // to fit.
        if (!picture.isNull()) return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return drawnImage(image, size);
}

}  // namespace

void fillEditorIcons(ImageList& list) {
    list.clear();
    const int size = list.width();
    QPixmap empty(size, size);
    empty.fill(Qt::transparent);
    for (int index = 0; index < EditorIcon::kCount; ++index) {
        const auto* found = std::find_if(std::begin(kEditorImages), std::end(kEditorImages),
                                         [index](const EditorImage& image) { return image.index == index; });
        // One add per index, found or not, keeps picture n at position n; skipping a gap such as
        // 33 would shift the later images.
        list.add(found != std::end(kEditorImages) ? editorImage(*found, size) : empty);
    }
}
