// htmlcheck_fuzz.cpp - feeds arbitrary bytes to the checking engine's HTML check, as a downloaded stream and as a
// job's lines, and reads back everything a result offers.
//
// The first byte chooses the accessibility level; the rest is the document. As a stream the bytes go through the
// decoders (mark, declared charset, UTF-8 or Windows-1252), and each place of bytes read as UTF-8 that are not
// must be a U+FFFD of the decoded lines; as lines they are read as UTF-8 and cut at LF only, so
// lines may hold CR. Beyond not crashing, every message must have a known type and sit on a line of the document,
// and compacting the result must keep every message.
#include "core/char16.h"
#include "engine/htmlcheck.h"
#include "engine/jobinput.h"
#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkAndRead(const std::deque<std::u16string>& lines, std::int32_t accessibility) {
    engine::HtmlCheckSettings settings;
    settings.accessibilityLevel = accessibility;
    engine::CheckReport report = engine::checkHtml(engine::joinLinesAsUtf8(lines), settings);
    for (const engine::CheckMessage& m : report.messages) {
        check(m.type >= ZOLENGINE_MESSAGE_ERROR && m.type <= ZOLENGINE_MESSAGE_MESSAGE);
        check(m.line >= 0 && static_cast<std::size_t>(m.line) <= lines.size() + 1);
        check(m.character >= 0 && m.span >= 0);
    }
    std::vector<std::u16string> links;
    for (const engine::LinkEntry& link : report.links) links.push_back(link.link);

    auto result = std::make_shared<engine::Result>();
    result->adopt(std::move(report), u"/tmp/fuzz/page.htm");
    std::u16string buffer;
    const std::int32_t messages = result->integer(6003);
    for (std::int32_t i = 1; i <= messages; ++i) {
        check(result->listText(12001, i, buffer) != nullptr);
        result->indexedInteger(15002, i);
    }
    for (std::int32_t i = 0; result->listText(12005, i, buffer); ++i) {
    }
    for (std::int32_t i = 0; result->listText(12007, i, buffer); ++i) {
    }
    for (std::int32_t i = 0; result->listText(12002, i, buffer); ++i) {
    }
    for (const std::u16string& link : links) {
        check(result->textFor(42001, link, buffer) != nullptr);
    }
    // Compaction (6021) keeps every message as it was and leaves the dropped lists empty.
    std::vector<std::u16string> texts;
    for (std::int32_t i = 1; i <= messages; ++i) texts.emplace_back(result->listText(12001, i, buffer));
    check(result->setInteger(6021, 1) == 0);
    check(result->integer(6003) == messages);
    for (std::int32_t i = 1; i <= messages; ++i) {
        check(texts[static_cast<std::size_t>(i) - 1] == result->listText(12001, i, buffer));
    }
    check(result->listText(12002, 0, buffer) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t accessibility = data[0] % 4;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    engine::DecodedDocument document;
    std::u16string error;
    if (engine::decodeDocumentBytes(bytes, ZOLENGINE_AUTOMATIC_CODE_PAGE, document, error)) {
        // Every place of bytes that are not UTF-8 is the U+FFFD that replaced them.
        for (const engine::InvalidBytes& place : document.invalidBytes) {
            check(place.line >= 1 && static_cast<std::size_t>(place.line) <= document.lines.size());
            const std::u16string& line = document.lines[static_cast<std::size_t>(place.line) - 1];
            check(place.character >= 1 && static_cast<std::size_t>(place.character) <= line.size());
            check(line[static_cast<std::size_t>(place.character) - 1] == u'\uFFFD');
        }
        checkAndRead(document.lines, accessibility);
    }

    std::deque<std::u16string> lines;
    const std::u16string text = utf8ToUtf16(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    checkAndRead(lines, accessibility);
    return 0;
}
