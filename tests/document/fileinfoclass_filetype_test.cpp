// fileinfoclass_filetype_test.cpp - tests of a document's file type and scheme choice (by media type, file name
// and content), the scheme error shown once per run, the type's name, and the column sorting of its lists.
#include "document/fileinfoclass.h"

#include "document/fileinfoextraclass.h"
#include "document/msginfoclass.h"
#include "document/filetypes.h"
#include "editor/parserclass.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/reportlistview.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSyntaxHighlighting = 0x200000;

/// The media-type test of the engine: only "application/json" is JSON; -1 (failure) for "x/fail".
std::int32_t fakeMediaTypeTest(std::int32_t id, const char16_t* text) {
    if (id != 25018 || !text) return 0;
    const std::u16string mediaType(text);
    if (mediaType == u"x/fail") return -1;
    return mediaType == u"application/json" ? 1 : 0;
}

/// The program object with the built-in file types, a fake engine media-type test, and documents whose
/// scheme collections hold "default" and every type's syntax scheme (as when the scheme files are installed).
class DocumentFileType : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
        engineEntryPoints().ZOLGetInteger5EZW = &fakeMediaTypeTest;
        prg->editorConfig->Flags40 |= kSyntaxHighlighting;
    }
    void TearDown() override {
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }

    std::unique_ptr<fileinfoclass> document(bool schemesInstalled = true) {
        auto made = std::make_unique<fileinfoclass>();
        if (schemesInstalled) {
            made->editDocument->colorSchemes.push_back({u"default", u""});
            for (parserclass* record : *state().fileTypes)
                made->editDocument->syntaxSchemes.push_back({record->key.toU16String(), u""});
        }
        return made;
    }
    std::unique_ptr<fileinfoclass> fileDocument(const char16_t* path) {
        auto made = document();
        made->hasFile = 1;
        made->path.setString(path);
        return made;
    }
    std::unique_ptr<fileinfoclass> webDocument(const char16_t* mediaType) {
        auto made = document();
        auto* request = new fileinfoextraclass();
        request->url.setString(u"http://example.com/page");
        made->setWebRequest(request, 0);
        media_ = std::make_unique<StrStoreW>(mediaType);
        made->webRequest->mediaType = media_.get();
        return made;
    }

    std::unique_ptr<StrStoreW> media_;
};

std::u16string lines(int emptyLines, const char16_t* line) {
    std::u16string text;
    for (int i = 0; i < emptyLines; ++i) text += u"x\n";
    return text + line + u"\n";
}

void addRows(ReportListView& list, std::initializer_list<QStringList> rows) {
    for (const QStringList& texts : rows) {
        ReportListItem item;
        item.caption = texts.value(0);
        item.subItems = texts.mid(1);
        list.addItem(item);
    }
}

QStringList column(const ReportListView& list, int index) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) texts.push_back(list.itemText(row, index));
    return texts;
}

}  // namespace

TEST_F(DocumentFileType, FileNamesChooseTheTypeAndItsScheme) {
    struct Case {
        const char16_t* path;
        std::int32_t detected;
        const char16_t* noExtensionSetting;
        int type;
        const char16_t* syntax;
    };
    const Case cases[] = {
        {u"/w/page.html.en", 0, u"", 1, u"HTML"},
        {u"/w/data.json", 0, u"", 38, u""},  // a Text File: no syntax scheme
        {u"/w/notes.txt", 0, u"", 8, u""},
        {u"/w/style.css", 13, u"", 11, u"CSS"},  // a known extension wins over the detected type
        {u"/w/README", 0, u"", 10, u""},
        {u"/w/README", 0, u"CSS", 11, u"CSS"},
        {u"/w/README", 13, u"CSS", 13, u"JavaScript"},
        {u"/w/file.zzz", 0, u"", 7, u""},
        {u"/w/file.zzz", 0, u"XML", 22, u"XML"},
        {u"/w/file.zzz", 11, u"", 11, u"CSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.path).toStdString() + " " + std::to_string(c.detected));
        prg->editorConfig->NoExtensionFileTypeID.setString(c.noExtensionSetting);
        auto d = fileDocument(c.path);
        d->detectedFileType = c.detected;
        d->applyScheme();
        EXPECT_EQ(d->fileType, c.type);
        EXPECT_EQ(d->editDocument->activeSyntaxScheme(), c.syntax);
    }
}

TEST_F(DocumentFileType, WebMediaTypesChooseTheType) {
    struct Case {
        const char16_t* mediaType;
        std::int32_t detected;
        int type;
    };
    const Case cases[] = {
        {u"text/html; charset=utf-8", 0, 1}, {u"TEXT/HTML", 0, 1},        {u"application/xhtml+xml", 0, 1},
        {u"Application/XHTML+XML", 0, 1},    {u"text/css", 0, 11},        {u"application/json", 0, 38},
        {u"text/plain", 0, 7},               {u"text/plain", 13, 13},     {u"x/fail", 0, 7},
        {u"", 11, 11},                       {u"", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.mediaType).toStdString() + " " + std::to_string(c.detected));
        auto d = webDocument(c.mediaType);
        d->detectedFileType = c.detected;
        d->applyScheme();
        EXPECT_EQ(d->fileType, c.type);
    }
    // A browser-source document is HTML whatever its request says.
    auto source = webDocument(u"text/css");
    source->setWebBrowserSource(true);
    source->applyScheme();
    EXPECT_EQ(source->fileType, 1);
}

TEST_F(DocumentFileType, UntitledDocumentsAreTypedByTheirFirst25Lines) {
    struct Case {
        std::u16string text;
        int byContent;
        int type;
    };
    const Case cases[] = {
        {u"@media screen {\n  p { color: red }\n}\n", 11, 11},
        {u"function start() {\n}\n", 13, 13},
        {lines(19, u"<!DOCTYPE html>"), 1, 1},
        {lines(24, u"<html>"), 1, 1},
        {lines(25, u"<html>"), -1, 7},  // the 26th line is not read
        {u"plain words\n", -1, 7},
        {u"", -1, 7},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto d = document();
        d->editDocument->setText(cases[i].text);
        EXPECT_EQ(d->detectFileTypeByContent(), cases[i].byContent);
        d->applyScheme();
        EXPECT_EQ(d->fileType, cases[i].type);
    }
    auto detected = document();
    detected->editDocument->setText(u"<html>");
    detected->detectedFileType = 11;  // a type found before wins over the content
    detected->applyScheme();
    EXPECT_EQ(detected->fileType, 11);
}

TEST_F(DocumentFileType, TheSchemeFollowsTheHighlightingOptionAndTheRecord) {
    auto d = fileDocument(u"/w/a.css");
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeColorScheme(), u"default");
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"CSS");
    const parserclass* css = findFileType(state().fileTypes.get(), 2, 11, nullptr);
    EXPECT_EQ(d->editDocument->wordSeparators(), css->Delimiters.toU16String());

    prg->editorConfig->Flags40 &= ~kSyntaxHighlighting;
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");

    prg->editorConfig->Flags40 |= kSyntaxHighlighting;
    findFileType(state().fileTypes.get(), 2, 11, nullptr)->ParserFlags &= ~parserclass::kHighlighting;
    d->applyScheme();
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");
}

TEST_F(DocumentFileType, ASchemeThatIsNotInstalledIsReportedOncePerRun) {
    ModalReplyScript script;
    script.reply(kIdOk);
    auto first = document(/*schemesInstalled=*/false);
    first->hasFile = 1;
    first->path.setString(u"/w/a.htm");
    first->applyScheme();
    auto second = document(/*schemesInstalled=*/false);
    second->hasFile = 1;
    second->path.setString(u"/w/b.htm");
    second->applyScheme();

    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: Scheme Error");
    EXPECT_EQ(shown.instruction, u"Error with scheme.");
    EXPECT_EQ(shown.icon, 0x10);
    EXPECT_EQ(shown.text, u"A problem occurred assigning a color and/or syntax scheme. Are the schemes properly "
                          u"installed? Reinstalling the application may help.\n\nMore info: The color scheme "
                          u"\"default\" is not installed.");
    // The documents stay usable, typed and without highlighting.
    for (fileinfoclass* d : {first.get(), second.get()}) {
        EXPECT_EQ(d->fileType, 1);
        EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"");
    }
}

TEST_F(DocumentFileType, TypeNamesAndResolving) {
    struct Case {
        std::int32_t fileType;
        std::int32_t detected;
        int type;
        const char16_t* name;
    };
    const Case cases[] = {{1, 0, 1, u"HTML"},    {38, 0, 38, u"JSON"},  {7, 0, 7, u"Unknown"},
                          {7, 11, 11, u"CSS"},   {8, 11, 8, u"Text File"}, {0, 0, 0, u"Unknown"},
                          {10, 0, 10, u"Unknown"}, {-1, 0, -1, u"Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileType) + " " + std::to_string(c.detected));
        auto d = document();
        d->fileType = c.fileType;
        d->detectedFileType = c.detected;
        EXPECT_EQ(d->getFileType(), c.type);
        EXPECT_EQ(std::u16string(d->getFileTypeName()), c.name);
    }

    auto d = fileDocument(u"/w/a.css");
    EXPECT_EQ(d->resolveFileType(0), 0);  // no option: the type as it is
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenAutomatic), 0);
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset), 11);
    d->fileType = 7;
    d->path.setString(u"/w/a.js");
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset), 7);
    EXPECT_EQ(d->resolveFileType(fileinfoclass::kResolveWhenUnset | fileinfoclass::kResolveWhenAutomatic), 13);
}

TEST_F(DocumentFileType, InitialSortKeys) {
    auto plain = document();
    EXPECT_EQ(plain->messageSortKey, 0);
    EXPECT_EQ(plain->linkSortKey, kInitialLinkSortKey);
    EXPECT_EQ(plain->tagCountSortKey, kInitialTagCountSortKey);
    prg->interfaceSettings->Flags2V45 |= 0x20;  // sort the Main tab by message type
    EXPECT_EQ(document()->messageSortKey, kMessageSortByTypeKey);
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, kInitialOpenedSortKey);
}

// A check's message rows make their texts from their messages: they sort by those texts as rows with texts do,
// through the collation keys too (200 rows and more).
TEST_F(DocumentFileType, MessageRowsWithTextsOnDemandSortByTheirMessages) {
    for (const int rows : {3, 250}) {
        SCOPED_TRACE(rows);
        auto d = document();
        std::vector<std::unique_ptr<msginfoclass>> messages;
        ReportListView list;
        list.setTextSource([](const ReportListItem& item, int column) {
            return QString::fromStdU16String(
                fileinfoclass::messageColumnText(*static_cast<const msginfoclass*>(item.data), column));
        });
        for (int i = 0; i < rows; ++i) {
            auto message = std::make_unique<msginfoclass>();
            message->line = i % 3 == 1 ? 0 : 10 + i;  // every third without a line
            const std::string text = "t" + std::to_string(2000 - i);  // four digits: text order is number order
            message->text.setString(std::u16string(text.begin(), text.end()).c_str());
            ReportListItem item;
            item.textsOnDemand = true;
            item.data = message.get();
            list.addItem(std::move(item));
            messages.push_back(std::move(message));
        }
        d->sortMessagesColumn(&list, 2, 1);  // text, ascending: the reverse of the engine's order
        QStringList texts = column(list, 2);
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(texts, sorted);
        EXPECT_EQ(texts.first(), QStringLiteral("t%1").arg(2000 - rows + 1));
        d->sortMessagesColumn(&list, 1, 1);  // line, ascending: rows without a line last
        const QStringList lines = column(list, 1);
        EXPECT_EQ(lines.first(), "10");
        EXPECT_EQ(lines.last(), "");
        EXPECT_TRUE(list.item(0).caption.isNull());  // sorting made no texts to keep
    }
}

TEST_F(DocumentFileType, MessageListsSortByTheClickedColumn) {
    auto d = document();
    ReportListView list;
    addRows(list, {{"Warning", "", "b"}, {"Error", "12", "a"}, {"Error", "3", "c"}});
    EXPECT_EQ(d->sortMessagesColumn(&list, kNoSortColumn, 1), kNoSortColumn);
    EXPECT_EQ(d->sortMessagesColumn(nullptr, 2, 1), 2);
    EXPECT_EQ(d->sortMessagesColumn(&list, kNoSortColumn, 0), 0);  // key 0: the engine's order stays
    EXPECT_EQ(column(list, 2), (QStringList{"b", "a", "c"}));

    EXPECT_EQ(d->sortMessagesColumn(&list, 1, 1), 0);
    EXPECT_EQ(d->messageSortKey, 0xD);
    EXPECT_EQ(column(list, 1), (QStringList{"3", "12", ""}));  // without a line: last ascending
    d->sortMessagesColumn(&list, 1, 1);
    EXPECT_EQ(d->messageSortKey, 0xC);
    EXPECT_EQ(column(list, 1), (QStringList{"", "12", "3"}));  // ... and first descending
    d->sortMessagesColumn(&list, 0, 1);
    EXPECT_EQ(d->messageSortKey, 0x7);
    EXPECT_EQ(column(list, 0), (QStringList{"Error", "Error", "Warning"}));
    list.addItem(ReportListItem{QStringLiteral("Comment"), {}, -1, false, nullptr});
    d->sortMessagesColumn(&list, kNoSortColumn, 0);  // a refill re-sorts with the stored key
    EXPECT_EQ(column(list, 0).last(), "Comment");
}

TEST_F(DocumentFileType, LinkAndElementListsSortByTheClickedColumn) {
    auto d = document();
    EXPECT_EQ(d->sortLinksColumn(nullptr, 5, 1), -1);  // no Links list
    EXPECT_EQ(d->sortTagCountColumn(nullptr, 0, 1), -1);
    ReportListView links;
    addRows(links, {{"1", "a", "", "ok", "", "100"}, {"2", "b", "", "ok", "", "-"}, {"3", "c", "", "ok", "", "2000"}});
    EXPECT_EQ(d->sortLinksColumn(&links, kNoSortColumn, 1), -1);
    EXPECT_EQ(d->sortLinksColumn(&links, 5, 1), 0);
    EXPECT_EQ(d->linkSortKey, 0x80);
    EXPECT_EQ(column(links, 5), (QStringList{"2000", "100", "-"}));  // largest first
    d->sortLinksColumn(&links, 5, 1);
    EXPECT_EQ(column(links, 5), (QStringList{"-", "100", "2000"}));  // then smallest first
    d->sortLinksColumn(&links, 8, 1);
    EXPECT_EQ(d->linkSortKey, 0x81);  // no ninth column
    d->sortLinksColumn(&links, 3, 1);  // Status: all equal, so the Order sequence
    EXPECT_EQ(column(links, 0), (QStringList{"1", "2", "3"}));
    d->sortLinksColumn(&links, 3, 1);
    EXPECT_EQ(d->linkSortKey, 0x20);
    EXPECT_EQ(column(links, 0), (QStringList{"1", "2", "3"}));  // even descending

    ReportListView tags;
    addRows(tags, {{"p", "5", "5", "0", "100.00"}, {"a", "1", "1", "0", "20.00"}, {"div", "9", "9", "0", "-"}});
    EXPECT_EQ(d->sortTagCountColumn(&tags, kNoSortColumn, 0), 0);  // Element ascending to start with
    EXPECT_EQ(column(tags, 0), (QStringList{"a", "div", "p"}));
    d->sortTagCountColumn(&tags, 4, 1);
    EXPECT_EQ(d->tagCountSortKey, 0x10);
    EXPECT_EQ(column(tags, 0), (QStringList{"p", "a", "div"}));
}

TEST_F(DocumentFileType, ACheckAndLeavingBrowserSourceChooseTheTypeAgain) {
    auto d = fileDocument(u"/w/a.css");
    d->setResultHandle(5, 0);
    EXPECT_EQ(d->fileType, 11);
    d->setWebBrowserSource(true);
    d->applyScheme();
    EXPECT_EQ(d->fileType, 1);
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"HTML");
    d->setWebBrowserSource(false);
    EXPECT_EQ(d->fileType, 11);
    EXPECT_EQ(d->editDocument->activeSyntaxScheme(), u"CSS");
    d->clearResults(1 | 8);  // the handle was never the engine's
}
