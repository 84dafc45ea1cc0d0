// targetlistfile_test.cpp - tests of target-list files: one sample per form with its expected parse, the XML
// round trip with content this version does not read, version notices, the failure codes on bad input, the
// private mode of lists with credentials, and the open and save commands with their dialogs.
#include "batch/targetlistfile.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "platform/ui/modalreply.h"
#include "program/batchwizclass.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"
#include "tests/testsupport/programtest.h"

#include <QFileDialog>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;

// The same file target stands on both sides of a URL, so a load shows both that equal targets are
// kept and that the URL moves to the front. The future and unknown attributes and the note element
// are there to be carried through a save. Each \xA9 is followed by a full stop, which is no hex
// digit and so ends the escape.
constexpr const char* kXmlSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<zolbatchwizardtargetlist version=\"8\">\n"
    " <options htmlreportfilename=\"/r/report.html\" htmlreportscripts=\"\" excludestrings=\"/skip*\" "
    "functionsfilename=\"/f/user.zfs\" optionflags=\"65535\" future=\"x\"/>\n"
    " <target flags=\"1069547537\" target=\"/site/a &amp; &quot;b&quot; \xC3\xA9.htm\" dayslimit=\"0.5\" "
    "errors=\"2\" warnings=\"1\" unknown=\"u\"><note>kept</note></target>\n"
    " <target flags=\"1069547540\" target=\"http://example.com/\" flextensions=\"(default)\" flmimetypes=\"text/html\" "
    "fllimitto=\"http://example.com/\" fldepthlimit=\"3\"><fiec url=\"http://example.com/\" flags=\"4\" "
    "acceptlanguage=\"de\"/></target>\n"
    " <target flags=\"1069547537\" target=\"/site/a &amp; &quot;b&quot; \xC3\xA9.htm\" dayslimit=\"0.5\" "
    "errors=\"2\" warnings=\"1\" unknown=\"u\"><note>kept</note></target>\n"
    "</zolbatchwizardtargetlist>\n";

// CRLF line ends and one NAME=value per line, with a FIEC block nested in its target. Two values
// change on reading: FLDEPTHLIMIT=-9 comes out as -1, and FLEXTENSIONS=(default) as no value at
// all.
constexpr const char* kTextSample =
    "<ZOLBATCHWIZARDTARGETLIST>\r\n"
    "VERSION=5\r\n"
    "<OPTIONS>\r\n"
    "HTMLREPORTFILENAME=/r/old.html\r\n"
    "HTMLREPORTSCRIPTS=/s/x.js\r\n"
    "EXCLUDEBEGINSTRINGS=/tmp\r\n"
    "</OPTIONS>\r\n"
    "<TARGET>\r\n"
    "FLAGS=1069547666\r\n"
    "TARGET=/site/\r\n"
    "ERRORS=4\r\n"
    "FLEXTNOFOLLOW=pdf,zip\r\n"
    "FLEXTENSIONS=(default)\r\n"
    "FLDEPTHLIMIT=-9\r\n"
    "</TARGET>\r\n"
    "<TARGET>\r\n"
    "FLAGS=1069547540\r\n"
    "TARGET=http://h/\r\n"
    "<FIEC>\r\n"
    "VERSION=1\r\n"
    "URL=http://h/\r\n"
    "ACCEPTLANGUAGE=fr\r\n"
    "</FIEC>\r\n"
    "</TARGET>\r\n"
    "</ZOLBATCHWIZARDTARGETLIST>\r\n";

// The word before the colon gives the type, in upper or lower case and with or without a space
// after it. The empty line and the unknown word "other" are passed over, but text with no colon at
// all would fail the load with kListVeryOldBadLine.
constexpr const char* kVeryOldSample = "File: /site/a.htm\n\nURL : http://h/x\ndir : /site/sub\nother: skipped\n";

class TargetListFile : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    // A load leaves its options behind currentListOptions(), outside any list, so they are dropped
    // here; otherwise the next test would start with the options of this one.
    void TearDown() override {
        setCurrentListOptions(nullptr);
        ProgramTest::TearDown();
    }
    StrStoreW write(const char* name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before its name goes back to a caller that opens it. Binary mode keeps the CRLF
        // and NUL bytes of the samples as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return StrStoreW(utf8ToUtf16(path));
    }
    static std::string read(const StrStoreW& name) {
        std::ifstream in(utf16ToUtf8(name.view()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// Loads bytes with every dialog answered; the result and the captions shown.
    int load(BatchTargetList& list, const std::string& bytes, std::vector<std::u16string>* captions = nullptr,
             ErrorStoreW* errors = nullptr) {
        ModalReplyScript script;
        // The replies are queued in advance, since the dialogs appear in the middle of
        // loadTargetList. The old text sample uses two of them and the XML sample none. The script
        // has to live until its record has been copied to captions.
        for (int i = 0; i < 4; ++i) script.reply(1);
        const int result = loadTargetList(list, write("in.lst", bytes), nullptr, errors);
        if (captions) {
            for (const ModalDialogRecord& r : script.shown()) captions->push_back(r.caption);
        }
        return result;
    }
};

std::vector<std::u16string> texts(const BatchTargetList& list) {
    std::vector<std::u16string> out;
    for (T* t : list) out.push_back(t->text.toU16String());
    return out;
}

}  // namespace

TEST_F(TargetListFile, XmlSampleParsesAndRoundTrips) {
    BatchTargetList list;
    std::vector<std::u16string> captions;
    ASSERT_EQ(load(list, kXmlSample, &captions), kListLoaded);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(list.clean, 1);
    // Duplicates are allowed on load; the URL comes first.
    const std::u16string name = u"/site/a & \"b\" \u00E9.htm";
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"http://example.com/", name, name}));
    const T& url = *list[0];
    EXPECT_EQ(url.followExtensions, nullptr);
    ASSERT_TRUE(url.mimeTypes);
    EXPECT_EQ(url.mimeTypes->view(), u"text/html");
    EXPECT_EQ(url.depthLimit, 3);
    ASSERT_TRUE(url.request);
    EXPECT_EQ(url.request->acceptLanguage.view(), u"de");
    EXPECT_EQ(url.request->flags, 4u);
    const T& file = *list[1];
    EXPECT_EQ(file.flags, 0x3FC00011u);
    EXPECT_EQ(file.daysLimit, 0.5);
    EXPECT_EQ(file.depthLimit, -1);
    EXPECT_EQ(file.errors, 2);
    EXPECT_FALSE(file.request);
    // The options are not part of the BatchTargetList; the load puts them behind
    // currentListOptions(), so they can be checked only after it has run.
    const batchwizclass2* options = currentListOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->reportFile.view(), u"/r/report.html");
    EXPECT_EQ(options->excludeStrings.view(), u"/skip*");
    EXPECT_EQ(options->functionsFiles.view(), u"/f/user.zfs");
    EXPECT_TRUE(options->reportScripts.isEmpty());
    EXPECT_EQ(options->listOptionFlags, 0xFFFFu);

    const StrStoreW saved(utf8ToUtf16(folder_ + "/out.lst"));
    // Set to 0 by hand, because the load left it at 1 and the check after the save would otherwise
    // pass without the save doing anything.
    list.clean = 0;
    ASSERT_EQ(saveTargetListNodes(list, saved), 0);
    EXPECT_EQ(list.clean, 1);
    const std::string text = read(saved);
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    // Attributes and elements without a field of their own, next to values that must be escaped or
    // encoded again: the ampersand as an entity and the accented letter as its two UTF-8 bytes.
    for (const char* kept : {"future=\"x\"", "unknown=\"u\"", "<note>kept</note>", "errors=\"2\"",
                             "dayslimit=\"0.5\"", "&amp;", "\xC3\xA9"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    }
    EXPECT_EQ(text.find("optionflags"), std::string::npos);   // 0xFFFF is not written
    EXPECT_EQ(text.find("flextensions"), std::string::npos);  // "(default)" read as no value

    BatchTargetList again;
    ASSERT_EQ(load(again, text), kListLoaded);
    ASSERT_EQ(again.inarray, list.inarray);
    for (std::uint32_t i = 0; i < list.inarray; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again[i]->text.view(), list[i]->text.view());
        EXPECT_EQ(again[i]->flags, list[i]->flags);
        EXPECT_EQ(again[i]->daysLimit, list[i]->daysLimit);
        EXPECT_EQ(again[i]->depthLimit, list[i]->depthLimit);
        EXPECT_EQ(again[i]->limitTo, list[i]->limitTo);
        EXPECT_EQ(again[i]->mimeTypes, list[i]->mimeTypes);
        EXPECT_EQ(again[i]->request != nullptr, list[i]->request != nullptr);
    }
    // The file is what the node form of each element prints as one tree.
    KXNodeClassW document;
    KXNodeClassW* root = document.addChild(u"zolbatchwizardtargetlist", 0);
    root->setAttributeValue(u"version", u"8", KXNodeClassW::kAttrAddMissing);
    // The options are asked for anew, because the second load has read options too, and the
    // pointer taken after the first load may no longer be the current one.
    ASSERT_EQ(currentListOptions()->saveToNode(*root), 0);
    for (T* t : list) t->saveToNode(*root);
    const StrStoreW treeFile(utf8ToUtf16(folder_ + "/tree.lst"));
    ASSERT_EQ(root->saveToFile(treeFile, 65001, 0, 0, 2), 0);
    // Byte equality ties the two ways of writing together: a change to the order, layout or
    // indentation in one has to be made in the other.
    EXPECT_EQ(read(treeFile), text);

    const StrStoreW savedAgain(utf8ToUtf16(folder_ + "/again.lst"));
    // Saving the reloaded list must give the same bytes, so repeated opening and saving does not
    // make a file drift. This also covers the contents of each request, which the loop above
    // compares only by presence.
    ASSERT_EQ(saveTargetListNodes(again, savedAgain), 0);
    EXPECT_EQ(read(savedAgain), text);
}

TEST_F(TargetListFile, OldTextSampleParses) {
    BatchTargetList list;
    std::vector<std::u16string> captions;
    ASSERT_EQ(load(list, kTextSample, &captions), kListLoaded);
    // Version 5 with exclusion strings: the old-format notice and the exclusion notice.
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Zolvane: Old Format Target List",
                                                     u"Zolvane: Important Option Change"}));
    // The sample has the folder first, but the load puts the URL in front, so list[0] comes from
    // the second TARGET block.
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"http://h/", u"/site/"}));
    const T& folder = *list[1];
    EXPECT_EQ(folder.flags, 1069547666u);
    EXPECT_EQ(folder.errors, 4);
    ASSERT_TRUE(folder.noFollowExtensions);
    EXPECT_EQ(folder.noFollowExtensions->view(), u"pdf,zip");
    EXPECT_EQ(folder.followExtensions, nullptr);
    EXPECT_EQ(folder.depthLimit, -1);
    ASSERT_TRUE(list[0]->request);
    EXPECT_EQ(list[0]->request->acceptLanguage.view(), u"fr");
    const batchwizclass2* options = currentListOptions();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->reportFile.view(), u"/r/old.html");
    EXPECT_TRUE(options->reportScripts.isEmpty());   // the scripts line is not read
    EXPECT_EQ(options->excludeStrings.view(), u"/tmp");
}

TEST_F(TargetListFile, VeryOldSampleParses) {
    BatchTargetList list;
    std::vector<std::u16string> captions;
    ASSERT_EQ(load(list, kVeryOldSample, &captions), kListLoaded);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Zolvane: Old Format"}));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"http://h/x", u"/site/sub", u"/site/a.htm"}));
    EXPECT_EQ(list[0]->flags & T::kTypeBits, T::kUrl);
    EXPECT_EQ(list[1]->flags & T::kTypeBits, T::kFolder);
    EXPECT_EQ(list[2]->flags & T::kTypeBits, T::kFile);
}

// Lines out of order, and equal targets: the first of them stays and the others go without a message.
TEST_F(TargetListFile, VeryOldFormKeepsTheFirstOfEqualTargetsUnsaid) {
    BatchTargetList list;
    std::vector<std::u16string> captions;
    ASSERT_EQ(load(list, "File: /site/b.htm\nFILE: /SITE/B.htm\nFile: /site/a.htm\nURL : http://h/x\n"
                         "url : http://h/x\nDir : /site\n",
                   &captions),
              kListLoaded);
    EXPECT_EQ(captions, (std::vector<std::u16string>{u"Zolvane: Old Format"}));
    EXPECT_EQ(texts(list), (std::vector<std::u16string>{u"http://h/x", u"/site", u"/site/a.htm", u"/site/b.htm"}));
}

TEST_F(TargetListFile, VersionNotices) {
    struct Case {
        const char* version;
        const char* options;
        std::uint32_t notices;
    };
    // Version 7 has both string options and still gives just the old-version bit, while version 5
    // adds a bit for the option that is present, so the string notices depend on the version as
    // well as on the attribute. Version 0 gives no notice.
    const Case cases[] = {
        {"8", "", 0},
        {"9", "", kNoticeNewerVersion},
        {"7", " excludestrings=\"x\" cistrings=\"y\"", kNoticeOldVersion},
        {"5", " excludestrings=\"x\"", kNoticeOldVersion | kNoticeExcludeStringsChanged},
        {"5", " cistrings=\"y\"", kNoticeOldVersion | kNoticeCiStringsChanged},
        {"0", "", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string xml = std::string("<?xml version=\"1.0\"?><zolbatchwizardtargetlist version=\"") +
                                cases[i].version + "\"><options" + cases[i].options + "/></zolbatchwizardtargetlist>";
        FileStoreW lines;
        StrStoreW* text = new StrStoreW(utf8ToUtf16(xml));
        lines.addText(text, 0);
        BatchTargetList list;
        batchwizclass2 options;
        // The start value 99 is no expected result, so the two cases that expect 0 prove that the
        // function writes the notices itself.
        std::uint32_t notices = 99;
        ASSERT_EQ(readTargetListLines(list, lines, nullptr, options, &notices, nullptr), kListLoaded);
        EXPECT_EQ(notices, cases[i].notices);
    }
}

TEST_F(TargetListFile, BadInputGivesItsCodeAndAnEmptyList) {
    const std::string deep = "<?xml version=\"1.0\"?><zolbatchwizardtargetlist>" + std::string(300 * 3, ' ');
    std::string nested = "<?xml version=\"1.0\"?><zolbatchwizardtargetlist>";
    for (int i = 0; i < 400; ++i) nested += "<a>";
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    };
    // The binary case states its length of 7, because a string made from the literal alone would
    // stop at the leading NUL and repeat the empty case. Where text breaks off, the code tells the
    // place: outside a block, inside TARGET or OPTIONS, or inside a FIEC block, which has its own
    // code although it lies in a TARGET.
    const Case cases[] = {
        {"empty", "", kListNoFormat},
        {"binary", std::string("\x00\x01\xFF\xFE\x80zz", 7), kListNoFormat},
        {"text without end", "<ZOLBATCHWIZARDTARGETLIST>\nVERSION=8\n", kListTextEndedOutside},
        {"text ends in target", "<ZOLBATCHWIZARDTARGETLIST>\n<TARGET>\nTARGET=/a\nFLAGS=1\n",
         kListTextEndedInBlock},
        {"text ends in options", "<ZOLBATCHWIZARDTARGETLIST>\n<OPTIONS>\n", kListTextEndedInBlock},
        {"text with open request", "<ZOLBATCHWIZARDTARGETLIST>\n<TARGET>\nTARGET=http://h/\n<FIEC>\nURL=x\n",
         kListTextBadRequest},
        {"very old line without separator", "File: /a\nnot a target\n", kListVeryOldBadLine},
        {"XML cut short", "<?xml version=\"1.0\"?><zolbatchwizardtargetlist version=\"8\"><target flags=\"1\" ",
         kListNodeFailed},
        {"XML nested too deep", nested, kListNodeFailed},
        {"XML without root", "<?xml version=\"1.0\"?><list><target target=\"/a\"/></list>", kListNodeFailed},
        {"XML root only", deep + "</zolbatchwizardtargetlist>", kListLoaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchTargetList list;
        // Without this target an empty list after a failed load would prove nothing; with it, a
        // count of 0 shows that the old contents were thrown away.
        insertTarget(nullptr, list, std::make_unique<T>());   // a target from before the load
        ErrorStoreW errors;
        EXPECT_EQ(load(list, c.bytes, nullptr, &errors), c.result);
        if (c.result != kListLoaded) {
            EXPECT_EQ(list.inarray, 0u);
        }
    }
    // kListNodeFailed covers several causes, and the id and text in the ErrorStoreW tell which one
    // it was. A file that is not there gives kListReadFailed instead.
    ErrorStoreW errors;
    BatchTargetList list;
    ASSERT_EQ(load(list, "<?xml version=\"1.0\"?><list/>", nullptr, &errors), kListNodeFailed);
    EXPECT_EQ(errors.id, kErrorNoListRoot);
    EXPECT_EQ(errors.getErrorText().view(), u"2004120706: can't find \"zolbatchwizardtargetlist\" tag");
    EXPECT_EQ(loadTargetList(list, StrStoreW(utf8ToUtf16(folder_ + "/missing.lst")), nullptr, &errors),
              kListReadFailed);
}

TEST_F(TargetListFile, AListFileAboveTheLimitIsRefusedBeforeItIsRead) {
    // Targets of a usual length: a tenth of 100,000 of them take less than a tenth of the limit.
    BatchTargetList many;
    for (int i = 0; i < 10000; ++i) {
        const std::u16string name = utf8ToUtf16("/home/someone/web/site/section" + std::to_string(i / 50) + "/page" +
                                                std::to_string(i) + ".html");
        addTargetToList(nullptr, &many, name.c_str(), T::kCreateFile | kAddNoRow);
    }
    setCurrentListOptions(std::make_unique<batchwizclass2>());
    const StrStoreW saved(utf8ToUtf16(folder_ + "/many.lst"));
    ASSERT_EQ(saveTargetListNodes(many, saved), 0);
    EXPECT_LT(std::filesystem::file_size(utf16ToUtf8(saved.view())) * 10,
              static_cast<std::uintmax_t>(kMaxTargetListBytes));

    // A valid head and then nothing (a sparse file): never read, the list as it was.
    const StrStoreW big = write("big.lst", "<?xml version=\"1.0\"?><zolbatchwizardtargetlist version=\"8\">");
    // One byte over the limit is enough, and the message rounds it up to 65 MB. Growing the file
    // adds zero bytes after the unfinished root, so if the content were parsed, the result would
    // be a parse failure and not kListReadFailed.
    std::filesystem::resize_file(utf16ToUtf8(big.view()), kMaxTargetListBytes + 1);
    BatchTargetList list;
    insertTarget(nullptr, list, std::make_unique<T>());
    ErrorStoreW errors;
    EXPECT_EQ(loadTargetList(list, big, nullptr, &errors), kListReadFailed);
    // The size is checked before the list is touched, so the earlier target survives, unlike after
    // a parse failure, which leaves the list empty.
    EXPECT_EQ(list.inarray, 1u);
    EXPECT_EQ(errors.getErrorText().view(),
              u"2026121601: the file is 65 MB; target lists larger than 64 MB are not read");
}

TEST_F(TargetListFile, NumbersOutOfRangeAreHeld) {
    BatchTargetList list;
    // The version is too long for 64 bits and still does not stop the load. The flags value -1
    // wraps to all 32 bits set, errors 99999999999 stops at 2147483647, the depth limit goes to
    // -1, and 1e999, which is beyond the range of a double, becomes 0 days.
    ASSERT_EQ(load(list, "<?xml version=\"1.0\"?><zolbatchwizardtargetlist version=\"99999999999999999999\">"
                         "<target target=\"/a\" flags=\"-1\" errors=\"99999999999\" fldepthlimit=\"-99999999999\" "
                         "dayslimit=\"1e999\"/></zolbatchwizardtargetlist>"),
              kListLoaded);
    ASSERT_EQ(list.inarray, 1u);
    EXPECT_EQ(list[0]->flags, 0xFFFFFFFFu);
    EXPECT_EQ(list[0]->errors, INT32_MAX);
    EXPECT_EQ(list[0]->depthLimit, -1);
    EXPECT_EQ(list[0]->daysLimit, 0);
}

TEST_F(TargetListFile, ListWithCredentialsIsWrittenPrivately) {
    BatchTargetList list;
    addTargetToList(nullptr, &list, u"http://h/", T::kCreateUrl);
    addTargetToList(nullptr, &list, u"/site/", T::kCreateFolder);
    const StrStoreW name(utf8ToUtf16(folder_ + "/private.lst"));
    const auto mode = [&] {
        struct stat info {};
        ::stat(utf16ToUtf8(name.view()).c_str(), &info);
        return info.st_mode & 0777;
    };
    ::umask(022);
    // The umask of 022 makes the result independent of the shell that runs the test: the usual
    // 0666 without 022 is 0644.
    ASSERT_EQ(saveTargetListNodes(list, name), 0);
    EXPECT_EQ(mode(), 0644u);
    list[0]->setString(u"ann", T::kStringUserName);
    list[0]->setString(u"secret", T::kStringPassword);
    list[0]->setValue(nullptr, 1, T::kValueCredentialsFlag);
    // The file exists with mode 0644 by now, so the save has to narrow the mode of a file it
    // replaces, not just choose one for a new file.
    ASSERT_EQ(saveTargetListNodes(list, name), 0);
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(read(name).find("secret"), std::string::npos);

    BatchTargetList again;
    ASSERT_EQ(load(again, read(name)), kListLoaded);
    // The password is not in the file as plain text, yet the load gets it back, so saving and
    // loading must agree on the stored form.
    ASSERT_TRUE(again[0]->request && again[0]->request->credentials);
    EXPECT_EQ(again[0]->request->credentials->password.view(), u"secret");
    EXPECT_EQ(saveTargetListNodes(list, StrStoreW(utf8ToUtf16(folder_ + "/no/such/folder/x.lst"))), -2);
}

TEST_F(TargetListFile, OpenCommandMessages) {
    BatchTargetList list;
    write("good.lst", kVeryOldSample);
    write("bad.lst", "File: /a\nbroken\n");
    {   // A name without extension finds the ".lst" file; the folder is remembered.
        ModalReplyScript script;
        script.reply(1);   // the old-format notice
        StrStoreW name(utf8ToUtf16(folder_ + "/good"));
        EXPECT_EQ(openTargetList(list, name, nullptr, 0), kListLoaded);
        EXPECT_EQ(name.view(), utf8ToUtf16(folder_ + "/good.lst"));
        EXPECT_EQ(prg->batchSettings->lastOpenDirectory.view(), utf8ToUtf16(folder_));
        EXPECT_EQ(list.inarray, 3u);
    }
    {
        ModalReplyScript script;
        script.reply(1);
        StrStoreW name(utf8ToUtf16(folder_ + "/missing.lst"));
        // The result is 1, as for the cancelled dialog further down: in both cases the command
        // ends before a load, and here name keeps its path.
        EXPECT_EQ(openTargetList(list, name, nullptr, 0), 1);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Cannot Open Target List");
        EXPECT_EQ(script.shown()[0].instruction, u"Can't open file.");
        EXPECT_EQ(script.shown()[0].text, u"Cannot open the file \"" + name.toU16String() +
                                              u"\".\n\nThe file may not exist.");
        EXPECT_EQ(list.inarray, 3u);   // nothing was loaded
    }
    {
        // The first line of bad.lst is a valid File: line, so the file is taken for the very old
        // form and that notice comes first; the second line, without a colon, then fails the load.
        ModalReplyScript script;
        script.reply(1);   // the old-format notice
        script.reply(1);   // the error
        StrStoreW name(utf8ToUtf16(folder_ + "/bad.lst"));
        EXPECT_EQ(openTargetList(list, name, nullptr, 0), kListVeryOldBadLine);
        ASSERT_EQ(script.shown().size(), 2u);
        EXPECT_EQ(script.shown()[1].instruction, u"Can't open the target list.");
        EXPECT_TRUE(script.shown()[1].text.starts_with(u"An error occurred trying to open the target list \""));
        // After a failed load neither the name nor any contents of the broken file remain, and the
        // emptied list counts as clean.
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(list.inarray, 0u);
        EXPECT_EQ(list.clean, 1);
    }
    {   // The dialog: cancel loads nothing.
        ModalReplyScript script;
        script.reply(0);
        StrStoreW name(u"");
        EXPECT_EQ(openTargetList(list, name, nullptr, kListFileAskWhenNoName), 1);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, ModalKind::FileDialog);
        EXPECT_EQ(script.shown()[0].caption, u"Select Target List to Open");
    }
}

TEST_F(TargetListFile, SaveAsksBeforeOverwritingAnotherList) {
    BatchTargetList list;
    addTargetToList(nullptr, &list, u"/site/a.htm", T::kCreateFile);
    const std::string other = folder_ + "/other.lst";
    write("other.lst", "old");
    // The path is captured by value, because fill runs later, when the command shows its dialog
    // and choose has already returned. The cast is unchecked, so such a reply may be queued only
    // where the next dialog is a QFileDialog.
    const auto choose = [](const std::string& path) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [path](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
        };
        return reply;
    };
    StrStoreW name(utf8ToUtf16(folder_ + "/mine.lst"));
    {
        ModalReplyScript script;
        script.reply(choose(other));
        script.reply(7);   // No
        EXPECT_EQ(saveTargetList(list, name, 6), 1);
        ASSERT_EQ(script.shown().size(), 2u);
        EXPECT_EQ(script.shown()[1].caption, u"Zolvane: File Already Exists");
        EXPECT_EQ(script.shown()[1].text, u"File \"" + utf8ToUtf16(other) + u"\" already exists. Overwrite?");
        EXPECT_EQ(read(StrStoreW(utf8ToUtf16(other))), "old");
    }
    {   // Saving over the list's own file does not ask; a name without extension gets ".lst".
        // The file has to exist here, or the absence of a question would prove nothing. The chosen
        // name "mine" becomes mine.lst, which equals name, so one dialog is shown instead of two.
        write("mine.lst", "old");
        ModalReplyScript script;
        script.reply(choose(folder_ + "/mine"));
        EXPECT_EQ(saveTargetList(list, name, 6), 0);
        EXPECT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(read(name).rfind("<?xml", 0), 0u);
    }
    StrStoreW none(u"");
    EXPECT_EQ(saveTargetList(list, none, 4), -1);
}
