// enginebinding_test.cpp - tests of loading and binding the engine library through the run-time state: the real
// engine, a build that lacks one export and a build that is too old, with each error dialog as shown.
#include "program/enginebinding.h"

#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "program/accesscontrolw_editor.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "script/scriptenginecalls.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include "zolvane_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// The empty u"" in front turns the narrow string of the macro into a char16_t literal, since
// adjacent literals are joined and take the prefix.
const char16_t* const kRealEngine = u"" ZOL_TEST_ENGINE_LIBRARY;

/// A registry, a private temporary folder, the program object and scripted dialogs.
class EngineBindingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
    // The table is emptied only after the program object is gone, because releasing the run-time
    // state may still need the engine. Its pointers would otherwise lead into an unloaded library.
    void TearDown() override {
        program_.reset();  // unloads the library with the run-time state
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    void useLibraries(const char16_t* primary, const char16_t* fallback) {
        state().primaryLibraryName.setString(primary);
        state().fallbackLibraryName.setString(fallback);
    }
    // Both parts of a quit request must be present: the run flag and "-Quit" as the first queued
    // command. The pointer is tested before use because getString may find the queue empty.
    bool quitRequested() {
        const StrStoreW* first = state().commandQueue.getString(0);
        return (state().runFlags.load() & volatileclass::kRunQueueOnceThenQuit) != 0 && first &&
               first->toU16String() == u"-Quit";
    }

    ModalReplyScript script;
};

}  // namespace

TEST(EngineLibraryCandidates, BesideTheProgramThenTheSystemSearchNeverTheCurrentFolder) {
    struct Case {
        const char16_t* name;
        const char16_t* folder;
        std::vector<std::string> tried;
    };
    const Case cases[] = {
        {u"zolvaneV160.so", u"/opt/zolvane", {"/opt/zolvane/zolvaneV160.so", "zolvaneV160.so"}},
        {u"zolvane.so", u"", {"zolvane.so"}},
        {u"/usr/lib/zolvane.so", u"/opt/zolvane", {"/usr/lib/zolvane.so"}},
        {u"./zolvane.so", u"/opt/zolvane", {"./zolvane.so"}},  // a path as given, never turned into a search
        {u"", u"/opt/zolvane", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        // The whole vector is compared, so the order counts as well. A bare name is tried in the
        // program's folder first and then handed on as it is, a name with a slash is tried once
        // unchanged, and an empty name gives no candidate.
        EXPECT_EQ(engineLibraryCandidates(c.name, c.folder), c.tried);
    }
}

TEST(EngineBinding, WithoutALibraryNothingIsBound) {
    EngineEntryPoints& table = engineEntryPoints();
    // The address 1 is never called; it only makes the entry non-null, so that the check below
    // proves initDLLPointers clears old entries even when it gets no library.
    table.ZOLFreeHandle = reinterpret_cast<decltype(table.ZOLFreeHandle)>(1);  // as a stale earlier binding
    EXPECT_EQ(initDLLPointers(nullptr), -1);
    EXPECT_EQ(table.ZOLFreeHandle, nullptr);
    EXPECT_EQ(table.ZOLWriteToRegistry, nullptr);
    EXPECT_EQ(scriptEngineCalls().getStringW, nullptr);
    // The wrapper answers -1 when its pointer is unbound instead of calling through null.
    EXPECT_EQ(scriptEngineCalls().callGetIntegerEZ(0, 1), -1);
}

TEST_F(EngineBindingTest, TheRealEngineIsBoundIntroducedAndGivesTheEditorConfiguration) {
    useLibraries(kRealEngine, u"zolvane-not-there.so");
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(state().engineAccepted);
    EXPECT_EQ(state().engineVersion, zolversion::kEngineVersion);
    EXPECT_FALSE(quitRequested());

    const EngineEntryPoints& e = engineEntryPoints();
// The check is expanded over the same list of exports that names the table's members, so an export
// added to that list is covered without a change here.
#define ZOL_EXPECT_BOUND(name) EXPECT_NE(e.name, nullptr) << #name;
    ZOLENGINE_EXPORT_LIST(ZOL_EXPECT_BOUND)
#undef ZOL_EXPECT_BOUND
    EXPECT_EQ(std::u16string(e.ZOLGetString3W(17006)), u"16.0304");
    EXPECT_EQ(e.ZOLGetFlag2(26000, 8), 1);  // the editor has started
    EXPECT_EQ(e.ZOLGetInteger3EZ(16025), 0x5A4F4C45);
    // The script engine's table reaches the same library.
    EXPECT_EQ(scriptEngineCalls().getFlag, e.ZOLGetFlag);
    EXPECT_EQ(scriptEngineCalls().setCookie, e.ZOLSetCookie);

    // The configuration is made on first use, named for the editor, and found again while it is held.
    const int configuration = heldConfigurationHandle();
    ASSERT_GE(configuration, 0);
    EXPECT_EQ(state().configurationHandle, configuration);
    EXPECT_EQ(heldConfigurationHandle(), configuration);
    EXPECT_EQ(std::u16string(e.ZOLGetStringW(configuration, 7091)), u"ZOLEditor");
    EXPECT_EQ(prg->updateCheck->configVersion.toU16String(), u"Built-in");
    EXPECT_EQ(state().errorsAndWarningsOnlyIndex, 1);
    EXPECT_TRUE(script.shown().empty());

    // A second configuration replaces the first, which is freed.
    const int second = state().loadDLLConfig();
    ASSERT_GE(second, 0);
    // The new handle must differ from the old one for the next check to mean anything: the old
    // number then answers -1 because it was freed.
    EXPECT_NE(second, configuration);
    EXPECT_EQ(e.ZOLGetFlag(configuration, 1004, 0), -1);
}

TEST_F(EngineBindingTest, TheFallBackIsLoadedWhenThePrimaryIsMissing) {
    useLibraries(u"zolvane-not-there.so", kRealEngine);
    EXPECT_EQ(state().loadDLL(nullptr, 0), 0);
    EXPECT_TRUE(script.shown().empty());
    // The loss of the primary library shows no dialog as long as the fallback loads, so the caller
    // sees an ordinary success.
    EXPECT_NE(state().engineLibrary, nullptr);
}

TEST_F(EngineBindingTest, EachRefusalShowsItsDialogAndRequestsTheQuit) {
    struct Case {
        const char16_t* primary;
        int result;
        const char16_t* caption;
        const char16_t* instruction;
        std::u16string text;
        bool libraryStays;
    };
    // The version is one below the oldest accepted, so the limit itself is tested. The number
    // holds the major part times 10000 plus the rest: 150099, for example, is split into 15 and
    // 99.
    const std::u16string oldVersion = [] {
        const int v = zolversion::kOldestEngineVersion - 1;
        std::string digits = std::to_string(v % 10000);
        // The rest is filled up with zeros to four digits, so 99 becomes "0099" and the text
        // "15.0099". As the remainder has at most four digits, the subtraction cannot go below
        // zero.
        digits.insert(0, 4 - digits.size(), '0');
        return utf8ToUtf16(std::to_string(v / 10000) + "." + digits);
    }();
    const Case cases[] = {
        {u"zolvane-not-there.so", volatileclass::kLoadNoLibrary, u"Zolvane: Can't Load Required DLL",
         u"Can't load a required DLL.",
         u"Is \"zolvane-not-there.so\" or \"zolvane-missing-too.so\" on your system?\n\nReinstalling this software "
         u"using the setup program may correct the problem.",
         false},
        {u"" ZOL_TEST_ENGINE_WITHOUT_EXPORT, volatileclass::kLoadBindingFailed,
         u"Zolvane: DLL Pointer Initialization Error", u"Can't initialize DLL pointers.",
         u"Cannot initialize DLL pointers. This is usually caused by an older version of \""
         ZOL_TEST_ENGINE_WITHOUT_EXPORT u"\" or \"zolvane-missing-too.so\" on your system.\n\nPlease try "
         u"reinstalling and/or upgrading to the latest version so that the DLL is updated.",
         true},
        {u"" ZOL_TEST_ENGINE_TOO_OLD, volatileclass::kLoadTooOld, u"Zolvane: DLL Version Is Too Old",
         u"Validator DLL is too old.",
         u"The validator DLL version (" + oldVersion +
             u") is too old for this version of the integrated editor (16.0304). Reinstalling this software using "
             u"the setup program may correct the problem.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // Each case begins with an empty queue and no run flags; otherwise the quit requested by
        // the case before would satisfy the check.
        state().commandQueue.clear();
        state().runFlags = 0;
        useLibraries(c.primary, u"zolvane-missing-too.so");
        script.reply(kIdOk);
        EXPECT_EQ(state().loadDLL(nullptr, 0), c.result);
        ASSERT_FALSE(script.shown().empty());
        // Records of earlier cases stay in the script, so the last one belongs to this load.
        const ModalDialogRecord& shown = script.shown().back();
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.instruction, c.instruction);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.icon, 0x10);
        EXPECT_TRUE(quitRequested());
        // Only the first case leaves no library loaded. The other two keep a library that was
        // refused, so a non-null engineLibrary does not mean a usable engine; engineAccepted tells
        // that.
        EXPECT_EQ(state().engineLibrary != nullptr, c.libraryStays);
        EXPECT_FALSE(state().engineAccepted);
        // A refused library that stays loaded is never used for a configuration.
        if (c.libraryStays) {
            // This is asked only with a library present. With none, loadDLLConfig tries to load
            // again and shows the dialog once more, and no reply is queued for that.
            EXPECT_THROW(state().loadDLLConfig(), Exception);
        }
    }
    // The table is the last build's, the too-old one: bound whole, but the callbacks and the start flag were
    // never given to it.
    EXPECT_NE(engineEntryPoints().ZOLSpellCheck3W, nullptr);
    // An accepted engine answers 1 here, as the test of the real engine shows, so 0 means that the
    // version was refused before the engine was told of the editor.
    EXPECT_EQ(engineEntryPoints().ZOLGetFlag2(26000, 8), 0);
}

TEST_F(EngineBindingTest, AMissingExportLeavesTheOthersBound) {
    useLibraries(u"" ZOL_TEST_ENGINE_WITHOUT_EXPORT, u"zolvane-missing-too.so");
    script.reply(kIdOk);
    EXPECT_EQ(state().loadDLL(nullptr, 0), volatileclass::kLoadBindingFailed);
    // Binding goes on past a missing export, so just the missing entry is null. One bound entry
    // therefore says nothing about the others, and callers have to go by the result of loadDLL.
    EXPECT_EQ(engineEntryPoints().ZOLSpellCheck3W, nullptr);
    EXPECT_NE(engineEntryPoints().ZOLSpellCheck2W, nullptr);
    EXPECT_NE(engineEntryPoints().ZOLWriteToRegistry, nullptr);
}

TEST_F(EngineBindingTest, AnExceptionWhileLoadingGivesMinusSixAndRequestsTheQuit) {
    useLibraries(u"zolvane-not-there.so", u"zolvane-missing-too.so");
    ModalReply failing;
    // The exception is thrown from inside the dialog that reports the missing library. loadDLL
    // must catch it and turn it into its own result, and the quit has to be requested even though
    // the dialog failed.
    failing.fill = [](QDialog&) { throw Exception(u"dialog failed"); };
    script.reply(failing);
    EXPECT_EQ(state().loadDLL(nullptr, 0), volatileclass::kLoadException);
    EXPECT_TRUE(quitRequested());
}

TEST_F(EngineBindingTest, LoadingAgainFreesTheHeldConfiguration) {
    useLibraries(kRealEngine, u"zolvane-missing-too.so");
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    const int configuration = heldConfigurationHandle();
    ASSERT_GE(configuration, 0);
    // The second load replaces the engine while a configuration is held. The stored handle must go
    // back to -1, or heldConfigurationHandle would return a number the new engine does not know.
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    EXPECT_EQ(state().configurationHandle, -1);  // every handle went with the first load
    EXPECT_EQ(engineEntryPoints().ZOLGetFlag(configuration, 1004, 0), -1);
    // With the stored handle cleared, this call makes a fresh configuration, so the editor goes on
    // working after a reload.
    EXPECT_GE(heldConfigurationHandle(), 0);
}

TEST_F(EngineBindingTest, WithoutAnyLibraryTheConfigurationRaises) {
    useLibraries(u"zolvane-not-there.so", u"zolvane-missing-too.so");
    script.reply(kIdOk);
    try {
        state().loadDLLConfig();
        // Without this line the test would pass when nothing is thrown, since the message is
        // checked only in the handler.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), u"volatileclass::loadDLLConfig(): DLL missing or bad");
    }
    // loadDLLConfig tried to load the library itself before giving up, which is where the single
    // dialog comes from; the exception adds none of its own.
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Can't Load Required DLL");
}

namespace {
std::int32_t failingLoad(std::intptr_t, std::int32_t, std::int32_t) { return -1; }
}  // namespace

TEST_F(EngineBindingTest, AConfigurationFileThatDoesNotLoadIsReportedAndTheHandleKept) {
    useLibraries(kRealEngine, u"zolvane-missing-too.so");
    ASSERT_EQ(state().loadDLL(nullptr, 0), 0);
    // (The engine's own settings store stays with the first test's file, so the failing load is stood in for.)
    engineEntryPoints().ZOLHTMLConfiguration = &failingLoad;
    script.reply(kIdOk);
    const int configuration = state().loadDLLConfig();
    // A configuration file that fails to load is no reason to give up the handle: the new
    // configuration stays in use. What would have been read from it falls back to -1 for the index
    // and "NA" for the version.
    EXPECT_GE(configuration, 0);
    EXPECT_EQ(state().configurationHandle, configuration);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: Error Opening Configuration File");
    EXPECT_EQ(state().errorsAndWarningsOnlyIndex, -1);
    EXPECT_EQ(prg->updateCheck->configVersion.toU16String(), u"NA");
}

namespace {

/// A configuration 3 with four validation types (the engine answers a fifth name past the count).
std::int32_t fakeValidationTypeCount(std::int32_t handle, std::int32_t id) {
    // Only handle 3 is answered, so a search with any other handle gets -1 as the count and finds
    // no types.
    return handle == 3 && id == 4005 ? 4 : -1;
}

const char16_t* fakeValidationTypeName(std::int32_t handle, std::int32_t id, std::int32_t index) {
    // The fifth name matches too but lies beyond the count of four, so a search that ran until
    // null instead of stopping at the count would end on index 4.
    static const char16_t* const kNames[] = {u"errors and warnings only", u"Full", u"ERRORS AND WARNINGS ONLY",
                                             u"Errors and Warnings Only", u"errors and warnings only"};
    return handle == 3 && id == 11000 && index >= 0 && index < 5 ? kNames[index] : nullptr;
}

}  // namespace

TEST_F(EngineBindingTest, ErrorsAndWarningsOnlyIsTheLastMatchingTypeFromTheSecondOn) {
    // No library is loaded in this test; the search needs just these two entry points and the
    // handle in the state.
    engineEntryPoints().ZOLGetIntegerEZ = &fakeValidationTypeCount;
    engineEntryPoints().ZOLGetString2W = &fakeValidationTypeName;
    state().configurationHandle = 3;
    state().findErrorsAndWarningsOnlyConfig();
    // Index 0 matches but is skipped because the search begins at 1. Index 1 is "Full", 2 matches,
    // and 3 matches again and replaces it, so the result is 3.
    EXPECT_EQ(state().errorsAndWarningsOnlyIndex, 3);  // not 0, not 4 (past the count)
    state().configurationHandle = -1;
    state().findErrorsAndWarningsOnlyConfig();
    // The index found before must not survive a search that finds nothing, so it goes from 3 to
    // -1.
    EXPECT_EQ(state().errorsAndWarningsOnlyIndex, -1);
}
