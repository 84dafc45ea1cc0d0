// twizardpropertiesform_test.cpp - the target properties dialog: tabs by target type, loose and exact
// comparisons, POST data and the "(default)" lists, the limit-to question, depth and age fields, a new target's
// dialog, and screenshots for a URL, a folder and a file.
#include "batch/twizardpropertiesform.h"
#include "batch/twizardpropertiesform_p.h"

#include "batch/batchwiztargetclass.h"
#include "batch/tbatchwizardform.h"
#include "document/fileinfoextraclass.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using T = BatchWizTargetClass;

// Fixture for the target properties dialog. Each test gets its own window, and `dialog` is a
// borrowed pointer to the form that wizardPropertiesForm gives for that window, so it must not be
// used once the window is gone. Targets go into the list that TBatchWizardForm::targetList()
// returns. Replies to message boxes and modal dialogs are queued in `script` before the call that
// opens them.
class PropertiesTest : public ProgramTest {
protected:
    // The window is built only after the base set-up and start() have run, and TearDown undoes
    // this in the reverse order.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        window = std::make_unique<TBatchWizardForm>();
        dialog = &wizardPropertiesForm(window.get());
    }
    void TearDown() override {
        window.reset();  // the dialog goes with its owner
        ProgramTest::TearDown();
    }
    BatchTargetList& list() { return *TBatchWizardForm::targetList(); }
    // The expectation does not end the test, and `added` starts as null, so a refused target shows
    // up here as a wrong result code before a caller uses the pointer.
    T* add(const char16_t* text, std::uint16_t type) {
        T* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, &list(), text, type, &added), kAddAdded);
        return added;
    }
    /// A URL target with every request field set and following links.
    T* urlTarget() {
        T* t = add(u"https://example.org/docs/a.htm", T::kCreateUrl);
        t->setString(u"Agent/1", T::kStringAgent);
        t->setString(u"en", T::kStringAcceptLanguage);
        t->setString(u"bob", T::kStringUserName);
        t->setString(u"Secret", T::kStringPassword);
        t->setValue(nullptr, 1, T::kValueCredentialsFlag);
        // The request owns its POST data. A null pointer means no POST at all, which is different
        // from an empty string, as PostDataAndDefaultLists checks.
        t->request->postData = std::make_unique<StrStoreW>(u"a=1");
        t->changeFlag(T::kFollowLinks, true, 1);
        return t;
    }
    TWizardPropertiesForm::Ui& ui() { return dialog->controls(); }
    // Loads the controls from the target by calling FormShow directly, without running the dialog
    // modally. Tests call it again before each case, so that text left by the case before is
    // replaced by what the target now holds.
    void show(T* t) {
        dialog->target = t;
        dialog->FormShow();
    }

    ModalReplyScript script;
    std::unique_ptr<TBatchWizardForm> window;
    TWizardPropertiesForm* dialog = nullptr;
};

// Shows one target of each type in the same dialog and checks which tabs it offers. The General
// and Follow Links tabs are expected for all three types and the File tab for none of them.
TEST_F(PropertiesTest, TabsFollowTheTargetTypeAndThePasswordIsMasked) {
    struct TabCase {
        const char16_t* text;
        std::uint16_t type;
        bool folder, url, age;
        const char* shot;
    };
    // The flags are the tabs that depend on the type: a folder has the Folder and Age tabs, a URL
    // has the URL tab, and a file has none of these.
    const TabCase cases[] = {{u"https://example.org/docs/a.htm", T::kCreateUrl, false, true, false, "url"},
                             {u"/home/user/site", T::kCreateFolder, true, false, true, "folder"},
                             {u"/home/user/site/index.html", T::kCreateFile, false, false, false, "file"}};
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.shot);
        // urlTarget() adds the same address as the first row's text, so the window title check
        // below holds for it too.
        T* t = c.type == T::kCreateUrl ? urlTarget() : add(c.text, c.type);
        if (c.type == T::kCreateFolder) t->daysLimit = 0.5;
        show(t);
        EXPECT_TRUE(dialog->pageShown(TWizardPropertiesForm::kPageGeneral));
        EXPECT_FALSE(dialog->pageShown(TWizardPropertiesForm::kPageFile));
        EXPECT_EQ(dialog->pageShown(TWizardPropertiesForm::kPageFolder), c.folder);
        EXPECT_EQ(dialog->pageShown(TWizardPropertiesForm::kPageUrl), c.url);
        EXPECT_TRUE(dialog->pageShown(TWizardPropertiesForm::kPageFollowLinks));
        EXPECT_EQ(dialog->pageShown(TWizardPropertiesForm::kPageAge), c.age);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Target Properties for ") + toQString(c.text));
        dialog->show();
        // The screenshot shows the tab special to the type. A file has none, so its picture is of
        // the General tab.
        const int page = c.url ? TWizardPropertiesForm::kPageUrl
                               : (c.folder ? TWizardPropertiesForm::kPageFolder : TWizardPropertiesForm::kPageGeneral);
        ui().WizardPropertiesPageControl->setCurrentIndex(page);
        // Lets the event loop run so that the newly chosen tab is laid out and painted before
        // grab() takes the picture.
        waitForEvents(30);
        const QString path = shots.filePath(QStringLiteral("targetproperties-%1.png").arg(QLatin1String(c.shot)));
        ASSERT_TRUE(dialog->grab().save(path));
        std::printf("properties screenshot: %s\n", path.toUtf8().constData());
        dialog->hide();
    }
    // By now the dialog has last shown the file target, yet the field is still expected to hold
    // the password of the first case: showing a folder or a file leaves the URL fields as they
    // were.
    EXPECT_EQ(ui().PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui().PasswordEdit->text(), QStringLiteral("Secret"));
    EXPECT_FALSE(dialog->windowTitle().contains(QStringLiteral("Secret")));
    EXPECT_FALSE(ui().PasswordEdit->toolTip().contains(QStringLiteral("Secret")));
}

// The button images come in two sizes, chosen by the screen's DPI. The middle two cases stand on
// either side of the switch: 167 still gives 16 pixels and 168, which is 175% of 96, gives 32.
TEST_F(PropertiesTest, TheEditButtonsShowImagesOfTheListForTheScreen) {
    struct DpiCase {
        int dpi;
        int size;
    };
    for (const DpiCase c : {DpiCase{96, 16}, DpiCase{167, 16}, DpiCase{168, 32}, DpiCase{192, 32}}) {
        SCOPED_TRACE(c.dpi);
        dialog->takeImagesForDpi(c.dpi);
        ASSERT_NE(dialog->images(), nullptr);
        EXPECT_EQ(dialog->images()->size(), QSize(c.size, c.size));
        for (QToolButton* button : {ui().PostDataEditButton, ui().MIMETypesEditButton}) {
            EXPECT_FALSE(button->icon().isNull());
            EXPECT_EQ(button->iconSize(), QSize(c.size, c.size));
            // value(0) returns an invalid QSize for an icon with no sizes, so such an icon fails
            // the comparison instead of reading past an empty list.
            EXPECT_EQ(button->icon().availableSizes().value(0), QSize(c.size, c.size));
        }
    }
    // The last case left the 32 pixel images in place, so asking for 32 needs no scaling and the
    // pictures can be compared pixel for pixel. This also proves that each button took its own
    // image from the list and not the other's.
    EXPECT_EQ(ui().PostDataEditButton->icon().pixmap(32).toImage(),
              dialog->images()->pixmap(TWizardPropertiesForm::kImageEdit).toImage());
    EXPECT_EQ(ui().MIMETypesEditButton->icon().pixmap(32).toImage(),
              dialog->images()->pixmap(TWizardPropertiesForm::kImageEditList).toImage());
}

// Most fields are compared without regard to letter case, so retyping them in capitals is no
// change. The target and the POST data are compared exactly, because case can matter to a server
// there.
TEST_F(PropertiesTest, LetterCaseAloneChangesOnlyTheTargetAndThePostData) {
    struct CompareCase {
        const char* control;
        const char* typed;
        bool changed;
    };
    // One target serves all the rows, so their order counts. The rows that change nothing come
    // first, and the later ones store new values. The last row shows that a loosely compared field
    // still notices a real difference: "Agent/1" against "Agent/2".
    const CompareCase cases[] = {
        {"AgentEdit", "AGENT/1", false},     {"LangEdit", "EN", false},
        {"UsernameEdit", "BOB", false},      {"PasswordEdit", "SECRET", false},
        {"LimitToEdit", "HTTPS://EXAMPLE.ORG/DOCS/", false},
        {"ExtensionsEdit", "(DEFAULT)", false},
        {"TargetEdit", "https://EXAMPLE.org/docs/a.htm", true},
        {"PostDataEdit", "A=1", true},
        {"AgentEdit", "Agent/2", true},
    };
    T* t = urlTarget();
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.control);
        show(t);
        dialog->findChild<QLineEdit*>(QLatin1String(c.control))->setText(QString::fromUtf8(c.typed));
        dialog->storeProperties();
        EXPECT_EQ(dialog->propertiesChanged != 0, c.changed);
    }
    EXPECT_EQ(t->text.view(), u"https://EXAMPLE.org/docs/a.htm");
    EXPECT_EQ(t->request->postData->view(), u"A=1");
    StrStoreW agent;
    EXPECT_EQ(t->getStringAux(agent, T::kAuxAgent).view(), u"Agent/2");
}

// Follows the POST data through its states: empty text gives an empty body, "(none)" removes the
// object, and a null object is shown as "(none)" again. The extensions work alike, with
// "(default)" standing for a null pointer.
TEST_F(PropertiesTest, PostDataAndDefaultLists) {
    T* t = urlTarget();
    T* other = add(u"https://example.org/other.htm", T::kCreateUrl);
    // The pool entry is made for the other target first, so that storing the same text through the
    // dialog has an existing entry to find.
    other->followExtensions = followExtensionStrings().find(u"htm,php");

    show(t);
    ui().PostDataEdit->setText(QString());
    ui().ExtensionsEdit->setText(QStringLiteral("htm,php"));
    dialog->storeProperties();
    ASSERT_TRUE(t->request->postData);
    EXPECT_TRUE(t->request->postData->isEmpty());       // an empty POST body, still a POST
    EXPECT_EQ(t->followExtensions, other->followExtensions);  // one pool entry shared

    show(t);
    ui().PostDataEdit->setText(QStringLiteral("(none)"));
    ui().ExtensionsEdit->setText(QStringLiteral("(default)"));
    dialog->storeProperties();
    EXPECT_FALSE(t->request->postData);
    EXPECT_EQ(t->followExtensions, nullptr);
    show(t);
    EXPECT_EQ(ui().PostDataEdit->text(), QStringLiteral("(none)"));
    EXPECT_EQ(ui().ExtensionsEdit->text(), QStringLiteral("(default)"));

    // Long POST data passes through the dialog whole: showing and OK change nothing.
    std::u16string pairs;
    // Nine characters repeated 10000 times make 90000, well over the 32767 that a QLineEdit
    // accepts by default, so a field left at that limit would cut the text. The broken "%2" and
    // the empty names would reveal any decoding and encoding on the way.
    for (int i = 0; i < 10000; ++i) pairs += u"k=v%2&==&";
    t->request->postData = std::make_unique<StrStoreW>(pairs.c_str());
    show(t);
    dialog->storeProperties();
    EXPECT_EQ(dialog->propertiesChanged, 0);
    EXPECT_EQ(t->request->postData->view(), pairs);
}

// OK asks for confirmation only when the limit would leave out the target itself. A limit that is
// the start of the target's address, in whatever letter case, raises no question.
TEST_F(PropertiesTest, LimitToQuestion) {
    T* t = urlTarget();
    struct LimitCase {
        const char* limit;
        bool asks;
    };
    const LimitCase cases[] = {{"https://example.org/docs/a.htm/", false},  // equal but for the trailing "/"
                               {"HTTPS://EXAMPLE.ORG/", false},
                               {"https://other.org/", true}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.limit);
        show(t);
        ui().LimitToEdit->setText(QString::fromUtf8(c.limit));
        // The script keeps every box shown so far, so each case compares the count before and
        // after its own click.
        const std::size_t before = script.shown().size();
        // The reply has to be queued before the click, because the box is modal and takes its
        // answer while OKBtnClick is still running. Here 7 answers No, and 6 further down answers
        // Yes.
        if (c.asks) script.reply(7);
        const bool stored = dialog->OKBtnClick();
        EXPECT_EQ(script.shown().size() - before, c.asks ? 1u : 0u);
        EXPECT_EQ(stored, !c.asks);
    }
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Continue?");
    EXPECT_EQ(dialog->activePage(), TWizardPropertiesForm::kPageFollowLinks);
    // The value is the one stored by the second case, the last OK that went through.
    EXPECT_EQ(t->limitTo->view(), u"HTTPS://EXAMPLE.ORG/");  // "No" stored nothing
    script.reply(6);
    EXPECT_TRUE(dialog->OKBtnClick());
    EXPECT_EQ(t->limitTo->view(), u"https://other.org/");
}

TEST_F(PropertiesTest, FollowLinksDepthAndAge) {
    T* folder = add(u"/home/user/site", T::kCreateFolder);
    // The flags are a request for the next showing only: FormShow opens the Follow Links tab,
    // ticks the box and then clears them to 0, so a later showing is not affected.
    dialog->showFlags = TWizardPropertiesForm::kShowFollowLinksPage | TWizardPropertiesForm::kShowCheckFollowLinks;
    show(folder);
    EXPECT_EQ(dialog->activePage(), TWizardPropertiesForm::kPageFollowLinks);
    EXPECT_TRUE(ui().FollowLinksCheckBox->isChecked());
    EXPECT_TRUE(ui().DepthEdit->isEnabled());
    EXPECT_FALSE(ui().LimitToEdit->text().isEmpty());  // the base path
    EXPECT_EQ(dialog->showFlags, 0u);
    dialog->storeProperties();
    EXPECT_TRUE(folder->flags & T::kFollowLinks);

    struct FieldCase {
        const char* depth;
        std::int32_t depthAfter;
        const char* days;
        double daysAfter;
    };
    // The same folder is used for every row, so a depth that cannot be read keeps the value of the
    // row before: "abc" and the overflowing "99999999999" both leave 7. Any negative depth becomes
    // -1. A days field that cannot be read becomes 0 instead, which covers "1e999", "inf" and the
    // comma in "12,5", while -2 is kept.
    const FieldCase cases[] = {{"-5", -1, "0.5", 0.5},        {"7", 7, ".021", 0.021},
                               {"abc", 7, "abc", 0},          {"99999999999", 7, "-2", -2},
                               {" 3 ", 3, "1e999", 0},        {"+2", 2, "inf", 0},
                               {"2147483647", 2147483647, "12,5", 0}};
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.depth);
        show(folder);
        ui().DepthEdit->setText(QString::fromUtf8(c.depth));
        ui().DaysLimitEdit->setText(QString::fromUtf8(c.days));
        dialog->storeProperties();
        EXPECT_EQ(folder->depthLimit, c.depthAfter);
        EXPECT_EQ(folder->daysLimit, c.daysAfter);
    }
    // The note's fractions are written and read back exactly, with "." whatever the locale.
    for (const double days : {0.01, 0.021, 0.042, 0.083, 0.167, 0.333, 0.5, 1e-7, 36500.0}) {
        // The tiny 1e-7 guards against writing a fixed, small number of decimals: with six it
        // would come back as 0.
        EXPECT_EQ(readDaysLimit(daysLimitText(days)), days);
        EXPECT_EQ(daysLimitText(days).find(u','), std::u16string::npos);
    }
}

TEST_F(PropertiesTest, NewTargetDialogCancelledOrRenamedOntoAnother) {
    // Added without kAddShowProperties, so no question is asked and no reply is queued for it.
    add(u"https://example.org/a.htm", T::kCreateUrl);
    // Each new target is first asked about: "Yes" goes on to the dialog (with links followed); "No" would take
    // the target as it is.
    script.reply(kIdYes);
    // Each add with kAddShowProperties uses two replies in this order: one for the question and
    // one for the dialog. Rejecting the dialog takes the new target back out, so `added` stays
    // null and the list keeps its single entry.
    script.reply(QDialog::Rejected);
    T* added = nullptr;
    EXPECT_EQ(addTargetToList(nullptr, &list(), u"https://example.org/b.htm", T::kCreateUrl | kAddShowProperties,
                              &added),
              kAddCancelled);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(list().inarray, 1u);

    // OK after renaming the new target onto an existing one: it is a duplicate, not a second entry.
    ModalReply rename;
    rename.result = QDialog::Accepted;
    // The fill works on the open dialog before the Accepted result is given, and does the part of
    // OK itself: it types the address and stores it. The duplicate check must therefore look at
    // the address as it is after the dialog, not as it was passed in.
    rename.fill = [](QDialog& shown) {
        auto& form = static_cast<TWizardPropertiesForm&>(shown);
        form.controls().TargetEdit->setText(QStringLiteral("https://example.org/a.htm"));
        form.storeProperties();
    };
    script.reply(kIdYes);
    script.reply(std::move(rename));
    EXPECT_EQ(addTargetToList(nullptr, &list(), u"https://example.org/c.htm", T::kCreateUrl | kAddShowProperties),
              kAddDuplicate);
    script.reply(kIdYes);
    script.reply(QDialog::Accepted);
    EXPECT_EQ(addTargetToList(nullptr, &list(), u"https://example.org/d.htm", T::kCreateUrl | kAddShowProperties),
              kAddAdded);
    // The two entries are a.htm and d.htm; b.htm was cancelled and c.htm turned into a duplicate.
    EXPECT_EQ(list().inarray, 2u);
    // An empty queue proves that all three questions and all three dialogs were really opened.
    EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace
