// prettyprint.cpp - Pretty Print and Fix on libtidy.
#include "engine/prettyprint.h"

#include "core/exception.h"
#include "engine/documentarena.h"
#include "engine/htmlcheck.h"
#include "engine/nestingdepth.h"
#include "engine/tagtablelock.h"
#include "engine/tidydocument.h"
#include "engine/xmlnestingdepth.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <cstdint>
#include <string>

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

/// Parses text into d, cleans and repairs it, and writes the result into out, as d's options say. Called with the
/// tag table held.
PrettyPrintOutcome cleanAndWrite(TidyDoc d, std::string_view text, DocumentArena& allocator, std::string& out) {
    TidyBuffer input;
    tidyBufInit(&input);
    // libtidy only reads the attached bytes.
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    const int parsed = tidyParseBuffer(d, &input);
    tidyBufDetach(&input);
    if (parsed < 0 || tidyCleanAndRepair(d) < 0) return PrettyPrintOutcome::Failed;
    BufferGuard output(&allocator);
    if (tidySaveBuffer(d, &output.buffer) < 0) return PrettyPrintOutcome::Failed;
    // With errors libtidy writes nothing unless the profile forces output.
    if (tidyErrorCount(d) > 0 && !tidyOptGetBool(d, TidyForceOutput)) return PrettyPrintOutcome::Refused;
    if (output.buffer.bp && output.buffer.size > 0) {
        out.assign(reinterpret_cast<const char*>(output.buffer.bp), output.buffer.size);
    }
    return PrettyPrintOutcome::Done;
}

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
    // A profile may have libtidy read the page as XML, which nests every element its HTML rules close (each <br>
    // left unclosed opens a level): that parse runs as the check's XML pass runs, on a stack sized for its depth,
    // up to the same limit.
    const bool asXml = tidyOptGetBool(d, TidyXmlTags);
    const std::uint64_t xmlDepth = asXml ? xmlNestingDepth(text) : 0;
    if (xmlDepth > static_cast<std::uint64_t>(kXmlNestingLimit)) return PrettyPrintOutcome::TooDeep;

    PrettyPrintOutcome outcome = PrettyPrintOutcome::Failed;
    // libtidy frees its tree by recursion too: the document is freed where it was parsed.
    const auto tidyUp = [&] {
        outcome = cleanAndWrite(d, text, allocator, out);
        doc.reset();
    };
    {
        // Parsing, repairing and writing all read libtidy's process-wide tag table. The XML parse's thread is
        // waited for, so it works under this lock.
        const TagTableLock tagTable(text);
        if (!asXml) {
            tidyUp();
        } else if (!runOnXmlParseStack(xmlDepth, tidyUp)) {
            throw EOutOfMemoryError(u"prettyPrint(): no thread with a stack for the XML parse of a page " +
                                    utf16FromUtf8(std::to_string(xmlDepth)) + u" levels deep");
        }
    }
    return outcome;
}

}  // namespace engine
