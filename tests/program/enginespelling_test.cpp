// enginespelling_test.cpp - the real engine library with the editor's own spelling callbacks over Hunspell: a
// spell-check job finds misspellings and repeated words, and the script's engine test reaches the engine's table.
#include "program/enginebinding.h"

#include "platform/spell/spellchecker.h"
#include "program/spellcallbacks.h"
#include "script/scriptenginecalls.h"
#include "tests/testsupport/spelldictionaries.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace {

// Drives the real engine through its entry-point table, with words supplied by the editor's own
// spell callback. The table, the script's call table and the current checker are process-wide, so
// each test must leave them cleared. The members are destroyed in reverse order, so checker goes
// before the folder its dictionaries were written to.
class EngineSpellingTest : public ::testing::Test {
protected:
    void SetUp() override {
        void* library = dlopen(ZOL_TEST_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        ASSERT_EQ(initDLLPointers(library), 0);
        ASSERT_TRUE(folder.ok());
        writeTestDictionaries(folder.path());
        checker = std::make_shared<SpellChecker>(testDictionaryFolders(folder.path()));
        checker->setConfiguration({{u"tiny"}, SpellChecker::kDefaultIgnoreOptions, {}});
        setEngineSpellChecker(checker);
        // Comes last: the call goes through the table that initDLLPointers filled, and the checker
        // is in place before the engine can ask for a word.
        ASSERT_EQ(e().ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&spellCallback)), 0);
    }
    void TearDown() override {
        // The callback is unhooked while the table still holds ZOLSetPointer; the reset two lines
        // below drops that entry.
        e().ZOLSetPointer(ZOLENGINE_SPELL_CALLBACK, nullptr);
        setEngineSpellChecker(nullptr);
        engineEntryPoints() = EngineEntryPoints{};
        scriptEngineCalls() = ScriptEngineCalls{};
    }
    static const EngineEntryPoints& e() { return engineEntryPoints(); }

    TempFolder folder;
    std::shared_ptr<SpellChecker> checker;
};

TEST_F(EngineSpellingTest, ASpellJobReportsThroughTheEditorsCallbacks) {
    const std::int32_t job = e().ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e().ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_SPELLING);
    e().ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"<h1 class=\"wrold\">hello hello world</h1>");
    e().ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"<p>helo wrold, HTML www.example.com helo</p>");
    const std::int32_t result = e().ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);
    // "HTML" (all capitals) and the address are passed over by the checker's ignore tests.
    EXPECT_EQ(e().ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MISSPELLINGS), 2);
    // Four warnings are this one repeat plus three misspelling messages: helo, wrold, helo. The
    // misspelling count of 2 fits the two different words. The "wrold" inside the class attribute
    // adds nothing.
    EXPECT_EQ(e().ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_REPEATED_WORDS), 1);
    EXPECT_EQ(e().ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS), 4);
    EXPECT_EQ(std::u16string(e().ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, 1)), u"Repeated word: \"hello\"");
    // Characters count from 1: the h1 tag fills 1 to 18, the first hello 19 to 23, so the repeated
    // one starts at 25.
    EXPECT_EQ(e().ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 1), 25);
    EXPECT_EQ(std::u16string(e().ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, 4)),
              u"Possible misspelling: \"helo\"");
    EXPECT_EQ(e().ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_LINE, 4), 2);
    EXPECT_EQ(e().ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 4), 37);
    e().ZOLFreeHandle(result, 0);
    e().ZOLFreeHandle(job, 0);
    // The parser was freed: asking for a word now finds none.
    EXPECT_EQ(spellCallback(nullptr, ZOLENGINE_SPELL_NEXT_WORD), 0);
}

TEST_F(EngineSpellingTest, TheScriptsEngineTestGetsTheEnginesAnswer) {
    std::int32_t out = -1;
    EXPECT_EQ(scriptEngineCalls().callGetInteger5W(ZOLENGINE_TEXT_TEST, u"Blockquote", &out), 0);
    EXPECT_EQ(out, 1);
    // The return value stays 0 for an unknown element; the answer is in out, which still held 1
    // from the call before.
    EXPECT_EQ(scriptEngineCalls().callGetInteger5W(ZOLENGINE_TEXT_TEST, u"blockquotes", &out), 0);
    EXPECT_EQ(out, 0);
}

}  // namespace
