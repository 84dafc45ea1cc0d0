// scriptbuiltins_files.cpp - the file, folder, program and sound built-ins: readFile, writeFile, deleteFile,
// existsFile, existsFolder, getFileInfo, getSourceLine, ShellExecute and playSound.
//
// File names are the script's UTF-16 texts as UTF-8 paths. Files are read and written only when they are regular
// files (a device or a FIFO would never end or block), their times are read with stat without opening them, programs
// start with an argument vector and never through a shell, and a sound player gets the file as one argument.
#include "script/scriptbuiltins_p.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "platform/base/programstart.h"
#include "platform/base/soundplay.h"
#include "platform/base/uniquefd.h"
#include "script/interpreterw.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"
#include "support/filestorew.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <limits>
#include <string>

namespace {

using VS = VariableStore;

constexpr int kErrorArrayReferenceRequired = 2012061501;
constexpr int kErrorValidArrayReferenceRequired = 2012061502;

/// writeFile's flags and results.
constexpr std::int32_t kWriteAppend = 0x1;
constexpr std::int32_t kWriteNoLineEnd = 0x2;
constexpr std::int32_t kWriteByteOrderMark = 0x4;
constexpr std::int32_t kWriteDone = 0;
constexpr std::int32_t kWriteCannotOpen = -1;
constexpr std::int32_t kWriteNoValue = 2;

/// getFileInfo's flag: the last-write time.
constexpr std::int32_t kInfoLastWrite = 0x1;

/// ShellExecute's results besides the gate's 3.
constexpr std::int32_t kShellStarted = 1;
constexpr std::int32_t kShellFailed = 0;
constexpr std::int32_t kShellNoFile = 253;
constexpr std::int32_t kShellCallFailed = 254;
/// Shell results above this are success.
constexpr int kShellLastFailureCode = 32;

/// playSound's flags: return while the sound plays; start the separate sound player instead.
constexpr std::int32_t kSoundAsync = 0x1;
constexpr std::int32_t kSoundHelper = 0x2;

void setNone(VariableStore& value) {
    if (value.type != VS::kTypeNone) value.setType(VS::kTypeNone);
}

std::string pathOf(const StrStoreW& name) { return utf16ToUtf8(name.view()); }

// The text form of a value as a line of writeFile, as text arguments are read: a text as is, a number in
// its text form, anything else empty.
void appendLineText(VariableStore& value, std::string& out) {
    if (value.type == VS::kTypeString) out += utf16ToUtf8(value.text->view());
    else if (const StrStoreW* number = value.getNumberString()) out += utf16ToUtf8(number->view());
}

void appendLine(VariableStore& value, bool lineEnd, std::string& out) {
    appendLineText(value, out);
    if (lineEnd) out += '\n';
}

// The bytes writeFile writes: an array's elements 0 .. nextIndex - 1 one per line (a missing element, a nested
// array or a set as an empty line), any other value one line.
std::string linesOf(VariableStore& value, bool lineEnd) {
    std::string out;
    if (value.type != VS::kTypeArray) {
        appendLine(value, lineEnd, out);
        return out;
    }
    VariableStore index;
    index.setType(VS::kTypeInt);
    for (std::int32_t i = 0; i < value.data.array->nextIndex; ++i) {
        index.data.i = i;
        VariableStore* element = value.findElement(index);
        if (element && element->type != VS::kTypeArray) appendLine(*element, lineEnd, out);
        else if (lineEnd) out += '\n';
    }
    return out;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens path for writeFile without waiting: O_NONBLOCK keeps a FIFO without a reader from holding the open for
// ever, and what is not a regular file (a FIFO with a reader, a device) is refused before anything is written.
// A file is cut to nothing (unless appending) only once it is known to be a regular one. Invalid when the file
// cannot be opened or is refused.
UniqueFd openForWriting(const std::string& path, bool append) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0),
                       0666));
    if (!fd.valid()) return fd;
    struct stat info {};
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || status == -1 ||
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0 || (!append && ::ftruncate(fd.get(), 0) != 0)) {
        fd.reset();
    }
    return fd;
}

std::int32_t writeLines(const std::string& path, VariableStore& value, std::int32_t flags) {
    const bool append = (flags & kWriteAppend) != 0;
    struct stat st {};
    const bool existed = append && stat(path.c_str(), &st) == 0;
    std::string bytes;
    if ((flags & kWriteByteOrderMark) && !existed) bytes = "\xEF\xBB\xBF";
    bytes += linesOf(value, (flags & kWriteNoLineEnd) == 0);
    UniqueFd fd = openForWriting(path, append);
    if (!fd.valid()) return kWriteCannotOpen;
    const bool written = writeAll(fd.get(), bytes);
    const bool closed = fd.close() == 0;
    // A write that failed midway leaves what was written; the script learns it failed.
    return written && closed ? kWriteDone : kWriteCannotOpen;
}

// The element of array under key (case-sensitive), or null.
const VariableStore* elementByKey(const VariableStore& array, const char16_t* key) {
    std::int32_t slot = 0;
    if (!array.data.array->findKey(key, 0, slot)) return nullptr;
    VariableStore index;
    index.setType(VS::kTypeInt);
    index.data.i = slot;
    return array.findElement(index);
}

// The text of an element: a text as is, a number in its text form, anything else empty.
std::u16string elementText(const VariableStore* element) {
    if (!element) return {};
    if (element->type == VS::kTypeString) return element->text->toU16String();
    if (element->type != VS::kTypeInt && element->type != VS::kTypeDouble) return {};
    VariableStore copy;
    copy = *element;
    return copy.getString().toU16String();
}

void setKeyedInt(VariableStore& array, const char16_t* key, std::int32_t number) {
    VariableStore* element = array.getArrayElement(array.data.array->getKeyIndex(key));
    if (!element) return;
    if (element->type != VS::kTypeInt) element->setType(VS::kTypeInt);
    element->data.i = number;
}

// existsFile and existsFolder: "(" name ")" and whether stat (links followed) finds what wanted accepts.
template <class Wanted>
void existsBuiltIn(BuiltInCall& call, Wanted&& wanted) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    if (!call.rightParen()) return;
    struct stat st {};
    call.intValue = !name->isEmpty() && stat(pathOf(*name).c_str(), &st) == 0 && wanted(st.st_mode) ? 1 : 0;
}

}  // namespace

void builtInReadFile(BuiltInCall& call) {
    setNone(call.result);
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    if (call.optionalComma()) {
        const PooledValue flags(call.interpreter);
        call.readValue(*flags);   // read and not used
    }
    if (!call.rightParen() || call.refusedByGate() || name->isEmpty()) return;
    // The loader reads regular files only and never waits on a FIFO or device.
    FileStoreW lines;
    if (loadFileEx(lines, name->c_str(), u"rb", 65001, FileStoreW::kLoadSniffCharset) != 1) return;
    // Room for every line and its LF first: the text's own growth adds a bounded slack, which would make
    // joining a large file quadratic.
    std::uint64_t units = 1;
    for (const StrStoreW* line : lines) units += std::uint64_t{line->length} + 1;
    StrStoreW& text = call.result.resetToString();
    if (units <= std::numeric_limits<std::uint32_t>::max()) text.setStringLength(static_cast<unsigned>(units), nullptr);
    lines.joinLines(text, 0);
}

void builtInWriteFile(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    if (!call.comma()) return;
    const PooledValue own(call.interpreter);
    const PooledString variableName(call.interpreter);
    ReferencePath path(call.interpreter);
    VariableStore* value = own.get();
    if (isVariableMarkerNext(call.program)) {
        value = resolveVariable(call.interpreter, *variableName, call.program, /*create=*/false, path);
    } else {
        call.readValue(*own);
    }
    std::int32_t flags = 0;
    if (call.optionalComma()) flags = call.readInt();
    if (!call.rightParen()) return;
    // The flags' expression may have removed the variable: found again by its reference.
    if (value != own.get()) value = path.find(*variableName);
    if (!value || value->type == VS::kTypeNone) {
        call.intValue = kWriteNoValue;
        return;
    }
    if (call.refusedByGate()) return;
    call.intValue = writeLines(pathOf(*name), *value, flags);
}

void builtInDeleteFile(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    if (!call.rightParen() || call.refusedByGate()) return;
    call.intValue = !name->isEmpty() && ::unlink(pathOf(*name).c_str()) == 0 ? 1 : 0;
}

void builtInExistsFile(BuiltInCall& call) {
    existsBuiltIn(call, [](mode_t mode) { return !S_ISDIR(mode); });
}

void builtInExistsFolder(BuiltInCall& call) {
    existsBuiltIn(call, [](mode_t mode) { return S_ISDIR(mode); });
}

void builtInGetFileInfo(BuiltInCall& call) {
    setNone(call.result);
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    std::int32_t flags = 0;
    if (call.optionalComma()) flags = call.readInt();
    if (!call.rightParen() || name->isEmpty() || flags == 0) return;
    // stat, never open: asking about a FIFO or a device must not block or touch it.
    struct stat st {};
    if (stat(pathOf(*name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    if (!(flags & kInfoLastWrite)) return;
    std::tm utc {};
    const std::time_t seconds = st.st_mtim.tv_sec;
    if (!gmtime_r(&seconds, &utc)) return;
    VariableStore& result = call.result;
    result.setType(VS::kTypeArray);
    setKeyedInt(result, u"lastwrite_year", utc.tm_year + 1900);
    setKeyedInt(result, u"lastwrite_month", utc.tm_mon + 1);
    setKeyedInt(result, u"lastwrite_day", utc.tm_mday);
    setKeyedInt(result, u"lastwrite_hour", utc.tm_hour);
    setKeyedInt(result, u"lastwrite_min", utc.tm_min);
    setKeyedInt(result, u"lastwrite_sec", utc.tm_sec);
}

void builtInGetSourceLine(BuiltInCall& call) {
    setNone(call.result);
    if (!call.leftParen()) return;
    call.readInt();   // evaluated and dropped
    call.rightParen();
}

void builtInShellExecute(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    ReferencePath path(call.interpreter);
    VariableStore* array = call.readVariable(/*create=*/false, *name, path, kErrorArrayReferenceRequired,
                                             u"variable array reference required for ShellExecute()");
    if (call.failed()) return;
    if (!array || array->type != VS::kTypeArray) {
        reportMisplaced(call.program, kErrorValidArrayReferenceRequired, nullptr,
                        u"valid variable array reference required for ShellExecute()", kMessageWithToken);
        return;
    }
    if (!call.rightParen()) return;
    const VariableStore* file = elementByKey(*array, u"File");
    if (!file) {
        call.intValue = kShellNoFile;
        return;
    }
    if (call.refusedByGate()) return;
    int code = 0;
    try {
        code = shellExecuteOpen(elementText(file), elementText(elementByKey(*array, u"Parameters")),
                                elementText(elementByKey(*array, u"Directory")));
    } catch (...) {
        call.intValue = kShellCallFailed;
        return;
    }
    if (code > kShellLastFailureCode) {
        call.intValue = kShellStarted;
        return;
    }
    setKeyedInt(*array, u"returncode", code);
    ++call.interpreter.mutations;
    call.intValue = kShellFailed;
}

void builtInPlaySound(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    call.readText(*name);
    std::int32_t flags = 0;
    if (call.optionalComma()) flags = call.readInt();
    if (!call.rightParen()) return;
    // Only the two flags with a meaning here are used; no other bit of the script's reaches a platform call.
    bool played = false;
    if (flags & kSoundHelper) {
        played = startSoundHelper(call.interpreter.environment.currentProgramFolder() + u"/soundplayer",
                                  name->toU16String());
    } else {
        played = playSoundFile(name->toU16String(), /*wait=*/(flags & kSoundAsync) == 0);
    }
    call.intValue = played ? 1 : 0;
}
