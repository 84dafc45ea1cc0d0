// scriptedresult.cpp - the test build's scripted result: parsing the script and answering its named arrays.
#include "engine/scriptedresult.h"

#include "core/char16.h"
#include "engine/abiguard.h"
#include "engine/handletable.h"

#include <charconv>
#include <memory>
#include <optional>

namespace engine {
namespace {

// Scripted arrays are numbered from here, well clear of the Result's own array numbers.
constexpr std::int32_t kFirstScriptedArray = 1000;

// Splits at tabs and keeps empty fields: n tabs give n + 1 fields, so "a", tab, tab, "b" gives
// "a", "" and "b". Even an empty line gives one field, which is why build can read f[0] unchecked.
// The views point into the caller's text and last no longer than it does.
std::vector<std::u16string_view> splitFields(std::u16string_view line) {
    std::vector<std::u16string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find(u'\t', start);
        fields.push_back(line.substr(start, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - start));
        if (tab == std::u16string_view::npos) return fields;
        start = tab + 1;
    }
}

// Accepts a whole field as decimal with an optional "-", or as hexadecimal after "0x". "-0x10" is
// refused: the prefix is looked for at the first character, so it is read as decimal and stops at
// the "x".
std::optional<std::int64_t> number(std::u16string_view field) {
    std::string ascii;
    for (const char16_t c : field) {
        // Must come before the narrowing cast, which keeps the low byte: U+0131 would otherwise
        // turn into the digit "1" (0x31).
        if (c > 0x7F) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    std::int64_t value = 0;
    int base = 10;
    std::size_t skip = 0;
    if (ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X')) {
        base = 16;
        skip = 2;
    }
    const char* first = ascii.data() + skip;
    const char* last = ascii.data() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value, base);
    // from_chars stops at the first character it can't use without reporting an error, so "12a" is
    // caught by end != last. A value too big for 64 bits is caught by error.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

}  // namespace

// Messages, flags and values are collected in locals and reach the result after the last line has
// been read, while named arrays go into arrays_ as they are met. After false, arrays_ may thus
// hold the arrays of earlier lines, and the object should be dropped, as ZOLTestScriptedResult
// does.
bool ScriptedResult::build(std::u16string_view script) {
    CheckReport report;
    std::vector<std::pair<std::int32_t, std::int32_t>> integers;
    std::vector<std::pair<std::int32_t, std::u16string>> texts;
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find(u'\n', start);
        // The last line may lack its LF. It then ends at script.size(), and start moves one past
        // that, which ends the loop.
        if (end == std::u16string_view::npos) end = script.size();
        const std::u16string_view line = script.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::vector<std::u16string_view> f = splitFields(line);
        const std::u16string_view command = f[0];
        if (command == u"message") {
            // The command, nine numbers, category, match text and text make 13. A tab inside the
            // text would make 14 and fail the script.
            if (f.size() != 13) return false;
            std::int64_t n[9];
            for (std::size_t i = 0; i < 9; ++i) {
                const auto value = number(f[i + 1]);
                if (!value) return false;
                n[i] = *value;
            }
            CheckMessage& m = report.messages.emplace_back();
            // The casts keep the low 32 bits, so a field of 0xFFFFFFFF becomes -1.
            m.type = static_cast<std::int32_t>(n[0]);
            m.line = static_cast<std::int32_t>(n[1]);
            m.character = static_cast<std::int32_t>(n[2]);
            m.span = static_cast<std::int32_t>(n[3]);
            m.group = static_cast<std::int32_t>(n[4]);
            m.id = static_cast<std::int32_t>(n[5]);
            m.programFlag = static_cast<std::int32_t>(n[6]);
            m.secondProgramFlag = static_cast<std::int32_t>(n[7]);
            m.mayDisable = n[8] != 0;
            m.category = SharedText(f[10]);
            // An empty field differs from "-": it gives a match text that is present but empty.
            m.hasMatchText = f[11] != u"-";
            if (m.hasMatchText) m.matchText = SharedText(f[11]);
            m.text = SharedText(f[12]);
        } else if (command == u"flags") {
            // The field count is tested before f[1] is touched, since a bare command has no second
            // field. A later flags line replaces an earlier one.
            const auto value = f.size() == 2 ? number(f[1]) : std::nullopt;
            if (!value) return false;
            report.resultFlags = static_cast<std::uint32_t>(*value);
        } else if (command == u"integer") {
            const auto id = f.size() == 3 ? number(f[1]) : std::nullopt;
            const auto value = f.size() == 3 ? number(f[2]) : std::nullopt;
            if (!id || !value) return false;
            integers.emplace_back(static_cast<std::int32_t>(*id), static_cast<std::int32_t>(*value));
        } else if (command == u"text") {
            const auto id = f.size() == 3 ? number(f[1]) : std::nullopt;
            if (!id) return false;
            texts.emplace_back(static_cast<std::int32_t>(*id), std::u16string(f[2]));
        } else if (command == u"texts" || command == u"integers") {
            // A name with no elements is accepted and makes an array of length 0.
            if (f.size() < 2) return false;
            NamedArray array;
            array.name = f[1];
            array.texts = command == u"texts";
            for (std::size_t i = 2; i < f.size(); ++i) {
                if (array.texts) {
                    array.textElements.emplace_back(f[i]);
                    continue;
                }
                const auto value = number(f[i]);
                if (!value) return false;
                array.integerElements.push_back(static_cast<std::int32_t>(*value));
            }
            // The position here fixes the array's public number: the first gets 1000, the second
            // 1001. Reordering arrays_ would change what numbers already handed out refer to.
            arrays_.push_back(std::move(array));
        } else {
            return false;
        }
    }
    // adopt has to come before the scripted values, so that a count such as 6003 written by the
    // script replaces the one that follows from the messages.
    adopt(std::move(report), std::u16string());
    std::lock_guard lock(mutex_);
    for (const auto& [id, value] : integers) values_.setInteger(id, value);
    for (const auto& [id, text] : texts) values_.setText(id, text);
    return true;
}

// With two scripted arrays, 1001 gives index 1 and 1002 gives null. The subtraction is done in 64
// bits because a strongly negative id would overflow 32.
const ScriptedResult::NamedArray* ScriptedResult::scripted(std::int32_t array) const {
    const std::int64_t i = static_cast<std::int64_t>(array) - kFirstScriptedArray;
    if (i < 0 || i >= static_cast<std::int64_t>(arrays_.size())) return nullptr;
    return &arrays_[static_cast<std::size_t>(i)];
}

// For a length request, index carries the array number. Numbers the script does not own, and other
// ids, go on to Result.
std::int32_t ScriptedResult::indexedIntegerLocked(std::int32_t id, std::int32_t index) {
    if (id == ZOLENGINE_RESULT_ARRAY_LENGTH) {
        if (const NamedArray* array = scripted(index)) {
            return static_cast<std::int32_t>(array->texts ? array->textElements.size() : array->integerElements.size());
        }
    }
    return Result::indexedIntegerLocked(id, index);
}

// Names are compared exactly, case included, and the first of two arrays with the same name wins.
// The number returned is the one scripted turns back into an index.
std::int32_t ScriptedResult::namedIntegerLocked(std::int32_t id, std::u16string_view name) {
    if (id == ZOLENGINE_RESULT_ARRAY_BY_NAME) {
        for (std::size_t i = 0; i < arrays_.size(); ++i) {
            if (arrays_[i].name == name) return kFirstScriptedArray + static_cast<std::int32_t>(i);
        }
    }
    return Result::namedIntegerLocked(id, name);
}

// Once the number belongs to a scripted array, a wrong id, an integer array or an element out of
// range answers null and is not passed to Result. The pointer refers to the string held in
// arrays_.
const char16_t* ScriptedResult::arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    const NamedArray* named = scripted(array);
    if (!named) return Result::arrayTextLocked(id, array, element);
    if (id != ZOLENGINE_RESULT_ARRAY_TEXT || !named->texts || element < 0 ||
        static_cast<std::size_t>(element) >= named->textElements.size()) {
        return nullptr;
    }
    return named->textElements[static_cast<std::size_t>(element)].c_str();
}

// Mirrors arrayTextLocked for integer arrays. An element may itself be -1, so the answer alone
// does not tell a refusal from a value; the array's length does.
std::int32_t ScriptedResult::arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element) {
    const NamedArray* named = scripted(array);
    if (!named) return Result::arrayIntegerLocked(id, array, element);
    if (id != ZOLENGINE_RESULT_ARRAY_INTEGER || named->texts || element < 0 ||
        static_cast<std::size_t>(element) >= named->integerElements.size()) {
        return -1;
    }
    return named->integerElements[static_cast<std::size_t>(element)];
}

}  // namespace engine

// A null script counts as an empty one and gives a result without messages. The result enters the
// handle table after build succeeds, so a refused script leaves no handle behind.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestScriptedResult(const char16_t* script) {
    return engine::abiGuard(-1, [&] {
        auto result = std::make_shared<engine::ScriptedResult>();
        if (!result->build(script ? std::u16string_view(script) : std::u16string_view())) return -1;
        return engine::HandleTable::instance().add(std::move(result));
    });
}
