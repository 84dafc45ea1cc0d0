// tbatchwizardform_rows.cpp - TBatchWizardForm: its Target List view as the targets see it (TargetListView),
// the job's calls on rows, and dropped files.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <string>

namespace {

/// The local files of a drop, whole paths.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    // No data gives an empty list, which both drag handlers below take to mean that there is
    // nothing to accept.
    if (!data) return paths;
    for (const QUrl& url : data->urls()) {
        // URLs that are not local files are skipped, so dropping two files and a web link yields
        // two paths.
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    }
    return paths;
}

}  // namespace

// Null until both the program object and its runtime state exist, so callers must allow for it;
// UpdateStatusText, for one, counts a null list as 0 targets.
BatchTargetList* TBatchWizardForm::targetList() {
    return prg && prg->runtimeState ? prg->runtimeState->batchTargets.get() : nullptr;
}

ReportListView* TBatchWizardForm::targetListWidget() const { return ui->TargetListView; }

TargetListRows& TBatchWizardForm::rows() const { return *ui->rows; }

// ---- TargetListView ----------------------------------------------------------------------------------------------

void TBatchWizardForm::updateListItem(BatchWizTargetClass& target, std::uint16_t flags) {
    // Only targets attached to this view have rows here: a job's copies carry companions without a view.
    if (!target.extra || target.extra->listView != this) return;
    // The view's tag holds the index of the page to bring forward. Callers that must not pull the
    // user away from another page pass kRowNoPageChange.
    if (!(flags & kRowNoPageChange)) selectPage(static_cast<int>(ui->TargetListView->tag()));
    ui->rows->updateListItem(target, flags);
}

void TBatchWizardForm::beginUpdate() { ui->rows->beginUpdate(); }

void TBatchWizardForm::endUpdate() { ui->rows->endUpdate(); }

std::int32_t TBatchWizardForm::getIconIndex(const BatchWizTargetClass& target) {
    return ui->rows->iconIndexFor(target);
}

std::int32_t TBatchWizardForm::sortTargetList(int column, std::uint8_t flags) {
    return ui->rows->sortTargetList(column, flags);
}

void TBatchWizardForm::updateTargetListItems(BatchTargetList* list, std::uint8_t flags) {
    ui->rows->updateTargetListItems(list, flags);
}

void TBatchWizardForm::onHeaderClicked(int column) {
    sortTargetList(column, TargetListRows::kSortClicked);
}

// ---- BatchJobHost ------------------------------------------------------------------------------------------------

std::intptr_t TBatchWizardForm::windowHandle() { return engineWindowHandle(this); }

// A job reports a changed target through here. kRowNoPageChange keeps the current page in front,
// so the progress log stays visible during a run.
void TBatchWizardForm::refreshTargetRow(BatchWizTargetClass& target) {
    updateListItem(target, kRowRefresh | kRowNoPageChange | kRowCreateUnsorted);
}

// Passes the same -1 and 0 that dropFiles uses for its final sort, where no header column was
// clicked.
void TBatchWizardForm::sortTargetList() { ui->rows->sortTargetList(-1, 0); }

// ---- drops -------------------------------------------------------------------------------------------------------

int TBatchWizardForm::dropFiles(const QStringList& paths) {
    // dropEvent does not test for a run itself, so this check also covers one that began after the
    // drag entered the window.
    if (paths.isEmpty() || jobRunning()) return 0;
    const WaitCursor busy;
    raise();
    activateWindow();
    // Only a lone .lst file, in upper or lower case, is opened as a target list. Among two or more
    // paths it goes to addTargetToList like the rest.
    if (paths.size() == 1 && paths.front().endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive)) {
        const std::u16string file = fromQString(paths.front());
        OpenTargetListFile(this, file.c_str(), kOpenGivenFile);
        return 1;
    }
    const std::u16string status =
        u"Adding targets from list of " + fromQString(QString::number(paths.size())) + u" dropped files.";
    SetStatusBarText(status.c_str());
    BatchTargetList* list = targetList();
    {
        // The inner block ends this update scope before the sort and the count below.
        const TargetListRowUpdate update(*this);
        for (const QString& path : paths) {
            const std::u16string text = fromQString(path);
            // kAddNoResort leaves the sorting to the single call after the loop, so 500 dropped
            // files cost one sort instead of 500.
            addTargetToList(nullptr, list, text.c_str(),
                            BatchWizTargetClass::kCreateFileOrFolder | kAddNoResort | kAddSubfoldersByOption);
        }
    }
    sortTargetList(-1, 0);
    // Replaces the "Adding targets" message with the new total and puts that total in the page's
    // tab text.
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    // Counts the paths passed in, not the targets that were added.
    return static_cast<int>(paths.size());
}

void TBatchWizardForm::dragEnterEvent(QDragEnterEvent* event) {
    // Targets are not added while a run works on the list.
    if (!jobRunning() && !droppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TBatchWizardForm::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // The returned count is not needed here; if a run has started meanwhile, dropFiles returns 0
    // and leaves the list unchanged.
    dropFiles(paths);
}
