// tzolqeform_open.cpp - the open commands of the main window: the open dialog, the editor popup's Open File,
// dropped files and Open from the Web with the completion of a fetch. Each ends in AddNewFileTab.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/fileinfoextraclass.h"
#include "editor/tfileencodingdlg.h"
#include "platform/base/downloadfile.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/shellviews.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/pathreference.h"
#include "web/openfromweb.h"
#include "web/topenfromwebform.h"
#include "web/tupdatecheckform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {


/// The open dialog. Its multiple-file mode refuses names that do not exist; typing one is how a user asks
/// for a new file ("Create it?" follows), so such names are accepted as typed. Folders still open in the
/// dialog.
class OpenFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        bool missing = false;
        for (const QString& file : files) {
            const QFileInfo info(file);
            if (info.isDir()) return QFileDialog::accept();
            if (!info.exists()) missing = true;
        }
        if (missing) return QDialog::accept();
        QFileDialog::accept();
    }
};

/// The dialog is kept for the next open, and the name completion's list is a window of its own: left open after
/// Enter accepted a typed name, it would stay on screen over the window and take the next key.
void hideCompletionPopups(QWidget& dialog) {
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
}

/// The name's last part, after its last "/".
std::u16string lastPart(std::u16string_view name) {
    const std::size_t slash = name.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? name : name.substr(slash + 1));
}

/// Creates an empty file at path unless something stands there; false when it cannot be made.
bool createEmptyFile(const std::u16string& path) {
    const int fd = ::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

}  // namespace

std::u16string privateDownloadFile(std::u16string_view fileName) {
    if (!prg || !prg->runtimeState) return {};
    return createDownloadFile(prg->runtimeState->tempFolder.view(), fileName);
}

QFileDialog* TZOLQEForm::sharedOpenDialog() {
    if (!ui->OpenDialog) {
        ui->OpenDialog = new OpenFileDialog(this);
        ui->OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
        ui->OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return ui->OpenDialog;
}

void TZOLQEForm::buildOpenItems(QMenu& fileMenu) {
    ui->FileOpen = fileMenu.addAction(QStringLiteral("&Open..."));
    ui->FileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(ui->FileOpen, &QAction::triggered, this, [this] { FileOpenClick(ui->FileOpen); });
    ui->FileOpenWithEncoding = fileMenu.addAction(QStringLiteral("Open with Encoding..."));
    connect(ui->FileOpenWithEncoding, &QAction::triggered, this, [this] { FileOpenClick(ui->FileOpenWithEncoding); });
    ui->FileOpenFromTheWeb = fileMenu.addAction(QStringLiteral("Open from the We&b..."));
    ui->FileOpenFromTheWeb->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    connect(ui->FileOpenFromTheWeb, &QAction::triggered, this, [this] { FileOpenFromTheWebClick(); });
    // The toolbar's Open button drops down the recent folders and files (ui->FileOpenBtnMenu).
    ui->FileOpenBtn = new QAction(QStringLiteral("Open"), this);
    connect(ui->FileOpenBtn, &QAction::triggered, this, [this] { FileOpenClick(ui->FileOpenBtn); });
    ui->EditorPopupOpenFile = new QAction(QStringLiteral("&Open File"), this);
    connect(ui->EditorPopupOpenFile, &QAction::triggered, this, [this] { EditorPopupOpenFileClick(); });
}

void TZOLQEForm::connectOpenCommands() {
    if (ui->FileOpenBtn && ui->FileOpenBtnMenu) ui->FileOpenBtn->setMenu(ui->FileOpenBtnMenu);
    if (ui->EditorPopupMenu && ui->EditorPopupOpenFile) ui->EditorPopupMenu->addAction(ui->EditorPopupOpenFile);
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
        if (!view) continue;
        view->fileDrop = [this](EditView&, const QMimeData& data, bool drop) {
            std::vector<std::u16string> names = droppedFileNames(&data);
            if (names.empty() || Destroying) return false;
            if (drop)
                QMetaObject::invokeMethod(this, [this, names = std::move(names)] { onDropFiles(names); },
                                          Qt::QueuedConnection);
            return true;
        };
    }
}

void TZOLQEForm::FileOpenClick(QObject* sender) {
    std::int32_t codePage = -1;
    openFileDialog(sender, nullptr, nullptr, &codePage, 0);
}

std::int32_t TZOLQEForm::openFileDialog(QObject* sender, const char16_t* folder, const char16_t* fileName,
                                        std::int32_t* codePage, std::uint32_t flags) {
    if (!startupFinished() || programClosing()) return 0;
    interfaceclass* settings = prg->interfaceSettings;
    const bool withEncoding =
        (flags & kOpenWithEncoding) || (sender && sender == ui->FileOpenWithEncoding) || isShiftDown();

    StrStoreW lastFolder(settings ? settings->LastOpenFileFolder.c_str() : u"");
    const std::u16string_view name = fileName ? std::u16string_view(fileName) : std::u16string_view();
    if (const std::size_t slash = name.find_last_of(u'/'); slash != std::u16string_view::npos)
        lastFolder.setString(std::u16string(name.substr(0, slash == 0 ? 1 : slash)).c_str());
    else if (folder)
        lastFolder.setString(folder);
    if (lastFolder.isEmpty())
        if (const ShellTree* tree = getShell1Tree(1)) lastFolder.setString(fromQString(tree->selectedPath()).c_str());
    // Without a last folder (a first open) or with one that is gone, the dialog starts beside the current
    // document, else in the home folder: never in whatever folder the program happened to start in.
    if (lastFolder.isEmpty() || !QFileInfo(toQString(lastFolder)).isDir()) {
        const fileinfoclass* current = getCurrentFileInfo();
        const QString beside = current && current->hasFile && !current->path.isEmpty()
                                   ? QFileInfo(toQString(current->path)).absolutePath()
                                   : QString();
        const QString start = !beside.isEmpty() && QFileInfo(beside).isDir() ? beside : QDir::homePath();
        lastFolder.setString(fromQString(start).c_str());
    }
    if (settings) settings->LastOpenFileFolder.setString(lastFolder.c_str());

    QFileDialog& dialog = *sharedOpenDialog();
    dialog.setDefaultSuffix(QString());
    setFileDialogFilter(&dialog, settings ? settings->fileFilterText.c_str() : u"",
                        settings ? settings->OpenFileFilterIndex : 1);
    dialog.setWindowTitle(QStringLiteral("Select File or Files to Open"));
    if (!lastFolder.isEmpty()) dialog.setDirectory(toQString(lastFolder));
    // Several files may be chosen in this call only.
    const QFileDialog::FileMode mode = dialog.fileMode();
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (fileName && *fileName) {
        setFileDialogPath(&dialog, fileName, 0);
        dialog.selectFile(QFileInfo(toQString(fileName)).fileName());
    } else {
        dialog.selectFile(QString());
    }

    // With encoding the file-encoding dialog shows instead, with the open dialog for browsing.
    std::u16string encodingPath;
    bool autodetect = false;
    int answer = QDialog::Rejected;
    if (withEncoding) {
        TFileEncodingDlg* encodingDialog = fileEncodingDialog();
        encodingDialog->setWindowTitle(QStringLiteral("Open File with Encoding"));
        std::int32_t chosenPage = codePage ? *codePage : -1;
        if (encodingDialog->ExecuteOpen(&dialog, encodingPath, chosenPage, autodetect)) {
            answer = QDialog::Accepted;
            if (codePage) *codePage = chosenPage;
        }
    } else {
        answer = ModalReplyLayer::exec(dialog, ModalKind::FileDialog);
    }
    QStringList chosen = answer == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    dialog.setFileMode(mode);
    hideCompletionPopups(dialog);
    // The path box of the encoding dialog holds the one file (the user may have typed or browsed to
    // another); with several files it only says so.
    if (withEncoding && answer == QDialog::Accepted && chosen.size() <= 1 && !encodingPath.empty())
        chosen = QStringList{toQString(encodingPath)};
    if (answer != QDialog::Accepted || chosen.isEmpty()) return 0;

    WindowControl busy(WindowControl::kSaveScreenCursor, this);
    busy.setScreenCursor(kCursorHourGlass);
    showEditorPage();
    repaint();
    const int filterIndex = dialog.nameFilters().indexOf(dialog.selectedNameFilter()) + 1;
    if (settings && filterIndex > 0) settings->OpenFileFilterIndex = filterIndex;
    if (settings) settings->LastOpenFileFolder.setString(fromQString(QFileInfo(chosen.first()).absolutePath()).c_str());

    // The dialog's "Unicode (autodetect)" is our loader's detection (-1).
    const std::int32_t pageCode = autodetect ? -1 : (codePage ? *codePage : -1);
    const char16_t* defaultExtension = prg->editorConfig && !prg->editorConfig->DefaultFileExtension.isEmpty()
                                           ? prg->editorConfig->DefaultFileExtension.c_str()
                                           : u"html";
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (programClosing()) break;
        StrStoreW path(u"");
        addDefaultExtension(path, fromQString(chosen[i]).c_str(), defaultExtension, kExtOnlyWhenNoFile);
        std::uint32_t openFlags =
            i + 1 < chosen.size() ? AddNewFileTabParmClass::kNoPreview | AddNewFileTabParmClass::kNoSelect : 0;
        if (!QFileInfo::exists(toQString(path))) {
            std::u16string shown;
            for (char16_t c : path.view()) {
                if (c == u'\n') shown += u"\\n";
                else shown += c;
            }
            const std::u16string text = u"Cannot open the file \"" + shown +
                                        u"\".\n\nThe file may not exist. Do you want to create this file?";
            if (showTaskDialog(this, text.c_str(), u"Zolvane: Can't Open File", kMbButtonsYesNo | kMbIconQuestion,
                               u"Can't open file. Create it?", nullptr) != kIdYes)
                continue;
            // A file that cannot be made goes on: opening it reports why.
            createEmptyFile(std::u16string(path.view()));
            openFlags |= AddNewFileTabParmClass::kNoValidation;
        }
        if (flags & kOpenFromRecentList) openFlags |= AddNewFileTabParmClass::kFromRecentList;
        AddNewFileTabParmClass request(path.c_str(), openFlags);
        request.codePage = pageCode;
        request.filterIndex = filterIndex;
        AddNewFileTab(request);
    }
    return static_cast<std::int32_t>(chosen.size());
}

void TZOLQEForm::EditorPopupOpenFileClick() {
    if (programClosing() || !ui->ActiveEditView) return;
    QString selected = ui->ActiveEditView->selectedText();
    if (const qsizetype end = selected.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))); end >= 0)
        selected.truncate(end);
    std::u16string path = fromQString(selected);
    const fileinfoclass* document = getCurrentFileInfo();
    if (document && document->hasFile && !document->path.isEmpty() && !path.empty()) {
        StrStoreW resolved(u"");
        if (resolveRelativeReference(resolved, document->path.c_str(), path.c_str(),
                                     kRefSlashMode | kRefBaseIsDocument) == kRefResolved &&
            !resolved.isEmpty())
            path = resolved.view();
    }
    AddNewFileTabParmClass request(path.c_str(), 0);
    AddNewFileTab(request);
}

std::vector<std::u16string> TZOLQEForm::droppedFileNames(const QMimeData* data) {
    std::vector<std::u16string> names;
    if (!data || !data->hasUrls()) return names;
    // The whole name of each local file: a name is never cut to a buffer's length.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString name = url.toLocalFile();
        if (!name.isEmpty()) names.push_back(fromQString(name));
    }
    return names;
}

void TZOLQEForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!Destroying && !droppedFileNames(event->mimeData()).empty()) event->acceptProposedAction();
    else event->ignore();
}

void TZOLQEForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!Destroying && !droppedFileNames(event->mimeData()).empty()) event->acceptProposedAction();
    else event->ignore();
}

void TZOLQEForm::dropEvent(QDropEvent* event) {
    std::vector<std::u16string> names = droppedFileNames(event->mimeData());
    if (Destroying || names.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The files open once the drag is over: opening may ask questions, which must not run inside the drag.
    QMetaObject::invokeMethod(this, [this, names = std::move(names)] { onDropFiles(names); }, Qt::QueuedConnection);
}

void TZOLQEForm::onDropFiles(const std::vector<std::u16string>& names) {
    if (programClosing() || Destroying) return;
    WindowControl busy(WindowControl::kSaveScreenCursor, this, ui->StatusTextStatusBarLabel);
    busy.setScreenCursor(kCursorHourGlass);
    raise();
    activateWindow();
    const std::size_t count = names.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (programClosing()) return;
        const std::u16string& name = names[i];
        if (QFileInfo(toQString(name)).isDir()) continue;
        const std::u16string progress = u"[" + utf8ToUtf16(std::to_string(i + 1)) + u"<>" +
                                        utf8ToUtf16(std::to_string(count)) + u"] " + lastPart(name);
        setWindowTitle(toQString(progress));
        if (ui->StatusTextStatusBarLabel) ui->StatusTextStatusBarLabel->setText(toQString(progress));
        const std::uint32_t flags =
            i + 1 < count ? AddNewFileTabParmClass::kNoPreview | AddNewFileTabParmClass::kNoSelect : 0;
        AddNewFileTabParmClass request(name.c_str(), flags);
        AddNewFileTab(request);
    }
    updateTitle(nullptr, nullptr);
}

void TZOLQEForm::FileOpenFromTheWebClick() {
    if (!startupFinished() || programClosing()) return;
    TOpenFromWebForm form(this);
    form.dialogMode = TOpenFromWebForm::kModeOpenDocument;
    keepFormOnScreen(&form);
    if (ModalReplyLayer::exec(form, ModalKind::Form) != QDialog::Accepted) return;
    std::unique_ptr<fileinfoextraclass> request = form.CreateRequest();
    if (request) startOpenFromWeb(request.release(), u"ZOLOpenFromWeb.txt", 1);
}

std::int32_t TZOLQEForm::startOpenFromWeb(fileinfoextraclass* request, const char16_t* fileName,
                                          std::uint32_t flags) {
    if (!request) return -1;
    std::unique_ptr<fileinfoextraclass> fetch;
    if (flags & kWebFetchCopy) {
        fetch = std::make_unique<fileinfoextraclass>();
        *fetch = *request;
    } else {
        fetch.reset(request);
    }
    const std::u16string localFile = privateDownloadFile(fileName ? fileName : u"ZOLOpenFromWeb.txt");
    if (localFile.empty()) return -2;
    fetch->localPath.setString(localFile.c_str());
    fetch->state = fileinfoextraclass::kStateOpenInNewTab;
    fetch->transferMode = fileinfoextraclass::kTransferToFile;
    // The fetch owns the request from here; it completes through webFetchDone and openFromWebDone.
    if (startWebFetch(std::move(fetch)) < 0) {
        ::unlink(utf16ToUtf8(localFile).c_str());
        return -2;
    }
    return 0;
}

void TZOLQEForm::webFetchDone(std::unique_ptr<fileinfoextraclass> request) {
    if (!request) return;
    // A fetch of AddNewFileTab carries its record; the completion owns it from here.
    std::unique_ptr<AddNewFileTabParmClass> record;
    if (request->state & fileinfoextraclass::kStateOpenWithParameters) record.reset(request->tabParameters);
    request->tabParameters = nullptr;
    auto* window = dynamic_cast<TZOLQEForm*>(mainWindowServices());
    if (!window) {
        if (record && record->path) ::unlink(utf16ToUtf8(record->path).c_str());
        ::unlink(utf16ToUtf8(request->localPath.view()).c_str());
        return;
    }
    window->openFromWebDone(std::move(request), std::move(record));
}

std::int32_t TZOLQEForm::openFromWebDone(std::unique_ptr<fileinfoextraclass> request,
                                         std::unique_ptr<AddNewFileTabParmClass> record) {
    if (!request) return -9;
    request->tabParameters = nullptr;
    const std::u16string localFile(record && record->path ? std::u16string(record->path)
                                                          : std::u16string(request->localPath.view()));
    const std::string localName = utf16ToUtf8(localFile);
    struct RemoveFile {
        std::string name;
        ~RemoveFile() {
            if (!name.empty()) ::unlink(name.c_str());
        }
    } removeFile{localName};
    if (programClosing()) return 3;

    struct stat info {};
    const bool hasContent = !localName.empty() && ::stat(localName.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                            info.st_size > 0;
    if (!hasContent) {
        if (request->state & fileinfoextraclass::kStateCancelled) return 1;
        showStatusMessage(u"Document is empty.", kStatusNotice | kStatusBeep);
        QWidget* owner = request->progressWindow ? static_cast<QWidget*>(request->progressWindow) : this;
        showMessageDialog(owner, nullptr, u"Zolvane: Document Empty", kMessageInformation | kMessageNoStatus,
                          u"Document is empty.", nullptr);
        return 1;
    }

    std::int32_t result = 1;
    // A refused media type or a cancelled fetch opens nothing.
    const bool stopped =
        request->state & (fileinfoextraclass::kStateCancelled | fileinfoextraclass::kStateRefusedBinary);
    if (record && stopped) {
        result = 1;
    } else if (record) {
        // A fetch of AddNewFileTab: its record opens the file, quietly focused, adopting the request.
        record->flags |= AddNewFileTabParmClass::kNoFocus;
        prg->runtimeState->pendingWebRequest = std::move(request);
        result = AddNewFileTab(*record);
    } else if ((request->state & fileinfoextraclass::kStateOpenInNewTab) &&
               !(request->state &
                 (fileinfoextraclass::kStateCancelled | fileinfoextraclass::kStateRefusedBinary | 0x40))) {
        using P = AddNewFileTabParmClass;
        prg->runtimeState->pendingWebRequest = std::move(request);
        AddNewFileTabParmClass open(localFile.c_str(), P::kCopy | P::kTreatAsHtml | P::kAdoptPendingRequest |
                                                           P::kSkipTypeChecks | P::kCopySaved | P::kQuiet |
                                                           P::kNoFocus);
        fileinfoclass* document = nullptr;
        open.outDocument = &document;
        result = AddNewFileTab(open);
        if (document && document->editDocument) document->editDocument->setReadOnly(false);
    }
    // A refusal before the document took it leaves the request pending: it goes here, not to a later open.
    if (prg && prg->runtimeState) prg->runtimeState->pendingWebRequest.reset();
    return result;
}
