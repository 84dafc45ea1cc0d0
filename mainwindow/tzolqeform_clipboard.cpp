// tzolqeform_clipboard.cpp - TZOLQEForm: the clipboard monitor (an HTML document copied in another program opens
// in a new tab), the "clipboard has text" flag, and the mouse's back and forward buttons with the browser steps
// they post.
//
// QClipboard::dataChanged stands for the clipboard-viewer chain: on X11 it reports other programs' copies at any
// time; on Wayland only while a window of the program has the focus. The window messages of the original design
// are Qt's own events here (drops arrive as drop events; a posted message is a queued call).
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/addnewfiletabparmclass.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>


namespace {


constexpr std::u16string_view kDoctypeHtml = u"<!doctype html";

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

}  // namespace

/// Hands the mouse's back and forward buttons to the main window before any widget sees them.
class MouseButtonFilter : public QObject {
public:
    explicit MouseButtonFilter(TZOLQEForm& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || form_.Destroying) return QObject::eventFilter(watched, event);
        const auto* press = static_cast<QMouseEvent*>(event);
        const int button = press->button() == Qt::BackButton ? 1 : press->button() == Qt::ForwardButton ? 2 : 0;
        if (button == 0) return false;
        return form_.AppMessage(button, (press->modifiers() & Qt::ControlModifier) != 0);
    }

private:
    TZOLQEForm& form_;
};

namespace {

/// The monitor's attempts at a locked clipboard and the wait after each failed one.
constexpr int kClipboardAttempts = 3;
constexpr int kClipboardRetryMs = 100;

}  // namespace

void TZOLQEForm::connectClipboardAndMouse() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        ClipboardHasText = clipboard::hasText();
        connect(clipboard, &QClipboard::dataChanged, this, [this] {
            if (!Destroying) ClipboardHasText = clipboard::hasText();
        });
    }
    if (!ui->AppMessageFilter && qApp) {
        ui->AppMessageFilter = new MouseButtonFilter(*this);
        qApp->installEventFilter(ui->AppMessageFilter);
    }
}

bool TZOLQEForm::isClipboardHtmlDocument(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t' || text[start] == u'\n' ||
                                   text[start] == u'\f' || text[start] == u'\r'))
        ++start;
    if (start >= text.size() || text[start] != u'<') return false;
    // "<!DOCTYPE html" anywhere, ignoring case.
    for (std::size_t i = start; i + kDoctypeHtml.size() <= text.size(); ++i) {
        if (text[i] != u'<') continue;
        std::size_t k = 1;
        while (k < kDoctypeHtml.size() && asciiLower(text[i + k]) == kDoctypeHtml[k]) ++k;
        if (k == kDoctypeHtml.size()) return true;
    }
    return false;
}

void TZOLQEForm::ClipboardMonitor() {
    if (Destroying || programClosing() || !prg->editorConfig) return;
    const std::uint32_t options = prg->editorConfig->Flags40;
    if (!(options & prgconfigclass::kFlags40WatchClipboard)) return;
    // A copy made inside the program is ignored: only another program in front counts.
    const bool otherInFront =
        IdleStages.foregroundIsOther ? IdleStages.foregroundIsOther() : QGuiApplication::applicationState() != Qt::ApplicationActive;
    if (!otherInFront) return;
    showStatusMessage(u"Detected clipboard change.", 0);
    ClipboardRead read;
    for (int attempt = 1; attempt <= kClipboardAttempts; ++attempt) {
        read = clipboard::read();
        if (read.status != ClipboardRead::Locked) break;
        clipboard::wait(kClipboardRetryMs);
    }
    if (read.status != ClipboardRead::Text || !isClipboardHtmlDocument(read.text) || programClosing()) return;
    // The text becomes a new untitled document: nothing in it is opened, fetched or run.
    AddNewFileTabParmClass request(nullptr, 0);
    request.initialText = std::make_unique<StrStoreW>(std::u16string_view(read.text));
    request.codePage = -1;
    if (options & prgconfigclass::kFlags40ClipboardAutoValidate)
        request.validate = AddNewFileTabParmClass::kValidateAfterOpening;
    AddNewFileTab(request);
    if (programClosing() || !(options & prgconfigclass::kFlags40ClipboardSetFocus)) return;
    // A window manager may refuse to bring the window forward.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

TZOLQEForm::MouseStep TZOLQEForm::mouseStepFor(int button, bool ctrl, const MouseStepFacts& facts) {
    if (button == 1) {
        if (facts.focusInEditorsOrResults) return ctrl ? MouseStep::PreviousDocument : MouseStep::NextMessage;
        if (facts.focusInShell1 && facts.shell1Tree) return MouseStep::Shell1Up;
        if (facts.focusInShell2 && facts.shell2Tree) return MouseStep::Shell2Up;
        if (facts.browserOn) return MouseStep::BrowserBack;
    } else if (button == 2) {
        if (facts.focusInEditorsOrResults) return ctrl ? MouseStep::NextDocument : MouseStep::PreviousMessage;
        if (facts.browserOn) return MouseStep::BrowserForward;
    }
    return MouseStep::None;
}

bool TZOLQEForm::AppMessage(int button, bool ctrl) {
    if (Destroying || programClosing()) return false;
    MouseStepFacts facts;
    facts.focusInEditorsOrResults = isFocusInside(ui->LMDEditorsSheet) || isFocusInside(ui->ResultsPageControl);
    facts.focusInShell1 = isFocusInside(ui->Shell1DockablePanelSPX);
    facts.focusInShell2 = isFocusInside(ui->Shell2DockablePanelSPX);
    facts.shell1Tree = hasShellTree(1);
    facts.shell2Tree = hasShellTree(2);
    const interfaceclass* settings = prg->interfaceSettings;
    facts.browserOn = browserExists() && settings && (settings->Flags40 & interfaceclass::kFlags40WebBrowser);
    switch (mouseStepFor(button, ctrl, facts)) {
    case MouseStep::None:
        return false;
    case MouseStep::PreviousDocument:
        ViewPreviousDocumentClick(nullptr);
        break;
    case MouseStep::NextDocument:
        ViewNextDocumentClick(nullptr);
        break;
    case MouseStep::NextMessage:
        ViewNextMessageClick(nullptr);
        break;
    case MouseStep::PreviousMessage:
        ViewPreviousMessageClick(nullptr);
        break;
    case MouseStep::Shell1Up:
        shellTreeUp(1);
        break;
    case MouseStep::Shell2Up:
        shellTreeUp(2);
        break;
    case MouseStep::BrowserBack:
        postBrowserNavigate(0);
        break;
    case MouseStep::BrowserForward:
        postBrowserNavigate(1);
        break;
    }
    return true;
}

void TZOLQEForm::postBrowserNavigate(int direction) {
    // Runs after the mouse event has been dealt with.
    QMetaObject::invokeMethod(
        this, [this, direction] { browserNavigateMessage(direction); }, Qt::QueuedConnection);
}

void TZOLQEForm::browserNavigateMessage(int direction) {
    if (Destroying || programClosing()) return;
    if (direction == 0)
        WBBackBtnClick();
    else if (direction == 1)
        WBForwardBtnClick();
}
