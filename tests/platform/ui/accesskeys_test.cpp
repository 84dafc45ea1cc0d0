// accesskeys_test.cpp - tests of one access key per menu level: repeated keys move to a free letter of their
// caption, word starts first, or go; shown ampersands and shortcut texts are left alone.
#include "platform/ui/accesskeys.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>

TEST(AccessKeys, RepeatedKeysMoveToAFreeLetterOrGo) {
    struct Case {
        const char* name;
        QStringList captions;
        QStringList unique;
    };
    const Case cases[] = {
        {"distinct keys stay", {"&File", "&Edit", "No key"}, {"&File", "&Edit", "No key"}},
        {"a word start first", {"&Word Wrap", "&Web Browser"}, {"&Word Wrap", "Web &Browser"}},
        {"then any letter", {"&Gutter", "&Go"}, {"&Gutter", "G&o"}},
        {"case does not count", {"&save", "&Save As"}, {"&save", "Save &As"}},
        {"none left: no key", {"&ab", "&b", "&ba"}, {"&ab", "&b", "ba"}},
        {"shown ampersands", {"&Q", "Q&&&A", "&A"}, {"&Q", "Q&&&A", "A"}},
        {"not after a shown ampersand", {"&X", "&X&&Y"}, {"&X", "X&&Y"}},
        {"not in the shortcut text", {"&Copy", "&Cut\tCtrl+X"}, {"&Copy", "C&ut\tCtrl+X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withUniqueAccessKeys(c.captions), c.unique);
    }
    EXPECT_EQ(accessKeyOf(QStringLiteral("Tom && &Jerry")), QChar(u'j'));
    EXPECT_TRUE(accessKeyOf(QStringLiteral("Tom && Jerry")).isNull());
}

TEST(AccessKeys, AMenuKeepsThemUniqueAsItsItemsChange) {
    QMenu menu;
    menu.addAction(QStringLiteral("&Word Wrap"));
    QAction* hidden = menu.addAction(QStringLiteral("&Wide"));
    hidden->setVisible(false);  // a hidden item takes no key
    QAction* browser = menu.addAction(QStringLiteral("&Web Browser"));
    keepAccessKeysUnique(&menu);
    EXPECT_EQ(browser->text(), QStringLiteral("Web &Browser"));
    EXPECT_EQ(hidden->text(), QStringLiteral("&Wide"));
    QAction* later = menu.addAction(QStringLiteral("&Browse"));
    emit menu.aboutToShow();
    EXPECT_EQ(later->text(), QStringLiteral("B&rowse"));
}
