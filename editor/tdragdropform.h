// tdragdropform.h - TDragDropForm, the small window on which files dropped from the desktop are checked or
// processed without opening them in the editor.
//
// The window is frameless, stays on top (as far as the window manager allows) and has no taskbar entry; dragging
// its body moves it. A drop is taken in from the event loop after the drag has ended, so the program the files came
// from is not held up, and one drop at a time: the window refuses drops while one is processed. What it needs of the
// main window and the engine jobs it reaches through DragDropHost, which the main window gives it.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageList;
class QAction;
class QLabel;
class QMenu;

/// What the drop window asks of the main window; every call on the main thread.
class DragDropHost {
public:
    virtual ~DragDropHost() = default;
    /// Runs engine tool toolKind on the run-time state's tool input file with owner as the engine's window; the
    /// engine jobs' result (negative: failed).
    virtual int runToolOnDroppedFile(QWidget* owner, std::int32_t toolKind) = 0;
    /// Checks the run-time state's tool input file; the engine jobs' result (negative: failed).
    virtual int validateDroppedFile() = 0;
    /// Checks the last validated file again.
    virtual void revalidateLastDocument() = 0;
    /// The main window's commands of the Drag and Drop menu and the batch wizard.
    virtual void hideDropWindow() = 0;
    virtual void useToolOnDroppedFiles() = 0;
    virtual void useValidatorOnDroppedFiles() = 0;
    virtual void showBatchWizard() = 0;
    /// The main window's caption, and the progress of a drop in its caption and status bar.
    virtual QString mainCaption() = 0;
    virtual void setMainCaption(const QString& caption) = 0;
    virtual void showDropProgress(const QString& text) = 0;
    /// A drop ended: a tool may have rewritten an open document, so the changed-on-disk check runs.
    virtual void dropProcessed() = 0;
};

/// The program's icon in a frameless tool window; files dropped on it are processed by the default tool, the
/// validator, or both (prgconfigclass::kFlags40DropUsesTool, kFlags40DropValidates).
class TDragDropForm : public QWidget {
    Q_OBJECT

public:
    /// Makes the window the one drag-and-drop window (DragDropForm); caption "Zolvane Drag and Drop Window". Without
    /// a host the drop handling and the main window's items do nothing.
    explicit TDragDropForm(QWidget* owner = nullptr, std::unique_ptr<DragDropHost> host = nullptr);
    /// Clears DragDropForm when it points here.
    ~TDragDropForm() override;

    /// Processes dropped files one after another, as the drop handler does; names are whole local paths.
    void DropFiles(const std::vector<std::u16string>& names);
    /// Ticks the two action items and enables "&Revalidate Last Document" by the settings.
    void DragPopupMenuPopup();
    /// The images of the popup's items (owned by the window).
    const ImageList* popupImages() const noexcept { return DragDropMenu16ImageList; }
    /// The window's popup menu and its items, in order: Revalidate Last Document, Hide Window, Use Selected Tool,
    /// Use Validator, Drag and Drop Options, Validator Engine Options, Configuration Editor, Ruzoz Adurod.
    QMenu* popupMenu() const noexcept { return DragDropPopupMenu; }
    QAction* popupItem(int index) const;

    /// The pause between two validated files (milliseconds); tests replace it. By default the events go on
    /// meanwhile under a nested-wait guard, so no command, idle call or close runs inside it.
    std::function<void(int)> pauseBetweenFiles;
    /// True while a drop is processed.
    bool processing() const noexcept { return processing_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildPopupMenu();
    /// One step of a drop on the file name: false when processing ends here.
    bool reportFailure(const std::u16string& name, bool last, bool tool);

    std::unique_ptr<DragDropHost> host_;
    QLabel* ZolvaneIconImage = nullptr;
    QMenu* DragDropPopupMenu = nullptr;
    /// The popup items' 16-pixel images, one per item in item order.
    ImageList* DragDropMenu16ImageList = nullptr;
    std::vector<QAction*> items_;
    bool processing_ = false;
};

/// The drag-and-drop window; null while it does not exist.
extern TDragDropForm* DragDropForm;
