// batchwiztargetclass_results.cpp - reading a target's engine results: counts, page texts, the progress line and
// the target's report section (heading and message table with source excerpts).
//
// Runs on the engine work thread, one target at a time; the section, the page records and the counts are read by
// the control thread's report phase only after the work thread has ended. Everything that comes from a document
// (message texts, categories, source lines, names) is escaped before it enters the section; only http and https
// addresses in message texts become links.
#include "batch/batchwiztargetclass.h"
#include "batch/batchwiztargetclass_results_p.h"

#include "batch/batchreporttext_p.h"
#include "batch/batchwizardjobclass.h"
#include "core/char16.h"
#include "core/codepoints.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "support/filestorew.h"
#include "support/kxurl.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

template <class Entry, class... Args>
std::int32_t engineInteger(Entry entry, Args... args) {
    return entry ? entry(args...) : -1;
}

template <class Entry, class... Args>
const char16_t* engineText(Entry entry, Args... args) {
    return entry ? entry(args...) : nullptr;
}

const char16_t* rowClass(std::int32_t type) {
    switch (type) {
    case 1: return u" class=\"error\"";
    case 2: return u" class=\"warning\"";
    case 3: return u" class=\"comment\"";
    case 4: return u" class=\"message\"";
    default: return u"";
    }
}

const char16_t* typeClass(std::int32_t type) {
    switch (type) {
    case 1: return u" errormsgtype";
    case 2: return u" warningmsgtype";
    case 3: return u" commentmsgtype";
    case 4: return u" messagemsgtype";
    default: return u"";
    }
}

/// Whether the settings show source lines for messages of type (comments never).
bool sourceWanted(std::int32_t type, std::uint32_t optionFlags) {
    switch (type) {
    case 1: return (optionFlags & batchwizclass::kOptionIncludeErrors) != 0;
    case 2: return (optionFlags & batchwizclass::kOptionIncludeWarnings) != 0;
    case 4: return (optionFlags & batchwizclass::kOptionIncludeMessages) != 0;
    default: return false;
    }
}

constexpr std::u16string_view kTableStart =
    u"  <table class=\"validatormsgs\">\n   <thead>\n    <tr><th scope=\"col\" class=\"locationcell\">Line:Char</th>"
    u"<th scope=\"col\" class=\"msgtypecell\">Type</th><th scope=\"col\" class=\"msgdesccell\">Message Description"
    u"</th></tr>\n   </thead>\n   <tbody>\n";
constexpr std::u16string_view kTableEnd = u"   </tbody>\n  </table>\n";

/// The page text of the named result array, white space collapsed and trimmed; false when the document has none.
bool readPageText(std::int32_t result, const char16_t* name, StrStoreW& out) {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t array = engineInteger(e.ZOLGetInteger4EZW, result, ZOLENGINE_RESULT_ARRAY_BY_NAME, name);
    if (array < 0) return false;
    // A document without the element has no array.
    const char16_t* text = engineText(e.ZOLGetString4W, result, ZOLENGINE_RESULT_ARRAY_TEXT, array, 0);
    if (!text) return false;
    out.setString(text);
    out.collapseWhiteSpace(0);
    out.trim();
    return true;
}

}  // namespace

void appendLinkedMessageText(StrStoreW& out, std::u16string_view text) {
    const StrStoreW raw(text);
    std::size_t copied = 0;
    int end = 0;
    for (int at = findNextUrl(raw, 0, &end); at >= 0; at = findNextUrl(raw, end + 1, &end)) {
        const auto start = static_cast<std::size_t>(at);
        const std::u16string_view address = text.substr(start, static_cast<std::size_t>(end) + 1 - start);
        const std::size_t slashes = address.find(u"//");
        if (slashes == std::u16string_view::npos || slashes + 2 == address.size()) continue;  // the scheme alone
        appendEscaped(out, text.substr(copied, start - copied));
        out.append(u"<a href=\"");
        appendEscaped(out, address, /*keepQuotes=*/false);
        out.append(u"\">");
        appendEscaped(out, address);
        out.append(u"</a>");
        copied = static_cast<std::size_t>(end) + 1;
    }
    appendEscaped(out, text.substr(copied));
}

void appendSourceExcerpt(StrStoreW& out, std::u16string_view line, std::int32_t character, std::int32_t span,
                         std::int32_t spread) {
    const auto n = static_cast<std::int64_t>(line.size());
    const std::int64_t d = spread;
    const std::int64_t t = character;
    if (t < 1 || t > n) {
        if (n > d) {
            out.append(u"...");
            appendEscaped(out, line.substr(static_cast<std::size_t>(n - d)));
        } else {
            appendEscaped(out, line);
        }
        return;
    }
    std::int64_t length = span < 0 ? 1 : span;
    if (t + length - 1 > n) length = n - t + 1;
    const std::u16string_view before = line.substr(0, static_cast<std::size_t>(t - 1));
    const std::u16string_view mark = line.substr(static_cast<std::size_t>(t - 1), static_cast<std::size_t>(length));
    const std::u16string_view after = line.substr(static_cast<std::size_t>(t - 1 + length));
    if (static_cast<std::int64_t>(before.size()) > d) {
        out.append(u"...");
        appendEscaped(out, before.substr(before.size() - static_cast<std::size_t>(d)));
    } else {
        appendEscaped(out, before);
    }
    out.append(u"<span class=\"docsourcehighlight htmlsourcehighlight\">");
    appendEscaped(out, mark);
    out.append(u"</span>");
    if (static_cast<std::int64_t>(after.size()) > d) {
        appendEscaped(out, after.substr(0, static_cast<std::size_t>(d)));
        out.append(u"...");
    } else {
        appendEscaped(out, after);
    }
}

void appendMessageRow(StrStoreW& out, const BatchReportMessage& m, std::uint32_t optionFlags2,
                      std::int32_t spread) {
    out.append(u"    <tr");
    out.append(rowClass(m.type));
    out.append(u"><td class=\"locationcell\">");
    if (m.line < 1) {
        out.append(u"&nbsp;");
    } else {
        appendNumber(out, m.line);
        if (m.character > 0) {
            out.append(u":");
            appendNumber(out, m.character);
        }
    }
    out.append(u"</td><td class=\"msgtypecell\"><span class=\"msgtype");
    out.append(typeClass(m.type));
    out.append(u"\">");
    const std::u16string_view prefix = m.prefix ? std::u16string_view(m.prefix) : std::u16string_view();
    if (!prefix.empty()) {
        out.append(prefix.data(), static_cast<int>(prefix.size()));
        out.append(prefix.size() <= 6 ? u"&nbsp;" : u" ");
    }
    if (m.typeName) out.append(m.typeName);
    if (m.combined > 0) {
        out.append(u"&nbsp;(x");
        appendNumber(out, static_cast<std::int64_t>(m.combined) + 1);
        out.append(u")");
    }
    out.append(u"</span>");
    if (m.category && *m.category) {
        out.append(u" (");
        appendEscaped(out, m.category);
        out.append(u")");
    }
    out.append(u"</td><td class=\"msgdesccell\"><span class=\"msgdescription\">");
    StrStoreW description;
    if (m.text) appendLinkedMessageText(description, m.text);
    if (optionFlags2 & batchwizclass::kOption2MessageIds) {
        if (m.id < 0) {
            description.append(u" [MSGID:NONE]");
        } else {
            description.append(u" [MSGID:");
            appendNumber(description, m.id);
            description.append(u"]");
        }
    }
    replaceInvalidCharacters(description, nullptr);
    out.append(description);
    out.append(u"</span>");
    if ((m.code & ZOLENGINE_CODE_NOTE) && m.note && *m.note) {
        out.append(u"\n");
        out.append(m.note);
    }
    if (m.sourceLine) {
        out.append(u"<p class=\"docsource htmlsource\">");
        appendSourceExcerpt(out, m.sourceLine, m.character, m.span, spread);
        out.append(u"<br>&nbsp;</p>");
    }
    out.append(u"</td></tr>\n");
}

void BatchWizTargetClass::report_Prepare() {
    try {
        if (flags2 & kHeadingWritten) return;
        reportLines = std::make_unique<FileStoreW>();
        StrStoreW name;
        getDisplayName(name);
        const std::u16string_view shown = name.view();
        // A drive path links to its file address; addresses and network paths stay as they are.
        std::u16string link(shown);
        const bool drive = shown.size() >= 2 && shown[1] == u':' &&
                           ((shown[0] >= u'A' && shown[0] <= u'Z') || (shown[0] >= u'a' && shown[0] <= u'z'));
        if (drive) {
            link.insert(0, u"file:///");
            std::replace(link.begin(), link.end(), u'\\', u'/');
        }
        StrStoreW heading(u"  <h3 class=\"target\"><a class=\"target\" id=\"");
        heading.append(reportAnchor);
        heading.append(u"\" href=\"");
        appendEscaped(heading, link, /*keepQuotes=*/false);
        heading.append(u"\">");
        appendEscaped(heading, shown);
        heading.append(u"</a></h3>\n");
        reportLines->addTextCopy(heading.view(), 0);
        if (job) job->reports_AssignPage(*this);
        flags2 |= kHeadingWritten;
    } catch (const Exception& e) {
        if (job) {
            StrStoreW line(u"2011032403 in report_Prepare(): ");
            line.appendExceptionText(e);
            job->addProgressLine(1, line.c_str(), 0x83);
        }
        throw;
    }
}

void BatchWizTargetClass::processValResults() {
    try {
        if (resultHandle < 0 || jobHandle < 0) throw Exception(u"bad valresults or jobhandle");
        if (!job) throw Exception(u"jobconfig is NULL");
        job->hookTargetProcessed(this);
        const EngineEntryPoints& e = engineEntryPoints();
        errors = engineInteger(e.ZOLGetIntegerEZ, resultHandle, ZOLENGINE_RESULT_ERRORS);
        warnings = engineInteger(e.ZOLGetIntegerEZ, resultHandle, ZOLENGINE_RESULT_WARNINGS);
        misspellings = engineInteger(e.ZOLGetIntegerEZ, resultHandle, ZOLENGINE_RESULT_MISSPELLINGS);
        repeatedWords = engineInteger(e.ZOLGetIntegerEZ, resultHandle, ZOLENGINE_RESULT_REPEATED_WORDS);

        const bool validation = job->jobType == BatchWizardJobClass::kToolValidate;
        bool generate = true;
        if (validation) {
            BatchWizardJobClass::PageVariableClass* record = nullptr;
            StrStoreW text;
            const std::uint32_t options2 = job->optionFlags2;
            if ((options2 & batchwizclass::kOption2DuplicateTitles) &&
                readPageText(resultHandle, u"documenttitletext", text)) {
                record = job->addPageVariable(this);
                record->title = std::make_unique<StrStoreW>(std::move(text));
            }
            if ((options2 & batchwizclass::kOption2DuplicateDescriptions) &&
                readPageText(resultHandle, u"metadesctext", text)) {
                if (!record) record = job->addPageVariable(this);
                record->description = std::make_unique<StrStoreW>(std::move(text));
            }
            generate = (job->optionFlags & batchwizclass::kOptionErrorsOnly) == 0 || errors > 0 || warnings > 0;
            if (job->messageLevelEnabled(3)) {
                StrStoreW line;
                appendNumber(line, errors);
                line.append(errors == 1 ? u" error, " : u" errors, ");
                appendNumber(line, warnings);
                line.append(warnings == 1 ? u" warning. " : u" warnings. ");
                line.append(generate ? u"Generating validation report..."
                                     : u"Not generating validation report because there are no errors or warnings.");
                job->addProgressLine(3, line.c_str(), 1);
            }
        }

        if (generate) {
            report_Prepare();
            const batchwizclass* own = job->settings();
            const std::uint32_t settingsFlags = own ? own->optionFlags : batchwizclass().optionFlags;
            const std::uint32_t settingsFlags2 = own ? own->optionFlags2 : batchwizclass().optionFlags2;
            const std::int32_t count = engineInteger(e.ZOLGetIntegerEZ, resultHandle, ZOLENGINE_RESULT_MESSAGES);
            const bool spellFound =
                job->jobType == BatchWizardJobClass::kToolSpellCheck && (misspellings > 0 || repeatedWords > 0);
            const bool errorsOnly = (settingsFlags & batchwizclass::kOptionErrorsOnly) != 0;
            if (count > 0 && (errors > 0 || warnings > 0 || !errorsOnly || spellFound)) {
                appendMessageTable(count, settingsFlags, settingsFlags2);
            }
        }

        // A run over open documents leaves the result with the target for the editor.
        if ((job->runMode & 1) == 0) checkedFreeHandleAndReset(&resultHandle, 0);
        checkedFreeHandleAndReset(&jobHandle, 0);
        if ((flags & kWasRedirected) == 0 && request) {
            flags2 |= kDeletingTempFile;
            if (request->transferMode == fileinfoextraclass::kTransferToFile && !request->localPath.isEmpty()) {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(utf16ToUtf8(request->localPath.view())), ignored);
            }
            request.reset();
        }
    } catch (const Exception& e) {
        flags2 |= kProcessingFailed;
        if (job) {
            StrStoreW line(u"2011032402 in processValResults() (jobconfig: ptr:");
            appendNumber(line, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(job)));
            line.append(u"): ");
            line.appendExceptionText(e);
            job->addProgressLine(1, line.c_str(), 0x83);
        }
        throw;
    }
}

void BatchWizTargetClass::appendMessageTable(std::int32_t count, std::uint32_t settingsFlags, std::uint32_t settingsFlags2) {
    const EngineEntryPoints& e = engineEntryPoints();
    // The note and the source lines are copied at once: the engine's text of each kind is valid only until its
    // next call of the same export.
    const char16_t* noteText = engineText(e.ZOLGetStringW, resultHandle, ZOLENGINE_RESULT_NOTE);
    const std::u16string note = noteText ? std::u16string(noteText) : std::u16string();
    reportLines->addTextCopy(kTableStart, 0);
    StrStoreW row;
    std::u16string text, category, sourceLine;
    for (std::int32_t i = 1; i <= count; ++i) {
        BatchReportMessage m;
        m.type = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_TYPE, i);
        m.code = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_GROUP, i);
        m.line = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_LINE, i);
        m.character = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i);
        m.span = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_SPAN, i);
        m.combined = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_COMBINED, i);
        m.id = engineInteger(e.ZOLGetInteger2EZ, resultHandle, ZOLENGINE_RESULT_MESSAGE_ID, i);
        const char16_t* got = engineText(e.ZOLGetString2W, resultHandle, ZOLENGINE_RESULT_MESSAGE_TEXT, i);
        text.assign(got ? got : u"");
        got = engineText(e.ZOLGetString2W, resultHandle, ZOLENGINE_RESULT_CATEGORY, i);
        category.assign(got ? got : u"");
        m.text = text.c_str();
        m.category = category.c_str();
        m.typeName = engineText(e.ZOLGetString6W, ZOLENGINE_MESSAGE_TYPE_NAMES, m.type);
        m.prefix = engineText(e.ZOLGetString6W, ZOLENGINE_MESSAGE_CODE_PREFIXES, m.code);
        m.note = note.c_str();
        if (m.line > 0 && sourceWanted(m.type, settingsFlags)) {
            if (const char16_t* source =
                    engineText(e.ZOLGetString2W, jobHandle, ZOLENGINE_JOB_SOURCE_LINES, m.line - 1)) {
                sourceLine.assign(source);
                m.sourceLine = sourceLine.c_str();
            }
        }
        row.setString(u"");
        appendMessageRow(row, m, settingsFlags2, job->sourceSpread);
        reportLines->addTextCopy(row.view(), 0);
    }
    reportLines->addTextCopy(kTableEnd, 0);
}
