// batchwizclass.h - batchwizclass, the batch wizard's program-wide settings, and batchwizclass2, the options of
// the target list now open.
//
// One batchwizclass lives in the program object for the whole run; the settings reader fills it and the
// writer stores it. The current list options are reached through one pointer (currentListOptions) that is
// null until a target list is created or loaded. Both are plain data without a lock, changed and read on the main
// thread: a batch job works on its own copy taken there (batch/batchjobsettings.h), and only the verbosity, which
// is meant to act at once, reaches a running job live, through the atomic verbosityBits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/strstorew.h"
#include "support/filestorew.h"
#include "support/stringarraystorew.h"

class KXNodeClassW;

/// The values of one target list's options: plain members only, so the compiler copies and compares every one
/// of them (a job's copy of the list options among others). A new option goes here.
struct BatchListValues {
    // Indexes of getString (1 to 8) and setString (1 to 9).
    static constexpr std::uint32_t kStringReportFile = 1;
    static constexpr std::uint32_t kStringCssFile = 2;
    static constexpr std::uint32_t kStringExcludeStrings = 3;
    static constexpr std::uint32_t kStringFooterFile = 4;
    static constexpr std::uint32_t kStringCiStrings = 5;
    static constexpr std::uint32_t kStringExcludeLinkStrings = 6;
    static constexpr std::uint32_t kStringCheckOnlyLinkStrings = 7;
    static constexpr std::uint32_t kStringProcessOnlyStrings = 8;
    static constexpr std::uint32_t kStringReportScripts = 9;  ///< setString only

    StrStoreW reportFile;            ///< kStringReportFile
    StrStoreW cssFile;               ///< kStringCssFile
    StrStoreW excludeStrings;        ///< kStringExcludeStrings
    StrStoreW footerFile;            ///< kStringFooterFile
    StrStoreW ciStrings;             ///< kStringCiStrings
    StrStoreW excludeLinkStrings;    ///< kStringExcludeLinkStrings
    StrStoreW checkOnlyLinkStrings;  ///< kStringCheckOnlyLinkStrings
    StrStoreW processOnlyStrings;    ///< kStringProcessOnlyStrings
    StrStoreW functionsFiles;        ///< user-function files, separated by semicolons
    StrStoreW engineOptionsFiles;    ///< engine options files, separated by semicolons
    StrStoreW reportScripts;         ///< kStringReportScripts; "(default)" means the program-wide scripts
    std::uint32_t listOptionFlags = 0xFFFF;     ///< kListNoMediaTypeCheck and others
    /// Bit of listOptionFlags: the engine checks no media type of followed links.
    static constexpr std::uint32_t kListNoMediaTypeCheck = 0x10000;

    bool operator==(const BatchListValues&) const = default;
};

/// The options of one target list, saved inside the target-list file: their values and the element they were
/// read from.
class batchwizclass2 : public BatchListValues {
public:
    std::unique_ptr<KXNodeClassW> optionsNode;  ///< the "options" node as read, so unknown attributes survive

    /// Eleven empty strings, no options node, listOptionFlags 0xFFFF.
    batchwizclass2();
    ~batchwizclass2();
    batchwizclass2(const batchwizclass2&) = delete;
    /// Copies every value; its own options node is replaced by a deep copy of other's (none when other has
    /// none).
    batchwizclass2& operator=(const batchwizclass2& other);

    /// String kStringReportFile to kStringProcessOnlyStrings; raises Exception "batchwizclass2::getString(): bad
    /// stringtoget" for any other index.
    StrStoreW& getString(std::uint32_t index);
    /// Nothing for a null text. A kString index sets that string; other indexes do nothing.
    /// A text that differs from the old one clears the saved flag of the window's target list, when the
    /// run-time state and that list exist.
    void setString(std::uint32_t index, const char16_t* text);

    /// Reads an "options" element: optionsNode becomes a deep copy of it; each attribute present is read (a
    /// missing one leaves its value), except that a missing "htmlreportscripts" gives "(default)" and a missing
    /// "optionflags" 0xFFFF.
    void loadFromNode(const KXNodeClassW& element);
    /// Adds an "options" child to parent (a deep copy of optionsNode when there is one) and sets or removes
    /// its attributes. 0, or -1 when the child cannot be added.
    int saveToNode(KXNodeClassW& parent) const;
    /// Appends the options block of the older text format ("<OPTIONS>" to "</OPTIONS>") to lines.
    void saveToText(FileStoreW& lines) const;
};

/// The current list options; null while no target list is open. Owned through setCurrentListOptions.
batchwizclass2* currentListOptions() noexcept;
/// Replaces the current list options (null: none); the previous object is deleted.
void setCurrentListOptions(std::unique_ptr<batchwizclass2> options) noexcept;

/// The batch settings the options dialog edits: plain members only, so the compiler copies and compares every
/// one of them. A new setting goes here (or into BatchSettingsValues), never into batchwizclass itself, so no copy
/// can leave it out.
struct BatchOptionValues {
    static constexpr std::int32_t kLastJobType = 11;
    /// Most bytes a batch download of one target may bring: a page larger than this is not checked.
    static constexpr std::uint64_t kDefaultMaxDownloadBytes = std::uint64_t{32} * 1024 * 1024;

    std::uint32_t jobType = 1;              ///< "Tool": 1 Validate ... kLastJobType HTML Tidy
    std::uint32_t sortKey = 33;             ///< Target List sort: column bit plus 1 for ascending
    std::int32_t reportsPerPage = 10;       ///< "ReportsPerPage"; at least 1
    std::uint32_t optionFlags = 0x2FFF801F;   ///< "Flags40"
    std::uint32_t optionFlags2 = 0xFFFE;      ///< "Flags2"
    std::uint32_t stateFlags = 0;           ///< bit 0: lastReportFile existed when it was set
    std::int32_t maxHttpRequests = 10;      ///< "MaxConcurrentHTTPRequests"; at least 1
    StrStoreW currentListFile;              ///< the target list open in the batch window; empty: none
    StrStoreW lastOpenListFile;             ///< "LastOpenListFile"
    StrStoreW lastOpenDirectory;            ///< "LastOpenDirectory"
    StrStoreW lastAddFilesDirectory;        ///< "LastAddFilesDirectory"
    StrStoreW lastAddDirectory;             ///< "LastAddDirectory"
    std::uint32_t maxTargets = 1000;        ///< "TargetListLimit"
    std::int32_t urlTimeout = 60;           ///< "URLDownloadTimeout", seconds
    std::int32_t preRequestWait = 0;        ///< "PreRequestWait_ms", milliseconds
    StrStoreW jobSubtype{u"Errors and warnings only"};  ///< "JobSubtype"
    std::int32_t jobSubtypeIndex = -1;      ///< index of jobSubtype among the engine's validation types
    std::uint32_t maxTargetsLimit = 9999;   ///< "TargetListLimitMaximum"; read, never written
    std::int32_t reportNavSpread = 3;       ///< "ReportNavSpread"
    std::int32_t reportSourceSpread = 150;  ///< "ReportSourceSpread"
    StrStoreW defaultReportFile;            ///< "DefaultReportFileV160"
    StrStoreW defaultCssFile;               ///< "DefaultCSSFileV160"
    StrStoreW defaultFooterFile;            ///< "DefaultHTMLFooterFileV160"
    StrStoreW defaultCiStrings;             ///< "DefaultCITargetStrings"
    /// "FollowLinksDefaultExt2"
    StrStoreW followExtensions{u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
    /// "FollowLinksDefaultNoFollowExt"
    StrStoreW noFollowExtensions{u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
    /// "FollowLinksDefaultMIMETypes"
    StrStoreW followMimeTypes{u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
                              u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
    StrStoreW workingDirectory;             ///< "WorkingDirectory"; empty means the temporary folder
    /// Most bytes of one batch download (body and header); a larger response fails its target.
    std::uint64_t maxDownloadBytes = kDefaultMaxDownloadBytes;

    bool operator==(const BatchOptionValues&) const = default;
};

/// Every value of the batch settings: the options and those the options dialog leaves alone, which a job reads
/// as well. A job's copy takes all of them (batch/batchjobsettings.h).
struct BatchSettingsValues : BatchOptionValues {
    /// "DefaultHTMLScriptsV160"; read, never written. Empty by default: a report runs no remote script unless
    /// the user names one.
    StrStoreW defaultScripts;
    StrStoreW lastReportFile;               ///< "LastReportFile"
    StrStoreW emptyText;                    ///< always empty

    bool operator==(const BatchSettingsValues&) const = default;
};

/// The batch wizard's program-wide settings.
class batchwizclass : public BatchSettingsValues {
public:
    // Flags of prepare.
    static constexpr std::uint8_t kPrepareReportBuffer = 0x1;
    static constexpr std::uint8_t kPrepareJobSubtype = 0x2;

    // Selectors of getOptionString.
    static constexpr std::uint16_t kGetDefaultReportFile = 0x0001;
    static constexpr std::uint16_t kGetPreferList = 0x0002;  ///< modifier: the list's string when not empty
    static constexpr std::uint16_t kGetListReportFile = 0x0004;
    static constexpr std::uint16_t kGetDefaultCssFile = 0x0008;
    static constexpr std::uint16_t kGetListCssFile = 0x0010;
    static constexpr std::uint16_t kGetListExcludeStrings = 0x0020;
    static constexpr std::uint16_t kGetDefaultFooterFile = 0x0040;
    static constexpr std::uint16_t kGetLastReportFile = 0x0080;
    static constexpr std::uint16_t kGetDefaultCiStrings = 0x0100;
    static constexpr std::uint16_t kGetListCiStrings = 0x0200;
    static constexpr std::uint16_t kGetListFooterFile = 0x0400;
    static constexpr std::uint16_t kGetListExcludeLinkStrings = 0x0800;
    static constexpr std::uint16_t kGetListCheckOnlyLinkStrings = 0x1000;
    static constexpr std::uint16_t kGetListProcessOnlyStrings = 0x2000;

    // Selectors of setOptionString (they differ from those of getOptionString).
    static constexpr std::uint16_t kSetDefaultReportFile = 0x0001;
    static constexpr std::uint16_t kSetListReportFile = 0x0002;
    static constexpr std::uint16_t kSetDefaultCssFile = 0x0004;
    static constexpr std::uint16_t kSetListCssFile = 0x0008;
    static constexpr std::uint16_t kSetListExcludeStrings = 0x0020;
    static constexpr std::uint16_t kSetDefaultFooterFile = 0x0040;
    static constexpr std::uint16_t kSetLastReportFile = 0x0080;
    static constexpr std::uint16_t kSetListCiStrings = 0x0100;
    static constexpr std::uint16_t kSetDefaultCiStrings = 0x0200;
    static constexpr std::uint16_t kSetListFooterFile = 0x0400;

    /// The verbosity bits: Maximum is optionFlags bit 0x200, Minimum optionFlags2 bit 0x1000 (Moderate neither).
    /// verbosityBits holds both at these positions.
    static constexpr std::uint32_t kVerbosityMaximum = 0x200;
    static constexpr std::uint32_t kVerbosityMinimum = 0x1000;

    // Bits of optionFlags ("Flags40"). Stored in the settings file: the values never change.
    static constexpr std::uint32_t kOptionIncludeErrors = 0x1;           ///< report sections list errors
    static constexpr std::uint32_t kOptionIncludeWarnings = 0x2;         ///< report sections list warnings
    static constexpr std::uint32_t kOptionIncludeMessages = 0x4;         ///< report sections list messages
    static constexpr std::uint32_t kOptionErrorsOnly = 0x8;              ///< sections only for errors or warnings
    static constexpr std::uint32_t kOptionMultiPage = 0x10;              ///< a report of several pages
    static constexpr std::uint32_t kOptionLinkChecking = 0x20;           ///< links are checked
    static constexpr std::uint32_t kOptionLinkRowsNotChecked = 0x40;     ///< link reports list links not checked
    static constexpr std::uint32_t kOptionLinkRowsGood = 0x80;           ///< link reports list good links
    static constexpr std::uint32_t kOptionAlwaysLinkReport = 0x100;      ///< a link table for every target
    static constexpr std::uint32_t kOptionAutoFollowLinks = 0x400;       ///< a new target gets the follow-links flag
    static constexpr std::uint32_t kOptionSummary = 0x8000;              ///< the summary report
    static constexpr std::uint32_t kOptionOpenReport = 0x10000;          ///< the report opens when the job ends
    static constexpr std::uint32_t kOptionAutoDeselect = 0x20000;        ///< a clean target is set not to process
    static constexpr std::uint32_t kOptionAutoSizeColumns = 0x40000;     ///< size the columns after a load
    static constexpr std::uint32_t kOptionLinkRowsBad = 0x80000;         ///< link reports list bad links
    static constexpr std::uint32_t kOptionLinkAddresses = 0x100000;      ///< link addresses are hyperlinks
    static constexpr std::uint32_t kOptionDoubleClickOpens = 0x200000;   ///< double-click opens in the editor
    static constexpr std::uint32_t kOptionFolderSubfolders = 0x400000;   ///< a folder target gets the I flag
    static constexpr std::uint32_t kOptionToolbarShown = 0x800000;
    static constexpr std::uint32_t kOptionLinkRowsWarning = 0x1000000;   ///< link reports list warning links
    /// The engine reports its progress: the job flag of each target, and the link checker's follow setting.
    static constexpr std::uint32_t kOptionShowProgress = 0x2000000;
    /// The summary also lists documents without errors and warnings or bad links.
    static constexpr std::uint32_t kOptionSummaryListsAll = 0x4000000;
    static constexpr std::uint32_t kOptionGrandTotals = 0x8000000;       ///< the grand totals report
    static constexpr std::uint32_t kOptionProgressWrap = 0x10000000;     ///< the progress view wraps its lines

    // Bits of optionFlags2 ("Flags2"). Stored in the settings file: the values never change.
    static constexpr std::uint32_t kOption2RedirectIsError = 0x1;        ///< a redirection is an error line
    static constexpr std::uint32_t kOption2ColumnBytes = 0x2;            ///< link reports: the bytes column
    static constexpr std::uint32_t kOption2DeleteOldReports = 0x4;       ///< old report files go before a report
    static constexpr std::uint32_t kOption2CheckMemory = 0x8;            ///< the job watches for low memory
    static constexpr std::uint32_t kOption2ImportantMessages = 0x10;     ///< the important messages page
    static constexpr std::uint32_t kOption2MasterLinkReport = 0x40;      ///< the master link report page
    static constexpr std::uint32_t kOption2DuplicateTitles = 0x80;       ///< the duplicate titles page
    static constexpr std::uint32_t kOption2DuplicateDescriptions = 0x100;  ///< the duplicate descriptions page
    static constexpr std::uint32_t kOption2ColumnLineChar = 0x200;       ///< link reports: the line:char column
    static constexpr std::uint32_t kOption2ColumnOrder = 0x400;          ///< link reports: the order column
    static constexpr std::uint32_t kOption2CombineMessages = 0x800;      ///< similar messages are combined
    static constexpr std::uint32_t kOption2ColumnTime = 0x2000;          ///< link reports: the response time column
    static constexpr std::uint32_t kOption2ColumnContentType = 0x10000;  ///< link reports: the content type column
    static constexpr std::uint32_t kOption2MessageIds = 0x20000;         ///< message texts end in their identifiers
    /// Bit of stateFlags: lastReportFile existed when it was set.
    static constexpr std::uint32_t kStateLastReportExists = 0x1;

    std::unique_ptr<FileStoreW> reportBuffer;  ///< the report being written; null when none
    StringArrayStoreW recentLists;          ///< recent target lists, at most 20
    /// The verbosity bits of the two option words as a running job reads them (kVerbosityMaximum,
    /// kVerbosityMinimum): the job's threads read this atomic instead of the words the main thread writes.
    /// setVerbosity and operator= keep it current; publishVerbosity copies the words' bits in after they were
    /// set directly (the settings reader, tests). Mutable: it mirrors the words and is no setting of its own.
    mutable std::atomic<std::uint32_t> verbosityBits{kVerbosityMinimum};

    /// The defaults of the values; no report buffer, recentLists empty with a maximum of 20.
    batchwizclass();
    ~batchwizclass();
    batchwizclass(const batchwizclass&) = delete;

    /// Copies the options (BatchOptionValues, as the options dialog takes them and gives them back) and publishes
    /// the verbosity it copied; the other values, the report buffer and recentLists stay.
    batchwizclass& operator=(const batchwizclass& other);
    /// Copies every value (BatchSettingsValues), as a job's copy takes them, and publishes the verbosity; the
    /// report buffer and recentLists stay.
    void copyValues(const BatchSettingsValues& other);

    /// The string chosen by the first bit of which found in the order of the kGet constants. With
    /// kGetPreferList, a bit with a per-list counterpart gives the list's string when current list options
    /// exist and it is not empty, else the program-wide one. Raises Exception "2011092700: retval is NULL" for a
    /// per-list bit without current list options and for a selector without any bit.
    StrStoreW& getOptionString(std::uint16_t which);
    /// The same with list as the list options (null: none) in place of the current ones.
    StrStoreW& getOptionString(std::uint16_t which, batchwizclass2* list);
    /// Stores text (null: empty) into every string whose kSet bit is set; the per-list bits do nothing without
    /// current list options; kSetLastReportFile goes through setLastReportFile.
    void setOptionString(const char16_t* text, std::uint16_t which);
    /// Copies name into lastReportFile; stateFlags bit 0 tells whether the name is not empty and the file
    /// exists.
    void setLastReportFile(const StrStoreW& name);
    /// 3 sets optionFlags bit 0x200 (else cleared); 1 sets optionFlags2 bit 0x1000 (else cleared); a running
    /// job follows at once (verbosityBits).
    void setVerbosity(std::int32_t level) noexcept;
    /// Copies the verbosity bits of optionFlags and optionFlags2 into verbosityBits. Main thread.
    void publishVerbosity() const noexcept;
    /// out = the name of jobType ("Validate", ..., "Error" for an unknown type); returns out.
    StrStoreW& getJobTypeName(StrStoreW& out) const;
    /// kPrepareReportBuffer: reportBuffer becomes a new empty text (a report begins). kPrepareJobSubtype:
    /// jobSubtypeIndex becomes the first index, from 0, of the engine's validation types whose name equals
    /// jobSubtype ignoring case, -1 when none does or no engine is bound; the engine is asked with the editor's
    /// configuration handle (loaded on first use; -1 without a run-time state). Raises as
    /// volatileclass::loadDLLConfig when the handle must be loaded and no accepted engine can be had.
    void prepare(std::uint8_t flags);
};
