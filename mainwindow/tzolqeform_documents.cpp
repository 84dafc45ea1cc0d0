// tzolqeform_documents.cpp - TZOLQEForm's open documents: the two document tab strips, selecting, opening and
// closing documents, their saved state, the open-documents list and the last open files.
#include "mainwindow/tzolqeform.h"

#include "core/pointerarraymanagert.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/prgclass.h"
#include "program/tabinfoclass.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

#include <QHeaderView>

#include <memory>

namespace {

bool closingDown() {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return true;
    const ZolApplication* app = ZolApplication::instance();
    return app && app->isTerminating();
}

fileinfoclass::DocumentArray* documentArray() {
    return prg && prg->runtimeState ? prg->runtimeState->documents.get() : nullptr;
}

tabinfoclass::Strips* tabStrips() { return prg && prg->runtimeState ? prg->runtimeState->tabStrips.get() : nullptr; }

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
    // TODO(status bar): the status items, title and results window follow the newly shown document.
}

std::int32_t TZOLQEForm::AddNewFileTab(const char16_t* path) {
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return -1;
    auto document = std::make_unique<fileinfoclass>(documents);
    if (path && *path) {
        document->path.setString(path);
        const int read = document->editDocument ? document->editDocument->loadFromFile(document->path, -1) : -1;
        if (read < 0) {
            // A file that vanished, turned unreadable or became a folder gets no tab; the user is told.
            std::u16string text = u"Cannot open \"";
            text += document->path.view();
            text += u"\".";
            if (document->editDocument && !document->editDocument->lastError().empty())
                text += u" " + document->editDocument->lastError();
            showMessageDialog(this, text.c_str(), u"Zolvane: Open Failed", kMessageError, nullptr, nullptr);
            return -1;
        }
        document->hasFile = 1;
        document->editDocument->setSavePoint();
    }
    document->mainList = ResultsListView;
    document->tagCountList = TagCountListView;
    document->linksList = LinksListView;
    document->lineList = ResultsLineListView;
    documents->push(document.get());
    fileinfoclass* added = document.release();
    const std::int32_t result = tabinfoclass::AddNewTabNew(tabStrips(), documents, added);
    if (result != 0) {
        documents->remove(added);
        return result;
    }
    // Choosing the type and scheme also refreshes the document's open-documents row (adding it, sorted).
    added->applyScheme();
    if (!added->editDocument) added->updateOpenedListItem(4 | 8);
    added->lastSavedState = added->isModified() ? 0 : 1;
    selectTab(getCurrentTabControl(), added, nullptr, 0);
    return 0;
}

std::int32_t TZOLQEForm::CloseALLFiles(std::uint32_t flags) {
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return 0;
    if (!(flags & kCloseAll)) return 0;  // the questions come with saving documents
    while (documents->inarray > 0) {
        fileinfoclass* document = documents->getPointer(documents->inarray - 1);
        if (!document) {
            documents->removeAt(documents->inarray - 1);
            continue;
        }
        tabinfoclass::DeleteTab(tabStrips(), document, documents,
                                tabinfoclass::kDeleteDocument | tabinfoclass::kKeepSelection);
    }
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
    if (closingDown() || !document || !(changes & kChangeModifiedState)) return;
    if (!ActiveEditView || ActiveEditView->editDocument() != document) return;
    auto* info = reinterpret_cast<fileinfoclass*>(document->tag);
    const bool modified = document->isModified();
    updateStatusBar(kStatusBarFromArguments, !modified, document->isReadOnly());
    if (info) info->updateModifiedState();
    refreshTitleAndSettings(0);
    if (info && modified) info->flags &= ~fileinfoclass::kStartupPlaceholder;
}

void TZOLQEForm::updateOpenedListRows(fileinfoclass* document, std::uint32_t flags) {
    if (!OpenedListView || !document) return;
    OpenedListView->beginUpdate();
    if (flags & 1) addOpenedListItem(document, 0);
    if (flags & 2)
        for (int row = OpenedListView->count() - 1; row >= 0; --row)
            if (OpenedListView->item(row).data == document) OpenedListView->deleteItem(row);
    if (flags & 4) {
        bool found = false;
        for (int row = 0; row < OpenedListView->count(); ++row) {
            if (OpenedListView->item(row).data != document) continue;
            found = true;
            fillOpenedRow(OpenedListView->item(row), *document);
            setOpenedListIcon(document, row);
            OpenedListView->itemChanged(row);
        }
        if (!found) addOpenedListItem(document, 8);
    }
    if (flags & 8) sortOpenedListColumn(kNoSortColumn, 0);
    OpenedListView->endUpdate();
}

void TZOLQEForm::addOpenedListItem(fileinfoclass* document, std::uint32_t flags) {
    if (!OpenedListView || !document) return;
    ReportListItem item;
    fillOpenedRow(item, *document);
    const int row = OpenedListView->addItem(std::move(item));
    setOpenedListIcon(document, row);
    if (flags & 8) sortOpenedListColumn(kNoSortColumn, 0);
}

void TZOLQEForm::setOpenedListIcon(fileinfoclass* document, int row) {
    if (!OpenedListView || !document || row < 0 || row >= OpenedListView->count()) return;
    // TODO(artwork): the system's small icon of the file (a text file's without one) joins SystemImageList.
    OpenedListView->item(row).imageIndex = -1;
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
    if (flags & 1) updateOpenedListRows(newDocument, 4);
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
