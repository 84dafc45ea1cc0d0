// tzolqeform_export.cpp - TZOLQEForm's results export: the current document's links and messages into a new
// document tab (the messages then saved under a name the user chooses), or onto the clipboard, and the addresses
// of the Links list's selected rows onto the clipboard.
//
// The texts themselves come from the document model's exports. A tab of exported messages is named
// "messageexport.txt" (.csv, .xml) without a folder: a bare name counts as no file, so neither Save nor the
// changed-on-disk check ever reaches a file of that name in the working folder. Main thread only.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/strstorew.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>

#include <algorithm>
#include <cstdint>

namespace {

/// File types of a new tab of exported messages.
constexpr std::int32_t kFileTypeText = 8;
constexpr std::int32_t kFileTypeXml = 22;
constexpr std::int32_t kFileTypeCsv = 40;

}  // namespace

void TZOLQEForm::ExportResults(QObject*, std::uint32_t flags) {
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    // Opens a new untitled tab; null when it cannot be opened, or when the opening took the exported document
    // away (an untouched placeholder makes room for the new tab).
    const auto newTab = [this, exported = DocumentRef(document)](std::int32_t fileType) -> fileinfoclass* {
        fileinfoclass* target = nullptr;
        AddNewFileTabParmClass request;
        request.outDocument = &target;
        request.fileType = fileType;
        if (AddNewFileTab(request) != 0 || !target || !target->editDocument || !isOpenDocument(exported))
            return nullptr;
        return target;
    };

    if (flags & kExportLinksToTab) {
        fileinfoclass* target = newTab(0);
        if (!target) return;
        std::uint32_t options = fileinfoclass::kExportLinks;
        if (flags & kExportBadLinksOnly) options |= fileinfoclass::kExportBadLinksOnly;
        if (flags & kExportCsv) options |= fileinfoclass::kExportCsv;
        document->exportLinks(target->editDocument, options);
        goToLine(ui->ActiveEditView, 0, 0, 0);
    }

    if (!(flags & (kExportMessagesToClipboard | kExportSelectedOnly | kExportMessagesToTab))) return;
    std::uint32_t options = 0;
    if (flags & kExportXml) options |= fileinfoclass::kExportXml;
    if (flags & kExportSelectedOnly) options |= fileinfoclass::kExportSelectedMessage;
    if (flags & kExportCsv) options |= fileinfoclass::kExportCsv;
    fileinfoclass* target = nullptr;
    if (flags & kExportMessagesToTab) {
        const bool xml = (flags & kExportXml) != 0;
        const bool csv = !xml && (flags & kExportCsv);
        target = newTab(xml ? kFileTypeXml : csv ? kFileTypeCsv : kFileTypeText);
        if (!target) return;
        target->path.setString(xml ? u"messageexport.xml" : csv ? u"messageexport.csv" : u"messageexport.txt");
        target->hasFile = 1;
        document->exportMessages(target->editDocument, options | fileinfoclass::kExportToDocument);
        UpdateTab(tabControlOf(target), target);
        goToLine(ui->ActiveEditView, 0, 0, 0);
    } else {
        document->exportMessages(nullptr, options);
    }
    if (!(flags & kExportSelectedOnly) && ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
    // The user chooses where the export goes; a cancelled dialog leaves the tab open with its text.
    if (target) FileSaveAsClick();
}

void TZOLQEForm::ResultsPopupCopyLinkToClipboardClick() {
    QStringList lines;
    if (ui->LinksListView && ui->LinksListView->selectionModel()) {
        QModelIndexList rows = ui->LinksListView->selectionModel()->selectedRows(0);
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        StrStoreW address;
        for (const QModelIndex& index : rows) {
            if (index.row() < 0 || index.row() >= ui->LinksListView->count()) continue;
            const ReportListItem& item = ui->LinksListView->item(index.row());
            if (item.subItems.size() < 2) continue;
            address.setString(fromQString(item.subItems.at(1)).c_str());
            address.decodeEntities();
            address.urlDecode(StrStoreW::kUrlDecodeKeepPlus);
            lines << toQString(address);
        }
    }
    if (lines.isEmpty()) {
        showStatusMessage(u"Couldn't copy any links.", kStatusNotice);
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(lines.join(u'\n'));
}
