// webenginebrowser.cpp - BrowserControl on Qt WebEngine.
//
// Busy runs from a load's start to its end; ready state is 4 except while a page loads (1), so a control that has
// not loaded anything yet counts as complete. Script dialogs go through the modal-reply layer, at most
// kDialogsPerPage per page load so that a page looping on alert() cannot hold the program; silent mode
// suppresses them and the engine's error pages. Certificate errors are always refused. New windows are never
// opened and a page's window.close() asks the pane, which refuses it.
#include "platform/browser/webengine/webenginebrowser.h"

#include "platform/base/fileurl.h"
#include "platform/browser/browsercontrol.h"
#include "platform/browser/browserprint.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

namespace {

constexpr int kDialogsPerPage = 3;
constexpr const char16_t* kScriptDialogCaption = u"Web Browser";

class SilentAwarePage : public QWebEnginePage {
public:
    explicit SilentAwarePage(QObject* parent) : QWebEnginePage(parent) {}
    bool silent = false;
    int dialogsThisLoad = 0;

protected:
    bool mayShowDialog() { return !silent && ++dialogsThisLoad <= kDialogsPerPage; }
    int showDialog(const QString& message, std::uint32_t type) {
        return showMessageBox(QWebEngineView::forPage(this), fromQString(message).c_str(), kScriptDialogCaption, type);
    }
    void javaScriptAlert(const QUrl&, const QString& message) override {
        if (mayShowDialog()) showDialog(message, kMbIconInformation);
    }
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        return mayShowDialog() && showDialog(message, kMbButtonsYesNo | kMbIconQuestion) == kIdYes;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

class WebEngineBrowser final : public BrowserControl {
public:
    WebEngineBrowser();
    ~WebEngineBrowser() override;

    QWidget* widget() override { return view_.data(); }
    void setEvents(Events events) override { events_ = std::move(events); }
    bool isBusy() const override { return loading_; }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    int readyState() const override { return loading_ ? 1 : kReadyComplete; }
    void navigate(const std::u16string& address) override;
    bool goBack() override;
    bool goForward() override;
    void refresh() override { page_->triggerAction(QWebEnginePage::Reload); }
    std::u16string locationUrl() const override { return fromQString(page_->url().toString()); }
    bool hasDocument() const override { return loadedOk_ && !loading_; }
    void setSilent(bool silent) override;
    bool silent() const override { return page_->silent; }
    SaveResult saveSource(const std::u16string& path) override;
    void find(const std::u16string& text, bool backward, bool matchCase) override;
    void print() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commandsChanged();
    void printEnded(bool printed);
    void watchChild(QObject* child);

    QPointer<QWebEngineView> view_;
    const QObject* viewObject_;  // compared only: events may arrive while the view is being destroyed
    SilentAwarePage* page_ = nullptr;  // owned by view_
    Events events_;
    bool loading_ = false;
    bool loadedOk_ = false;
    /// The print under way (the engine prints asynchronously); null when none runs.
    std::unique_ptr<BrowserPrintJob> printJob_;
};

WebEngineBrowser::WebEngineBrowser() : view_(new QWebEngineView), viewObject_(view_.data()) {
    page_ = new SilentAwarePage(view_);
    view_->setPage(page_);
    view_->installEventFilter(this);
    QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        loading_ = true;
        page_->dialogsThisLoad = 0;
        commandsChanged();
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loading_ = false;
        loadedOk_ = ok;
        commandsChanged();
        if (events_.documentComplete) events_.documentComplete(locationUrl());
    });
    QObject::connect(view_, &QWebEngineView::printFinished, this, [this](bool printed) { printEnded(printed); });
    // A page process that dies ends only the page: the load is over (no wait goes on for it) and the status
    // says what happened; Refresh starts a new process.
    QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                     [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                         if (status == QWebEnginePage::NormalTerminationStatus) return;
                         loading_ = false;
                         loadedOk_ = false;
                         commandsChanged();
                         if (events_.statusTextChange)
                             events_.statusTextChange(u"The web browser's page process ended unexpectedly; Refresh "
                                                      u"loads the page again.");
                     });
    QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this] { commandsChanged(); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (events_.titleChange) events_.titleChange(fromQString(title));
    });
    QObject::connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (events_.statusTextChange) events_.statusTextChange(fromQString(url));
    });
    QObject::connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] {
        // The pane refuses; there is nothing to close either way: the control lives as long as the window.
        if (events_.closeRequested) events_.closeRequested();
    });
    // Never accepted, silent or not: the load fails and shows (or, silent, does not show) an error page.
    QObject::connect(page_, &QWebEnginePage::certificateError, this,
                     [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

WebEngineBrowser::~WebEngineBrowser() { delete view_.data(); }

void WebEngineBrowser::navigate(const std::u16string& address) {
    // A local path (the preview copy) loads as its file URL.
    std::u16string fileUrl;
    const QUrl url = fileUrlFromPath(fileUrl, address) == FileUrlStatus::kConverted ? QUrl(toQString(fileUrl))
                                                                                     : QUrl(toQString(address));
    // A javascript: address would run in the origin of the page shown; it is never loaded.
    if (url.scheme().compare(QStringLiteral("javascript"), Qt::CaseInsensitive) == 0) return;
    page_->load(url);
}

bool WebEngineBrowser::goBack() {
    if (!page_->history()->canGoBack()) return false;
    page_->history()->back();
    return true;
}

bool WebEngineBrowser::goForward() {
    if (!page_->history()->canGoForward()) return false;
    page_->history()->forward();
    return true;
}

void WebEngineBrowser::setSilent(bool silent) {
    page_->silent = silent;
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, !silent);
}

void WebEngineBrowser::commandsChanged() {
    if (!events_.commandStateChange) return;
    events_.commandStateChange(kCommandUpdate, true);
    events_.commandStateChange(kCommandForward, page_->history()->canGoForward());
    events_.commandStateChange(kCommandBack, page_->history()->canGoBack());
}

BrowserControl::SaveResult WebEngineBrowser::saveSource(const std::u16string& path) {
    if (!hasDocument()) return SaveResult::NoDocument;
    // The engine writes the page as served (the single-file HTML form is fetched from its cache, not serialised
    // from the live document) into a fresh name; the copy then replaces path in one rename.
    const std::string target = toQString(path).toStdString();
    const std::string part = target + ".part";
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    QPointer<QWebEngineDownloadRequest> download;
    const QMetaObject::Connection seen = QObject::connect(
        page_->profile(), &QWebEngineProfile::downloadRequested, this, [&](QWebEngineDownloadRequest* request) {
            if (request->isSavePageDownload() && request->page() == page_) download = request;
        });
    page_->save(QString::fromStdString(part), QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    QElapsedTimer clock;
    clock.start();
    {
        const NestedWaitGuard guard;
        while (clock.elapsed() < kBrowserWaitLimitMs && (!download || !download->isFinished()))
            waitForEvents(100);
    }
    QObject::disconnect(seen);
    const bool saved = download && download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    if (download && !download->isFinished()) download->cancel();
    if (!saved) {
        std::filesystem::remove(part, ignored);
        return download ? SaveResult::WriteFailed : SaveResult::CannotSave;
    }
    std::filesystem::rename(part, target, ignored);
    if (ignored) {
        std::filesystem::remove(part, ignored);
        return SaveResult::WriteFailed;
    }
    return SaveResult::Saved;
}

void WebEngineBrowser::find(const std::u16string& text, bool backward, bool matchCase) {
    QWebEnginePage::FindFlags flags;
    if (backward) flags |= QWebEnginePage::FindBackward;
    if (matchCase) flags |= QWebEnginePage::FindCaseSensitively;
    page_->findText(toQString(text), flags);
}

void WebEngineBrowser::print() {
    if (printJob_ || !hasDocument()) return;
    auto job = std::make_unique<BrowserPrintJob>();
    switch (job->start(view_.data())) {
    case BrowserPrintJob::Start::Declined:
        return;
    case BrowserPrintJob::Start::Refused:
        BrowserPrintJob::showRefusal(view_.data(), job->refusal());
        return;
    case BrowserPrintJob::Start::Ready:
        break;
    }
    printJob_ = std::move(job);
    view_->print(&printJob_->printer());
}

void WebEngineBrowser::printEnded(bool printed) {
    const std::unique_ptr<BrowserPrintJob> job = std::move(printJob_);
    if (!job) return;
    if (const std::u16string refused = job->finish(printed); !refused.empty())
        BrowserPrintJob::showRefusal(view_.data(), refused);
}

void WebEngineBrowser::watchChild(QObject* child) {
    if (child && child->isWidgetType()) child->installEventFilter(this);
}

bool WebEngineBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        watchChild(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (watched == viewObject_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!browserKeyGoesToProgram(key->key())) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Left unaccepted, the program's shortcuts (the function keys) see the key before the page.
        event->ignore();
        return true;
    }
    if (events_.programKey) events_.programKey(key->key(), static_cast<int>(key->modifiers()));
    return true;
}

/// Whether the engine's helper process can be found where Qt looks for it. Without it Qt ends the program the
/// moment a page is made, so no control is made then and the pane says it cannot create one.
bool engineProcessFound() {
    const QByteArray fromEnvironment = qgetenv("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty()) return QFileInfo(QString::fromLocal8Bit(fromEnvironment)).isExecutable();
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath), QCoreApplication::applicationDirPath()})
        if (QFileInfo(folder + QStringLiteral("/QtWebEngineProcess")).isExecutable()) return true;
    return false;
}

}  // namespace

void installWebEngineBrowser() {
    // Decided before the engine starts: as root its sandbox would end the program with the first page.
    prepareBrowserEngineStart(::geteuid());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setBrowserControlFactory([]() -> std::unique_ptr<BrowserControl> {
        if (!engineProcessFound()) return nullptr;
        return std::make_unique<WebEngineBrowser>();
    });
}
