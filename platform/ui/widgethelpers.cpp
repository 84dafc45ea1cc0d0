// widgethelpers.cpp - window, display and focus helpers shared by the windows.
#include "platform/ui/widgethelpers.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/zolapplication.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

/// Case-folded copy with the system's upper-case table, so the lookups agree with the rest of the system.
std::u16string upperCased(std::u16string_view text) {
    // Folds one UTF-16 unit at a time, so the copy keeps the length of the text.
    std::u16string out(text);
    for (char16_t& c : out) c = char16ToUpper(c);
    return out;
}

}  // namespace

WindowRect desktopRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect r = screen->virtualGeometry();
    // right and bottom lie one past the last pixel. QRect::right() would give 1919 for left 0 and
    // width 1920, where this gives 1920. The virtual geometry spans all screens of the desktop, so
    // left and top can be negative.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool fitRectToDesktop(int& left, int& top, int& width, int& height) {
    const int oldLeft = left;
    const int oldTop = top;
    boundWindowPlace(left, top, width, height);
    // Five arguments select the other overload, so this is no recursion. Its result says nothing
    // of what boundWindowPlace did before it, hence the comparison with the old left and top.
    const bool moved = fitRectToDesktop(desktopRect(), left, top, width, height);
    return moved || left != oldLeft || top != oldTop;
}

void keepFormOnScreen(QWidget* form) {
    if (!form) return;
    const QRect g = form->geometry();
    int left = g.x();
    int top = g.y();
    int width = g.width();
    int height = g.height();
    if (fitRectToDesktop(left, top, width, height)) form->setGeometry(left, top, width, height);
}

// A null pointer keeps the form's present value: with only left given, top, width and height come
// from its geometry. The fitted result is applied in one step, so the form is not first placed at
// the unfitted position.
void setFormBoundsOnScreen(QWidget* form, const int* left, const int* top, const int* width, const int* height) {
    if (!form) return;
    const QRect g = form->geometry();
    int l = left ? *left : g.x();
    int t = top ? *top : g.y();
    int w = width ? *width : g.width();
    int h = height ? *height : g.height();
    fitRectToDesktop(l, t, w, h);
    form->setGeometry(l, t, w, h);
}

void showFormNoActivate(QWidget* form) {
    if (!form) return;
    const bool had = form->testAttribute(Qt::WA_ShowWithoutActivating);
    // Qt reads this attribute while showing the window, so it must be set before show(). Putting
    // the old value back leaves later calls of show() as the form had them.
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->show();
    form->setAttribute(Qt::WA_ShowWithoutActivating, had);
}

void getDefaultDialogSize(int& width, int& height) {
    const WindowRect desktop = desktopRect();
    getDefaultDialogSize(desktop.right - desktop.left, desktop.bottom - desktop.top, width, height);
}

int getScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounded rather than cut off, so a reading just below a whole number, such as 95.9, counts as
    // 96. Without a screen the design value makes isScreenDpiNot96() and isScreenDpiAbove96()
    // false.
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : kDesignDpi;
}

bool isScreenDpiNot96() { return getScreenDpi() != kDesignDpi; }
bool isScreenDpiAbove96() { return getScreenDpi() > kDesignDpi; }
bool isScreenDpiAbove167() { return getScreenDpi() > kLargeImagesDpi; }

int scaleForDpi(int value) { return scaleForDpi(value, getScreenDpi()); }

void scaleToolbarMargins(QToolBar* toolbar) {
    const int dpi = getScreenDpi();
    if (!toolbar || dpi == kDesignDpi) return;
    const bool vertical = toolbar->orientation() == Qt::Vertical;
    for (QToolButton* button : toolbar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // Only plain QToolButtons are touched. Subclasses are passed over, among them the
        // extension button that QToolBar makes for itself.
        if (button->metaObject() != &QToolButton::staticMetaObject) continue;
        const bool hasCaption = button->toolButtonStyle() != Qt::ToolButtonIconOnly && !button->text().isEmpty();
        const int margin = toolbarItemMargin(vertical, hasCaption, dpi);
        button->setContentsMargins(margin, margin, margin, margin);
    }
}

void setFileDialogPath(QFileDialog* dialog, const char16_t* path, std::uint32_t flags) {
    if (!dialog) return;
    StrStoreW full(path);
    // Must come before the search for the last slash, which would otherwise be found in the last
    // path of the list. When saving, a ";" stays part of the name.
    if ((flags & kFileDialogFirstOfList) && dialog->acceptMode() == QFileDialog::AcceptOpen) full.truncateAtChar(u';');
    // Local paths here have "/" as their only separator (":" is an ordinary character of a file name).
    const int slash = full.findLastChar(u'/');
    StrStoreW name;
    StrStoreW folder;
    if (slash < 0) {
        name = full;
    } else {
        full.getSubString(name, slash + 1, -1);
        // "/a.txt" has its slash at 0, so slash - 1 would be -1, the value used above to take the
        // rest of the text. The root is therefore set directly. For "/home/me/a.txt" the slash is
        // at 8, the name "a.txt" and the folder "/home/me".
        if (slash == 0) {
            folder.setString(u"/");
        } else {
            full.getSubString(folder, 0, slash - 1);
        }
    }
    // With kFileDialogFolderOnly the name in the dialog is left alone, and just the directory
    // below is set.
    if ((flags & kFileDialogFolderOnly) == 0) {
        if (!name.isEmpty()) {
            dialog->selectFile(toQString(name));
        } else if (auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            // selectFile ignores an empty name; Qt's own dialog keeps the name in this field.
            nameEdit->clear();
        }
    }
    dialog->setDirectory(toQString(folder));
}

void setFileDialogFilter(QFileDialog* dialog, const char16_t* filterText, std::int32_t filterIndex) {
    if (!dialog) return;
    const QStringList parts = QString::fromUtf16(filterText ? filterText : u"").split(QLatin1Char('|'));
    QStringList filters;
    // Takes label and pattern in pairs; a last label without a pattern is dropped.
    // "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        // Qt reads the patterns from the parentheses, so any the label already has are cut off
        // before the new ones are added.
        if (const qsizetype open = label.indexOf(QLatin1Char('(')); open >= 0) label.truncate(open);
        QStringList patterns = parts[i + 1].split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // Qt takes the dot literally, so "*.*" would hide files without an extension.
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        }
        filters << label.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    dialog->setNameFilters(filters);
    // The index counts from 1: with the two filters above, 2 selects "All (*)". Zero or a number
    // past the end selects nothing here.
    if (filterIndex >= 1 && filterIndex <= filters.size()) dialog->selectNameFilter(filters[filterIndex - 1]);
}

void safeSetFocus(QWidget* control) {
    const ZolApplication* app = ZolApplication::instance();
    if (!control || (app && app->isTerminating()) || QCoreApplication::closingDown()) return;
    // Qt would remember a focus request for a hidden widget and grant it once shown; this check
    // drops the request instead.
    if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) return;
    try {
        control->setFocus();
    } catch (const std::exception&) {
        // Focus is a nicety: a failure during the change leaves the focus where it was.
    }
}

void keepShortcutWhenDisabled(QWidget* window, QAction* action, std::function<void()> whenDisabled) {
    if (!window || !action) return;
    // The shortcut map passes over disabled actions, so a stand-in with the same key takes it while the action
    // is disabled; only one of the two is ever enabled, so the key is never ambiguous.
    auto* standIn = new QAction(action);
    standIn->setShortcut(action->shortcut());
    standIn->setShortcutContext(action->shortcutContext());
    standIn->setEnabled(!action->isEnabled());
    window->addAction(standIn);
    QObject::connect(action, &QAction::enabledChanged, standIn,
                     [standIn](bool enabled) { standIn->setEnabled(!enabled); });
    QObject::connect(action, &QAction::changed, standIn, [standIn, action] {
        // QAction signals changed for other properties too, such as its text, so the key is set
        // again only when it differs.
        if (standIn->shortcut() != action->shortcut()) standIn->setShortcut(action->shortcut());
    });
    QObject::connect(standIn, &QAction::triggered, standIn, [call = std::move(whenDisabled)] {
        if (call) call();
    });
}

bool isFocusInside(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return control && focus && control->isAncestorOf(focus);
}

QTreeWidgetItem* findTreeNodeByText(const QTreeWidget* tree, const char16_t* text) {
    if (!tree) return nullptr;
    const std::u16string wanted = upperCased(text ? std::u16string_view(text) : std::u16string_view());
    // Goes through the tree from top to bottom, children after their parent, and the first match
    // wins if a text occurs twice. A null text is looked up as an empty one. The iterator needs a
    // non-const tree, but nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        if (upperCased(fromQString((*it)->text(0))) == wanted) return *it;
    }
    return nullptr;
}

bool deleteTreeNodeByText(QTreeWidget* tree, const char16_t* text) {
    QTreeWidgetItem* item = findTreeNodeByText(tree, text);
    if (!item) return false;
    delete item;  // QTreeWidgetItem's destructor takes it out of its tree
    return true;
}

void selectTreeNodeByText(QTreeWidget* tree, const char16_t* text) {
    QTreeWidgetItem* item = findTreeNodeByText(tree, text);
    if (!item) return;
    // Opens every ancestor first, so the item has a visible row to scroll to.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
    tree->scrollToItem(item);
    tree->setCurrentItem(item);
}

void getTreeNodePath(StrStoreW& out, const QTreeWidgetItem* node) {
    out.setString(nullptr);
    if (!node) return;
    // Collected from the node up to its top-level item, then read backwards. A leaf C under B
    // under A gives "A > B > C", with no separator after the node itself.
    std::vector<const QTreeWidgetItem*> chain;
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) chain.push_back(n);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::u16string text = fromQString((*it)->text(0));
        out.append(text.c_str(), static_cast<int>(text.size()));
        if (*it != node) out.append(u" > ");
    }
}

bool selectTreeNodeByPath(QTreeWidget* tree, std::u16string_view path) {
    if (!tree) return false;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        StrStoreW nodePath;
        getTreeNodePath(nodePath, *it);
        // Compares whole paths built by getTreeNodePath instead of splitting the given one, so a
        // text that itself contains " > " still matches. Unlike findTreeNodeByText, case matters.
        if (nodePath.view() == path) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

QLabel* makePageBand(QWidget* owner) {
    auto* band = new QLabel(owner);
    band->setTextFormat(Qt::PlainText);
    // A label does not fill its background by itself, so without this the highlight colour would
    // not show behind the text.
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Highlight);
    band->setForegroundRole(QPalette::HighlightedText);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    return band;
}

namespace {
std::optional<bool>& forcedShift() {
    // One value shared by isShiftDown and forceShiftDown, empty until a state is forced.
    static std::optional<bool> forced;
    return forced;
}
}  // namespace

bool isShiftDown() {
    // Tests whether a state is forced, not which one, so a forced false also overrides a key that
    // is held down. An empty optional given to forceShiftDown returns to the real keyboard.
    if (forcedShift()) return *forcedShift();
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

void forceShiftDown(std::optional<bool> down) { forcedShift() = down; }
