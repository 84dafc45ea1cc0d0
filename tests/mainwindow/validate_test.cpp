// validate_test.cpp - the validate command end to end with the real engine: F6 on an HTML file with faults fills
// the status bar, the results lists and the line markers, a chosen message lands on its UTF-16 place, and an
// edit, a save and a second F6 give the new results. Also the commands' refusals (before start-up, blank
// documents), beginner mode from the first check of a run, the Structure page after each check, the tabs and views
// of a page refused unchecked, and a screenshot of a checked document.
#include "app/runzolvane.h"
#include "core/char16.h"
#include "document/msginfoclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QDir>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

/// A page whose third line holds text outside the basic plane before a misnested end tag, so a jump that counted
/// bytes or code points instead of UTF-16 units would land in the wrong place.
constexpr char kFaultyPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Faults</title></head><body>\n"
    "<p>Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 <b>bold <i>text</b></i></p>\n"
    "<p><img src=\"a.png\"></p>\n"
    "</body></html>\n";

class ValidateCommandTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip at the third check of the run
        form().resize(1100, 700);
    }
    fileinfoclass* openChecked(const std::string& text) {
        fileinfoclass* document = nullptr;
        EXPECT_EQ(open(file("page.html", text), 0, &document), 0);
        return document;
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    /// The messages the Main list shows.
    static std::int32_t mainMessages(fileinfoclass& document) {
        std::int32_t count = 0;
        for (std::uint32_t i = 0; i < document.messages.inarray; ++i) count += document.messages.getPointer(i)->inMainTab;
        return count;
    }
    std::int32_t engineCount(const fileinfoclass& document, std::int32_t id) {
        return engineEntryPoints().ZOLGetIntegerEZ(document.resultHandle, id);
    }
    std::string countsText(const fileinfoclass& document) {
        const std::u16string text = TZOLQEFormTestAccess::resultCountsText(engineCount(document, 6000), engineCount(document, 6001),
                                                                 engineCount(document, 6007), engineCount(document, 6008));
        return QString::fromStdU16String(text).toStdString();
    }
};

using ValidateAllTest = ValidateCommandTest;

TEST_F(ValidateCommandTest, F6ChecksTheFileShowsItsResultsAndJumpsToTheUtf16Place) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().ToolsValidateClick();

    ASSERT_TRUE(document->isChecked());
    ASSERT_GT(engineCount(*document, 6000) + engineCount(*document, 6001), 0);
    EXPECT_EQ(status().toStdString(), countsText(*document));

    ReportListView& main = *form().ui->ResultsListView;
    ASSERT_GT(main.count(), 0);
    EXPECT_EQ(main.count(), mainMessages(*document));
    // Every message of the page has its marker on its own line.
    for (std::uint32_t i = 0; i < document->messages.inarray; ++i) {
        const msginfoclass* message = document->messages.getPointer(i);
        if (message->line < 1 || message->markerIndex < 0) continue;
        EXPECT_EQ(fileinfoclass::getMarkLine(document->editDocument, message->markerIndex, 0), message->line) << i;
    }

    // The misnesting on line 3 is reported at the "<i>" after the emoji: choosing its message puts the editor's
    // highlight on that tag itself.
    const std::u16string line3 = document->editDocument->lineText(2);
    const std::int32_t endTag = static_cast<std::int32_t>(line3.find(u"<i>"));
    ASSERT_GT(endTag, 0);
    msginfoclass* misnested = nullptr;
    for (std::uint32_t i = 0; i < document->messages.inarray; ++i) {
        msginfoclass* message = document->messages.getPointer(i);
        if (message->line == 3 && message->character - 1 == endTag) misnested = message;
    }
    ASSERT_NE(misnested, nullptr) << "no message at the <i> of line 3";
    form().jumpToSelectedMessage(misnested, 0);
    EditDocument& text = *document->editDocument;
    EXPECT_EQ(text.highlightOffset(), text.lineStart(2) + endTag);
    EXPECT_EQ(text.text().substr(static_cast<std::size_t>(text.highlightOffset()), 3), u"<i>");

    form().show();
    waitForEvents(50);
    const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("validate-f6.png");
    ASSERT_TRUE(form().grab().toImage().save(shot));
    std::printf("checked document screenshot: %s\n", shot.toUtf8().constData());
}

TEST_F(ValidateCommandTest, AnEditSavedAndCheckedAgainGivesTheNewResults) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().ToolsValidateClick();
    ASSERT_TRUE(document->isChecked());
    const std::int32_t errorsBefore = engineCount(*document, 6000) + engineCount(*document, 6001);

    // Mend the misnesting and the missing alternative text, save, check again.
    EditDocument& text = *document->editDocument;
    std::u16string fixed = text.text();
    const std::size_t bad = fixed.find(u"</b></i>");
    ASSERT_NE(bad, std::u16string::npos);
    fixed.replace(bad, 8, u"</i></b>");
    fixed.replace(fixed.find(u"<img src=\"a.png\">"), 17, u"<img src=\"a.png\" alt=\"A\">");
    text.setText(fixed);
    ASSERT_TRUE(document->isModified());
    ASSERT_EQ(document->save(), 0);
    EXPECT_FALSE(document->isModified());
    EXPECT_NE(contentOf(QString::fromStdU16String(document->path.view().data()).toStdString()).find("alt=\"A\""),
              std::string::npos);

    form().ToolsValidateClick();
    EXPECT_LT(engineCount(*document, 6000) + engineCount(*document, 6001), errorsBefore);
    EXPECT_EQ(status().toStdString(), countsText(*document));
    // A clean result lists the one row that says so.
    EXPECT_EQ(form().ui->ResultsListView->count(), std::max(mainMessages(*document), 1));
}

TEST_F(ValidateCommandTest, BeginnerModeKeepsOnlyErrorsAndWarningsFromTheFirstCheckOfTheRun) {
    // The engine's configuration is loaded on first use, by the first check: that check must already use the
    // beginner's "errors and warnings only" validation type, not only the checks after it.
    prg->interfaceSettings->Flags3 |= 0x800;
    ASSERT_LT(prg->runtimeState->configurationHandle, 0);
    fileinfoclass* document = openChecked(
        "<!DOCTYPE html>\n<html><head><title>List</title></head><body>\n<ul><li>one\n<li>two\n</ul>\n"
        "<img src=\"a.png\">\n</body></html>\n");
    ASSERT_NE(document, nullptr);
    const auto rows = [this, document] {
        std::vector<std::string> texts;
        const ReportListView& list = *form().ui->ResultsListView;
        for (int row = 0; row < list.count(); ++row)
            texts.push_back(
                (list.itemText(row, 0) + ' ' + list.itemText(row, 1) + ' ' + list.itemText(row, 2)).toStdString());
        for (std::uint32_t i = 0; i < document->messages.inarray; ++i) {
            const msginfoclass* message = document->messages.getPointer(i);
            EXPECT_TRUE(message->type == ZOLENGINE_MESSAGE_ERROR || message->type == ZOLENGINE_MESSAGE_WARNING)
                << "type " << message->type << ": " << utf16ToUtf8(message->text.view());
        }
        return texts;
    };
    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE(check);
        form().ToolsValidateClick();
        ASSERT_TRUE(document->isChecked());
        EXPECT_EQ(rows(), std::vector<std::string>{"Warning 6 <img> lacks \"alt\" attribute"});
    }
}

TEST_F(ValidateCommandTest, ChecksOfAnUnchangedPageKeepNoEditorOfTheChecksBefore) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    // Each editor text (the page, its structure, the window's own) has one hidden editor widget. Checks run back
    // to back, with no idle call between them, as from a script: the structure of each check before is freed.
    const auto editors = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::count_if(widgets.begin(), widgets.end(),
                             [](const QWidget* w) { return qobject_cast<const QsciScintillaBase*>(w) != nullptr; });
    };
    form().ToolsValidateClick();
    ASSERT_TRUE(document->isChecked());
    const auto afterFirst = editors();
    for (int check = 2; check <= 4; ++check) {
        SCOPED_TRACE(check);
        form().ToolsValidateClick();
        ASSERT_TRUE(document->isChecked());
        EXPECT_EQ(editors(), afterFirst);
    }
}

TEST_F(ValidateCommandTest, TheStructurePageShowsTheStructureOfEachCheck) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    const std::u16string prompt = form().StructureDocument->text();
    // F6 and the idle call after it (which frees the structure text of the check before), then the Structure tab
    // (the check itself may have moved to the first error on the Main tab).
    const auto checkShows = [&](const char16_t* element) {
        SCOPED_TRACE(utf16ToUtf8(element));
        form().ToolsValidateClick();
        ASSERT_TRUE(document->isChecked());
        form().freePendingEditDocuments();
        for (EditView* view : {form().ui->LMDStructureEdit, form().ui->LMDStructureEdit2})
            ASSERT_NE(view->editDocument(), nullptr);  // never left on a freed structure text
        form().show();
        waitForEvents(20);
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->StructureSheet));
        EXPECT_FALSE(form().ui->StructureSplitter->isHidden());
        EXPECT_GT(form().ui->TagCountListView->count(), 0);
        for (EditView* view : {form().ui->LMDStructureEdit, form().ui->LMDStructureEdit2}) {
            const std::u16string shown = view->editDocument()->text();
            EXPECT_EQ(shown.find(prompt), std::u16string::npos);
            EXPECT_NE(shown.find(element), std::u16string::npos) << utf16ToUtf8(shown);
        }
    };
    checkShows(u"<img>");
    // The next check, made from the Main tab, sees a list in place of the image.
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
    EditDocument& text = *document->editDocument;
    std::u16string changed = text.text();
    changed.replace(changed.find(u"<p><img src=\"a.png\"></p>"), 24, u"<ul><li>a</li></ul>");
    text.setText(changed);
    checkShows(u"<ul>");
}

// A page nested past the engine's limit is refused unchecked: no tab of what was not gathered carries a clean
// page's tick, and each view says that the document was not checked; the same page nested less deep, checked
// clean, keeps its ticks.
TEST_F(ValidateCommandTest, APageRefusedUncheckedShowsNoCleanTabAndSaysItWasNotChecked) {
    const auto nested = [](int depth) {
        std::string page = "<!DOCTYPE html>\n<html><head><title>Deep</title></head><body>\n";
        for (int i = 0; i < depth; ++i) page += "<div>";
        page += "x";
        for (int i = 0; i < depth; ++i) page += "</div>";
        return page + "\n</body></html>\n";
    };
    const auto image = [this](QWidget* sheet) {
        return form().ui->ResultsPageControl->tabs()->tabImage(form().ui->ResultsPageControl->indexOf(sheet));
    };
    const auto treeText = [](const HtmlTreeView* tree) {
        return tree->topLevelItemCount() == 1 ? HtmlTreeView::itemMarkup(tree->topLevelItem(0)).toStdString()
                                              : std::string();
    };
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        fileinfoclass* document = nullptr;
        ASSERT_EQ(open(file(refused ? "deep.html" : "shallow.html", nested(refused ? 5100 : 20)), 0, &document), 0);
        ASSERT_NE(document, nullptr);
        form().ToolsValidateClick();
        ASSERT_TRUE(document->isChecked());
        ASSERT_EQ(document->resultNotGathered(), refused);
        // The checked page's tabs carry their own images (a tick, or the mark of a comment).
        for (QWidget* sheet : {form().ui->WarningsSheet, form().ui->GroupedSheet, form().ui->StylesSheet,
                               form().ui->AccessibilitySheet, form().ui->LinksSheet}) {
            SCOPED_TRACE(form().ui->ResultsPageControl->indexOf(sheet));
            const int shown = image(sheet);
            if (refused) EXPECT_EQ(shown, fileinfoclass::kImageMessage);
            else EXPECT_TRUE(shown == fileinfoclass::kImageNothing || shown == fileinfoclass::kImageComment) << shown;
        }
        EXPECT_EQ(image(form().ui->StructureSheet), refused ? fileinfoclass::kImageMessage : fileinfoclass::kImageNone);
        if (refused) {
            EXPECT_EQ(image(form().ui->ErrorsSheet), fileinfoclass::kImageError);
        }

        // Each view, filled as its tab is chosen.
        for (QWidget* sheet : {form().ui->WarningsSheet, form().ui->GroupedSheet, form().ui->StylesSheet,
                               form().ui->AccessibilitySheet, form().ui->StructureSheet})
            ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(sheet));
        const std::string notChecked = "the document was not checked.";
        const ReportListView& warnings = *form().ui->ResultsWarningsListView;
        ASSERT_EQ(warnings.count(), 1);
        EXPECT_EQ(warnings.itemText(0, 2).toStdString(),
                  refused ? "Messages were not gathered: " + notChecked : std::string("No warnings were found."));
        EXPECT_EQ(warnings.item(0).imageIndex, refused ? fileinfoclass::kImageMessage : fileinfoclass::kImageComment);
        for (const HtmlTreeView* tree : {form().ui->ResultsTreeViewNew, form().ui->StyleMessagesTreeView,
                                         form().ui->AccessibilityTreeView}) {
            const std::string text = treeText(tree);
            EXPECT_EQ(text.find("Messages were not gathered: " + notChecked) != std::string::npos, refused) << text;
        }
        for (EditView* view : {form().ui->LMDStructureEdit, form().ui->LMDStructureEdit2}) {
            const std::string shown = utf16ToUtf8(view->editDocument()->text());
            EXPECT_EQ(shown == "The structure was not gathered: " + notChecked, refused) << shown;
        }
        const ReportListView& elements = *form().ui->TagCountListView;
        ASSERT_GT(elements.count(), 0);
        EXPECT_EQ(elements.item(0).caption.toStdString() == "Elements were not counted: " + notChecked, refused);
    }
}

TEST_F(ValidateCommandTest, NothingIsCheckedBeforeStartUpOrOnABlankDocument) {
    prg->runtimeState->startupFinished = 0;
    fileinfoclass* document = openChecked(kFaultyPage);
    form().ToolsValidateClick();
    EXPECT_FALSE(document->isChecked());

    // One blank document: the user is asked whether to open one; two: told to choose another.
    prg->runtimeState->startupFinished = 1;
    fileinfoclass* blank = nullptr;
    ASSERT_EQ(open({}, 0, &blank), 0);
    blank->editDocument->setText(u"  \n\t\n");
    script.reply(kIdNo);
    EXPECT_EQ(form().ValidateIt(nullptr, nullptr, TZOLQEFormTestAccess::kValidateCurrent, -1), 1);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Empty Document");
    EXPECT_FALSE(blank->isChecked());

    EXPECT_THROW(form().ValidateIt(nullptr, nullptr, TZOLQEFormTestAccess::kValidateGiven, -1), Exception);
}

TEST_F(ValidateCommandTest, F6OnABlankDocumentSaysWhyNothingIsChecked) {
    fileinfoclass* blank = nullptr;
    ASSERT_EQ(open({}, 0, &blank), 0);
    form().buildValidateMenu();
    ASSERT_TRUE(showActive(form()));
    form().ui->LMDEdit1->setFocus();
    form().updateCommandStates();
    QAction* validate = form().ui->ValidateMenuItems[0];
    ASSERT_FALSE(validate->isEnabled());  // grey: nothing to check

    // The key still answers, with the question a single empty document gets.
    script.reply(kIdNo);
    QTest::keyClick(form().ui->LMDEdit1, Qt::Key_F6);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Open Document Now?");
    EXPECT_FALSE(blank->isChecked());

    // With text to check, F6 checks it through the enabled item.
    blank->editDocument->setText(u"<p>x</p>");
    form().updateCommandStates();
    ASSERT_TRUE(validate->isEnabled());
    QTest::keyClick(form().ui->LMDEdit1, Qt::Key_F6);
    EXPECT_TRUE(blank->isChecked());
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(ValidateAllTest, ChecksEveryCheckableDocumentAndSumsThemUpInTheSummary) {
    fileinfoclass* faulty = openChecked(kFaultyPage);
    fileinfoclass* clean = nullptr;
    ASSERT_EQ(open(file("clean.html",
                        "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Clean</title></head><body><p>ok</p>"
                        "</body></html>\n"),
                   0, &clean),
              0);
    fileinfoclass* notes = nullptr;
    ASSERT_EQ(open(file("notes.txt", "plain <b> text\n"), 0, &notes), 0);
    ASSERT_TRUE(faulty && clean && notes);
    ASSERT_FALSE(notes->isValidatable());
    ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, clean, nullptr, 0), 0);
    ASSERT_EQ(form().getCurrentFileInfo(), clean);

    // The summary, drawn for a look, with its box cleared.
    ModalReply reply;
    reply.result = kIdOk;
    reply.verificationChecked = false;
    const QDir folder(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER));
    reply.fill = [&folder](QDialog& dialog) {
        dialog.adjustSize();
        EXPECT_TRUE(dialog.grab().save(folder.filePath("validate-all-summary.png")));
    };
    script.reply(reply);
    form().ToolsValidateAllClick();

    EXPECT_TRUE(faulty->isChecked());
    EXPECT_TRUE(clean->isChecked());
    EXPECT_FALSE(notes->isChecked());
    EXPECT_EQ(form().getCurrentFileInfo(), clean);  // the current document stays current
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Validate All Results");
    EXPECT_EQ(shown.instruction, u"The 'validate all' results are...");
    EXPECT_EQ(shown.verificationText, u"Show these results");
    EXPECT_TRUE(shown.verificationChecked);
    const auto both = [&](std::uint32_t code) { return faulty->getInteger(code) + clean->getInteger(code); };
    const std::int32_t errors = both(fileinfoclass::kGetErrors);
    const std::int32_t warnings = both(fileinfoclass::kGetWarnings);
    ASSERT_GT(errors + warnings, 0);
    const auto documents = [](std::int32_t count) { return std::to_string(count) + (count == 1 ? " document" : " documents"); };
    const auto with = [](fileinfoclass* a, fileinfoclass* b, std::uint32_t code) {
        return (a->getInteger(code) > 0 ? 1 : 0) + (b->getInteger(code) > 0 ? 1 : 0);
    };
    EXPECT_EQ(utf16ToUtf8(shown.text),
              "2 documents validated\n1 document can't be validated\n" + documents(with(faulty, clean, 1)) +
                  " with errors\n" + documents(with(faulty, clean, 2)) + " with warnings\n" + std::to_string(errors) +
                  " total errors\n" + std::to_string(warnings) + " total warnings");
    std::printf("Validate All summary: %s\n", folder.filePath("validate-all-summary.png").toUtf8().constData());

    // The cleared box turned the summary off: the next run shows none, and the menu item flips it back on.
    EXPECT_FALSE(prg->interfaceSettings->Flags4 & 0x800000u);
    form().ToolsValidateAllClick();
    EXPECT_EQ(script.shown().size(), 1u);
    form().buildValidateMenu();
    ASSERT_NE(form().ui->ValidateMenuItems[4], nullptr);
    EXPECT_FALSE(form().ui->ValidateMenuItems[4]->isChecked());
    form().ui->ValidateMenuItems[4]->trigger();
    EXPECT_TRUE(prg->interfaceSettings->Flags4 & 0x800000u);
    EXPECT_TRUE(form().ui->ValidateMenuItems[4]->isChecked());
}

TEST_F(ValidateAllTest, TheValidateMenuHoldsTheFixedItemsOnce) {
    form().buildValidateMenu();
    form().buildValidateMenu();
    QMenu* menu = form().ui->ValidateBigBtn->menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    bool fixed = false;  // the validation-type items come first
    for (const QAction* item : menu->actions())
        if ((fixed = fixed || item->isSeparator()))
            items.push_back(item->isSeparator() ? "-" : (item->text() + '|' + item->shortcut().toString()).toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"-", "Validate &Current Document|F6",
                                              "Validate &All Open Documents|Alt+F6",
                                              "Validate with Batch &Wizard|Shift+F2",
                                              "Validate All with Batch Wi&zard|Alt+F2", "-",
                                              "Display 'Validate All' Results Message|",
                                              "&Validator Engine Options|"}));
}

TEST_F(ValidateAllTest, TheValidationTypeItemsFollowTheEngineListAndCheckWithTheirType) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);  // rebuilt, not added twice
    const std::int32_t configuration = prg->runtimeState->configurationHandle;
    ASSERT_GE(configuration, 0);
    const EngineEntryPoints& engine = engineEntryPoints();
    std::vector<std::string> expected{"Full|Alt+1|0|checked"};
    const std::int32_t count = engine.ZOLGetIntegerEZ(configuration, 4005);
    ASSERT_GT(count, 1);
    const bool javaScriptLint = engine.ZOLGetFlag(configuration, 1032, 0x10000) != 0;
    for (std::int32_t i = 1; i < count; ++i) {
        QString name = QString::fromUtf16(engine.ZOLGetString2W(configuration, 11000, i));
        if (name.isEmpty() || (!javaScriptLint && name == "JavaScript Lint messages only")) continue;
        name.replace("&", "&&");
        const QString key = i < 9 ? QStringLiteral("Alt+%1").arg(i + 1) : i == 9 ? QStringLiteral("Alt+0") : QString();
        expected.push_back((name + '|' + key + '|' + QString::number(i) + '|').toStdString());
    }
    if (engine.ZOLGetIntegerEZ(configuration, 4006) & 1) expected.push_back("&Link check only|Alt+L|-2|");
    std::vector<std::string> items;
    QAction* lastType = nullptr;
    for (QAction* item : form().ui->ValidateBigBtn->menu()->actions()) {
        if (item->isSeparator()) break;
        items.push_back((item->text() + '|' + item->shortcut().toString() + '|' + item->data().toString() + '|' +
                         (item->isChecked() ? "checked" : ""))
                            .toStdString());
        if (item->data().toInt() > 0) lastType = item;
    }
    EXPECT_EQ(items, expected);
    QMenu* menu = form().ui->ValidateBigBtn->menu();
    menu->adjustSize();
    const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("validate-menu.png");
    ASSERT_TRUE(menu->grab().save(shot));
    std::printf("Validate menu: %s\n", shot.toUtf8().constData());

    // An item checks the current document with its own type.
    ASSERT_NE(lastType, nullptr);
    lastType->trigger();
    EXPECT_TRUE(document->isChecked());
    EXPECT_EQ(document->getConfigIndex(), lastType->data().toInt());
}

TEST_F(ValidateAllTest, TheValidateButtonDropsDownItsMenuMadeForTheCurrentDocument) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    QMenu* menu = form().ui->ValidateBigBtn->menu();
    ASSERT_NE(menu, nullptr);
    auto* button = qobject_cast<QToolButton*>(form().ui->MainToolbarSPX->widgetForAction(form().ui->ValidateBigBtn));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);  // a click checks, the arrow drops the menu
    ASSERT_NE(button->defaultAction(), nullptr);
    EXPECT_EQ(button->defaultAction()->menu(), menu);  // the arrow drops the default action's menu

    const auto checkedType = [&] {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) break;
            if (item->isChecked()) return item->data().toInt();
        }
        return -100;
    };
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);
    ASSERT_EQ(checkedType(), 0);  // a document never checked: "Full"
    QAction* other = nullptr;
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->data().toInt() > 0) other = item;
    ASSERT_NE(other, nullptr);
    other->setChecked(true);  // marks left from another document
    const int otherType = other->data().toInt();
    const QPointer<QAction> stale = other;

    prg->runtimeState->startupFinished = 0;
    emit menu->aboutToShow();
    EXPECT_EQ(checkedType(), otherType);  // nothing before start-up has finished
    prg->runtimeState->startupFinished = 1;
    emit menu->aboutToShow();
    EXPECT_EQ(checkedType(), 0);
    EXPECT_TRUE(stale.isNull());  // the items were made again
}

/// An engine whose run of a job fails, or closes every document, from the n-th run on; the rest is the real one.
struct FaultyEngine {
    enum class Fault { Fail, CloseAll };
    static inline decltype(EngineEntryPoints::ZOLRunJob) realRun = nullptr;
    static inline int runs = 0;
    static inline int faultFrom = 0;
    static inline Fault fault = Fault::Fail;
    static std::int32_t run(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
        if (++runs >= faultFrom) {
            if (fault == Fault::Fail) return -10;  // a failure the engine reports itself: no error box of ours
            // The user closes them: on the main thread, which answers events while a check runs on a worker.
            const auto closeAll = [] {
                ZOLQEForm->CloseALLFiles(TZOLQEFormTestAccess::kCloseNoQuestions | TZOLQEFormTestAccess::kCloseNoPlaceholder);
            };
            if (QThread::currentThread() == qApp->thread())
                closeAll();
            else
                QMetaObject::invokeMethod(qApp, closeAll, Qt::BlockingQueuedConnection);
        }
        return realRun(owner, configuration, job, mode);
    }
    static void install(Fault kind, int from) {
        realRun = engineEntryPoints().ZOLRunJob;
        runs = 0;
        faultFrom = from;
        fault = kind;
        engineEntryPoints().ZOLRunJob = &run;
    }
    static void remove() { engineEntryPoints().ZOLRunJob = realRun; }
};

TEST_F(ValidateAllTest, AnEngineFailureMidWayLeavesTheOthersCheckedAndTellsOfTheProblem) {
    fileinfoclass* first = openChecked(kFaultyPage);
    fileinfoclass* second = nullptr;
    ASSERT_EQ(open(file("second.html", kFaultyPage), 0, &second), 0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(form().getCurrentFileInfo(), second);
    ModalReply ok;
    ok.result = kIdOk;
    script.reply(ok);
    FaultyEngine::install(FaultyEngine::Fault::Fail, 2);  // the first document checks, the current one fails
    form().ToolsValidateAllClick();
    FaultyEngine::remove();
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_EQ(form().getCurrentFileInfo(), second);
    EXPECT_EQ(form().ui->MessagesPanel->caption(), "A problem occurred.");
    ASSERT_EQ(script.shown().size(), 1u);  // the summary still comes, counting the document that failed
    EXPECT_EQ(script.shown()[0].text.substr(0, 22), u"2 documents validated\n");
}

TEST_F(ValidateAllTest, DocumentsClosedWhileItRunsAreSkipped) {
    fileinfoclass* first = openChecked(kFaultyPage);
    fileinfoclass* second = nullptr;
    ASSERT_EQ(open(file("second.html", kFaultyPage), 0, &second), 0);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, first, nullptr, 0), 0);
    prg->interfaceSettings->Flags4 |= 0x800000u;  // the summary counts what was checked
    ModalReply ok;
    ok.result = kIdOk;
    script.reply(ok);
    FaultyEngine::install(FaultyEngine::Fault::CloseAll, 1);  // the first check closes every document
    form().ToolsValidateAllClick();
    FaultyEngine::remove();
    EXPECT_EQ(form().getCurrentFileInfo(), nullptr);
    EXPECT_EQ(FaultyEngine::runs, 1);  // the closed second document was not checked
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text.substr(0, 22), u"0 documents validated\n");
}

/// An engine offering twelve validation types, one holding "&", one empty and the JavaScript Lint type while
/// that check is off; the other answers are the real engine's.
struct TwelveTypesEngine {
    static inline decltype(EngineEntryPoints::ZOLGetIntegerEZ) realInteger = nullptr;
    static inline decltype(EngineEntryPoints::ZOLGetString2W) realString = nullptr;
    static inline decltype(EngineEntryPoints::ZOLGetFlag) realFlag = nullptr;
    static std::int32_t integer(std::int32_t handle, std::int32_t id) {
        if (id == 4005) return 12;
        if (id == 4006) return 1;
        return realInteger(handle, id);
    }
    static const char16_t* string(std::int32_t handle, std::int32_t id, std::int32_t index) {
        if (id != 11000) return realString(handle, id, index);
        static std::u16string name;
        name = index == 1   ? u"Tags & Attributes"
               : index == 4 ? u"JavaScript Lint messages only"
               : index == 5 ? u""
                            : u"Type " + QString::number(index).toStdU16String();
        return name.c_str();
    }
    static std::int32_t flag(std::int32_t handle, std::int32_t id, std::uint32_t mask) {
        return id == 1032 ? 0 : realFlag(handle, id, mask);
    }
};

TEST_F(ValidateAllTest, TwelveEngineTypesGiveShortcutsUpToAlt0AndEscapedCaptions) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);  // the configuration is loaded
    EngineEntryPoints& engine = engineEntryPoints();
    TwelveTypesEngine::realInteger = engine.ZOLGetIntegerEZ;
    TwelveTypesEngine::realString = engine.ZOLGetString2W;
    TwelveTypesEngine::realFlag = engine.ZOLGetFlag;
    engine.ZOLGetIntegerEZ = &TwelveTypesEngine::integer;
    engine.ZOLGetString2W = &TwelveTypesEngine::string;
    engine.ZOLGetFlag = &TwelveTypesEngine::flag;
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);
    engine.ZOLGetIntegerEZ = TwelveTypesEngine::realInteger;
    engine.ZOLGetString2W = TwelveTypesEngine::realString;
    engine.ZOLGetFlag = TwelveTypesEngine::realFlag;

    std::vector<std::string> items;
    QAction* ampersand = nullptr;
    for (QAction* item : form().ui->ValidateBigBtn->menu()->actions()) {
        if (item->isSeparator()) break;
        items.push_back((item->text() + '|' + item->shortcut().toString() + '|' + item->data().toString()).toStdString());
        if (item->data().toInt() == 1) ampersand = item;
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Full|Alt+1|0", "Tags && Attributes|Alt+2|1", "Type 2|Alt+3|2",
                                               "Type 3|Alt+4|3", "Type 6|Alt+7|6", "Type 7|Alt+8|7", "Type 8|Alt+9|8",
                                               "Type 9|Alt+0|9", "Type 10||10", "Type 11||11",
                                               "&Link check only|Alt+L|-2"}));
    // The item's type comes from its data, not from its caption.
    ASSERT_NE(ampersand, nullptr);
    ampersand->trigger();
    EXPECT_TRUE(document->isChecked());
    EXPECT_EQ(document->getConfigIndex(), 1);
}

}  // namespace

TEST_F(ValidateCommandTest, ScreenshotsOfACheckedDocumentWithTheTipsWindowAndOfANotice) {
    fileinfoclass* document = openChecked(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().show();
    form().ToolsValidateClick();
    ASSERT_TRUE(document->isChecked());
    ASSERT_TRUE(form().ShowLineColours);  // the results window shows, so the message lines are coloured
    waitForEvents(50);
    for (std::int32_t line = 0; line < document->editDocument->lineCount(); ++line) {
        if (document->getLineClass(line) != 0) {
            EXPECT_EQ(document->editDocument->lineClass(line), document->getLineClass(line)) << line;
        }
    }

    prg->interfaceSettings->TipCurrentIndex = -1;
    showTipsWindow(kTipsForced);
    TKXTipForm* tips = startupTipsForm();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->windowTitle(), "Tip #1 of 33") << "no maker host in tests: the web site tip is left out";
    waitForEvents(50);

    // The window with the tips window drawn where it stands over it.
    QImage shot = form().grab().toImage();
    {
        QPainter painter(&shot);
        const QPoint at = tips->frameGeometry().topLeft() - form().frameGeometry().topLeft();
        painter.drawImage(at, tips->grab().toImage());
    }
    const QDir folder(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER));
    ASSERT_TRUE(shot.save(folder.filePath("checked-with-tips.png")));

    // A notice dialog as it is built for the screen (the reply layer renders it instead of showing it).
    ModalReply capture;
    capture.result = kIdOk;
    capture.fill = [&folder](QDialog& dialog) {
        dialog.adjustSize();
        EXPECT_TRUE(dialog.grab().save(folder.filePath("notice.png")));
    };
    script.reply(capture);
    form().showNoticeByCode(TZOLQEFormTestAccess::kNoticeTidyMissing);
    std::printf("screenshots: %s/checked-with-tips.png, notice.png\n", folder.absolutePath().toUtf8().constData());
}
