// windowcontrol_test.cpp - tests of the screen cursor and of WindowControl's save and restore.
#include "platform/ui/windowcontrol.h"

#include "core/strstorew.h"
#include "tests/testsupport/guitest.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

TEST(WindowControl, RestoresTheScreenCursorTextAndControlCursor) {
    QLabel label(QStringLiteral("Ready"));
    label.setCursor(Qt::IBeamCursor);
    QAction statusItem(QStringLiteral("Idle"));
    {
        // The object restores in its destructor, so this block marks the busy period and the
        // checks after it see the restored state.
        WindowControl busy(WindowControl::kSaveScreenCursor | WindowControl::kSaveText |
                               WindowControl::kSaveControlCursor,
                           &label, &statusItem);
        EXPECT_EQ(busy.savedText()->toU16String(), u"Ready");
        EXPECT_EQ(busy.savedScreenCursor, kCursorDefault);
        EXPECT_EQ(busy.savedControlCursor, kCursorArrow);

        busy.setScreenCursor(kCursorHourGlass);
        // Qt keeps override cursors on a stack. A second push would need a second pop, and one
        // would be left after the block.
        busy.setScreenCursor(kCursorHourGlass);  // already the hour-glass: no second override
        EXPECT_EQ(screenCursor(), kCursorHourGlass);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        busy.setControlCursor(kCursorHourGlass);
        EXPECT_EQ(label.cursor().shape(), Qt::WaitCursor);
        // Both texts change while busy, so the checks below can tell the restored one from the
        // untouched one.
        label.setText(QStringLiteral("Processing..."));
        statusItem.setText(QStringLiteral("Processing..."));
    }
    EXPECT_EQ(screenCursor(), kCursorDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(label.text(), QStringLiteral("Ready"));
    EXPECT_EQ(label.cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(statusItem.text(), QStringLiteral("Processing..."));  // the toolbar item is not restored
}

TEST(WindowControl, OnlyWhatTheFlagsNameIsTouched) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Batch"));
    {
        // The screen cursor's flag is left out on purpose: the hour-glass set inside the block
        // must survive the object's end.
        WindowControl textOnly(WindowControl::kSaveText | WindowControl::kSaveControlCursor, &window);
        EXPECT_EQ(textOnly.savedText()->toU16String(), u"Batch");  // no text property: the window title
        EXPECT_EQ(textOnly.savedControlCursor, kCursorDefault);
        textOnly.setControlCursor(kCursorHourGlass);
        window.setWindowTitle(QStringLiteral("Batch - running"));
        setScreenCursor(kCursorHourGlass);  // not this object's to restore
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Batch"));
    // The control cursor was named in the flags, so the arrow returns after the hour-glass.
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(screenCursor(), kCursorHourGlass);
    // The screen cursor is shared by the whole process, so it is reset by hand to keep it out of
    // later tests.
    setScreenCursor(kCursorDefault);

    // Without a control there is no text to save, even though the flag asks for it, and
    // savedText() gives null.
    WindowControl none(WindowControl::kSaveText, nullptr);
    EXPECT_EQ(none.savedText(), nullptr);
}
