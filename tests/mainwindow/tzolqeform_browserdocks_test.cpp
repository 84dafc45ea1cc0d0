// tzolqeform_browserdocks_test.cpp - the main page control with the browser pane against the synchronous fake
// control: the page changes (page, show bit, mode and dock), a change refused while another runs, the options
// menu's bits, path mapping, the quick docks, the closed floating pane, find and print.
#include "tests/mainwindow/documentwindowtest.h"

#include "batch/tbatchwizardform.h"
#include "document/browsercopy.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/browser/browserfinddialog.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/fakebrowser.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>

namespace {

// The sheets of the main page control, as table rows name them; sheet() turns each into its
// widget. Editor, Vert and Horz take the editors' panel when they become active, while Preview and
// Browser each have a dock that takes the browser pane.
enum class Page { Editor, Preview, Browser, Vert, Horz };
// The places the pane can be found in, as site() reports them. Other covers any dock site() does
// not recognise, so an unexpected place fails a comparison by name. The order must stay the same
// as that of the strings in name().
enum class Site { Right, Bottom, Left, Float, PreviewDock, BrowserDock, Other };

// Indexes the table by the enumerator's value, so Site::Float, which is 3, gives "Float"; a new
// Site needs its string at the same position. The tests compare these strings rather than the
// enumerators so that a failure prints words instead of numbers.
const char* name(Site site) {
    static const char* const names[] = {"Right", "Bottom", "Left", "Float", "PreviewDock", "BrowserDock", "Other"};
    return names[static_cast<int>(site)];
}

// Gives each test a form with one HTML document open, the browser switched off and in browse mode,
// and a clock the fixture drives. No control exists at that point: the form makes one through the
// factory when it first needs it, and `browser` stays null until then.
class BrowserDocksTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The raw pointer has to be taken before the return, because ownership leaves with the
        // unique_ptr. From then on the fixture only borrows the control, and the pointer is good
        // only while the form keeps it. The factory that was in place is kept for TearDown.
        previousFactory_ = setBrowserControlFactory([this] {
            auto control = std::make_unique<FakeBrowser>();
            browser = control.get();
            return control;
        });
        // With this at 0 the page changes and option clicks leave the browser's state alone, as
        // HandlersDoNothingBeforeStartupHasFinished shows, so the other tests need it set.
        prg->runtimeState->startupFinished = 1;
        // Known starting bits: browse mode, browser off, no validation on load and no path
        // mapping. Tests that count navigations or compare whole bit patterns start from here.
        settings().Flags2V45 &= ~(interfaceclass::kFlags2V45BrowserAutoValidate |
                                  interfaceclass::kFlags2V45BrowserPreviewMode);
        settings().Flags40 &= ~interfaceclass::kFlags40WebBrowser;
        settings().Flags5 &= ~(interfaceclass::kFlags5PathMapping | interfaceclass::kFlags5MapNavigatedUrlOnly);
        // Answering true here keeps the results from depending on whether the test run really has
        // the desktop's focus.
        form().BrowserPane.applicationIsActive = [] { return true; };
        // Every reading moves the clock on by 5000: from 100000 the first gives 105000 and the
        // second 110000. No two readings are ever close together, so a check on elapsed ticks sees
        // a long gap without the test having to wait.
        form().BrowserPane.browserTickCount = [this] { return now += 5000; };
        ASSERT_EQ(open(file("page.html", "<p>one</p>"), 0, &doc), 0);
        // The preview loads a copy under this name, not the document itself: page.html becomes
        // ~zol_wb_page.html in the copy folder. A navigation to this path is how the tests tell a
        // preview from any other load.
        copyPath = browserCopyFolder() + u"/~zol_wb_page.html";
    }
    // The control goes first, while the fixture it was made through is still whole. The factory's
    // lambda holds `this`, so the earlier factory must be back before the fixture is destroyed.
    // FindOpensTheFindDialog deletes the control itself, so deleteWebBrowser() also gets called
    // here with none left.
    void TearDown() override {
        form().deleteWebBrowser();
        setBrowserControlFactory(previousFactory_);
        DocumentWindowTest::TearDown();
    }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    TZOLQEFormUi& ui() { return *form().ui; }
    PageControl& pages() { return *ui().MainPageControl; }
    DockablePanel& pane() { return *ui().WebBrowserPanelSPX; }
    // There is no default label, so a compiler that checks switches over enums can point out a
    // Page added without a sheet. The null return is reached only by a value outside the enum.
    QWidget* sheet(Page page) {
        switch (page) {
        case Page::Editor: return ui().LMDEditorsSheet;
        case Page::Preview: return ui().PreviewSheet;
        case Page::Browser: return ui().BrowserSheet;
        case Page::Vert: return ui().VertPreviewSheet;
        case Page::Horz: return ui().HorzPreviewSheet;
        }
        return nullptr;
    }
    // Floating is asked about first, so whatever dock pointer the pane holds while it floats has
    // no influence. The rest compares the pane's dock with the known ones by identity.
    Site site() {
        if (pane().isFloatingPanel()) return Site::Float;
        const DockSite* at = pane().site();
        if (at == ui().RightDockSite) return Site::Right;
        if (at == ui().BottomDockSite) return Site::Bottom;
        if (at == ui().LeftDockSite) return Site::Left;
        if (at == ui().PreviewDock) return Site::PreviewDock;
        if (at == ui().BrowserDock) return Site::BrowserDock;
        return Site::Other;
    }
    // Moves the pane directly, without going through a menu item or a page change. PreviewDock,
    // BrowserDock and Other are silently ignored; the tests reach the two page docks by changing
    // the page or through the quick dock for a tab.
    void moveTo(Site where) {
        switch (where) {
        case Site::Right: pane().moveToSite(ui().RightDockSite); break;
        case Site::Bottom: pane().moveToSite(ui().BottomDockSite); break;
        case Site::Left: pane().moveToSite(ui().LeftDockSite); break;
        case Site::Float: pane().setFloatingPanel(); break;
        default: break;
        }
    }
    bool showBit() { return settings().Flags40 & interfaceclass::kFlags40WebBrowser; }
    bool previewBit() { return settings().Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode; }
    // Writes the mode bit and nothing else: no page changes, no pane moves and nothing loads.
    // Tests use it to put the form in a state without the side effects of the menu items.
    void setPreview(bool on) {
        if (on) settings().Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode;
        else settings().Flags2V45 &= ~interfaceclass::kFlags2V45BrowserPreviewMode;
    }
    /// The browser on, first showing the document's preview (so no page opens the "WB Source" tab), then in
    /// the mode asked for.
    void switchOn(bool preview) {
        // toggleWebBrowser flips the state, so calling it with the browser already on would switch
        // it off. When the browser is on, only the mode bit is written. With switchOn(false) the
        // toggle still runs in preview mode, and the bit is cleared afterwards.
        if (!showBit()) {
            setPreview(true);
            form().toggleWebBrowser(0x1);
        }
        setPreview(preview);
    }
    // Counts as 0 before a control exists, so a test can take a "before" figure ahead of the first
    // load. The list belongs to the control, which means a newly made control starts again from 0.
    std::size_t navigations() const { return browser ? browser->navigations.size() : 0; }
    std::string status() { return ui().StatusTextStatusBarLabel->text().toStdString(); }
    // Reads the command queue without taking anything out of it, so a test can look at it more
    // than once. The UTF-16 entries become UTF-8 so that they compare with plain literals and
    // print in failures.
    std::vector<std::string> queued() {
        std::vector<std::string> words;
        const StringArrayStoreW& queue = prg->runtimeState->commandQueue;
        for (std::uint32_t i = 0; i < queue.count(); ++i)
            words.push_back(QString::fromStdU16String(std::u16string(queue.getString(i)->view())).toStdString());
        return words;
    }

    // Borrowed from the form, which owns the control. A test that deletes the control must null
    // this itself, or navigations() would read a dead object.
    FakeBrowser* browser = nullptr;
    fileinfoclass* doc = nullptr;
    std::u16string copyPath;
    // Shared by the browser pane's clock and, in the last test, the status line's, so both move
    // forward on one time line.
    std::uint64_t now = 100000;

private:
    BrowserControlFactory previousFactory_;
};

TEST_F(BrowserDocksTest, PageChangesSetTheShowBitTheModeAndTheDock) {
    struct Case {
        const char* what;
        Page from;
        int show;     ///< before the change: 1 on, 0 off, -1 as the page left it
        int preview;  ///< likewise for preview mode
        std::optional<Site> moved;  ///< where the pane is moved before the change
        Page to;
        bool showAfter;
        bool previewAfter;
        Site siteAfter;
        bool previews;  ///< the change navigates to the document's copy
    };
    // The rows that leave a split page show the rule for switching off. Entering Vert turned the
    // browser on at the right, and going back to Editor with the pane still there turns it off
    // again. If the pane was floated or moved to the bottom meanwhile, it has been taken over and
    // stays on. The last column is true where the change switches the browser on in preview mode
    // or turns browsing into previewing; a browser already previewing is not loaded again.
    const Case cases[] = {
        {"browser page while off", Page::Editor, 0, 1, {}, Page::Browser, true, false, Site::BrowserDock, false},
        {"preview page while off", Page::Editor, 0, 0, {}, Page::Preview, true, true, Site::PreviewDock, true},
        {"preview page while browsing", Page::Editor, 1, 0, Site::Right, Page::Preview, true, true,
         Site::PreviewDock, true},
        {"browser page while previewing", Page::Editor, 1, 1, Site::Bottom, Page::Browser, true, false,
         Site::BrowserDock, false},
        {"vertical split while off", Page::Editor, 0, 0, {}, Page::Vert, true, true, Site::Right, true},
        {"horizontal split while off", Page::Editor, 0, 0, {}, Page::Horz, true, true, Site::Bottom, true},
        {"horizontal split while on", Page::Editor, 1, 1, Site::Left, Page::Horz, true, true, Site::Bottom, false},
        {"back from the vertical split", Page::Vert, -1, -1, {}, Page::Editor, false, true, Site::Right, false},
        {"back from the horizontal split", Page::Horz, -1, -1, {}, Page::Editor, false, true, Site::Bottom, false},
        {"back from the vertical split, undocked", Page::Vert, -1, -1, Site::Float, Page::Editor, true, true,
         Site::Float, false},
        {"back from the vertical split, moved", Page::Vert, -1, -1, Site::Bottom, Page::Editor, true, true,
         Site::Bottom, false},
        {"preview page to editor", Page::Preview, -1, -1, {}, Page::Editor, true, true, Site::PreviewDock, false},
        {"preview page to browser page", Page::Preview, -1, -1, {}, Page::Browser, true, false, Site::BrowserDock,
         false},
        {"browser page to preview page", Page::Browser, -1, -1, {}, Page::Preview, true, true, Site::PreviewDock,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts on the Editor page with the browser off and the pane at the window's right.
        ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
        // Read after the page change, not before: leaving a split page can clear the show bit on
        // its own, and a toggle decided on the old value would then switch the browser on.
        if (showBit()) form().toggleWebBrowser(0x1);
        pane().moveToSite(ui().RightDockSite);
        setPreview(false);
        // A page browsed to opens the "WB Source" document; the preview is of the HTML document.
        form().selectTab(nullptr, doc, nullptr,
                         TZOLQEFormTestAccess::kSelectFromStrip | TZOLQEFormTestAccess::kSelectNoPreview | TZOLQEFormTestAccess::kSelectQuiet);
        // The last column compares against this document's copy, so a case that started on another
        // tab would prove nothing.
        ASSERT_EQ(form().getCurrentFileInfo(), doc);

        // The starting page is entered before show, preview and moved are applied. Whatever
        // entering it does to the bits and the pane is what a row with -1 keeps, and what the
        // other rows then override.
        ASSERT_TRUE(pages().setActivePage(sheet(c.from)));
        // A show of -1 takes neither branch. For 1, switchOn may load the preview here, which is
        // why the navigation count is taken only further down.
        if (c.show == 1) switchOn(c.preview == 1);
        else if (c.show == 0 && showBit()) form().toggleWebBrowser(0x1);
        // Needed for the rows that start with the browser off, since switchOn did not run for
        // them. After switchOn it writes the same mode again.
        if (c.preview >= 0) setPreview(c.preview == 1);
        if (c.moved) moveTo(*c.moved);
        // Loads made while setting up must not count. In "horizontal split while on" switchOn has
        // already navigated to the copy, and the row expects the change itself to add none.
        const std::size_t before = navigations();

        ASSERT_TRUE(pages().setActivePage(sheet(c.to)));
        EXPECT_EQ(pages().activePage(), sheet(c.to));
        EXPECT_EQ(showBit(), c.showAfter);
        EXPECT_EQ(previewBit(), c.previewAfter);
        EXPECT_STREQ(name(site()), name(c.siteAfter));
        EXPECT_EQ(!pane().isHidden(), c.showAfter) << "the pane follows the show bit";
        // Both halves matter: a new navigation must have happened during the change, and the
        // latest must be to the copy. The first also protects the second, because a count above
        // `before` means that a control exists and its list is not empty.
        const bool previewed = navigations() > before && browser->navigations.back() == copyPath;
        EXPECT_EQ(previewed, c.previews);
        // Only these sheets take the editors. For Preview and Browser the panel stays on the sheet
        // that last had it, which LastEditorSheet remembers for the way back.
        if (c.to == Page::Editor || c.to == Page::Vert || c.to == Page::Horz) {
            EXPECT_EQ(ui().BothLMDEditsPanel->parentWidget(), sheet(c.to)) << "the editors move with the page";
            EXPECT_EQ(ui().LastEditorSheet, sheet(c.to));
        }
        // The View menu's item is checked while the browser shows: in a page of its own, only on that page.
        const bool inPage = c.siteAfter == Site::PreviewDock || c.siteAfter == Site::BrowserDock;
        // "Preview page to editor" ends with the show bit set and the pane in PreviewDock, but the
        // page showing is Editor, so the item is unchecked. "Horizontal split while on" ends with
        // the pane at the bottom beside the editors, so the item is checked.
        EXPECT_EQ(ui().ViewWebBrowser->isChecked(), c.showAfter && (!inPage || c.to == Page::Preview ||
                                                                    c.to == Page::Browser));
    }
}

TEST_F(BrowserDocksTest, SplitPageSaysThePreviewModeAndQueuesTheMaximise) {
    // Starts the count from nothing, so that the single entry found below must come from this page
    // change.
    prg->runtimeState->commandQueue.clear();
    ASSERT_TRUE(pages().setActivePage(ui().VertPreviewSheet));
    EXPECT_EQ(status(), "The browser is in preview mode; change to browse mode to browse the Internet while checking "
                        "the source.");
    const std::vector<std::string> words = queued();
    // The maximise is only queued by the page change, not carried out in it, so the test looks for
    // the command's text. Exactly one is expected; a second would mean that the change queued it
    // twice.
    EXPECT_EQ(std::count(words.begin(), words.end(), "-MaximizeWebBrowserPanelSPX"), 1);
}

TEST_F(BrowserDocksTest, ChangeAskedForWhileAnotherRunsIsRefusedAndChangesNothing) {
    // The preview's navigation runs inside the change to the Preview page; a click on Browser arrives meanwhile.
    bool refused = false;
    bool asked = false;
    // Replaces the fixture's factory before any control has been made, so the one created by the
    // page change carries the hook. TearDown still restores the factory from before SetUp, because
    // previousFactory_ is not touched here.
    setBrowserControlFactory([&] {
        auto control = std::make_unique<FakeBrowser>();
        browser = control.get();
        browser->onNavigate = [&](const std::u16string&) {
            // The flag goes up before the nested request, so a navigation caused by that request,
            // or by the later changes in this test, returns at once instead of asking again.
            if (asked) return;
            asked = true;
            // setActivePage answers false for a refused change. The result is stored and judged
            // after the outer change has returned.
            refused = !pages().setActivePage(ui().BrowserSheet);
            // The refused change moved nothing and flipped no bit.
            EXPECT_EQ(pages().activePage(), ui().PreviewSheet);
            EXPECT_STREQ(name(site()), "PreviewDock");
            EXPECT_TRUE(previewBit());
        };
        return control;
    });
    ASSERT_TRUE(pages().setActivePage(ui().PreviewSheet));
    // Without this the test could pass over the inner expectations unnoticed: if nothing
    // navigated, the hook never ran and none of them was checked.
    ASSERT_TRUE(asked);
    EXPECT_TRUE(refused);
    EXPECT_EQ(pages().activePage(), ui().PreviewSheet);
    EXPECT_STREQ(name(site()), "PreviewDock");
    EXPECT_TRUE(showBit());
    EXPECT_TRUE(previewBit());
    // Once the change has ended, the next one goes through.
    EXPECT_TRUE(pages().setActivePage(ui().BrowserSheet));
    EXPECT_FALSE(previewBit());
}

TEST_F(BrowserDocksTest, HandlersDoNothingBeforeStartupHasFinished) {
    // Takes back the 1 that SetUp wrote. The page control itself still changes the page; it is the
    // browser's part of the change that must not happen, so the show bit stays off and the pane
    // stays at the right.
    prg->runtimeState->startupFinished = 0;
    ASSERT_TRUE(pages().setActivePage(ui().PreviewSheet));
    EXPECT_FALSE(showBit());
    EXPECT_STREQ(name(site()), "Right");
    form().WBOptionsPreviewClick();
    EXPECT_FALSE(previewBit());
    form().WBOptionsFindClick();  // no dialog: the script has no reply
}

TEST_F(BrowserDocksTest, ModeItemsMoveBetweenTheTwoPagesOrSetTheBit) {
    ASSERT_TRUE(pages().setActivePage(ui().BrowserSheet));
    ASSERT_FALSE(previewBit());
    form().WBOptionsPreviewClick();  // in the Browser page's dock: the Preview page
    EXPECT_EQ(pages().activePage(), ui().PreviewSheet);
    EXPECT_TRUE(previewBit());
    form().WBOptionsBrowseClick();
    EXPECT_EQ(pages().activePage(), ui().BrowserSheet);
    EXPECT_FALSE(previewBit());

    // Docked beside the editors, the items only set the mode; Preview shows the document at once.
    ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
    // Takes the pane out of the Browser page's dock and puts it beside the editors. From here the
    // same two menu items have no page to move to and only change the mode.
    form().WBOptionsQuickDockRightClick();
    // Browsing may have left another tab current, and the preview is of the current document.
    // Selecting without a preview keeps this step from loading the page that the next click is
    // meant to load.
    form().selectTab(nullptr, doc, nullptr,
                     TZOLQEFormTestAccess::kSelectFromStrip | TZOLQEFormTestAccess::kSelectNoPreview | TZOLQEFormTestAccess::kSelectQuiet);
    const std::size_t before = navigations();
    form().WBOptionsPreviewClick();
    EXPECT_EQ(pages().activePage(), ui().LMDEditorsSheet);
    EXPECT_TRUE(previewBit());
    // An ASSERT, because the next line reads the last entry of the list, which must not be empty.
    ASSERT_GT(navigations(), before);
    EXPECT_EQ(browser->navigations.back(), copyPath);
    form().WBOptionsBrowseClick();
    EXPECT_FALSE(previewBit());
    // The one extra load is the one Preview made; going back to browse mode adds none.
    EXPECT_EQ(navigations(), before + 1) << "browse mode waits for the user to navigate";
}

TEST_F(BrowserDocksTest, OptionItemsFlipTheirBitsAndThePopupChecksThem) {
    switchOn(true);
    // Each row ties a menu item to its handler and to the settings word and bit it should flip.
    // Members are named by pointer so that one loop can serve bits that live in different words.
    struct Case {
        QAction* TZOLQEFormUi::*item;
        void (TZOLQEFormTestAccess::*click)();
        std::uint32_t interfaceclass::*word;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {&TZOLQEFormUi::WBOptionsAutoRefresh, &TZOLQEFormTestAccess::WBOptionsAutoRefreshClick, &interfaceclass::Flags2V45,
         interfaceclass::kFlags2V45BrowserAutoRefresh},
        {&TZOLQEFormUi::WBOptionsAutoValidate, &TZOLQEFormTestAccess::WBOptionsAutoValidateClick, &interfaceclass::Flags2V45,
         interfaceclass::kFlags2V45BrowserAutoValidate},
        {&TZOLQEFormUi::WBOptionsHideWhenInactive, &TZOLQEFormTestAccess::WBOptionsHideWhenInactiveClick,
         &interfaceclass::Flags3, interfaceclass::kFlags3BrowserHideInactive},
        {&TZOLQEFormUi::WBOptionsStatusBar, &TZOLQEFormTestAccess::WBOptionsStatusBarClick, &interfaceclass::Flags3,
         interfaceclass::kFlags3BrowserStatusBar},
        {&TZOLQEFormUi::WBOptionsSilentMode, &TZOLQEFormTestAccess::WBOptionsSilentModeClick, &interfaceclass::Flags5,
         interfaceclass::kFlags5BrowserSilent},
    };
    for (const Case& c : cases) {
        QAction* item = ui().*c.item;
        SCOPED_TRACE(item->text().toStdString());
        // The rest of the word is remembered with the tested bit masked out, and the bit is then
        // cleared. That makes the starting state known, so the first click must set it and the
        // second must clear it.
        const std::uint32_t others = settings().*c.word & ~c.bit;
        settings().*c.word &= ~c.bit;
        for (const bool expected : {true, false}) {
            (form().*c.click)();
            EXPECT_EQ((settings().*c.word & c.bit) != 0, expected);
            EXPECT_EQ(settings().*c.word & ~c.bit, others) << "no other bit moves";
            // The check marks are brought up to date when the menu opens, not by the click, so the
            // popup handler has to run before each look at the item.
            form().WBOptionsPopup();
            EXPECT_EQ(item->isChecked(), expected);
        }
    }
    // Silent mode reaches the control; the popup shows the mode as one of two.
    form().WBOptionsSilentModeClick();
    // The loop left the silent bit off after its second click, so the click just made turns it on,
    // and the control must have been told.
    EXPECT_TRUE(browser->silentMode);
    for (const bool preview : {true, false}) {
        setPreview(preview);
        form().WBOptionsPopup();
        EXPECT_EQ(ui().WBOptionsPreview->isChecked(), preview);
        EXPECT_EQ(ui().WBOptionsBrowse->isChecked(), !preview);
    }
}

TEST_F(BrowserDocksTest, BrowserStatusBarShowsWhenAskedAndAlwaysOnTheFloatingPane) {
    switchOn(true);
    // Of the four combinations only docked and not asked for hides the bar; a floating pane shows
    // it whatever the setting says.
    for (const bool floating : {false, true})
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(testing::Message() << "floating " << floating << " asked " << asked);
            if (floating) pane().setFloatingPanel();
            else pane().moveToSite(ui().RightDockSite);
            if (asked) settings().Flags3 |= interfaceclass::kFlags3BrowserStatusBar;
            else settings().Flags3 &= ~interfaceclass::kFlags3BrowserStatusBar;
            // The flag and the pane were changed directly above, behind the menus' back, so the
            // form has to be told to apply them before the bar is examined.
            form().updateMenus(TZOLQEFormTestAccess::kMenusBrowserPane);
            EXPECT_EQ(!ui().WBStatusBar->isHidden(), floating || asked);
        }
}

TEST_F(BrowserDocksTest, PathMappingSwitchesSetTheirBitsAndRefreshWhenMappingIsOn) {
    switchOn(true);
    // The rows that expect a refresh need a page that has already been navigated to; the preview
    // loaded by switchOn is that page.
    ASSERT_TRUE(form().BrowserPane.BrowserNavigated);
    constexpr std::uint32_t on = interfaceclass::kFlags5PathMapping;
    constexpr std::uint32_t navOnly = interfaceclass::kFlags5MapNavigatedUrlOnly;
    struct Case {
        std::uint32_t before;
        void (TZOLQEFormTestAccess::*click)();
        std::uint32_t after;
        bool refreshes;
    };
    // The refresh column is true when mapping is on before or after the click. Switching it off
    // therefore refreshes too, as the page was loaded with mapping, while changing the scope with
    // mapping off only stores the bit. NavUrl sets the scope bit and InternalLinks clears it: they
    // are the two choices of one setting.
    const Case cases[] = {
        {0, &TZOLQEFormTestAccess::WBOptionsPathMappingEnableClick, on, true},
        {on, &TZOLQEFormTestAccess::WBOptionsPathMappingEnableClick, 0, true},
        {on | navOnly, &TZOLQEFormTestAccess::WBOptionsPathMappingEnableClick, navOnly, true},
        {on, &TZOLQEFormTestAccess::WBOptionsPathMappingNavUrlClick, on | navOnly, true},
        {0, &TZOLQEFormTestAccess::WBOptionsPathMappingNavUrlClick, navOnly, false},
        {on | navOnly, &TZOLQEFormTestAccess::WBOptionsPathMappingInternalLinksClick, on, true},
        {navOnly, &TZOLQEFormTestAccess::WBOptionsPathMappingInternalLinksClick, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << " after " << c.after);
        // Only the two mapping bits are replaced; the rest of Flags5 keeps what the earlier tests'
        // settings or rows left in it.
        settings().Flags5 = (settings().Flags5 & ~(on | navOnly)) | c.before;
        // The page may be brought up to date by a new navigation or by the control's own refresh.
        // The test accepts either, so it compares the sum of both counters.
        const std::size_t loads = navigations() + static_cast<std::size_t>(browser->refreshes);
        (form().*c.click)();
        EXPECT_EQ(settings().Flags5 & (on | navOnly), c.after);
        EXPECT_EQ(navigations() + static_cast<std::size_t>(browser->refreshes) > loads, c.refreshes);
        form().WBOptionsPathMappingSubmenuPopup();
        EXPECT_EQ(ui().WBOptionsPathMappingEnable->isChecked(), (c.after & on) != 0);
        EXPECT_EQ(ui().WBOptionsPathMappingNavUrl->isChecked(), (c.after & navOnly) != 0);
        EXPECT_EQ(ui().WBOptionsPathMappingInternalLinks->isChecked(), !(c.after & navOnly));
    }
}

TEST_F(BrowserDocksTest, QuickDockSizes) {
    using Q = TZOLQEFormTestAccess::QuickDock;
    struct Case {
        Q where;
        int width, height, results, size;
    };
    // The side rows agree with 45 percent of the width, rounded to nearest: 1001 gives 450.45 and
    // so 450, 1002 gives 450.9 and so 451. The bottom rows agree with half of what the results
    // window leaves: (800 - 200) / 2 is 300, and (801 - 200) / 2 is 300.5, rounded up to 301. A
    // negative results height counts as 0. A window with some size gives at least 1, one with none
    // gives 0, and Tab and Undock have no size to give.
    const Case cases[] = {
        {Q::Right, 1000, 800, 200, 450},   {Q::Left, 1001, 800, 200, 450},  {Q::Right, 1002, 800, 200, 451},
        {Q::Bottom, 1000, 800, 200, 300},  {Q::Bottom, 1000, 801, 200, 301}, {Q::Bottom, 1000, 800, 0, 400},
        {Q::Bottom, 1000, 800, 900, 1},    // a results window taller than the window leaves the least size
        {Q::Bottom, 1000, 800, -5, 400},   {Q::Right, 0, 800, 0, 0},         {Q::Right, -10, 800, 0, 0},
        {Q::Bottom, 1000, 0, 0, 0},        {Q::Right, 1, 1, 0, 1},           {Q::Tab, 1000, 800, 0, 0},
        {Q::Undock, 1000, 800, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZOLQEFormTestAccess::quickDockSize(c.where, c.width, c.height, c.results), c.size)
            << static_cast<int>(c.where) << " " << c.width << "x" << c.height << " results " << c.results;
}

TEST_F(BrowserDocksTest, QuickDocksMoveThePaneAndThePopupChecksWhereItSits) {
    switchOn(true);
    struct Case {
        void (TZOLQEFormTestAccess::*click)();
        Site site;
        QAction* TZOLQEFormUi::*checked;
    };
    // The order matters at the end: Tab puts the pane in the Preview page and makes that page
    // active, so the Undock row that follows has a page to leave, which the last expectation
    // depends on.
    const Case cases[] = {
        {&TZOLQEFormTestAccess::WBOptionsQuickDockBottomClick, Site::Bottom, &TZOLQEFormUi::WBOptionsQuickDockBottom},
        {&TZOLQEFormTestAccess::WBOptionsQuickDockLeftClick, Site::Left, &TZOLQEFormUi::WBOptionsQuickDockLeft},
        {&TZOLQEFormTestAccess::WBOptionsQuickDockRightClick, Site::Right, &TZOLQEFormUi::WBOptionsQuickDockRight},
        {&TZOLQEFormTestAccess::WBOptionsQuickDockTabClick, Site::PreviewDock, &TZOLQEFormUi::WBOptionsQuickDockTab},
        {&TZOLQEFormTestAccess::WBOptionsQuickDockUndockClick, Site::Float, &TZOLQEFormUi::WBOptionsQuickDockUndock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.site));
        prg->runtimeState->commandQueue.clear();
        (form().*c.click)();
        EXPECT_STREQ(name(site()), name(c.site));
        // Only the docks beside the editors queue the maximise; in a page of its own or floating,
        // the pane must not ask for it.
        const bool side = c.site == Site::Bottom || c.site == Site::Left || c.site == Site::Right;
        const std::vector<std::string> words = queued();
        EXPECT_EQ(std::count(words.begin(), words.end(), "-MaximizeWebBrowserPanelSPX"), side ? 1 : 0);
        form().WBOptionsQuickDockSubmenuPopup();
        // Goes through the whole submenu, so it also catches a mark left over from the row before,
        // not just a missing new one.
        for (QAction* item : ui().WBOptionsQuickDockSubmenu->actions())
            EXPECT_EQ(item->isChecked(), item == ui().*c.checked) << item->text().toStdString();
        EXPECT_TRUE(showBit());
        form().maximizeWebBrowserPanel();  // the queued command: harmless wherever the pane is
    }
    // Undocked from a page of its own, the window goes back to the editors.
    EXPECT_EQ(pages().activePage(), ui().LMDEditorsSheet);
}

TEST_F(BrowserDocksTest, TabInBrowseModeUsesTheBrowserPageAndUndockLeavesIt) {
    switchOn(false);
    ASSERT_TRUE(pages().setActivePage(ui().VertPreviewSheet));
    // Entering the split page turned preview mode on, undoing what switchOn(false) asked for, so
    // browse mode has to be set again before the Tab click.
    setPreview(false);
    form().WBOptionsQuickDockTabClick();
    EXPECT_EQ(pages().activePage(), ui().BrowserSheet);
    EXPECT_STREQ(name(site()), "BrowserDock");
    form().WBOptionsQuickDockUndockClick();
    EXPECT_STREQ(name(site()), "Float") << "floating, though the split page docks it beside the editors";
    EXPECT_EQ(pages().activePage(), ui().VertPreviewSheet) << "back to the page that last showed the editors";
    EXPECT_TRUE(showBit());
}

TEST_F(BrowserDocksTest, ClosingTheFloatingPaneClearsTheShowBitSoTheViewItemShowsItAgain) {
    switchOn(true);
    pane().setFloatingPanel();
    pane().close();
    QCoreApplication::processEvents();  // the decision waits for the close to end
    EXPECT_FALSE(showBit());
    EXPECT_TRUE(pane().isHidden());
    // With the show bit cleared by the close, one click is enough to bring the pane back. Had the
    // bit stayed set, the click would have met a browser that counts as already on.
    form().ViewWebBrowserClick();
    EXPECT_TRUE(showBit());
    EXPECT_FALSE(pane().isHidden());
    // A pane merely out of view (its page not showing) keeps the bit.
    ASSERT_TRUE(pages().setActivePage(ui().PreviewSheet));
    ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
    QCoreApplication::processEvents();
    EXPECT_TRUE(showBit());
}

TEST_F(BrowserDocksTest, F8WithThePaneInAPageGoesToThatPageAndBackLeavingTheBrowserOn) {
    struct Case {
        bool preview;
        Page page;        ///< the page of the mode, which holds the pane
        int refreshes;    ///< loads of the copy on the way to the page: one, not one for F8 and one for the page
    };
    // Preview has its copy loaded once on the way to the page; in browse mode nothing loads,
    // because the page there is the user's own.
    const Case cases[] = {{true, Page::Preview, 1}, {false, Page::Browser, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview);
        // The row before ends on the split page with LastEditorSheet pointing at it. Making the
        // Editor page active resets both, which the way back further down relies on.
        ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
        form().selectTab(nullptr, doc, nullptr,
                         TZOLQEFormTestAccess::kSelectFromStrip | TZOLQEFormTestAccess::kSelectNoPreview | TZOLQEFormTestAccess::kSelectQuiet);
        switchOn(c.preview);
        // Visiting the page and leaving again puts the pane into that page's dock with the browser
        // still on, which is the state that the click under test starts from.
        ASSERT_TRUE(pages().setActivePage(sheet(c.page)));
        ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
        ASSERT_TRUE(showBit());
        // Refreshes and navigations are added together, since either one counts as a load of the
        // copy.
        const int loadsBefore = browser->refreshes + static_cast<int>(navigations());

        // From the editors: the page of the mode, refreshed once.
        form().ViewWebBrowserClick();
        EXPECT_EQ(pages().activePage(), sheet(c.page));
        EXPECT_TRUE(showBit());
        EXPECT_EQ(previewBit(), c.preview);
        EXPECT_EQ(browser->refreshes + static_cast<int>(navigations()) - loadsBefore, c.refreshes);
        EXPECT_FALSE(prg->runtimeState->runFlags.load() & volatileclass::kRunSkipPreviewRefresh)
            << "the page change took the skip";

        // On the page: back to the editors, the browser left on in its page.
        form().ViewWebBrowserClick();
        EXPECT_EQ(pages().activePage(), ui().LMDEditorsSheet);
        EXPECT_TRUE(showBit());
        EXPECT_STREQ(name(site()), c.preview ? "PreviewDock" : "BrowserDock");

        // From a split page the way back leads there.
        ASSERT_TRUE(pages().setActivePage(sheet(c.page)));
        // The remembered sheet is set by hand rather than by visiting the split page, because that
        // visit would dock the pane beside the editors and take it out of the page this step needs
        // it in.
        ui().LastEditorSheet = ui().VertPreviewSheet;
        form().ViewWebBrowserClick();
        EXPECT_EQ(pages().activePage(), ui().VertPreviewSheet);
    }
}

TEST_F(BrowserDocksTest, AutomaticRefreshHoldsBackBehindAHiddenPageAndForTheBatchWindow) {
    settings().Flags2V45 |= interfaceclass::kFlags2V45BrowserAutoRefresh;
    switchOn(true);
    // The argument tells a refresh the user asked for (true) from an automatic one (false); the
    // result says whether the refresh went ahead.
    EXPECT_TRUE(form().autoRefreshPreview(false)) << "docked beside the editors";

    ASSERT_TRUE(pages().setActivePage(ui().PreviewSheet));
    EXPECT_TRUE(form().autoRefreshPreview(false)) << "on the page that holds it";
    ASSERT_TRUE(pages().setActivePage(ui().LMDEditorsSheet));
    EXPECT_FALSE(form().autoRefreshPreview(false)) << "its page is not showing";
    EXPECT_TRUE(form().autoRefreshPreview(true)) << "a command refreshes all the same";

    // The page that holds the pane is showing again, so a refusal below can only come from the
    // batch window.
    ASSERT_TRUE(pages().setActivePage(ui().PreviewSheet));
    QPointer<TBatchWizardForm> wizard = new TBatchWizardForm;
    wizard->show();
    QApplication::setActiveWindow(wizard);
    // If the window system did not make the wizard active, the two refusals below would be testing
    // something else, so the test stops here.
    ASSERT_EQ(QApplication::activeWindow(), wizard.data());
    EXPECT_FALSE(form().autoRefreshPreview(false));
    // The batch window holds back even a commanded refresh, unlike the hidden page above.
    EXPECT_FALSE(form().autoRefreshPreview(true));
    // Deleted directly rather than closed, so it is gone before the next line and can no longer be
    // the active window.
    delete wizard.data();
    EXPECT_TRUE(form().autoRefreshPreview(false)) << "the batch window gone";
}

TEST_F(BrowserDocksTest, PrintNeedsALoadedPageAndSaysWhenItFails) {
    const std::string failed = "Print failed. Is printing supported and enabled? Is the page fully loaded?";
    form().WBOptionsPrintClick();  // no control yet
    EXPECT_EQ(status(), failed);
    switchOn(true);
    // Gives the fake some content at the address it already shows, so that in the steps below only
    // `busy` decides whether the page counts as loaded.
    browser->pages[browser->location] = "<p>one</p>";
    browser->busy = true;
    // The failure text from the click before is still in the label. Blanking it means that the
    // text read afterwards was written by this click.
    ui().StatusTextStatusBarLabel->setCaption(QString());
    form().WBOptionsPrintClick();
    EXPECT_EQ(status(), failed);
    EXPECT_EQ(browser->prints, 0);
    browser->busy = false;
    ui().StatusTextStatusBarLabel->setCaption(QString());
    form().WBOptionsPrintClick();
    EXPECT_EQ(browser->prints, 1);
    // A successful print says nothing, so the label stays as blank as it was made.
    EXPECT_EQ(status(), "");
    browser->printFails = true;
    form().WBOptionsPrintClick();
    EXPECT_EQ(status(), failed);
}

TEST_F(BrowserDocksTest, FindOpensTheFindDialogOnACompletePageAndSearchesAsItSays) {
    // Looks the dialog up afresh on each call, as a child of the pane. It is null until the first
    // successful Find creates one, and the same pointer later shows that the window was reused.
    const auto dialog = [&] { return ui().WebBrowserPanelSPX->findChild<BrowserFindDialog*>(); };
    form().WBOptionsFindClick();  // no control: nothing
    EXPECT_EQ(dialog(), nullptr);
    switchOn(true);
    browser->pages[browser->location] = "<p>one</p>";
    browser->busy = true;
    form().WBOptionsFindClick();  // not complete: nothing
    EXPECT_EQ(dialog(), nullptr);
    browser->busy = false;
    form().WBOptionsFindClick();
    BrowserFindDialog* find = dialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    EXPECT_FALSE(find->isModal());  // the page can be used while it is open
    EXPECT_TRUE(script.shown().empty());  // a window of its own, not a question
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_FALSE(find->findNextButton()->isEnabled());  // nothing to find yet
    EXPECT_TRUE(find->down()->isChecked());

    struct Step {
        const char* text;
        bool up, matchCase;
    };
    // The second step changes the text, the direction and the case setting together, so a value
    // kept from the first search would show. The ampersand in the first text must reach the
    // control as typed.
    for (const Step step : {Step{"one & two", false, false}, Step{"One", true, true}}) {
        find->findText()->setText(QString::fromUtf8(step.text));
        find->up()->setChecked(step.up);
        find->down()->setChecked(!step.up);
        find->matchCase()->setChecked(step.matchCase);
        QTest::mouseClick(find->findNextButton(), Qt::LeftButton);
    }
    // Each entry holds the text, then up, then match case. Exactly two are expected, so the Find
    // clicks that did nothing earlier must not have searched either.
    EXPECT_EQ(browser->finds, (std::vector<FakeBrowser::Find>{{u"one & two", false, false}, {u"One", true, true}}));

    // Cancel hides it; Find again brings the same window back with its text.
    QTest::mouseClick(find->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(find->isVisible());
    form().WBOptionsFindClick();
    EXPECT_EQ(dialog(), find);
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->findText()->text(), "One");

    // The control going takes the dialog with it.
    const QPointer<BrowserFindDialog> gone = find;
    form().deleteWebBrowser();
    // The form has destroyed the control, so the borrowed pointer is dropped before anything can
    // use it.
    browser = nullptr;
    // At this moment the dialog may still exist, waiting for its deferred deletion, but it must no
    // longer be on the screen. The QPointer makes it possible to ask without touching a deleted
    // object.
    EXPECT_FALSE(!gone.isNull() && gone->isVisible());
    // It goes with the next deferred deletions (outside an event loop, as here, they are delivered by hand).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(BrowserDocksTest, TheAddressBoxTakesTheAddressBarsWidthLessTwoPixelsAndAtLeastFifty) {
    form().resize(1000, 700);
    // The form is really shown, and events are run after the browser is on, so that the layout has
    // settled before the bar is sized by hand; a layout still pending could overwrite those sizes.
    form().show();
    switchOn(true);
    waitForEvents(10);
    Panel* bar = ui().WBAddressBarPanel;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ui().WBOpenCombo->parentWidget(), bar);
    struct Case {
        int barWidth, boxWidth;
    };
    // A bar of 300 leaves 298 and one of 640 leaves 638. 52 lands exactly on the least width, 52 -
    // 2 = 50, and 30 would leave 28 but is held at 50, so the box may be wider than its bar.
    for (const Case c : {Case{300, 298}, Case{52, 50}, Case{30, 50}, Case{640, 638}}) {
        SCOPED_TRACE(c.barWidth);
        bar->resize(c.barWidth, bar->height());
        EXPECT_EQ(ui().WBOpenCombo->width(), scaleForDpi(c.boxWidth));
    }
    // Laid out by the pane's toolbar: the box follows the room the bar is given.
    bar->updateGeometry();
    waitForEvents(10);
    EXPECT_EQ(ui().WBOpenCombo->width(), std::max(bar->contentsRect().width() - scaleForDpi(2), scaleForDpi(50)));
    EXPECT_TRUE(ui().WBOpenCombo->isVisible());
}

TEST_F(BrowserDocksTest, ResetHistoryEmptiesTheAddressBoxAndSaysSo) {
    // Has to stand before switchOn, which is when the box gets its first address, and it lasts to
    // the end of the test.
    const MakerHostGuard host(u"maker.example");  // the box's first address is the maker's home page
    switchOn(true);
    // Makes sure there is something to clear; with an empty box the expectations after the click
    // would hold even if it did nothing.
    ASSERT_GT(ui().WBOpenCombo->count(), 0);
    form().WBOptionsClearHistoryClick();
    EXPECT_EQ(ui().WBOpenCombo->count(), 0);
    // The stored list must go as well as the visible one, or the old addresses could fill the box
    // again from the settings.
    EXPECT_EQ(settings().browserList.count(), 0u);
    EXPECT_EQ(status(), "Cleared integrated web browser history.");
}

TEST_F(BrowserDocksTest, PageTitlesAndStatusTextsShowAsPlainText) {
    switchOn(true);
    // Holds a tag, a bare ampersand and an entity. Read as rich text it would lose the tag and
    // turn the entity into a plain ampersand, so comparing the text together with the label's
    // format shows that it is kept as it came.
    const std::u16string text = u"<b>Fish & Chips</b> &amp; more";
    browser->events().titleChange(text);
    EXPECT_EQ(pane().windowTitle(), QString::fromStdU16String(text) + QStringLiteral(" - Zolvane"));
    form().StatusLine.statusTicks = [this] { return now += 5000; };  // past the hold of the last coloured text
    browser->events().statusTextChange(text);  // docked: the window's status bar
    EXPECT_EQ(ui().StatusTextStatusBarLabel->text(), QString::fromStdU16String(text));
    EXPECT_EQ(ui().StatusTextStatusBarLabel->textFormat(), Qt::PlainText);
    // Floating changes where the same event goes: the control's status text now belongs in the
    // pane's own bar instead of the main window's.
    pane().setFloatingPanel();
    browser->events().statusTextChange(text);  // floating: the pane's own
    EXPECT_EQ(ui().WBStatusBar->currentMessage(), QString::fromStdU16String(text));
}

}  // namespace
