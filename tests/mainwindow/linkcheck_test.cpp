// linkcheck_test.cpp - the Links tab's commands: a link check through the real engine against the loopback
// server with its progress coming back through the message window and the command queue, stopping, a round
// stopped by closing its page (by every close path), the column menu, the link information panel, the double-click
// search, opening a link in the editor and the browser, and the View menu's external viewer.
#include "app/commandqueue.h"
#include "document/editorlinkstore.h"
#include "engine/include/zolengine_abi.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/checkedengine.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/tzoleditormessagewindow.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

namespace {

class LinkCheckTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        // Every status text shows: a coloured one never holds the next one back.
        form().StatusLine.statusTicks = [this] { return ticks_ += 10000; };
        // The engine's progress notices reach the command queue through the message window.
        new TZOLEditorMessageWindow(&form());
        ASSERT_NE(ZOLEditorMessageWindow, nullptr);
    }
    /// Checks text with the engine as document's content and fills the Links tab.
    void check(fileinfoclass& document, const std::u16string& text) {
        document.editDocument->setText(text);
        std::int32_t configuration = prg->runtimeState->configurationHandle;
        if (configuration < 0) configuration = prg->runtimeState->loadDLLConfig();
        ASSERT_GE(configuration, 0);
        const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_GT(job, 0);
        ASSERT_EQ(checkedSetInteger(job, 5001, 6), 0);       // an HTML check
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x4000, 1), 0);  // links wanted
        if (document.hasFile) {
            ASSERT_EQ(checkedSetStringW(job, 8000, document.path.c_str()), 0);
        }
        ASSERT_EQ(checkedSetStringW(job, 8002, text.c_str()), 0);
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x2000, 1), 0);
        const std::int32_t result = checkedRunJob(0, configuration, job, 0);
        checkedFreeHandle(job, 0);
        ASSERT_GT(result, 0);
        document.setResultHandle(result, 0);
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->LinksSheet));
        document.updateLinksResults(fileinfoclass::kFillForce);
    }
    ReportListView& links() { return *form().ui->LinksListView; }
    int rowOf(const QString& linkText) {
        for (int row = 0; row < links().count(); ++row)
            if (links().itemText(row, 1) == linkText) return row;
        return -1;
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    std::uint64_t ticks_ = 0;
    static std::int32_t threads() { return engineEntryPoints().ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS); }
    /// Runs events and the command queue until done() or about 15 s passed.
    template <typename Done>
    bool runUntil(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 15000) return false;
            waitForEvents(20);
            processCommandQueue();
        }
        return true;
    }
    /// Saves a picture of the Links tab into the test output folder.
    void shot(const char* name) {
        form().resize(900, 600);
        form().ui->LinksSheet->grab().save(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER "/") + QString::fromLatin1(name));
    }
};

}  // namespace

TEST_F(LinkCheckTest, ACheckAgainstTheLoopbackServerFillsTheStatuses) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute good, slow, gone;
    good.headers = slow.headers = {"Content-Type: text/html"};
    good.body = "<p>fine</p>";
    slow.body = "<p>late</p>";
    slow.delayMs = 300;
    gone.status = 404;
    gone.reason = "Not Found";
    server.route("/good", good);
    server.route("/slow", slow);
    server.route("/gone", gone);
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    const std::u16string goodUrl = u16(server.url("/good")), goneUrl = u16(server.url("/gone"));
    check(*document, u"<!DOCTYPE html><html><head><title>t</title></head><body><a href=\"" + goodUrl +
                         u"\">g</a><a href=\"" + goneUrl + u"\">x</a><a href=\"" + u16(server.url("/slow")) +
                         u"\">s</a></body></html>");
    ASSERT_EQ(links().count(), 3);
    EXPECT_TRUE(form().ui->ResultsPopupCheckLinks->isEnabled());
    EXPECT_FALSE(form().ui->ResultsPopupStopCheckingLinks->isEnabled());

    form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet);
    EXPECT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), TZOLQEFormTestAccess::kCheckLinksDone);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->LinksSheet);  // the Links tab comes forward
    EXPECT_EQ(status(), "Checking links...");
    waitForEvents(50);
    shot("links-during-check.png");
    // The engine's "-LinkCheckMessage 101" arrives through the message window and the queue, which fills the list.
    ASSERT_TRUE(runUntil([&] { return status().endsWith("completed.") && threads() == 0; })) << status().toStdString();
    processCommandQueue();
    const int goodRow = rowOf(toQString(goodUrl)), goneRow = rowOf(toQString(goneUrl));
    ASSERT_GE(goodRow, 0);
    ASSERT_GE(goneRow, 0);
    EXPECT_EQ(links().item(goodRow).imageIndex, 3) << links().itemText(goodRow, 3).toStdString();  // good
    EXPECT_EQ(links().item(goneRow).imageIndex, 0) << links().itemText(goneRow, 3).toStdString();  // bad
    EXPECT_TRUE(form().ui->ResultsPopupCheckLinks->isEnabled());
    EXPECT_FALSE(form().ui->LinksStopBtn->isEnabled());
    links().setSelectedIndex(goneRow);
    EXPECT_EQ(form().ui->LinkLabel->text(), toQString(goneUrl));
    EXPECT_TRUE(status().contains("1 bad link")) << status().toStdString();
    shot("links-after-check.png");
}

// A row shows its answer while the round still waits for another link; the selection stays.
TEST_F(LinkCheckTest, ARowShowsItsStatusWhenItsAnswerArrives) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute good, silent;
    good.headers = {"Content-Type: text/html"};
    good.body = "<p>fine</p>";
    silent.neverAnswer = true;
    server.route("/good", good);
    server.route("/silent", silent);
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    const std::u16string goodUrl = u16(server.url("/good")), silentUrl = u16(server.url("/silent"));
    check(*document, u"<a href=\"" + silentUrl + u"\">s</a><a href=\"" + goodUrl + u"\">g</a>");
    const int goodRow = rowOf(toQString(goodUrl)), silentRow = rowOf(toQString(silentUrl));
    ASSERT_GE(goodRow, 0);
    ASSERT_GE(silentRow, 0);
    links().setSelectedIndex(silentRow);
    ASSERT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), TZOLQEFormTestAccess::kCheckLinksDone);
    ASSERT_TRUE(runUntil([&] { return links().item(goodRow).imageIndex == 3; }))
        << links().itemText(goodRow, 3).toStdString();
    EXPECT_GT(threads(), 0);  // the silent link still holds the round open
    EXPECT_EQ(links().itemText(goodRow, 3), "200 OK");
    EXPECT_EQ(links().itemText(silentRow, 3), "[not checked]");
    EXPECT_EQ(links().selectedIndex(), silentRow);
    form().LinksStopBtnClick();
    ASSERT_TRUE(runUntil([&] { return threads() == 0; }));
}

TEST_F(LinkCheckTest, ASecondStartWhileOneRunsOnlyEnablesStopAndStopEndsIt) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute silent;
    silent.neverAnswer = true;
    server.route("/silent", silent);
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    // A stop while nothing runs: the message, no harm.
    form().LinksStopBtnClick();
    EXPECT_EQ(status(), "Stopping link check... please wait...");
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->LinksSheet);
    EXPECT_FALSE(form().ui->LinksPlayBtn->isEnabled());  // no links yet

    check(*document, u"<a href=\"" + u16(server.url("/silent")) + u"\">s</a>");
    EXPECT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), 0);
    ASSERT_TRUE(runUntil([&] { return threads() > 0; }));
    EXPECT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), 0);
    EXPECT_FALSE(form().ui->LinksPlayBtn->isEnabled());
    EXPECT_TRUE(form().ui->ResultsPopupStopCheckingLinks->isEnabled());
    form().LinksStopBtnClick();
    EXPECT_EQ(document->getInteger(fileinfoclass::kGetOutdated), 1);  // the listed document's results are outdated
    ASSERT_TRUE(runUntil([&] { return threads() == 0; }));
    // An automatic check of outdated results does nothing.
    EXPECT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksAutomatic), TZOLQEFormTestAccess::kCheckLinksOutdated);
}

// With automatic link checking on, the idle handler checks the links once after each check of the document and
// leaves the tab the user looks at.
TEST_F(LinkCheckTest, AutomaticLinkCheckingRunsOncePerCheckOffTheLinksTab) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    LoopbackRoute good;
    good.headers = {"Content-Type: text/html"};
    good.body = "<p>fine</p>";
    server.route("/good", good);
    server.route("/other", good);
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipLinksDoubleClick;  // the tab is visited often here
    // Each round links to an address not checked yet: a link the engine knows already is nothing to check.
    const auto text = [&](const char* path) { return u"<a href=\"" + u16(server.url(path)) + u"\">g</a>"; };
    check(*document, text("/good"));
    form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet);
    form().ui->LMDEdit1->setFocus();
    form().ApplicationEvents1Idle();  // the option is off
    EXPECT_EQ(document->getInteger(fileinfoclass::kGetOutdated), 0);
    EXPECT_NE(status(), "Checking links...");

    prg->interfaceSettings->Flags2V45 |= interfaceclass::kFlags2V45AutoLinkCheck;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form().ApplicationEvents1Idle();
        EXPECT_EQ(status(), "Checking links...");
        EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
        ASSERT_TRUE(runUntil([&] { return status().endsWith("completed.") && threads() == 0; }))
            << status().toStdString();
        processCommandQueue();
        form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet);
        // Once per check: the next idle calls leave the finished results alone.
        form().ApplicationEvents1Idle();
        EXPECT_TRUE(status().endsWith("completed.")) << status().toStdString();
        check(*document, text("/other"));
        form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet);
    }
    prg->interfaceSettings->Flags2V45 &= ~interfaceclass::kFlags2V45AutoLinkCheck;
}

TEST_F(LinkCheckTest, ColumnsFollowTheirBitsAndTheMenu) {
    interfaceclass& options = *prg->interfaceSettings;
    ReportListView& list = links();
    form().LinksColumnsDefaultClick();
    EXPECT_TRUE(list.isColumnHidden(6));  // Content-Type
    for (int column : {0, 1, 2, 3, 4, 5, 7}) EXPECT_FALSE(list.isColumnHidden(column)) << column;

    list.setColumnWidth(4, 0);  // Type dragged to no width
    form().LinksColumnsPopup();
    EXPECT_FALSE(form().ui->LinksColumnItems[4]->isChecked());
    EXPECT_FALSE(options.Flags4 & 0x8000);
    EXPECT_TRUE(form().ui->LinksColumnItems[1]->isChecked());
    form().ui->LinksColumnItems[4]->trigger();
    EXPECT_EQ(list.columnWidth(4), scaleForDpi(100));
    form().ui->LinksColumnItems[1]->trigger();
    EXPECT_TRUE(list.isColumnHidden(1));

    form().LinksColumnsAllClick();
    for (int column = 0; column < 8; ++column) EXPECT_FALSE(list.isColumnHidden(column)) << column;
    EXPECT_TRUE(options.Flags3 & 0x8);
    shot("links-all-columns.png");
    form().ui->LinksColumns->popup(QPoint(0, 0));
    form().ui->LinksColumns->grab().save(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER "/links-show-columns-menu.png"));
    form().ui->LinksColumns->hide();
}

TEST_F(LinkCheckTest, DoubleClickSearchesTheEditorAndF3GoesOn) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    const std::u16string text = u"<a href=\"b.htm\">1</a>\n<a href=\"c.htm\">2</a>\n<a href=\"b.htm\">3</a>\n";
    check(*document, text);
    EditView& view = *form().ui->LMDEdit1;
    form().ui->ActiveEditView = &view;
    const int b = rowOf("b.htm"), c = rowOf("c.htm");
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    const auto selected = [&] { return view.anchorOffset(); };
    const auto at = [&](std::size_t from) { return static_cast<std::int32_t>(text.find(u"b.htm", from)); };
    links().setSelectedIndex(b);
    form().LinksListViewDblClick();
    EXPECT_EQ(selected(), at(0));
    EXPECT_EQ(status(), "Press F3 to find the next matching link (if any).");
    form().LinksListViewDblClick();  // the same link again: its next occurrence
    EXPECT_EQ(selected(), at(static_cast<std::size_t>(at(0)) + 1));
    links().setSelectedIndex(c);
    form().LinksListViewDblClick();  // another link: from the top
    EXPECT_EQ(selected(), static_cast<std::int32_t>(text.find(u"c.htm")));
    view.setCaretOffset(0, true);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&view, &f3);  // F3 repeats the last search from the caret
    EXPECT_EQ(selected(), static_cast<std::int32_t>(text.find(u"c.htm")));
    EXPECT_EQ(view.editDocument()->text(), text);
}

TEST_F(LinkCheckTest, HostileLinkTextsStayPlainAndSearchable) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    document->editDocument->setText(u"x");
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    std::u16string huge(100 * 1024, u'a');
    const std::u16string cases[] = {huge, u"<b>&amp;\x01\x1b[0m\t\r\n", std::u16string(u"a\xD800z"),
                                    std::u16string(u"\xDC00")};
    for (const std::u16string& link : cases) {
        links().clear();
        ReportListItem item;
        item.caption = QStringLiteral("1");
        item.subItems = {toQString(link), toQString(link), QStringLiteral("x"), QStringLiteral("x"),
                         QStringLiteral("-"), QString(), toQString(link)};
        links().addItem(std::move(item));
        links().setSelectedIndex(0);
        EXPECT_EQ(form().ui->LinkLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(form().ui->LinkLabel->text(), toQString(link));
        form().LinksListViewDblClick();
        EXPECT_EQ(form().ui->LMDEdit1->anchorOffset(), form().ui->LMDEdit1->caretOffset());  // nothing found
        // No link of this list is a record of the document: opening it does nothing.
        QAction row(nullptr);
        row.setData(0);
        form().openLinkInEditor(&row);
        form().openLinkInBrowser(&row);
    }
    EXPECT_EQ(documents().extent(), 1u);
}

TEST_F(LinkCheckTest, OpenLinkInEditorDecodesLocalPathsAndBrowserGoesOutside) {
    file("a b.htm", "<p>blank</p>");
    file("c+d.htm", "<p>plus</p>");
    const std::string page = file("page.htm", "");
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open(page, 0, &document), 0);
    check(*document, u"<a href=\"a%20b.htm#top\">1</a><a href=\"c+d.htm\">2</a><a href=\"https://example.invalid/x\">3</a>");
    std::vector<std::u16string> opened;
    form().ExternalOpener = [&opened](const std::u16string& target) {
        opened.push_back(target);
        return true;
    };
    const auto openRow = [&](const char* linkText, bool editor) {
        form().selectTabWithIndex(nullptr, 0, nullptr, 0);  // the page shows again, with its links listed
        ASSERT_EQ(form().getCurrentFileInfo(), document);
        document->updateLinksResults(fileinfoclass::kFillForce);
        QAction item(nullptr);
        item.setData(rowOf(QString::fromLatin1(linkText)));
        ASSERT_GE(item.data().toInt(), 0) << linkText;
        if (editor) form().openLinkInEditor(&item);
        else form().openLinkInBrowser(&item);
    };
    openRow("a%20b.htm#top", true);
    openRow("c+d.htm", true);
    ASSERT_EQ(documents().extent(), 3u);
    EXPECT_EQ(documents().getPointer(1)->path.toU16String(), u16(folder_ + "/a b.htm"));
    EXPECT_EQ(documents().getPointer(2)->path.toU16String(), u16(folder_ + "/c+d.htm"));

    prg->interfaceSettings->Flags2V45 |= 0x40000;  // browser preview mode
    openRow("https://example.invalid/x", false);
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://example.invalid/x"});
    EXPECT_FALSE(prg->interfaceSettings->Flags2V45 & 0x40000);
    EXPECT_EQ(form().ui->WBOpenCombo->currentText(), "https://example.invalid/x");
}

TEST_F(LinkCheckTest, ExternalViewerAsksToSaveAndNeedsAnExtension) {
    std::vector<std::u16string> opened;
    form().ExternalOpener = [&opened](const std::u16string& target) {
        opened.push_back(target);
        return true;
    };
    prgconfigclass& options = *prg->editorConfig;
    options.Flags40 &= ~0x800u;
    ASSERT_EQ(open(), 0);
    // A new document: the question; "Don't Save" with the box ticked does nothing now but saves next time.
    ModalReply dontSave;
    dontSave.result = TZOLQEFormTestAccess::kDontSaveAnswer;
    dontSave.verificationChecked = true;
    script.reply(dontSave);
    form().ViewExternalBtnClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Save Document Now?");
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(options.Flags40 & 0x800);

    // A saved file without an extension: the notice and no question.
    const std::string bare = file("README", "text");
    script.reply(kIdYes);  // open it though its type is not known
    ASSERT_EQ(open(bare), 0);
    script.reply(kIdOk);
    form().ViewExternalBtnClick();
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].instruction, u"A file extension is required.");
    EXPECT_TRUE(opened.empty());

    const std::string page = file("page.htm", "<p>x</p>");
    ASSERT_EQ(open(page), 0);
    form().ViewExternalBtnClick();
    EXPECT_EQ(opened, std::vector<std::u16string>{u16(page)});
}

TEST_F(LinkCheckTest, TheExternalViewersSaveQuestionNamesTheDocument) {
    form().ExternalOpener = [](const std::u16string&) { return true; };
    prg->editorConfig->Flags40 &= ~0x800u;
    struct Case {
        const char* file;  ///< empty: a new document
        const char16_t* quoted;
    };
    const Case cases[] = {{"", u"\"[Untitled]\""}, {"named.htm", u"\"named.htm\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fileinfoclass* document = nullptr;
        ASSERT_EQ(open(*c.file ? file(c.file, "<p>x</p>") : std::string(), 0, &document), 0);
        if (*c.file) modify(document);  // a saved file is asked about once it has changes
        const std::size_t before = script.shown().size();
        script.reply(TZOLQEFormTestAccess::kDontSaveAnswer);
        form().ViewExternalBtnClick();
        ASSERT_EQ(script.shown().size(), before + 1);
        EXPECT_EQ(script.shown().back().text,
                  std::u16string(c.quoted) + u" must be saved before viewing.\n\nDo you want to save this document now?");
    }
}

namespace {

std::uint64_t steppingClock() noexcept {
    static std::uint64_t now = 0;
    return ++now;
}

/// A page with count relative links, "p<i>.htm".
std::u16string manyLinksPage(int count) {
    std::u16string page;
    for (int i = 0; i < count; ++i) {
        const std::u16string n = u16(std::to_string(i));
        page += u"<p><a href=\"p" + n + u".htm\">l" + n + u"</a>\n";
    }
    return page;
}

class SlicedLinksTest : public LinkCheckTest {
protected:
    void SetUp() override {
        LinkCheckTest::SetUp();
        // Every link is listed and no tip interrupts the long list.
        prg->interfaceSettings->Flags4 &= ~interfaceclass::kFlags4OnlyBadLinks;
        prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipLinkList;
        links().setSliceTiming(&steppingClock, 1);  // one step of rows a slice
    }
    void TearDown() override {
        links().setSliceTiming(nullptr, ReportListView::kSliceBudgetMs);
        LinkCheckTest::TearDown();
    }
    void roundEnds() {
        prg->runtimeState->addCommand(u"-LinkCheckMessage 101", 0);
        processCommandQueue();
    }
    bool filled() {
        return waitUntil([this] { return !links().isFilling() && links().pendingRows() == 0; });
    }
    /// Every row is the link of its number in document, in the order of the page.
    void expectRowsOf(fileinfoclass& document, int count) {
        ASSERT_EQ(links().count(), count);
        ASSERT_EQ(links().tag(), reinterpret_cast<std::intptr_t>(&document));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(links().item(i).data, document.links->getPointer(static_cast<std::uint32_t>(i))) << i;
            ASSERT_EQ(links().itemText(i, 0), QString::number(i + 1)) << i;
        }
    }
};

}  // namespace

TEST_F(SlicedLinksTest, TheRoundsEndRefillsTheListInSlicesAndAnOvertakingFillWins) {
    constexpr int kLinks = 1300;
    fileinfoclass* many = nullptr;
    ASSERT_EQ(open({}, 0, &many), 0);
    check(*many, manyLinksPage(kLinks));
    EXPECT_TRUE(links().isFilling());  // the check's own fill, in slices too
    ASSERT_TRUE(filled());
    expectRowsOf(*many, kLinks);
    EXPECT_EQ(links().itemText(kLinks - 1, 1), "p1299.htm");

    roundEnds();
    EXPECT_TRUE(links().isFilling());
    EXPECT_LT(links().count(), kLinks);
    roundEnds();  // a new round's end overtakes the fill: the list is made once, not twice
    ASSERT_TRUE(filled());
    expectRowsOf(*many, kLinks);
    EXPECT_TRUE(status().contains(QString::number(kLinks) + " total links.")) << status().toStdString();

    // A switch to another document mid-fill: its own rows only, none of the first document's.
    fileinfoclass* few = nullptr;
    ASSERT_EQ(open({}, 0, &few), 0);
    check(*few, manyLinksPage(3));
    ASSERT_TRUE(filled());
    form().selectTab(form().ui->LMDTabControl1, many, nullptr, 0);
    many->updateLinksResults(fileinfoclass::kFillForce);
    ASSERT_TRUE(links().isFilling());
    form().selectTab(form().ui->LMDTabControl1, few, nullptr, 0);
    few->updateLinksResults(0);
    ASSERT_TRUE(filled());
    expectRowsOf(*few, 3);

    // Closing the document mid-fill: its links are freed and no row or step of the fill reaches them.
    form().selectTab(form().ui->LMDTabControl1, many, nullptr, 0);
    many->updateLinksResults(fileinfoclass::kFillForce);
    ASSERT_TRUE(links().isFilling());
    const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, many);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
    EXPECT_NE(links().tag(), reinterpret_cast<std::intptr_t>(many));
    ASSERT_TRUE(filled());
    if (links().tag() == reinterpret_cast<std::intptr_t>(few)) expectRowsOf(*few, 3);
}

namespace {

/// The engine's link checker as the window sees it, without the network: a link-check job starts a round that runs
/// (its threads counted) until the test ends it, and the stops asked for are counted. Other jobs go to the engine.
struct FakeLinkChecker {
    EngineEntryPoints real;
    int rounds = 0;
    int stops = 0;
    std::int32_t threads = 0;
};

FakeLinkChecker& fakeChecker() {
    static FakeLinkChecker checker;
    return checker;
}

std::int32_t fakeRunJob(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
    FakeLinkChecker& c = fakeChecker();
    if (c.real.ZOLGetIntegerEZ(job, ZOLENGINE_JOB_KIND) != ZOLENGINE_JOBKIND_LINK_CHECK)
        return c.real.ZOLRunJob(owner, configuration, job, mode);
    ++c.rounds;
    c.threads = 4;
    c.real.ZOLFreeHandle(job, 0);  // the checker's to free once it adopted it
    return 0;
}

std::int32_t fakeGlobalInteger(std::int32_t id) {
    FakeLinkChecker& c = fakeChecker();
    return id == ZOLENGINE_LINK_CHECK_THREADS ? c.threads : c.real.ZOLGetInteger3EZ(id);
}

std::int32_t fakeSetGlobalFlag(std::int32_t id, std::uint32_t mask, std::int32_t on) {
    FakeLinkChecker& c = fakeChecker();
    if (id == ZOLENGINE_FLAGS && on && (mask & ZOLENGINE_FLAG_STOP_LINK_CHECKING)) ++c.stops;
    return c.real.ZOLSetFlag2(id, mask, on);
}

/// A page without a message whose links are remote: a round would fetch them.
constexpr char kRemoteLinksPage[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Links</title></head><body>\n"
    "<p><a href=\"http://192.0.2.1/a\">a</a> <a href=\"http://192.0.2.1/b\">b</a></p>\n</body></html>\n";

class ClosedPageLinkCheckTest : public LinkCheckTest {
protected:
    void TearDown() override {
        // The links handed to the engine's own checker go with its queue: no later round fetches them.
        if (const auto stop = fakeChecker().real.ZOLSetFlag2)
            stop(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
        LinkCheckTest::TearDown();
    }
    /// The engine's link-check calls go to fakeChecker() from here on (the engine is loaded by then).
    void fakeTheChecker() {
        if (engineEntryPoints().ZOLRunJob == &fakeRunJob) return;
        FakeLinkChecker& c = fakeChecker();
        c = FakeLinkChecker{};
        c.real = engineEntryPoints();
        ASSERT_NE(c.real.ZOLRunJob, nullptr);
        engineEntryPoints().ZOLRunJob = &fakeRunJob;
        engineEntryPoints().ZOLGetInteger3EZ = &fakeGlobalInteger;
        engineEntryPoints().ZOLSetFlag2 = &fakeSetGlobalFlag;
    }
    /// A saved page, checked, its links listed.
    fileinfoclass* checkedPage(const std::string& name, const char* content = kRemoteLinksPage) {
        fileinfoclass* page = nullptr;
        EXPECT_EQ(open(file(name, content), 0, &page), 0);
        if (!page) return nullptr;
        check(*page, u16(content));
        page->setSaved(true);
        return page;
    }
    /// A notice of the checker, as the message window queues it.
    void notice(const char16_t* text) {
        prg->runtimeState->addCommand(text, 0);
        processCommandQueue();
    }
};

}  // namespace

// Every way of closing a page while its links are checked stops the round, and the notices the checker still
// sends (those on their way and the round's end) put no "Checking links..." on the status line; the next round's
// notices show again. Closing another page leaves the round alone.
TEST_F(ClosedPageLinkCheckTest, ClosingThePageStopsItsLinkCheckAndItsProgressTexts) {
    using Close = std::function<void(fileinfoclass& page, fileinfoclass& other)>;
    const auto tabOf = [this](fileinfoclass& d) {
        return fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, &d);
    };
    struct Case {
        const char* name;
        Close close;
        bool pageCloses;
    };
    const Case cases[] = {
        {"Close (Ctrl+W)", [this](fileinfoclass&, fileinfoclass&) { form().FileCloseClick(); }, true},
        {"Close All", [this](fileinfoclass&, fileinfoclass&) { form().FileCloseAllClick(); }, true},
        {"Close Complete", [this](fileinfoclass&, fileinfoclass&) { form().FileCloseCompleteClick(); }, true},
        {"middle click on its tab",
         [&](fileinfoclass& page, fileinfoclass&) {
             form().RzTabControl1MouseDown(form().ui->LMDTabControl1, Qt::MiddleButton, tabOf(page));
         },
         true},
        {"the close at exit", [this](fileinfoclass&, fileinfoclass&) { form().CloseALLFiles(0x0B); }, true},
        {"another page closed",
         [&](fileinfoclass&, fileinfoclass& other) {
             form().closeTabAt(form().ui->LMDTabControl1, tabOf(other), TZOLQEFormTestAccess::kCloseTabOfferCancel);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form().CloseALLFiles(0x0B);
        fileinfoclass* page = checkedPage("page.htm");
        fileinfoclass* other = checkedPage("other.htm");
        ASSERT_NE(page, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(page->getInteger(fileinfoclass::kGetErrorsAndWarnings), 0);
        fakeTheChecker();
        ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, page, nullptr, 0), 0);
        FakeLinkChecker& checker = fakeChecker();
        const int rounds = checker.rounds, stops = checker.stops;
        ASSERT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser),
                  TZOLQEFormTestAccess::kCheckLinksDone);
        ASSERT_EQ(checker.rounds, rounds + 1);
        notice(u"-LinkCheckMessage 30");
        EXPECT_EQ(status(), "Checking links... 30%");

        const DocumentRef checked(page);
        c.close(*page, *other);
        EXPECT_EQ(form().isOpenDocument(checked), !c.pageCloses);
        EXPECT_EQ(checker.stops, stops + (c.pageCloses ? 1 : 0));
        notice(u"-LinkCheckMessage 68");  // sent before the stop reached the checker
        checker.threads = 0;
        notice(u"-LinkCheckMessage 101");
        if (c.pageCloses) {
            // The page made current may show its own link counts; nothing speaks of the stopped round.
            EXPECT_FALSE(status().startsWith("Checking links")) << status().toStdString();
            EXPECT_NE(links().tag(), reinterpret_cast<std::intptr_t>(checked.address()));
        } else {
            EXPECT_EQ(status(), "Checking links... completed.");
        }
        notice(u"-LinkCheckMessage 50");  // the next round's
        EXPECT_EQ(status(), "Checking links... 50%");
        checker.threads = 0;
        notice(u"-LinkCheckMessage 101");
    }
}

namespace {

/// The page of kRemoteLinksPage's links and one of its own.
constexpr char kMoreRemoteLinksPage[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><title>More</title></head><body>\n"
    "<p><a href=\"http://192.0.2.1/a\">a</a> <a href=\"http://192.0.2.1/b\">b</a> <a href=\"http://192.0.2.1/c\">c</a></p>\n"
    "<p><a href=\"http://192.0.2.1/c\">c again</a></p>\n</body></html>\n";

std::u16string numberedNotice(const char* percent, std::int32_t round) {
    return u"-LinkCheckMessage " + u16(percent) + u" " + u16(std::to_string(round));
}

}  // namespace

// The checker's thread count reads 0 before a round's end notice has come, so a check started meanwhile is the
// next round. The late notice is the earlier round's: it says nothing ("completed." while the next round runs
// would be false) and leaves the next round as it is, so closing the next round's page still stops it.
TEST_F(ClosedPageLinkCheckTest, ALateEndNoticeOfTheLastRoundLeavesTheNextRoundAlone) {
    fileinfoclass* page = checkedPage("page.htm");
    fileinfoclass* other = checkedPage("other.htm");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(other, nullptr);
    fakeTheChecker();
    FakeLinkChecker& checker = fakeChecker();
    ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, page, nullptr, 0), 0);
    ASSERT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), TZOLQEFormTestAccess::kCheckLinksDone);
    const std::int32_t first = form().LinkRounds.number();
    notice(numberedNotice("100", first).c_str());
    EXPECT_EQ(status(), "Checking links... 100%");
    checker.threads = 0;  // done with the queue; its end notice is still on its way

    ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, other, nullptr, 0), 0);
    const int rounds = checker.rounds;
    ASSERT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser), TZOLQEFormTestAccess::kCheckLinksDone);
    ASSERT_EQ(checker.rounds, rounds + 1);
    const std::int32_t second = form().LinkRounds.number();
    EXPECT_NE(second, first);
    notice(numberedNotice("101", first).c_str());
    EXPECT_FALSE(status().endsWith("completed.")) << status().toStdString();
    notice(numberedNotice("50", second).c_str());
    EXPECT_EQ(status(), "Checking links... 50%");

    const int stops = checker.stops;
    const DocumentRef checked(other);
    form().FileCloseClick();
    ASSERT_FALSE(form().isOpenDocument(checked));
    EXPECT_EQ(checker.stops, stops + 1) << "closing the page stops its round";
    checker.threads = 0;
    notice(numberedNotice("101", second).c_str());
    EXPECT_FALSE(status().startsWith("Checking links")) << status().toStdString();
}

// A page closed while its links wait in the checker's queue, in another page's running round or for the next
// round, takes them back: its own link leaves the queue, the links the other page asked for too stay, and the
// other page's round goes on. A page checked again before its first links were taken claims them twice: its
// closing takes back both.
TEST_F(ClosedPageLinkCheckTest, APageClosedWhileItsLinksWaitInTheCheckersQueueTakesThemBack) {
    struct Case {
        const char* name;
        bool roundRuns;
        bool checkedAgain;
    };
    constexpr Case kCases[] = {{"in another page's round", true, false},
                               {"for the next round", false, false},
                               {"checked again while they wait", true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        form().CloseALLFiles(0x0B);
        fileinfoclass* page = checkedPage("page.htm");
        fileinfoclass* other = checkedPage("more.htm", kMoreRemoteLinksPage);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(other, nullptr);
        fakeTheChecker();
        FakeLinkChecker& checker = fakeChecker();
        // The real checker's queue starts empty (the fake runs no round that would take it), and the pages hand
        // their links over again, as after a stop.
        checker.real.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
        page->resetLinkCheckMarks();
        other->resetLinkCheckMarks();
        ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, page, nullptr, 0), 0);
        if (c.roundRuns) {
            ASSERT_EQ(form().checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser),
                      TZOLQEFormTestAccess::kCheckLinksDone);
        } else {
            page->importResults(fileinfoclass::kImportSubmitLinks);
        }
        // The other page's links join the queue: a check while a round runs only hands them over.
        other->importResults(fileinfoclass::kImportSubmitLinks);
        const auto queued = [&checker] { return checker.real.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK); };
        const std::int32_t before = queued();
        if (c.checkedAgain) {
            check(*other, u16(kMoreRemoteLinksPage));
            other->setSaved(true);
            other->importResults(fileinfoclass::kImportSubmitLinks);
            ASSERT_EQ(queued(), before) << "the same addresses, claimed again";
        }
        const int stops = checker.stops;
        const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, other);
        ASSERT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabOfferCancel), 0);
        EXPECT_EQ(queued(), before - 1) << "only its own link left the queue";
        EXPECT_EQ(checker.stops, stops) << "nothing else is stopped";
        checker.threads = 0;
    }
}
