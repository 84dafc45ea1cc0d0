// tkxtipform.cpp - TKXTipForm, the start-up tips and one-time notes window, and the place it keeps in the settings.
#include "editor/tkxtipform.h"

#include "core/strstoreexw.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/volatileclass.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// The word "TIPS" turned 90 degrees, read from bottom to top.
class VerticalLabel : public QWidget {
public:
    explicit VerticalLabel(QWidget* parent) : QWidget(parent) {
        QFont big(QStringLiteral("Verdana"));
        big.setPointSize(24);
        setFont(big);
        setFixedWidth(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.translate(width() - 6, height() - 8);
        painter.rotate(-90);
        painter.drawText(0, 0, QStringLiteral("TIPS"));
    }
};

QPointer<TKXTipForm>& oneTimeTip() {
    static QPointer<TKXTipForm> open;
    return open;
}

/// Whether view shows one of the program's documents (their edit documents carry their document's tag): the
/// editors of dialogs and of the batch window show documents of their own.
bool showsADocument(const EditView& view) {
    const EditDocument* document = view.editDocument();
    return document && document->tag != 0;
}

/// While a tip is on screen the user answers it first: a key aimed at a document editor behind it (the focus went
/// back to the page, or the window system never gave it to the tip) goes no further, not even to a menu command,
/// and the tip comes forward with the focus, so that the next Enter or Escape closes it. A minimised tip is not on
/// screen and holds no keys; a modal window other than the tip has the keys to itself (the tip cannot come
/// forward over it), and the editors of other windows are never held.
class TipKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
            type != QEvent::InputMethod)
            return false;
        const auto* view = qobject_cast<EditView*>(watched);
        if (!view || !showsADocument(*view)) return false;
        TKXTipForm* tip = tipOnScreen();
        if (!tip) return false;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != tip) return false;
        event->accept();  // an accepted shortcut override: no shortcut runs, and the key press comes here too
        if (type == QEvent::KeyPress) tip->showAndFocus();
        return true;
    }
};

/// One guard for the application's life, made with the first tip window.
void installTipKeyGuard() {
    static QPointer<TipKeyGuard> guard;
    QCoreApplication* app = QCoreApplication::instance();
    if (guard || !app) return;
    guard = new TipKeyGuard(app);
    app->installEventFilter(guard);
}

/// The pieces of text between CR, LF, CR LF or LF CR.
std::vector<std::u16string_view> splitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.push_back(text.substr(start, i - start));
        const char16_t other = c == u'\r' ? u'\n' : u'\r';
        if (i + 1 < text.size() && text[i + 1] == other) ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

/// A menu path in quotes or parentheses ("'Options->Beginner Mode'", "(Help->Getting Started)") as the box shows
/// it: a word joiner after the "-" of its "->" and no-break spaces for its blanks, so a line never wraps inside
/// it. A path longer than kLongestJoinedPath keeps its blanks.
std::u16string joinMenuPaths(std::u16string line) {
    constexpr std::size_t kLongestJoinedPath = 48;
    constexpr auto npos = std::u16string::npos;
    for (std::size_t arrow = line.find(u"->"); arrow != npos; arrow = line.find(u"->", arrow + 3)) {
        const std::size_t open = line.find_last_of(u"('", arrow);
        const std::size_t close = line.find_first_of(u")'", arrow);
        const bool enclosed = open != npos && close != npos && close - open <= kLongestJoinedPath &&
                              line.find(u')', open) > arrow;
        if (enclosed)
            for (std::size_t i = open; i < close; ++i)
                if (line[i] == u' ') line[i] = u'\u00A0';
        line.insert(arrow + 1, 1, u'\u2060');
    }
    return line;
}

// The start-up tips, in order. Paragraphs are separated by two line feeds.
constexpr const char16_t* kStartupTips[] = {
    u"Document tabs can be re-ordered. Just drag and drop them with the mouse.\n\n"
    u"Document tabs can also be closed by middle-clicking on them.",

    u"You can add file associations to open and validate files more easily from applications like Windows "
    u"Explorer.\n\nTo do this, go to Options->Editor Options and the 'Files->File Associations' page and add the "
    u"file associations.",

    u"The Message Window (View->Windows->Message) contains the full text of the currently selected validator "
    u"message.\n\nThe Message Window can be undocked as well as moved and docked somewhere else.\n\n"
    u"One good docked location is between the editor and Results Window. Another good docked location is in the "
    u"lower right corner (the default).",

    u"In the editor, press Ctrl+M to jump to the matching tag. For example, pressing Ctrl+M when the cursor is in a "
    u"\"table\" start tag will move the cursor to the corresponding end tag.",

    u"In the editor, press Shift+Ctrl+# (# is a number 0-9) to set a bookmark and Ctrl+# to go to a bookmark. This "
    u"is a very useful and time-saving feature.",

    u"Save time with keyboard shortcuts.\n\nPress F6 to validate the current document.\n\n"
    u"Press Alt+F6 to validate all open documents.",

    u"The 'Quick Lowercase Tags' tool in the Tools menu can quickly convert all tags and attributes to lowercase."
    u"\n\nThe 'Quick Quote Attribute Values' tool can make sure that all attribute values are enclosed in single or "
    u"double quotation marks.",

    u"Zolvane is highly configurable. There are many options in 'Options->Validator Engine Options' that you can "
    u"change to customize the validation to your liking.\n\n"
    u"For advanced customization, you can also write your own user functions in the validator's own scripting "
    u"language.",

    u"Validator messages that you don't want to see can be disabled. Even a message's type can be changed, like "
    u"from an error to a warning. Just right-click on a validator message in the Results Window to see the "
    u"options.\n\nSee the documentation for more information about disabling messages that you don't want to see."
    u"\n\nNOTE: These options are not available for every message.",

    u"Press Ctrl+G to quickly go to a specific line and character location.",

    u"You can copy the validator messages to the clipboard and then paste them into another program. Simply "
    u"right-click in the Results Window and choose 'Copy Messages to Clipboard'.\n\n"
    u"Using this feature, you can paste the messages into an email and share the validation results with someone.",

    u"Automatically pretty print and fix HTML with the Pretty Print/Fix HTML Tool. This tool can fix a wide range "
    u"of problems (but not all problems can be automatically fixed).\n\n"
    u"The Pretty Print/Fix HTML Tool can also convert documents to and from HTML and XHTML.",

    u"The 'Line' tab in the Results Window shows you all the validator messages for the line that the cursor is on. "
    u"This is useful when you want to see all the validator messages for a specific line.",

    u"Use the integrated web browser to browse a website while checking the source HTML. This is a great way to "
    u"check the HTML output of dynamic web pages such as those made by ASP or PHP scripts.",

    u"The editor supports block mode text selection. To use, hold down the Alt key while selecting text.\n\n"
    u"You may want to turn off word wrap when using block selection (but do not have to).",

    u"Need more screen real estate? Try editing in full screen mode. You can toggle full screen mode simply by "
    u"pressing F11.\n\nYou can also edit in split view. This lets you view or edit two different documents at the "
    u"same time (both are shown on the screen at the same time). You can toggle split view mode simply by "
    u"pressing F10.",

    u"Use the HTML Inserter to quickly insert tags or the CSS Inserter to quickly insert CSS properties. There's "
    u"also a JavaScript and a PHP Inserter.\n\nYou can customize the User Inserter with your own tags, code, or any "
    u"text you want. You can even execute your own shell commands.",

    u"Want to ignore a section of HTML? Enclose the HTML in special \"zolignore\" comments. Example: "
    u"<!--zolignore-->...ignore this HTML...<!--/zolignore-->.\n\n"
    u"Want to ignore a section of CSS? Enclose the CSS in special \"zolignore\" comments. Example: "
    u"/*zolignore*/...ignore this CSS.../*/zolignore*/.",

    u"Don't forget to occasionally check for updates to Zolvane. Go to 'Help->Check for Updates'.",

    u"A list of links (or email addresses) can be checked by creating a text file with one link or email address "
    u"per line. See the documentation for more details.",

    u"You can use the link checking filters in the 'Link Filters' page of the Validator Engine Options to exclude "
    u"certain links from being checked. You can also specify 'always bad' and 'always good' filters.",

    u"PHP documents can be checked for syntax problems when you enable this feature and download and install PHP. "
    u"When PHP scripts are detected during a validation, PHP syntax checking can be automatically performed in "
    u"addition to normal validation. You can also choose 'Tools->Validate->PHP syntax messages only'.",

    u"You can check your HTML and XHTML documents with a DTD based validator for strict compliance with web "
    u"standards.\n\nTo do this, choose the DTD-based check in the Tools->Validate menu. Its results should be very "
    u"similar to those of other DTD-based validators.",

    u"Files and documents can be opened by dragging them onto the editor from Windows Explorer.",

    u"You can use the 'Import/Export' functions in the Validator Engine Options to easily import and export the "
    u"validator engine options.\n\nUse this to have multiple sets of options when working with multiple documents "
    u"or projects that have different validation requirements.\n\nYou can also use these functions to back-up the "
    u"options or to share the same validator engine options with others.",

    u"Additional dictionaries can be downloaded, as well as a dictionary editing utility from our website.",

    u"You can use Ctrl+Tab to go to the next document or Shift+Ctrl+Tab to go to the previous document.\n\n"
    u"You can also hold down the 'Control' key and use the mouse buttons that are typically used to go backwards "
    u"and forwards in a web browser",

    u"You can middle-click on a document tab to close it.",

    u"A handy keyboard shortcut is Ctrl+D. Use Ctrl+D to quickly duplicate the current line.\n\n"
    u"The duplicated line is inserted above the current line.\n\n"
    u"This can be very useful when creating list items, table cells, or other constructs that contain repetitive "
    u"elements.",

    u"You can now use the mouse buttons that are typically used to go backwards and forwards in a web browser.\n\n"
    u"Depending on the focused control, the buttons will perform different functions. For example, when editing, "
    u"the buttons can be used to go to the next and previous validator messages. If the 'Control' key is held down "
    u"when pressing the mouse button, then it will nevigate to the previous and next documents.\n\n"
    u"In the Shell Windows, the back button can be used to go up one folder level.\n\n"
    u"Other functions may also be available for other controls.",

    u"The validator messages can be navigated with keyboard shortcuts.\n\n"
    u"Use Alt+Up and Alt+Down to go to the previous and next validator messages.\n\n"
    u"Use Alt+Left and Alt+Right to go to the previous and next tab in the Results Window.",

    u"Press F4 to repeat the last text insertion or text selection/sort command.\n\n"
    u"This can save a lot of time if doing many repetitive text commands.",

    u"Zolvane can monitor the clipboard and automatically open a new document tab (and also validate it) when it "
    u"detects that an HTML document has been copied to the clipboard.\n\n"
    u"This is a great way to quickly check HTML documents - by simply copying them to the clipboard from another "
    u"application.\n\nThis feature can be turned on and customized in the 'Clipboard' page of the Editor Options.",

    u""};

}  // namespace

const char16_t* const* startupTips() {
    // The last tip names the maker's home page as the setting has it now; without a host it is left out. A form
    // keeps the list it was given, so the list is refilled in place (its capacity is fixed) and every web site
    // text made stays alive.
    static std::vector<std::unique_ptr<std::u16string>> siteTips;
    static std::vector<const char16_t*> tips;
    tips.reserve(std::size(kStartupTips) + 1);
    tips.assign(std::begin(kStartupTips), std::end(kStartupTips) - 1);
    const std::u16string home = makerAddress(MakerPage::Home);
    if (!home.empty()) {
        const std::u16string text =
            u"Visit the Zolvane website at " + home + u" for news, documentation, more tips and support.";
        if (siteTips.empty() || *siteTips.back() != text) siteTips.push_back(std::make_unique<std::u16string>(text));
        tips.push_back(siteTips.back()->c_str());
    }
    tips.push_back(u"");
    return tips.data();
}

StrStoreExW& TipFormPosition() {
    static StrStoreExW position;
    return position;
}

TKXTipForm* openOneTimeTip() { return oneTimeTip().data(); }

TKXTipForm* tipOnScreen() {
    for (TKXTipForm* tip : {openOneTimeTip(), startupTipsForm()})
        if (tip && tip->isVisible() && !tip->isMinimized()) return tip;
    return nullptr;
}

TKXTipForm* openTip() {
    for (TKXTipForm* tip : {openOneTimeTip(), startupTipsForm()})
        if (tip && tip->isVisible()) return tip;
    return nullptr;
}

TKXTipForm*& startupTipsForm() {
    static TKXTipForm* form = nullptr;
    return form;
}

TKXTipForm::TKXTipForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Tip"));
    // A dialog on top of the program, with a dialog's title bar: a close button, no minimise or maximise (a tip
    // put out of sight would be easy to lose). It is a window the user closes, so it takes the focus when shown:
    // Enter (OK, the default button) or Escape closes it, and neither key reaches the document behind it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setFont(QApplication::font("QMessageBox"));
    setMinimumSize(500, 200);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    body->addWidget(picture);
    body->addWidget(new VerticalLabel(this));
    TipTextBox = new QPlainTextEdit(this);
    TipTextBox->setReadOnly(true);
    TipTextBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TipTextBox->setTabChangesFocus(true);
    body->addWidget(TipTextBox, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    NotAgainCheckBox = new QCheckBox(QStringLiteral("&Do not show this again"), this);
    PreviousTipButton = new QPushButton(QStringLiteral("&Previous Tip"), this);
    NextTipButton = new QPushButton(QStringLiteral("&Next Tip"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    for (QPushButton* button : {PreviousTipButton, NextTipButton}) button->setAutoDefault(false);
    buttons->addWidget(NotAgainCheckBox, 1);
    buttons->addWidget(PreviousTipButton);
    buttons->addWidget(NextTipButton);
    buttons->addWidget(OKBtn);
    outer->addLayout(buttons);
    connect(PreviousTipButton, &QPushButton::clicked, this, [this] { PreviousTipButtonClick(); });
    connect(NextTipButton, &QPushButton::clicked, this, [this] { NextTipButtonClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

    resize(492, scaleForDpi(300));
    restoreFormPlacement(TipFormPosition(), this);
    installTipKeyGuard();
}

TKXTipForm::~TKXTipForm() {
    FormClose();
    if (oneTimeTip() == this) oneTimeTip() = nullptr;
    if (startupTipsForm() == this) startupTipsForm() = nullptr;
}

void TKXTipForm::SetupTips() {
    if (tips) {
        count = 0;
        while (tips[count] && *tips[count]) ++count;
        // A stored index out of range starts over or at the last tip; either way the next one shows.
        if (currentIndex < -1) currentIndex = -1;
        if (currentIndex >= count) currentIndex = count - 1;
        NextTipButtonClick();
        PreviousTipButton->show();
        NextTipButton->show();
        NotAgainCheckBox->setText(QStringLiteral("&Show tips at startup"));
        NotAgainCheckBox->setChecked(showAtStartup != 0);
    } else {
        PreviousTipButton->hide();
        NextTipButton->hide();
        NotAgainCheckBox->setText(QStringLiteral("&Do not show this again"));
        NotAgainCheckBox->setChecked(false);
    }
    if (centringOwner) {
        const QRect owner = centringOwner->frameGeometry();
        move(owner.left() + owner.width() / 2 - width() / 2, owner.top() + owner.height() / 2 - height() / 2);
    }
}

void TKXTipForm::showTipAt(std::int32_t index) {
    if (!tips || index < 0 || index >= count) return;
    loadTipText(tips[index]);
    setWindowTitle(QStringLiteral("Tip #%1 of %2").arg(index + 1).arg(count));
}

void TKXTipForm::loadTipText(const char16_t* text) {
    const std::u16string_view tip(text ? text : u"");
    QStringList lines;
    if (tip.empty() || tip.front() != u'\n') lines << QString();
    for (std::u16string_view line : splitLines(tip)) lines << toQString(joinMenuPaths(std::u16string(line)));
    // Plain text: a tip never renders markup.
    TipTextBox->setPlainText(lines.join(QLatin1Char('\n')));
    TipTextBox->moveCursor(QTextCursor::Start);
    TipTextBox->ensureCursorVisible();
}

void TKXTipForm::NextTipButtonClick() {
    if (count <= 0) return;
    currentIndex = currentIndex + 1 >= count ? 0 : currentIndex + 1;
    showTipAt(currentIndex);
}

void TKXTipForm::PreviousTipButtonClick() {
    if (count <= 0) return;
    currentIndex = currentIndex - 1 < 0 ? count - 1 : currentIndex - 1;
    showTipAt(currentIndex);
}

void TKXTipForm::OKBtnClick() { accept(); }

void TKXTipForm::showAndFocus() {
    if (QWidget* active = QApplication::activeWindow(); active && active != this) activeBefore_ = active;
    show();
    raise();
    activateWindow();
    OKBtn->setFocus();
}

void TKXTipForm::returnActivation() {
    const QPointer<QWidget> before = activeBefore_;
    activeBefore_ = nullptr;
    if (!before || !before->isVisible()) return;
    const QWidget* active = QApplication::activeWindow();
    if (active && active != this) return;  // another window took it meanwhile
    before->activateWindow();
}

void TKXTipForm::FormClose() {
    const bool ticked = NotAgainCheckBox && NotAgainCheckBox->isChecked();
    if (flagWord) {
        if (ticked) {
            *flagWord &= ~flagBit;
        } else {
            *flagWord |= flagBit;
        }
    }
    saveFormPlacement(TipFormPosition(), this, 0);
    if (!tips) return;
    showAtStartup = ticked ? 1 : 0;
    if (interfaceclass* settings = prg ? prg->interfaceSettings : nullptr) {
        settings->TipCurrentIndex = currentIndex;
        if (ticked) {
            settings->TipFlags |= interfaceclass::kTipStartupTips;
        } else {
            settings->TipFlags &= ~interfaceclass::kTipStartupTips;
        }
    }
}

void TKXTipForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

bool TKXTipForm::event(QEvent* event) {
    // Another modal window of the program blocks this one while it is open: the tip stays on top of the program
    // but not of that window, whose buttons it would cover.
    if (event->type() == QEvent::WindowBlocked) keepOnTop(false);
    if (event->type() == QEvent::WindowUnblocked) keepOnTop(true);
    return QDialog::event(event);
}

void TKXTipForm::keepOnTop(bool onTop) {
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == windowFlags()) return;
    // setWindowFlags would hide the window and make it anew; the hint alone goes to the window system.
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
}

void TKXTipForm::done(int result) {
    FormClose();
    QDialog::done(result);
    returnActivation();
}

int showTip(QWidget* owner, const char16_t* text, std::uint32_t* tipFlags, std::uint32_t bit, std::uint32_t flags) {
    if (!tipFlags) return 0;
    const bool started = prg && prg->runtimeState && prg->runtimeState->startupFinished;
    if (!(flags & kShowTipAlways) && !((*tipFlags & bit) && started)) return 0;
    delete oneTimeTip().data();
    if (owner) flags |= kShowTipModal;
    auto* form = new TKXTipForm(owner);
    oneTimeTip() = form;
    form->flagWord = tipFlags;
    form->flagBit = bit;
    form->loadTipText(text);
    form->centringOwner = owner;
    form->SetupTips();
    if (flags & kShowTipModal) {
        ModalDialogRecord record;
        record.kind = ModalKind::Form;
        record.caption = fromQString(form->windowTitle());
        record.text = text ? text : u"";
        record.verificationText = u"&Do not show this again";
        ModalReplyLayer::exec(*form, record);
        if (owner) delete form;  // also forgets it
    } else {
        form->showAndFocus();
    }
    return 1;
}
