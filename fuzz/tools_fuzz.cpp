// tools_fuzz.cpp - runs every processing tool of the engine on arbitrary bytes, with an arbitrary profile file for
// Pretty Print and Fix, in document mode and in file mode.
//
// Input: the first byte chooses the tool; the bytes up to the first zero byte after it are the profile file (and,
// cut short, the template tool's date and time pictures); the rest is the document. In document mode the
// document is read as UTF-8 and cut at LF; in file mode it is written to a file the tool reads and rewrites in
// its own encoding. Beyond not crashing: a tool that reports no change leaves the file as it was, and a refused
// profile line is never passed to libtidy (no file appears where a profile names one).
#include "core/char16.h"
#include "engine/configuration.h"
#include "engine/include/zolengine_ids.h"
#include "engine/job.h"
#include "engine/result.h"
#include "engine/tidyprofiles.h"
#include "engine/tools.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zoltoolsfuzzXXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return path;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr std::int32_t kKinds[] = {
    ZOLENGINE_JOBKIND_LOWER_CASE, ZOLENGINE_JOBKIND_UPPER_CASE, ZOLENGINE_JOBKIND_EXTRACT_TEXT,
    ZOLENGINE_JOBKIND_TEMPLATE,   ZOLENGINE_JOBKIND_CONVERT,    ZOLENGINE_JOBKIND_QUOTE,
    ZOLENGINE_JOBKIND_TIDY,       ZOLENGINE_JOBKIND_TIDY_QUIETLY,
};

void readResult(engine::Result& result) {
    std::u16string buffer;
    const std::int32_t lines = result.integer(ZOLENGINE_RESULT_TEXT_LINE_COUNT);
    check(lines >= 0);
    for (std::int32_t i = 0; i < lines; ++i) check(result.listText(ZOLENGINE_RESULT_TEXT_LINES, i, buffer) != nullptr);
    check(result.listText(ZOLENGINE_RESULT_TEXT_LINES, lines, buffer) == nullptr);
    result.indexedInteger(ZOLENGINE_RESULT_QUOTE_COUNT, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t kind = kKinds[data[0] % std::size(kKinds)];
    const bool fileMode = (data[0] & 0x80) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t zero = rest.find('\0');
    const std::string_view profileText = rest.substr(0, zero);
    const std::string_view document = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);

    // The profile file as a user could write it; a profile naming files must not make libtidy write them.
    const std::filesystem::path profiles = folder() / "profiles.txt";
    writeBytes(profiles, profileText);
    engine::Configuration configuration(engine::HandleKind::EditorConfiguration);
    configuration.setText(ZOLENGINE_OPTION_TIDY_PROFILES_FILE, utf8ToUtf16(profiles.string()));
    const std::u16string picture = utf8ToUtf16(profileText.substr(0, 24));
    configuration.setText(ZOLENGINE_OPTION_DATE_PICTURE, picture);
    configuration.setText(ZOLENGINE_OPTION_TIME_PICTURE, picture);
    configuration.setInteger(ZOLENGINE_OPTION_CONVERT_LINE_BREAK, data[0] % 4);
    std::u16string buffer;
    for (std::int32_t i = 0; configuration.listText(ZOLENGINE_OPTION_TIDY_PROFILE_NAMES, i, buffer); ++i) {
        configuration.listText(ZOLENGINE_OPTION_TIDY_PROFILE_HINTS, i, buffer);
    }

    engine::JobRequest request;
    request.kind = kind;
    std::u16string error;
    const std::filesystem::path file = folder() / "document.htm";
    if (fileMode) {
        writeBytes(file, document);
        request.fileMode = true;
        request.path = utf8ToUtf16(file.string());
    } else {
        request.toolText = utf8ToUtf16(document);
    }
    std::shared_ptr<engine::Result> result = engine::runTextTool(configuration, request, error);
    if (fileMode) {
        check(result != nullptr);  // a regular file of any bytes is read
        const bool unchanged = result->flag(ZOLENGINE_RESULT_TOOL_FLAGS, ZOLENGINE_TOOL_UNCHANGED) == 1;
        const bool failed = result->flag(ZOLENGINE_RESULT_RUN_FLAGS, ZOLENGINE_RUN_TOOL_FAILED) == 1;
        if (unchanged || failed) check(readBytes(file) == document);
    }
    if (result) readResult(*result);

    // Nothing but the two files of this run may appear in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        const std::string name = entry.path().filename().string();
        check(name == "profiles.txt" || name == "document.htm");
    }
    return 0;
}
