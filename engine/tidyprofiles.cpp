// tidyprofiles.cpp - reading, checking and writing the Pretty Print and Fix profile file.
#include "engine/tidyprofiles.h"

#include "core/char16.h"
#include "core/exception.h"
#include "engine/documentarena.h"
#include "engine/jobinput.h"
#include "engine/tidydocument.h"
#include "platform/base/savefile.h"

#include <tidy/tidy.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

// Enough for any real profile file; the reports stop after this many lines so a hostile file cannot make them
// huge.
constexpr std::size_t kMaxProblemLines = 100;

// This text is both parsed as the built-in profiles and written out as the user's first file. It
// must therefore keep to its own rules: distinct profile names, and options and values that
// parseTidyProfiles() accepts.
constexpr std::string_view kDefaultText = R"(# Pretty Print and Fix profiles of the Zolvane engine.
#
# Each profile starts with its name in brackets on a line of its own, e.g. [My profile]; the first profile
# is the default. In a profile, the line
#   hint: <one line of text>
# gives the hint shown for the profile, and every other line sets one libtidy option as libtidy's own
# configuration files do:
#   <option name>: <value>
# Only options that shape the output text are taken. Options that read or write files (output-file,
# error-file, write-back, keep-time), encodings and line breaks (the engine keeps the document's own) and
# options that only steer messages are refused, as are names libtidy does not know; the engine reports
# them and leaves them out. Blank lines and lines starting with # are skipped. The file is UTF-8.

[Default]
hint: Repairs the markup, indents it where that is safe and wraps lines at 80 characters.
indent: auto
indent-spaces: 2
wrap: 80
tidy-mark: no

[Keep layout]
hint: Repairs the markup and leaves indenting and line lengths alone.
indent: no
wrap: 0
tidy-mark: no

[XHTML]
hint: Repairs the markup and writes it as indented XHTML.
output-xhtml: yes
indent: auto
indent-spaces: 2
wrap: 80
tidy-mark: no
)";

std::string_view trim(std::string_view s) {
    // Lines are split at LF alone, so dropping '\r' here is what makes files with CR LF line ends
    // work.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

/// Why libtidy's option name may not be taken from a profile; empty when it may.
std::u16string_view refusal(TidyDoc doc, const std::string& name) {
    const TidyOption option = tidyGetOptionByName(doc, name.c_str());
    if (!option) return u"libtidy has no such option";
    const TidyOptionId id = tidyOptGetId(option);
    // These two are taken by their id, whatever category libtidy files them under.
    if (id == TidyForceOutput || id == TidyBodyOnly) return {};
    switch (tidyOptGetCategory(option)) {
    case TidyDocumentIO:
    case TidyMarkupCleanup:
    case TidyMarkupEntities:
    case TidyMarkupRepair:
    case TidyMarkupTeach:
    case TidyMarkupXForm:
    case TidyPrettyPrint:
        return {};
    case TidyFileIO:
        return u"it makes libtidy read or write files";
    case TidyEncoding:
        return u"the engine keeps the document's encoding and line breaks";
    // Internal options are reported like unknown names.
    case TidyInternalCategory:
        return u"libtidy has no such option";
    // The cases above list what is allowed, so an option of a category not named there is refused.
    default:
        return u"it does not change the output text";
    }
}

// Answering no keeps libtidy from writing the message itself; refused values are reported through
// Problems instead.
Bool TIDY_CALL silent(TidyMessage) { return no; }

/// Collects the report lines.
class Problems {
public:
    void add(std::size_t line, std::u16string_view what) {
        if (++count_ > kMaxProblemLines) return;
        if (!text_.empty()) text_ += u'\n';
        text_ += u"line " + utf8ToUtf16(std::to_string(line)) + u": ";
        text_ += what;
        if (count_ == kMaxProblemLines) text_ += u"\n(further lines not reported)";
    }
    // Moves the text out, so it is called once, when the parse is done.
    std::u16string take() { return std::move(text_); }

private:
    std::size_t count_ = 0;
    std::u16string text_;
};

std::u16string inQuotes(std::string_view s) { return joinText({u"\"", utf8ToUtf16(s), u"\""}); }

// Keeping the nanoseconds lets two saves within one second differ: 2 s and 5 ns give 2000000005.
std::int64_t nanosecondsOf(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// Writes the built-in profiles to path, which does not exist; false when that cannot be done.
bool writeDefaultFile(const std::u16string& path) {
    const std::filesystem::path file(utf16ToUtf8(path));
    std::error_code ignored;
    // A bare file name has no folder to create. An error here is left to show up when the file is
    // opened.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    SaveFile save;
    if (save.open(file.string(), /*append=*/false) != 0) return false;
    if (std::fwrite(kDefaultText.data(), 1, kDefaultText.size(), save.stream()) != kDefaultText.size()) {
        // A short write is discarded, so that half a profile file is not committed.
        save.discard();
        return false;
    }
    return save.commit() == 0;
}

}  // namespace

std::string_view defaultTidyProfilesText() { return kDefaultText; }

// Goes through the text line by line and does not fail on bad content: a faulty line is reported
// and left out, and the good ones around it still count. It throws when libtidy gives no document.
TidyProfileSet parseTidyProfiles(std::string_view text) {
    DocumentArena allocator;  // outlives the document
    TidyDocPtr doc(tidyCreateWithAllocator(&allocator));
    if (!doc) throw Exception(u"parseTidyProfiles(): libtidy could not create a document");
    tidySetMessageCallback(doc.get(), silent);

    TidyProfileSet set;
    Problems problems;
    // With a byte order mark left in place, a first line such as "[Default]" would not start with
    // '[' and would be taken for an option line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Points into set.profiles, whose elements may move when a profile is added, so it is set anew
    // at every header.
    TidyProfile* current = nullptr;
    bool skipping = false;  // inside a profile that was refused
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // Without a further LF, lf is npos: substr() then takes the rest and text becomes empty,
        // so a last line without a line end is still read.
        const std::string_view raw = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        ++lineNumber;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A header counts as refused until its name has passed every check. The lines below a
            // refused one are then skipped without a report, instead of landing in the profile
            // before it.
            skipping = true;
            current = nullptr;
            // A lone "[" ends here too, so size() - 2 below cannot wrap.
            if (line.back() != ']') {
                problems.add(lineNumber, u"a profile name must end with \"]\"");
                continue;
            }
            const std::u16string name = utf8ToUtf16(std::string(trim(line.substr(1, line.size() - 2))));
            if (name.empty()) {
                problems.add(lineNumber, u"a profile needs a name");
                continue;
            }
            bool taken = false;
            // Names are compared exactly, so [Default] and [default] are two profiles. Of two
            // equal names the first one stays.
            for (const TidyProfile& p : set.profiles) taken |= p.name == name;
            if (taken) {
                problems.add(lineNumber, u"a second profile named \"" + name + u"\" is left out");
                continue;
            }
            set.profiles.push_back(TidyProfile{.name = name, .hint = {}, .options = {}});
            current = &set.profiles.back();
            skipping = false;
            continue;
        }
        if (skipping) continue;
        // The first colon divides the line, so a value may hold more of them: "hint: a: b" gives
        // the hint "a: b".
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            problems.add(lineNumber, u"not an option line (\"name: value\")");
            continue;
        }
        const std::string name = asciiLowered(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        // Reached only above the first header: after a refused one, skipping has already passed
        // over the line.
        if (!current) {
            problems.add(lineNumber, u"the line stands before the first profile");
            continue;
        }
        // hint is the engine's own key and must be caught before libtidy is asked about the name.
        // A second hint line replaces the first.
        if (name == "hint") {
            current->hint = utf8ToUtf16(std::string(value));
            continue;
        }
        // The name is checked before the value is tried, so a refused option is not set even on
        // the scratch document.
        const std::u16string_view why = refusal(doc.get(), name);
        if (!why.empty()) {
            problems.add(lineNumber, inQuotes(name) + u" is refused: " + std::u16string(why));
            continue;
        }
        // Parsing on a scratch document tells a value libtidy refuses before any run sees it.
        if (!tidyOptParseValue(doc.get(), name.c_str(), std::string(value).c_str())) {
            problems.add(lineNumber, inQuotes(name) + u" is refused: libtidy does not take the value " + inQuotes(value));
            continue;
        }
        // Settings are kept as text in file order, repeated names included; what the scratch
        // document took on goes away with it.
        current->options.push_back(TidyOptionSetting{name, std::string(value)});
    }
    set.problems = problems.take();
    return set;
}

TidyProfileSet loadTidyProfiles(const std::u16string& path) {
    // An empty path means the built-in profiles, without touching the disk.
    if (path.empty()) return parseTidyProfiles(kDefaultText);
    std::string bytes;
    std::u16string error;
    if (!readFileBytes(path, kMaxTidyProfileFileBytes, bytes, error)) {
        struct stat info{};
        // errno is read only when stat() has just failed. Defaults are written only for a file
        // that does not exist, so one that exists but cannot be read is not replaced.
        if (::stat(utf16ToUtf8(path).c_str(), &info) != 0 && errno == ENOENT) {
            writeDefaultFile(path);  // a folder that refuses it leaves the built-in profiles in use all the same
            return parseTidyProfiles(kDefaultText);
        }
        // Any other failure gives a set without profiles, with the read error as its report.
        TidyProfileSet none;
        none.problems = error;
        return none;
    }
    return parseTidyProfiles(bytes);
}

// The reference is to the cache's own set, whose content the next reload replaces.
const TidyProfileSet& TidyProfileCache::profiles(const std::u16string& path) {
    struct stat info{};
    const bool exists = !path.empty() && ::stat(utf16ToUtf8(path).c_str(), &info) == 0;
    // -1 stands for no file and differs from every real size, 0 for an empty file included.
    const std::int64_t size = exists ? static_cast<std::int64_t>(info.st_size) : -1;
    const std::int64_t modified = exists ? nanosecondsOf(info.st_mtim) : -1;
    // A file that stays missing matches as -1 both times, so it is not loaded again until it
    // appears.
    if (loaded_ && path == path_ && size == size_ && modified == modified_) return set_;
    // If the load throws, the set and the values it is compared by stay as they were.
    set_ = loadTidyProfiles(path);
    // The file may have been written just now: remember what it is after the load.
    const bool nowExists = !path.empty() && ::stat(utf16ToUtf8(path).c_str(), &info) == 0;
    path_ = path;
    // Had the -1 from before the load been kept, the next call would find a mismatch and parse the
    // newly written file again.
    size_ = nowExists ? static_cast<std::int64_t>(info.st_size) : -1;
    modified_ = nowExists ? nanosecondsOf(info.st_mtim) : -1;
    loaded_ = true;
    return set_;
}

}  // namespace engine
