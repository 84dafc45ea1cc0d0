// parserclass_test.cpp - tests of the file types: built-in table, registry settings, scheme loading, lookups.
#include "editor/parserclass.h"

#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/registrytest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>

// The fixture adds nothing to RegistryTest. The tests share no list: they build their own
// FileTypeList, so what one puts in its list cannot reach another through memory.
class FileTypes : public RegistryTest {};

TEST_F(FileTypes, FirstStartWritesTheBuiltInValuesAndLookupsFindThem) {
    FileTypeList list;
    // This and the size check are ASSERTs because the indexing below needs a filled list.
    ASSERT_EQ(addDefaultFileTypes(&list), 0);
    ASSERT_EQ(list.inarray, 18u);
    EXPECT_EQ(list[0]->ParserFlags, 0x7FFF000Bu);
    EXPECT_EQ(list[1]->ParserFlags, 0x7FFF0007u);
    // The values are read back through a separate registry object, so the check covers what was
    // written and not what the list holds in memory.
    KXRegistryExW registry(false);
    ASSERT_TRUE(registry.openKey(u"\\Software\\Brackenfold\\Zolvane v4\\FileTypesAndParsers\\V9_SYNTAX_HTML", false));
    StrStoreW description;
    EXPECT_TRUE(registry.readString(u"Description", description, 0));
    EXPECT_EQ(description.view(), u"HTML");
    EXPECT_FALSE(registry.valueExists(u"SchemeFileV160"));
    // With 1 as the second argument the text decides. With 2 the number decides and the text may
    // be null: 1 gives list[1], while 38 matches no entry and gives null.
    EXPECT_EQ(findFileType(&list, 1, 0, u"html"), list[1]);
    EXPECT_EQ(findFileType(&list, 2, 1, nullptr), list[1]);
    EXPECT_EQ(findFileType(&list, 2, 38, nullptr), nullptr);
    EXPECT_EQ(std::u16string_view(getFileTypeText(&list, 1, 11, -1)), u"css,less,scss");
    EXPECT_EQ(getFileTypeText(&list, 1, 99, -1), nullptr);
    EXPECT_EQ(std::u16string_view(findKeyByDescription(&list, 1, u"text file", -1)), u"TEXTFILE");
    EXPECT_EQ(std::u16string_view(list[1]->getText(3, 0)), u"On");
}

TEST_F(FileTypes, StoredValuesReplaceBuiltInOnes) {
    {
        // The inner block destroys this list before the second one is built, so the changed values
        // can only come back from the registry.
        FileTypeList list;
        addDefaultFileTypes(&list);
        list[1]->FileExtensions = StrStoreW(u"htm,html");
        list[1]->schemePath = StrStoreW(u"/elsewhere/HTML.xml");
        ASSERT_EQ(saveFileTypes(&list, kFileTypesAndParsersKey), 0);
    }
    FileTypeList list;
    addDefaultFileTypes(&list);
    EXPECT_EQ(list[1]->FileExtensions.view(), u"htm,html");
    EXPECT_EQ(list[1]->schemePath.view(), u"/elsewhere/HTML.xml");
    EXPECT_EQ(addDefaultFileTypes(nullptr), -1);
}

TEST_F(FileTypes, SchemesLoadUntilTheFirstMissingFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // Only default.xml is written. The HTML entry points at a file that does not exist, while the
    // CSS entry after it points at the good one, so a CSS scheme that fails to appear shows the
    // loop stopped rather than a second bad path.
    std::ofstream(folder.file("default.xml")) << "<scheme/>";
    FileTypeList list;
    addFileType(&list, u"Default Color Scheme", u"default", -1, nullptr, nullptr, nullptr, 0x8);
    addFileType(&list, u"Text File", u"TEXTFILE", 8, u"txt", nullptr, nullptr, 0x4);
    addFileType(&list, u"HTML", u"HTML", 1, u"htm", nullptr, nullptr, 0x4);
    addFileType(&list, u"CSS", u"CSS", 11, u"css", nullptr, nullptr, 0);
    list[0]->schemePath = StrStoreW(folder.file("default.xml").string().c_str());
    list[2]->schemePath = StrStoreW(folder.file("HTML.xml").string().c_str());
    list[3]->schemePath = StrStoreW(folder.file("default.xml").string().c_str());
    EditDocument document;
    EXPECT_EQ(loadSchemeIntoDocument(&document, list[1]), 1);  // the text type has no scheme
    ModalReplyScript script;
    // The reply is queued before the call because loadSchemes shows its message while it runs.
    script.reply(1);
    EXPECT_EQ(loadSchemes(&list, &document), -2);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Could Not Load Scheme");
    EXPECT_EQ(script.shown()[0].text, u"Could not load the editor parser syntax scheme for HTML.");
    EXPECT_EQ(script.shown()[0].footer, u"File: " + std::u16string(list[2]->schemePath.view()));
    ASSERT_EQ(document.colorSchemes.size(), 1u);
    EXPECT_EQ(document.colorSchemes[0].name, u"default");
    EXPECT_TRUE(document.syntaxSchemes.empty());  // CSS after HTML was not loaded
}
