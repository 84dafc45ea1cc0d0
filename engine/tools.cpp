// tools.cpp - running a processing tool on a job's lines or on a file, and the result it leaves.
#include "engine/tools.h"

#include "core/char16.h"
#include "engine/configuration.h"
#include "engine/htmlcheck.h"
#include "engine/include/zolengine_ids.h"
#include "engine/jobinput.h"
#include "engine/prettyprint.h"
#include "engine/result.h"
#include "engine/texttools.h"
#include "platform/base/codepage.h"
#include "platform/base/datetimeformat.h"
#include "platform/base/savefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace engine {
namespace {

/// The result of a tool: flags, the quote count and the new text's lines.
class ToolResult final : public Result {
public:
    void set(std::uint32_t toolFlags, std::uint32_t runFlags, std::int32_t quoteCount,
             std::vector<std::u16string> lines) {
        std::lock_guard lock(mutex_);
        values_.setFlagWord(ZOLENGINE_RESULT_TOOL_FLAGS, toolFlags);
        values_.setFlagWord(ZOLENGINE_RESULT_RUN_FLAGS, runFlags);
        values_.setIndexedInteger(ZOLENGINE_RESULT_QUOTE_COUNT, 0, quoteCount);
        values_.setInteger(ZOLENGINE_RESULT_TEXT_LINE_COUNT, static_cast<std::int32_t>(lines.size()));
        lines_ = std::move(lines);
    }

protected:
    const char16_t* listTextLocked(std::int32_t id, std::int32_t index) override {
        if (id != ZOLENGINE_RESULT_TEXT_LINES) return Result::listTextLocked(id, index);
        if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return nullptr;
        return lines_[static_cast<std::size_t>(index)].c_str();
    }

private:
    std::vector<std::u16string> lines_;
};

/// What a tool made of a text.
struct ToolOutput {
    bool changed = false;
    bool failed = false;
    std::int32_t quoteCount = 0;
    std::u16string text;
};

std::vector<std::u16string> splitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    for (;;) {
        const std::size_t lf = text.find(u'\n');
        lines.emplace_back(text.substr(0, lf));
        if (lf == std::u16string_view::npos) return lines;
        text.remove_prefix(lf + 1);
    }
}

/// The first line break of text, as a ZOLENGINE_LINE_BREAK_* value; LF when it has none.
std::int32_t firstLineBreak(std::u16string_view text) {
    const std::size_t at = text.find_first_of(u"\r\n");
    if (at == std::u16string_view::npos || text[at] == u'\n') return ZOLENGINE_LINE_BREAK_LF;
    return at + 1 < text.size() && text[at + 1] == u'\n' ? ZOLENGINE_LINE_BREAK_CRLF : ZOLENGINE_LINE_BREAK_CR;
}

/// Pretty Print and Fix of input (UTF-8, line breaks as LF, ending with one when not empty); the output has
/// lineBreak between its lines and ends with a break only when endsWithBreak.
ToolOutput prettyPrintUtf8(Configuration& configuration, std::string_view input, bool endsWithBreak,
                           std::int32_t lineBreak) {
    ToolOutput output;
    const std::vector<TidyOptionSetting> options = configuration.currentTidyOptions();
    std::string printed;
    if (prettyPrint(input, options, configuredNestingLimit(), configuredAttributeLimit(), printed) !=
        PrettyPrintOutcome::Done) {
        output.failed = true;
        return output;
    }
    output.changed = printed != input;
    if (!endsWithBreak && !printed.empty() && printed.back() == '\n') printed.pop_back();
    output.text = utf8ToUtf16(printed);
    if (lineBreak != ZOLENGINE_LINE_BREAK_LF) {
        std::u16string withBreaks;
        convertLineBreaks(output.text, lineBreak, withBreaks);
        output.text = std::move(withBreaks);
    }
    return output;
}

/// Runs the tool of kind on text. lineBreak: the break between the lines of text and of the output.
ToolOutput runOnText(Configuration& configuration, std::int32_t kind, std::u16string_view text,
                     std::int32_t lineBreak, bool fileMode) {
    ToolOutput output;
    switch (kind) {
    case ZOLENGINE_JOBKIND_LOWER_CASE:
    case ZOLENGINE_JOBKIND_UPPER_CASE:
        output.changed = changeTagCase(text, kind == ZOLENGINE_JOBKIND_UPPER_CASE, output.text);
        break;
    case ZOLENGINE_JOBKIND_EXTRACT_TEXT:
        output.changed = extractText(text, output.text);
        break;
    case ZOLENGINE_JOBKIND_QUOTE:
        output.changed = quoteAttributeValues(text, output.text, output.quoteCount);
        break;
    case ZOLENGINE_JOBKIND_TEMPLATE: {
        std::u16string timePicture;
        std::u16string datePicture;
        const char16_t* time = configuration.text(ZOLENGINE_OPTION_TIME_PICTURE, timePicture);
        const char16_t* date = configuration.text(ZOLENGINE_OPTION_DATE_PICTURE, datePicture);
        bool ok = true;
        output.changed = fillTemplateMarkers(text, currentLocalTime(), time, date, userDateNames(), output.text, ok);
        output.failed = !ok;
        break;
    }
    case ZOLENGINE_JOBKIND_CONVERT:
        // The lines of document mode carry no line breaks: only a file has any to change.
        if (fileMode) {
            const std::int32_t wanted = configuration.integer(ZOLENGINE_OPTION_CONVERT_LINE_BREAK);
            output.changed = convertLineBreaks(text, wanted, output.text);
        }
        break;
    case ZOLENGINE_JOBKIND_TIDY:
        // Kind 12's Pretty Print dialog is shown before the run (enginewindows.h); from here on it runs as 13.
    case ZOLENGINE_JOBKIND_TIDY_QUIETLY: {
        // Only file mode comes here (runTextTool gives document mode its UTF-8 lines directly).
        // File mode: libtidy is given LF breaks; the file gets its own breaks back.
        std::u16string plain;
        convertLineBreaks(text, ZOLENGINE_LINE_BREAK_LF, plain);
        std::string input = utf16ToUtf8(plain);
        if (!input.empty() && input.back() != '\n') input.push_back('\n');
        output = prettyPrintUtf8(configuration, input, !plain.empty() && plain.back() == u'\n', lineBreak);
        output.changed = !output.failed && output.text != text;
        break;
    }
    default:
        break;
    }
    return output;
}

// ---- file mode ----

std::size_t bomLength(std::int32_t bomKind) {
    switch (bomKind) {
    case ZOLENGINE_BOM_UTF8: return 3;
    case ZOLENGINE_BOM_UTF16BE:
    case ZOLENGINE_BOM_UTF16LE: return 2;
    default: return 0;
    }
}

std::string_view bomBytes(std::int32_t bomKind) {
    switch (bomKind) {
    case ZOLENGINE_BOM_UTF8: return "\xEF\xBB\xBF";
    case ZOLENGINE_BOM_UTF16BE: return "\xFE\xFF";
    case ZOLENGINE_BOM_UTF16LE: return "\xFF\xFE";
    default: return {};
    }
}

/// The whole text of bytes in codePage, line breaks as they stand; false when the page cannot be decoded.
bool decodeWhole(std::string_view bytes, std::int32_t codePage, std::u16string& text) {
    text.clear();
    if (bytes.empty()) return true;
    if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        const bool little = codePage == kCodePageUtf16LE;
        text.reserve(bytes.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(little ? (b << 8) | a : (a << 8) | b));
        }
        if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
        return true;
    }
    const auto count = static_cast<std::int64_t>(bytes.size());
    const std::int64_t units = kxMultiByteToWide(codePage, 0, bytes.data(), count, nullptr, 0);
    if (units <= 0) return false;
    text.resize(static_cast<std::size_t>(units));
    return kxMultiByteToWide(codePage, 0, bytes.data(), count, text.data(), units) == units;
}

/// text in codePage after the byte-order mark of bomKind; false when the page cannot encode.
bool encodeWhole(std::u16string_view text, std::int32_t codePage, std::int32_t bomKind, std::string& bytes) {
    bytes.assign(bomBytes(bomKind));
    if (text.empty()) return true;
    if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
        const bool little = codePage == kCodePageUtf16LE;
        bytes.reserve(bytes.size() + text.size() * 2);
        for (const char16_t c : text) {
            const char high = static_cast<char>(c >> 8);
            const char low = static_cast<char>(c & 0xFF);
            bytes.push_back(little ? low : high);
            bytes.push_back(little ? high : low);
        }
        return true;
    }
    const auto count = static_cast<std::int64_t>(text.size());
    const std::int64_t size = kxWideToMultiByte(codePage, text.data(), count, nullptr, 0);
    if (size <= 0) return false;
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(size));
    return kxWideToMultiByte(codePage, text.data(), count, bytes.data() + start, size) == size;
}

/// Replaces the file at path by bytes through the atomic save; false with error set when that fails (the file
/// is then as it was).
bool writeFile(const std::u16string& path, std::string_view bytes, std::u16string& error) {
    const auto fail = [&](int number) {
        const char* reason = number == SaveFile::kNotRegularFile ? "not a regular file" : std::strerror(number);
        error = u"cannot write \"" + path + u"\": " + utf8ToUtf16(reason);
        return false;
    };
    SaveFile save;
    if (const int opened = save.open(utf16ToUtf8(path), /*append=*/false); opened != 0) return fail(opened);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), save.stream()) != bytes.size()) {
        const int number = errno != 0 ? errno : EIO;
        save.discard();
        return fail(number);
    }
    if (const int committed = save.commit(); committed != 0) return fail(committed);
    return true;
}

std::shared_ptr<Result> runOnFile(Configuration& configuration, const JobRequest& request, std::u16string& error) {
    if (request.path.empty()) {
        error = u"No file to read: the job names none.";
        return nullptr;
    }
    std::string bytes;
    if (!readFileBytes(request.path, kMaxDocumentFileBytes, bytes, error)) return nullptr;
    // The decoder decides the code page and byte-order mark as for a check; the text is then taken whole, so
    // every line break stays as the file has it.
    DecodedDocument document;
    if (!decodeDocumentBytes(bytes, request.codePage, document, error)) return nullptr;
    const std::size_t skip = std::min(bomLength(document.bomKind), bytes.size());
    std::u16string text;
    if (!decodeWhole(std::string_view(bytes).substr(skip), document.codePage, text)) {
        error = u"cannot decode \"" + request.path + u"\" in code page " + utf8ToUtf16(std::to_string(document.codePage));
        return nullptr;
    }
    bytes.clear();
    bytes.shrink_to_fit();

    const std::int32_t lineBreak = request.lineBreak >= ZOLENGINE_LINE_BREAK_CR &&
                                           request.lineBreak <= ZOLENGINE_LINE_BREAK_CRLF
                                       ? request.lineBreak
                                       : firstLineBreak(text);
    ToolOutput output = runOnText(configuration, request.kind, text, lineBreak, /*fileMode=*/true);
    auto result = std::make_shared<ToolResult>();
    std::uint32_t toolFlags = ZOLENGINE_TOOL_NO_TEXT;
    std::uint32_t runFlags = 0;
    if (output.failed) {
        runFlags |= ZOLENGINE_RUN_TOOL_FAILED;
        error = u"The tool could not process \"" + request.path + u"\".";
    } else if (!output.changed) {
        toolFlags |= ZOLENGINE_TOOL_UNCHANGED;
    } else {
        std::string encoded;
        if (!encodeWhole(output.text, document.codePage, document.bomKind, encoded)) {
            runFlags |= ZOLENGINE_RUN_TOOL_FAILED;
            error = u"cannot encode \"" + request.path + u"\" in code page " +
                    utf8ToUtf16(std::to_string(document.codePage));
        } else if (!writeFile(request.path, encoded, error)) {
            runFlags |= ZOLENGINE_RUN_TOOL_FAILED;
        }
    }
    result->set(toolFlags, runFlags, output.quoteCount, {});
    return result;
}

}  // namespace

bool isTextToolKind(std::int32_t kind) noexcept {
    switch (kind) {
    case ZOLENGINE_JOBKIND_LOWER_CASE:
    case ZOLENGINE_JOBKIND_UPPER_CASE:
    case ZOLENGINE_JOBKIND_EXTRACT_TEXT:
    case ZOLENGINE_JOBKIND_TEMPLATE:
    case ZOLENGINE_JOBKIND_CONVERT:
    case ZOLENGINE_JOBKIND_QUOTE:
    case ZOLENGINE_JOBKIND_TIDY:
    case ZOLENGINE_JOBKIND_TIDY_QUIETLY:
        return true;
    default:
        return false;
    }
}

const char16_t* toolName(std::int32_t kind) noexcept {
    switch (kind) {
    case ZOLENGINE_JOBKIND_LOWER_CASE: return u"Quick Lowercase";
    case ZOLENGINE_JOBKIND_UPPER_CASE: return u"Quick Uppercase";
    case ZOLENGINE_JOBKIND_EXTRACT_TEXT: return u"Quick Remove Tags";
    case ZOLENGINE_JOBKIND_TEMPLATE: return u"Template";
    case ZOLENGINE_JOBKIND_CONVERT: return u"Convert Text File Format";
    case ZOLENGINE_JOBKIND_QUOTE: return u"Quick Quote";
    case ZOLENGINE_JOBKIND_TIDY:
    case ZOLENGINE_JOBKIND_TIDY_QUIETLY: return u"Pretty Print and Fix";
    default: return nullptr;
    }
}

std::shared_ptr<Result> untouchedToolResult() {
    auto result = std::make_shared<ToolResult>();
    result->set(ZOLENGINE_TOOL_NO_TEXT | ZOLENGINE_TOOL_UNCHANGED, 0, 0, {});
    return result;
}

std::shared_ptr<Result> runTextTool(Configuration& configuration, const JobRequest& request, std::u16string& error) {
    if (request.fileMode) return runOnFile(configuration, request, error);
    if (request.kind == ZOLENGINE_JOBKIND_TIDY || request.kind == ZOLENGINE_JOBKIND_TIDY_QUIETLY) {
        // The lines come as UTF-8, each ended by LF, as libtidy reads them; the result has no LF after the last.
        ToolOutput output = prettyPrintUtf8(configuration, request.text, /*endsWithBreak=*/false,
                                            ZOLENGINE_LINE_BREAK_LF);
        auto result = std::make_shared<ToolResult>();
        if (output.failed) {
            result->set(ZOLENGINE_TOOL_NO_TEXT, ZOLENGINE_RUN_TOOL_FAILED, 0, {});
            return result;
        }
        result->set(output.changed ? 0 : ZOLENGINE_TOOL_UNCHANGED, 0, 0, splitLines(output.text));
        return result;
    }
    ToolOutput output = runOnText(configuration, request.kind, request.toolText, ZOLENGINE_LINE_BREAK_LF,
                                  /*fileMode=*/false);
    auto result = std::make_shared<ToolResult>();
    if (output.failed) {
        result->set(ZOLENGINE_TOOL_NO_TEXT, ZOLENGINE_RUN_TOOL_FAILED, 0, {});
        return result;
    }
    // An unchanged text is given back as it came, so a caller that loads the lines all the same loses nothing.
    const std::u16string_view text = output.changed ? std::u16string_view(output.text) : request.toolText;
    result->set(output.changed ? 0 : ZOLENGINE_TOOL_UNCHANGED, 0, output.quoteCount, splitLines(text));
    return result;
}

}  // namespace engine
