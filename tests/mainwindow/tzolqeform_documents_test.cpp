// tzolqeform_documents_test.cpp - tests of the main window's open documents: both document tab strips kept in
// step with the document array, selection after a tab goes, the saved state shown in tab and row, the
// open-documents list, opening files that are gone or odd, and the last open files.
#include "mainwindow/tzolqeform.h"

#include "document/fileinfoclass.h"
#include "editor/parserclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/prgclass.h"
#include "program/tabinfoclass.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/stringarraystorew.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <QHeaderView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

/// A registry, a private temporary folder, the program object (no engine) and a built window.
class DocumentTabsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        prg->runtimeState->primaryLibraryName.setString(u"" ZOL_TEST_ENGINE_LIBRARY);
        prg->runtimeState->fallbackLibraryName.setString(u"zolvane-not-there.so");
        form_ = std::make_unique<TZOLQEForm>();
    }
    void TearDown() override {
        form_.reset();
        program_.reset();
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    TZOLQEForm& form() { return *form_; }
    fileinfoclass::DocumentArray& documents() { return *prg->runtimeState->documents; }
    tabinfoclass::Strips* strips() { return prg->runtimeState->tabStrips.get(); }
    TabStrip& tabs(int pane) { return *(pane == 1 ? form().LMDTabControl1 : form().LMDTabControl2)->tabs(); }
    fileinfoclass* document(std::uint32_t i) { return documents().getPointer(i); }
    fileinfoclass* tabDocument(int pane, int index) { return reinterpret_cast<fileinfoclass*>(tabs(pane).tabTag(index)); }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << text;
        return path;
    }
    int rowsOf(const fileinfoclass* d) {
        int rows = 0;
        for (int row = 0; row < form().OpenedListView->count(); ++row) rows += form().OpenedListView->item(row).data == d;
        return rows;
    }

    ModalReplyScript script;
    std::unique_ptr<TZOLQEForm> form_;
};

std::u16string u16(const std::string& text) { return fromQString(QString::fromStdString(text)); }

}  // namespace

TEST_F(DocumentTabsTest, BothStripsFollowTheArrayAndTheFirstTabIsSelected) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(form().AddNewFileTab(nullptr), 0);
    ASSERT_EQ(documents().inarray, 3u);
    for (int pane : {1, 2}) {
        ASSERT_EQ(tabs(pane).count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tabDocument(pane, i), document(static_cast<std::uint32_t>(i)));
        EXPECT_EQ(tabs(pane).tabText(0), "[Untitled]");
        EXPECT_EQ(tabs(pane).tabImage(0), -1);
    }
    // The strip without a selection took its first tab; the main strip then selected each new document.
    EXPECT_EQ(tabs(2).currentIndex(), 0);
    EXPECT_EQ(form().getCurrentFileInfo(), document(2));
    EXPECT_EQ(form().LMDEdit1->editDocument(), document(2)->editDocument);
    EXPECT_EQ(form().OpenedListView->count(), 3);
}

TEST_F(DocumentTabsTest, DeletingATabSelectsTheNeighbourAsDesigned) {
    for (int i = 0; i < 3; ++i) form().AddNewFileTab(nullptr);
    fileinfoclass* a = document(0);
    fileinfoclass* b = document(1);
    fileinfoclass* c = document(2);

    tabs(1).selectTab(2);
    tabinfoclass::DeleteTab(strips(), c, &documents(), tabinfoclass::kDeleteDocument);
    EXPECT_EQ(tabs(1).currentIndex(), 1);  // the selected last of three: the new last
    EXPECT_EQ(form().getCurrentFileInfo(), b);
    EXPECT_EQ(documents().indexOf(c), -1);
    EXPECT_EQ(form().OpenedListView->count(), 2);

    tabinfoclass::DeleteTab(strips(), a, &documents(), 0);  // before the selected one: b stays selected
    EXPECT_EQ(form().getCurrentFileInfo(), b);
    EXPECT_EQ(tabs(1).currentIndex(), 0);
    EXPECT_EQ(documents().indexOf(a), 0);  // still in the array without flag 1
    EXPECT_EQ(form().TabSwitchingEnabled, 1);
    EXPECT_EQ(form().FocusEditorOnTabChange, 1);

    form().TabSwitchingEnabled = 0;
    EXPECT_EQ(form().selectTab(form().LMDTabControl1, b, nullptr, 0), 6);
    form().TabSwitchingEnabled = 1;
    EXPECT_EQ(form().selectTab(form().LMDTabControl1, a, nullptr, 0), -1);  // a has no tab any more

    tabinfoclass::DeleteTab(strips(), b, &documents(), tabinfoclass::kDeleteDocument);
    EXPECT_EQ(tabs(1).count(), 0);
    EXPECT_EQ(tabs(1).currentIndex(), -1);
    EXPECT_EQ(form().getCurrentFileInfo(), nullptr);
    EXPECT_THROW(tabinfoclass::DeleteTab(strips(), nullptr, &documents(), 0), Exception);
}

TEST_F(DocumentTabsTest, UpdateResultsAndSwaps) {
    form().AddNewFileTab(nullptr);
    fileinfoclass* old = document(0);
    EXPECT_EQ(tabinfoclass::UpdateTab(strips(), nullptr, &documents(), 1), 1);
    EXPECT_EQ(tabinfoclass::UpdateTab(strips(), nullptr, &documents(), 0), -4);
    EXPECT_EQ(tabinfoclass::UpdateTab(nullptr, old, &documents(), 0), -2);
    EXPECT_EQ(tabinfoclass::AddNewTabNew(strips(), &documents(), nullptr), -2);

    auto replacement = std::make_unique<fileinfoclass>(&documents());
    replacement->path.setString(u"/x/new & improved.htm");
    replacement->hasFile = 1;
    EXPECT_EQ(tabinfoclass::UpdateForFileInfoChange(strips(), replacement.get(), old, &documents(), 1 | 2 | 4), 0);
    fileinfoclass* now = replacement.get();
    EXPECT_EQ(document(0), now);
    EXPECT_EQ(tabDocument(1, 0), now);
    EXPECT_EQ(tabDocument(2, 0), now);
    EXPECT_EQ(tabs(1).tabText(0), "new && improved.htm");  // "&" is no mnemonic
    EXPECT_EQ(tabs(1).tabHint(0), "/x/new & improved.htm");
    EXPECT_EQ(form().OpenedListView->item(0).data, now);
    replacement.release();  // the array owns it now
    delete old;             // the old object was not deleted by the swap
    fileinfoclass stranger;
    EXPECT_THROW(tabinfoclass::UpdateForFileInfoChange(strips(), now, &stranger, &documents(), 1), Exception);
}

TEST_F(DocumentTabsTest, EditingTheCurrentDocumentMarksTabRowAndDropsThePlaceholder) {
    form().AddNewFileTab(nullptr);
    fileinfoclass* current = document(0);
    current->flags |= fileinfoclass::kStartupPlaceholder;
    form().ActiveEditView = form().LMDEdit1;
    current->editDocument->insertText(0, u"<p>");
    EXPECT_EQ(tabs(1).tabText(0), "[Untitled]**");
    EXPECT_EQ(tabs(1).tabImage(0), tabinfoclass::kModifiedImage);
    EXPECT_EQ(tabs(2).tabImage(0), tabinfoclass::kModifiedImage);
    EXPECT_EQ(form().OpenedListView->item(0).caption, "[Untitled]**");
    EXPECT_EQ(current->flags & fileinfoclass::kStartupPlaceholder, 0u);
    EXPECT_EQ(current->lastSavedState, 0);
    EXPECT_EQ(form().DocModifiedStatusBarLabel->text(), "CHANGED");

    current->setSaved(true);
    EXPECT_EQ(tabs(1).tabText(0), "[Untitled]");
    EXPECT_EQ(tabs(1).tabImage(0), -1);
    EXPECT_EQ(current->lastSavedState, 1);
    // The same state again refreshes nothing: a caption changed behind its back stays.
    tabs(1).setTabText(0, "stale");
    current->setSaved(true);
    EXPECT_EQ(tabs(1).tabText(0), "stale");
}

TEST_F(DocumentTabsTest, OpenedListRowsFollowTheirDocuments) {
    form().AddNewFileTab(nullptr);
    fileinfoclass* d = document(0);
    form().updateOpenedListRows(d, 1);  // a duplicate row
    EXPECT_EQ(rowsOf(d), 2);
    form().updateOpenedListRows(d, 2);  // removes all of them
    EXPECT_EQ(rowsOf(d), 0);
    form().updateOpenedListRows(d, 4);  // refreshing a document without a row adds one
    EXPECT_EQ(rowsOf(d), 1);
    EXPECT_EQ(form().OpenedListView->item(0).subItems.value(2), "[Untitled]");

    form().OpenedListView->clear();
    form().OpenDockablePanelSPX->hide();
    form().refillOpenedList(0);
    EXPECT_EQ(form().OpenedListView->count(), 0);
    form().refillOpenedList(1);
    EXPECT_EQ(form().OpenedListView->count(), 1);
}

TEST_F(DocumentTabsTest, OddNamesOpenAndMissingOnesAreReported) {
    const std::string odd = file("a b \"q\" #1 %20 \u00e9t\u00e9:x.htm", "<p>text</p>\n");
    ASSERT_EQ(form().AddNewFileTab(u16(odd).c_str()), 0);
    ASSERT_EQ(documents().inarray, 1u);
    EXPECT_EQ(document(0)->path.toU16String(), u16(odd));
    EXPECT_TRUE(document(0)->hasFile);
    EXPECT_FALSE(document(0)->isModified());
    EXPECT_EQ(tabs(1).tabText(0), QString::fromStdString("a b \"q\" #1 %20 \u00e9t\u00e9:x.htm"));

    const std::string gone = folder_ + "/gone.htm";
    std::filesystem::create_directories(folder_ + "/folder.htm");
    for (const std::string& path : {gone, folder_ + "/folder.htm"}) {
        SCOPED_TRACE(path);
        script.reply(kIdOk);
        EXPECT_EQ(form().AddNewFileTab(u16(path).c_str()), -1);
        EXPECT_EQ(documents().inarray, 1u);
        EXPECT_EQ(tabs(1).count(), 1);
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown().back().caption, u"Zolvane: Open Failed");
    }
}

TEST_F(DocumentTabsTest, LastOpenFilesKeepThePathsOfDocumentsWithFiles) {
    const std::string first = file("one.htm", "1");
    form().AddNewFileTab(u16(first).c_str());
    form().AddNewFileTab(nullptr);
    EXPECT_EQ(form().saveLastOpenFiles(0), 0);
    ASSERT_NE(form().LastOpenDocuments, nullptr);
    ASSERT_EQ(form().LastOpenDocuments->count(), 1u);
    EXPECT_EQ(form().LastOpenDocuments->getString(0)->toU16String(), u16(first));

    StringArrayStoreW stored;
    ASSERT_TRUE(stored.loadFromRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                        TZOLQEForm::kLastOpenFilesKey, -2, 0));
    ASSERT_EQ(stored.count(), 1u);
    EXPECT_EQ(stored.getString(0)->toU16String(), u16(first));
}

TEST_F(DocumentTabsTest, AThousandDocumentsOpenAndCloseWhole) {
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(form().AddNewFileTab(nullptr), 0);
    EXPECT_EQ(tabs(1).count(), 1000);
    EXPECT_EQ(tabs(2).count(), 1000);
    EXPECT_EQ(form().OpenedListView->count(), 1000);
    EXPECT_EQ(form().CloseALLFiles(0x0B), 0);
    EXPECT_EQ(documents().inarray, 0u);
    EXPECT_EQ(tabs(1).count(), 0);
    EXPECT_EQ(form().OpenedListView->count(), 0);
}

TEST_F(DocumentTabsTest, ListsShowTheParserAndSortByTheClickedColumn) {
    ASSERT_EQ(addDefaultFileTypes(prg->runtimeState->fileTypes.get()), 0);
    prg->editorConfig->Flags40 &= ~0x200000u;  // no highlighting: the window has no scheme files to load
    ASSERT_EQ(form().AddNewFileTab(u16(file("b.css", "p { }\n")).c_str()), 0);
    ASSERT_EQ(form().AddNewFileTab(u16(file("a.htm", "<p>\n")).c_str()), 0);
    ReportListView& opened = *form().OpenedListView;
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.item(0).caption, "a.htm");  // by name to start with
    EXPECT_EQ(opened.item(0).subItems.value(0), "HTML");
    EXPECT_EQ(opened.item(1).subItems.value(0), "CSS");
    emit opened.header()->sectionClicked(1);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, 5);
    EXPECT_EQ(opened.item(0).subItems.value(0), "CSS");
    emit opened.header()->sectionClicked(1);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, 4);
    EXPECT_EQ(opened.item(0).subItems.value(0), "HTML");

    fileinfoclass* current = form().getCurrentFileInfo();
    ASSERT_NE(current, nullptr);
    ReportListView& links = *form().LinksListView;
    for (const char* bytes : {"10", "300", "-"})
        links.addItem(ReportListItem{QStringLiteral("1"), {"", "", "", "", QString::fromLatin1(bytes)}, -1, nullptr});
    emit links.header()->sectionClicked(5);
    EXPECT_EQ(current->linkSortKey, 0x80);
    EXPECT_EQ(links.itemText(0, 5), "300");
    emit form().ResultsErrorsListView->header()->sectionClicked(1);
    EXPECT_EQ(current->messageSortKey, 0xD);
    emit form().TagCountListView->header()->sectionClicked(1);
    EXPECT_EQ(current->tagCountSortKey, 0x20);
}
