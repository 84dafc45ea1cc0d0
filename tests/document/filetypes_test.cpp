// filetypes_test.cpp - tests of the file type of a file name, the sort keys' click rule, the results lists'
// comparators, the sort of large lists through collation keys, and the results hint texts.
#include "document/filetypes.h"

#include "core/strstoreexw.h"
#include "editor/parserclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

/// The program object with the built-in file types.
class FileTypeNames : public ProgramTest {
protected:
    // The base set-up and start() come first because state() is read right after them. A failed
    // ASSERT in SetUp keeps the test body from running, so no case looks types up in an incomplete
    // list.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
    }
};

/// A slice clock that moves one millisecond at each reading: a fill makes one step of items a slice.
std::uint64_t steppingClock() noexcept {
    // The count is static and runs on from one list to the next, so time never steps back for a
    // list created later. Two readings differ by at least 1, which uses up the slice length of 1
    // given to setSliceTiming below.
    static std::uint64_t now = 0;
    return ++now;
}

// The caption is column 0, so subItems[0] is what the user sees as column 1. Cells left out at the
// end are absent, not empty, and some cases rely on that: {row("1", {}), ...} with key 0x41 reads
// a seventh sub-item that isn't there. Without an image the index is -1, which linkImageRank ranks
// 0.
ReportListItem row(const char* caption, std::initializer_list<const char*> subItems, int image = -1) {
    ReportListItem item;
    item.caption = QString::fromUtf8(caption);
    for (const char* text : subItems) item.subItems.push_back(QString::fromUtf8(text));
    item.imageIndex = image;
    return item;
}

/// The sign of a comparison, so that the tables state only the order.
int sign(int order) { return (order > 0) - (order < 0); }

// One comparison with its expected sign. In the keys, bit 0 gives the direction and the higher
// bits pick the column: 0x3 and 0x2 are the same column ascending and descending. The order is the
// one the list shows, so for a descending key it is already reversed.
struct OrderCase {
    ReportListItem a;
    ReportListItem b;
    std::int32_t key;
    int order;  ///< -1 a first, 0 equal, 1 b first
};

// Runs one table against one of the three row comparators, which share this signature. Each case
// is compared as a, b only. A rule that must also hold with the rows swapped needs a case of its
// own, as the opened documents without results have.
void expectOrders(int (*compare)(const ReportListItem&, const ReportListItem&, std::intptr_t),
                  const std::vector<OrderCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The zero-based index in the trace is what tells a failing case apart, since the cases
        // carry no names.
        SCOPED_TRACE(i);
        const OrderCase& c = cases[i];
        EXPECT_EQ(sign(compare(c.a, c.b, c.key)), c.order);
    }
}

}  // namespace

TEST_F(FileTypeNames, ExtensionsChooseTheFirstRecordThatListsThem) {
    struct Case {
        const char16_t* name;
        std::uint32_t options;
        int type;
        const char16_t* record;  ///< key of the record handed out; null when none
    };
    // Two numbers stand for "no record": 7 for an extension that no record lists and for an empty
    // name, 10 for a name without an extension. In "/dir.html/README" the only dot belongs to the
    // folder, so the answer is 10 and not 1.
    const Case cases[] = {
        {u"page.html", 0, 1, u"HTML"},
        {u"/site/page.html.en", 0, 1, u"HTML"},  // the language suffix is looked past
        {u"INDEX.PHP", 0, 1, u"HTML"},
        {u"data.json", 0, 38, u"TEXTFILE"},
        {u"DATA.Json", 0, 38, u"TEXTFILE"},
        {u"notes.txt", 0, 8, u"TEXTFILE"},
        {u"theme.scss", 0, 11, u"CSS"},
        {u"main.hpp", 0, 34, u"CPP"},
        {u"main.H", 0, 34, u"CPP"},         // an item between others, of another length
        {u"page.XHTML", 0, 1, u"HTML"},     // the list's last item
        {u"page.tm", 0, 7, nullptr},        // the end of an item ("vtm") is no item
        {u"page.htmx", 0, 7, nullptr},      // nor is more than one
        {u"archive.zzz", 0, 7, nullptr},
        {u"README", 0, 10, nullptr},
        {u"/dir.html/README", 0, 10, nullptr},  // the scan stops at "/"
        {u"http://example.com/a/page.css?x=1#top", kFileNameWebAddress, 11, u"CSS"},
        {u"", 0, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.name).toStdString());
        // The pointer starts at a value that is neither null nor a record. A null found afterwards
        // therefore proves that the look-up cleared it, and not that it was null from the start.
        // It must not be dereferenced before the look-up has set it.
        parserclass* record = reinterpret_cast<parserclass*>(1);
        EXPECT_EQ(fileTypeForFileName(c.name, &record, c.options), c.type);
        if (!*c.name) continue;  // an empty name leaves out alone
        if (c.record) {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->key.toU16String(), c.record);
        } else {
            EXPECT_EQ(record, nullptr);
        }
    }
    // A null name counts like an empty one, and the record pointer may be null when the caller
    // wants the number alone.
    EXPECT_EQ(fileTypeForFileName(nullptr, nullptr, 0), 7);
    EXPECT_EQ(fileTypeForFileName(u"page.htm", nullptr, 0), 1);
}

TEST_F(FileTypeNames, AMemoAnswersAsTheLookUpAlsoPastTheExtensionsItKeeps) {
    FileTypeMemo memo;
    // The list holds more distinct extensions than the memo keeps, so some answers come from the
    // memo and others have to be looked up again. "a.html" stands at both ends to ask for the
    // first extension once more after all the others. Keep the list long when changing it, or the
    // test no longer goes past the memo's limit.
    const char16_t* const names[] = {u"a.html", u"b.HTML", u"c.css", u"d.json", u"e", u"f.zzz", u"g.html.en",
                                     u"", u"h.txt", u"i.c", u"j.pas", u"k.sql", u"l.tcl", u"m.xml", u"n.lua",
                                     u"o.rex", u"p.pl", u"q.vb", u"r.js", u"s.dfm", u"t.cpp", u"u.pyw", u"a.html"};
    // The first round starts with an empty memo, the second with what the first one left in it.
    for (int round = 0; round < 2; ++round) {
        for (const char16_t* name : names) {
            SCOPED_TRACE(QString::fromStdU16String(name).toStdString());
            // The plain look-up serves as the expected value, so this test needs no type numbers
            // and stays right when the built-in types change.
            EXPECT_EQ(memo.typeOf(name), fileTypeForFileName(name, nullptr, 0));
        }
    }
    EXPECT_EQ(memo.typeOf(nullptr), 7);
}

TEST_F(FileTypeNames, HiddenRecordsAreSkippedAndListOrderDecides) {
    // The new record goes behind the built-in ones and claims "htm" too. While both are visible
    // the earlier HTML record wins, and "tpl2", which only the new one lists, shows that the
    // record is in use.
    addFileType(state().fileTypes.get(), u"Templates", u"TPL", 40, u"htm,tpl2", nullptr, nullptr, 0);
    EXPECT_EQ(fileTypeForFileName(u"a.htm", nullptr, 0), 1);  // HTML comes first
    EXPECT_EQ(fileTypeForFileName(u"a.tpl2", nullptr, 0), 40);
    // Hides the HTML record. From here "htm" falls through to the added record, type 40, while
    // "html" has no other visible record that lists it and gives 7. The flag has to be read at
    // each look-up, as nothing rebuilds the list in between.
    findFileType(state().fileTypes.get(), 2, 1, nullptr)->ParserFlags |= parserclass::kHidden;
    EXPECT_EQ(fileTypeForFileName(u"a.htm", nullptr, 0), 40);
    EXPECT_EQ(fileTypeForFileName(u"a.html", nullptr, 0), 7);
}

TEST_F(FileTypeNames, NamesWithoutExtensionTakeTheConfiguredTypeOnRequest) {
    struct Case {
        const char16_t* setting;
        int type;
    };
    // The setting is compared with the record keys without regard to case, so "css" finds the
    // record CSS, type 11. An empty setting and an unknown key both give -1, which differs from
    // the 10 returned when the option is not set.
    const Case cases[] = {{u"", -1}, {u"css", 11}, {u"NoSuchType", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.setting).toStdString());
        prg->editorConfig->NoExtensionFileTypeID.setString(c.setting);
        EXPECT_EQ(fileTypeForFileName(u"Makefile", nullptr, kFileNameNoExtensionSetting), c.type);
        // Without the option the setting must have no effect, whatever it holds.
        EXPECT_EQ(fileTypeForFileName(u"Makefile", nullptr, 0), 10);
    }
}

TEST(SortKeys, AClickFlipsTheDirectionOfTheSameColumnElseTakesTheFirstClickKey) {
    struct Case {
        std::span<const std::int32_t> table;
        std::int32_t key;
        int column;
        std::int32_t after;
    };
    // A click on the column the key already sorts by flips bit 0: 0x20 becomes 0x21. Another
    // column takes its table entry, and a column outside the table leaves the key alone. For
    // messages the bit of value 4 must not count when columns are matched: 0xD is the line key 0x9
    // plus 4, is still recognised as column 1, and flips to 0xC.
    const Case cases[] = {
        {kLinkFirstClickKeys, kInitialLinkSortKey, 3, 0x20},  // Status again: descending
        {kLinkFirstClickKeys, 0x20, 3, 0x21},
        {kLinkFirstClickKeys, 0x21, 5, 0x80},                 // Bytes starts largest first
        {kLinkFirstClickKeys, 0x80, 5, 0x81},
        {kLinkFirstClickKeys, 0x81, 4, 0x5},                  // Type: bit 4
        {kLinkFirstClickKeys, 0x21, 8, 0x21},                 // no ninth column
        {kLinkFirstClickKeys, 0x21, -1, 0x21},
        {kMessageFirstClickKeys, 0, 1, 0x9},
        {kMessageFirstClickKeys, 0xD, 1, 0xC},                // bit 4 kept while the column stays
        {kMessageFirstClickKeys, kMessageSortByTypeKey, 2, 0x11},
        {kTagCountFirstClickKeys, kInitialTagCountSortKey, 0, 0x2},
        {kTagCountFirstClickKeys, 0x2, 1, 0x20},
        {kTagCountFirstClickKeys, 0x10, 4, 0x11},
        {kOpenedFirstClickKeys, kInitialOpenedSortKey, 1, 0x5},
        {kOpenedFirstClickKeys, 0x5, 2, 0x10},
        {kOpenedFirstClickKeys, 0x10, 2, 0x11},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sortKeyAfterClick(cases[i].key, cases[i].column, cases[i].table), cases[i].after);
    }
}

TEST(ResultsComparators, MessageRowsByTypeLineAndText) {
    expectOrders(&compareMessageRows, {
        {row("Error", {"9", "z"}), row("Warning", {"1", "a"}), 0x7, -1},
        {row("Error", {"9", "z"}), row("Warning", {"1", "a"}), 0x6, 1},
        {row("comment", {}), row("MESSAGE", {}), 0x7, 1},
        {row("error", {"1"}), row("ERROR", {"2"}), 0x7, 0},       // equal types compare equal
        {row("Info", {}), row("Error", {}), 0x7, -1},             // unknown types rank -1
        {row("Error", {"5"}), row("Error", {"12"}), 0xD, -1},
        {row("Error", {"5"}), row("Error", {"12"}), 0xC, 1},
        {row("Error", {""}), row("Error", {"3"}), 0xD, 1},        // no line: last ascending
        {row("Error", {""}), row("Error", {"3"}), 0xC, -1},       // ... and first descending
        {row("Error", {"x"}), row("Error", {"3"}), 0xD, 0},       // a failed first read stops both
        {row("Error", {"3"}), row("Error", {"x"}), 0xD, 1},       // the second counts 0
        {row("Error", {"1", "apple"}), row("Error", {"2", "banana"}), 0x15, -1},
        {row("Error", {"1", "apple"}), row("Error", {"2", "banana"}), 0x14, 1},
        {row("Error", {"7", "same"}), row("Error", {"2", "SAME"}), 0x15, 1},   // a tie goes by line
        {row("Error", {"7", "same"}), row("Error", {"2", "SAME"}), 0x14, -1},
        {row("Error", {"1", ""}), row("Error", {"2", "a"}), 0x15, -1},         // empty first
        {row("Error", {"1", ""}), row("Error", {"2", "a"}), 0x14, 1},
        {row("Error", {"1"}), row("Warning", {"2"}), 0x4, 0},
    });
    struct Rank {
        const char* name;
        int rank;
    };
    // The whole word has to match, in either case: "Errors" is as unknown as an empty text. Since
    // unknown types get -1, they stand before the errors in ascending order.
    const Rank ranks[] = {{"Error", 1}, {"warning", 2}, {"MESSAGE", 3}, {"Comment", 4}, {"", -1}, {"Errors", -1}};
    for (const Rank& r : ranks) EXPECT_EQ(messageTypeRank(QString::fromUtf8(r.name)), r.rank) << r.name;
}

TEST(ResultsComparators, LinkRowsByEachColumn) {
    // Status rows are compared in three steps: the rank of the image, then the text, then the
    // Order number. With images 0 and 3 the ranks are 1 and 4, so the first row leads under 0x21.
    // The last step ignores the direction: of two "ok" rows with image 3, number 3 precedes number
    // 5 under both 0x21 and 0x20. The same holds for an empty content type, which goes last under
    // 0x101 and 0x100. Key 0x200 picks no column and gives 0.
    expectOrders(&compareLinkRows, {
        {row("2", {}), row("10", {}), 0x3, -1},
        {row("2", {}), row("10", {}), 0x2, 1},
        {row("x", {}), row("10", {}), 0x3, 0},
        {row(" 7", {}), row("10", {}), 0x3, -1},                // blanks, signs and leading zeros as numbers
        {row("-4", {}), row("2", {}), 0x3, -1},
        {row("0012", {}), row("9", {}), 0x3, 1},
        {row("999999999", {}), row("1000000000", {}), 0x3, -1},
        {row("12345678901", {}), row("5", {}), 0x3, 0},         // past 32 bits: not a number
        {row("a", {"http://a"}), row("b", {"http://b"}), 0x9, -1},
        {row("a", {"", "http://b"}), row("b", {"", "http://a"}), 0x11, 1},
        {row("1", {"", "", "ok"}, 0), row("2", {"", "", "ok"}, 3), 0x21, -1},  // bad before good
        {row("1", {"", "", "ok"}, 0), row("2", {"", "", "ok"}, 3), 0x20, 1},
        {row("1", {"", "", "ok"}, 7), row("2", {"", "", "ok"}, 0), 0x21, -1},  // odd images rank 0
        {row("1", {"", "", "found"}, 2), row("2", {"", "", "moved"}, 2), 0x21, -1},
        {row("1", {"", "", "found"}, 2), row("2", {"", "", "moved"}, 2), 0x20, 1},
        {row("5", {"", "", "ok"}, 3), row("3", {"", "", "ok"}, 3), 0x21, 1},   // Order ascending ...
        {row("5", {"", "", "ok"}, 3), row("3", {"", "", "ok"}, 3), 0x20, 1},   // ... in both directions
        {row("1", {"", "", "", "img"}), row("2", {"", "", "", "link"}), 0x5, -1},
        {row("1", {"", "", "", "", "100"}), row("2", {"", "", "", "", "2000"}), 0x80, 1},  // largest first
        {row("1", {"", "", "", "", "100"}), row("2", {"", "", "", "", "2000"}), 0x81, -1},
        {row("1", {"", "", "", "", "-"}), row("2", {"", "", "", "", "0"}), 0x81, -1},
        {row("1", {"", "", "", "", "?"}), row("2", {"", "", "", "", "5"}), 0x81, 0},
        {row("1", {"", "", "", "", "", ""}), row("2", {"", "", "", "", "", "text/css"}), 0x101, 1},
        {row("1", {"", "", "", "", "", ""}), row("2", {"", "", "", "", "", "text/css"}), 0x100, 1},
        {row("1", {"", "", "", "", "", "text/css"}), row("2", {"", "", "", "", "", "TEXT/CSS"}), 0x101, 0},
        {row("1", {"", "", "", "", "", "a/b"}), row("2", {"", "", "", "", "", "c/d"}), 0x100, 1},
        {row("1", {}), row("2", {"", "", "", "", "", "", "note"}), 0x41, 1},
        {row("1", {"", "", "", "", "", "", "alpha"}), row("2", {"", "", "", "", "", "", "beta"}), 0x41, -1},
        {row("1", {"a"}), row("2", {"b"}), 0x200, 0},
    });
    // Only the indexes 0 to 3 have a rank of their own, one higher than the index. Those outside,
    // below and above, share rank 0 and so come first in ascending order.
    const int images[][2] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}};
    for (const auto& image : images) EXPECT_EQ(linkImageRank(image[0]), image[1]) << image[0];
}

TEST(ResultsComparators, ElementCountAndOpenedDocumentRows) {
    // The fourth sub-item is a decimal number of which only part of the fraction counts: 12.50 and
    // 12.51 differ, while 0.001 and 0.002 compare equal. A "-" ranks below 0.00. Values too large
    // for the conversion end up equal to each other but still above an ordinary 5.
    expectOrders(&compareTagCountRows, {
        {row("a", {}), row("b", {}), 0x3, -1},
        {row("a", {}), row("b", {}), 0x2, 1},
        {row("p", {"5"}), row("q", {"10"}), 0x20, 1},
        {row("p", {"", "4"}), row("q", {"", "3"}), 0x5, 1},
        {row("p", {"", "", "x"}), row("q", {"", "", "3"}), 0x9, 0},
        {row("p", {"", "", "", "12.50"}), row("q", {"", "", "", "12.51"}), 0x10, 1},
        {row("p", {"", "", "", "0.001"}), row("q", {"", "", "", "0.002"}), 0x11, 0},  // truncated to 0
        {row("p", {"", "", "", "-"}), row("q", {"", "", "", "0.00"}), 0x11, -1},
        {row("p", {"", "", "", "1e38"}), row("q", {"", "", "", "2e38"}), 0x11, 0},  // both overflow
        {row("p", {"", "", "", "1e38"}), row("q", {"", "", "", "5"}), 0x11, 1},
    });
    // The sub-items are not in key order: the results text is the second one and uses 0x11, the
    // path is the third and uses 0x9. A row without results goes last in both directions, so the
    // empty text has to be handled before the direction is applied. The last case is the one
    // before it with the rows swapped.
    expectOrders(&compareOpenedRows, {
        {row("a.htm", {}), row("b.htm", {}), 0x3, -1},
        {row("a.htm", {}), row("b.htm", {}), 0x2, 1},
        {row("x", {"CSS"}), row("y", {"HTML"}), 0x5, -1},
        {row("x", {"", "", "/b/x"}), row("y", {"", "", "/a/y"}), 0x9, 1},
        {row("x", {"", "02e,00w"}), row("y", {"", "01e,05w"}), 0x11, 1},
        {row("x", {"", ""}), row("y", {"", "01e,05w"}), 0x11, 1},  // without results: last ascending
        {row("x", {"", ""}), row("y", {"", "01e,05w"}), 0x10, 1},  // ... and descending
        {row("x", {"", "01e,05w"}), row("y", {"", ""}), 0x10, -1},
    });
}

TEST(ResultsComparators, CategoryNamesIgnoreCase) {
    StrStoreExW colors;
    colors.setString(u"Colors");
    EXPECT_EQ(compareCategoryName(&colors, u"cOLORS"), 0);
    EXPECT_LT(compareCategoryName(&colors, u"links"), 0);
    EXPECT_GT(compareCategoryName(&colors, u"Borders"), 0);
    // A null category object counts as an empty name and a null text as an empty text. That is why
    // null against "" is equal and "Colors" is greater than null.
    EXPECT_EQ(compareCategoryName(nullptr, u""), 0);
    EXPECT_LT(compareCategoryName(nullptr, u"a"), 0);
    EXPECT_GT(compareCategoryName(&colors, nullptr), 0);
}

TEST(ResultsComparators, LargeListsSortAsTheComparatorsDo) {
    // Enough rows for collation keys; ties and empty texts included, so stability and the rules show.
    std::mt19937 random(7);
    // "alpha" and "Alpha" differ in case alone, so they tie where case is ignored. With seven
    // words for 600 rows there are many ties, and these show whether the sort is stable.
    const char* words[] = {"", "alpha", "beta", "gamma", "delta", "Alpha", "epsilon"};
    std::vector<ReportListItem> rows;
    for (int i = 0; i < 600; ++i) {
        const auto word = [&] { return words[random() % std::size(words)]; };
        const std::string order = std::to_string(i + 1);
        // About one row in five gets no line. The others draw from 0 to 49, so line numbers repeat
        // as well.
        const std::string line = random() % 5 ? std::to_string(random() % 50) : std::string();
        rows.push_back(row(order.c_str(), {word(), word(), word(), word(), "1", word(), word()},
                           static_cast<int>(random() % 4)));
        rows.back().caption = QString::fromStdString(order);
        rows.back().subItems[0] = QString::fromStdString(line);  // as a message row: the line
    }
    struct Case {
        ReportListView::Compare compare;
        std::int32_t key;
    };
    const Case cases[] = {{&compareLinkRows, 0x21}, {&compareLinkRows, 0x20}, {&compareLinkRows, 0x11},
                          {&compareLinkRows, 0x101}, {&compareLinkRows, 0x40}, {&compareMessageRows, 0x15},
                          {&compareMessageRows, 0x14}, {&compareTagCountRows, 0x3}};
    // A locale with real collation sorts by collation keys; the "C" locale compares code units and makes none.
    // A list still filling when the sort comes is made whole first: the order covers every row.
    struct DefaultLocale {
        // The member initialiser runs before the constructor's body, so "before" holds the old
        // default when setDefault changes it. The destructor restores it also when a failed ASSERT
        // leaves the test early; otherwise later tests would run in the wrong locale.
        QLocale before;
        explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
        ~DefaultLocale() { QLocale::setDefault(before); }
    };
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        const DefaultLocale chosen(locale);
        for (const bool filling : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(locale.name().toStdString() + (filling ? " filling, key " : " key ") +
                             std::to_string(c.key));
                // Each case gets a list of its own, because a sorted list would hand its order on
                // to the next case's ties.
                ReportListView list;
                list.setSliceTiming(&steppingClock, 1);  // one step of items a slice
                std::size_t next = 0;
                // Adds at most "most" rows and tells whether more remain. "next" is captured by
                // reference, so each slice goes on where the last one stopped. It has to stay
                // alive until the sort below has completed the fill.
                const auto addRows = [&list, &rows, &next](int most) {
                    for (int n = 0; n < most && next < rows.size(); ++n) list.addItem(rows[next++]);
                    return next < rows.size();
                };
                if (filling) {
                    list.fillInSlices(addRows);
                    // Makes sure that the fill is really unfinished. If all rows were in already,
                    // the filling case would test the same as the other one.
                    ASSERT_LT(list.count(), static_cast<int>(rows.size()));
                } else {
                    addRows(static_cast<int>(rows.size()));
                }
                sortResultsList(&list, c.compare, c.key);
                // Starts from the rows in their original order, as the list did. A stable sort
                // keeps ties in that order, so both sides must begin alike.
                std::vector<ReportListItem> expected = rows;
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const ReportListItem& a, const ReportListItem& b) {
                                     return c.compare(a, b, c.key) < 0;
                                 });
                // The counts must agree before the loop, which indexes "expected" by the list's
                // rows. Comparing captions is enough because each row's caption is its unique
                // number.
                ASSERT_EQ(list.count(), static_cast<int>(expected.size()));
                for (int i = 0; i < list.count(); ++i)
                    ASSERT_EQ(list.item(i).caption, expected[i].caption) << "row " << i;
            }
        }
    }
    sortResultsList(nullptr, &compareLinkRows, 0x21);  // nothing to sort
}

TEST(ResultsHints, TextsByKind) {
    // Wrapping the result in std::u16string makes the check compare the texts themselves. Kinds
    // outside 1 to 3 give an empty text.
    EXPECT_EQ(std::u16string(getResultsHintText(1)),
              u"You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_EQ(std::u16string(getResultsHintText(2)),
              u"You must first validate the document (F6 or click here) to extract the links.");
    EXPECT_EQ(std::u16string(getResultsHintText(3)),
              u"You must first validate the document (F6 or click here) to see the structure.");
    for (int kind : {0, 4, -1}) EXPECT_EQ(std::u16string(getResultsHintText(kind)), u"") << kind;
}
