// tzolqeform_saving.cpp - saving documents: Save, Save As, Save Copy/Backup and Save All.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/charsets.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/tfileencodingdlg.h"
#include "platform/base/codepage.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/shellviews.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/taskdialog.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zoltimer.h"
#include "program/errorreports.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/pathreference.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include <optional>
#include <string>

namespace {

/// Holds a timer off for a scope and gives it back its former state on every exit.
class TimerHold {
public:
    explicit TimerHold(ZolTimer* timer) : timer_(timer), wasEnabled_(timer && timer->isEnabled()) {
        if (timer_) timer_->setEnabled(false);
    }
    ~TimerHold() {
        if (timer_) timer_->setEnabled(wasEnabled_);
    }
    TimerHold(const TimerHold&) = delete;
    TimerHold& operator=(const TimerHold&) = delete;

private:
    QPointer<ZolTimer> timer_;
    bool wasEnabled_;
};

std::u16string inQuotes(std::u16string_view text) {
    std::u16string out = u"\"";
    out += text;
    out += u"\"";
    return out;
}

std::u16string fileNameOf(const StrStoreW& path) { return fromQString(QFileInfo(toQString(path)).fileName()); }

/// Whether a text declaring the code page declared reads right when written in chosen: the same page (the ANSI
/// page being Windows-1252), or UTF-16 in either byte order, which the mark of the file decides.
bool declarationFits(std::int32_t declared, std::int32_t chosen) {
    const auto utf16 = [](std::int32_t codePage) {
        return codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE;
    };
    return kxEffectiveCodePage(declared) == kxEffectiveCodePage(chosen) || (utf16(declared) && utf16(chosen));
}

/// Answers of askDeclaredCharset.
enum class DeclarationAnswer { kFits, kMatch, kKeep, kCancel };

/// Before document is saved to path in codePage (with a mark when signature), a choice the user made: when its
/// text declares another charset (the one a reopening reads it in, unless a mark decides), asks whether to write
/// the declaration to match (kMatch, offered when the code page has a name to write), to save the text as it
/// stands (kKeep) or not to save (kCancel, the default). kFits when nothing is declared or the declaration fits.
DeclarationAnswer askDeclaredCharset(QWidget* owner, const fileinfoclass& document, const StrStoreW& path,
                                     std::int32_t codePage, bool signature) {
    const std::optional<fileinfoclass::CharsetDeclarationInText> declared = document.declaredCharset();
    if (!declared || (declared->codePage >= 0 && declarationFits(declared->codePage, codePage)))
        return DeclarationAnswer::kFits;
    const std::int32_t page = kxEffectiveCodePage(codePage);
    std::u16string text = inQuotes(fileNameOf(path)) + u" is to be saved in " + editorEncodingName(page) +
                          u", but the encoding that is specified in the document's text ";
    if (declared->kind == kDeclaredInXml) text += u"(in its XML declaration)";
    else if (declared->kind == kDeclaredInStyleSheet) text += u"(in its \"@charset\" rule)";
    else text += u"(in its \"meta\" charset tag)";
    text += u" is " + inQuotes(declared->name);
    if (declared->codePage >= 0) text += u": " + editorEncodingName(declared->codePage);
    else text += u", which Zolvane cannot read";
    // Only these pages are written with a mark, and a mark decides before any declaration.
    const bool marked = signature && kxPageTakesMark(page);
    text += marked ? u". The mark at the start of the file tells the editor and browsers its encoding, but the "
                     u"declaration no longer matches it."
                   : u". Opened again, in the editor or in a browser, the document is read in the encoding its "
                     u"text specifies.";
    KXTDInfo info(owner);
    const char16_t* name = getCharsetFromCodePage(page);
    if (name) info.addButton((u"&Change It to " + inQuotes(name)).c_str());
    info.addButton(u"&Save Without Changing It");
    info.flags |= KXTDInfo::kCancel | KXTDInfo::kNoOk;
    info.defaultButton = kIdCancel;
    const int answer = showTaskDialog(owner, text.c_str(), u"Zolvane: Encoding Declaration", kMbIconWarning,
                                      u"Save in an encoding other than the one the document specifies?", &info);
    const int first = kFirstCustomButton;
    if (name && answer == first) return DeclarationAnswer::kMatch;
    if (answer == (name ? first + 1 : first)) return DeclarationAnswer::kKeep;
    return DeclarationAnswer::kCancel;
}

}  // namespace

TFileEncodingDlg* TZOLQEForm::fileEncodingDialog() {
    if (!ui->FileEncodingDialog) ui->FileEncodingDialog = new TFileEncodingDlg(this);
    else ui->FileEncodingDialog->centreOnOwner();
    return ui->FileEncodingDialog;
}

std::int32_t TZOLQEForm::saveFileTab(TabControl* strip, fileinfoclass* document, const char16_t* folder,
                                     std::uint32_t flags) {
    if (!prg || !prg->runtimeState || programClosing()) return -5;
    // No automatic preview refresh may run inside a save (its questions run the event loop).
    const TimerHold refreshHold(BrowserPane.BrowserRefreshTimer.get());
    if (!strip) strip = getCurrentTabControl();
    if (!strip) return reportFunctionError(-3, u"saveFileTab", u"cannot get TabControl");
    if (!document) document = getCurrentFileInfo();
    if (!document) return reportFunctionError(-1, u"saveFileTab", u"ficptr is NULL, bad index?");

    std::int32_t result = 0;
    const bool copy = flags & kSaveCopy;
    // The encoding question. Under a Save All with one encoding only the first document asks. The writes that
    // follow a name choice (and a copy's write) never ask again, even with Shift still held.
    bool ask = false;
    if (flags & kSaveAllOneEncoding) ask = !SaveAllCodePageLock;
    else if (flags & kSaveAskEncoding) ask = true;
    else if (!(flags & (kSaveAfterName | kSaveCopyWrite))) ask = isShiftDown();
    if (ask && fileEncodingDialog()) {
        flags |= kSaveAskName | kSaveAskEncoding;
        ui->FileEncodingDialog->edPath->setReadOnly(false);
        ui->FileEncodingDialog->setWindowTitle(copy ? QStringLiteral("Save Copy/Backup with Encoding")
                                                : QStringLiteral("Save File with Encoding"));
    } else {
        flags &= ~kSaveAskEncoding;
    }
    if (copy) flags |= kSaveAskName;
    if (folder && prg->interfaceSettings) prg->interfaceSettings->LastSaveFileFolder.setString(folder);
    if (prg->interfaceSettings && prg->interfaceSettings->LastSaveFileFolder.isEmpty())
        if (const ShellTree* tree = getShell1Tree(1))
            prg->interfaceSettings->LastSaveFileFolder.setString(fromQString(tree->selectedPath()).c_str());

    WindowControl hourglass(WindowControl::kSaveScreenCursor, nullptr);
    setScreenCursor(kCursorHourGlass);
    if (fileinfoclass::tabIndexOfDocument(strip, document) < 0)
        return reportFunctionError(-7, u"saveFileTab", u"tabindex<0");
    if (!stripOf(strip)) return reportFunctionError(-4, u"saveFileTab", u"tabinfo is NULL");

    EditDocument* edit = document->editDocument;
    bool save = true;
    if ((flags & kSaveSkipUnmodified) && document->hasOwnFile() && (!edit || !edit->isModified()) &&
        !(flags & kSaveAllOneEncoding) && !SaveAllCodePageLock)
        save = false;
    if ((flags & kSaveSkipReadOnly) && edit && edit->isReadOnly()) save = false;

    if (save && !(flags & (kSaveNoDiskQuestion | kSaveAskName)) && document->hasOwnFile() &&
        QFileInfo::exists(toQString(document->path)) && document->checkFileChanged(0) == 1) {
        StrStoreW name(u"");
        document->getQuotedName(name, 1);
        std::u16string text(name.view());
        text += u" has changed on disk. Are you sure that you want to save this file and overwrite the changes on "
                u"disk?";
        KXTDInfo info(this);
        info.flags |= KXTDInfo::kSaveButtons | KXTDInfo::kCancel;
        if (showTaskDialog(this, text.c_str(), u"Zolvane: Overwrite Changes?", kMbIconWarning,
                           u"Overwrite changes on disk?", &info) != 100)
            return 1;
    }

    if (!save) {
        // nothing to write
    } else if (flags & kSaveCopyWrite) {
        if (SaveAllCodePageLock) {
            document->codePage = SaveAllCodePageLock->codePage;
            document->hasBom = SaveAllCodePageLock->signature ? 1 : 0;
        }
        // " [<encoding name>]." after the path (just "." for a code page the list lacks).
        StrStoreW encoding(u"");
        document->getEncodingName(encoding, 15);
        const std::u16string target = inQuotes(document->saveCopyName.view());
        const int written = saveDocument(document, &document->saveCopyName, document->codePage,
                                         document->hasBom != 0, kSaveDocumentCopy);
        if (written == kSaveDocumentCancelled) {
            result = 1;
        } else if (written >= 0) {
            const std::u16string text = u"Saved copy to " + target + std::u16string(encoding.view());
            showStatusMessage(text.c_str(), kStatusResult);
        } else {
            result = -6;
            const std::u16string text = u"Error saving copy to " + target + u".";
            showStatusMessage(text.c_str(), kStatusError);
        }
    } else if (!document->hasOwnFile() || (flags & kSaveAskName)) {
        result = saveAsName(strip, *document, folder, flags);
    } else {
        if (SaveAllCodePageLock) {
            document->saveCodePage = SaveAllCodePageLock->codePage;
            document->saveHasBom = SaveAllCodePageLock->signature ? 1 : 0;
        }
        const int written = document->save();
        if (written == kSaveDocumentCancelled) {
            result = 1;
        } else if (written >= 0) {
            setFileSaved(document);
            document->flags &= ~fileinfoclass::kStartupPlaceholder;
            StrStoreW encoding(u"");
            document->getEncodingName(encoding, 11);
            const std::u16string text =
                u"Saved " + inQuotes(fileNameOf(document->path)) + std::u16string(encoding.view());
            showStatusMessage(text.c_str(), kStatusResult);
            updateTitle(nullptr, nullptr);
        } else {
            setFileChanged(document);
            result = -6;
            StrStoreW name(u"");
            document->getQuotedName(name, 1);
            KXTDInfo info(this);
            StrStoreW text(u"");
            if (written == kSaveDocumentDiskFull) {
                // The store's error code and the footer about the file's rights would point the user the wrong way.
                buildDiskFullSaveText(text, name.c_str(), document->keptSafetyCopy);
            } else {
                buildSaveErrorText(text, name.c_str(), &info, nullptr);
                if (!document->lastError.isEmpty()) {
                    text.append(u"\n\nMore info: ");
                    text.append(document->lastError.c_str());
                }
            }
            showMessageDialog(this, text.c_str(), u"Zolvane: Error", kMessageError, u"Can't save document.", &info);
        }
    }
    refreshPreviewAfterSave(document, result, flags);

    if (!(flags & (kSaveCopy | kSaveCopyWrite)) && UpdateTab(strip, document) != 0) result = -2;
    if (result == 1) showStatusMessage(u"Save canceled.", kStatusResult);
    return result;
}

void TZOLQEForm::refreshPreviewAfterSave(fileinfoclass* document, std::int32_t result, std::uint32_t flags) {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || document != browserPreviewDocument() || result < 0 || result == 1 ||
        (flags & (kSaveCopy | kSaveCopyWrite | kSaveAfterName)) || document->isBrowserSource())
        return;
    if (!(settings->Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode) ||
        !(settings->Flags40 & interfaceclass::kFlags40WebBrowser) ||
        !(settings->Flags2V45 & interfaceclass::kFlags2V45BrowserRefreshOnSave))
        return;
    // The copy is written again; when the browser already shows it, it is reloaded instead of navigated.
    if (NavigateBrowser(u"", kNavSkipShown | kNavPreviewCopy | kNavRestartTimer | kNavSetAddressBox |
                                 kNavNoSwitchOn) == kNavSkipped &&
        isWebBrowserShown())
        refreshWebBrowser(true);
}

std::int32_t TZOLQEForm::saveAsName(TabControl* strip, fileinfoclass& document, const char16_t* folder,
                                    std::uint32_t flags) {
    const bool copy = flags & kSaveCopy;
    const bool askEncoding = (flags & kSaveAskEncoding) && ui->FileEncodingDialog;
    selectTab(strip, &document, nullptr, 2);
    interfaceclass* settings = prg->interfaceSettings;
    QFileDialog dialog(this, copy ? QStringLiteral("Save Copy/Backup As") : QStringLiteral("Save As"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString());
    document.setSaveDialogFilter(&dialog);
    // An untitled document (or one with a bare name) starts in the last save folder, proposing its name.
    const bool ownFile = document.hasOwnFile();
    const QString proposed = document.hasFile ? QFileInfo(toQString(document.path)).fileName() : QString();
    if (ownFile && folder) dialog.setDirectory(toQString(folder));
    else if (ownFile) dialog.setDirectory(QFileInfo(toQString(document.path)).absolutePath());
    else if (settings && !settings->LastSaveFileFolder.isEmpty())
        dialog.setDirectory(toQString(settings->LastSaveFileFolder));
    if (!proposed.isEmpty()) dialog.selectFile(proposed);

    // The encoding proposed: the one a plain save writes (the save encoding, else what the text declares, else
    // the page the text was read in, else UTF-8), or for a copy the encoding of the last copy.
    bool proposedSignature = false;
    std::int32_t proposedCodePage = document.plainSaveCodePage(&proposedSignature);
    if (copy && document.codePage != -1) {
        proposedCodePage = document.codePage;
        proposedSignature = document.hasBom != 0;
    }
    if (askEncoding) {
        QString start;
        if (ownFile && folder) start = QDir(toQString(folder)).filePath(proposed);
        else if (ownFile) start = toQString(document.path);
        else if (settings) start = toQString(settings->LastSaveFileFolder);
        ui->FileEncodingDialog->edPath->setText(start);
    }

    // The default extension: the configured one, or "css" for a text that is a script or a style sheet.
    std::u16string extension = u"html";
    if (prg->editorConfig && !prg->editorConfig->DefaultFileExtension.isEmpty())
        extension = std::u16string(prg->editorConfig->DefaultFileExtension.view());
    if (const int content = document.detectFileTypeByContent();
        content == kFileTypeCss || content == kFileTypeJavaScript)
        extension = u"css";

    // What Cancel at the question about the declared charset gives back: the save encoding as it was.
    const std::int32_t keptSaveCodePage = document.saveCodePage;
    const std::uint8_t keptSaveHasBom = document.saveHasBom;
    StrStoreW name(u"");
    for (;;) {
        QString chosen;
        if (askEncoding) {
            std::int32_t codePage = proposedCodePage;
            bool signature = proposedSignature;
            if (!ui->FileEncodingDialog->ExecuteSave(&dialog, codePage, signature)) return 1;
            if ((flags & kSaveAllOneEncoding) && !SaveAllCodePageLock) {
                KXTDInfo info(this);
                info.setFooterInformation(u"It is highly recommended that you make backups of your documents before "
                                          u"proceeding.", 0);
                std::u16string text;
                if (const char16_t* charset = getCharsetFromCodePage(codePage); charset && *charset)
                    text = u"ALL opened documents will now be resaved using " + inQuotes(charset) + u" encoding.";
                else
                    text = u"ALL opened documents will now be resaved using the previously selected encoding.";
                if (showTaskDialogText(this, StrStoreW(text.c_str()), u"Zolvane: Final Confirmation",
                                       kMbButtonsOkCancel | kMbIconQuestion,
                                       u"(Final Confirmation) Are you sure you want to continue?", &info) == kIdCancel)
                    return 1;
                SaveAllCodePageLock = std::make_unique<SaveAllLock>(SaveAllLock{codePage, signature});
            }
            if (copy) {
                document.codePage = codePage;
                document.hasBom = signature ? 1 : 0;
            } else {
                document.saveCodePage = codePage;
                document.saveHasBom = signature ? 1 : 0;
            }
            proposedCodePage = codePage;
            proposedSignature = signature;
            chosen = ui->FileEncodingDialog->edPath->text();
        } else {
            if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) != QDialog::Accepted) return 1;
            const QStringList files = dialog.selectedFiles();
            if (!files.isEmpty()) chosen = files.first();
        }
        // The filter chosen is kept 1-based, the way the dialog is given it the next time.
        if (const int filter = dialog.nameFilters().indexOf(dialog.selectedNameFilter()); filter >= 0)
            document.saveFilterIndex = filter + 1;
        if (chosen.isEmpty()) continue;
        const std::u16string picked = fromQString(chosen);
        addDefaultExtension(name, picked.c_str(), extension.c_str(), kExtOnlyWhenNoFile);

        fileinfoclass* open = findOpenDocument(name.c_str(), nullptr);
        if (open && (copy || open != &document)) {
            KXTDInfo info(this);
            info.flags |= KXTDInfo::kCancel;
            info.setFooterInformation(
                u"Please choose another filename or first close the open document with the same filename.", 0);
            std::u16string text = u"Cannot save";
            if (copy) text += u" copy/backup";
            text += u" as " + inQuotes(name.view()) + u" because that document is open in the editor.";
            if (showMessageDialog(this, text.c_str(), u"Zolvane: Cannot Save", kMessageError | kMessageReturnButton,
                                  u"Can't save document.", &info) == kIdCancel)
                return 1;
            continue;
        }
        // File names differ by case on this platform: "Page.html" is another file than "page.html".
        const bool ownPath = document.hasFile && name.view() == document.path.view();
        if (!ownPath && QFileInfo::exists(toQString(name))) {
            KXTDInfo info(this);
            info.flags |= KXTDInfo::kCancel;
            info.setFooterWarning(u"If overwritten, then the contents of the overwritten file will be lost.", 0);
            const std::u16string text = u"Document " + inQuotes(name.view()) + u" already exists.\n\nOverwrite it?";
            if (showMessageDialog(this, text.c_str(), u"Zolvane: Document Already Exists",
                                  kMessageWarning | kMessageReturnButton, u"Overwrite document?",
                                  &info) == kIdCancel)
                return 1;
        }
        break;
    }

    // The save of every document in one encoding reminds of the declarations once, when it is done.
    if (askEncoding && !copy && !(flags & kSaveAllOneEncoding)) {
        const DeclarationAnswer answer = askDeclaredCharset(this, document, name, proposedCodePage, proposedSignature);
        if (answer == DeclarationAnswer::kCancel) {
            document.saveCodePage = keptSaveCodePage;
            document.saveHasBom = keptSaveHasBom;
            return 1;
        }
        if (answer == DeclarationAnswer::kMatch) document.declareCharset(proposedCodePage);
    }

    if (copy) {
        document.saveCopyName.setString(name.c_str());
        // The copy's write tells how Save Copy ended: cancelled at a question, failed or done.
        return saveFileTab(strip, &document, nullptr,
                           (flags & ~(kSaveAskName | kSaveCopy | kSaveAskEncoding)) | kSaveCopyWrite |
                               kSaveNoDiskQuestion);
    }
    // The new name becomes the document's only once the write succeeded: after a failed or cancelled write the
    // path, caption, recent list, scheme and modified state are as they were.
    const StrStoreW oldPath(document.path);
    const std::uint8_t oldHasFile = document.hasFile;
    const bool wasModified = document.isModified();
    document.path.setString(name.c_str());
    document.hasFile = 1;
    const std::int32_t written =
        saveFileTab(strip, &document, nullptr,
                    (flags & ~(kSaveAskName | kSaveSkipUnmodified | kSaveAskEncoding)) | kSaveAfterName |
                        kSaveNoDiskQuestion);
    if (written == -6 || written == 1) {
        document.path = oldPath;
        document.hasFile = oldHasFile;
        if (wasModified) setFileChanged(&document);
        else setFileSaved(&document);
        UpdateTab(strip, &document);
        updateTitle(nullptr, nullptr);
        return written;
    }
    if (settings)
        settings->LastSaveFileFolder.setString(fromQString(QFileInfo(toQString(name)).absolutePath()).c_str());
    if (written >= 0) addRecentFile(document.path.c_str(), document.saveCodePage);
    document.applyScheme();
    return written;
}

std::int32_t TZOLQEForm::saveTabAt(TabControl* strip, int index, const char16_t* folder, std::uint32_t flags) {
    if (!strip) strip = getCurrentTabControl();
    if (strip && index < 0) index = fileinfoclass::tabIndexOfDocument(strip, nullptr);
    // No document here means the current one in saveFileTab.
    fileinfoclass* document = strip && index >= 0 ? fileinfoclass::documentOfTab(strip, index) : nullptr;
    return saveFileTab(strip, document, folder, flags);
}

std::int32_t TZOLQEForm::saveAllTabFiles(TabControl* strip, std::uint32_t flags) {
    if (programClosing()) return -4;
    if (!stripOf(strip)) return reportFunctionError(-1, u"saveAllTabFiles", u"tabinfo is NULL");
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return reportFunctionError(-2, u"saveAllTabFiles", u"filearray is NULL");
    for (std::uint32_t i = 0; i < documents->extent(); ++i) {
        fileinfoclass* document = documents->getPointer(i);
        if (!document) continue;
        const std::int32_t saved = saveFileTab(strip, document, nullptr,
                                               (flags & kSaveAllOneEncoding) | kSaveSkipUnmodified | kSaveSkipReadOnly);
        if (saved == 1) return 1;
        if (saved < 0) return -3;
    }
    return 0;
}

void TZOLQEForm::SaveALLFiles() {
    if (!prg || !prg->runtimeState || !prg->runtimeState->startupFinished || programClosing()) return;
    tabinfoclass::Strips* strips = tabStrips();
    if (!strips) {
        reportFunctionError(-2, u"SaveALLFiles", u"tabinfoarray is NULL");
        return;
    }
    std::uint32_t flags = 0;
    if (isShiftDown() && !SaveAllCodePageLock) {
        KXTDInfo info(this);
        info.setExpandedText(u"If you continue, you'll be asked the filename and encoding to use to save the first "
                             u"document. After that, ALL opened documents will automatically be saved using the same "
                             u"encoding (with no prompting).", 0);
        if (showTaskDialog(this,
                           u"The Shift key was held down for a 'Save All' operation.\n\nThis will force all opened "
                           u"documents to be resaved with a single specified character encoding (that you will be "
                           u"asked for next).\n\nIt is highly recommended that you make backups of your documents "
                           u"before proceeding.",
                           u"Zolvane: Continue?", kMbButtonsOkCancel | kMbIconWarning,
                           u"Are you sure you want to continue?", &info) == kIdCancel) {
            showStatusMessage(u"Canceled 'Save All' with encoding.", kStatusNotice);
            return;
        }
        flags = kSaveAllOneEncoding;
    }
    WindowControl hourglass(WindowControl::kSaveScreenCursor, nullptr);
    setScreenCursor(kCursorHourGlass);
    TabControl* currentStrip = getCurrentTabControl();
    fileinfoclass* current = getCurrentFileInfo();
    // Both strips show the one shared array: the second pass finds every document saved and skips it (under
    // the one-encoding lock it writes each document again).
    for (TabControl* strip : {ui->LMDTabControl1, ui->LMDTabControl2}) {
        if (!strip) continue;
        const std::int32_t result = saveAllTabFiles(strip, flags);
        if (result < 0 || result == 1) break;
    }
    if (currentStrip && current && fileinfoclass::tabIndexOfDocument(currentStrip, current) >= 0)
        selectTab(currentStrip, current, nullptr, 2);
    if ((flags & kSaveAllOneEncoding) && SaveAllCodePageLock) {
        SaveAllCodePageLock.reset();
        showMessageDialog(this,
                          u"Make sure that any document encoding that is specified in the document's text (such as in "
                          u"a \"meta\" charset tag) matches the encoding that was just used to resave all open "
                          u"documents.",
                          u"Zolvane: Complete", kMessageInformation,
                          u"The 'Save All' with encoding operation is complete.", nullptr);
    }
}

void TZOLQEForm::FileSaveClick(QAction* sender) {
    if (sender && sender == ui->OpenedSave) {
        // The row's document, when it is still open (the popup may have stayed open over a close).
        if (fileinfoclass* document = openedListDocument()) saveFileTab(nullptr, document, nullptr, 0);
        return;
    }
    if (prg && prg->runtimeState && prg->runtimeState->startupFinished)
        saveTabAt(nullptr, -1, nullptr, sender && sender == ui->FileSaveWithEncoding ? kSaveAskEncoding : 0);
}

void TZOLQEForm::FileSaveAsClick() {
    if (prg && prg->runtimeState && prg->runtimeState->startupFinished) saveTabAt(nullptr, -1, nullptr, kSaveAskName);
}

void TZOLQEForm::FileSaveCopyClick() {
    if (prg && prg->runtimeState && prg->runtimeState->startupFinished) saveTabAt(nullptr, -1, nullptr, kSaveCopy);
}

void TZOLQEForm::buildSaveItems() {
    ui->FileSaveWithEncoding = new QAction(QStringLiteral("Save with Encoding..."), this);
    ui->FileSaveWithEncoding->setStatusTip(QStringLiteral("Save the current document with a specified encoding."));
    if (auto* fileMenu = ui->FileSave ? qobject_cast<QMenu*>(ui->FileSave->parent()) : nullptr) {
        // In the File menu right after Save.
        const QList<QAction*> items = fileMenu->actions();
        const auto at = items.indexOf(ui->FileSave);
        fileMenu->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, ui->FileSaveWithEncoding);
    }
    ui->FileSaveBtn = new QAction(QStringLiteral("Save"), this);
    ui->FileSaveAllBtn = new QAction(QStringLiteral("Save All"), this);
    ui->EditorPopupSave = new QAction(QStringLiteral("&Save"), this);
    // Its place is the Open Documents popup (buildDockItems).
    ui->OpenedSave = new QAction(QStringLiteral("&Save"), this);
    for (QAction* item : {ui->FileSaveWithEncoding, ui->FileSaveBtn, ui->EditorPopupSave, ui->OpenedSave})
        connect(item, &QAction::triggered, this, [this, item] { FileSaveClick(item); });
    connect(ui->FileSaveAllBtn, &QAction::triggered, this, [this] { FileSaveAllClick(); });
    if (ui->FileToolbarSPX) ui->FileToolbarSPX->addActions({ui->FileSaveBtn, ui->FileSaveAllBtn});
    if (ui->EditorPopupMenu) ui->EditorPopupMenu->addAction(ui->EditorPopupSave);
}

void TZOLQEForm::FileSaveAllClick() { SaveALLFiles(); }
