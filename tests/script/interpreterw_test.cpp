// interpreterw_test.cpp - the interpreter object: loading functions files, the engine-call defaults, the seams.
#include "script/interpreterw.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Writes small functions files into a temporary folder, loads them through loadFunctions and
// checks the resulting program and the error holder. The fixture gives each test a fresh
// interpreter, folder and holder, so state carries over only between loads inside one test. Loads
// are tried with one path, with a semicolon list, with a file that cannot be read, with a syntax
// error and with failing allocations. Two plain tests at the end need no interpreter: they check
// the answers of an engine-call table with unset entries, and the replaceable folder and clock.
class InterpreterWTest : public testing::Test {
protected:
    TempFolder folder;
    InterpreterW interpreter;
    // Holder handed to loadFunctions; the loaded program has another of its own.
    ErrorStoreW errors;

    // The stream is a temporary that ends with its statement, so the file is flushed and closed
    // before the path is returned. Binary mode keeps the bytes and line ends exactly as given.
    std::u16string write(const char* name, const std::string& utf8) {
        std::ofstream(folder.file(name), std::ios::binary) << utf8;
        return utf8ToUtf16(folder.file(name).string());
    }
    std::u16string errorText() { return errors.hasError ? errors.getErrorText().toU16String() : u""; }
};

TEST_F(InterpreterWTest, StartsEmpty) {
    EXPECT_EQ(interpreter.host, nullptr);
    EXPECT_EQ(interpreter.program, nullptr);
    EXPECT_EQ(interpreter.destructiveFunctions, 0);
    EXPECT_EQ(interpreter.tempStrings.created, 0);
    EXPECT_EQ(interpreter.variables.findValue(u"x", 1), nullptr);
    // Compares addresses: a new interpreter points at the shared table, not at a copy.
    EXPECT_EQ(interpreter.engine, &scriptEngineCalls());
}

TEST_F(InterpreterWTest, LoadsOneFileAsUtf8) {
    const std::u16string path = write("one.txt", "function h\xC3\xA9() { $x = 'caf\xC3\xA9'; }\r\n");
    interpreter.loadFunctions(errors, path.c_str(), 0);
    EXPECT_EQ(errorText(), u"");
    // Stops the test here on a null program, which the next lines would dereference.
    ASSERT_TRUE(interpreter.program);
    EXPECT_EQ(interpreter.program->findFunction(StrStoreW(u"h\u00e9"), 0), 0);
    // The literal is the eighth token, counting the word function as the first; its text comes
    // without quotes.
    EXPECT_EQ(interpreter.program->tokenAt(8)->view(), u"caf\u00e9");
}

TEST_F(InterpreterWTest, ListOfFilesFormsOneProgram) {
    const std::u16string a = write("a.txt", "function hook() { $a = 1; }");
    const std::u16string b = write("b.txt", "function hook() { $b = 2; }\nfunction other() { }");
    // The doubled and the trailing semicolon make empty entries, which must add neither an error
    // nor a blank line to the joined text.
    const std::u16string list = a + u";;" + b + u";";
    interpreter.loadFunctions(errors, list.c_str(), InterpreterW::kLoadPathList);
    EXPECT_EQ(errorText(), u"");
    ASSERT_TRUE(interpreter.program);
    const KXProgramStore& program = *interpreter.program;
    const StrStoreW hook(u"hook");
    const std::int32_t first = program.findFunction(hook, 0);
    // The second argument is the definition index to start from, so passing the last hit plus one
    // walks through definitions of the same name: 0, then 1, then -1.
    const std::int32_t second = program.findFunction(hook, first + 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(program.findFunction(hook, second + 1), -1);
    // The files' lines are joined with LF: positions refer to the joined text.
    EXPECT_EQ(program.source->view(),
              u"function hook() { $a = 1; }\nfunction hook() { $b = 2; }\nfunction other() { }");
}

TEST_F(InterpreterWTest, UnreadableFileLeavesNoProgram) {
    const std::u16string good = write("good.txt", "function a() { }");
    interpreter.loadFunctions(errors, good.c_str(), 0);
    ASSERT_TRUE(interpreter.program);
    // The first entry is readable, yet one missing file fails the whole list and also drops the
    // program loaded before.
    const std::u16string list = good + u";" + utf8ToUtf16(folder.file("missing.txt").string());
    interpreter.loadFunctions(errors, list.c_str(), InterpreterW::kLoadPathList);
    EXPECT_EQ(interpreter.program, nullptr);
    EXPECT_TRUE(errors.hasError);
    EXPECT_NE(errors.id, 0);
    EXPECT_NE(errorText().find(u"missing.txt"), std::u16string::npos);
}

TEST_F(InterpreterWTest, SyntaxErrorStillBecomesTheProgram) {
    // The call's parenthesis is never closed.
    const std::u16string path = write("bad.txt", "function a() { f(1; }");
    interpreter.loadFunctions(errors, path.c_str(), 0);
    ASSERT_TRUE(interpreter.program);
    EXPECT_EQ(errors.id, 2011070301);
    // The same error is in the caller's holder and in the program's own.
    EXPECT_EQ(errorText(), interpreter.program->errors->getErrorText().view());

    // A later good load replaces it; the caller clears its own holder.
    errors = ErrorStoreW();
    const std::u16string good = write("good.txt", "function b() { }");
    interpreter.loadFunctions(errors, good.c_str(), 0);
    EXPECT_EQ(errorText(), u"");
    EXPECT_EQ(interpreter.program->findFunction(StrStoreW(u"a"), 0), -1);
    EXPECT_EQ(interpreter.program->findFunction(StrStoreW(u"b"), 0), 0);
}

TEST_F(InterpreterWTest, MemoryFailuresRaiseTheSystemsExceptions) {
    const std::u16string path = write("f.txt", "function a() { if ($x == 'y') { getValueInt(1, 2); } }");
    bool loaded = false;
    // Each round passes a higher n, moving the failure further along, until a load gets through;
    // 499 rounds are the limit.
    for (std::uint32_t n = 1; n < 500 && !loaded; ++n) {
        SCOPED_TRACE(n);
        // An error left from the round before would keep loaded false.
        errors = ErrorStoreW();
        try {
            // Lives only inside the try block, so the failure is no longer armed when the next
            // round starts.
            KXAllocFailure fail(n);
            interpreter.loadFunctions(errors, path.c_str(), 0);
            // Skipped when the load throws; a load that only records an error does not count
            // either.
            loaded = !errors.hasError;
        } catch (const Exception&) {
            // Out of memory surfaces as the system's exception (never std::bad_alloc); nothing leaks.
        }
    }
    ASSERT_TRUE(loaded);
    EXPECT_EQ(interpreter.program->findFunction(StrStoreW(u"a"), 0), 0);
}

TEST_F(InterpreterWTest, EmptyListGivesAnEmptyProgram) {
    interpreter.loadFunctions(errors, u";;", InterpreterW::kLoadPathList);
    EXPECT_EQ(errorText(), u"");
    // No paths still give a program, with zero tokens, unlike an unreadable file, which leaves
    // null.
    ASSERT_TRUE(interpreter.program);
    EXPECT_EQ(interpreter.program->tokenCount, 0u);
}

// Answers 1 for one exact set of arguments, so a swapped or altered argument would show as 0.
std::int32_t fakeGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask) {
    return handle == 3 && id == 1039 && mask == 0 ? 1 : 0;
}

TEST(ScriptEngineCalls, MissingEntriesAnswerSafeDefaults) {
    ScriptEngineCalls calls;
    // A marker value: it must still be 42 after the call, since an unset entry leaves the output
    // alone.
    std::int32_t out = 42;
    EXPECT_EQ(calls.callGetFlag(1, 1039, 0), 0);
    EXPECT_EQ(calls.callGetIntegerEZ(1, 6000), -1);
    // A view built from a null pointer would be undefined, so the wrapper has to return a real
    // empty text.
    EXPECT_EQ(std::u16string_view(calls.callGetStringW(1, 2)), u"");
    EXPECT_EQ(calls.callGetInteger5W(1, u"x", &out), 0);
    EXPECT_EQ(out, 42);
    EXPECT_EQ(calls.callSetCookie(u"a=b", u"http://example.com/"), 0);

    calls.getFlag = &fakeGetFlag;
    calls.getStringW = [](std::int32_t, std::int32_t) -> const char16_t* { return nullptr; };
    EXPECT_EQ(calls.callGetFlag(3, 1039, 0), 1);
    EXPECT_EQ(std::u16string_view(calls.callGetStringW(1, 2)), u"");   // a null answer reads as empty
}

TEST(ScriptEnvironment, SeamsFixFolderAndClock) {
    ScriptEnvironment environment;
    EXPECT_FALSE(environment.currentProgramFolder().empty());
    environment.programFolder = [] { return std::u16string(u"/opt/fixed"); };
    SystemTime fixed;
    fixed.year = 2014;
    fixed.month = 9;
    fixed.day = 5;
    // Captures by copy, so the clock keeps this date whatever happens to the local variable later.
    environment.localTime = [fixed] { return fixed; };
    EXPECT_EQ(environment.currentProgramFolder(), u"/opt/fixed");
    EXPECT_EQ(environment.currentLocalTime().year, 2014);
    EXPECT_EQ(environment.currentLocalTime().day, 5);
}

}  // namespace
