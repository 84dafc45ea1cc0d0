// prettyprint.cpp - Pretty Print and Fix on libtidy.
#include "engine/prettyprint.h"

#include "core/exception.h"
#include "engine/documentarena.h"
#include "engine/nestingdepth.h"
#include "engine/tagtablelock.h"
#include "engine/tidydocument.h"
#include "engine/xmlnestingdepth.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

namespace engine {
namespace {

Bool TIDY_CALL silent(TidyMessage) { return no; }

/// Frees a libtidy buffer through the allocator it was made with.
struct BufferGuard {
    TidyBuffer buffer;
    explicit BufferGuard(TidyAllocator* allocator) { tidyBufInitWithAllocator(&buffer, allocator); }
    ~BufferGuard() { tidyBufFree(&buffer); }
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;
};

}  // namespace

PrettyPrintOutcome prettyPrint(std::string_view text, std::span<const TidyOptionSetting> options,
                               std::int32_t nestingLimit, std::int32_t attributeLimit, std::string& out) {
    out.clear();
    // libtidy's parser recurses once per open element: a deep enough page would overflow the stack. Its time
    // grows with the square of the attributes of one element.
    if (const auto excess = findNestingExcess(text, nestingLimit, attributeLimit)) {
        return excess->kind == ExcessKind::Attributes ? PrettyPrintOutcome::TooManyAttributes
                                                      : PrettyPrintOutcome::TooDeep;
    }

    DocumentArena allocator;  // outlives the document and the buffers
    TidyDocPtr doc(tidyCreateWithAllocator(&allocator));
    if (!doc) throw Exception(u"prettyPrint(): libtidy could not create a document");
    TidyDoc d = doc.get();
    tidySetMessageCallback(d, silent);
    for (const TidyOptionSetting& option : options) {
        tidyOptParseValue(d, option.name.c_str(), option.value.c_str());
    }
    // The engine's own settings come last, so no profile can change them. By name: libtidy asserts on a setter
    // of the wrong type, and some of these are not plain booleans.
    static constexpr const char* kEngineSettings[][2] = {
        {"quiet", "yes"},       {"show-warnings", "no"}, {"write-back", "no"}, {"output-file", ""},
        {"error-file", ""},     {"newline", "LF"},      {"output-bom", "no"},
    };
    for (const auto& [name, value] : kEngineSettings) tidyOptParseValue(d, name, value);
    tidySetCharEncoding(d, "utf8");
    // A profile may have libtidy read the page as XML, which nests every element its HTML rules close.
    if (tidyOptGetBool(d, TidyXmlTags) && findXmlNestingExcess(text, nestingLimit)) return PrettyPrintOutcome::TooDeep;

    TidyBuffer input;
    tidyBufInit(&input);
    // libtidy only reads the attached bytes.
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    BufferGuard output(&allocator);
    int saved = -1;
    {
        // Parsing, repairing and writing all read libtidy's process-wide tag table.
        const TagTableLock tagTable(text);
        const int parsed = tidyParseBuffer(d, &input);
        tidyBufDetach(&input);
        if (parsed < 0) return PrettyPrintOutcome::Failed;
        if (tidyCleanAndRepair(d) < 0) return PrettyPrintOutcome::Failed;
        saved = tidySaveBuffer(d, &output.buffer);
    }
    if (saved < 0) return PrettyPrintOutcome::Failed;
    // With errors libtidy writes nothing unless the profile forces output.
    if (tidyErrorCount(d) > 0 && !tidyOptGetBool(d, TidyForceOutput)) return PrettyPrintOutcome::Refused;
    if (output.buffer.bp && output.buffer.size > 0) {
        out.assign(reinterpret_cast<const char*>(output.buffer.bp), output.buffer.size);
    }
    return PrettyPrintOutcome::Done;
}

}  // namespace engine
