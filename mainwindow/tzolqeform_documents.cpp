// tzolqeform_documents.cpp - TZOLQEForm's open documents: the two document tab strips, selecting, opening and
// closing documents, their saved state, the open-documents list and the last open files.
#include "mainwindow/tzolqeform.h"
#include "document/tabinfoclass.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/pointerarraymanagert.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/errorreports.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

#include <QHeaderView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

fileinfoclass::DocumentArray* documentArray() {
    return prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr;
}

tabinfoclass::Strips* tabStrips() { return prg && prg->runtimeState ? prg->runtimeState->tabStrips.get() : nullptr; }

/// Why path could not be opened, as an errno value: from what stands at the path, else from opening it once more.
/// TZOLQEForm::kOpenErrorNotRegularFile for a pipe, a device or a socket; kOpenErrorUnreadable when it opens now
/// (reading or decoding it failed).
int openFailureError(const StrStoreW& path) {
    const std::string name = utf16ToUtf8(path.view());
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return TZOLQEForm::kOpenErrorNotRegularFile;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return TZOLQEForm::kOpenErrorUnreadable;
}

tabinfoclass* stripOf(const TabControl* control) {
    return control ? reinterpret_cast<tabinfoclass*>(control->tag()) : nullptr;
}

QString columnText(fileinfoclass& document, std::uint32_t bits) {
    StrStoreW text(u"");
    return toQString(document.getName(text, bits));
}

/// Row texts of a document: caption, parser, results, full name.
void fillOpenedRow(ReportListItem& item, fileinfoclass& document) {
    item.caption = columnText(document, fileinfoclass::kNameCaption);
    const char16_t* results = document.getString(3);
    item.subItems = QStringList{toQString(document.getFileTypeName()), toQString(results ? results : u""),
                                columnText(document, fileinfoclass::kNamePath | fileinfoclass::kNameWebAddress)};
    item.data = &document;
}

/// Lets a list's column headers be clicked and hands each click's column to sort.
template <class Sort>
void onColumnClick(ReportListView* list, QObject* context, Sort sort) {
    if (!list) return;
    list->header()->setSectionsClickable(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, context, sort);
}

}  // namespace

std::u16string TZOLQEForm::openFailedText(std::u16string_view path, int error) {
    std::u16string reason;
    switch (error) {
    case ENOENT:
    case ENOTDIR: reason = u"it does not exist"; break;
    case EISDIR: reason = u"it is a folder"; break;
    case EACCES:
    case EPERM: reason = u"permission denied"; break;
    case kOpenErrorNotRegularFile: reason = u"it is not a regular file"; break;
    case kOpenErrorUnreadable: reason = u"it cannot be read"; break;
    default:
        // The system's text ("Input/output error") continues the sentence in lower case.
        reason = utf8ToUtf16(std::strerror(error));
        if (!reason.empty() && reason[0] >= u'A' && reason[0] <= u'Z')
            reason[0] = static_cast<char16_t>(reason[0] - u'A' + u'a');
        break;
    }
    return u"Cannot open \"" + std::u16string(path) + u"\": " + reason + u".";
}

void TZOLQEForm::buildDocumentStrips() {
    if (!prg || !prg->runtimeState) return;
    volatileclass& state = *prg->runtimeState;
    if (!state.tabStrips) state.tabStrips = std::make_unique<PointerArrayManagerT<tabinfoclass>>();
    const struct {
        TabControl* control;
        Panel* panel;
        EditView* view;
    } panes[] = {{LMDTabControl1, TabControl1Panel, LMDEdit1}, {LMDTabControl2, TabControl2Panel, LMDEdit2}};
    for (const auto& pane : panes) {
        auto record = std::make_unique<tabinfoclass>(pane.control, pane.panel);
        record->documents = state.documents.get();
        record->editView = pane.view;
        state.tabStrips->push(record.get());
        tabinfoclass* strip = record.release();
        if (!pane.control) continue;
        pane.control->setTag(reinterpret_cast<std::intptr_t>(strip));
        TabControl* control = pane.control;
        control->tabs()->setChangeHandler([this, control](int) { TabControlChange(control); });
    }
}

std::int32_t TZOLQEForm::selectTab(TabControl* control, fileinfoclass* document, void* reserved,
                                   std::uint32_t flags) {
    if (!TabSwitchingEnabled) return 6;
    const int index = fileinfoclass::tabIndexOfDocument(control, document);
    if (!document || index < 0) return -1;
    selectTabWithIndex(control, index, reserved, flags);
    return 0;
}

void TZOLQEForm::selectTabWithIndex(TabControl* control, int index, void* /*reserved*/, std::uint32_t /*flags*/) {
    if (!TabSwitchingEnabled || !control || index < 0 || index >= control->tabs()->count()) return;
    // The strip's change event shows the document when the index moves; an unmoved index is shown here.
    if (control->tabs()->currentIndex() != index) {
        control->tabs()->selectTab(index);
        return;
    }
    TabControlChange(control);
}

void TZOLQEForm::TabControlChange(TabControl* control) {
    if (!TabSwitchingEnabled) return;
    tabinfoclass* strip = stripOf(control);
    fileinfoclass* document = fileinfoclass::documentOfTab(control, -1);
    if (!strip || !document) return;
    if (strip->editView && document->editDocument && strip->editView->editDocument() != document->editDocument)
        setViewDocument(strip->editView, document->editDocument);
    if (FocusEditorOnTabChange && strip->editView) focusControlWhenActive(strip->editView);
    // The status items follow the document now shown: a document that has just opened reads "UNCHANGED".
    updateStatusBar(kStatusBarFromCurrentDocument | kStatusBarInsOvr | kStatusBarCaret, false, false);
    updateTitle(control, nullptr);
    // TODO(document tabs): the results window follows the newly shown document.
}

fileinfoclass* TZOLQEForm::findOpenDocument(const char16_t* path, TabControl** strip) const {
    if (strip) *strip = getCurrentTabControl();
    if (programClosing() || !path || !*path) return nullptr;
    const std::u16string_view wanted(path);
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i); document && document->path.view() == wanted)
                return document;
    return nullptr;
}

std::int32_t TZOLQEForm::AddNewFileTab(AddNewFileTabParmClass& request) {
    using P = AddNewFileTabParmClass;
    if (programClosing()) return 3;
    FocusEditorOnTabChange = (request.flags & P::kNoFocus) ? 0 : 1;
    std::uint32_t selection = 0;
    if (request.flags & P::kNoPreview) selection |= 0x4;
    if (request.flags & P::kQuiet) selection |= 0x1000;
    if (request.flags & P::kBrowserSource) selection |= kSelectFromStrip;
    const char16_t* path = request.path && *request.path ? request.path : nullptr;
    // TODO(opening documents): the temporary-file question, the web route, the file-type checks and the
    // internet-cache rule come with the open commands.

    if (fileinfoclass* open = findOpenDocument(path, nullptr)) {
        if (!(request.flags & P::kNoSelect) && selectTab(getCurrentTabControl(), open, nullptr, selection | 0x2) < 0)
            return -3;
        if (FocusEditorOnTabChange && ActiveEditView) focusControlWhenActive(ActiveEditView);
        // TODO(status messages): "Already opened: " with the quoted name and encoding unless kQuiet.
        return 0;
    }

    TabControl* control = request.tabControl ? request.tabControl : getCurrentTabControl();
    if (!control) return reportFunctionError(-8, u"AddNewFileTab", u"cannot get TabControl");
    if (!stripOf(control)) return reportFunctionError(-7, u"AddNewFileTab", u"tabinfo is NULL");
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return reportFunctionError(-1, u"AddNewFileTab", u"file is NULL");

    auto document = std::make_unique<fileinfoclass>(documents);
    document->codePage = request.codePage;
    document->saveFilterIndex = request.filterIndex;
    if (request.outDocument) *request.outDocument = document.get();
    if (request.flags & P::kBrowserSource) document->setWebBrowserSource(true);
    if (request.flags & P::kPlaceholder) document->flags |= fileinfoclass::kStartupPlaceholder;
    document->mainList = ResultsListView;
    document->tagCountList = TagCountListView;
    document->linksList = LinksListView;
    document->lineList = ResultsLineListView;
    // A forced type is the document's detected type: the scheme choice falls back on it.
    if (request.flags & P::kTreatAsHtml) document->detectedFileType = 1;
    else if (request.flags & P::kForceScript) document->detectedFileType = 13;
    else if (request.fileType != 0) document->detectedFileType = request.fileType;

    bool saved = true;
    if (path) {
        const bool copy = (request.flags & P::kCopy) != 0;
        StrStoreW source(path);
        const int read = loadDocumentFile(document.get(), source, document->editDocument, request.codePage);
        if (read < 0) {
            // TODO(opening documents): the error dialog with "&Try Again" and the recent-list answers.
            // A file that vanished, turned unreadable or became a folder gets no tab; the user is told in one
            // sentence, the dialog's main line (no text below it to say the same again).
            const std::u16string text = openFailedText(source.view(), openFailureError(source));
            showMessageDialog(this, u"", u"Zolvane: Open Failed", kMessageError, text.c_str(), nullptr);
            if (request.outDocument) *request.outDocument = nullptr;
            return -6;
        }
        if (!copy) {
            document->path.setString(path);
            document->hasFile = 1;
        }
        saved = !copy || (request.flags & P::kCopySaved);
        // TODO(opening documents): the file time and size, the scheme and the recent files list.
    } else if (request.initialText && document->editDocument) {
        document->editDocument->setText(request.initialText->view());
    }
    if (document->editDocument) {
        if (saved) document->editDocument->setSavePoint();
        else document->editDocument->setModified();
    }

    documents->push(document.get());
    fileinfoclass* added = document.release();
    if (tabinfoclass::AddNewTabNew(tabStrips(), documents, added) < 0) {
        documents->remove(added);
        if (request.outDocument) *request.outDocument = nullptr;
        return reportFunctionError(-11, u"AddNewFileTab", u"tabinfoclass::AddNewTabNew() failed");
    }
    // Choosing the type and scheme also refreshes the document's open-documents row (adding it, sorted).
    added->applyScheme();
    if (!added->editDocument)
        added->updateOpenedListItem(fileinfoclass::kOpenedListRefresh | fileinfoclass::kOpenedListSort);
    added->lastSavedState = added->isModified() ? 0 : 1;
    if (!(request.flags & P::kNoSelect) && selectTab(control, added, nullptr, selection) < 0) return -3;
    closeUntouchedPlaceholder(control, request.flags);
    // TODO(validation): validating after opening when the option or the record asks for it.
    return 0;
}

void TZOLQEForm::closeUntouchedPlaceholder(TabControl* control, std::uint32_t openFlags) {
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!control || !documents || control->tabs()->count() != 2) return;
    fileinfoclass* first = documents->getPointer(0);
    if (!first || !(first->flags & fileinfoclass::kStartupPlaceholder)) return;
    if (first->isModified()) {
        first->flags &= ~fileinfoclass::kStartupPlaceholder;
        return;
    }
    std::uint32_t deleteFlags = tabinfoclass::kDeleteDocument;
    if (openFlags & AddNewFileTabParmClass::kNoPreview) deleteFlags |= 0x4;
    if (openFlags & AddNewFileTabParmClass::kQuiet) deleteFlags |= 0x1000;
    tabinfoclass::DeleteTab(tabStrips(), first, documents, deleteFlags);
}

int TZOLQEForm::askSaveChanges(fileinfoclass& document, bool offerSaveAll) {
    StrStoreW name(u"");
    document.getQuotedName(name, 1);
    std::u16string instruction = u"Save changes to ";
    instruction += name.view();
    instruction += u"?";
    KXTDInfo info(this);
    info.flags |= KXTDInfo::kSaveButtons | KXTDInfo::kCancel;
    if (offerSaveAll) info.addButton(u"Save &All");
    warnUnsavedChanges(&info, kUnsavedChangesFooter);
    // TODO(saving documents): the changed-on-disk warning joins the question with the disk check.
    return showTaskDialog(this, nullptr, u"Zolvane: Save Changes?", kMbIconQuestion, instruction.c_str(), &info);
}

std::int32_t TZOLQEForm::saveForClose(fileinfoclass& document) {
    // TODO(saving documents): untitled documents get the save dialog, and the recent files list follows.
    if (!document.hasFile || !document.editDocument) return 1;
    const int saved = document.save();
    if (saved == kSaveDocumentCancelled) return 1;
    return saved < 0 ? -3 : 0;
}

std::int32_t TZOLQEForm::CloseALLFiles(std::uint32_t flags) {
    if (programClosing()) return 2;
    tabinfoclass::Strips* strips = tabStrips();
    if (!strips || strips->inarray == 0) return reportFunctionError(1, u"CloseALLFiles", u"tabinfoarray is NULL");
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return reportFunctionError(1, u"CloseAllTabFiles", u"filearray is NULL");
    // The first strip shows every document; tab order is array order, so walking the array from its end walks
    // the strip's tabs from the last.
    bool saveAll = false;
    const bool offerSaveAll = documents->inarray > 1;
    for (std::uint32_t i = documents->extent(); i-- > 0;) {
        fileinfoclass* document = documents->getPointer(i);
        if (!document) continue;
        if (document->isModified() && !(flags & kCloseNoQuestions)) {
            int answer = saveAll ? kSaveAnswer : askSaveChanges(*document, offerSaveAll);
            if (answer == kSaveAllAnswer) saveAll = true;
            if (answer == kSaveAnswer || answer == kSaveAllAnswer) {
                const std::int32_t saved = saveForClose(*document);
                if (saved != 0) return 1;
            } else if (answer != kDontSaveAnswer) {
                return 1;
            }
        }
        if (flags & kCloseAskOnly) continue;
        tabinfoclass::DeleteTab(strips, document, documents,
                                tabinfoclass::kDeleteDocument | tabinfoclass::kKeepSelection);
    }
    // TODO(closing documents): unless kCloseNoPlaceholder, UpdateTabControls puts a placeholder into an empty strip.
    return 0;
}

std::int32_t TZOLQEForm::saveLastOpenFiles(std::uint32_t /*flags*/) {
    auto list = std::make_unique<StringArrayStoreW>();
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i); document && document->hasFile)
                list->addStringEx2(document->path, nullptr, 0);
    bool written = true;
    if (prg && prg->globalConfig.registry)
        written = list->saveToRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser, kLastOpenFilesKey,
                                       /*count=*/-2, 0);
    LastOpenDocuments = std::move(list);
    return written ? 0 : -1;
}

void TZOLQEForm::documentModifiedChange(EditDocument* document, std::uint32_t changes) {
    if (programClosing() || !document || !(changes & kChangeModifiedState)) return;
    if (!ActiveEditView || ActiveEditView->editDocument() != document) return;
    auto* info = reinterpret_cast<fileinfoclass*>(document->tag);
    const bool modified = document->isModified();
    updateStatusBar(kStatusBarFromArguments, !modified, document->isReadOnly());
    if (info) info->updateModifiedState();
    // The title only: applying every setting here would choose the scheme again at each first edit.
    updateTitle(nullptr, nullptr);
    if (info && modified) info->flags &= ~fileinfoclass::kStartupPlaceholder;
}

void TZOLQEForm::updateOpenedListRows(fileinfoclass* document, std::uint32_t flags) {
    if (!OpenedListView || !document) return;
    OpenedListView->beginUpdate();
    if (flags & fileinfoclass::kOpenedListAdd) addOpenedListItem(document, 0);
    if (flags & fileinfoclass::kOpenedListRemove)
        for (int row = OpenedListView->count() - 1; row >= 0; --row)
            if (OpenedListView->item(row).data == document) OpenedListView->deleteItem(row);
    if (flags & fileinfoclass::kOpenedListRefresh) {
        bool found = false;
        for (int row = 0; row < OpenedListView->count(); ++row) {
            if (OpenedListView->item(row).data != document) continue;
            found = true;
            fillOpenedRow(OpenedListView->item(row), *document);
            setOpenedListIcon(document, row);
            OpenedListView->itemChanged(row);
        }
        if (!found) addOpenedListItem(document, fileinfoclass::kOpenedListSort);
    }
    if (flags & fileinfoclass::kOpenedListSort) sortOpenedListColumn(kNoSortColumn, 0);
    OpenedListView->endUpdate();
}

void TZOLQEForm::addOpenedListItem(fileinfoclass* document, std::uint32_t flags) {
    if (!OpenedListView || !document) return;
    ReportListItem item;
    fillOpenedRow(item, *document);
    const int row = OpenedListView->addItem(std::move(item));
    setOpenedListIcon(document, row);
    if (flags & fileinfoclass::kOpenedListSort) sortOpenedListColumn(kNoSortColumn, 0);
}

void TZOLQEForm::setOpenedListIcon(fileinfoclass* document, int row) {
    if (!OpenedListView || !document || row < 0 || row >= OpenedListView->count()) return;
    const QString path = document->hasFile ? toQString(document->path) : QString();
    OpenedListView->item(row).imageIndex = SystemImageList ? SystemImageList->systemFileIcon(path) : -1;
    OpenedListView->itemChanged(row);
}

void TZOLQEForm::refillOpenedList(std::uint32_t flags) {
    if (!OpenedListView) return;
    if (!(flags & 1) && !(OpenDockablePanelSPX && OpenDockablePanelSPX->isVisible())) return;
    OpenedListView->beginUpdate();
    OpenedListView->clear();
    if (fileinfoclass::DocumentArray* documents = documentArray())
        for (std::uint32_t i = 0; i < documents->extent(); ++i)
            if (fileinfoclass* document = documents->getPointer(i)) addOpenedListItem(document, 0);
    sortOpenedListColumn(kNoSortColumn, 0);
    OpenedListView->endUpdate();
}

void TZOLQEForm::replaceOpenedListDocument(fileinfoclass* oldDocument, fileinfoclass* newDocument,
                                           std::uint32_t flags) {
    if (!OpenedListView || !oldDocument || !newDocument) return;
    for (int row = 0; row < OpenedListView->count(); ++row)
        if (OpenedListView->item(row).data == oldDocument) OpenedListView->item(row).data = newDocument;
    if (flags & 1) updateOpenedListRows(newDocument, fileinfoclass::kOpenedListRefresh);
}

void TZOLQEForm::connectSortColumnClicks() {
    // The results lists show the current document's results.
    for (ReportListView* list : {ResultsListView, ResultsErrorsListView, ResultsWarningsListView})
        onColumnClick(list, this, [this, list](int column) {
            if (fileinfoclass* document = getCurrentFileInfo()) document->sortMessagesColumn(list, column, 1);
        });
    onColumnClick(LinksListView, this, [this](int column) {
        if (fileinfoclass* document = getCurrentFileInfo()) document->sortLinksColumn(column, 1);
    });
    onColumnClick(TagCountListView, this, [this](int column) {
        if (fileinfoclass* document = getCurrentFileInfo()) document->sortTagCountColumn(column, 1);
    });
    onColumnClick(OpenedListView, this, [](int column) { sortOpenedListColumn(column, 1); });
}
