// tzolqeform_resultspopup_test.cpp - tests of the results popup (its link items and Message Options, once per
// opening), of the message options against the engine (type change, disabling by ID and by program flag, seen at
// the next check), and of the results export to a tab, the clipboard and a file, with pictures of the popup.
#include "document/editorlinkstore.h"
#include "document/msginfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "program/checkedengine.h"
#include "program/interfaceclass.h"
#include "support/filestorew.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/scriptedengine.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

using scriptedengine::message;

/// Captions of menu's items, separators as "-".
QStringList captions(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

/// A window whose current document has scripted results.
class ResultsPopupTest : public DocumentWindowTest {
protected:
    // The base SetUp runs first because form() and the program state belong to the fixture it
    // prepares. A fatal failure here, such as open() not returning 0, keeps the test body from
    // running, so the tests may use document_ without checking it for null.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        form().resize(1000, 700);
        ASSERT_EQ(open({}, 0, &document_), 0);
        document_->editDocument->setText(u"<p>one\n<p>two\n");
    }
    /// Binds the scripted engine and gives the document its results, the Main list filled.
    void give(const std::u16string& script) {
        // The assertions in this helper leave the helper alone, not the test that called it. A
        // test that depends on the rows therefore checks the list itself, as the ASSERT_EQ on
        // list.count() does further down.
        const auto run = scriptedengine::bind();
        ASSERT_NE(run, nullptr);
        // The script becomes a result handle, and a usable one is above 0. It is handed to the
        // document before updateResultsWindow, which needs it to fill the list.
        const std::int32_t handle = run(script.c_str());
        ASSERT_GT(handle, 0);
        document_->setResultHandle(handle, 0);
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
        document_->updateResultsWindow(0);
    }
    /// Rows of the Links list, each a link text and an address, shown on the Links tab.
    void links(std::initializer_list<std::pair<const char*, const char*>> rows) {
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->LinksSheet));
        ReportListView& list = *form().ui->LinksListView;
        // Clearing first makes a second call replace the rows instead of adding to them.
        list.clear();
        int order = 0;
        for (const auto& [text, address] : rows) {
            // The number in the caption starts at 1, then come link text, address and status as
            // sub-items 0, 1 and 2. No data pointer is set, so the handlers under test have just
            // the text of the columns to work from.
            ReportListItem item;
            item.caption = QString::number(++order);
            item.subItems = {QString::fromUtf8(text), QString::fromUtf8(address), QStringLiteral("OK")};
            list.addItem(item);
        }
    }
    // Goes through the selection model because several rows are to be selected together. The old
    // selection is dropped first, so an empty list of rows leaves nothing selected, and the order
    // in which rows are named has no bearing on which end up selected.
    void selectRows(std::initializer_list<int> rows) {
        ReportListView& list = *form().ui->LinksListView;
        list.selectionModel()->clearSelection();
        for (int row : rows)
            list.selectionModel()->select(list.model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Compares the whole caption with its ampersand, so the text must be given exactly as the menu
    // holds it. A null result is what the tests use to show that an item is absent.
    QAction* popupItem(const QString& caption) {
        for (QAction* action : form().ui->ResultsPopupMenu->actions())
            if (action->text() == caption) return action;
        return nullptr;
    }
    // A flag item is told by two things: it has a submenu of its own and its data is the flag's
    // number. Asking for the submenu leaves out separators and plain items whatever their data
    // converts to. The item exists after ResultsPopupMessageOptionsPopup has filled the menu, so
    // that call comes first.
    QAction* flagItem(int n) {
        for (QAction* action : form().ui->ResultsPopupMessageOptions->actions())
            if (action->menu() && action->data().toInt() == n) return action;
        return nullptr;
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    std::int32_t config() { return heldConfigurationHandle(); }

    fileinfoclass* document_ = nullptr;
};

TEST_F(ResultsPopupTest, LinkItemsComeOnceAtTheTopAndNotForBracketedLinks) {
    // Three kinds of row: ordinary link text, text in brackets and empty text. The first gets the
    // link items at the top of the popup; the other two must not.
    links({{"page.htm", "http://example.com/page.htm"}, {"[script]", "http://example.com/s.js"}, {"", "http://x/"}});
    form().ui->LinksListView->setSelectedIndex(0);
    const QStringList expected = {QStringLiteral("Open Link in &Editor"), QStringLiteral("Open Link in &Browser"),
                                  QStringLiteral("Copy Li&nk to Clipboard"), QStringLiteral("-")};
    QStringList first;
    // The popup is filled twice for the same row, because items added at an opening would pile up
    // if the previous ones were not taken out.
    for (int opening = 0; opening < 2; ++opening) {
        form().ResultsPopupMenuPopup();
        const QStringList shown = captions(form().ui->ResultsPopupMenu);
        SCOPED_TRACE(shown.join(u'|').toStdString());
        EXPECT_EQ(shown.mid(0, 4), expected);
        EXPECT_EQ(shown.count(QStringLiteral("Open Link in &Editor")), 1);
        // The first opening sets the list to compare with, so the comparison below tells something
        // on the second pass, when the whole menu must read the same again.
        if (opening == 0) first = shown;
        EXPECT_EQ(shown, first);
        EXPECT_FALSE(form().ui->ResultsPopupMessageOptions->menuAction()->isVisible());
    }
    EXPECT_EQ(popupItem(QStringLiteral("Open Link in &Editor"))->data().toInt(), 0);
    // These rows follow openings that did show the link items, so the loop also proves that the
    // items are removed again when the selected row no longer suits them.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        form().ui->LinksListView->setSelectedIndex(row);
        form().ResultsPopupMenuPopup();
        EXPECT_EQ(popupItem(QStringLiteral("Open Link in &Editor")), nullptr);
        // The separator below the link items has to go with them, or the menu would open with a
        // line at its top.
        EXPECT_NE(captions(form().ui->ResultsPopupMenu).constFirst(), QStringLiteral("-"));
        EXPECT_FALSE(form().ui->ResultsPopupMessageOptions->menuAction()->isVisible());
    }
}

TEST_F(ResultsPopupTest, CopyLinkTakesEverySelectedAddressDecoded) {
    // The first address covers the decoding: "%20" becomes a space and "&amp;" becomes "&", while
    // the "+" in "2+3" stays a plus and is not taken for a space.
    links({{"a", "http://example.com/a%20b.htm?x=1&amp;y=2+3"}, {"b", "http://example.com/b"}, {"c", "http://c/"},
           {"d", "http://d/"}});
    // With nothing selected the clipboard must keep what it had. The text "before" is put there so
    // that an accidental clearing or an empty copy would be noticed.
    selectRows({});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form().ResultsPopupCopyLinkToClipboardClick();
    EXPECT_EQ(status(), QStringLiteral("Couldn't copy any links."));
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));

    // Rows are selected as 3, 0, 1 but copied in list order 0, 1, 3, joined by a line feed with
    // none after the last. Row 2 is not selected and its address is left out.
    selectRows({3, 0, 1});
    form().ResultsPopupCopyLinkToClipboardClick();
    EXPECT_EQ(clipboardText(), QStringLiteral("http://example.com/a b.htm?x=1&y=2+3\nhttp://example.com/b\nhttp://d/"));
}

TEST_F(ResultsPopupTest, MessageOptionsFollowTheMessageAndShowFlagItemsOnce) {
    // As the checks below show, the second number is the line, the sixth the message ID, the tenth
    // and eleventh the program flags, and the last tells whether the message may be disabled. So
    // the first message has ID 0 and no flags, and the second has ID 31, flags 5 and 12, and a
    // final 0.
    give(message(2, 1, 1, 2, 0, 0, u"", u"no id", u"-", 0, 0, 1) +
         message(2, 2, 1, 2, 0, 31, u"", u"with flags & id", u"-", 5, 12, 0));
    ReportListView& list = *form().ui->ResultsListView;
    ASSERT_EQ(list.count(), 2);

    list.setSelectedIndex(0);  // no message ID: only the exact text may disable it
    // The menus are filled in the order a user opens them: this call settles whether Message
    // Options is shown and its status tip, and ResultsPopupMessageOptionsPopup then sets the items
    // inside it.
    form().ResultsPopupMenuPopup();
    EXPECT_TRUE(form().ui->ResultsPopupMessageOptions->menuAction()->isVisible());
    EXPECT_TRUE(form().ui->ResultsPopupMessageOptions->menuAction()->isEnabled());
    EXPECT_EQ(form().ui->ResultsPopupMessageOptions->menuAction()->statusTip(),
              QStringLiteral("This message does not have a message ID so some options are not available."));
    form().ResultsPopupMessageOptionsPopup();
    // Changing the type and disabling by ID both need an ID to act on, so they are off for ID 0,
    // while disabling by exact text needs none and stays on.
    EXPECT_FALSE(form().ui->ResultsPopupChangeMessageTypeToSubmenu->menuAction()->isEnabled());
    EXPECT_FALSE(form().ui->ResultsPopupDisableMessageUsingID->isEnabled());
    EXPECT_TRUE(form().ui->ResultsPopupDisableMessageUsingExactMatch->isEnabled());
    EXPECT_EQ(flagItem(5), nullptr);

    list.setSelectedIndex(1);  // flags 5 and 12, both on; may not be disabled
    // Filled twice so that flag items left from the first opening would show up as extra captions
    // or an extra separator.
    for (int opening = 0; opening < 2; ++opening) {
        form().ResultsPopupMenuPopup();
        form().ResultsPopupMessageOptionsPopup();
        const QStringList shown = captions(form().ui->ResultsPopupMessageOptions);
        SCOPED_TRACE(shown.join(u'|').toStdString());
        ASSERT_GE(shown.size(), 3);
        EXPECT_EQ(shown.mid(0, 3), (QStringList{QStringLiteral("Disable Flag 5 (currently enabled)"),
                                                QStringLiteral("Disable Flag 12 (currently enabled)"),
                                                QStringLiteral("-")}));
        // One separator follows the two flag items, as the first three captions show; the other
        // two stand further down the menu. A fourth would mean that the flag block had been added
        // again.
        EXPECT_EQ(shown.count(QStringLiteral("-")), 3);
    }
    // The final 0 of the message blocks both ways of disabling it but not the change of its type,
    // which needs just the ID.
    EXPECT_TRUE(form().ui->ResultsPopupChangeMessageTypeToSubmenu->menuAction()->isEnabled());
    EXPECT_FALSE(form().ui->ResultsPopupDisableMessageUsingID->isEnabled());
    EXPECT_FALSE(form().ui->ResultsPopupDisableMessageUsingExactMatch->isEnabled());
    // The type items carry the ID of the selected message as their data, here the 31 given in the
    // script.
    EXPECT_EQ(form().ui->ResultsPopupChangeToError->data().toInt(), 31);
    EXPECT_EQ(flagItem(5)->menu()->actions().constFirst()->text(), QStringLiteral("What Does this Flag do?"));

    form().ui->ResultsPageControl->setActivePage(form().ui->LinksSheet);  // no message there: the options stay hidden
    form().ResultsPopupMenuPopup();
    EXPECT_FALSE(form().ui->ResultsPopupMessageOptions->menuAction()->isVisible());
}

TEST_F(ResultsPopupTest, FlagItemsAskThenSayWhenTheFlagIsAlreadySwitched) {
    give(message(2, 1, 1, 2, 0, 31, u"", u"flagged", u"-", 5, 0, 1));
    form().ui->ResultsListView->setSelectedIndex(0);
    // The flag has to be on at the start, since the item then offers to disable it and the first
    // question is about disabling.
    ASSERT_NE(checkedGetFlag(config(), 1007, 5), 0);
    form().ResultsPopupMessageOptionsPopup();
    // The pointer is kept on purpose and used again after the flag has changed, without the menu
    // being filled in between.
    QAction* item = flagItem(5);
    ASSERT_NE(item, nullptr);

    // Replies are used in the order in which the boxes appear, so the answer to the question comes
    // before the answer to the offer of a new check.
    script.reply(kIdYes);  // disable the flag
    script.reply(kIdNo);   // no check now
    item->trigger();
    EXPECT_EQ(checkedGetFlag(config(), 1007, 5), 0);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Disable Flag?");
    EXPECT_EQ(script.shown()[0].instruction, u"Disable flag 5?");
    EXPECT_NE(script.shown()[0].text.find(u"Flag description: "), std::u16string::npos);
    EXPECT_EQ(script.shown()[1].instruction, u"Flag 5 has been disabled.");
    // Declining the check leaves the document with a result; switching a flag does not by itself
    // throw the result away.
    EXPECT_EQ(document_->resultHandle >= 0, true);

    // The handler compares what the item stands for with the flag's present state. It finds flag 5
    // off already and says so in a single box, instead of switching it back on.
    script.reply(kIdOk);  // the stale item: the flag is off already
    item->trigger();
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].caption, u"Zolvane: Flag Already Disabled");
    EXPECT_EQ(script.shown()[2].text, u"Tag name program flag 5 has already been disabled.");

    // Filling the menu again reads the flag's new state, so the item is looked up afresh rather
    // than taken from the old pointer.
    form().ResultsPopupMessageOptionsPopup();  // now offered to be switched on again
    ASSERT_NE(flagItem(5), nullptr);
    EXPECT_EQ(flagItem(5)->text(), QStringLiteral("Enable Flag 5 (currently disabled)"));
    script.reply(kIdYes);
    script.reply(kIdNo);
    flagItem(5)->trigger();
    EXPECT_NE(checkedGetFlag(config(), 1007, 5), 0);
}

TEST_F(ResultsPopupTest, ExportsGoToTheClipboardAndToNewTabsNamedButUnsaved) {
    // The quotation marks in the first message must come through unchanged in the plain text
    // export.
    give(message(2, 1, 1, 2, 0, 31, u"", u"first \"quoted\"") + message(1, 2, 1, 2, 0, 32, u"", u"second"));
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToClipboard);
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("1. Warning in line 1 at character 1: first \"quoted\"")))
        << clipboardText().toStdString();
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("2. Error in line 2")));

    // The number of documents is noted before the export, so that exactly one new tab can be shown
    // to have been added.
    const std::uint32_t before = documents().inarray;
    ModalReply cancel;
    // The export to a tab starts Save As by itself. This reply cancels it, which leaves the new
    // tab open, modified and without a file.
    cancel.result = QDialog::Rejected;
    script.reply(std::move(cancel));
    // The flags combine a destination with a format: messages to a tab, as CSV.
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToTab | TZOLQEFormTestAccess::kExportCsv);
    ASSERT_EQ(documents().inarray, before + 1);
    fileinfoclass* exported = form().getCurrentFileInfo();
    ASSERT_NE(exported, document_);
    EXPECT_EQ(exported->path.toU16String(), u"messageexport.csv");
    FileStoreW lines;
    // The expected text is built by the document's own export function and joined the same way, so
    // the test checks that the tab holds the whole export without repeating the CSV layout here.
    ASSERT_TRUE(document_->buildMessageExport(lines, fileinfoclass::kExportCsv));
    StrStoreW joined;
    lines.joinLines(joined, 0);
    EXPECT_EQ(exported->editDocument->text(), joined.toU16String());
    ASSERT_EQ(script.shown().size(), 1u);  // Save As at once, proposing the bare name
    EXPECT_EQ(script.shown()[0].kind, ModalKind::FileDialog);
    EXPECT_TRUE(exported->editDocument->isModified());

    // Saved below a plain file, which no user can write into: the save's own error, and the tab keeps its text.
    ModalReply nowhere;
    nowhere.result = QDialog::Accepted;
    // The parent of the chosen name is an ordinary file, so creating the target fails even for
    // root, which a folder without write permission would not ensure.
    const QString target = QString::fromStdString(file("plain", "x") + "/export.csv");
    nowhere.fill = [target](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(target); };
    script.reply(std::move(nowhere));
    script.reply(kIdOk);
    // A plain Save asks for a name here because the tab has just a bare name. The records are then
    // the cancelled dialog at 0, the dialog that chose the target at 1 and the error box at 2.
    form().FileSaveClick();
    ASSERT_GE(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].icon, 0x10) << QString::fromStdU16String(script.shown()[2].text).toStdString();
    EXPECT_TRUE(exported->editDocument->isModified());
    EXPECT_EQ(exported->editDocument->text(), joined.toU16String());

    ModalReply good;
    good.result = QDialog::Accepted;
    const QString saved = QString::fromStdString(folder_ + "/export.csv");
    good.fill = [saved](QDialog& dialog) { static_cast<QFileDialog&>(dialog).selectFile(saved); };
    script.reply(std::move(good));
    // The same tab is saved after the failure, which shows that the failed attempt left it usable.
    // The modified mark goes once the file is really written.
    form().FileSaveAsClick();
    StrStoreW written;  // the editor's line break, LF by default
    lines.joinLines(written, 0);
    EXPECT_EQ(contentOf(saved.toStdString()), QString::fromStdU16String(written.toU16String()).toStdString());
    EXPECT_FALSE(exported->editDocument->isModified());
}

TEST_F(ResultsPopupTest, TenThousandMessagesExportWhole) {
    // This local string holds the messages and hides the fixture's reply script of the same name,
    // so no replies can be queued in this test without qualifying that name.
    std::u16string script;
    for (int i = 0; i < 10000; ++i) script += message(2, 1, 1, 2, 0, 31, u"", u"m");
    give(script);
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToClipboard);
    // Entries are numbered from 1, so the last of the 10000 messages must carry the number 10000
    // and no entry may carry 10001.
    EXPECT_TRUE(clipboardText().contains(QStringLiteral("10000. Warning in line 1")));
    EXPECT_FALSE(clipboardText().contains(QStringLiteral("10001.")));
}

TEST_F(ResultsPopupTest, NoCurrentDocumentExportsNothing) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Marking the text as saved lets the close below go through without a question, for which no
    // reply has been queued.
    document_->editDocument->setSavePoint();
    const std::uint32_t before = documents().inarray;
    // The flag keeps an empty document from taking the place of the closed one, so that there is
    // really no current document. document_ is not used after this.
    form().CloseALLFiles(TZOLQEFormTestAccess::kCloseNoPlaceholder);
    ASSERT_EQ(form().getCurrentFileInfo(), nullptr);
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportLinksToTab | TZOLQEFormTestAccess::kExportMessagesToTab);
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToClipboard);
    EXPECT_EQ(clipboardText(), QStringLiteral("kept"));
    EXPECT_LE(documents().inarray, before);
}

/// The same with the real engine: the options change what the next check reports.
class MessageOptionsEngineTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip
        form().resize(1000, 700);
        // The wrongly nested tags and the image without alternative text give the engine something
        // to report, and the link is the one that the export test looks for by its address.
        ASSERT_EQ(open(file("page.html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
                                         "<p><b>bold <i>text</b></i></p>\n<p><img src=\"a.png\"></p>\n"
                                         "<p><a href=\"http://example.com/private/\">private</a></p>\n"
                                         "</body></html>\n"),
                       0, &document_),
                  0);
    }
    // The flag for validating even a current result is needed because the tests change the options
    // and not the text; without it a second check could keep the old result.
    void check() {
        form().ValidateIt(nullptr, nullptr, TZOLQEFormTestAccess::kValidateCurrent | TZOLQEFormTestAccess::kValidateEvenIfCurrent, -1);
        ASSERT_TRUE(document_->isChecked());
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
    }
    /// Selects the first Main row whose message has an ID and may be disabled; its ID, or -1.
    std::int32_t selectMessageWithId() {
        ReportListView& list = *form().ui->ResultsListView;
        for (int row = 0; row < list.count(); ++row) {
            const auto* m = static_cast<const msginfoclass*>(list.item(row).data);
            if (m && m->messageId > 0 && m->canDisable) {
                list.setSelectedIndex(row);
                return m->messageId;
            }
        }
        return -1;
    }
    /// The messages of the current result with id, and the type of the last one.
    int withId(std::int32_t id, std::int32_t* type = nullptr) {
        int count = 0;
        for (std::uint32_t i = 0; i < document_->messages.inarray; ++i)
            if (const msginfoclass* m = document_->messages.getPointer(i); m && m->messageId == id) {
                ++count;
                if (type) *type = m->type;
            }
        return count;
    }
    fileinfoclass* document_ = nullptr;
};

TEST_F(MessageOptionsEngineTest, ChangedTypeAndDisabledIdShowAtTheNextCheck) {
    check();
    const std::int32_t id = selectMessageWithId();
    ASSERT_GT(id, 0);
    // At least one message must be there beforehand, or the count of 0 at the end would prove
    // nothing.
    ASSERT_GT(withId(id), 0);

    form().ResultsPopupMenuPopup();
    EXPECT_TRUE(form().ui->ResultsPopupMessageOptions->menuAction()->statusTip().startsWith(
        QStringLiteral("This message's ID is ")));
    form().ResultsPopupMessageOptionsPopup();
    EXPECT_FALSE(form().ui->ResultsPopupDisableMessageUsingID->isChecked());
    form().ui->ResultsPopupChangeToComment->trigger();
    // The changed type belongs to the configuration, and the messages at hand keep theirs until
    // the engine runs again.
    check();
    std::int32_t type = -1;
    ASSERT_GT(withId(id, &type), 0);
    EXPECT_EQ(type, ZOLENGINE_MESSAGE_COMMENT);

    ASSERT_EQ(selectMessageWithId() > 0, true);
    // After the type change the first suitable row need not be the same message, so the selection
    // is cleared and then set to a row whose message has the wanted ID.
    form().ui->ResultsListView->setSelectedIndex(-1);
    for (int row = 0; row < form().ui->ResultsListView->count(); ++row)
        if (static_cast<const msginfoclass*>(form().ui->ResultsListView->item(row).data)->messageId == id)
            form().ui->ResultsListView->setSelectedIndex(row);
    // The menu is filled again for the new selection, so that the check mark shows the type now in
    // force.
    form().ResultsPopupMessageOptionsPopup();
    EXPECT_TRUE(form().ui->ResultsPopupChangeToComment->isChecked());
    form().ui->ResultsPopupDisableMessageUsingID->trigger();
    check();
    EXPECT_EQ(withId(id), 0);
}

TEST_F(MessageOptionsEngineTest, LinkExportsOpenUntitledTabsWithoutTheLinksCredentials) {
    check();
    // The links are brought into the document explicitly, because the loop below reads them from
    // there.
    document_->importResults(fileinfoclass::kImportLinks);
    EditorLinkStore_Main* link = nullptr;
    // The link is found by its address, since its place among the links depends on what the engine
    // lists. Null entries, and places without a link, are passed over.
    for (std::uint32_t i = 0; document_->links && i < document_->linkCount; ++i)
        if (EditorLinkStore_Loc* place = document_->links->getPointer(i);
            place && place->link && place->link->view() == u"http://example.com/private/")
            link = place->link;
    ASSERT_NE(link, nullptr);
    // The name and password are set directly on the link, as the page has none in its text. If
    // either turned up in the export, it could have come from these fields alone.
    link->userName = std::make_unique<StrStoreW>(u"alice");
    link->password = std::make_unique<StrStoreW>(u"s3cret-word");
    for (const std::uint32_t flags :
         {TZOLQEFormTestAccess::kExportLinksToTab, TZOLQEFormTestAccess::kExportLinksToTab | TZOLQEFormTestAccess::kExportCsv}) {
        SCOPED_TRACE(flags);
        // The export of the previous round made its own tab the current one, and ExportResults
        // works on the current document, so the checked page has to be selected again.
        form().selectTab(nullptr, document_, nullptr, 0);
        form().ExportResults(nullptr, flags);
        fileinfoclass* exported = form().getCurrentFileInfo();
        ASSERT_NE(exported, document_);
        const std::u16string text = exported->editDocument->text();
        EXPECT_NE(text.find(u"http://example.com/private/"), std::u16string::npos);
        EXPECT_EQ(text.find(u"s3cret-word"), std::u16string::npos);
        EXPECT_EQ(text.find(u"alice"), std::u16string::npos);
        EXPECT_FALSE(exported->hasFile);
        // The header line must be there exactly when CSV was asked for, so this one check covers
        // both formats.
        EXPECT_EQ((flags & TZOLQEFormTestAccess::kExportCsv) != 0, text.find(u"Order,Link,Absolute URL") != std::u16string::npos);
    }
}

/// Pictures of the popup with Message Options and a flag item's subitem open, for a look.
TEST_F(ResultsPopupTest, ScreenshotsOfThePopupWithMessageOptionsOpen) {
    give(message(2, 1, 1, 2, 0, 31, u"", u"a warning with flags", u"-", 5, 12, 1));
    form().ui->ResultsListView->setSelectedIndex(0);
    QMenu* popup = form().ui->ResultsPopupMenu;
    QMenu* options = form().ui->ResultsPopupMessageOptions;
    // popup() shows the menu and returns at once, where exec() would wait for the user. The waits
    // let the menus be laid out before their geometry is read.
    popup->popup(QPoint(0, 0));
    waitForEvents(50);
    popup->setActiveAction(options->menuAction());
    // The submenu goes at the right edge of the popup, level with the item that opens it.
    options->popup(QPoint(popup->width(), popup->actionGeometry(options->menuAction()).top()));
    waitForEvents(50);
    // Looked up after the options menu has opened, because its flag items are made when it is
    // filled.
    QMenu* flag = flagItem(5) ? flagItem(5)->menu() : nullptr;
    ASSERT_NE(flag, nullptr);
    options->setActiveAction(flag->menuAction());
    // Adds the two offsets, as the item's place is given within its own menu. With the options
    // item 100 pixels down the popup and the flag item 20 down the options, the third menu starts
    // at 120.
    const int flagTop = popup->actionGeometry(options->menuAction()).top() + options->actionGeometry(flag->menuAction()).top();
    flag->popup(QPoint(popup->width() + options->width(), flagTop));
    waitForEvents(50);
    // Each menu is drawn from its own widget and not taken from the screen, so overlapping windows
    // cannot spoil the picture.
    const QImage first = popup->grab().toImage(), second = options->grab().toImage(), third = flag->grab().toImage();
    const int top = popup->actionGeometry(options->menuAction()).top();
    // The canvas is as wide as the three menus side by side and as tall as the lowest bottom edge.
    // Heights of 300, 250 from 100 and 60 from 120 give 350.
    QImage all(first.width() + second.width() + third.width(),
               std::max({first.height(), top + second.height(), flagTop + third.height()}), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before the menus, which do not cover it
    // wholly, are drawn.
    all.fill(Qt::white);
    QPainter painter(&all);
    painter.drawImage(0, 0, first);
    painter.drawImage(first.width(), top, second);
    painter.drawImage(first.width() + second.width(), flagTop, third);
    painter.end();
    // Closed from the innermost menu outwards, so that no open popup is left for the tests that
    // follow.
    flag->hide();
    options->hide();
    popup->hide();
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const QString path = shots.filePath(QStringLiteral("results-popup-message-options.png"));
    ASSERT_TRUE(all.save(path));
    std::printf("saving screenshot: %s\n", path.toUtf8().constData());
}

}  // namespace
