// batchwizardjobclass_begin.cpp - what the job sets up before its first target: the report file and its old
// pages, the matching lists, admission of targets and links, and the report's page names.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch/batchwizardjobclass.h"
#include "core/char16.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "document/editorlinkstore.h"
#include "program/batchwizclass.h"
#include "support/pathreference.h"

namespace {

/// Page-name endings of the extra pages, in the order of their page codes -5 to -2.
constexpr const char16_t* kPageSuffixes[] = {u"_DMD", u"_DPT", u"_imsgs", u"_MLR"};

/// True when text matches one pattern of list (case ignored; a leading or trailing "*" as in matchesPattern).
bool matchesAny(const StringArrayStoreW& list, const StrStoreW& text) {
    for (std::uint32_t i = 0; i < list.extent(); ++i) {
        const StringArrayStoreObject* entry = list[i];
        if (entry && text.matchesPattern(entry->text.c_str(), 0)) return true;
    }
    return false;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    return true;
}

/// Whether rest (the found name after the report's prefix) is a page of that report: digits, one of the
/// suffixes (case ignored) or nothing, then "." and exactly extension.
bool isOldReportPage(std::u16string_view rest, std::u16string_view extension) {
    const std::size_t dot = rest.size() >= extension.size() + 1 ? rest.size() - extension.size() - 1
                                                                  : std::u16string_view::npos;
    if (dot == std::u16string_view::npos || rest[dot] != u'.' || rest.substr(dot + 1) != extension) return false;
    const std::u16string_view middle = rest.substr(0, dot);
    if (middle.empty()) return true;
    bool digits = true;
    for (char16_t c : middle) digits = digits && c >= u'0' && c <= u'9';
    if (digits) return true;
    for (const char16_t* suffix : kPageSuffixes)
        if (equalNoCase(middle, suffix)) return true;
    return false;
}

}

bool BatchWizardJobClass::checkReportFileWritable(const StrStoreW& name) {
    // "a+" makes a missing file and never truncates an existing report.
    std::FILE* file = name.isEmpty() ? nullptr : std::fopen(utf16ToUtf8(name.view()).c_str(), "a+");
    StrStoreW line;
    if (file) {
        std::fclose(file);
        line.setString(u"Report file is \"");
        line.append(name);
        line.append(u"\".");
        addProgressLine(2, line.c_str(), kLinePlain | kLineImportant);
        line.setString(u"Successfully verified write access to the report file \"");
        line.append(name);
        line.append(u"\".");
        addProgressLine(3, line.c_str(), 0);
        return true;
    }
    const bool http = name.length >= 5 && equalNoCase(name.view().substr(0, 5), u"http:");
    line.setString(u"Cannot write to the report file \"");
    line.append(name);
    line.append(u"\". ");
    line.append(http ? u"The report file must be a file. It cannot be an HTTP link."
                     : u"Does the folder path exist? Do you have permission to write to the report file and folder?");
    line.append(u" Aborting...");
    addProgressLine(1, line.c_str(), kLineError);
    processingFlags->fetch_or(kProcessingAbort | kProcessingFailedStart);
    return false;
}

void BatchWizardJobClass::setReportFilename(const StrStoreW& name) {
    try {
        setArrayString(u"report", u"filename", name.view());
        reportBaseName = name;
        StrStoreW extension;
        getFileExtension(extension, name.c_str(), kExtStopAtSeparator);
        setArrayString(u"report", u"filenameext", extension.view());
        if (!extension.isEmpty())
            reportBaseName.removeLastChars(static_cast<int>(extension.length) + 1);
        else if (reportBaseName.length > 0 && reportBaseName.c_str()[reportBaseName.length - 1] == u'.')
            reportBaseName.removeLastChars(1);
        if (functionsLoaded.load()) {
            const int slash = reportBaseName.findLastChar(u'/');
            StrStoreW folder;
            if (slash >= 0) folder.setStringAndStringLength(reportBaseName.c_str(), slash);
            setArrayString(u"report", u"folder", folder.view());
        }
        reportFileTitle.setFileNamePart(reportBaseName.c_str(), /*slashMode=*/true);
    } catch (const Exception& e) {
        StrStoreW line(u"2012091111 in setReportFilename(): ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLineError | kLinePlain | kLineFlush);
        throw;
    }
}

void BatchWizardJobClass::deleteOldReportFiles(const StrStoreW& name, int which) {
    if (which != 1) return;
    try {
        setReportFilename(name);
        StrStoreW pattern;
        reports_GetFilename(pattern, kPageSummary, /*withExtension=*/true, kReportWildcard);
        if (pattern.length < 2) return;
        if (reportFileTitle.isEmpty()) {
            // "docs/.html" would give "docs/*.html" and take every page-like file of the folder.
            StrStoreW line(u"Not deleting old report files \"");
            line.append(pattern);
            line.append(u"\": the report file name has no base name.");
            addProgressLine(1, line.c_str(), kLineError);
            return;
        }
        StrStoreW extension;
        getArrayString(u"report", u"filenameext", extension);
        const std::u16string_view full = pattern.view();
        const std::u16string_view prefix = full.substr(0, full.find(u'*'));
        const std::size_t slash = prefix.rfind(u'/');
        const std::u16string folder(slash == std::u16string_view::npos ? u"." : prefix.substr(0, slash));
        const std::u16string_view stem = slash == std::u16string_view::npos ? prefix : prefix.substr(slash + 1);

        StrStoreW line(u"Deleting old report files \"");
        line.append(pattern);
        line.append(u"\"...");
        addProgressLine(1, line.c_str(), kLinePlain | kLineFlush);

        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(utf16ToUtf8(folder), error)) {
            std::error_code typeError;
            if (!entry.is_regular_file(typeError)) continue;
            const std::u16string found = utf8ToUtf16(entry.path().filename().string());
            if (found.size() < stem.size() || std::u16string_view(found).substr(0, stem.size()) != stem) continue;
            if (!isOldReportPage(std::u16string_view(found).substr(stem.size()), extension.view())) continue;
            line.setString(u"-- Deleting \"");
            line.append(utf8ToUtf16(entry.path().string()).c_str());
            line.append(u"\"...");
            addProgressLine(3, line.c_str(), 0);
            std::filesystem::remove(entry.path(), typeError);
        }
    } catch (const Exception& e) {
        StrStoreW line(u"2011061701: ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLineError | kLinePlain | kLineFlush);
        throw;
    }
}

void BatchWizardJobClass::setStringList(int which, const char16_t* text) {
    StringArrayStoreW* list = nullptr;
    switch (which) {
    case 1: list = &excludeStrings; break;
    case 3: list = &excludeLinkStrings; break;
    case 4: list = &checkOnlyLinkStrings; break;
    case 5: list = &processOnlyStrings; break;
    case 2: {
        ciStrings.clear();
        runFlags.fetch_and(~(kRunAllCaseBlind | kRunNoCaseBlindList));
        const std::u16string_view all = text ? std::u16string_view(text) : std::u16string_view();
        if (all.empty()) {
            runFlags.fetch_or(kRunNoCaseBlindList);
            return;
        }
        if (all == u"*") {
            runFlags.fetch_or(kRunAllCaseBlind);
            return;
        }
        // Pieces are kept as written, blanks included.
        std::size_t at = 0;
        while (at < all.size()) {
            while (at < all.size() && all[at] == u';') ++at;
            if (at >= all.size()) break;
            const std::size_t end = std::min(all.find(u';', at), all.size());
            StrStoreW piece;
            piece.setStringAndStringLength(all.data() + at, static_cast<int>(end - at));
            ciStrings.addStringEx2(piece, nullptr, StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut);
            at = end;
        }
        return;
    }
    default: return;
    }
    list->clear();
    list->splitString(text ? text : u"", u';', 1 | 4);
}

bool BatchWizardJobClass::canAddTarget(std::u16string_view text) {
    StrStoreW target;
    target.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    bool result = true;
    if (processOnlyStrings.count() > 0) result = matchesAny(processOnlyStrings, target);
    if (result && matchesAny(excludeStrings, target)) result = false;
    return hookTargetCanAdd(text, result);
}

bool BatchWizardJobClass::canLinkCheck(EditorLinkStore_Main& link) {
    bool result = true;
    if (checkOnlyLinkStrings.count() > 0) result = matchesAny(checkOnlyLinkStrings, link);
    if (result && matchesAny(excludeLinkStrings, link)) result = false;
    if (!link.userVariables) link.userVariables = std::make_unique<VariableStore>();
    result = hookLinkCanLinkCheck(link.view(), result, link.userVariables.get());
    if (link.userVariables->type == VariableStore::kTypeNone) link.userVariables.reset();
    if (result) link.flags |= kLinkMarkedForCheck;
    return result;
}

void BatchWizardJobClass::reportTargetLimit() {
    if (addingStopped.exchange(1) != 0) return;
    StrStoreW line(u"No more new targets will be added for processing because maximum number of targets (");
    line.append(StrStoreW(maxTargets));
    line.append(u") has been reached.");
    addProgressLine(1, line.c_str(), kLinePlain | kLineImportant | kLineWarning);
}

namespace {

std::int32_t pagesSize(const batchwizclass* settings) {
    return settings && settings->reportsPerPage > 0 ? settings->reportsPerPage : 10;
}

}

void BatchWizardJobClass::reports_AssignPage(BatchWizTargetClass& target) {
    if (target.reportPage >= 0) return;
    const std::int32_t n = reportedTargets.fetch_add(1);
    const std::int32_t k = pagesSize(settings());
    target.reportPage = (optionFlags & kOptionMultiPage) != 0 ? n / k + 1 : 0;
}

void BatchWizardJobClass::reports_CountPages() {
    const std::int32_t n = reportedTargets.load();
    reportPageCount = n != 0 ? (n - 1) / pagesSize(settings()) + 2 : 1;
}

StrStoreW& BatchWizardJobClass::reports_GetFilename(StrStoreW& out, std::int32_t page, bool withExtension,
                                                    std::uint32_t flags) {
    static constexpr const char16_t* kAnchors[] = {u"#dupmetadescreport", u"#duppagetitlereport",
                                                   u"#importantmsgs", u"#masterlinkreport"};
    if ((flags & kReportAnchor) && currentReportPage == kPageSingle && page >= kPageDuplicateDescriptions &&
        page <= kPageMasterLinks) {
        out.setString(kAnchors[page - kPageDuplicateDescriptions]);
        return out;
    }
    out = (flags & kReportNameOnly) ? reportFileTitle : reportBaseName;
    if (out.isEmpty()) return out;
    StrStoreW extension;
    getArrayString(u"report", u"filenameext", extension);
    const bool addExtension = withExtension && !extension.isEmpty();
    if (flags & kReportWildcard) {
        out.append(u"*");
    } else if (page >= kPageDuplicateDescriptions && page <= kPageImportantMessages) {
        out.append(kPageSuffixes[page - kPageDuplicateDescriptions]);
    } else if (page == kPageMasterLinks) {
        const std::int32_t linkCheck = linkCheckValue();
        if (linkCheck == 0 || linkCheck == -1 || (optionFlags2 & kOption2MasterLinkReport) == 0) {
            out.setString(u"");
            return out;
        }
        out.append(kPageSuffixes[3]);
    } else if (page > 0) {
        out.append(StrStoreW(page));
    }
    if (addExtension) {
        out.append(u".");
        out.append(extension);
    }
    return out;
}

void BatchWizardJobClass::addTargetCredentials(const BatchWizTargetClass& target) {
    const KXAuthStore* pair = target.request ? target.request->credentials.get() : nullptr;
    static const StrStoreW empty(u"");
    addAuthStore(pair ? pair->username : empty, pair ? pair->password : empty, target);
}

void BatchWizardJobClass::addAuthStore(const StrStoreW& username, const StrStoreW& password,
                                       const BatchWizTargetClass& target) {
    try {
        if (!credentials) credentials = std::make_unique<PointerArrayManagerT<KXAuthStoreWithPath>>(/*owning=*/true);
        auto record = std::make_unique<KXAuthStoreWithPath>();
        if (!record->prefix.setFromAddress(target.text)) return;
        const std::u16string_view prefix = record->prefix.text().view();
        for (std::uint32_t i = 0; i < credentials->extent(); ++i) {
            const KXAuthStoreWithPath* known = (*credentials)[i];
            if (known && equalNoCase(known->prefix.text().view(), prefix)) return;
        }
        record->username = username;
        record->password = password;
        credentials->addPointer(record.get());
        record.release();
    } catch (const Exception& e) {
        throwWrapped(u"2014123000", e);
    }
}

KXAuthStoreWithPath* BatchWizardJobClass::findAuthStoreForURL(const StrStoreW& address) const {
    if (!credentials) return nullptr;
    for (std::uint32_t i = 0; i < credentials->extent(); ++i) {
        KXAuthStoreWithPath* record = (*credentials)[i];
        if (record && record->prefix.covers(address)) return record;
    }
    return nullptr;
}
