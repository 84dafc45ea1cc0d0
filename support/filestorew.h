// filestorew.h - a text held as lines, read from and written to files in any of the system's encodings.
//
// The store owns its lines (each a StrStoreW without its line break, never null) and carries the state of the
// file it was read from or will be written to: name, code page, byte-order-mark choice, the decoded text of
// the whole file (until it is split into the lines), an error holder and a character cursor over the lines,
// which the XML reader walks.
//
// Positions: line numbers of the cursor and of getLine are 1-based; columns are 1-based UTF-16 indexes into
// the line (a column below 1 counts as 1). Lines may hold zero characters: reading keeps every unit of the
// file and writing writes every unit of a line.
//
// Files: names are UTF-16 here and UTF-8 on disk; error numbers are errno values. Saving replaces a file
// through a temporary copy (platform/base/savefile.h), so a save that fails leaves the old file whole.
// Files are opened with the C library's streams.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/errorstorew.h"
#include "core/intstorew.h"
#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class FileStoreW : public PointerArrayManagerT<StrStoreW> {
public:
    /// Result of the readers on failure.
    static constexpr int kLoadFailed = -1000000000;
    /// Results of the writers.
    static constexpr int kSaveOpenFailed = -1;
    static constexpr int kSaveWriteFailed = -2;

    /// Entries of numbers.
    static constexpr std::uint32_t kDecodedLength = 0;  ///< decoded length of the last file read
    static constexpr std::uint32_t kLastLineNumber = 1; ///< 1-based number of the line last fetched by getLine
    static constexpr std::uint32_t kLastLineOpen = 2;   ///< 1: the next addText continues the last line
    /// 1: the last file read held bytes that could not be decoded (invalid UTF-8, an odd last byte of UTF-16)
    /// and became U+FFFD, so saving would not write the file back as it was; else 0.
    static constexpr std::uint32_t kDecodedWithReplacements = 3;

    /// Flags of addText.
    static constexpr std::uint32_t kAddLeaveOpen = 0x01;
    static constexpr std::uint32_t kAddUnescapeBasic = 0x02;    ///< "&amp;", "&lt;", "&gt;" in every piece
    static constexpr std::uint32_t kAddOpenUnlessLF = 0x04;     ///< leave open unless the text ends with LF
    static constexpr std::uint32_t kAddDecodeEntities = 0x08;   ///< every character reference; drops 0x02
    static constexpr std::uint32_t kAddJoinWithSpace = 0x10;
    static constexpr std::uint32_t kAddCloseOpenLine = 0x20;

    /// Flags of joinLines.
    static constexpr std::uint32_t kJoinCRLF = 0x02;
    static constexpr std::uint32_t kJoinReturnText = 0x04;
    static constexpr std::uint32_t kJoinAppend = 0x08;

    /// Flags of loadFileEx; only the first three and kLoadAnsiAsUtf8 reach loadWholeFile.
    static constexpr int kLoadFoldCRCRLF = 0x01;   ///< every CR CR LF becomes one CR
    static constexpr int kLoadNoUnicodeTest = 0x02;
    static constexpr int kLoadSniffCharset = 0x04; ///< run detectCharset when no code page is given
    static constexpr int kLoadRetryOpen = 0x08;    ///< up to 5 tries, 200 ms apart
    static constexpr int kLoadAnsiAsUtf8 = 0x10;

    /// Flags of writeFileEx, writeFile, saveToFile and saveToFileOnce.
    static constexpr int kSaveUtf16LE = 0x01;
    static constexpr int kSaveAnsi = 0x02;
    static constexpr int kSaveAppend = 0x04;        ///< append; never writes a byte-order mark
    static constexpr int kSaveUtf8 = 0x08;
    static constexpr int kSaveUtf16BE = 0x10;
    static constexpr int kSaveAnsiAsUtf8 = 0x20;
    static constexpr int kSaveAnsiAsUtf16 = 0x40;
    static constexpr int kSaveDeleteLines = 0x80;   ///< delete every line after writing
    static constexpr int kSaveNoBom = 0x100;
    static constexpr int kSaveAnsiAsUtf8NoBom = 0x200;

    /// Error identifiers recorded in errors. The texts are given with the operations.
    static constexpr int kErrorCannotOpen = 2006040600;
    static constexpr int kErrorNullFile = 9805261;
    static constexpr int kErrorSeekEnd = 2006040601;
    static constexpr int kErrorTell = 2006040602;
    static constexpr int kErrorSeekStart = 2006040603;
    static constexpr int kErrorRead = 2006040604;
    static constexpr int kErrorNoBuffer = 2006040605;
    static constexpr int kErrorUnsupportedCodePage = 2012072400;
    static constexpr int kErrorCannotOpenForWriting = 2011072604;
    /// A write, flush, sync, close or rename failed: "cannot write \"<name>\": <strerror text>" ("the file" in
    /// place of the quoted name when writeFileEx is called directly).
    static constexpr int kErrorWriteFailed = 2011072605;
    /// A save asked for a code page the converters refuse: "cannot save \"<name>\" in unsupported codepage
    /// <number>"; the file is not opened.
    static constexpr int kErrorSaveUnsupportedCodePage = 2011072606;

    const char16_t* currentLine = nullptr;  ///< text of the line last fetched by getLine; not owned
    std::unique_ptr<ErrorStoreW> errors;    ///< created on the first error, without kKeepFirstError
    IntStoreW numbers;                      ///< the entries kDecodedLength to kDecodedWithReplacements
    StrStoreW fileName;                     ///< the file last read
    StrStoreExW text;                       ///< the decoded text of the file read, until split into the lines
    StrStoreExW scratch;                    ///< work buffer of addText with kAddUnescapeBasic
    SpecificLocationW cursor;               ///< line and column 1-based, -1 unset; the extent stays -1
    std::int32_t codePage = 0;              ///< 0 (ANSI), 1200, 1201, 65001 or any other code page
    std::int32_t sniffMode = 0;             ///< mode handed to detectCharset; 1 always looks for a meta charset
    std::uint32_t firstBreakKind = 0;       ///< break after the first line read: 0 none, 1 CR, 2 LF, 3 CR LF
    /// Write a byte-order mark for UTF-8 and UTF-16. A read in one of those pages sets it to whether the file
    /// held a mark; a read in another page leaves it.
    std::uint8_t writeBom = 1;

    /// No lines, numbers (-1, -1, 0, 0), cursor unset, code page 0, writeBom 1.
    FileStoreW();
    ~FileStoreW();
    FileStoreW(const FileStoreW&) = delete;
    /// Nothing on self-assignment; else clear, copies of the lines (appendLinesOf), then the error holder,
    /// file name, numbers, code page, scratch buffer, writeBom, decoded text and first break kind. The
    /// cursor and sniff mode are not copied.
    FileStoreW& operator=(const FileStoreW& source);

    /// Empties file name and decoded text, deletes the lines and the error holder; numbers (-1, -1, 0, 0),
    /// cursor (-1, 1, -1), sniff mode 0, code page 0, writeBom 1, first break kind 0, currentLine null. The
    /// scratch buffer stays.
    void clear();
    /// addText of a copy of every line of source with flags 0, so the first continues an open last line.
    /// source may be this store.
    void appendLinesOf(const FileStoreW& source);

    // ---- adding and removing ----
    /// Splits text at its line breaks (LF, CR, CR LF and LF CR are one break each) and appends the pieces as
    /// lines, under the kAdd... flags. Takes ownership of text and nulls the caller's pointer; null counts as
    /// the empty text, which adds one empty line. A break at the very end adds no empty line. When the last
    /// line is open, the first piece continues it (a store without lines gets it as a new line). Returns 0.
    int addText(StrStoreW*& text, std::uint32_t flags);
    /// addText of a new copy of text (zero units included), which the store owns from then on. Returns 0.
    int addTextCopy(std::u16string_view text, std::uint32_t flags);
    /// Deletes line index and moves the later ones down; false when there is no such line.
    bool removeLine(std::uint32_t index);
    /// Removes every line equal (length and units) to an earlier non-empty line; empty lines stay. Returns
    /// the number removed. Linear time: kept lines are remembered in a hash set.
    int removeDuplicateLines();
    /// StrStoreW::replaceAll on every line; the total number of replacements.
    int replaceAll(const char16_t* find, const char16_t* replacement);
    /// StrStoreW::trim(0) on every line.
    void trimLines();
    /// Sorts by code units (sortAscending, sortDescending) or ignoring case; equal lines in no set order.
    void sortAscending();
    void sortDescending();
    void sortAscendingNoCase();
    void sortDescendingNoCase();

    // ---- reading lines ----
    /// The text of line index (0-based), or null. On success numbers[kLastLineNumber] and the cursor line
    /// become index + 1, the cursor column -1 and currentLine the text; out (may be null) receives the cursor.
    const char16_t* getLine(std::uint32_t index, SpecificLocationW* out = nullptr);
    /// The number of lines, an open last line not counted.
    std::uint32_t getLineCount() const noexcept;
    /// out = the lines separated by LF (kJoinCRLF: CR LF), nothing after the last; kJoinAppend appends to
    /// out. Returns out's text with kJoinReturnText, else null.
    const char16_t* joinLines(StrStoreW& out, std::uint32_t flags) const;
    /// True when a line has the same length and units as text (null: false); searched from the last line.
    bool hasLine(const char16_t* text) const noexcept;
    /// True when a line holds a character other than tab, LF, FF, CR and space.
    bool hasNonBlankLine() const noexcept;

    // ---- sniffers ----
    /// The style-sheet test of the document-kind guess: the answer of the first line that decides.
    bool looksLikeStyleSheet() const noexcept;
    /// Flag of lineDecidesStyleSheet: decide by an at-rule at the start only, without scanning the line.
    static constexpr std::uint32_t kStyleRuleAtStart = 0x01;
    /// The per-line test: a line starting with "function" (after white space, any case) decides false; else a
    /// "<" decides false, a "{", "/*" or an "@" followed by one of charset, font-face, import, media,
    /// namespace, page or phonetic-alphabet (any case) decides true. decided is false when the line leaves
    /// the question open; the result then is false.
    static bool lineDecidesStyleSheet(const char16_t* line, bool& decided, std::uint32_t flags) noexcept;
    /// True when a line contains "<!doctype" or "<html", ignoring case.
    bool looksLikeHtml() const noexcept;
    /// Looking at lines in order: one starting (after white space) with "function", any case, gives true; one
    /// holding "<" or "{" gives false; others are passed over.
    bool startsWithScriptFunction() const noexcept;
    /// True when the first line that is not blank starts, after white space, with "<?xml" (case-sensitive).
    bool startsWithXmlDeclaration() const noexcept;

    // ---- the cursor (the XML reader's input) ----
    /// The cursor character; 0 when the cursor line does not exist or the column is past the line's end.
    char16_t charAtCursor() const noexcept;
    /// The cursor character inside its line (at most the terminating zero); null without a cursor line.
    const char16_t* textAtCursor() const noexcept;
    /// Sets the line when it is at least 1 and the column when it is at least 1.
    void setCursor(std::int32_t line, std::int32_t column) noexcept;
    /// When p points into the cursor line (its terminating zero included), puts the cursor column on it.
    void setCursorToPointer(const char16_t* p) noexcept;
    /// True when the cursor line lies beyond the last line (an unset line too), or is the last line and the
    /// cursor is on its terminating zero.
    bool atEnd() const noexcept;
    /// Puts the cursor on the next character that is not white space (isSpaceChar), across lines, and
    /// returns 0; returns 1 with the cursor unchanged when the text ends first.
    int skipWhiteSpace() noexcept;
    /// Flags of matchAtCursor.
    static constexpr std::uint32_t kMatchSkipSpace = 0x01;  ///< first skip white space on the cursor line
    static constexpr std::uint32_t kMatchMovePast = 0x02;   ///< on a match, put the cursor after it
    /// True when text (null: false) starts at the cursor character and that is not the line's end.
    bool matchAtCursor(const char16_t* text, std::uint32_t flags) noexcept;
    /// Flag of the searches on the cursor line; without it they do nothing.
    static constexpr std::uint32_t kOnCursorLine = 0x01;
    /// True when ch occurs on the cursor line after the cursor character.
    bool charLaterOnLine(char16_t ch, std::uint32_t flags) const noexcept;
    /// True when text (null: false) occurs on the cursor line after the cursor character.
    bool stringLaterOnLine(const char16_t* text, std::uint32_t flags) const noexcept;
    /// Flag of peekNextChar: skip white space.
    static constexpr std::uint32_t kPeekSkipSpace = 0x01;
    /// The character after the cursor character on its line (kPeekSkipSpace: the first one that is not white
    /// space); 0 when there is none or the cursor is on the line's end.
    char16_t peekNextChar(std::uint32_t flags) const noexcept;
    /// out (may be null) is cleared; finds ch after the cursor character on the cursor line, sets out to the
    /// characters from the cursor up to ch and puts the cursor on ch. Returns 1, or 0 when ch is not on the
    /// line or kOnCursorLine is missing.
    int readToCharOnLine(StrStoreExW* out, char16_t ch, std::uint32_t flags);
    /// out is cleared; finds text on the cursor line from the character after the cursor, sets out to the
    /// characters from the cursor up to the match and puts the cursor after the match. False (out empty)
    /// when the text is not on the line or kOnCursorLine is missing.
    bool readToStringOnLine(StrStoreExW& out, const char16_t* text, std::uint32_t flags);
    /// Flags of readToChar and readToString beside kOnCursorLine (required): kAddUnescapeBasic and
    /// kAddDecodeEntities are passed to addText.
    /// Reads from the cursor across lines up to the next ch: out (may be null, then only the cursor moves) is
    /// cleared, lines without ch are added closed, the part before ch is added open (nothing when ch starts
    /// its line) and the cursor is put on ch. Returns 1 when found; kReadRanOut when the lines run out, with
    /// the cursor at the end of the last line; 0 without kOnCursorLine.
    int readToChar(FileStoreW* out, char16_t ch, std::uint32_t flags);
    /// As readToChar for a text, with the cursor put after the match. Returns 1 when found, kReadNullOut,
    /// kReadNullText, 0 without kOnCursorLine, or kReadRanOut.
    int readToString(FileStoreW* out, const char16_t* text, std::uint32_t flags);
    static constexpr int kReadNullOut = -1;
    static constexpr int kReadNullText = -2;
    static constexpr int kReadRanOut = -3;
    /// Token modes of readToken.
    static constexpr int kTokenPlainName = 0;  ///< letters, digits and "-"
    static constexpr int kTokenXmlName = 1;    ///< XML NameChar
    /// out = the next token after white space (across lines): a quoted run without its quotes (lines of an
    /// unclosed run joined by one space), one of "/", "<", "=", ">", or a name of the mode. The cursor goes
    /// after the token; out stays empty when the lines run out. quoted (may be null) tells whether the token was
    /// a quoted run.
    void readToken(StrStoreW& out, int mode, bool* quoted = nullptr);

    // ---- reading files (filestorew_read.cpp) ----
    /// Replaces the lines by those of text, cut at CR, LF and CR LF (LF CR is two breaks here); sets
    /// firstBreakKind. An empty text gives no lines; a break at the end adds no empty line. The text is
    /// handed over to the lines: it is given back from its end as they are made, so a file is never held
    /// twice, and is empty afterwards (numbers[kDecodedLength] keeps its length). When memory runs out
    /// part-way the store is cleared and EOutOfMemoryError raised.
    void splitTextIntoLines();

    // ---- writing files (filestorew_write.cpp) ----
    /// Writes every line, each followed by lineBreak (null: CR LF), to an open file. codePage < 0 takes the
    /// store's (ANSI when that is negative too); bom -1 takes writeBom, else a mark is written when bom is
    /// not 0 and the page is UTF-8 or UTF-16 and kSaveAppend is not set. Lines are written whole, zero
    /// characters included. Returns 0, or kSaveWriteFailed with an error recorded when a write fails or the
    /// code page is refused (nothing is written then). kSaveDeleteLines deletes the lines afterwards. Raises
    /// Exception "FileStoreW::writeFileEx(): line is NULL" for a null line and EOutOfMemoryError when a work
    /// buffer cannot be had.
    int writeFileEx(std::FILE* file, int codePage, int bom, const char16_t* lineBreak, int flags);
    /// writeFileEx with code page and mark chosen by the save flags (see the kSave... constants).
    int writeFile(std::FILE* file, const char16_t* lineBreak, int flags);
    /// The errno value of the last failed writeFileEx, writeFile or save (saveToFile, saveToFileOnce,
    /// saveUtf8TextToFile; EILSEQ: a character the page cannot hold or a refused code page; 0 for a target that
    /// is not a regular file); 0 when the last one succeeded. Callers that name the reason in their own words
    /// (a full disk) read it here instead of parsing the recorded error text.
    int lastWriteError() const noexcept { return lastWriteError_; }
    /// After a failed save (saveToFile, saveToFileOnce, saveUtf8TextToFile) that wrote the file in place and could
    /// not write its old bytes back: the safety copy that holds them (SaveFile::keptSafetyCopy); else empty.
    const std::u16string& lastKeptSafetyCopy() const noexcept { return lastKeptSafetyCopy_; }
    /// Saves to name: appends with kSaveAppend, else replaces the file through a temporary copy (or writes it
    /// in place, keeping owner, group and hard links; see SaveFile). An open that may pass on a retry
    /// (SaveFile::mayPassOnRetry) is tried up to 5 times, 200 ms apart; a lasting refusal fails at once.
    /// Returns 0; kSaveOpenFailed with error 2011072604 recorded ("... not a regular file ..." for a pipe,
    /// a device or a socket); or kSaveWriteFailed with an error recorded, the file left as it was.
    int saveToFile(const StrStoreW& name, int codePage, int bom, const char16_t* lineBreak, int flags);
    /// As saveToFile with one try and the code page and mark chosen by writeFile's flags; an open failure
    /// records nothing. Returns 0, kSaveOpenFailed or kSaveWriteFailed.
    int saveToFileOnce(const StrStoreW& name, const char16_t* lineBreak, int flags);
    /// Saves a UTF-8 text given whole (not the store's lines) as saveToFile does, with the same tries, errors
    /// and results: every CR LF, CR or LF becomes lineBreak (empty keeps the breaks). In UTF-8 a well-formed
    /// text goes to the file as it is (its breaks converted on the way, in one pass, only when they differ);
    /// any other page, and ill-formed UTF-8, is decoded and encoded in pieces of about a megabyte, so no
    /// whole-text copy is made. codePage and bom as for writeFileEx.
    int saveUtf8TextToFile(const StrStoreW& name, int codePage, int bom, std::string_view text,
                           std::u16string_view lineBreak);

    /// Test seam: the pause between tries to open a file (200 ms).
    static void setOpenRetryPause(std::chrono::milliseconds pause) noexcept;
    static std::chrono::milliseconds openRetryPause() noexcept;

    /// Records an error in the holder (created when missing); the text is stored as written.
    void recordError(int id, const char16_t* text);

private:
    StrStoreW* lastLine() const noexcept { return inarray ? (*this)[inarray - 1] : nullptr; }
    StrStoreW* cursorLine() const noexcept;
    std::uint32_t cursorIndex() const noexcept;
    void pushLine(std::unique_ptr<StrStoreW> line);
    void deleteLines();
    void resolveSaveFormat(int flags, int& codePage, int& bom) const;
    int resolveCodePage(int codePage) const noexcept;
    int writeLines(std::FILE* file, int codePage, int bom, const char16_t* lineBreak, int flags,
                   const char16_t* nameForErrors);
    int saveThroughFile(const StrStoreW& name, int codePage, int bom, const char16_t* lineBreak, int flags,
                        int tries, bool recordOpenError);
    /// The open, tries, commit and errors of saveThroughFile around write (the stream and the resolved page),
    /// which returns 0 or kSaveWriteFailed with its error recorded.
    int saveThroughWriter(const StrStoreW& name, int codePage, int flags, int tries, bool recordOpenError,
                          const std::function<int(std::FILE* file, int page)>& write);
    int writeUtf8Text(std::FILE* file, int page, int bom, std::string_view text, std::u16string_view lineBreak,
                      const char16_t* nameForErrors);

    int lastWriteError_ = 0;
    std::u16string lastKeptSafetyCopy_;
};

// ---- reading files and detecting their encoding (filestorew_read.cpp) ----

/// Reads a whole file into store. name in double quotes at both ends is read without them. mode is the
/// stream mode ("rb"). codePage -1 detects: byte-order mark, then (kLoadSniffCharset) the declared charset,
/// then the Unicode test (unless kLoadNoUnicodeTest), then ANSI (kLoadAnsiAsUtf8: UTF-8); any other code
/// page is used unless a mark says otherwise. Returns 1, or FileStoreW::kLoadFailed with the error in the
/// store's holder (none for a null name): on an open failure the lines are not touched, otherwise the store
/// is left cleared. Only regular files are read, and the open never waits: a pipe, a device or a socket
/// fails at once with error 2006040600 "... not a regular file ...". The store's file name is set to name
/// once the file was opened.
int loadFileEx(FileStoreW& store, const char16_t* name, const char16_t* mode, int codePage, int flags);
/// Reads from an open file: clears the store (its sniff mode kept), loadWholeFile, then the lines. With close
/// the file is closed and *file nulled. Returns 1 or FileStoreW::kLoadFailed.
int loadFileFromStream(FileStoreW& store, std::FILE** file, bool close, int codePage, int flags);
/// Reads and decodes the whole file into the store's text; sets code page, the decoded length and
/// kDecodedWithReplacements, and for UTF-8 and UTF-16 writeBom to whether the file began with a mark. The file is read to its end, whatever size it reports (files of /proc report
/// 0), up to 2 GiB; a larger one fails with error 2006040605 naming the limit. The file's buffer is freed
/// before this returns, so the peak is the buffer and the text together. Every byte is decoded: a zero byte
/// or unit is kept as a zero character, and bytes that cannot be decoded (invalid UTF-8, an odd last byte of
/// UTF-16) become U+FFFD. Returns 1 or FileStoreW::kLoadFailed.
int loadWholeFile(FileStoreW& store, std::FILE* file, int codePage, int flags);

/// What loadWholeFileChoosingPage asks once a file is read: the code page to decode it with, as the codePage of
/// loadWholeFile (-1 detects). bytes holds the size bytes of the file (size may be 0) and two zero bytes.
using FilePageChooser = std::function<int(const char* bytes, std::int64_t size)>;
/// loadWholeFile in the code page that choose gives for the bytes read (a mark still decides, as there): the
/// file is read once, so its encoding is found in the very bytes that are decoded, and a file rewritten
/// meanwhile is never decoded in the encoding of another of its versions. choose is called once, unless the
/// read fails; an empty file reads as loadWholeFile reads it, whatever choose gives. What choose throws passes.
int loadWholeFileChoosingPage(FileStoreW& store, std::FILE* file, const FilePageChooser& choose, int flags);

/// Kinds of detectCharset.
inline constexpr int kCharsetKindUtf8Bom = 1;
inline constexpr int kCharsetKindUtf16BEBom = 2;
inline constexpr int kCharsetKindUtf16LEBom = 4;
inline constexpr int kCharsetKindNoBom = 8;
/// Flag of detectCharset: the buffer is UTF-16 without a mark; only the byte order is decided.
inline constexpr int kCharsetUtf16NoBom = 0x01;
/// Modes of detectCharset.
inline constexpr int kSniffDefault = 0;
inline constexpr int kSniffHtml = 1;  ///< always look for a meta charset

/// Finds the encoding of a byte buffer: a byte-order mark, else (kCharsetUtf16NoBom) the byte order, else
/// the charset of an XML declaration, of a style sheet's "@charset", or of an HTML meta element. The text
/// tests read the buffer up to its first zero byte, which the caller must provide; length only counts for
/// kCharsetUtf16NoBom. kind (may be null) receives a kCharsetKind... value or 0. Returns true with codePage
/// set, else false and codePage unchanged.
bool detectCharset(const char* buffer, unsigned length, int& codePage, int mode, int* kind, int flags);
/// Where a text declares its charset: the name's first byte and its length in bytes, and how it is declared.
struct CharsetDeclaration {
    std::size_t at = 0;
    std::size_t length = 0;
    int kind = 0;  ///< a kDeclaredIn... value
};
/// Kinds of CharsetDeclaration.
inline constexpr int kDeclaredInXml = 1;         ///< the encoding of an XML declaration
inline constexpr int kDeclaredInStyleSheet = 2;  ///< a style sheet's "@charset"
inline constexpr int kDeclaredInMeta = 3;        ///< an HTML meta element's "charset=" (either form)
/// The charset name that detectCharset reads after any byte-order mark in a zero-terminated buffer, by the same
/// rules (mode as there), whether or not it names a code page the program knows. False when the buffer is null
/// or declares no name (an empty one included); out is then unchanged.
bool findCharsetDeclaration(const char* buffer, int mode, CharsetDeclaration& out);
/// The code page detectCharset finds in a zero-terminated buffer, or -1.
int detectCharsetOfBuffer(const char* buffer, int mode);
/// The same as detectCharsetOfBuffer.
int detectCharsetOfBufferOrNone(const char* buffer, int mode);
/// detectCharset on the first 1,024 bytes of the file. kind (may be null) is set to 0 first. Returns the
/// code page, or -1 when name is null or empty, the file cannot be opened or nothing is found.
int detectFileEncoding(const char16_t* name, int mode, int* kind, int flags);
/// detectCharset on the first 1,024 of size bytes, as detectFileEncoding runs it on a file's start (no zero
/// byte needs to follow them). kind (may be null) is set to 0 first. Returns the code page, or -1 when bytes
/// is null or nothing is found.
int detectBytesEncoding(const char* bytes, std::size_t size, int mode, int* kind, int flags);
/// The charset name findCharsetDeclaration finds in the first 1,024 of size bytes (the bytes detectBytesEncoding
/// looks at), known or not, as bytes; empty when bytes is null or declares none. A byte-order mark is not looked at.
std::string declaredCharsetOfBytes(const char* bytes, std::size_t size, int mode);
/// True when the bytes are all well-formed UTF-8 and hold at least one character beyond ASCII: how a document
/// with neither a byte-order mark nor a declared charset is told to be UTF-8 rather than in the ANSI page.
/// False for null bytes.
bool isUtf8WithNonAscii(const char* bytes, std::size_t size) noexcept;
/// kind = the detectCharset kind of a mark for the code page: 4 for 1200, 2 for 1201, 1 for 65001, else 0.
/// Returns kind.
int codePageToEncodingIndex(int codePage, int& kind) noexcept;

// ---- document kinds and file sizes ----

/// Document kinds of the guesses below.
inline constexpr int kDocKindHtml = 1;
inline constexpr int kDocKindOther = 7;
inline constexpr int kDocKindNoExtension = 10;

/// The default HTML extensions, comma-separated.
const char16_t* defaultHtmlExtensions() noexcept;
/// kDocKindNoExtension for an empty (or null) extension, kDocKindHtml when it is in the default HTML
/// extensions (ignoring case), else kDocKindOther.
int docKindFromExtension(const char16_t* extension);
/// The same, under the name the batch engine and the web code use.
inline int docKindFromContentTypeText(const char16_t* text) { return docKindFromExtension(text); }
/// kDocKindHtml when contentType starts with "text/html" ignoring case, else kDocKindOther.
int docKindFromContentType(const char16_t* contentType) noexcept;
/// The size of the file (64 bits). False, and size 0, when name is null or the file does not exist.
bool getFileSize(const char16_t* name, std::uint64_t& size);
