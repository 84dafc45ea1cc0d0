// formplacement_test.cpp - tests of storing and restoring window placements on the offscreen desktop.
#include "program/formplacement.h"

#include "batch/tbatchwizardform.h"
#include "core/strstoreexw.h"
#include "platform/ui/widgethelpers.h"
#include "tests/testsupport/guitest.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

StrStoreExW placementText(const char16_t* text) {
    StrStoreExW s;
    s.setString(text);
    return s;
}

// The saved list ends its six standard values with the screen's dpi, which depends on the desktop
// running the test, so the expected text is built from the live value.
std::u16string dpiText() {
    const std::string dpi = std::to_string(getScreenDpi());
    return std::u16string(dpi.begin(), dpi.end());
}

}  // namespace

TEST(FormPlacement, RestoreSetsBoundsAndTheMaximisedState) {
    QWidget form;
    form.setGeometry(5, 6, 70, 80);
    // The second number says how many values follow. Three cannot hold left, top, width and
    // height, so the list is refused and the form keeps its geometry.
    EXPECT_FALSE(restoreFormPlacement(placementText(u"1,3,100,80,400,"), &form));
    EXPECT_FALSE(restoreFormPlacement(placementText(u"not a list"), &form));
    EXPECT_EQ(form.geometry(), QRect(5, 6, 70, 80));

    EXPECT_TRUE(restoreFormPlacement(placementText(u"1,6,100,80,400,300,0,96,"), &form));
    EXPECT_EQ(form.geometry(), QRect(100, 80, 400, 300));
    EXPECT_FALSE(form.isMaximized());

    // The value after the four bounds is the maximised state, here 1.
    const std::u16string maximised = u"1,6,20,30,200,100,1," + dpiText() + u",";
    QWidget big;
    EXPECT_TRUE(restoreFormPlacement(placementText(maximised.c_str()), &big));
    EXPECT_TRUE(big.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(big.isVisible());  // restored, not shown
    // The stored bounds become the size the window returns to when it is no longer maximised.
    EXPECT_EQ(big.normalGeometry(), QRect(20, 30, 200, 100));
}

TEST(FormPlacement, SaveWritesTheListAndKeepsWhatItDoesNotWrite) {
    EXPECT_FALSE(saveFormPlacement(*std::make_unique<StrStoreExW>(), nullptr, 0));

    QWidget form;
    form.setGeometry(50, 60, 300, 200);
    // Seven values: a save rewrites the first six and must keep both the seventh, 77, and the
    // count of 7.
    StrStoreExW text = placementText(u"1,7,1,2,3,4,5,6,77,");
    EXPECT_TRUE(saveFormPlacement(text, &form, 0));
    EXPECT_EQ(text.toU16String(), u"1,7,50,60,300,200,0," + dpiText() + u",77,");

    form.setGeometry(90, 95, 310, 210);
    // Left and top stay 50 and 60 from the text although the form is now at 90, 95; only the size
    // follows the form.
    EXPECT_TRUE(saveFormPlacement(text, &form, kPlacementKeepPosition));
    EXPECT_EQ(text.toU16String(), u"1,7,50,60,310,210,0," + dpiText() + u",77,");

    TBatchWizardForm wizard;  // the batch wizard's state is brought up to date first; it saves like any window
    wizard.setGeometry(10, 20, 700, 560);  // above the window's least size
    wizard.setWindowState(Qt::WindowMaximized);
    StrStoreExW fresh;
    EXPECT_TRUE(saveFormPlacement(fresh, &wizard, 0));
    // An empty list is written in full with a count of 6. The bounds are the normal ones set
    // above, not those of the maximised window.
    EXPECT_EQ(fresh.toU16String(), u"1,6,10,20,700,560,1," + dpiText() + u",");
}
