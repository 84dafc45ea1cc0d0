// scriptbuiltins_files_test.cpp - the file, folder, program and sound built-ins run as whole scripts on files
// in a private temporary folder; programs and sound players are small stand-in scripts.
#include "script/scriptbuiltins_p.h"

#include "core/char16.h"
#include "core/variablestore.h"
#include "platform/base/uniquefd.h"
#include "script/interpreterw.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just like an empty file. awaitBytes() relies
// on this to poll for a file that does not exist yet.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as this returns. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

void writeProgram(const fs::path& path, const std::string& body) {
    writeBytes(path, "#!/bin/sh\n" + body);
    // A new file has no execute permission, and without it the system would refuse to start the
    // script.
    chmod(path.c_str(), 0700);
}

// The file's bytes once something has written it, waiting up to five seconds for a child started in the
// background.
std::string awaitBytes(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        std::string bytes = readBytes(path);
        if (!bytes.empty()) return bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Giving up yields an empty string, so the caller's comparison fails instead of the test
    // hanging.
    return {};
}

// Scripts run with "@" in their text standing for the temporary folder, the destructive flag set or clear.
class FileBuiltIns : public testing::Test {
protected:
    TempFolder folder;

    // Each "@" is replaced, inside string literals too, so a script run here cannot contain the
    // character for any other purpose.
    std::u16string expand(std::u16string_view text) const {
        const std::u16string base = utf8ToUtf16(folder.path().string());
        std::u16string out;
        for (char16_t c : text) {
            if (c == u'@') out += base;
            else out += c;
        }
        return out;
    }

    // Keeps the interpreter alive after the script has ended, so that a test can still look at its
    // variables and its error id.
    struct Run {
        InterpreterW interpreter;
        VariableStore result;
        // The text form carries the type: "i:" before an integer, "s:" before a string, and "none"
        // for a missing value.
        std::u16string var(const char16_t* name) { return describe(interpreter.variables.findValue(name)); }
        int errorId() const { return interpreter.program->errors->id; }
    };

    // Sets the flag, the program folder and the program before the statements run, because the
    // built-ins look at them while running. Each script run this way is also expected to end
    // without a script error and with no temporary string or value still in use. Those checks do
    // not stop the test, so the caller gets its Run even when one fails.
    std::unique_ptr<Run> run(std::u16string_view text, bool destructive = true) const {
        auto r = std::make_unique<Run>();
        r->interpreter.destructiveFunctions = destructive ? 1 : 0;
        // The lambda keeps a pointer to the fixture, so a Run must not be used after the fixture
        // is gone. The folder it names is where PlaySoundUsesAPlayerOrTheHelper puts its
        // soundplayer script.
        r->interpreter.environment.programFolder = [this] { return utf8ToUtf16(folder.path().string()); };
        r->interpreter.program = tokenized(expand(text));
        runStatements(r->interpreter, r->result, *r->interpreter.program, 0);
        const std::u16string error = errorTextOf(*r->interpreter.program);
        EXPECT_EQ(error, u"") << utf16ToUtf8(error);
        EXPECT_EQ(r->interpreter.tempStrings.inUse, 0);
        EXPECT_EQ(r->interpreter.tempValues.inUse, 0);
        return r;
    }

    std::string bytesOf(const char* name) const { return readBytes(folder.file(name)); }
};

struct WriteCase {
    const char16_t* script;   ///< writes @/w.txt; "$r" is the result
    const char* before;       ///< the file's bytes first (null: no file)
    const char16_t* result;
    const char* after;        ///< the file's bytes afterwards (null: no file)
};

// The third script argument is a set of bits. 1 appends, 2 leaves out the newline after each
// element, and 4 puts a UTF-8 byte order mark at the start. With 5 the mark appears only in a new
// file: "old\n" becomes "old\nx\n", without a mark in the middle. A missing element and a nested
// array each give an empty line, and 2.5 is written as 2.500000. An undefined or unset value gives
// 2 and creates no file; a folder that does not exist gives -1.
constexpr WriteCase kWrites[] = {
    {u"$r = writeFile('@/w.txt', 'x');", nullptr, u"i:0", "x\n"},
    {u"$a[0] = 'a'; $a[1] = 'b'; $r = writeFile('@/w.txt', $a);", nullptr, u"i:0", "a\nb\n"},
    {u"$a[0] = 'a'; $a[1] = 'b'; $r = writeFile('@/w.txt', $a, 2);", nullptr, u"i:0", "ab"},
    // Missing elements, nested arrays and numbers.
    {u"$a[0] = 1; $a[2] = 2.5; $a[3][0] = 'n'; $r = writeFile('@/w.txt', $a);", nullptr, u"i:0",
     "1\n\n2.500000\n\n"},
    {u"$r = writeFile('@/w.txt', 'x', 5);", nullptr, u"i:0", "\xEF\xBB\xBFx\n"},
    {u"$r = writeFile('@/w.txt', 'x', 5);", "old\n", u"i:0", "old\nx\n"},
    {u"$r = writeFile('@/w.txt', 'x', 4);", "old\n", u"i:0", "\xEF\xBB\xBFx\n"},
    {u"$r = writeFile('@/w.txt', 'new');", "longer old text\n", u"i:0", "new\n"},
    {u"$r = writeFile('@/w.txt', $nosuch);", nullptr, u"i:2", nullptr},
    {u"$v = 1; unset($v); $r = writeFile('@/w.txt', $v);", nullptr, u"i:2", nullptr},
    {u"$r = writeFile('@/no/such/w.txt', 'x');", nullptr, u"i:-1", nullptr},
};

TEST_F(FileBuiltIns, WriteFile) {
    ASSERT_TRUE(folder.ok());
    for (std::size_t i = 0; i < std::size(kWrites); ++i) {
        const WriteCase& c = kWrites[i];
        SCOPED_TRACE(i);
        // Clears what the previous row left, so that a null "before" really means no file.
        // Removing a file that is not there is no error.
        fs::remove(folder.file("w.txt"));
        if (c.before) writeBytes(folder.file("w.txt"), c.before);
        auto r = run(c.script);
        EXPECT_EQ(r->var(u"r"), c.result);
        EXPECT_EQ(fs::exists(folder.file("w.txt")), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(bytesOf("w.txt"), c.after);
        }
    }
}

// Only a regular file is written: a FIFO without a reader would hold the open for ever, one with a reader or a
// device would take the text somewhere else.
TEST_F(FileBuiltIns, WriteFileRefusesWhatIsNoRegularFile) {
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    // With O_NONBLOCK a read-only open returns at once although nobody writes yet. Having a reader
    // means a writer could open the FIFO without blocking, so the -1 below must come from the
    // refusal and not from a failed open.
    const UniqueFd reader(::open(folder.file("fifo").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader.valid());
    auto r = run(u"$a = writeFile('@/fifo', 'x'); $b = writeFile('/dev/null', 'x', 1);");
    EXPECT_EQ(r->var(u"a"), u"i:-1");
    EXPECT_EQ(r->var(u"b"), u"i:-1");
    char byte = 0;
    // Without a writer read() gives 0, and with one that sent nothing it gives -1; only an arrived
    // byte would give 1.
    EXPECT_LE(::read(reader.get(), &byte, 1), 0);   // nothing arrived
    // Without a reader: without the refusal this open would never return.
    if (HasFailure()) return;
    ASSERT_EQ(mkfifo(folder.file("lonely").c_str(), 0600), 0);
    r = run(u"$c = writeFile('@/lonely', 'x');");
    EXPECT_EQ(r->var(u"c"), u"i:-1");
}

// With the flag clear, writeFile gives 3, readFile gives none and deleteFile gives 0, and the disk
// stays as it was. The undefined value still gives 2, so the value is checked before the flag.
TEST_F(FileBuiltIns, GateWhileTheFlagIsClear) {
    writeBytes(folder.file("f.txt"), "kept\n");
    auto r = run(u"$w = writeFile('@/new.txt', 'x'); $r = readFile('@/f.txt'); $d = deleteFile('@/f.txt');"
                 u" $u = writeFile('@/new.txt', $nosuch);",
                 /*destructive=*/false);
    EXPECT_EQ(r->var(u"w"), u"i:3");
    EXPECT_EQ(r->var(u"u"), u"i:2");
    EXPECT_EQ(r->var(u"r"), u"none");
    EXPECT_EQ(r->var(u"d"), u"i:0");
    EXPECT_FALSE(fs::exists(folder.file("new.txt")));
    EXPECT_TRUE(fs::exists(folder.file("f.txt")));
}

TEST_F(FileBuiltIns, ReadFile) {
    // Holds the three line endings: CR LF, a lone CR and a lone LF. All come back as LF and the
    // last one is dropped, giving a, b and c on three lines.
    writeBytes(folder.file("crlf.txt"), "a\r\nb\rc\n");
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end. It counts 2 bytes of byte order mark and 3 characters of 2 bytes each, 8
    // in all.
    writeBytes(folder.file("utf16.txt"), std::string("\xFF\xFE" "h\0i\0\n\0", 8));
    writeBytes(folder.file("utf8.txt"), "\xC3\xA4");
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    auto r = run(u"$a = readFile('@/crlf.txt'); $b = readFile('@/utf16.txt', 1); $c = readFile('@/utf8.txt');"
                 u" $d = readFile('@/missing'); $e = readFile(''); $z = readFile('/dev/zero');"
                 u" $g = readFile('@/fifo'); $h = readFile('@');");
    EXPECT_EQ(r->var(u"a"), u"s:a\nb\nc");
    EXPECT_EQ(r->var(u"b"), u"s:hi");
    EXPECT_EQ(r->var(u"c"), u"s:\u00e4");
    // Nothing that is not a regular file is read: a device never ends and a FIFO would block.
    for (const char16_t* name : {u"d", u"e", u"z", u"g", u"h"}) EXPECT_EQ(r->var(name), u"none");
}

TEST_F(FileBuiltIns, DeleteAndExists) {
    writeBytes(folder.file("f.txt"), "x");
    fs::create_directory(folder.file("sub"));
    fs::create_symlink(folder.file("sub"), folder.file("link"));
    // Each answer of 0 or 1 gets its own decimal digit, so one integer checks three calls. A
    // result of 1 means that only the regular file exists for existsFile. For existsFolder 11
    // means the folder and the link to it count, while the file, worth 100, does not.
    auto r = run(u"$x1 = existsFile('@/f.txt') + existsFile('@/sub') * 10 + existsFile('@/none') * 100;"
                 u" $g = existsFolder('@/sub') + existsFolder('@/link') * 10 + existsFolder('@/f.txt') * 100;"
                 u" $d = deleteFile('@/f.txt'); $e = deleteFile('@/f.txt'); $x = existsFile('@/f.txt');");
    EXPECT_EQ(r->var(u"x1"), u"i:1");
    EXPECT_EQ(r->var(u"g"), u"i:11");
    EXPECT_EQ(r->var(u"d"), u"i:1");
    // Deleting the same file again gives 0, with no script error.
    EXPECT_EQ(r->var(u"e"), u"i:0");
    EXPECT_EQ(r->var(u"x"), u"i:0");
}

TEST_F(FileBuiltIns, GetFileInfoReadsTheLastWriteTimeInUtc) {
    writeBytes(folder.file("f.txt"), "x");
    // 2021-07-04 03:05:06 UTC
    const timespec times[2] = {{1625367906, 0}, {1625367906, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.file("f.txt").c_str(), times, 0), 0);
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
    auto r = run(u"$i = getFileInfo('@/f.txt', 1); $n = getFileInfo('@/f.txt'); $m = getFileInfo('@/none', 1);"
                 u" $p = getFileInfo('@/fifo', 1); $q = getFileInfo('', 1);"
                 u" $y = $i['lastwrite_year']; $sec = $i['lastwrite_sec'];");
    // The parts run from year to second and can also be read by key, as lastwrite_year and
    // lastwrite_sec show. Without the second argument the same file gives none.
    EXPECT_EQ(r->var(u"i"), u"array(2021, 7, 4, 3, 5, 6)");
    EXPECT_EQ(r->var(u"y"), u"i:2021");
    EXPECT_EQ(r->var(u"sec"), u"i:6");
    EXPECT_EQ(r->var(u"n"), u"none");
    EXPECT_EQ(r->var(u"m"), u"none");
    EXPECT_EQ(r->var(u"q"), u"none");
    // A FIFO is asked with stat, never opened, so the call does not block.
    EXPECT_NE(r->var(u"p"), u"none");
}

TEST_F(FileBuiltIns, GetSourceLineGivesNone) {
    // The argument is an assignment, so $c shows whether it was evaluated: it becomes 5 although
    // the call itself gives none.
    auto r = run(u"$c = 0; $s = getSourceLine($c = 5);");
    EXPECT_EQ(r->var(u"s"), u"none");
    EXPECT_EQ(r->var(u"c"), u"i:5");
}

// A literal argument and a variable that holds no array are told apart by their error ids. Array
// keys are matched by case: 'file' does not count as 'File' and ends in 253.
constexpr ScriptCase kShellErrors[] = {
    {u"$r = ShellExecute('x');", u"r", u"i:-1", 2012061501, u"variable array reference required for ShellExecute()"},
    {u"$a = 1; $r = ShellExecute($a);", u"r", u"i:-1", 2012061502,
     u"valid variable array reference required for ShellExecute()"},
    {u"$r = ShellExecute($none);", u"r", u"i:-1", 2012061502, nullptr},
    // Without "File" the result is 253 whatever the flag; with it and the flag clear, 3.
    {u"$a['file'] = 'x'; $r = ShellExecute($a);", u"r", u"i:253", 0, nullptr},
    {u"$a['File'] = 'x'; $r = ShellExecute($a);", u"r", u"i:3", 0, nullptr},
};

TEST(ScriptBuiltInsShell, ArgumentErrorsAndGate) { runScriptCases(kShellErrors, std::size(kShellErrors)); }

TEST_F(FileBuiltIns, ShellExecuteStartsAProgramWithAnArgumentVector) {
    // Prints each argument in its own brackets, so the splitting can be read off the output. The
    // output name is relative, so the file turns up in the folder only if Directory became the
    // working directory.
    writeProgram(folder.file("args"), "printf '[%s]' \"$@\" > args.txt\n");
    auto r = run(u"$a['File'] = 'args'; $a['Directory'] = '@';"
                 u" $a['Parameters'] = 'one \"two three\" fo\\\\\"ur $(touch pwned) ;x'; $r = ShellExecute($a);");
    EXPECT_EQ(r->var(u"r"), u"i:1");
    // Quotes keep "two three" together, and the escaped quote arrives as a plain one in fo"ur. No
    // shell sees the text, so $(touch pwned) is merely split at its space into two arguments and
    // ;x stays a word. The program may still be running when the script ends, hence the wait.
    EXPECT_EQ(awaitBytes(folder.file("args.txt")), "[one][two three][fo\"ur][$(touch][pwned)][;x]");
    EXPECT_FALSE(fs::exists(folder.file("pwned")));
}

TEST_F(FileBuiltIns, ShellExecuteFailuresGiveTheirCode) {
    // Written without execute permission, so the file is a document to be opened and not a program
    // to be started.
    writeBytes(folder.file("notes.txt"), "x");
    const EnvGuard path("PATH", folder.path().c_str());   // no xdg-open: nothing can open a document
    auto r = run(u"$a['File'] = '@/none'; $ra = ShellExecute($a);"
                 u" $b['File'] = 'x'; $b['Directory'] = '@/nofolder'; $rb = ShellExecute($b);"
                 u" $c['File'] = '@/nofolder/x'; $rc = ShellExecute($c);"
                 u" $d['File'] = '@/notes.txt'; $rd = ShellExecute($d);"
                 u" $ca = $a['returncode']; $cb = $b['returncode']; $cc = $c['returncode']; $cd = $d['returncode'];");
    // A failed start gives 0 and leaves the reason in the script's own array under returncode.
    // That is 2 for a missing file in an existing folder, 3 for a missing folder, whether it comes
    // from Directory or from the path in File, and 31 for a file that nothing can open.
    EXPECT_EQ(r->var(u"ra"), u"i:0");
    EXPECT_EQ(r->var(u"ca"), u"i:2");
    EXPECT_EQ(r->var(u"rb"), u"i:0");
    EXPECT_EQ(r->var(u"cb"), u"i:3");
    EXPECT_EQ(r->var(u"rc"), u"i:0");
    EXPECT_EQ(r->var(u"cc"), u"i:3");
    EXPECT_EQ(r->var(u"rd"), u"i:0");
    EXPECT_EQ(r->var(u"cd"), u"i:31");
}

TEST_F(FileBuiltIns, PlaySoundUsesAPlayerOrTheHelper) {
    const fs::path players = folder.file("players");
    fs::create_directory(players);
    // Writes the argument count and the first argument next to itself, found through $0. A path
    // with a space that was split would give a count of 2 and not "1|" with the whole path.
    writeProgram(players / "paplay", "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/played\"\n");
    writeProgram(folder.file("soundplayer"), "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/helped\"\n");
    writeBytes(folder.file("a b.wav"), "RIFF");
    // The players folder comes first so that this paplay wins over an installed one. The system
    // folders stay on the path because the scripts call dirname.
    const EnvGuard path("PATH", (players.string() + ":/bin:/usr/bin").c_str());
    auto r = run(u"$p = playSound('@/a b.wav', 0xFFFC); $m = playSound('@/missing.wav');"
                 u" $h = playSound('@/a b.wav', 2);");
    EXPECT_EQ(r->var(u"p"), u"i:1");
    // Played to its end before the call returned; the file went as one argument.
    EXPECT_EQ(readBytes(players / "played"), "1|" + folder.file("a b.wav").string());
    EXPECT_EQ(r->var(u"m"), u"i:0");
    EXPECT_EQ(r->var(u"h"), u"i:1");
    // For flag 2 the helper does the playing and may outlast the call, so its output is waited
    // for, unlike the player's above.
    EXPECT_EQ(awaitBytes(folder.file("helped")), "1|" + folder.file("a b.wav").string());

    fs::remove(folder.file("soundplayer"));
    fs::remove(players / "paplay");
    // Now PATH holds no player and the program folder no helper, so both ways of playing must
    // answer 0. This guard is destroyed before the earlier one, which undoes the two changes in
    // reverse order.
    const EnvGuard noPlayers("PATH", players.c_str());
    auto missing = run(u"$p = playSound('@/a b.wav'); $h = playSound('@/a b.wav', 3);");
    EXPECT_EQ(missing->var(u"p"), u"i:0");
    EXPECT_EQ(missing->var(u"h"), u"i:0");
}

}  // namespace
