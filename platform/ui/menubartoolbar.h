// menubartoolbar.h - MenuBarToolBar, a toolbar in menu-bar style: a label, a row of drop-down menus and a close
// button of its own.
//
// The label shows the bar's caption, or a text given for a while (a hint of the entry under the pointer). The
// close button only asks: closeRequested is emitted and the owner decides. A bar may hide itself while it floats
// and the application is inactive, and show again when the application is active.
#pragma once

#include <QString>
#include <QToolBar>

class QLabel;
class QMenuBar;
class QToolButton;

class MenuBarToolBar : public QToolBar {
    Q_OBJECT

public:
    /// Longest text the label lays out; what does not fit its width is cut with an ellipsis.
    static constexpr int kLabelMaxCharacters = 256;
    /// The label is at least this many average characters wide.
    static constexpr int kLabelMinCharacters = 28;

    explicit MenuBarToolBar(const QString& caption, QWidget* parent = nullptr);
    ~MenuBarToolBar() override;

    /// The row of drop-down menus.
    QMenuBar* menus() const noexcept { return menus_; }
    QToolButton* closeButton() const noexcept { return close_; }

    /// The caption: the window title while floating and what the label shows by default.
    void setCaption(const QString& caption);
    const QString& caption() const noexcept { return caption_; }
    /// The label shows text (plain text on one line, cut to its width) until showCaption.
    void showText(const QString& text);
    void showCaption() { showText(caption_); }
    /// The text the label was last given, uncut.
    const QString& shownText() const noexcept { return shown_; }

    /// While floating, the bar hides while the application is inactive.
    void setHideWhenInactive(bool on) { hideWhenInactive_ = on; }
    bool hideWhenInactive() const noexcept { return hideWhenInactive_; }
    /// The bar hid itself because the application went inactive; it shows again on its own.
    bool hiddenWhileInactive() const noexcept { return hiddenWhileInactive_; }

    /// Removes every drop-down, deleting the menus the bar owns.
    void clearMenus();

signals:
    /// The close button was pressed.
    void closeRequested();

private:
    void applicationStateChanged(Qt::ApplicationState state);

    QLabel* label_ = nullptr;
    QMenuBar* menus_ = nullptr;
    QToolButton* close_ = nullptr;
    QString caption_;
    QString shown_;
    bool hideWhenInactive_ = false;
    bool hiddenWhileInactive_ = false;
};
