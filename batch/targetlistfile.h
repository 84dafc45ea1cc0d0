// targetlistfile.h - target-list files: the XML form (read and written), the older text form and the very old
// line form (read only), and the open and save commands with their dialogs and messages.
//
// A list file is outside input. Reading one only fills a list and its options: the report, functions and
// engine options files it names are kept as settings and never opened or run here. A read that fails leaves
// the list empty, never half-read. A list whose requests hold a user name or password is written with mode
// 0600 through the atomic save.
#pragma once

#include <cstdint>

#include "batch/batchwiztargetclass.h"

class ErrorStoreW;
class FileStoreW;
class batchwizclass2;

// Results of loadTargetList and readTargetListLines.
inline constexpr int kListLoaded = 0;
inline constexpr int kListReadFailed = -2;
inline constexpr int kListNoFormat = -3;
inline constexpr int kListTextEndedOutside = -4;   ///< before "</ZOLBATCHWIZARDTARGETLIST>", outside a block
inline constexpr int kListTextEndedInBlock = -5;
inline constexpr int kListTextBadRequest = -6;     ///< a "<FIEC>" block that could not be read
inline constexpr int kListVeryOldBadLine = -7;     ///< a non-empty line without ": "
inline constexpr int kListNodeFailed = -8;         ///< the XML does not parse or has no root element

// Results of readTargetListNodes.
inline constexpr int kNodesRead = 0;
inline constexpr int kNodesParseFailed = -1;
inline constexpr int kNodesNoRoot = -3;
/// Error identifier of a missing root element.
inline constexpr int kErrorNoListRoot = 2004120706;
/// Error identifier of a list file too large to read.
inline constexpr int kErrorListTooLarge = 2026121601;
/// The largest list file read, in bytes. 100,000 targets take about 10 MB in the XML form (twice that in UTF-16);
/// reading costs about four times the file's size in memory, so a damaged or hostile file of hundreds of MB is
/// refused before it is read.
inline constexpr std::int64_t kMaxTargetListBytes = 64 * 1024 * 1024;

/// The version the writer puts on the root element.
inline constexpr int kTargetListVersion = 8;

// Notices a read asks its caller to show (bits of readTargetListLines' notices).
inline constexpr std::uint32_t kNoticeVeryOldFormat = 0x1;
inline constexpr std::uint32_t kNoticeOldVersion = 0x2;
inline constexpr std::uint32_t kNoticeExcludeStringsChanged = 0x4;
inline constexpr std::uint32_t kNoticeCiStringsChanged = 0x8;
inline constexpr std::uint32_t kNoticeNewerVersion = 0x10;

/// Steps 2 to 7 of a load on lines already read: detects the format, fills list (emptied first) and options
/// (which should start as a fresh object with option word 0xFFFF), and sets *notices (may be null) to the
/// kNotice bits for the version read. Shows nothing. On failure list is left empty. errors may be null.
int readTargetListLines(BatchTargetList& list, FileStoreW& lines, TargetListView* view, batchwizclass2& options,
                        std::uint32_t* notices, ErrorStoreW* errors);

/// Reads the XML form: kNodesRead, kNodesParseFailed (the parser's error copied into errors) or kNodesNoRoot
/// (error kErrorNoListRoot). *version receives the root's "version" (-1 when missing).
int readTargetListNodes(BatchTargetList& list, FileStoreW& lines, TargetListView* view, int* version,
                        batchwizclass2& options, ErrorStoreW* errors);

/// Loads a list file: the file is read (kListReadFailed, list unchanged, when it cannot be, or without reading it
/// when it is larger than kMaxTargetListBytes: error kErrorListTooLarge), then
/// readTargetListLines; its notices are shown as task dialogs. On success the list is marked saved and the
/// current list options replaced by what was read.
int loadTargetList(BatchTargetList& list, const StrStoreW& fileName, TargetListView* view, ErrorStoreW* errors);

/// Writes list in the XML form to fileName: 0, or -2 when writing failed (the old file is left as it was).
/// Success marks the list saved.
int saveTargetListNodes(BatchTargetList& list, const StrStoreW& fileName);

// Flags of openTargetList and saveTargetList.
inline constexpr std::uint8_t kListFileAskWhenNoName = 0x1;
inline constexpr std::uint8_t kListFileAsk = 0x2;
inline constexpr std::uint8_t kListFileNodeFormat = 0x4;   ///< saveTargetList

/// Opens a list file, with the open dialog under kListFileAsk: 1 when nothing was loaded by the user's choice
/// or because the file does not exist (a message says so), else loadTargetList's result. A failed load shows
/// the error, empties the list and the name. fileName is in and out.
int openTargetList(BatchTargetList& list, StrStoreW& fileName, TargetListView* view, std::uint8_t flags);

/// Saves the list, with the save dialog under kListFileAsk (and the overwrite question): 1 when the user
/// cancelled, -1 without a name, else saveTargetListNodes' result. fileName is in and out.
int saveTargetList(BatchTargetList& list, StrStoreW& fileName, std::uint8_t flags);
