// fileassociations_test.cpp - tests of the shell registration: the file classes in a private registry store, the
// desktop entries and MIME globs written into a private data folder, and the view-source viewer.
#include "editor/fileassociations.h"

#include "core/char16.h"
#include "platform/base/programstart.h"
#include "platform/base/registrystore.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kOk = 1;

std::u16string u16(const std::string& text) { return utf8ToUtf16(text); }

// A file that does not exist reads as an empty string, so a search for expected text fails as a
// normal check.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileAssociationsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        data_ = folder_ + "/data";
        // Desktop entries and MIME packages go below XDG_DATA_HOME, so pointing it into the test
        // folder keeps the user's own files out of reach.
        xdg_.emplace("XDG_DATA_HOME", data_.c_str());
        // Notes the program and reports success without starting it, so adding or removing
        // associations refreshes no cache on the machine that runs the tests.
        setProgramSpawner([this](const std::string& program, const std::vector<std::string>&, const std::string&) {
            started_.push_back(program);
            return 0;
        });
        // The installation settings name a validator of its own, so both desktop entries are written.
        validator_ = folder_ + "/validator";
        std::ofstream(validator_) << "#!/bin/sh\n";
        chmod(validator_.c_str(), 0755);
        RegistryStore install(RegistryRoot::CurrentUser);
        ASSERT_TRUE(install.openKey(u"\\Software\\Brackenfold\\Zolvane v4", true));
        // The folder ends in a slash, and the program names below are joined to it, giving for
        // example the path held in validator_.
        install.writeString(u"InstallDirV160", u16(folder_ + "/"));
        install.writeString(u"ValidatorEXE", u"validator");
        install.writeString(u"EditorEXE", u"editor");
    }
    void TearDown() override {
        // The spawner refers to this fixture, so it is dropped before the fixture goes.
        setProgramSpawner({});
        xdg_.reset();
        RegistryTest::TearDown();
    }

    // Reads the default value of a key, the one with the empty name. The two marker texts tell a
    // missing key from a key without a default, so a failed check shows which it was.
    static std::u16string defaultText(RegistryRoot root, const std::u16string& key) {
        RegistryStore store(root);
        if (!store.openKeyReadOnly(key)) return u"<no key>";
        RegistryValue value;
        if (!store.readValue(u"", value)) return u"<no value>";
        return value.text();
    }
    static std::u16string classDefault(const std::u16string& key) {
        return defaultText(RegistryRoot::CurrentUser, u"\\Software\\Classes\\" + key);
    }
    /// desktop-file-validate's verdict on an entry (the one program these tests start).
    static bool validEntry(const std::filesystem::path& entry) {
        // Takes the recording spawner away so that the tool really runs, and does not put it back.
        // Programs started after this are no longer noted in started_, so it belongs at the end of
        // a test. If the tool is not installed, the result is false.
        setProgramSpawner({});
        const std::string program = findOnPath("desktop-file-validate");
        return !program.empty() && startProgram(program, {program, entry.string()}, {}, ChildWait::kWaitForExit) == 0;
    }
    std::filesystem::path applications() const { return std::filesystem::path(data_) / "applications"; }

    ModalReplyScript script;
    std::string data_;
    std::string validator_;
    // Optional, so that the variable can be set in SetUp and restored in TearDown, before the base
    // class cleans up.
    std::optional<EnvGuard> xdg_;
    std::vector<std::string> started_;
};

TEST_F(FileAssociationsTest, AddingOnACleanProfileWritesTheClassesAndTheDesktopFiles) {
    // Replies are used in the order in which the windows appear: first the question, then the
    // result message.
    script.reply(kYes);
    script.reply(kOk);
    // The 1 adds to the question the text looked for below; the next test passes 0 and checks that
    // it is absent.
    addFileAssociations(nullptr, 1, kAssociationsShowResult);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Add Associations To The Registry?");
    EXPECT_NE(script.shown()[0].text.find(u"'Add File ssociations to the Registry'"), std::u16string::npos);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Success");
    EXPECT_EQ(script.shown()[1].text, u"The Zolvane file associations were successfully added to the registry.");

    for (const char16_t* extension : {u".htm", u".html", u".xht", u".xhtml"})
        EXPECT_EQ(classDefault(extension), u"htmlfile");
    EXPECT_EQ(classDefault(u"htmlfile"), u"Hypertext Document");
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\ValidateZOL"), u"&Validate with Zolvane");
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\EditZOL"), u"&Edit with Zolvane");
    const std::u16string program = u"\"" + u16(validator_) + u"\"";
    // Both verbs start the same program and differ in the switch, -v or -o. The path is quoted
    // because it may contain spaces, and so is %1, which the shell replaces with the file.
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\ValidateZOL\\command"), program + u"  -v \"%1\"");
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\EditZOL\\command"), program + u"  -o \"%1\"");
    EXPECT_EQ(classDefault(u"txtfile\\shell\\ValidateZOL"), u"<no key>");  // text files are only edited
    EXPECT_EQ(classDefault(u".htaccess"), u"htaccessfile");

    const std::filesystem::path edit = applications() / "zolvane-edit.desktop";
    const std::filesystem::path validate = applications() / "zolvane-validate.desktop";
    const std::filesystem::path package = std::filesystem::path(data_) / "mime/packages/zolvane-web-types.xml";
    EXPECT_NE(readFile(edit).find("MimeType=text/html;application/xhtml+xml;text/css;"), std::string::npos);
    // Equal first and last positions mean that text/plain is not listed twice, although more than
    // one extension could bring it in.
    EXPECT_EQ(readFile(edit).find("text/plain"), readFile(edit).rfind("text/plain"));
    EXPECT_NE(readFile(validate).find("Exec=" + desktopExecArgument(u16(validator_)) + " -v %f"), std::string::npos);
    EXPECT_EQ(readFile(validate).find("text/plain"), std::string::npos);
    EXPECT_NE(readFile(package).find("<glob pattern=\"*.htaccess\"/>"), std::string::npos);
    EXPECT_TRUE(validEntry(edit));
    EXPECT_TRUE(validEntry(validate));
    // Only the two cache tools may have been started. The validation runs above are not in this
    // list, as validEntry works without the recording spawner.
    for (const std::string& started : started_) {
        const std::string name = std::filesystem::path(started).filename().string();
        EXPECT_TRUE(name == "update-desktop-database" || name == "update-mime-database") << started;
    }
}

TEST_F(FileAssociationsTest, NoChangesNothingAndExistingClassesAreKept) {
    script.reply(kNo);
    addFileAssociations(nullptr, 0, kAssociationsShowResult);
    // After No there is no result message either, even though the flag asks for one.
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text.find(u"ssociations to the Registry"), std::u16string::npos);
    EXPECT_EQ(classDefault(u".htm"), u"<no key>");
    EXPECT_FALSE(std::filesystem::exists(applications()));

    // A class already there keeps its name and its description; broken class keys (a number where the class name
    // belongs) are written over.
    RegistryStore store(RegistryRoot::CurrentUser);
    ASSERT_TRUE(store.openKey(u"\\Software\\Classes\\.css", true));
    store.writeString(u"", u"MyStyles");
    ASSERT_TRUE(store.openKey(u"\\Software\\Classes\\MyStyles", true));
    store.writeString(u"", u"My style sheet");
    ASSERT_TRUE(store.openKey(u"\\Software\\Classes\\.php", true));
    // A number in place of a class name cannot be followed to a class, so .php has to get the
    // standard one, phpfile.
    store.writeInteger(u"", 7);
    store.closeKey();
    script.reply(kYes);
    addFileAssociations(nullptr, 0, 0);
    // The script counts over the whole test: one question from the first call and one from this
    // call.
    EXPECT_EQ(script.shown().size(), 2u);  // no result message
    EXPECT_EQ(classDefault(u".css"), u"MyStyles");
    EXPECT_EQ(classDefault(u"MyStyles"), u"My style sheet");
    // The verb goes under the class that .css already names, so the user's own class gets the menu
    // entry and no cssfile is needed.
    EXPECT_EQ(classDefault(u"MyStyles\\shell\\EditZOL"), u"&Edit with Zolvane");
    EXPECT_EQ(classDefault(u".php"), u"phpfile");
}

TEST_F(FileAssociationsTest, CommandLinesQuoteThePathOnlyWhenItIsNotQuoted) {
    struct Case {
        const char16_t* program;
        const char16_t* command;
    };
    const Case cases[] = {
        {u"/opt/my tools/v", u"\"/opt/my tools/v\"  -v \"%1\""},
        {u"\"/opt/v\"", u"\"/opt/v\"  -v \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.program));
        // The path and the arguments are joined with a space, and the arguments begin with one of
        // their own, hence the two spaces before -v. A path that is already quoted must not get a
        // second pair.
        EXPECT_TRUE(addFileAssociation(u".rt", u"caption", c.program, u" -v \"%1\"", u"rtfile", u"ValidateZOL", u"d"));
        EXPECT_EQ(classDefault(u"rtfile\\shell\\ValidateZOL\\command"), c.command);
    }
}

TEST_F(FileAssociationsTest, RemovingTakesTheVerbsAndTheDesktopFilesAway) {
    script.reply(kOk);
    // Nothing is registered yet, so the removal returns false and reports it, which uses the one
    // reply.
    EXPECT_FALSE(removeFileAssociations(nullptr, kAssociationsShowResult));  // nothing registered: no classes
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].instruction, u"Not all associations removed.");
    EXPECT_TRUE(started_.empty());  // nothing changed on the desktop: no cache refresh

    script.reply(kYes);
    addFileAssociations(nullptr, 0, 0);
    script.reply(kOk);
    // ".scp" and ".lst" have no classes here, which does not count.
    EXPECT_TRUE(removeFileAssociations(nullptr, kAssociationsShowResult));
    // back() is the latest window, as the script still holds those of the calls before.
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Success");
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\EditZOL"), u"<no key>");
    EXPECT_EQ(classDefault(u"htmlfile"), u"Hypertext Document");  // the class and the extension stay
    EXPECT_EQ(classDefault(u".htm"), u"htmlfile");
    EXPECT_EQ(classDefault(u"htmlfile\\shell\\ValidateZOL"), u"<no key>");
    // The XHTML extensions share the HTML class, so their verbs went with it: no desktop file is left.
    EXPECT_FALSE(std::filesystem::exists(applications() / "zolvane-edit.desktop"));
    EXPECT_FALSE(std::filesystem::exists(applications() / "zolvane-validate.desktop"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data_) / "mime/packages/zolvane-web-types.xml"));
}

TEST(FileAssociations, ExecArgumentsFollowTheDesktopEntryQuoting) {
    struct Case {
        const char16_t* argument;
        const char* exec;
    };
    // Two rules apply one after the other. Inside the quotes a dollar sign, backquote, quote or
    // backslash gets a backslash in front; then each backslash is doubled, because the entry is
    // itself an escaped string. So $ ends up with two backslashes in front, and one backslash
    // becomes four. A percent sign is doubled, or it would start a field code. A line break cannot
    // be written at all, so the result is empty.
    const Case cases[] = {
        {u"/usr/bin/zolvane", "\"/usr/bin/zolvane\""},
        {u"/a b/$x`y\"z", "\"/a b/\\\\$x\\\\`y\\\\\"z\""},
        {u"/a\\b%1", "\"/a\\\\\\\\b%%1\""},
        {u"/a\nb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(desktopExecArgument(c.argument), c.exec);
    }
}

TEST_F(FileAssociationsTest, TheSourceViewerKeepsTheFirstViewerAndRestoresIt) {
    const std::u16string editorName = u"\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
    {
        RegistryStore store(RegistryRoot::LocalMachine);
        ASSERT_TRUE(store.openKey(editorName, true));
        // The viewer that was there before the program; it has to survive both rounds below and
        // come back at the end.
        store.writeString(u"", u"/usr/bin/viewer");
    }
    // In the second round the current viewer is already the program's own editor. Keeping that one
    // as the old viewer would lose the real one, so only the first may be stored.
    for (int round = 0; round < 2; ++round) {
        script.reply(100);  // Open in Editor
        script.reply(kOk);
        setSourceViewer(nullptr);
    }
    ASSERT_EQ(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[1].instruction,
              u"This change usually takes effect immediately. However, if it does not, then please try restarting "
              u"Internet Explorer.");
    EXPECT_EQ(defaultText(RegistryRoot::LocalMachine, editorName), u16(folder_ + "/editor"));
    {
        RegistryStore store(RegistryRoot::LocalMachine);
        ASSERT_TRUE(store.openKeyReadOnly(editorName));
        // The earlier viewer is kept in a value beside the default one, in the same key, which is
        // where the restore finds it.
        EXPECT_EQ(store.readString(u"ZOLOldDefaultValue"), u"/usr/bin/viewer");
    }
    script.reply(kYes);
    script.reply(kOk);
    // With flags 0 the restore asks first and reports afterwards, so it needs two replies.
    restoreSourceViewer(nullptr, 0);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Source Viewer Restored");
    EXPECT_EQ(defaultText(RegistryRoot::LocalMachine, editorName), u"/usr/bin/viewer");

    // Nothing kept any more: the restore says so and leaves the key, which still has a viewer.
    script.reply(kYes);
    script.reply(kOk);
    restoreSourceViewer(nullptr, 0);
    EXPECT_EQ(script.shown().back().instruction, u"The restore may have failed.");
    EXPECT_EQ(defaultText(RegistryRoot::LocalMachine, editorName), u"/usr/bin/viewer");
    // No reply is queued for the silent call, and the count must not change: neither the question
    // nor the report may appear.
    const std::size_t shown = script.shown().size();
    restoreSourceViewer(nullptr, kSourceViewerSilent);
    EXPECT_EQ(script.shown().size(), shown);
}

TEST_F(FileAssociationsTest, AViewerMadeWhereNoneWasIsTakenAwayByTheRestore) {
    const std::u16string editorName = u"\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
    // No viewer is registered at the start. The second round must not take the validator set by
    // the first for an earlier viewer, or the restore would put it back instead of removing it.
    for (int round = 0; round < 2; ++round) {
        script.reply(101);  // Use Notepad: the validator; no engine loaded, so only the tip could follow
        script.reply(kOk);
        setSourceViewer(nullptr);
    }
    EXPECT_EQ(defaultText(RegistryRoot::LocalMachine, editorName), u16(validator_));
    restoreSourceViewer(nullptr, kSourceViewerSilent);
    RegistryStore store(RegistryRoot::LocalMachine);
    // With nothing to go back to, the restore deletes the key, and the next check shows that its
    // parent goes too, leaving the registry as it was before.
    EXPECT_FALSE(store.keyExists(editorName));
    EXPECT_FALSE(store.keyExists(u"\\SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor"));

    // Run after the restore, when the key is gone, so any write would make it appear again. Cancel
    // also brings no result message, so one reply is enough.
    script.reply(2);  // Cancel changes nothing
    setSourceViewer(nullptr);
    EXPECT_FALSE(store.keyExists(editorName));
}

}  // namespace
