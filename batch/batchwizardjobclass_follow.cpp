// batchwizardjobclass_follow.cpp - how a batch run grows its temporary target list: folder targets expanded into
// the files (and subfolders) they hold before the main phase, and the links of targets with L turned into new
// targets during it.
//
// Threads: folder expansion runs on the control thread before the work thread exists and takes no lock. Link
// following runs on the engine work thread and holds followLock while it reads tempTargets and followedTargets and
// inserts into followedTargets; the "onTargetCanAdd" hook inside takes userFunctionLock, always after followLock.
#include "batch/batchwizardjobclass.h"

#include "core/char16.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "platform/base/datetimeformat.h"
#include "platform/ui/messagebox.h"
#include "program/batchwizclass.h"
#include "support/kxurl.h"
#include "support/pathreference.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace {

using T = BatchWizTargetClass;

/// "%.2f" of value, whatever the locale.
void appendFixed2(StrStoreW& line, double value) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    line.appendA(digits, static_cast<int>(written.ptr - digits));
}

void appendQuotedLine(StrStoreW& line, const char16_t* start, std::u16string_view name, const char16_t* end) {
    line.setString(start);
    line.append(name.data(), static_cast<int>(name.size()));
    line.append(end);
}

/// The name's bytes as text into text; false when they are not valid UTF-8 (text then holds what they decode
/// to), since such a name would become a path that names another file (or none).
bool decodeName(std::string_view bytes, std::u16string& text) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Widened in place: assign from a range of another type would build a temporary string first.
        text.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), text.begin());
        return true;
    }
    text = utf8ToUtf16(bytes);
    return utf16ToUtf8(text) == bytes;
}

/// A folder's entries, read whole and then put in the order targets sort in (char16CompareNoCase of the
/// names), so that the new targets go to the end of their run in the list instead of into its middle.
///
/// The names live in one block, each followed by a zero. Each name is folded (each unit lower-cased) once
/// instead of at every comparison: folded forms compared unit by unit order as char16CompareNoCase orders
/// the names. A name that folding changes has its folded form in a second block; the others (most names)
/// are their own. A key of the first eight folded units settles most comparisons without reading the texts.
class FolderListing {
public:
    void add(std::u16string_view name, bool folder) {
        // Positions are 32-bit, which keeps an item small for the sort; no real folder comes near the limit.
        if (names_.size() + name.size() + 1 > std::numeric_limits<std::uint32_t>::max()) {
            throw EOutOfMemoryError(u"BatchWizardJobClass::expandFolderTargets(): too many names in one folder");
        }
        Item item;
        item.offset = static_cast<std::uint32_t>(names_.size());
        item.length = static_cast<std::uint32_t>(name.size());
        item.folder = folder;
        names_.append(name);
        names_.push_back(u'\0');
        const auto folds = [](char16_t c) { return char16ToLower(c) != c; };
        if (std::any_of(name.begin(), name.end(), folds)) {
            item.foldedAt = static_cast<std::uint32_t>(folded_.size());
            item.ownFold = true;
            folded_.resize(item.foldedAt + name.size());
            std::transform(name.begin(), name.end(), folded_.begin() + static_cast<std::ptrdiff_t>(item.foldedAt),
                           char16ToLower);
        }
        const std::u16string_view sortText = sortTextOf(item);
        for (std::size_t k = 0; k < std::min<std::size_t>(sortText.size(), 8); ++k) {
            item.prefix[k / 4] |= std::uint64_t{sortText[k]} << (48 - 16 * (k % 4));
        }
        items_.push_back(item);
    }
    void sort() {
        std::sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
            if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
            if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
            return sortTextOf(a) < sortTextOf(b);
        });
        // The names are read in this order next, each once: copied here, in one pass whose reads overlap, they
        // lie one after another for that instead of scattered in the order the folder listed them.
        std::u16string ordered;
        ordered.reserve(names_.size());
        for (Item& item : items_) {
            const auto offset = static_cast<std::uint32_t>(ordered.size());
            ordered.append(names_, item.offset, item.length + std::size_t{1});  // with its zero
            item.offset = offset;
        }
        names_ = std::move(ordered);
    }
    std::size_t size() const { return items_.size(); }
    /// Entry i; its name stays valid while the listing lives.
    BatchWizardJobClass::FolderEntry operator[](std::size_t i) const {
        const Item& item = items_[i];
        return {std::u16string_view(names_).substr(item.offset, item.length), item.folder};
    }

private:
    struct Item {
        /// The first eight folded units, four a word, the first in the highest bits; zeros past the end.
        std::uint64_t prefix[2] = {0, 0};
        std::uint32_t offset = 0;    ///< of the name in names_
        std::uint32_t foldedAt = 0;  ///< of the folded name in folded_, when ownFold
        std::uint32_t length = 0;
        bool ownFold = false;        ///< folding changes the name
        bool folder = false;
    };
    std::u16string_view sortTextOf(const Item& item) const {
        if (item.ownFold) return std::u16string_view(folded_).substr(item.foldedAt, item.length);
        return std::u16string_view(names_).substr(item.offset, item.length);
    }
    std::u16string names_;
    std::u16string folded_;
    std::vector<Item> items_;
};

/// The age in days of a file's last-write time for the age limit: the time is taken as a calendar time without
/// time-zone conversion and compared with the current local time; -1 when the time cannot be converted.
double fileAgeInDays(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    const std::time_t seconds = st.st_mtim.tv_sec;
    std::tm calendar {};
    if (!::gmtime_r(&seconds, &calendar)) return -1;
    SystemTime written;
    written.year = static_cast<std::uint16_t>(std::clamp(calendar.tm_year + 1900, 0, 65535));
    written.month = static_cast<std::uint16_t>(calendar.tm_mon + 1);
    written.day = static_cast<std::uint16_t>(calendar.tm_mday);
    written.hour = static_cast<std::uint16_t>(calendar.tm_hour);
    written.minute = static_cast<std::uint16_t>(calendar.tm_min);
    written.second = static_cast<std::uint16_t>(calendar.tm_sec);
    written.milliseconds = static_cast<std::uint16_t>(st.st_mtim.tv_nsec / 1000000);
    return getDaysBetween(currentLocalTime(), written);
}

/// The settings the follow rules fall back on; the defaults when the job has none.
const batchwizclass& followSettings(const BatchWizardJobClass* job) {
    if (job && job->settings()) return *job->settings();
    static const batchwizclass defaults;
    return defaults;
}

const char16_t* listOf(const StrStoreW* own, const StrStoreW& fallback) {
    return own ? own->c_str() : fallback.c_str();
}

/// Steps 7 to 9 of the follow decision for extension: 1 follow, 0 do not, -1 undecided.
int decideByExtension(const StrStoreW& extension, const char16_t* noFollow, const char16_t* follow) {
    if (extension.isEmpty()) return 1;
    if (extension.findInCommaList(noFollow, 1) >= 0) return 0;
    if (extension.findInCommaList(follow, 1) >= 0) return 1;
    return -1;
}

/// Whether list (kept in compareTargetsCallback's order) holds a target equal to target: with case, then
/// (caseBlind) comparing the texts without case.
T* findEqualTarget(BatchTargetList* list, T* target, bool caseBlind) {
    if (!list || list->inarray == 0) return nullptr;
    std::int32_t at = list->findSorted(static_cast<const T*>(target), &compareTargetsCallback);
    if (at < 0 && caseBlind) at = list->findSorted(static_cast<const T*>(target), &compareTargetsExact);
    return at >= 0 ? (*list)[static_cast<std::uint32_t>(at)] : nullptr;
}

}  // namespace

// ---- option words ------------------------------------------------------------------------------------------------

void BatchWizardJobClass::setOptionFlags(std::uint32_t word, std::uint32_t word2) {
    optionFlags = word;
    optionFlags2 = word2;
    if (maxTargets == 0) {
        if (const batchwizclass* own = settings()) maxTargets = own->maxTargets;
    }
}

// ---- folder expansion --------------------------------------------------------------------------------------------

bool BatchWizardJobClass::linkStaysInside(const std::filesystem::path& link, const std::string& root,
                                          std::u16string_view name, const StrStoreW& folder) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(link, error);
    if (!error) {
        const std::filesystem::path relative = real.lexically_relative(root);
        if (!relative.empty() && *relative.begin() != "..") return true;
    }
    StrStoreW line;
    appendQuotedLine(line, u"Skipping \"", name, u"\" in folder \"");
    line.append(folder);
    if (error) {
        line.append(u"\": it is a symbolic link that leads nowhere.");
    } else {
        line.append(u"\": it is a symbolic link to \"");
        line.append(utf8ToUtf16(real.native()).c_str());
        line.append(u"\", outside the folder \"");
        line.append(utf8ToUtf16(root).c_str());
        line.append(u"\".");
    }
    addProgressLine(1, line.c_str(), kLinePlain);
    return false;
}

void BatchWizardJobClass::expandFolderTargets() {
    const std::uint64_t started = clock->ticks();
    EDAParmsClass parms;
    parms.targets = tempTargets.get();
    FileTypeMemo fileTypes;
    parms.fileTypes = &fileTypes;
    StrStoreW line;
    // Whether the expansion is to end now: the run was aborted, or the target limit was reached. The limit holds
    // for the tools that rewrite files as much as for the checks: a folder cannot make a run touch more files
    // than the list allows.
    auto mustEnd = [this] {
        if (abortRequested()) return true;
        if (tempTargets->inarray >= maxTargets) {
            reportTargetLimit();
            return true;
        }
        return false;
    };
    bool ended = !tempTargets;
    bool anotherPass = true;
    while (!ended && anotherPass) {
        anotherPass = false;
        // Targets inserted during the pass may shift the rest; a folder missed here is met by the next pass.
        const std::uint32_t count = tempTargets->inarray;
        for (std::uint32_t i = 0; i < count && !ended; ++i) {
            if (mustEnd()) {
                ended = true;
                break;
            }
            T* target = (*tempTargets)[i];
            if (!target || (target->flags & (T::kProcess | T::kFolder)) != (T::kProcess | T::kFolder)) continue;
            target->flags &= ~T::kProcess;
            anotherPass = true;

            StrStoreW folder(target->text);
            if (folder.length > 1 && folder.view().back() == u'/') folder.removeLastChars(1);
            hookTargetExpandFolder(target, folder);
            const std::string path = utf16ToUtf8(folder.view());
            std::error_code error;
            struct stat st {};
            if (path.empty() || !std::filesystem::is_directory(path, error) || ::stat(path.c_str(), &st) != 0) {
                appendQuotedLine(line, u"Can't expand folder target \"", folder.view(), u"\". Does it exist?");
                addProgressLine(1, line.c_str(), kLineError);
                continue;
            }
            if (!parms.listed.emplace(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino))
                     .second) {
                if (messageLevelEnabled(2)) {
                    appendQuotedLine(line, u"Not expanding folder target \"", folder.view(),
                                     u"\" again: it is a folder already expanded.");
                    addProgressLine(2, line.c_str(), kLinePlain);
                }
                continue;
            }
            // A folder target of the list bounds its own expansion; the subfolders it adds inherit its bound.
            if (const auto known = parms.roots.find(target); known != parms.roots.end()) {
                parms.root = known->second;
            } else {
                std::error_code realError;
                const std::filesystem::path real = std::filesystem::canonical(path, realError);
                parms.root = realError ? path : real.native();
                parms.roots[target] = parms.root;
            }
            appendQuotedLine(line, u"Expanding folder target \"", folder.view(), u"\"...");
            addProgressLine(1, line.c_str(), kLinePlain);
            parms.folderTarget = target;
            target->getBasePath(parms.folderPath, folder.c_str());

            FolderListing entries;
            std::u16string name;
            std::filesystem::directory_iterator it(path, error);
            const std::filesystem::directory_iterator end;
            for (; !error && it != end; it.increment(error)) {
                // The entry's path is the folder's followed by "/" and the name.
                const std::string_view bytes = it->path().native();
                if (!decodeName(bytes.substr(bytes.rfind('/') + 1), name)) {
                    appendQuotedLine(line, u"Skipping \"", name, u"\" in folder \"");
                    line.append(folder);
                    line.append(u"\": its name is not valid UTF-8.");
                    addProgressLine(1, line.c_str(), kLineError);
                    continue;
                }
                // An entry that vanished since the listing named it counts as a file; it fails when processed.
                std::error_code typeError;
                if (it->is_symlink(typeError) && !linkStaysInside(it->path(), parms.root, name, folder)) continue;
                entries.add(name, it->is_directory(typeError));
            }
            if (error) {
                appendQuotedLine(line, u"Can't read folder target \"", folder.view(), u"\": ");
                line.append(utf8ToUtf16(error.message()).c_str());
                addProgressLine(1, line.c_str(), kLineError);
            }
            entries.sort();
            for (std::size_t e = 0; e < entries.size(); ++e) {
                parms.entry = entries[e];
                expandFolder(parms);
                if (mustEnd()) {
                    ended = true;
                    break;
                }
            }
        }
    }
    if (abortRequested()) {
        addProgressLine(1, nullptr, kLineAbort);
        return;
    }
    line.setString(u"Finished expanding folders in ");
    appendFixed2(line, static_cast<double>(clock->ticks() - started) / 1000.0);
    line.append(u" seconds. ");
    line.append(decimalText(parms.added).c_str());
    line.append(u" file ");
    line.append(pluralString(u"target", parms.added));
    line.append(u" added, ");
    line.append(decimalText(parms.excluded).c_str());
    line.append(u" excluded.");
    addProgressLine(1, line.c_str(), kLinePlain);
}

void BatchWizardJobClass::expandFolder(EDAParmsClass& parms) {
    if (!parms.targets || !parms.folderTarget) return;
    T& folderTarget = *parms.folderTarget;
    const std::u16string_view name = parms.entry.name;
    // One buffer for every entry: a folder of many files makes no path text of its own for each.
    StrStoreW& fullPath = parms.fullPath;
    fullPath = parms.folderPath;
    fullPath.append(name.data(), static_cast<int>(name.size()));
    const bool verbose = messageLevelEnabled(2);
    // The level-2 line "<start><name><end>"; a line is made only when one is written.
    const auto say = [this, name](const char16_t* start, const char16_t* end) {
        StrStoreW line;
        appendQuotedLine(line, start, name, end);
        addProgressLine(2, line.c_str(), kLinePlain);
    };

    if (!parms.entry.folder) {
        // The name is followed by a zero in its listing.
        const int type =
            parms.fileTypes ? parms.fileTypes->typeOf(name.data()) : fileTypeForFileName(name.data(), nullptr, 0);
        if (type != kFileTypeHtml && type != kFileTypeCss) {
            ++parms.excluded;
            return;
        }
        const bool report = !reportBaseName.isEmpty() && startsWithNoCase(fullPath.view(), reportBaseName.view());
        const bool byString = !canAddTarget(fullPath.view());
        bool tooOld = false;
        double age = 0;
        if (!report && !byString && folderTarget.daysLimit > 0) {
            age = fileAgeInDays(utf16ToUtf8(fullPath.view()));
            tooOld = age > folderTarget.daysLimit;
        }
        if (!report && !byString && !tooOld) {
            T* added = nullptr;
            if (addTargetToList(this, parms.targets, fullPath.c_str(), T::kCreateFile | kAddNoRow, &added) ==
                    kAddAdded && added) {
                // What was accepted here (a file, or a link that stays inside the folder) is what a tool may
                // rewrite later: the file is known by its identity, not by its name, which may change meanwhile.
                struct stat accepted {};
                if (::stat(utf16ToUtf8(fullPath.view()).c_str(), &accepted) == 0 && S_ISREG(accepted.st_mode)) {
                    added->expandedFile.device = static_cast<std::uint64_t>(accepted.st_dev);
                    added->expandedFile.inode = static_cast<std::uint64_t>(accepted.st_ino);
                    added->expandedFile.set = true;
                }
                added->parent = &folderTarget;
                added->copySettings(folderTarget, T::kSettingsLimits | T::kSettingsFlags);
                ++parms.added;
                if (verbose) say(u"Added file target \"", u"\".");
            }
            return;
        }
        ++parms.excluded;
        if (!verbose) return;
        if (report) {
            say(u"Excluding file target \"",
                u"\" because it appears to be a report file from a previous Ruzoz Adurod run.");
        }
        if (byString) {
            say(u"Excluding file target \"", u"\" because the full path and filename matches an exclude string.");
        }
        if (tooOld) {
            StrStoreW line;
            appendQuotedLine(line, u"Excluding file target \"", name, u"\" because it's too old (");
            appendFixed2(line, age);
            line.append(u" days old). The limit is ");
            appendFixed2(line, folderTarget.daysLimit);
            line.append(u" days.");
            addProgressLine(2, line.c_str(), kLinePlain);
        }
        return;
    }

    if (!(folderTarget.flags & T::kSubfolders)) return;
    if (name == u"." || name == u"..") return;
    if (folderTarget.flags & T::kSkipUnderscoreFolders) {
        if (name.starts_with(u'_')) {
            if (verbose) say(u"Excluding folder target \"", u"\" due to underscore and option set to do so.");
            return;
        }
        if (name.size() == 3 && asciiEqualNoCase(name, u"cvs")) {
            if (verbose) {
                say(u"Excluding folder target \"", u"\" because the option is set to exclude this folder name.");
            }
            return;
        }
    }
    if (!canAddTarget(fullPath.view())) {
        if (verbose) say(u"Excluding folder target \"", u"\" because the full path matches an exclude string.");
        return;
    }
    T* added = nullptr;
    if (addTargetToList(this, parms.targets, fullPath.c_str(),
                        T::kCreateFolder | T::kCreateWithSubfolders | kAddNoRow, &added) != kAddAdded ||
        !added) {
        return;
    }
    added->flags |= T::kProcess;
    added->parent = &folderTarget;
    parms.roots[added] = parms.root;
    added->copySettings(folderTarget, T::kSettingsLimits | T::kSettingsFlags);
    if (verbose) say(u"Added folder target \"", u"\".");
}

// ---- link following ----------------------------------------------------------------------------------------------

bool BatchWizardJobClass::isCaseInsensitiveTarget(const BatchWizTargetClass& target) const {
    const std::uint32_t flags = runFlags.load();
    if (flags & kRunNoCaseBlindList) return false;
    if (flags & kRunAllCaseBlind) return true;
    for (std::uint32_t i = 0; i < ciStrings.extent(); ++i) {
        const StringArrayStoreObject* entry = ciStrings[i];
        if (entry && target.text.matchesPattern(entry->text.c_str(), 0)) return true;
    }
    return false;
}

bool BatchWizardJobClass::normalizeFollowLink(BatchWizTargetClass& target, const EditorLinkStore_Main* link,
                                              std::int32_t& outFlags) {
    outFlags = 0;
    if (!link) return false;
    if (link->linkType && link->linkType->equalsNoCase(u"img src")) return false;
    // A record without an absolute address holds a placeholder ("(NA)", "[error computing path] ...").
    if (link->flags & EditorLinkStore_Main::kNoAbsolute) return false;
    const StrStoreW& absolute = link->displayUrl ? *link->displayUrl : static_cast<const StrStoreW&>(*link);
    const StrStoreW& address = link->localPath ? *link->localPath : absolute;
    if (address.isEmpty()) return false;

    if (target.limitTo && !target.limitTo->isEmpty()) {
        const std::u16string_view limit = target.limitTo->view();
        if (!startsWithNoCase(address.view(), limit) && !startsWithNoCase(link->view(), limit)) return false;
    }
    BatchWizardJobClass* job = target.job;
    if (job && !job->canAddTarget(absolute.view())) return false;

    const bool url = (target.flags & T::kUrl) != 0;
    const bool local = isAbsoluteLocalPath(address.c_str());
    if (!url && !local) return false;
    // A URL target follows only what can be downloaded: a page from the web never makes a file of this computer
    // a target (its text would land in the report), and other schemes (ftp:, ...) would only make targets that
    // fail.
    if (url && (local || link->localPath ||
                !(startsWithNoCase(link->view(), u"http:") || startsWithNoCase(link->view(), u"https:")))) {
        outFlags |= kFollowUnfetchable;
        return false;
    }

    const batchwizclass& settings = followSettings(job);
    const char16_t* noFollow = listOf(target.noFollowExtensions, settings.noFollowExtensions);
    const char16_t* follow = listOf(target.followExtensions, settings.followExtensions);
    const bool mediaList = url && target.mimeTypes && !target.mimeTypes->isEmpty();

    StrStoreW copy(address);
    copy.removeQueryString();
    copy.removeFragment(nullptr);
    StrStoreW extension;
    getFileExtension(extension, copy.c_str(), kExtStopAtSeparator);
    if (extension.isEmpty()) {
        if (mediaList) outFlags |= kFollowCheckMediaType;
        return true;
    }
    int decision = decideByExtension(extension, noFollow, follow);
    if (decision >= 0) return decision == 1;
    const int session = copy.findText(u";jsessionid=", 4);
    if (session >= 0) {
        copy.removeLastChars(static_cast<int>(copy.length) - session);
        getFileExtension(extension, copy.c_str(), kExtStopAtSeparator);
        decision = decideByExtension(extension, noFollow, follow);
        if (decision >= 0) return decision == 1;
    }
    if (mediaList) {
        outFlags |= kFollowCheckMediaType;
        return true;
    }
    return false;
}

std::int32_t BatchWizardJobClass::addFLLinks(BatchWizTargetClass& target) {
    if (!target.links) return kFollowNoLinks;
    if (addingStopped.load()) return kFollowStopped;
    if (target.depthLimit != -1 && target.depthLimit <= 0) {
        if (messageLevelEnabled(3)) {
            addProgressLine(3, u"Follow links depth limit reached. Not following any links in this target.",
                            kLinePlain);
        }
        return kFollowDone;
    }
    const std::int32_t depth = std::max(target.depthLimit - 1, -1);
    std::uint32_t count = 0;
    std::uint32_t unfetchable = 0;
    std::unique_lock lock(followLock);
    try {
        StrStoreW text;
        for (EditorLinkStore_Loc* occurrence : *target.links) {
            if (!occurrence) continue;
            const EditorLinkStore_Main* link = occurrence->link;
            std::int32_t outFlags = 0;
            if (!normalizeFollowLink(target, link, outFlags)) {
                if (outFlags & kFollowUnfetchable) ++unfetchable;
                continue;
            }
            text = *link;
            if (startsWithNoCase(text.view(), u"file:")) fileUrlToPath(text);
            std::unique_ptr<T> made =
                T::createTarget(this, text.c_str(), &target, T::kCreateFromLink | T::kCreateNoCompanion);
            if (!made) throw Exception(u"BatchWizTargetClass::addFLLinks(): Exception 2011033007");

            const bool caseBlind = isCaseInsensitiveTarget(*made);
            T* waiting = findEqualTarget(followedTargets.get(), made.get(), caseBlind);
            T* listed = findEqualTarget(tempTargets.get(), made.get(), caseBlind);
            if (waiting || listed) {
                // The larger depth wins, and no depth (-1) is the largest: a waiting target without a limit
                // keeps it.
                if (waiting && !listed && waiting->depthLimit != -1 && (depth == -1 || depth > waiting->depthLimit)) {
                    waiting->depthLimit = depth;
                }
                continue;  // made is deleted
            }
            made->depthLimit = depth;
            if (outFlags & kFollowCheckMediaType) made->flags2 |= T::kCheckMediaType;
            if (followedTargets->addPointer(made.get(), &compareTargetsCallback) < 0) {
                throw Exception(u"addPointer() failed: Error 2003092400");
            }
            made.release();  // followedTargets owns it
            markTargetListModified(followedTargets.get());
            ++count;
        }
    } catch (const Exception& e) {
        lock.unlock();
        StrStoreW message(u"BatchWizTargetClass::addFLLinks(): Exception 2011033006: ");
        message.appendExceptionText(e);
        try {
            // From the work thread the box is shown on the main thread while this thread waits.
            showMessageBox(nullptr, message.c_str(), u"Zolvane: Error", kMbIconError | kMbSetForeground);
        } catch (...) {
            // The box could not be shown: the exception below still reaches the work thread.
        }
        throw;
    }
    lock.unlock();
    if (count > 0) signal->notify();  // a control thread waiting for something to hand over
    if (unfetchable > 0 && messageLevelEnabled(2)) {
        StrStoreW line(u"Not following ");
        line.append(decimalText(unfetchable).c_str());
        line.append(u" ");
        line.append(pluralString(u"link", unfetchable));
        line.append(u" that cannot be downloaded (only http: and https: links are followed).");
        addProgressLine(2, line.c_str(), kLinePlain);
    }
    if (messageLevelEnabled(2)) {
        StrStoreW line(u"Added ");
        line.append(decimalText(count).c_str());
        line.append(u" new link ");
        line.append(pluralString(u"target", count));
        line.append(u" to follow.");
        addProgressLine(2, line.c_str(), kLinePlain);
    }
    return kFollowDone;
}
