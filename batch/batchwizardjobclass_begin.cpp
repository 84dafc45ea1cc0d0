// batchwizardjobclass_begin.cpp - what the job sets up before its first target: the report file and its old
// pages, the matching lists, admission of targets and links, and the report's page names.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "batch/batchjobsettings.h"
#include "batch/batchreportstyle.h"
#include "core/char16.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "platform/base/savefile.h"
#include "platform/base/tickcount.h"
#include "platform/base/uniquefd.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/pathreference.h"

#include "zolvane_version.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Page-name endings of the extra pages, in the order of their page codes -5 to -2.
constexpr const char16_t* kPageSuffixes[] = {u"_DMD", u"_DPT", u"_imsgs", u"_MLR"};

/// True when text matches one pattern of list (case ignored; a leading or trailing "*" as in matchesPattern).
bool matchesAny(const StringArrayStoreW& list, const StrStoreW& text) {
    // Null entries are skipped. An empty list gives false, so a caller that uses a list as "only
    // these" must first test that the list has entries, or nothing would pass.
    for (std::uint32_t i = 0; i < list.extent(); ++i) {
        const StringArrayStoreObject* entry = list[i];
        if (entry && text.matchesPattern(entry->text.c_str(), 0)) return true;
    }
    return false;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    // The length test comes first because the loop indexes both views with the length of a;
    // unequal sizes would read past the end of b.
    if (a.size() != b.size()) return false;
    // The comparison goes one UTF-16 unit at a time, so two texts can match only when their unit
    // counts agree.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (char16ToLower(a[i]) != char16ToLower(b[i])) return false;
    return true;
}

/// Whether rest (the found name after the report's prefix) is a page of that report: digits, one of the
/// suffixes (case ignored) or nothing, then "." and exactly extension.
bool isOldReportPage(std::u16string_view rest, std::u16string_view extension) {
    // The dot is located by counting back from the end, not by searching. With rest "12.html" and
    // extension "html", 7 - 4 - 1 gives index 2. The size test keeps the unsigned subtraction from
    // wrapping when rest is shorter than the dot and extension together.
    const std::size_t dot = rest.size() >= extension.size() + 1 ? rest.size() - extension.size() - 1
                                                                  : std::u16string_view::npos;
    if (dot == std::u16string_view::npos || rest[dot] != u'.' || rest.substr(dot + 1) != extension) return false;
    const std::u16string_view middle = rest.substr(0, dot);
    // Nothing between prefix and extension is the plain report name, the form reports_GetFilename
    // builds for page 0.
    if (middle.empty()) return true;
    bool digits = true;
    for (char16_t c : middle) digits = digits && c >= u'0' && c <= u'9';
    if (digits) return true;
    for (const char16_t* suffix : kPageSuffixes)
        if (equalNoCase(middle, suffix)) return true;
    return false;
}

/// name placed inside folder: a relative name is taken below folder, and a name whose place (links resolved
/// as far as the path exists) is not below folder becomes its file-name part in folder (moved is set then).
/// Empty when folder is empty or name has no file-name part.
std::u16string reportNameInside(std::u16string_view folder, std::u16string_view name, bool& moved) {
    namespace fs = std::filesystem;
    moved = false;
    if (folder.empty()) return {};
    // Both paths are normalized before use, so "." and ".." parts are folded away. With folder
    // "/home/u/out" and name "../../x/site.html", the wanted path becomes "/home/x/site.html".
    const fs::path base = fs::path(utf16ToUtf8(folder)).lexically_normal();
    fs::path wanted(utf16ToUtf8(name));
    if (wanted.is_relative()) wanted = base / wanted;
    wanted = wanted.lexically_normal();
    // A name ending in a slash, or one that folds to a folder such as "sub/..", has no file part
    // to write to. The caller gets an empty string and moved stays false.
    if (!wanted.has_filename()) return {};
    std::error_code baseError, wantedError;
    // weakly_canonical resolves links in the part of a path that exists and accepts a missing
    // tail, so a report not yet written can still be placed. The textual comparison alone would
    // miss a linked subfolder that leads elsewhere.
    const fs::path realBase = fs::weakly_canonical(base, baseError);
    const fs::path realWanted = fs::weakly_canonical(wanted, wantedError);
    if (!baseError && !wantedError) {
        const fs::path relative = realWanted.lexically_relative(realBase);
        // The relative path tells the place: "a/site.html" is below the folder, a first part of
        // ".." is outside, and "." is the folder itself. The normalized name is returned rather
        // than the resolved one, so links inside the folder stay visible in the report path.
        if (!relative.empty() && *relative.begin() != ".." && relative != ".") return utf8ToUtf16(wanted.native());
    }
    // Reached when the place is outside and also when either path could not be resolved. An
    // uncertain place is therefore treated like a foreign one: only the file name is kept, giving
    // "/home/u/out/site.html" in the example above.
    moved = true;
    return utf8ToUtf16((base / wanted.filename()).native());
}

}

StrStoreW BatchWizardJobClass::chooseReportFile(bool documentsRun) {
    const StrStoreW chosen = settings_->optionString(batchwizclass::kGetDefaultReportFile);
    const batchwizclass2* list = listOptions();
    // Only a target-list run whose list names a report can depart from the name in the options;
    // the other cases end here without a message.
    if (documentsRun || !list || list->reportFile.isEmpty()) return chosen;
    // A target-list file can come from anywhere: the report name it gives is taken only inside the folder of
    // the report file chosen in the options, so a list can never aim the report (and the deletion of old
    // pages) at the user's other files.
    const int slash = chosen.findLastChar(u'/');
    // For "/home/u/r.html" the folder is "/home/u"; for "/r.html" it is "/", because cutting at
    // index 0 would leave nothing. A chosen name without a slash gives an empty folder, for which
    // reportNameInside returns an empty string.
    const std::u16string_view folder = slash > 0 ? chosen.view().substr(0, static_cast<std::size_t>(slash))
                                                 : slash == 0 ? std::u16string_view(u"/") : std::u16string_view();
    bool moved = false;
    const std::u16string inside = reportNameInside(folder, list->reportFile.view(), moved);
    // The list's name is accepted silently only when it was usable and was not relocated. The two
    // remaining outcomes go on to the warning.
    if (!inside.empty() && !moved) return StrStoreW(inside.c_str());
    StrStoreW line(u"The report file \"");
    line.append(list->reportFile);
    line.append(u"\" of the target list is outside the report folder \"");
    line.append(folder.data(), static_cast<int>(folder.size()));
    line.append(u"\" chosen in the options; the report is written to \"");
    // An empty result means that no name could be formed inside the folder, so the name from the
    // options stands. Otherwise the relocated name is used, and the warning shows which path was
    // taken.
    const StrStoreW used = inside.empty() ? chosen : StrStoreW(inside.c_str());
    line.append(used);
    line.append(u"\" instead.");
    addProgressLine(1, line.c_str(), kLinePlain | kLineImportant | kLineWarning);
    return used;
}

bool BatchWizardJobClass::checkReportFileWritable(const StrStoreW& name) {
    // Opened for appending, which makes a missing file and never truncates an existing report; a link at the
    // name is not followed and a pipe not waited for, and only a regular file passes.
    bool writable = false;
    // An empty name skips the open and ends in the error branch, with writable still false.
    if (!name.isEmpty()) {
        UniqueFd fd(::open(utf16ToUtf8(name.view()).c_str(),
                           O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        struct stat info {};
        // The type is read from the open descriptor and not from the name, so the answer is about
        // the very file that was opened. The descriptor closes at the end of this block, while a
        // file created by the open remains.
        writable = fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
    }
    StrStoreW line;
    if (writable) {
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
    // The prefix test only selects the wording of the message; it has no part in the decision. The
    // length test comes first so that a short name is never compared.
    const bool http = name.length >= 5 && equalNoCase(name.view().substr(0, 5), u"http:");
    line.setString(u"Cannot write to the report file \"");
    line.append(name);
    line.append(u"\". ");
    line.append(http ? u"The report file must be a file. It cannot be an HTTP link."
                     : u"Does the folder path exist? Do you have permission to write to the report file and folder?");
    line.append(u" Aborting...");
    addProgressLine(1, line.c_str(), kLineError);
    // Both bits are set: the abort bit makes the later guarded steps of jobBegin do nothing, and
    // the second one marks the failure as one of the start.
    processingFlags->fetch_or(kProcessingAbort | kProcessingFailedStart);
    return false;
}

void BatchWizardJobClass::setReportFilename(const StrStoreW& name) {
    try {
        // The full name is stored before the base name is cut, so the report array keeps the
        // extension while reportBaseName loses it.
        setArrayString(u"report", u"filename", name.view());
        reportBaseName = name;
        StrStoreW extension;
        // The extension is kept without its dot, hence the extra character removed below.
        // "/out/site.html" gives "html", five characters go, and the base name is "/out/site". A
        // name ending in a bare dot has no extension, and just that dot is dropped.
        getFileExtension(extension, name.c_str(), kExtStopAtSeparator);
        setArrayString(u"report", u"filenameext", extension.view());
        if (!extension.isEmpty())
            reportBaseName.removeLastChars(static_cast<int>(extension.length) + 1);
        else if (reportBaseName.length > 0 && reportBaseName.c_str()[reportBaseName.length - 1] == u'.')
            reportBaseName.removeLastChars(1);
        // The folder is stored only for runs with user functions. jobBegin therefore has to set
        // functionsLoaded before it calls this method, although the functions themselves are
        // loaded later.
        if (functionsLoaded.load()) {
            const int slash = reportBaseName.findLastChar(u'/');
            StrStoreW folder;
            if (slash >= 0) folder.setStringAndStringLength(reportBaseName.c_str(), slash);
            setArrayString(u"report", u"folder", folder.view());
        }
        // The title is the last path part of the base name, "site" for "/out/site".
        // reports_GetFilename uses it when asked for a name without its folder, and
        // deleteOldReportFiles relies on it being non-empty.
        reportFileTitle.setFileNamePart(reportBaseName.c_str(), /*slashMode=*/true);
    } catch (const Exception& e) {
        StrStoreW line(u"2012091111 in setReportFilename(): ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLineError | kLinePlain | kLineFlush);
        // The exception is logged here and passed on, so jobBegin's handler also sees it and no
        // step goes on with a half-set report name.
        throw;
    }
}

void BatchWizardJobClass::deleteOldReportFiles(const StrStoreW& name, int which) {
    if (which != 1) return;
    try {
        // The name is set again so that the pattern below comes from the argument and not from an
        // earlier report.
        setReportFilename(name);
        StrStoreW pattern;
        // The wildcard replaces the page part: "/out/site.html" gives "/out/site*.html". The
        // pattern is shown in the messages and is also the source of the folder and prefix used
        // for the search.
        reports_GetFilename(pattern, kPageSummary, /*withExtension=*/true, kReportWildcard);
        // reports_GetFilename leaves the result empty when there is no base name; then there is
        // nothing to look for.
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
        // For "/out/site*.html" the prefix is "/out/site", which splits into the folder "/out" and
        // the stem "site". A prefix without a slash is searched for in the current folder.
        const std::u16string_view prefix = full.substr(0, full.find(u'*'));
        const std::size_t slash = prefix.rfind(u'/');
        const std::u16string folder(slash == std::u16string_view::npos ? u"." : prefix.substr(0, slash));
        const std::u16string_view stem = slash == std::u16string_view::npos ? prefix : prefix.substr(slash + 1);

        StrStoreW line(u"Deleting old report files \"");
        line.append(pattern);
        line.append(u"\"...");
        addProgressLine(1, line.c_str(), kLinePlain | kLineFlush);

        std::error_code error;
        // With the error argument, a folder that cannot be opened gives an empty iteration instead
        // of an exception, so nothing is deleted and the run continues.
        for (const auto& entry : std::filesystem::directory_iterator(utf16ToUtf8(folder), error)) {
            std::error_code typeError;
            // An entry whose type cannot be determined is passed over, as are folders.
            if (!entry.is_regular_file(typeError)) continue;
            const std::u16string found = utf8ToUtf16(entry.path().filename().string());
            // The stem must match exactly, case included. The length is tested first so that the
            // remainder taken on the next step starts inside the name.
            if (found.size() < stem.size() || std::u16string_view(found).substr(0, stem.size()) != stem) continue;
            // With stem "site" and extension "html", "site12.html" and "site_dmd.html" go on to
            // the content check, while "site-old.html" is dropped because "-old" is neither digits
            // nor a known suffix.
            if (!isOldReportPage(std::u16string_view(found).substr(stem.size()), extension.view())) continue;
            // Only pages a run wrote go: a file of the user's that happens to have a page's name stays.
            if (!isReportPageFile(entry.path().string())) {
                // The level is tested before the line is built, which spares the path conversion
                // when the message would not be shown.
                if (messageLevelEnabled(2)) {
                    line.setString(u"-- Keeping \"");
                    line.append(utf8ToUtf16(entry.path().string()).c_str());
                    line.append(u"\": it is not a report page.");
                    addProgressLine(2, line.c_str(), kLinePlain);
                }
                continue;
            }
            line.setString(u"-- Deleting \"");
            line.append(utf8ToUtf16(entry.path().string()).c_str());
            line.append(u"\"...");
            addProgressLine(3, line.c_str(), 0);
            // The error argument keeps a file that cannot be removed from ending the loop; the
            // remaining pages are still handled.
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
    // The codes are the ones jobBegin passes. Four of them share the plain splitting at the end;
    // code 2 has its own parsing and returns from inside the switch.
    switch (which) {
    case 1: list = &excludeStrings; break;
    case 3: list = &excludeLinkStrings; break;
    case 4: list = &checkOnlyLinkStrings; break;
    case 5: list = &processOnlyStrings; break;
    case 2: {
        ciStrings.clear();
        // Both flags are cleared first because this list has three states: empty text sets one
        // flag, a lone "*" sets the other, and a real list sets neither. Without the reset, the
        // state of an earlier call would survive.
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
            // Semicolons at the end leave no piece behind, so the loop stops here. The text "a;;
            // b;" yields the two pieces "a" and " b".
            if (at >= all.size()) break;
            // The last piece has no closing semicolon; find then returns npos, and the minimum
            // turns that into the end of the text.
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
    // The old entries go first, so a call replaces the list; a null text is handled as an empty
    // one.
    list->clear();
    list->splitString(text ? text : u"", u';', 1 | 4);
}

bool BatchWizardJobClass::canAddTarget(std::u16string_view text) {
    bool result = true;
    // The patterns match a string of ours; most runs have no pattern, and a folder's files then make no copy.
    if (processOnlyStrings.count() > 0 || excludeStrings.extent() > 0) {
        StrStoreW target;
        target.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        // The process-only list decides first and the exclude list can only take away. With
        // process-only "*.html" and exclude "/tmp*", "/tmp/a.html" passes the first test and is
        // then refused.
        if (processOnlyStrings.count() > 0) result = matchesAny(processOnlyStrings, target);
        if (result && matchesAny(excludeStrings, target)) result = false;
    }
    // The hook is called for refused texts too. It receives the verdict of the lists, and its
    // return value is the final answer.
    return hookTargetCanAdd(text, result);
}

bool BatchWizardJobClass::canLinkCheck(EditorLinkStore_Main& link) {
    bool result = true;
    // Same order as in canAddTarget: the check-only list, when it has entries, must match, and an
    // exclude match then overrides it.
    if (checkOnlyLinkStrings.count() > 0) result = matchesAny(checkOnlyLinkStrings, link);
    if (result && matchesAny(excludeLinkStrings, link)) result = false;
    // The hook needs a place to store variables for this link, so a store is made before the call.
    // One that still has no type afterwards was not filled and is released again, which keeps
    // untouched links from holding an empty store.
    if (!link.userVariables) link.userVariables = std::make_unique<VariableStore>();
    result = hookLinkCanLinkCheck(link.view(), result, link.userVariables.get());
    if (link.userVariables->type == VariableStore::kTypeNone) link.userVariables.reset();
    // The mark is set on acceptance and not cleared on refusal, so a link that already carries it
    // keeps it.
    if (result) link.flags |= kLinkMarkedForCheck;
    return result;
}

void BatchWizardJobClass::reportTargetLimit() {
    // The exchange lets one caller alone see the old value 0, so the message appears once even if
    // several threads reach the limit together.
    if (addingStopped.exchange(1) != 0) return;
    StrStoreW line(u"No more new targets will be added for processing because maximum number of targets (");
    line.append(StrStoreW(maxTargets));
    line.append(u") has been reached.");
    addProgressLine(1, line.c_str(), kLinePlain | kLineImportant | kLineWarning);
}

namespace {

std::int32_t pagesSize(const batchwizclass* settings) {
    // Both page calculations divide by this value, so missing settings and a zero or negative size
    // fall back to 10.
    return settings && settings->reportsPerPage > 0 ? settings->reportsPerPage : 10;
}

}

void BatchWizardJobClass::reports_AssignPage(BatchWizTargetClass& target) {
    // A target that already has a page keeps it. Counting it again would shift the page numbers of
    // the targets after it.
    if (target.reportPage >= 0) return;
    // The atomic increment gives each call its own zero-based number. It is taken in single-page
    // mode as well, since reports_CountPages works from the same counter.
    const std::int32_t n = reportedTargets.fetch_add(1);
    const std::int32_t k = pagesSize(settings());
    // With 10 targets per page, numbers 0 to 9 go to page 1 and number 10 to page 2. Page 0 stands
    // for the single-page report.
    target.reportPage = (optionFlags & batchwizclass::kOptionMultiPage) != 0 ? n / k + 1 : 0;
}

void BatchWizardJobClass::reports_CountPages() {
    const std::int32_t n = reportedTargets.load();
    // The result is one more than the number of target pages. With 25 targets and 10 per page, 24
    // / 10 + 2 gives 4: three target pages and one further page. Subtracting 1 first keeps exactly
    // 10 targets on one page; with no targets the count is 1.
    reportPageCount = n != 0 ? (n - 1) / pagesSize(settings()) + 2 : 1;
}

StrStoreW& BatchWizardJobClass::reports_GetFilename(StrStoreW& out, std::int32_t page, bool withExtension,
                                                    std::uint32_t flags) {
    // The order must stay the same as in kPageSuffixes, because both arrays are indexed by the
    // distance from kPageDuplicateDescriptions.
    static constexpr const char16_t* kAnchors[] = {u"#dupmetadescreport", u"#duppagetitlereport",
                                                   u"#importantmsgs", u"#masterlinkreport"};
    // In a single-page report the extra reports are sections of the same page, so a link to one is
    // an anchor and not a file name. This returns before the master link condition further down is
    // looked at.
    if ((flags & kReportAnchor) && currentReportPage == kPageSingle && page >= kPageDuplicateDescriptions &&
        page <= kPageMasterLinks) {
        out.setString(kAnchors[page - kPageDuplicateDescriptions]);
        return out;
    }
    out = (flags & kReportNameOnly) ? reportFileTitle : reportBaseName;
    // Without a base name the result stays empty; a suffix or extension alone would look like a
    // valid file name.
    if (out.isEmpty()) return out;
    StrStoreW extension;
    getArrayString(u"report", u"filenameext", extension);
    const bool addExtension = withExtension && !extension.isEmpty();
    // The wildcard is tested before the page code, so the page argument has no effect when it is
    // requested.
    if (flags & kReportWildcard) {
        out.append(u"*");
    } else if (page >= kPageDuplicateDescriptions && page <= kPageImportantMessages) {
        out.append(kPageSuffixes[page - kPageDuplicateDescriptions]);
    } else if (page == kPageMasterLinks) {
        // The master link page has a name only when links are checked and its option is on.
        // Otherwise the result is empty, and the caller must be ready for that.
        if (linkCheckValue() == 0 || (optionFlags2 & batchwizclass::kOption2MasterLinkReport) == 0) {
            out.setString(u"");
            return out;
        }
        out.append(kPageSuffixes[3]);
    } else if (page > 0) {
        // A numbered page puts its number directly after the base name: "site" and page 2 give
        // "site2". Codes that fit none of the branches, 0 among them, leave the base name as it
        // is.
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
    // A static empty string gives the references something that outlives the expression. A target
    // without a request or credentials is passed on with both values empty.
    static const StrStoreW empty(u"");
    addAuthStore(pair ? pair->username : empty, pair ? pair->password : empty, target);
}

void BatchWizardJobClass::addAuthStore(const StrStoreW& username, const StrStoreW& password,
                                       const BatchWizTargetClass& target) {
    try {
        if (!credentials) credentials = std::make_unique<PointerArrayManagerT<KXAuthStoreWithPath>>(/*owning=*/true);
        auto record = std::make_unique<KXAuthStoreWithPath>();
        // A target whose address yields no prefix has nothing to be looked up by later, so no
        // record is kept; the unfinished one is freed on return.
        if (!record->prefix.setFromAddress(target.text)) return;
        const std::u16string_view prefix = record->prefix.text().view();
        for (std::uint32_t i = 0; i < credentials->extent(); ++i) {
            const KXAuthStoreWithPath* known = (*credentials)[i];
            // The first record for a prefix wins, with case ignored. A later target with the same
            // prefix does not change its user name or password.
            if (known && equalNoCase(known->prefix.text().view(), prefix)) return;
        }
        record->username = username;
        record->password = password;
        // Ownership passes in two steps: if adding throws, the unique_ptr still frees the record,
        // and only after success does release leave it to the owning array.
        credentials->addPointer(record.get());
        record.release();
    } catch (const Exception& e) {
        throwWrapped(u"2014123000", e);
    }
}

KXAuthStoreWithPath* BatchWizardJobClass::findAuthStoreForURL(const StrStoreW& address) const {
    if (!credentials) return nullptr;
    // Records are tried in the order they were added, and the first whose prefix covers the
    // address is returned, not the longest match. The pointer still belongs to the credentials
    // array and must not be freed by the caller.
    for (std::uint32_t i = 0; i < credentials->extent(); ++i) {
        KXAuthStoreWithPath* record = (*credentials)[i];
        if (record && record->prefix.covers(address)) return record;
    }
    return nullptr;
}

// ---- the first phase ----

namespace {

StrStoreW quoted(const char16_t* before, const StrStoreW& text, const char16_t* after) {
    StrStoreW line(before);
    line.append(u"\"");
    line.append(text);
    line.append(u"\"");
    line.append(after);
    return line;
}

bool sameFileName(const StrStoreW& a, const StrStoreW& b) { return equalNoCase(a.view(), b.view()); }

/// Bytes copied or compared at a time.
constexpr std::size_t kCopyBlockBytes = 256 * 1024;

/// Whether the regular file at target (a link is not followed) holds exactly the bytes of the file at source.
bool sameFileBytes(const std::string& source, const std::string& target) {
    const UniqueFd a(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const UniqueFd b(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat infoA {}, infoB {};
    // Files of different size are told apart here without reading a byte. A file that cannot be
    // opened or is not regular counts as different, so prepareReportCss goes on towards a copy
    // instead of assuming one exists.
    if (!a.valid() || !b.valid() || ::fstat(a.get(), &infoA) != 0 || ::fstat(b.get(), &infoB) != 0 ||
        !S_ISREG(infoA.st_mode) || !S_ISREG(infoB.st_mode) || infoA.st_size != infoB.st_size) {
        return false;
    }
    std::vector<char> left(kCopyBlockBytes), right(kCopyBlockBytes);
    // Two empty files skip the loop and count as equal.
    for (off_t at = 0; at < infoA.st_size;) {
        // A read may return less than a full block, so the second file is asked for exactly the
        // number of bytes received and the offset advances by that number. A file that shrinks
        // meanwhile ends the comparison as different.
        const ssize_t got = ::pread(a.get(), left.data(), left.size(), at);
        if (got <= 0 || ::pread(b.get(), right.data(), static_cast<std::size_t>(got), at) != got ||
            std::memcmp(left.data(), right.data(), static_cast<std::size_t>(got)) != 0) {
            return false;
        }
        at += got;
    }
    return true;
}

/// Copies the file at source over target through the safe save: a link at target is refused (ELOOP), never
/// followed, and a pipe never waited for. 0 or the errno value of the step that failed (SaveFile's codes).
int copyStyleSheet(const std::string& source, const std::string& target) {
    const UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in.valid()) return errno;
    SaveFile save;
    if (const int opened = save.open(target, /*append=*/false, SaveFile::kNoFollow | SaveFile::kNoSync); opened != 0)
        return opened;
    std::vector<char> block(kCopyBlockBytes);
    for (;;) {
        const ssize_t got = ::read(in.get(), block.data(), block.size());
        // A read interrupted by a signal has failed at nothing; it is repeated and the data
        // written so far is kept.
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        // The value is saved at once because discard may change errno before the result is
        // returned.
        const int error = errno;
        if (got < 0 || std::fwrite(block.data(), 1, static_cast<std::size_t>(got), save.stream()) !=
                           static_cast<std::size_t>(got)) {
            save.discard();
            // EIO stands in when a short write left errno at 0, since 0 would tell the caller that
            // the copy succeeded.
            return got < 0 ? error : (errno != 0 ? errno : EIO);
        }
    }
    return save.commit();
}

}

void BatchWizardJobClass::jobBegin(OpenDocumentCopies* documents, std::uint32_t mode) {
    try {
        // A new run starts with a clean word, except for a Stop the window took before the job began: the window
        // clears the word itself when it starts the thread, so an abort found here was asked for this run.
        processingFlags->fetch_and(kProcessingAbort);
        runMode = mode;
        // The platform's component-library set-up of this thread has no counterpart here.
        startTicks = getTickCount64();
        char16_t date[64];
        char16_t time[64];
        getCurrentDateString(nullptr, date, 64);
        getCurrentTimeString(nullptr, time, 64);
        // The start date and time are stored as job variables because reports_LoadFooter later
        // puts them into the footer text.
        setJobVariable(u"startdate", date);
        setJobVariable(u"starttime", time);
        // From here on the job reads its own copy of the settings: the one its starter made on the main thread,
        // else one taken now there.
        if (handedSettings_) {
            adoptSettings(std::move(handedSettings_));
        } else {
            captureSettings();
        }
        // The settings may be absent, which is why the steps below that read them test this
        // pointer first.
        batchwizclass* own = settings_ ? settings_->settings.get() : nullptr;
        StrStoreW line(u"Begin processing at ");
        line.append(time);
        line.append(u" on ");
        line.append(date);
        line.append(u" with Zolvane v" ZOLVANE_VERSION_RELEASE ". Verbose messages are ");
        line.append(messageLevelEnabled(3) ? u"enabled." : u"disabled.");
        addProgressLine(1, line.c_str(), kLinePlain);

        if (own) {
            // The subtype index is read after prepare has been called for it, so these two lines
            // must keep their order.
            own->prepare(batchwizclass::kPrepareJobSubtype);
            subtypeIndex = own->jobSubtypeIndex;
            setOptionFlags(own->optionFlags, own->optionFlags2);
        }
        const batchwizclass2* list = listOptions();
        if (list) listOptionFlags = list->listOptionFlags;
        // At this point the flag means that functions are to be loaded. It is set early because
        // setReportFilename reads it, and loadUserFunctions resets it on failure. Bit 0 of mode
        // switches user functions off.
        functionsLoaded = list && !list->functionsFiles.isEmpty() && !(mode & 1);
        if (list && !list->engineOptionsFiles.isEmpty()) setJobVariable(u"veofile", list->engineOptionsFiles.view());
        if (documents || !own || own->currentListFile.isEmpty()) {
            targetListName.setString(u"");
            targetListNameHtml.setString(u"");
        } else {
            targetListName.setFileNamePart(own->currentListFile.c_str(), /*slashMode=*/true);
            StrStoreW::escapeHtml(targetListNameHtml, targetListName, nullptr, 0);
        }

        const bool checking = isCheckingTool();
        if ((checking || documents) && own) {
            StrStoreW name = chooseReportFile(documents != nullptr);
            // The extension is exchanged before the write test, so the file tested is the one the
            // report will use: "site.xml" becomes "site.html".
            if (name.endsWithNoCase(u".xml")) {
                name.removeLastChars(4);
                name.append(u".html");
            }
            // The name is recorded as the last report and used to set up the page names only after
            // the write test has passed. A failed test leaves the abort bit set, and the guarded
            // steps below are skipped.
            if (checkReportFileWritable(name)) {
                setLastReportFile(name);
                setReportFilename(name);
                if (optionFlags2 & batchwizclass::kOption2DeleteOldReports) deleteOldReportFiles(name, 1);
            }
        }
        // Loaded after a failed start too: the end-of-job hook runs on every path and needs the functions.
        if (functionsLoaded.load()) loadUserFunctions(list->functionsFiles);

        if (!abortRequested()) {
            // The flag is cleared before the attempt; prepareReportCss sets it only at its very
            // end, so its early returns leave the internal style sheet in use.
            runFlags.fetch_and(~kRunExternalCss);
            if (checking && own) prepareReportCss();
        }
        if (!abortRequested() && checking) reports_LoadFooter();
        if (!abortRequested()) {
            std::uint32_t count = 0;
            if (documents) {
                sourceTargets = nullptr;
                jobType = 1;
                count = static_cast<std::uint32_t>(documents->size());
            } else {
                if (own) {
                    setStringList(1, settings_->optionString(batchwizclass::kGetListExcludeStrings).c_str());
                    setStringList(2, settings_->optionString(batchwizclass::kGetPreferList |
                                                             batchwizclass::kGetDefaultCiStrings).c_str());
                    setStringList(3, settings_->optionString(batchwizclass::kGetListExcludeLinkStrings).c_str());
                    setStringList(4, settings_->optionString(batchwizclass::kGetListCheckOnlyLinkStrings).c_str());
                    setStringList(5, settings_->optionString(batchwizclass::kGetListProcessOnlyStrings).c_str());
                    jobType = static_cast<std::int32_t>(own->jobType);
                }
                // The chain of tests covers a program object without run-time state; the source is
                // then null and the count 0.
                sourceTargets = prg && prg->runtimeState ? prg->runtimeState->batchTargets.get() : nullptr;
                count = sourceTargets ? sourceTargets->inarray : 0;
                // This job type forces link checking and errors-only reporting, whatever the
                // settings said. It has to follow setOptionFlags above, which takes both words
                // from the settings.
                if (jobType == 7)
                    optionFlags |= batchwizclass::kOptionLinkChecking | batchwizclass::kOptionErrorsOnly;
            }
            line.setString(StrStoreW(count).c_str());
            line.append(u" initial ");
            line.append(pluralString(u"target", count));
            line.append(u" to process.");
            addProgressLine(1, line.c_str(), kLinePlain);
        }
        // The abort bit is tested again because a Stop can arrive between the steps.
        if (!abortRequested()) {
            addProgressLine(3, u"Generating a temporary list of targets to process...", 0);
            if (documents) {
                copyDocuments(this, *documents);
            } else {
                addProgressLine(3,
                                u"Adding targets with process set to 'Yes' (active targets) to the temporary list "
                                u"(excluding URLs if not using the validator, targets flagged 'N' if using the "
                                u"validator, and targets matching exclude strings)...",
                                0);
                copyTargets(this, sourceTargets);
            }
            // The list can still be missing after the copy step, which counts as no targets.
            const std::uint32_t added = tempTargets ? tempTargets->inarray : 0;
            line.setString(StrStoreW(added).c_str());
            line.append(u" active ");
            line.append(pluralString(u"target", added));
            line.append(u" added to the temporary list.");
            addProgressLine(2, line.c_str(), 0);
        }
        // pageVariables, which the duplicate reports fill, lives with the job: it exists, empty, from here on.
    } catch (const Exception& e) {
        StrStoreW line(u"2011061700: ");
        line.appendExceptionText(e);
        addProgressLine(1, line.c_str(), kLineError | kLinePlain | kLineFlush);
        throw;
    }
}

void BatchWizardJobClass::loadUserFunctions(const StrStoreW& files) {
    ErrorStoreW errors;
    {
        // The lock covers the loading alone and is released before messages are written and the
        // hook is called.
        std::lock_guard lock(userFunctionLock);
        interpreter.loadFunctions(errors, files.c_str(), InterpreterW::kLoadPathList);
    }
    if (errors.hasError) {
        addProgressLine(1, quoted(u"Cannot properly initialize the user functions file(s) ", files, u". Aborting...")
                               .c_str(), kLineError);
        StrStoreW line(u"ERROR: ");
        errors.appendErrorText(line);
        addProgressLine(1, line.c_str(), kLineError);
        processingFlags->fetch_or(kProcessingAbort | kProcessingFailedStart);
        // Resetting the flag makes later tests of functionsLoaded treat this run as one without
        // user functions. The return also skips the load hook.
        functionsLoaded = 0;
        return;
    }
    addProgressLine(3, quoted(u"Successfully loaded the functions file ", files, u".").c_str(), 0);
    hookPlain(u"onFunctionsLoad", /*logLine=*/true);
}

void BatchWizardJobClass::prepareReportCss() {
    // The copy is named after the report, "/out/site" giving "/out/site.css", so setReportFilename
    // must have run first.
    reportCssPath = reportBaseName;
    reportCssPath.append(u".css");
    const StrStoreW css = settings_->optionString(batchwizclass::kGetPreferList | batchwizclass::kGetDefaultCssFile);
    std::error_code error;
    const std::filesystem::path source(utf16ToUtf8(css.view()));
    // No installer places the default style sheet in the data folder here: it is made from the built-in rules.
    if (isDefaultReportStyleSheet(css) && !std::filesystem::exists(source, error)) writeReportStyleSheet(css);
    // Tested after the default sheet may have been written, so a sheet just created is found. A
    // missing sheet is reported but does not stop the job.
    if (css.isEmpty() || !std::filesystem::is_regular_file(source, error)) {
        addProgressLine(1, quoted(u"External CSS file ", css,
                                  u" cannot be accessed. Does it exist? Falling back to using the internal default "
                                  u"CSS instead.").c_str(), kLineError);
        return;
    }
    if (sameFileName(css, reportCssPath)) {
        addProgressLine(3, quoted(u"Not copying external CSS file ", css,
                                  u" to itself but still using this external stylesheet.").c_str(), 0);
    } else {
        const std::string target = utf16ToUtf8(reportCssPath.view());
        struct stat existing {};
        // lstat looks at the name itself, so even a link with a missing target counts as present.
        const bool present = ::lstat(target.c_str(), &existing) == 0;
        if (present && sameFileBytes(source.native(), target)) {
            // A copy of the same sheet is there already (an earlier run's): nothing to replace.
            StrStoreW line = quoted(u"External CSS file ", css, u" is already copied to ");
            line.append(quoted(u"", reportCssPath, u". Using this external stylesheet."));
            addProgressLine(3, line.c_str(), 0);
        } else {
            // A file of that name is someone's: it is replaced only when the user says so.
            if (present && S_ISREG(existing.st_mode) && existing.st_size > 0 &&
                host_.confirmStyleSheetOverwrite(reportCssPath) != BatchJobHost::OverwriteAnswer::Replace) {
                StrStoreW line = quoted(u"Not copying external CSS file ", css, u" to ");
                line.append(quoted(u"", reportCssPath,
                                   u": a file of that name is there and is kept. Falling back to using the "
                                   u"internal default CSS instead."));
                addProgressLine(1, line.c_str(), kLineError);
                return;
            }
            // The other cases arrive here: no file, an empty one, one the user agreed to replace,
            // or something that is not a regular file. A link among the last is refused inside
            // copyStyleSheet and reported as a failed copy.
            const int failure = copyStyleSheet(source.native(), target);
            StrStoreW line = quoted(failure ? u"Failed to copy external CSS file "
                                            : u"Successfully copied external CSS file ",
                                    css, u" to ");
            line.append(quoted(u"", reportCssPath,
                               failure ? u". Falling back to using the internal default CSS instead."
                                       : u". Using this external stylesheet."));
            addProgressLine(failure ? 1 : 3, line.c_str(), failure ? kLineError : 0);
            if (failure) return;
        }
    }
    // The full path was needed for the copy; from here on only the file name is kept, "site.css"
    // for "/out/site.css". The separate copy keeps the source text intact while reportCssPath is
    // overwritten.
    const StrStoreW full = reportCssPath;
    reportCssPath.setFileNamePart(full.c_str(), /*slashMode=*/true);
    runFlags.fetch_or(kRunExternalCss);
}

void BatchWizardJobClass::reports_LoadFooter() {
    const StrStoreW footer =
        settings() ? settings_->optionString(batchwizclass::kGetPreferList | batchwizclass::kGetDefaultFooterFile)
                   : StrStoreW(u"");
    if (footer.isEmpty()) {
        addProgressLine(3, u"Footer filename not specified so using internal default footer.", 0);
    } else {
        FileStoreW lines;
        if (loadFileEx(lines, footer.c_str(), u"rb", -1, 0) == 1) {
            StrStoreW text;
            lines.joinLines(text, FileStoreW::kJoinCRLF);
            StrStoreW date, time;
            // The placeholders receive the start time stored by jobBegin, not the time at which
            // the footer is read.
            getJobVariable(u"startdate", date);
            getJobVariable(u"starttime", time);
            text.replaceAll(u"$\"CURRENTDATE\"", date.c_str());
            text.replaceAll(u"$\"CURRENTTIME\"", time.c_str());
            addProgressLine(3, quoted(u"Successfully using footer file ", footer, u".").c_str(), 0);
            setArrayString(u"report", u"footer", text.view());
        } else {
            // An unreadable footer file is reported as an error without setting the abort bit, so
            // the run continues and the stored footer is left untouched.
            addProgressLine(1, quoted(u"External footer file ", footer,
                                      u" cannot be opened. Does it exist? Falling back to using the internal default "
                                      u"footer instead.").c_str(), kLineError);
        }
    }
    // The hook runs after all three outcomes, and after the footer text has been stored where
    // there is one.
    hookPlain(u"onReportFooterLoaded", /*logLine=*/true);
}
