// filetypes.cpp - file types of file names, the results lists' column sorting and the results hint texts.
//
// Each comparator is written once as a template over its locale comparison, so the same rules serve a
// comparison of two rows (QCollator::compare) and a sort of a large list (collation keys made once per row).
#include "document/filetypes.h"

#include "core/char16.h"
#include "core/strstoreexw.h"
#include "document/fileinfoclass.h"
#include "document/msginfoclass.h"
#include "editor/parserclass.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/pathreference.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

#include <cassert>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Lists of at least this many rows sort with collation keys.
constexpr int kSortKeyRowThreshold = 200;

FileTypeList* fileTypeList() {
    return prg && prg->runtimeState ? prg->runtimeState->fileTypes.get() : nullptr;
}

// ---- texts of rows ---------------------------------------------------------------------------------------------

/// The text of column (0: the caption) of a row; empty for a sub-item the row does not have. A row with
/// textsOnDemand is a message row (the message lists are the only ones that make their texts when shown): its
/// text is made from its message.
QString columnText(const ReportListItem& item, int column) {
    if (item.textsOnDemand)
        return item.data ? QString::fromStdU16String(fileinfoclass::messageColumnText(
                               *static_cast<const msginfoclass*>(item.data), column))
                         : QString();
    if (column == 0) return item.caption;
    const qsizetype sub = column - 1;
    return sub < item.subItems.size() ? item.subItems[sub] : QString();
}


/// Locale order of two texts: the empty one first when only one is empty.
int localeCompare(const QString& a, const QString& b, bool caseSensitive) {
    if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? -1 : 1;
    return localeCollator(caseSensitive).compare(a, b);
}

/// The locale comparison of one column of two rows, straight through the collator.
struct DirectLocale {
    int operator()(const ReportListItem& x, const ReportListItem& y, int column, bool caseSensitive) const {
        return localeCompare(columnText(x, column), columnText(y, column), caseSensitive);
    }
};

/// The locale comparison of the one column whose collation keys were made, the rows found by their place in
/// the list's item block (which does not move while the list sorts its row order).
struct KeyedLocale {
    const ReportListItem* first;
    const std::vector<QCollatorSortKey>* keys;
    int column;

    int operator()(const ReportListItem& x, const ReportListItem& y, int wanted, bool /*caseSensitive*/) const {
        assert(wanted == column && "collation keys were made for another column");
        (void)wanted;
        const QString& a = columnText(x, column);
        const QString& b = columnText(y, column);
        if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? -1 : 1;
        const auto ix = static_cast<std::size_t>(&x - first);
        const auto iy = static_cast<std::size_t>(&y - first);
        assert(ix < keys->size() && iy < keys->size() && "row outside the list");
        return (*keys)[ix].compare((*keys)[iy]);
    }
};

/// The locale comparison of a whole sort: both collators taken once, not looked up (with a QLocale made to see
/// whether the locale changed) for every comparison.
struct SortLocale {
    const QCollator* sensitive;
    const QCollator* insensitive;

    int operator()(const ReportListItem& x, const ReportListItem& y, int column, bool caseSensitive) const {
        QString spareA;
        QString spareB;
        const QString& a = textOf(x, column, spareA);
        const QString& b = textOf(y, column, spareB);
        if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? -1 : 1;
        return (caseSensitive ? sensitive : insensitive)->compare(a, b);
    }

private:
    /// The row's own text where it keeps one, else columnText's made into spare: a sort compares some
    /// n log n pairs, and a copy of a kept text costs two atomic count changes.
    static const QString& textOf(const ReportListItem& item, int column, QString& spare) {
        if (!item.textsOnDemand) {
            if (column == 0) return item.caption;
            if (column - 1 < item.subItems.size()) return item.subItems[column - 1];
        }
        spare = columnText(item, column);
        return spare;
    }
};

// ---- numbers of rows -------------------------------------------------------------------------------------------

/// A row text as a 32-bit integer ("C" rules, blanks around allowed); false when it is not one, value kept.
bool readInteger(const QString& text, std::int64_t& value) {
    // Row numbers are short runs of digits, read at every comparison of a sort: read those directly (nine digits
    // cannot overflow), anything else by the "C" rules.
    if (const qsizetype length = text.size(); length > 0 && length <= 9) {
        std::int64_t read = 0;
        bool digits = true;
        for (const QChar unit : text) {
            const char16_t code = unit.unicode();
            if (code < u'0' || code > u'9') {
                digits = false;
                break;
            }
            read = read * 10 + (code - u'0');
        }
        if (digits) {
            value = read;
            return true;
        }
    }
    bool ok = false;
    const int read = text.toInt(&ok, 10);
    if (ok) value = read;
    return ok;
}

/// The difference as an int, clamped so that two far-apart values cannot overflow.
int clampedDifference(std::int64_t difference) {
    if (difference > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (difference < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(difference);
}

/// Both texts as integers, a first, each starting at start; a text that does not convert stops the reading.
/// Ascending gives a - b, descending b - a.
template <class Read>
int compareNumbers(const QString& a, const QString& b, std::int64_t start, bool ascending, Read read) {
    std::int64_t va = start;
    std::int64_t vb = start;
    if (read(a, va)) read(b, vb);
    return clampedDifference(ascending ? va - vb : vb - va);
}

int compareIntegers(const QString& a, const QString& b, bool ascending) {
    return compareNumbers(a, b, 0, ascending, &readInteger);
}

/// The byte counts: "-" counts -1, as does a value not read.
bool readBytes(const QString& text, std::int64_t& value) {
    if (text == QLatin1String("-")) {
        value = -1;
        return true;
    }
    return readInteger(text, value);
}

/// The percent column: the number times 100 in single precision, "-" counting -1.
bool readPercent(const QString& text, float& value) {
    if (text == QLatin1String("-")) {
        value = -1.0f * 100.0f;
        return true;
    }
    bool ok = false;
    const float read = text.toFloat(&ok);
    if (!ok || !std::isfinite(read)) return false;
    value = read * 100.0f;
    return true;
}

int comparePercents(const QString& a, const QString& b, bool ascending) {
    float va = 0.0f;
    float vb = 0.0f;
    if (readPercent(a, va)) readPercent(b, vb);
    const float difference32 = ascending ? va - vb : vb - va;
    const double difference = std::trunc(static_cast<double>(difference32));
    if (std::isnan(difference)) return 0;  // two values that overflowed single precision alike
    if (difference >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (difference <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(difference);
}

// ---- the comparators' rules ------------------------------------------------------------------------------------

/// A message line text: empty counts 999999999 so that rows without a line sort last ascending.
bool readMessageLine(const QString& text, std::int64_t& value) {
    if (text.isEmpty()) {
        value = 999999999;
        return true;
    }
    return readInteger(text, value);
}

int messageLineOrder(const ReportListItem& a, const ReportListItem& b, std::int32_t key) {
    return compareNumbers(columnText(a, 1), columnText(b, 1), 0, (key & kSortAscending) != 0, &readMessageLine);
}

template <class Locale>
int messageOrder(const ReportListItem& a, const ReportListItem& b, std::int32_t key, const Locale& locale) {
    const bool ascending = (key & kSortAscending) != 0;
    if (key & kSortMessageType) {
        const int ra = messageTypeRank(columnText(a, 0));
        const int rb = messageTypeRank(columnText(b, 0));
        return ascending ? ra - rb : rb - ra;
    }
    if (key & kSortMessageLine) return messageLineOrder(a, b, key);
    if (key & kSortMessageText) {
        const int order = ascending ? locale(a, b, 2, false) : locale(b, a, 2, false);
        return order != 0 ? order : messageLineOrder(a, b, key);
    }
    return 0;
}

/// Content-Type and Comment: ignoring case, with empty texts after the others whatever the direction.
template <class Locale>
int emptyLastOrder(const ReportListItem& a, const ReportListItem& b, int column, bool ascending,
                   const Locale& locale) {
    const bool emptyA = columnText(a, column).isEmpty();
    const bool emptyB = columnText(b, column).isEmpty();
    if (emptyA != emptyB) return emptyA ? 1 : -1;
    return ascending ? locale(a, b, column, false) : locale(b, a, column, false);
}

template <class Locale>
int linkOrder(const ReportListItem& a, const ReportListItem& b, std::int32_t key, const Locale& locale) {
    const bool ascending = (key & kSortAscending) != 0;
    const ReportListItem& x = ascending ? a : b;
    const ReportListItem& y = ascending ? b : a;
    if (key & kSortLinkOrder) return compareIntegers(a.caption, b.caption, ascending);
    if (key & kSortLinkText) return locale(x, y, 1, true);
    if (key & kSortLinkAbsolute) return locale(x, y, 2, true);
    if (key & kSortLinkStatus) {
        if (a.imageIndex != b.imageIndex) return linkImageRank(x.imageIndex) - linkImageRank(y.imageIndex);
        const int order = locale(x, y, 3, true);
        return order != 0 ? order : compareIntegers(a.caption, b.caption, /*ascending=*/true);
    }
    if (key & kSortLinkType) return locale(x, y, 4, true);
    if (key & kSortLinkBytes) return compareNumbers(columnText(a, 5), columnText(b, 5), -1, ascending, &readBytes);
    if (key & kSortLinkContentType) return emptyLastOrder(a, b, 6, ascending, locale);
    if (key & kSortLinkComment) return emptyLastOrder(a, b, 7, ascending, locale);
    return 0;
}

template <class Locale>
int tagCountOrder(const ReportListItem& a, const ReportListItem& b, std::int32_t key, const Locale& locale) {
    const bool ascending = (key & kSortAscending) != 0;
    const ReportListItem& x = ascending ? a : b;
    const ReportListItem& y = ascending ? b : a;
    if (key & kSortTagElement) return locale(x, y, 0, true);
    if (key & kSortTagUsed) return compareIntegers(columnText(a, 1), columnText(b, 1), ascending);
    if (key & kSortTagStart) return compareIntegers(columnText(a, 2), columnText(b, 2), ascending);
    if (key & kSortTagEnd) return compareIntegers(columnText(a, 3), columnText(b, 3), ascending);
    if (key & kSortTagPercent) return comparePercents(columnText(a, 4), columnText(b, 4), ascending);
    return 0;
}

/// The column a key compares in locale order, and its case rule; column -1 when the key compares no text
/// (or not alone: the list then sorts through the comparator).
struct LocaleColumn {
    int column = -1;
    bool caseSensitive = true;
};

LocaleColumn localeColumnOf(ReportListView::Compare compare, std::int32_t key) {
    if (compare == &compareMessageRows) {
        if (!(key & (kSortMessageType | kSortMessageLine)) && (key & kSortMessageText)) return {2, false};
    } else if (compare == &compareLinkRows) {
        if (key & kSortLinkOrder) return {};
        if (key & kSortLinkText) return {1, true};
        if (key & kSortLinkAbsolute) return {2, true};
        if (key & kSortLinkStatus) return {3, true};
        if (key & kSortLinkType) return {4, true};
        if (key & kSortLinkBytes) return {};
        if (key & kSortLinkContentType) return {6, false};
        if (key & kSortLinkComment) return {7, false};
    } else if (compare == &compareTagCountRows) {
        if (key & kSortTagElement) return {0, true};
    }
    return {};
}

template <class Locale>
int keyedOrder(ReportListView::Compare compare, const ReportListItem& a, const ReportListItem& b,
               std::int32_t key, const Locale& locale) {
    if (compare == &compareMessageRows) return messageOrder(a, b, key, locale);
    if (compare == &compareLinkRows) return linkOrder(a, b, key, locale);
    return tagCountOrder(a, b, key, locale);
}

}  // namespace

// ---- file types ------------------------------------------------------------------------------------------------

namespace {

/// Whether item stands in the comma-separated list ignoring case, as StrStoreW::findInCommaList finds it: a
/// match starts at the list's start or after a comma and ends at a comma or the list's end, so only the starts
/// of the list's items need a look (an item with a comma in it can still match two items of the list).
bool isInCommaListNoCase(std::u16string_view item, std::u16string_view list) noexcept {
    if (item.empty()) return false;
    const char16_t first = char16ToLower(item[0]);
    for (std::size_t q = 0; q + item.size() <= list.size();) {
        const std::size_t end = q + item.size();
        if ((end == list.size() || list[end] == u',') && char16ToLower(list[q]) == first) {
            std::size_t k = 1;
            while (k < item.size() && char16ToLower(list[q + k]) == char16ToLower(item[k])) ++k;
            if (k == item.size()) return true;
        }
        q = list.find(u',', q);
        if (q == std::u16string_view::npos) break;
        ++q;
    }
    return false;
}

/// How a name's extension is found for its file type.
constexpr std::uint32_t kTypeExtensionFlags = kExtStopAtSeparator | kExtSkipLanguage;

/// The type of extension (not empty) by the file-type list; out as for fileTypeForFileName.
int fileTypeForExtension(std::u16string_view extension, parserclass** out) {
    FileTypeList* types = fileTypeList();
    if (!types) return kFileTypeAutomatic;
    for (parserclass* record : *types) {
        if (record->ParserFlags & parserclass::kHidden) continue;
        if (!isInCommaListNoCase(extension, record->FileExtensions.view())) continue;
        if (out) *out = record;
        if (record->FileType == kFileTypeTextFile && asciiEqualNoCase(extension, u"json")) return kFileTypeJson;
        return record->FileType;
    }
    return kFileTypeAutomatic;
}

}  // namespace

int fileTypeForFileName(const char16_t* name, parserclass** out, std::uint32_t options) {
    if (!name || !*name) return kFileTypeAutomatic;
    if (out) *out = nullptr;
    const std::uint32_t flags = kTypeExtensionFlags;
    if (options & kFileNameWebAddress) {
        // A web address is cut to its last segment first, which needs a copy.
        StrStoreW extension;
        getFileExtension(extension, name, flags | kExtUrlSegment);
        if (!extension.isEmpty()) return fileTypeForExtension(extension.view(), out);
    } else {
        // A file name is looked at in place: a folder of many files asks once for each.
        const std::u16string_view extension = fileExtensionView(char16View(name), flags);
        if (!extension.empty()) return fileTypeForExtension(extension, out);
    }
    if (!(options & kFileNameNoExtensionSetting)) return kFileTypeNoExtension;
    const prgconfigclass* config = prg ? prg->editorConfig : nullptr;
    if (!config || config->NoExtensionFileTypeID.isEmpty()) return -1;
    const parserclass* record = findFileType(fileTypeList(), 1, 0, config->NoExtensionFileTypeID.c_str());
    return record ? record->FileType : -1;
}

int FileTypeMemo::typeOf(const char16_t* name) {
    if (!name || !*name) return kFileTypeAutomatic;
    const std::u16string_view extension = fileExtensionView(char16View(name), kTypeExtensionFlags);
    if (extension.empty()) return kFileTypeNoExtension;
    for (const Kept& kept : kept_) {
        if (kept.extension == extension) return kept.type;
    }
    const int type = fileTypeForExtension(extension, nullptr);
    if (kept_.size() < kMaxKept) kept_.push_back({std::u16string(extension), type});
    return type;
}

// ---- sort keys and comparators ---------------------------------------------------------------------------------

const QCollator& localeCollator(bool caseSensitive) {
    struct Collators {
        QLocale locale;
        QCollator sensitive;
        QCollator insensitive;
        explicit Collators(const QLocale& l) : locale(l), sensitive(l), insensitive(l) {
            sensitive.setCaseSensitivity(Qt::CaseSensitive);
            insensitive.setCaseSensitivity(Qt::CaseInsensitive);
        }
    };
    static std::unique_ptr<Collators> collators;
    const QLocale current;
    if (!collators || collators->locale != current) collators = std::make_unique<Collators>(current);
    return caseSensitive ? collators->sensitive : collators->insensitive;
}

std::int32_t sortKeyAfterClick(std::int32_t key, int column, std::span<const std::int32_t> firstClickKeys) {
    if (column < 0 || static_cast<std::size_t>(column) >= firstClickKeys.size()) return key;
    const std::int32_t first = firstClickKeys[static_cast<std::size_t>(column)];
    const std::int32_t columnBit = first & ~kSortAscending;
    return (key & columnBit) ? key ^ kSortAscending : first;
}

int compareMessageRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    return messageOrder(a, b, static_cast<std::int32_t>(key), DirectLocale{});
}

int compareMessageLines(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    return messageLineOrder(a, b, static_cast<std::int32_t>(key));
}

int messageTypeRank(const QString& typeName) {
    static const char* const kNames[] = {"Error", "Warning", "Message", "Comment"};
    for (int i = 0; i < 4; ++i)
        if (typeName.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) return i + 1;
    return -1;
}

int compareLinkRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    return linkOrder(a, b, static_cast<std::int32_t>(key), DirectLocale{});
}

int linkImageRank(int image) { return image >= 0 && image <= 3 ? image + 1 : 0; }

int compareTagCountRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    return tagCountOrder(a, b, static_cast<std::int32_t>(key), DirectLocale{});
}

int compareOpenedRows(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    const bool ascending = (key & kSortAscending) != 0;
    const ReportListItem& x = ascending ? a : b;
    const ReportListItem& y = ascending ? b : a;
    if (key & kSortOpenedName) return localeCompare(x.caption, y.caption, true);
    if (key & kSortOpenedParser) return localeCompare(columnText(x, 1), columnText(y, 1), true);
    if (key & kSortOpenedFullName) return localeCompare(columnText(x, 3), columnText(y, 3), true);
    if (key & kSortOpenedResults) {
        // Documents without results go last in both directions.
        const QString none = ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
        const QString& rx = columnText(x, 2);
        const QString& ry = columnText(y, 2);
        return localeCompare(rx.isEmpty() ? none : rx, ry.isEmpty() ? none : ry, false);
    }
    return 0;
}

int compareCategoryName(const StrStoreExW* entry, const char16_t* text) {
    return char16CompareNoCase(entry ? entry->c_str() : u"", text ? text : u"");
}

void sortResultsList(ReportListView* list, ReportListView::Compare compare, std::int32_t key) {
    if (!list || !compare) return;
    // Every item of a fill still running is made first: the collation keys are made for the rows there are, and
    // rows made during the sort would move the items the comparison finds by place.
    list->finishFill();
    const LocaleColumn locale = localeColumnOf(compare, key);
    const QCollator& collator = localeCollator(locale.caseSensitive);
    // The "C" locale compares code units, cheaply; its collation keys would not fold case.
    if (compare != &compareMessageRows && compare != &compareLinkRows && compare != &compareTagCountRows) {
        list->customSort(compare, key);
        return;
    }
    if (locale.column < 0 || list->count() < kSortKeyRowThreshold || collator.locale().language() == QLocale::C) {
        // The collators stay put for the sort: nothing in it changes the locale.
        const SortLocale direct{&localeCollator(true), &localeCollator(false)};
        list->sortRows([&](int a, int b) { return keyedOrder(compare, list->item(a), list->item(b), key, direct) < 0; });
        return;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row)
        keys.push_back(collator.sortKey(columnText(list->item(row), locale.column)));
    const KeyedLocale keyed{&list->item(0), &keys, locale.column};
    list->sortRows([&](int a, int b) { return keyedOrder(compare, list->item(a), list->item(b), key, keyed) < 0; });
}

int openedListPlace(const ReportListView* list, const ReportListItem& item) {
    if (!list) return 0;
    const std::int32_t key = prg && prg->interfaceSettings ? prg->interfaceSettings->OpenedFilesSortBy
                                                           : kInitialOpenedSortKey;
    int low = 0, high = list->count();
    while (low < high) {  // the first row that sorts after item
        const int middle = low + (high - low) / 2;
        if (compareOpenedRows(list->item(middle), item, key) <= 0) low = middle + 1;
        else high = middle;
    }
    return low;
}

int sortOpenedListColumn(int column, std::uint32_t options) {
    if ((options & 1) && column < 0) return -1;
    MainWindowServices* window = mainWindowServices();
    ReportListView* list = window ? window->openedList() : nullptr;
    if (!list) return -1;
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    std::int32_t key = settings ? settings->OpenedFilesSortBy : kInitialOpenedSortKey;
    if (options & 1) {
        key = sortKeyAfterClick(key, column, kOpenedFirstClickKeys);
        if (settings) settings->OpenedFilesSortBy = key;
    }
    list->customSort(&compareOpenedRows, key);
    return 0;
}

// ---- hints -----------------------------------------------------------------------------------------------------

const char16_t* getResultsHintText(int kind) {
    switch (kind) {
    case 1: return u"You must first validate the document (F6 or click here) to see the messages.";
    case 2: return u"You must first validate the document (F6 or click here) to extract the links.";
    case 3: return u"You must first validate the document (F6 or click here) to see the structure.";
    default: return u"";
    }
}
