// fileinfoclass_results.cpp - fileinfoclass's side of the results window: the not-validated panel in place of a
// view, the Structure tab and the icon prefixes of the message trees.
#include "document/fileinfoclass.h"

#include "core/strstorew.h"
#include "document/filetypes.h"
#include "mainwindow/tzolqeform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/windowcontrol.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <QLayout>

#include <cstdio>

namespace {

/// Shows the not-validated panel in view's place (checked false) or view itself.
void showPanelOrView(QWidget* view, bool checked) {
    TZOLQEForm* form = ZOLQEForm;
    Panel* panel = form ? form->MessagesPanel : nullptr;
    if (!view) return;
    if (checked) {
        if (panel) panel->hide();
        view->show();
        return;
    }
    view->hide();
    if (!panel) return;
    QWidget* parent = view->parentWidget();
    if (parent && panel->parentWidget() != parent) {
        panel->setParent(parent);
        if (parent->layout()) parent->layout()->addWidget(panel);
    }
    panel->setCaption(QString::fromUtf16(getResultsHintText(1)));
    panel->raise();
    panel->show();
    if (form->LMDResultsMessageEditDoc) form->LMDResultsMessageEditDoc->setText(u"---");
}

/// "%d" of value as a list text.
QString decimal(std::int32_t value) { return QString::number(value); }

}  // namespace

void getMessageIconHtml(StrStoreW& out, int imageIndex, int dotsPerInch) {
    if (dotsPerInch == 96) {
        if (imageIndex < 0) return;
        out.append(u"<img src=\"idx:");
        out.append(QString::number(imageIndex).toStdU16String().c_str());
        out.append(u"\"> ");
        return;
    }
    static constexpr const char16_t* kColors[] = {u"#e60000", u"#ffff00", u"#0000ff", u"#00e600", u"#c0c0c0"};
    if (imageIndex < 0 || imageIndex > 4) return;
    out.append(u"<font color=\"");
    out.append(kColors[imageIndex]);
    out.append(u"\">\u25A0</font> ");
}

void getMessageIconHtml(StrStoreW& out, int imageIndex) { getMessageIconHtml(out, imageIndex, getScreenDpi()); }

void fileinfoclass::showValidatePanel(ReportListView* view) {
    if (!view) return;
    if (!isChecked() && view->isUpdating()) view->endUpdate();
    showPanelOrView(view, isChecked());
}

void fileinfoclass::showValidatePanelTree(HtmlTreeView* tree) { showPanelOrView(tree, isChecked()); }

void fileinfoclass::showValidatePanelSplitter(Splitter* splitter) { showPanelOrView(splitter, isChecked()); }

std::int32_t fileinfoclass::fillStructure(std::uint32_t flags) {
    ReportListView* view = tagCountList;
    TZOLQEForm* form = ZOLQEForm;
    if (!view) return -1;
    const auto self = reinterpret_cast<std::intptr_t>(this);
    if (flags & 2) view->setTag(0);
    if (view->tag() == self) return 2;
    view->beginUpdate();
    view->clear();
    view->setTag(0);

    if (form) {
        EditDocument* shown = isChecked() && structureDocument ? structureDocument : form->StructureDocument.get();
        for (EditView* structureView : {form->LMDStructureEdit, form->LMDStructureEdit2}) {
            if (!structureView || !shown) continue;
            if (structureView->editDocument() != shown) structureView->setEditDocument(shown);
            structureView->setWrapToWindow(shown == form->StructureDocument.get());
        }
        if (Splitter* splitter = form->StructureSplitter) {
            showValidatePanelSplitter(splitter);
            if (isChecked()) {
                if (prg && prg->interfaceSettings) splitter->setPercent(prg->interfaceSettings->StructureSplitPositionV16);
                splitter->raise();
            }
        }
    }
    if (!isChecked()) {
        view->endUpdate();
        return 1;
    }

    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    busy.setScreenCursor(kCursorHourGlass);
    const EngineEntryPoints& engine = engineEntryPoints();
    if (engine.ZOLSetInteger) engine.ZOLSetInteger(resultHandle, 6005, 1);
    const std::int32_t rows = engine.ZOLGetIntegerEZ ? engine.ZOLGetIntegerEZ(resultHandle, 6006) : 0;
    auto indexed = [&engine, this](std::int32_t id, std::int32_t i) {
        return engine.ZOLGetInteger2EZ ? engine.ZOLGetInteger2EZ(resultHandle, id, i) : 0;
    };
    for (std::int32_t i = 0; i < rows; ++i) {
        const char16_t* name = engine.ZOLGetString2W ? engine.ZOLGetString2W(resultHandle, 12003, i) : nullptr;
        if (!name) continue;
        const std::int32_t starts = indexed(15006, i);
        const std::int32_t ends = indexed(15007, i);
        ReportListItem item;
        item.caption = QString::fromUtf16(name);
        QString percent = QStringLiteral("-");
        if (starts != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ends) / starts * 100.0);
            percent = QString::fromLatin1(text);
        }
        item.subItems = {decimal(indexed(15009, i)), decimal(starts), decimal(ends), percent};
        view->addItem(std::move(item));
    }
    view->setTag(self);
    sortTagCountColumn(kNoSortColumn, 0);
    view->endUpdate();
    return 0;
}
