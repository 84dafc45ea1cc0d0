// filetypes.h - the file type of a file name, the column sorting of the four results lists (their sort keys,
// the click rule and the row comparators) and the hint texts of results tabs that have nothing to show yet.
//
// The comparators read list rows only (caption and sub-item texts, the image), so they work on whatever the
// results window put there. Texts in "locale order" compare through QCollator for the user's locale; when
// exactly one of two texts is empty, the empty one sorts first. Main thread only.
#pragma once

#include "platform/ui/reportlistview.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QCollator;
class QString;
class StrStoreExW;
class parserclass;

/// File type identifiers the code names. The records' own identifiers are listed with the built-in file
/// types (editor/parserclass.cpp); 7, 10, 38 and 39 belong to no record.
inline constexpr std::int32_t kFileTypeHtml = 1;
inline constexpr std::int32_t kFileTypeAutomatic = 7;  ///< no type known, or an extension no record claims
inline constexpr std::int32_t kFileTypeTextFile = 8;
inline constexpr std::int32_t kFileTypeNoExtension = 10;
inline constexpr std::int32_t kFileTypeCss = 11;
inline constexpr std::int32_t kFileTypeJavaScript = 13;
inline constexpr std::int32_t kFileTypeJson = 38;
inline constexpr std::int32_t kFileTypeRobotsTxt = 39;  ///< a robots.txt file, which the engine checks as such

/// Options of fileTypeForFileName.
inline constexpr std::uint32_t kFileNameNoExtensionSetting = 0x1;  ///< no extension: the configured type
inline constexpr std::uint32_t kFileNameWebAddress = 0x2;          ///< the name is a web address

/// The file type of a name by its extension (language suffixes such as ".en" looked past; with
/// kFileNameWebAddress the address is first cut to its last segment). out (may be null) is set to the record
/// found, else null. An empty or null name gives 7. With an extension: the identifier of the first record of
/// the run-time state's file types, in list order and skipping hidden records (bit 0x10), whose extension
/// list holds it ignoring case, 38 in place of 8 for "json", 7 when no record claims it. Without one: 10, or
/// with kFileNameNoExtensionSetting the identifier of the record keyed by the editor configuration's type for
/// such files (-1 when there is no such record).
int fileTypeForFileName(const char16_t* name, parserclass** out, std::uint32_t options);

/// fileTypeForFileName(name, nullptr, 0) for many names in a row, such as the files of a folder: the answer for
/// each extension is kept (for up to kMaxKept different ones; others are looked up each time), so a memo is
/// for a stretch of work during which the file types do not change.
class FileTypeMemo {
public:
    static constexpr std::size_t kMaxKept = 16;
    int typeOf(const char16_t* name);

private:
    struct Kept {
        std::u16string extension;  ///< as the name had it: a different case is kept apart
        int type = 0;
    };
    std::vector<Kept> kept_;
};

/// "none" for a column argument of the sort functions: re-sort with the stored key.
inline constexpr int kNoSortColumn = -1;

/// Sort keys: bit 1 ascending, one further bit the column; the message list's bit 4 says a sort was chosen.
inline constexpr std::int32_t kSortAscending = 0x1;
inline constexpr std::int32_t kSortMessagesChosen = 0x4;
inline constexpr std::int32_t kSortMessageType = 0x2;
inline constexpr std::int32_t kSortMessageLine = 0x8;
inline constexpr std::int32_t kSortMessageText = 0x10;
inline constexpr std::int32_t kSortLinkOrder = 0x2;
inline constexpr std::int32_t kSortLinkType = 0x4;
inline constexpr std::int32_t kSortLinkText = 0x8;
inline constexpr std::int32_t kSortLinkAbsolute = 0x10;
inline constexpr std::int32_t kSortLinkStatus = 0x20;
inline constexpr std::int32_t kSortLinkComment = 0x40;
inline constexpr std::int32_t kSortLinkBytes = 0x80;
inline constexpr std::int32_t kSortLinkContentType = 0x100;
inline constexpr std::int32_t kSortTagElement = 0x2;
inline constexpr std::int32_t kSortTagStart = 0x4;
inline constexpr std::int32_t kSortTagEnd = 0x8;
inline constexpr std::int32_t kSortTagPercent = 0x10;
inline constexpr std::int32_t kSortTagUsed = 0x20;
inline constexpr std::int32_t kSortOpenedName = 0x2;
inline constexpr std::int32_t kSortOpenedParser = 0x4;
inline constexpr std::int32_t kSortOpenedFullName = 0x8;
inline constexpr std::int32_t kSortOpenedResults = 0x10;

/// Initial keys: messages by type ascending (when the option to sort the Main tab by type is on; else 0,
/// the engine's order), links by status ascending, element counts by element ascending, open documents by
/// name ascending.
inline constexpr std::int32_t kMessageSortByTypeKey = kSortMessageType | kSortAscending | kSortMessagesChosen;
inline constexpr std::int32_t kInitialLinkSortKey = kSortLinkStatus | kSortAscending;
inline constexpr std::int32_t kInitialTagCountSortKey = kSortTagElement | kSortAscending;
inline constexpr std::int32_t kInitialOpenedSortKey = kSortOpenedName | kSortAscending;

/// The key of each list's columns on their first click, in column order. A column's bit is its key without
/// bit 1; the Bytes, Used, Start, End, Percent and Results columns start descending.
inline constexpr std::int32_t kMessageFirstClickKeys[] = {0x3, 0x9, 0x11};
inline constexpr std::int32_t kLinkFirstClickKeys[] = {0x3, 0x9, 0x11, 0x21, 0x5, 0x80, 0x101, 0x41};
inline constexpr std::int32_t kTagCountFirstClickKeys[] = {0x3, 0x20, 0x4, 0x8, 0x10};
inline constexpr std::int32_t kOpenedFirstClickKeys[] = {0x3, 0x5, 0x10, 0x9};

/// The collator of the user's default locale (case-sensitive or not), made again when that locale changes.
/// Main thread only; the reference stays valid until the next call.
const QCollator& localeCollator(bool caseSensitive);

/// The key after a click on column: bit 1 flipped when the key already sorts by that column, else the
/// column's first-click key. A column outside the table leaves the key.
std::int32_t sortKeyAfterClick(std::int32_t key, int column, std::span<const std::int32_t> firstClickKeys);

// Comparators for ReportListView::customSort: below 0 when row a sorts first. None of them fails: a number
// that does not convert counts as described and a text that is missing counts as empty.

/// Message rows: caption the type name, sub-items the line and the message text. Bit 2 by messageTypeRank;
/// else bit 8 compareMessageLines; else bit 0x10 the texts in case-insensitive locale order, a tie going to
/// compareMessageLines; else 0. Bit 1 ascending.
int compareMessageRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);
/// The line texts as integers, a first: an empty text counts 999999999 (last when ascending); a text that is
/// not a number stops the reading, and what is not read counts 0.
int compareMessageLines(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);
/// "Error" 1, "Warning" 2, "Message" 3, "Comment" 4, ignoring case; any other -1.
int messageTypeRank(const QString& typeName);

/// Link rows: caption the order number, sub-items Link to Comment, image 0 bad, 1 warning, 2 not checked, 3
/// good. Order as integers; Link, Absolute URL and Type in locale order; Status by linkImageRank, then the
/// status texts in locale order, then the Order column ascending whatever the direction; Bytes as integers
/// ("-" and an unread value count -1); Content-Type and Comment ignoring case, empty texts after the others
/// in both directions. Bit 1 ascending; any other key 0.
int compareLinkRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);
/// image + 1 for the images 0 to 3, else 0.
int linkImageRank(int image);

/// Element count rows: Element in locale order; Used, Start and End as integers (0 when not read); Percent
/// times 100 in single precision ("-" counting -1), the difference truncated to an integer. Bit 1 ascending.
int compareTagCountRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);

/// Open-document rows: Name, Parser and Full Name in locale order; Results ignoring case, an empty text
/// counting "zzzzzz" ascending and "000000" descending, so documents without results sort last either way.
int compareOpenedRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key);

/// The entry's text against text, ignoring case (null entry or text: empty); the messages import keeps its
/// category list sorted by it.
int compareCategoryName(const StrStoreExW* entry, const char16_t* text);

/// Sorts list stably by compare and key. When the list is large and the key compares one column's texts in
/// locale order, each row's text of that column gets its collation key once instead of a comparison per
/// pair. A list still filling makes its remaining items first. Nothing without a list or a comparator.
void sortResultsList(ReportListView* list, ReportListView::Compare compare, std::int32_t key);

/// The row a new open-document row goes to in list, kept in the order of the interface setting OpenedFilesSortBy:
/// after every row that sorts before it or equal to it, as a stable sort of the list with it appended would
/// place it. count() without a setting; 0 without a list.
int openedListPlace(const ReportListView* list, const ReportListItem& item);

/// Sorts the main window's open-documents list by the interface setting OpenedFilesSortBy; with option 1 a
/// click on column first changes that key (sortKeyAfterClick). -1 with option 1 and no column, or without
/// the list; else 0.
int sortOpenedListColumn(int column, std::uint32_t options);

/// The hint of a results tab whose document has no result: 1 messages, 2 links, 3 structure; any other kind
/// the empty text. Static text.
const char16_t* getResultsHintText(int kind);
