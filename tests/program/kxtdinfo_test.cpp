// kxtdinfo_test.cpp - tests of the task-dialog description: defaults, buttons and the text setters.
#include "program/kxtdinfo.h"

#include "support/stringarraystorew.h"

#include <gtest/gtest.h>

TEST(KXTDInfo, DefaultsAndButtons) {
    KXTDInfo info;
    EXPECT_EQ(info.flags, KXTDInfo::kLinks);
    EXPECT_EQ(info.defaultButton, -1);
    EXPECT_EQ(info.kind, KXTDInfo::kKindTaskDialog);
    EXPECT_EQ(info.footerIcon, 0);
    EXPECT_FALSE(info.useOwnerWindow);
    EXPECT_EQ(info.customButtons, nullptr);

    info.addButton(nullptr);
    EXPECT_EQ(info.customButtons, nullptr);  // a null caption makes nothing
    info.addButton(u"&First");
    info.addButton(u"&First");
    info.addButton(u"");
    ASSERT_NE(info.customButtons, nullptr);
    ASSERT_EQ(info.customButtons->count(), 3u);  // repeated and empty captions are buttons too
    EXPECT_EQ(info.customButtons->getString(1)->toU16String(), u"&First");

    QWidget* owner = reinterpret_cast<QWidget*>(0x1000);  // only stored, never used here
    KXTDInfo owned(owner, true);
    EXPECT_EQ(owned.ownerWindow, owner);
    EXPECT_TRUE(owned.useOwnerWindow);
}

TEST(KXTDInfo, FooterAndExpandedTextSetters) {
    KXTDInfo info;
    info.flags = 0;
    info.setFooterInformation(u"File: /tmp/<a>&b.htm\nsecond", KXTDInfo::kTextOnce);
    EXPECT_EQ(info.footerText->toU16String(), u"File: /tmp/&lt;a&gt;&amp;b.htm<br>second");  // plain goes in escaped
    EXPECT_EQ(info.footerIcon, 4);
    EXPECT_EQ(info.flags, KXTDInfo::kFooterOnce);

    info.setFooterWarning(u"See <a href=\"x\">this</a>.", KXTDInfo::kTextIsMarkup);
    EXPECT_EQ(info.footerText->toU16String(), u"See <a href=\"x\">this</a>.");  // the system's own markup stays
    EXPECT_EQ(info.footerIcon, 1);
    EXPECT_EQ(info.flags, KXTDInfo::kFooterOnce | KXTDInfo::kLinks);

    info.setExpandedText(u"a < b", KXTDInfo::kTextOnce);
    EXPECT_EQ(info.expandedText->toU16String(), u"a < b");  // plain text, shown as such
    EXPECT_TRUE(info.flags & KXTDInfo::kExpandedOnce);

    KXTDInfo unsaved;
    warnUnsavedChanges(&unsaved, 0);
    EXPECT_EQ(unsaved.footerText, nullptr);
    warnUnsavedChanges(&unsaved, kUnsavedChangesFooter);
    EXPECT_EQ(unsaved.footerText->toU16String(), u"Changes will be lost if not saved.");
    EXPECT_EQ(unsaved.footerIcon, 1);
    warnUnsavedChanges(nullptr, kUnsavedChangesFooter);
}
