// scriptedresult.h - a result whose messages, named arrays and values a test writes, so the editor's use of
// results is tested without running a check. Built only into the test build of the engine library
// (zolengine_scripted); the shipped library has neither the class nor its export.
#pragma once

#include "engine/include/zolengine_abi.h"
#include "engine/result.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" {
/// Makes a result handle from script, one command a line (lines end with LF), fields separated by tabs:
///   message <type> <line> <character> <span> <group> <id> <program flag> <second flag> <may disable>
///           <category> <match text, "-" for none> <text>
///   flags <3002 word>
///   integer <id> <value>          (after the messages: overrides a count such as 6003)
///   text <id> <text>              (ZOLGetStringW on the result, e.g. 9005)
///   texts <array name> <element>...   /   integers <array name> <element>...
/// Counts 6000-6008 follow from the messages, as for a real check. A handle (freed with ZOLFreeHandle), or -1
/// when a line cannot be read (an unknown command, a missing field, a number that is not one).
ZOLENGINE_EXPORT int32_t ZOLTestScriptedResult(const char16_t* script);
}

namespace engine {

/// A Result with named arrays of its own; arrays the script does not name answer as the Result's.
class ScriptedResult final : public Result {
public:
    struct NamedArray {
        std::u16string name;
        bool texts = true;
        std::vector<std::u16string> textElements;
        std::vector<std::int32_t> integerElements;
    };

    /// Builds the result from script (see ZOLTestScriptedResult); false when a line cannot be read.
    bool build(std::u16string_view script);

protected:
    std::int32_t indexedIntegerLocked(std::int32_t id, std::int32_t index) override;
    std::int32_t namedIntegerLocked(std::int32_t id, std::u16string_view name) override;
    const char16_t* arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element) override;
    std::int32_t arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element) override;

private:
    /// The scripted array of an array id, or null when it is the Result's own.
    const NamedArray* scripted(std::int32_t array) const;

    std::vector<NamedArray> arrays_;
};

}  // namespace engine
