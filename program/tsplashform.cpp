// tsplashform.cpp - TSplashForm, the splash window, and the start-up status texts.
#include "program/tsplashform.h"

#include "core/char16.h"
#include "platform/ui/colorref.h"
#include "platform/ui/opendocument.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/volatileclass.h"

#include "zolvane_version.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

// Puts up a small captioned window while the program starts and routes progress texts to it. The
// constructor builds the labels and registers the form in the global pointer; showSplash then
// fills in version and notice and sends the first status through showStartupStatus, the same path
// later steps use. Painting is forced with repaint, because start-up work may keep the main thread
// from returning to the event loop. closeSplash ends the form's life, after which status texts can
// still reach the main window.
TSplashForm* SplashForm = nullptr;

namespace {


// Blue is the high byte: 0x800000 means blue 128, green 0, red 0, where an RRGGBB reading would
// give dark red.
constexpr std::uint32_t kNavy = 0x800000;  // 0x00BBGGRR

// Plain text is forced because QLabel otherwise guesses the format and could render a status text
// containing tags as rich text.
QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// A font of the given pixel height, designed at 96 dots per inch and scaled to the screen.
QFont scaledFont(const QFont& base, int pixels, bool bold) {
    QFont font(base);
    font.setPixelSize(scaleForDpi(pixels));
    font.setBold(bold);
    return font;
}

// Works on a copy of the label's palette and replaces the one role, so its other colours stay as
// they were.
void setTextColor(QLabel* label, std::uint32_t color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colorFromRef(color));
    label->setPalette(palette);
}

}  // namespace

TSplashForm::TSplashForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Set before the labels exist, so nothing called from this constructor may report through
    // showStartupStatus: StatusLabel is still null.
    SplashForm = this;
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(568, 97);

    BackPanel = new QWidget(this);
    auto* layout = new QVBoxLayout(BackPanel);
    // The side margins fix the text width: 568 - 2 * 14 = 540, the width used for LoadingLabel and
    // for cutting the notice.
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(2);

    LoadingLabel = plainLabel(BackPanel);
    LoadingLabel->setFixedWidth(540);
    LoadingLabel->setFont(scaledFont(font(), 13, /*bold=*/true));
    setTextColor(LoadingLabel, kNavy);

    Copyright = plainLabel(BackPanel);
    Copyright->setWordWrap(false);
    Copyright->setMinimumWidth(1);  // a long notice is cut, not widening the form

    ZOLHomeLinkLabel = plainLabel(BackPanel);
    QFont linkFont = scaledFont(font(), 13, /*bold=*/false);
    linkFont.setUnderline(true);
    ZOLHomeLinkLabel->setFont(linkFont);
    setTextColor(ZOLHomeLinkLabel, kNavy);
    ZOLHomeLinkLabel->setCursor(Qt::PointingHandCursor);
    // The home page as the user reads it: without the scheme and the query.
    std::u16string home = makerAddress(MakerPage::Home);
    if (const std::size_t query = home.find(u'?'); query != std::u16string::npos) home.erase(query);
    if (home.starts_with(u"https://")) home.erase(0, 8);
    ZOLHomeLinkLabel->setText(toQString(home));
    ZOLHomeLinkLabel->setVisible(!home.empty());
    // QLabel has no click signal for plain text, so the form watches the label's mouse events in
    // eventFilter.
    ZOLHomeLinkLabel->installEventFilter(this);

    StatusLabel = plainLabel(BackPanel);
    StatusLabel->setFixedSize(361, 25);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFont(scaledFont(font(), 13, /*bold=*/true));

    layout->addWidget(LoadingLabel);
    layout->addWidget(Copyright);
    layout->addWidget(ZOLHomeLinkLabel);
    layout->addWidget(StatusLabel, 0, Qt::AlignHCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(BackPanel);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920 by 1080 area at 0,0 the centre is 959,539, so the window goes to 675,491. The
        // size must be fixed before this.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TSplashForm::~TSplashForm() {
    // A form constructed later has taken the pointer over and must keep it.
    if (SplashForm == this) SplashForm = nullptr;
}

void TSplashForm::FormMouseMove(Qt::MouseButtons buttons) {
    if (!(buttons & Qt::LeftButton)) return;
    // The window system moves the window from here on, as a drag of its caption would.
    if (QWindow* window = windowHandle()) window->startSystemMove();
}

void TSplashForm::mouseMoveEvent(QMouseEvent* event) { FormMouseMove(event->buttons()); }

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ZOLHomeLinkLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Fetched again because the label's text has lost its scheme and query and cannot be
        // opened as it stands.
        const std::u16string home = makerAddress(MakerPage::Home);
        if (!home.empty()) openDocument(this, home.c_str(), 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void showSplash() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !(settings->Flags5 & interfaceclass::kFlags5ShowSplash) || SplashForm) return;
    // Non-null settings imply that prg is non-null, so it needs no second test here.
    const volatileclass* state = prg->runtimeState;
    if (state && (state->runFlags.load() & volatileclass::kRunMinimised)) return;
    auto* splash = new TSplashForm();  // owned through SplashForm until closeSplash
    const std::u16string version = joinText({u"v", programVersionText()});
    splash->LoadingLabel->setText(toQString(u"Loading Zolvane " + version));
    splash->setWindowTitle(toQString(u"Zolvane " + version));
    QLabel* notice = splash->Copyright;
    notice->setText(notice->fontMetrics().elidedText(toQString(zolversion::kLegalCopyright), Qt::ElideRight, 540));
    // Reaches the new form because its constructor has already set SplashForm.
    showStartupStatus(u"Loading...", 0);
    splash->show();
    splash->repaint();
}

void showStartupStatus(const char16_t* text, std::uint32_t flags) {
    if (!text) return;
    if (SplashForm) {
        SplashForm->StatusLabel->setText(toQString(text));
        SplashForm->show();
        SplashForm->repaint();
    }
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    MainWindowServices* window = mainWindowServices();
    // Independent of the splash: while both exist, the text appears in both places. Of flags, bit
    // 0 alone counts here.
    if (window && state && state->startupFinished) {
        constexpr std::uint32_t kShown = MainWindowServices::kStatusResult;
        window->showStatusMessage(text, (flags & 1) ? kShown | MainWindowServices::kStatusCaption : kShown);
    }
}

void repaintSplash() {
    if (SplashForm) SplashForm->repaint();
}

void closeSplash() {
    if (!SplashForm) return;
    // The form does not set WA_DeleteOnClose, so closing merely hides it and the delete below is
    // still needed.
    SplashForm->close();
    delete SplashForm;  // the destructor clears the pointer
}
