// tkxtipform_test.cpp - tests of the tips window: paging through the start-up tips with wrap-around, what closing
// stores, one-time tips and their flag bits, modal tips through the modal-reply layer, and stored places.
#include "editor/tkxtipform.h"

#include "core/char16.h"
#include "editor/tkxlisteditorform.h"
#include "core/strstoreexw.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/taskdialog.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/programtest.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

class TipsTest : public ProgramTest {
protected:
    const MakerHostGuard host{u"maker.example"};  // all 34 start-up tips, the web site's among them

    void SetUp() override {
        ProgramTest::SetUp();
        start();
        TipFormPosition().setString(u"");
    }
    void TearDown() override {
        delete openOneTimeTip();
        ProgramTest::TearDown();
    }
    /// A start-up tips window at stored index, set up as the launcher does.
    std::unique_ptr<TKXTipForm> startupForm(std::int32_t index) {
        auto form = std::make_unique<TKXTipForm>(nullptr);
        form->tips = startupTips();
        form->currentIndex = index;
        form->SetupTips();
        return form;
    }
    ModalReplyScript script;
};

}  // namespace

TEST_F(TipsTest, StartUpTipsPageWithWrapAroundFromTheTipAfterTheStoredOne) {
    struct Case {
        std::int32_t stored;
        const char* caption;
    };
    // A first start (-1) shows tip 1; 40 is brought to 33 and steps round to tip 1; a stray negative starts over.
    const Case cases[] = {{-1, "Tip #1 of 34"}, {0, "Tip #2 of 34"}, {32, "Tip #34 of 34"},
                          {33, "Tip #1 of 34"}, {40, "Tip #1 of 34"}, {-9, "Tip #1 of 34"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(startupForm(c.stored)->windowTitle(), c.caption);
    }
    auto form = startupForm(-1);
    form->PreviousTipButtonClick();
    EXPECT_EQ(form->windowTitle(), "Tip #34 of 34");
    form->NextTipButtonClick();
    EXPECT_EQ(form->windowTitle(), "Tip #1 of 34");
    EXPECT_TRUE(form->PreviousTipButton->isVisibleTo(form.get()));
    EXPECT_EQ(form->NotAgainCheckBox->text(), "&Show tips at startup");
    EXPECT_TRUE(form->NotAgainCheckBox->isChecked());
    // Every tip shows below an empty first line, in plain text.
    EXPECT_TRUE(form->TipTextBox->toPlainText().startsWith(
        "\nDocument tabs can be re-ordered. Just drag and drop them with the mouse.\n\nDocument tabs"));
    form->showTipAt(3);
    EXPECT_TRUE(form->TipTextBox->toPlainText().contains("in a \"table\" start tag will move"));
}

TEST_F(TipsTest, ClosingStoresTheIndexAndTheStartUpChoice) {
    interfaceclass& settings = *prg->interfaceSettings;
    settings.TipCurrentIndex = -1;
    auto form = startupForm(settings.TipCurrentIndex);
    form->NextTipButtonClick();  // tip 2
    form->OKBtnClick();
    EXPECT_EQ(settings.TipCurrentIndex, 1);
    EXPECT_TRUE(settings.TipFlags & interfaceclass::kTipStartupTips);
    EXPECT_FALSE(TipFormPosition().isEmpty());  // the place is kept too
    // The next start shows the tip after it; unticking the box switches the start-up tips off.
    form = startupForm(settings.TipCurrentIndex);
    EXPECT_EQ(form->windowTitle(), "Tip #3 of 34");
    form->NotAgainCheckBox->setChecked(false);
    form.reset();
    EXPECT_FALSE(settings.TipFlags & interfaceclass::kTipStartupTips);
    EXPECT_EQ(settings.TipCurrentIndex, 2);
}

// Tips, like questions, carry a dialog's title bar: a close button, no minimise or maximise (a tip put out of sight
// is easy to lose). The tips window stays on top and takes the focus.
TEST_F(TipsTest, TheTipsWindowIsADialogOnTopWithOnlyACloseButtonThatTakesTheFocus) {
    TKXTipForm form(nullptr);
    TaskDialogModel model;
    model.caption = u"Question";
    TaskDialog question(model);
    MessageBoxDialog box(nullptr, u"Text", u"Caption", kMbButtonsYesNo);
    for (QWidget* window : std::initializer_list<QWidget*>{&form, &question, &box}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(form.windowTitle(), "Tip");
    EXPECT_EQ(form.NotAgainCheckBox->text(), "&Do not show this again");
}

// A modal window of the program opened while the tips are open comes above them: the tips are not kept on top of
// it, where they would cover its buttons, and are again once it has closed.
TEST_F(TipsTest, TheTipsAreNotKeptAboveAModalWindowOfTheProgram) {
    auto form = startupForm(0);
    form->showAndFocus();
    ASSERT_NE(form->windowHandle(), nullptr);
    const auto onTop = [&form] {
        const bool widget = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        EXPECT_EQ(form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), widget);
        return widget;
    };
    EXPECT_TRUE(onTop());

    TKXListEditorForm editor(nullptr);
    editor.setWindowModality(Qt::ApplicationModal);  // as a modal run shows it
    editor.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &editor);
    EXPECT_FALSE(onTop());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isMinimized());

    editor.hide();
    EXPECT_TRUE(onTop());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(TipsTest, OneTimeTipsFollowTheirBitAndTheEndOfStartUp) {
    std::uint32_t flags = 0x3FFFFFFF;
    const char16_t* note = u"A <b>note</b> & more";
    EXPECT_EQ(showTip(nullptr, note, &flags, 0x80, 0), 0);  // start-up has not finished
    EXPECT_EQ(showTip(nullptr, note, nullptr, 0x80, kShowTipAlways), 0);  // no flag word: nothing
    prg->runtimeState->startupFinished = 1;
    ASSERT_EQ(showTip(nullptr, note, &flags, 0x80, 0), 1);
    TKXTipForm* open = openOneTimeTip();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());  // modeless without an owner
    EXPECT_EQ(open->TipTextBox->toPlainText(), "\nA <b>note</b> & more");
    EXPECT_FALSE(open->NextTipButton->isVisibleTo(open));
    // The next tip replaces it; ticking the box and closing clears the bit.
    ASSERT_EQ(showTip(nullptr, u"second", &flags, 0x80, 0), 1);
    ASSERT_NE(openOneTimeTip(), nullptr);
    openOneTimeTip()->NotAgainCheckBox->setChecked(true);
    openOneTimeTip()->OKBtnClick();
    EXPECT_EQ(flags & 0x80, 0u);
    EXPECT_EQ(showTip(nullptr, note, &flags, 0x80, 0), 0);  // its bit is clear now
    EXPECT_EQ(showTip(nullptr, note, &flags, 0x80, kShowTipAlways), 1);
    openOneTimeTip()->OKBtnClick();  // closed without the tick: the bit is set again
    EXPECT_EQ(flags & 0x80, 0x80u);
}

TEST_F(TipsTest, AMenuPathIsNeverBrokenAcrossLines) {
    prg->runtimeState->startupFinished = 1;
    std::uint32_t flags = 0x80;
    const std::u16string tip = u"To toggle this mode, please choose 'Options->Beginner Mode'. See the 'Getting Started' "
                               u"documentation (Help->Getting Started) for more information.";
    ASSERT_EQ(showTip(nullptr, tip.c_str(), &flags, 0x80, kShowTipAlways), 1);
    TKXTipForm* open = openOneTimeTip();
    ASSERT_NE(open, nullptr);
    // The raw text: toPlainText() turns no-break spaces back into blanks.
    const QString shown = open->TipTextBox->document()->toRawText();
    // Joined for display only: the words read the same.
    EXPECT_TRUE(shown.contains(QStringLiteral("(Help-\u2060>Getting\u00A0Started)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("'Options-\u2060>Beginner\u00A0Mode'"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("See the 'Getting Started' documentation")));
    // Whatever the box's width, the path stays on one line.
    const int at = static_cast<int>(shown.indexOf(QStringLiteral("(Help")));
    for (int width = 300; width <= 700; width += 8) {
        SCOPED_TRACE(width);
        open->TipTextBox->setFixedWidth(width);
        waitForEvents(5);
        const QTextBlock block = open->TipTextBox->document()->findBlock(at);
        ASSERT_TRUE(block.isValid());
        (void)open->TipTextBox->document()->documentLayout()->blockBoundingRect(block);  // lays the block out
        const QTextLayout* layout = block.layout();
        ASSERT_NE(layout, nullptr);
        ASSERT_GT(layout->lineCount(), 1);
        const int inBlock = at - block.position();
        const QTextLine first = layout->lineForTextPosition(inBlock);
        ASSERT_TRUE(first.isValid());
        EXPECT_EQ(first.lineNumber(), layout->lineForTextPosition(inBlock + 23).lineNumber());
    }
    open->OKBtnClick();
}

TEST_F(TipsTest, AnOwnedTipIsModalThroughTheReplyLayerAndFreedAfterwards) {
    prg->runtimeState->startupFinished = 1;
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    std::uint32_t flags = 0x3FFFFFFF;
    ModalReply tick;
    tick.result = 1;
    tick.fill = [](QDialog& dialog) { static_cast<TKXTipForm&>(dialog).NotAgainCheckBox->setChecked(true); };
    script.reply(tick);
    EXPECT_EQ(showTip(&owner, u"Dates are set.", &flags, 0x8, 0), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::Form);
    EXPECT_EQ(script.shown()[0].text, u"Dates are set.");
    EXPECT_EQ(openOneTimeTip(), nullptr);
    EXPECT_EQ(flags & 0x8, 0u);
}

TEST_F(TipsTest, StoredPlacesOffEveryScreenComeBackOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char16_t* stored : {u"1,6,-30000,-30000,492,300,0,96,", u"1,6,90000,90000,492,300,0,96,",
                                   u"1,6,10,10,-5,-5,0,96,", u"not,a,place", u""}) {
        SCOPED_TRACE(std::u16string(stored).size());
        TipFormPosition().setString(stored);
        TKXTipForm form(nullptr);
        EXPECT_TRUE(screen.intersects(form.geometry()));
        EXPECT_GT(form.width(), 0);
    }
}

TEST(StartupTips, ThereAre34TipsThatNameNoOtherProductAndTheWebSiteTipFollowsTheHost) {
    // Without the maker's host no tip names an address; with one the last tip names its home page.
    for (const char16_t* host : {u"", u"maker.example"}) {
        SCOPED_TRACE(utf16ToUtf8(host));
        const MakerHostGuard guard(host);
        int count = 0;
        std::u16string last;
        for (const char16_t* const* tip = startupTips(); *tip && **tip; ++tip) {
            const std::u16string text(*tip);
            EXPECT_EQ(text.find(u"W3C"), std::u16string::npos) << count;
            EXPECT_EQ(text.find(u"sgmls"), std::u16string::npos) << count;
            if (!*host) {
                EXPECT_EQ(text.find(u"https://"), std::u16string::npos) << count;
            }
            last = text;
            ++count;
        }
        EXPECT_EQ(count, *host ? 34 : 33);
        if (*host) {
            EXPECT_NE(last.find(u" https://maker.example/zolvane/?source=Zolvane "), std::u16string::npos);
        }
    }
}
