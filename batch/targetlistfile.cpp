// targetlistfile.cpp - target-list files: reading the three forms, writing the XML form, and the open and save
// commands; also the node form of one target.
#include "batch/targetlistfile.h"

#include "batch/tbatchwizardform.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "platform/base/codepage.h"
#include "platform/base/savefile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwizclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"
#include "support/pathreference.h"

#include <QFileDialog>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Moves batch target lists between files and memory. Opening runs from openTargetList through
// loadTargetList, which loads the lines, to readTargetListLines, which picks the reader for the
// form found and hands the targets to the caller's list only on success. Saving runs from
// saveTargetList to saveTargetListNodes. A target read from XML keeps its element as storedNode,
// and a save updates that node in place, so attributes this code does not know survive the round
// trip.
constexpr std::u16string_view kTextHead = u"<ZOLBATCHWIZARDTARGETLIST>";
constexpr std::u16string_view kTextEnd = u"</ZOLBATCHWIZARDTARGETLIST>";
constexpr const char16_t* kRootName = u"zolbatchwizardtargetlist";
constexpr const char16_t* kDefaultValue = u"(default)";

// ---- numbers as the C library's leading-number conversions read them ----

std::size_t skipBlanks(std::u16string_view text) {
    // Blank means a space or one of the characters from tab to carriage return (0x09 to 0x0D), the
    // white space of the C locale.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    return i;
}

/// The leading decimal number (white space, a sign, digits); 0 when there is none. Held within 64 bits so
/// that a huge value cannot overflow.
std::int64_t leadingNumber(std::u16string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    // Only one sign is taken, so "--5" meets no digit after it and reads as 0.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i) {
        // Capping at each digit keeps value * 10 far inside 64 bits. Once the cap of 2^40 is
        // reached, later digits leave it there: "99999999999999" reads as 1099511627776.
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), std::int64_t{1} << 40);
    }
    return negative ? -value : value;
}

std::int32_t leadingInt(std::u16string_view text) {
    // Out-of-range text saturates instead of wrapping: "3000000000" becomes 2147483647 and
    // "-3000000000" becomes -2147483648.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(leadingNumber(text), INT32_MIN, INT32_MAX));
}

/// An unsigned option word: out-of-range values wrap as the C library's unsigned conversion does.
std::uint32_t leadingFlags(std::u16string_view text) {
    // The casts keep the low 32 bits: "-1" becomes 0xFFFFFFFF and "4294967297" becomes 1. A number
    // held at the 2^40 cap has none of those bits set and becomes 0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(leadingNumber(text)));
}

/// The leading floating-point number; 0 when there is none or it is not finite.
double leadingDouble(std::u16string_view text) {
    text.remove_prefix(skipBlanks(text));
    std::string ascii;
    // from_chars works on char, so the text is narrowed first. The copy ends at the first
    // non-ASCII character or after 64 characters, whichever comes first.
    for (const char16_t c : text.substr(0, std::min<std::size_t>(text.size(), 64))) {
        if (c > 0x7F) break;
        ascii.push_back(static_cast<char>(c));
    }
    const char* first = ascii.c_str();
    // from_chars accepts a leading minus but not a leading plus, so the plus is stepped over here.
    if (!ascii.empty() && ascii[0] == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, ascii.c_str() + ascii.size(), value);
    (void)end;
    // "1e999" is reported as an error, while "inf" and "nan" parse without one and are caught by
    // isfinite. Text behind the number is ignored: "2.5 days" gives 2.5.
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

// ---- attributes ----

/// Sets or removes an attribute; scratch (may be null) is a buffer the caller keeps over several calls.
void putAttribute(KXNodeClassW& node, const char16_t* name, const char16_t* value, StrStoreW* scratch = nullptr) {
    if (!value) {
        // A missing attribute ends the work at the peek, so a packed tag is not unpacked just to
        // remove nothing.
        if (node.peekAttribute(name, nullptr) == KXNodeClassW::kPeekMissing) return;
        // Repeated until removeAttribute finds no more, so a tag that carries the name twice loses
        // both.
        while (node.removeAttribute(name)) {
        }
        return;
    }
    // A value that reads as it is stays as it was read: saving an unchanged list sets nothing, and a tag read
    // packed stays packed.
    StrStoreW own;
    StrStoreW& current = scratch ? *scratch : own;
    if (node.peekAttribute(name, &current) == KXNodeClassW::kPeekValue &&
        current.view() == std::u16string_view(value)) {
        return;
    }
    node.setAttributeValue(name, value, KXNodeClassW::kAttrAddMissing);
}

/// Copies source into the node added at target's place, keeping target's place in its parent.
void copyIntoChild(KXNodeClassW& target, const KXNodeClassW& source) {
    // Parent and index say where target sits, not what it holds, so they are set aside before the
    // assignment and put back after it.
    KXNodeClassW* const owner = target.parent;
    const std::int32_t at = target.index;
    target = source;
    target.parent = owner;
    target.index = at;
}

/// A pool entry for a follow-links value read from a file; null for "(default)".
const StrStoreW* poolEntry(RequestStringList& pool, std::u16string_view value) {
    // Null is also what updateNode turns into an absent attribute, so a "(default)" read from a
    // file is not written back as text.
    if (value == kDefaultValue) return nullptr;
    // A null from find counts as a pool that could not take the text. The readers do not catch the
    // exception, so it ends the whole load.
    const StrStoreW* entry = pool.find(value);
    if (!entry) throw EOutOfMemoryError(u"readTargetList(): the string pool cannot grow");
    return entry;
}

/// A fresh target of a list being read, its companion attached to the view.
std::unique_ptr<BatchWizTargetClass> newListedTarget(TargetListView* view) {
    auto target = std::make_unique<BatchWizTargetClass>(nullptr);
    target->companion().listView = view;
    return target;
}

// Tells whether a target's web request holds a user name or a password. One such target is enough
// for saveTargetListNodes to take the private way of writing.
bool credentialsIn(const BatchTargetList& list) {
    for (BatchWizTargetClass* target : list) {
        const fileinfoextraclass* request = target->request.get();
        if (request && request->credentials &&
            (!request->credentials->username.isEmpty() || !request->credentials->password.isEmpty())) {
            return true;
        }
    }
    return false;
}

// ---- the older text form ----

struct TextRead {
    BatchTargetList& list;
    FileStoreW& lines;
    TargetListView* view;
    batchwizclass2& options;
    // Stays -1 when the file has no VERSION= line, and readTargetListLines then raises neither the
    // old-version nor the newer-version notice.
    int version = -1;
    std::vector<std::unique_ptr<BatchWizTargetClass>> targets{};  ///< read, in file order, for insertTargets
};

// Walks the lines after head as a small state machine: outside a block only VERSION=, an opening
// tag or the end tag counts, inside one only that block's own keys and closing tag. Other lines
// are skipped. A target joins read.targets only at its </TARGET>, so an unfinished one is freed
// with the local pointer. Only the list's end tag gives kListLoaded.
int readTextForm(TextRead& read, std::uint32_t head) {
    enum class Block { None, Options, Target };
    Block block = Block::None;
    std::unique_ptr<BatchWizTargetClass> target;
    const std::uint32_t count = read.lines.inarray;
    std::uint32_t i = head + 1;
    while (i < count) {
        const StrStoreW* line = read.lines[i];
        // A null line reads as empty text, which matches no key and is skipped.
        const std::u16string_view text = line ? line->view() : std::u16string_view();
        const auto value = [&](std::u16string_view key) { return text.substr(key.size()); };
        // setString takes a null-terminated pointer, which a view into the middle of a line does
        // not promise, so the value is copied.
        const auto valueText = [&](std::u16string_view key) { return std::u16string(value(key)); };
        // i moves on before the line is handled, so neither a continue nor an unknown line can
        // stall the loop, and a <FIEC> block finds i at its first inner line.
        ++i;
        if (block == Block::None) {
            if (text.starts_with(u"VERSION=")) {
                // A version already read is kept, so a later VERSION= line does not replace it.
                if (read.version == -1) read.version = leadingInt(value(u"VERSION="));
            } else if (text.starts_with(u"<OPTIONS>")) {
                block = Block::Options;
            } else if (text.starts_with(u"<TARGET>")) {
                block = Block::Target;
                target = newListedTarget(read.view);
            } else if (text.starts_with(kTextEnd)) {
                // Lines behind the end tag are not looked at.
                return kListLoaded;
            }
        } else if (block == Block::Options) {
            // index is the number by which batchwizclass2::setString knows the string, so it must
            // follow that method and not the order of the rows.
            static constexpr struct {
                std::u16string_view key;
                std::uint32_t index;
            } kKeys[] = {{u"HTMLREPORTFILENAME=", 1}, {u"HTMLREPORTCSSFILENAME=", 2},
                         {u"HTMLREPORTFOOTERFILENAME=", 4}, {u"EXCLUDEBEGINSTRINGS=", 3}, {u"CIBEGINSTRINGS=", 5}};
            if (text.starts_with(u"</OPTIONS>")) {
                block = Block::None;
                continue;
            }
            // Each key ends at its "=", so none is the beginning of another: the order of the
            // tests does not matter and the first match may stop the search.
            for (const auto& k : kKeys) {
                if (text.starts_with(k.key)) {
                    read.options.setString(k.index, valueText(k.key).c_str());
                    break;
                }
            }
        } else {
            // target is set whenever block is Target: <TARGET> makes it, and </TARGET> moves it
            // out in the same step that closes the block.
            BatchWizTargetClass& t = *target;
            if (text.starts_with(u"</TARGET>")) {
                read.targets.push_back(std::move(target));
                block = Block::None;
            } else if (text.starts_with(u"FLAGS=")) {
                t.flags = leadingFlags(value(u"FLAGS="));
            } else if (text.starts_with(u"TARGET=")) {
                t.setString(valueText(u"TARGET=").c_str(), BatchWizTargetClass::kStringText);
            } else if (text.starts_with(u"ERRORS=")) {
                t.errors = leadingInt(value(u"ERRORS="));
            } else if (text.starts_with(u"WARNINGS=")) {
                t.warnings = leadingInt(value(u"WARNINGS="));
            } else if (text.starts_with(u"FLLIMITTO=")) {
                t.setString(valueText(u"FLLIMITTO=").c_str(), BatchWizTargetClass::kStringLimitTo);
            } else if (text.starts_with(u"FLEXTENSIONS=")) {
                t.followExtensions = poolEntry(followExtensionStrings(), value(u"FLEXTENSIONS="));
            } else if (text.starts_with(u"FLEXTNOFOLLOW=")) {
                t.noFollowExtensions = poolEntry(noFollowExtensionStrings(), value(u"FLEXTNOFOLLOW="));
            } else if (text.starts_with(u"FLMIMETYPES=")) {
                t.mimeTypes = poolEntry(followMimeTypeStrings(), value(u"FLMIMETYPES="));
            } else if (text.starts_with(u"FLDEPTHLIMIT=")) {
                t.setValue(nullptr, leadingInt(value(u"FLDEPTHLIMIT=")), BatchWizTargetClass::kValueDepthLimit);
            } else if (text.starts_with(u"<FIEC>")) {
                std::uint32_t next = i;
                // Reading starts at the line after the tag, and next receives the place to go on
                // from. i takes it over only once the request is good.
                auto request = readFIEC(read.lines, i, &next);
                // One unreadable request ends the whole read, and the targets gathered so far do
                // not reach the caller's list.
                if (!request) return kListTextBadRequest;
                t.request = std::move(request);
                i = next;
            }
        }
    }
    // The lines ran out before the list's end tag; the two codes tell whether a block was still
    // open at that point.
    return block == Block::None ? kListTextEndedOutside : kListTextEndedInBlock;
}

// ---- the very old line form ----

int readVeryOldForm(BatchTargetList& list, FileStoreW& lines) {
    static constexpr struct {
        std::u16string_view prefix;
        std::uint16_t type;
    } kPrefixes[] = {{u"File: ", BatchWizTargetClass::kCreateFile},
                     {u"Dir : ", BatchWizTargetClass::kCreateFolder},
                     {u"URL : ", BatchWizTargetClass::kCreateUrl}};
    // Made in file order and added at once: the first of equal targets stays, the others are dropped unsaid.
    std::vector<std::unique_ptr<BatchWizTargetClass>> made;
    for (std::uint32_t i = 0; i < lines.inarray; ++i) {
        const StrStoreW* line = lines[i];
        const std::u16string_view text = line ? line->view() : std::u16string_view();
        if (text.empty()) continue;
        const auto colon = text.find(u": ");
        // A non-empty line without ": " fails the whole form, and the targets made so far are
        // freed with the vector. A line that has it but starts with no known prefix is only passed
        // over.
        if (colon == std::u16string_view::npos) return kListVeryOldBadLine;
        for (const auto& p : kPrefixes) {
            // In each prefix ": " begins at index 4, so for a match colon + 2 is 6, right behind
            // the prefix: "Dir : /tmp/a" gives "/tmp/a".
            if (text.size() >= 6 && asciiEqualNoCase(text.substr(0, 6), p.prefix)) {
                made.push_back(BatchWizTargetClass::createTarget(
                    nullptr, std::u16string(text.substr(colon + 2)).c_str(), nullptr, p.type));
                break;
            }
        }
    }
    addMadeTargetsToList(&list, std::move(made), kAddNoResort);
    return kListLoaded;
}

/// Which form the lines hold: 1 XML, 2 the older text form (head line index in *head), 3 the very old form,
/// 0 none.
int detectForm(FileStoreW& lines, std::uint32_t* head) {
    if (lines.startsWithXmlDeclaration()) return 1;
    // The first line that is recognised decides the form, and whatever stands before it is passed
    // over. *head is written only for the older text form, so callers start it at 0.
    for (std::uint32_t i = 0; i < lines.inarray; ++i) {
        const StrStoreW* line = lines[i];
        if (!line) continue;
        const std::u16string_view text = line->view();
        // The head tag must match in case, whereas the prefixes of the very old form are compared
        // without regard to case.
        if (text.starts_with(kTextHead)) {
            *head = i;
            return 2;
        }
        if (text.size() >= 6) {
            const std::u16string_view prefix = text.substr(0, 6);
            if (asciiEqualNoCase(prefix, u"File: ") || asciiEqualNoCase(prefix, u"URL : ") ||
                asciiEqualNoCase(prefix, u"Dir : ")) {
                return 3;
            }
        }
    }
    return 0;
}

/// Moves every target of from to the end of to, in order; from is left empty.
void moveTargets(BatchTargetList& from, BatchTargetList& to) {
    to.reserveExactly(to.inarray + from.inarray);
    for (std::uint32_t i = 0; i < from.inarray; ++i) to.push(from[i]);
    // With owns at 0, deleteAllItems empties from without deleting the targets, which now belong
    // to to. Leaving it at 1 here would free them under the new list. Afterwards from owns its
    // items again.
    from.owns = 0;
    from.deleteAllItems();
    from.owns = 1;
}

// ---- dialogs ----

void showNotice(const char16_t* text, const char16_t* caption, const char16_t* instruction, KXTDInfo* info) {
    showTaskDialog(nullptr, text, caption, kMbIconInformation, instruction, info);
}

void showError(StrStoreW text, const char16_t* caption, const char16_t* instruction) {
    showTaskDialogText(nullptr, std::move(text), caption, kMbIconError, instruction, nullptr);
}

// Shows one dialog for each notice bit, in a fixed order, so one list may raise several in a row:
// a version 3 list with both kinds of strings shows three. loadTargetList calls this once before
// the read, for the very old form, and once after it for the other bits.
void showNotices(std::uint32_t notices) {
    if (notices & kNoticeVeryOldFormat) {
        KXTDInfo info;
        info.setFooterWarning(u"If the target list is saved, then it will automatically be saved in the current format "
                              u"and may not be readable by older versions of the Ruzoz Adurod.",
                              0);
        showNotice(u"This target list appears to be in an old Ruzoz Adurod target list format. Zolvane will attempt "
                   u"to load the target list using the old format.",
                   u"Zolvane: Old Format", u"Old file format detected.", &info);
    }
    if (notices & kNoticeOldVersion) {
        showNotice(u"An old format Ruzoz Adurod target list was loaded.\n\nIf you save the target list, then the old "
                   u"format will be automatically updated to a new format. If this is done, then you may have "
                   u"problems loading the target list into an older version of the Ruzoz Adurod, so you may want "
                   u"to make a backup of the target list in the old format before saving it.",
                   u"Zolvane: Old Format Target List", u"Read this before you save this target list!", nullptr);
    }
    // The shared tail of the two option notices. Their texts stop at the quoted option name, so
    // this begins with a space and goes on with the sentence.
    static constexpr const char16_t* kEnding =
        u" option in the Target List Options tab and change the strings accordingly (usually by adding an asterisk "
        u"to the end of each string).\n\nSee the documentation for the Target List Options tab for more "
        u"information about how this option works.";
    if (notices & kNoticeExcludeStringsChanged) {
        StrStoreW text(u"This Ruzoz Adurod target list uses the option to exclude certain targets based on starting "
                       u"strings. The way this option works has changed. It now supports wildcards. Please see the "
                       u"\"do not process targets matching these strings\"");
        text.append(kEnding);
        showNotice(text.c_str(), u"Zolvane: Important Option Change", u"An important change has been made.",
                   nullptr);
    }
    if (notices & kNoticeCiStringsChanged) {
        StrStoreW text(u"This Ruzoz Adurod target list uses the option to use case insensitive compares on certain "
                       u"targets based on starting strings. The way this option works has changed. It now supports "
                       u"wildcards. Please visit the \"targets matching these strings are case insensitive\"");
        text.append(kEnding);
        showNotice(text.c_str(), u"Zolvane: Important Option Change", u"An important change has been made.",
                   nullptr);
    }
    if (notices & kNoticeNewerVersion) {
        showNotice(u"A newer format Ruzoz Adurod target list was loaded.\n\nIf you save the target list, then the "
                   u"format will be automatically downgraded to an old format. If this is done, then you may have "
                   u"problems loading the target list into a newer version of the Ruzoz Adurod and/or you may lose "
                   u"information. You may also have problems using this target list in this older version. "
                   u"Therefore you may want to make a backup of the target list in the newer format before saving "
                   u"it.",
                   u"Zolvane: New Format Target List", u"Read this before you save this target list!", nullptr);
    }
}

const char16_t* const kListFilter = u"ZOL Ruzoz Adurod Target List (*.lst)|*.lst|All Files (*.*)|*.*";

/// Runs the open or save dialog started at start (a file, or a folder ending in "/"); the chosen name, or empty
/// when the user cancelled.
StrStoreW askListFileName(bool save, const StrStoreW& start) {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!save) dialog.setWindowTitle(toQString(u"Select Target List to Open"));
    setFileDialogFilter(&dialog, kListFilter, 1);
    setFileDialogPath(&dialog, start.c_str(), 0);
    // Starts empty and stays so after a cancel; both commands take an empty name as the end of the
    // command.
    StrStoreW chosen(u"");
    if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) != QDialog::Accepted) return chosen;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty()) chosen.setString(fromQString(files.first()).c_str());
    return chosen;
}

/// Where a dialog starts: the name given, else the last folder a list was opened from.
StrStoreW dialogStart(const StrStoreW& fileName) {
    // With no settings to ask, the empty name itself is returned.
    if (!fileName.isEmpty() || !prg || !prg->batchSettings) return fileName;
    StrStoreW start(prg->batchSettings->lastOpenDirectory);
    // The slash marks the start as a folder for askListFileName: "/home/lists" becomes
    // "/home/lists/". An empty folder stays empty, as a lone slash would mean the root.
    if (!start.isEmpty() && !start.view().ends_with(u'/')) start.append(u"/");
    return start;
}

// Uses the overload that reports through an error code instead of throwing, so a name that cannot
// be examined counts as no regular file. Symbolic links are followed.
bool isRegularFile(const StrStoreW& name) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::path(utf16ToUtf8(name.view())), ignored);
}

/// Writes the printed tree through the atomic save with mode 0600 before any byte is written. 0 or -2.
int savePrivately(const FileStoreW& printed, const StrStoreW& fileName) {
    SaveFile file;
    if (file.open(utf16ToUtf8(fileName.view()), /*append=*/false) != 0) return -2;
    if (::fchmod(fileno(file.stream()), 0600) != 0) return -2;
    FileStoreW& lines = const_cast<FileStoreW&>(printed);
    if (lines.writeFileEx(file.stream(), kCodePageUtf8, /*bom=*/0, u"\r\n", 0) < 0) return -2;
    // The new contents take the file's name only at the commit, so each earlier return of -2 comes
    // before that step.
    return file.commit() == 0 ? 0 : -2;
}

}  // namespace

// ---- one target's node ---------------------------------------------------------------------------------------------

std::int32_t BatchWizTargetClass::loadFromNode(const KXNodeClassW& element) {
    // Works on a copy, for a caller that keeps its element. readTargetListNodes gives its elements
    // away through loadFromOwnedNode instead and spares the copying.
    auto stored = std::make_unique<KXNodeClassW>();
    *stored = element;
    return loadFromOwnedNode(std::move(stored));
}

std::int32_t BatchWizTargetClass::loadFromOwnedNode(std::unique_ptr<KXNodeClassW> element) {
    batchwiztargetextraclass& own = companion();
    // Parent and index still describe the tree the element came from, which may be gone soon; the
    // stored node has to stand alone.
    element->parent = nullptr;
    element->index = -1;
    removeBlankTextChildren(*element);
    // Must come before readStoredNode, which takes its element from extra->storedNode and does not
    // test it for null.
    own.storedNode = std::move(element);
    return readStoredNode();
}

// Fills the target's fields from storedNode, which must be set. An attribute without a value to
// read leaves its field as it was, and a number that cannot be read becomes 0. The request comes
// last, so when kNodeBadRequest is returned the attributes have already been applied.
std::int32_t BatchWizTargetClass::readStoredNode() {
    const KXNodeClassW& element = *extra->storedNode;
    // Peeking leaves a tag read from a file packed: an unchanged target is written back from its record.
    StrStoreW found;
    // The calls share found, so a returned pointer shows its value only until the next call. Each
    // value is therefore used up inside its own if.
    const auto value = [&](const char16_t* name) -> const StrStoreW* {
        return element.peekAttribute(name, &found) == KXNodeClassW::kPeekValue ? &found : nullptr;
    };
    if (const StrStoreW* v = value(u"errors")) errors = leadingInt(v->view());
    if (const StrStoreW* v = value(u"warnings")) warnings = leadingInt(v->view());
    if (const StrStoreW* v = value(u"flags")) flags = leadingFlags(v->view());
    if (const StrStoreW* v = value(u"target")) setString(v->c_str(), kStringText);
    if (const StrStoreW* v = value(u"dayslimit")) daysLimit = leadingDouble(v->view());
    if (const StrStoreW* v = value(u"fllimitto")) setString(v->c_str(), kStringLimitTo);
    if (const StrStoreW* v = value(u"flextensions")) followExtensions = poolEntry(followExtensionStrings(), v->view());
    if (const StrStoreW* v = value(u"flextnofollow")) {
        noFollowExtensions = poolEntry(noFollowExtensionStrings(), v->view());
    }
    if (const StrStoreW* v = value(u"flmimetypes")) mimeTypes = poolEntry(followMimeTypeStrings(), v->view());
    if (const StrStoreW* v = value(u"fldepthlimit")) setValue(nullptr, leadingInt(v->view()), kValueDepthLimit);
    if (const KXNodeClassW* fiec = element.findChild(u"fiec", 1)) {
        // Loaded into a local first, so that a failure leaves request holding what it held before.
        auto read = fileinfoextraclass::LoadFromNode(fiec);
        if (!read) return kNodeBadRequest;
        request = std::move(read);
    }
    return kNodeRead;
}

void BatchWizTargetClass::saveToNode(KXNodeClassW& parentElement) const {
    KXNodeClassW* node = parentElement.addChild(u"target", 0);
    if (!node) throw Exception(u"BatchWizTargetClass::saveToNode(): node is NULL");
    // Starting from the stored node carries over attributes and children that updateNode does not
    // write. A target without one starts from the bare new child.
    if (extra && extra->storedNode) copyIntoChild(*node, *extra->storedNode);
    updateNode(*node);
}

// Brings node into line with the target. Each value handled here is either put or removed, so
// nothing stale remains from an earlier read or save. The error and warning counts are not among
// them: a stored node keeps those as they were read.
void BatchWizTargetClass::updateNode(KXNodeClassW& node) const {
    if (request) {
        // The same stored node is updated at each save, so a fiec element already there has to be
        // reused and not joined by a second one.
        KXNodeClassW* fiec = node.addChild(u"fiec", KXNodeClassW::kAddExisting);
        request->SaveToNode(*fiec);
    } else {
        // A request given up since the read must not live on in the stored node and return at the
        // next load.
        node.removeChildren(u"fiec");
    }
    StrStoreW scratch;   // one buffer for reading back every attribute
    const auto put = [&](const char16_t* name, const char16_t* value) { putAttribute(node, name, value, &scratch); };
    // The temporary string lives until the end of the statement, which is as long as put needs the
    // pointer.
    put(u"flags", decimalText(flags.load()).c_str());
    put(u"target", text.c_str());
    if (daysLimit == 0) {
        put(u"dayslimit", nullptr);
    } else {
        char buffer[32];
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as "0.3". to_chars
        // does not depend on the locale and writes no terminator, so the length is taken from end.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, daysLimit,
                                                std::chars_format::general, 15);
        const std::u16string days = error == std::errc() ? utf8ToUtf16(std::string_view(buffer, end - buffer)) : u"0";
        put(u"dayslimit", days.c_str());
    }
    // A null pointer and an empty string both become null here, and putAttribute then removes the
    // attribute.
    const auto pooled = [](const StrStoreW* s) { return s && !s->isEmpty() ? s->c_str() : nullptr; };
    put(u"fllimitto", pooled(limitTo));
    put(u"flextensions", pooled(followExtensions));
    put(u"flextnofollow", pooled(noFollowExtensions));
    put(u"flmimetypes", pooled(mimeTypes));
    // Only -1 is written as no attribute; a limit of 0 is written as "0".
    put(u"fldepthlimit", depthLimit == -1 ? nullptr : decimalText(depthLimit).c_str());
}

// ---- reading -----------------------------------------------------------------------------------------------------

int readTargetListNodes(BatchTargetList& list, FileStoreW& lines, TargetListView* view, int* version,
                        batchwizclass2& options, ErrorStoreW* errors) {
    KXNodeClassW document;
    const int parsed = document.loadNodeTree(lines, KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren);
    // Two results count as a parsed document; with any other the tree is not looked at.
    if (parsed != KXNodeClassW::kLoadAtEnd && parsed != KXNodeClassW::kLoadRead) {
        if (errors) {
            // The parser's own error says more, so the general text is used only when the parser
            // recorded none.
            if (document.errors && document.errors->hasError) *errors = *document.errors;
            else errors->setError(kErrorNoListRoot, u"the target list is not well-formed XML");
        }
        return kNodesParseFailed;
    }
    KXNodeClassW* root = document.findChild(kRootName, 1);
    if (!root) {
        if (errors) errors->setError(kErrorNoListRoot, u"can't find \"%s\" tag", kRootName);
        return kNodesNoRoot;
    }
    // A root without a version attribute gives 0, which lies below the range from 1 to 7 that
    // raises the old-version notice.
    if (version) *version = root->getAttributeInt(u"version", 0);
    if (const KXNodeClassW* optionsNode = root->findChild(u"options", 1)) options.loadFromNode(*optionsNode);
    std::vector<std::unique_ptr<BatchWizTargetClass>> targets;
    targets.reserve(root->childCount());
    for (std::uint32_t i = 0; i < root->childCount(); ++i) {
        KXNodeClassW* child = root->child(i);
        if (!child || !child->isTag) continue;
        if (child->tagNameView() != u"target") continue;   // read packed: the entries stay unbuilt
        auto target = newListedTarget(view);
        // The tree goes when the read ends: the target takes its element over instead of a copy of it.
        std::unique_ptr<KXNodeClassW> element(child);
        // element owns the child from here on. Its place in the tree is emptied at once, as the
        // tree would otherwise delete the same node again when document goes.
        root->children->setPointer(nullptr, i, /*grow=*/false, PointerArrayBase::kKeepDense);
        target->loadFromOwnedNode(std::move(element));   // a request that cannot be read is left out
        // The target joins even when its request could not be read, with the attributes it did
        // get. The older text form gives up the whole read in that case.
        targets.push_back(std::move(target));
    }
    // A list edited by hand may hold its targets in any order: they are sorted once, not moved into place one
    // by one.
    insertTargets(list, std::move(targets));
    return kNodesRead;
}

int readTargetListLines(BatchTargetList& list, FileStoreW& lines, TargetListView* view, batchwizclass2& options,
                        std::uint32_t* notices, ErrorStoreW* errors) {
    // Cleared before anything can fail, so that a failed read reports no notices.
    if (notices) *notices = 0;
    // The caller's list is emptied before the form is even known, so after a failure it is empty
    // and not as it was.
    clearTargetList(&list, view);
    // Read into a list of our own: a read that fails part-way leaves nothing behind in the caller's list.
    BatchTargetList read;
    int version = -1;
    std::uint32_t head = 0;
    int result = kListLoaded;
    std::uint32_t found = 0;
    switch (detectForm(lines, &head)) {
    case 1:
        // Parse failure and missing root both become this one code; what went wrong is told
        // through errors.
        if (readTargetListNodes(read, lines, view, &version, options, errors) < 0) result = kListNodeFailed;
        break;
    case 2: {
        TextRead text{read, lines, view, options};
        result = readTextForm(text, head);
        version = text.version;
        // Runs whatever the result was. After a failure the targets stay in read and go with it at
        // the return below.
        insertTargets(read, std::move(text.targets));
        break;
    }
    case 3:
        // This form carries no version, so version stays -1 and no other notice is added to this
        // one.
        found |= kNoticeVeryOldFormat;
        result = readVeryOldForm(read, lines);
        break;
    default:
        result = kListNoFormat;
        break;
    }
    if (result != kListLoaded) return result;
    if (version >= 1 && version <= 7) {
        found |= kNoticeOldVersion;
        // The strings changed their meaning with version 7: a version 6 list that uses exclude
        // strings raises two notices, a version 7 list only the old-version one.
        if (version < 7 && !options.excludeStrings.isEmpty()) found |= kNoticeExcludeStringsChanged;
        if (version < 7 && !options.ciStrings.isEmpty()) found |= kNoticeCiStringsChanged;
    } else if (version > kTargetListVersion) {
        found |= kNoticeNewerVersion;
    }
    // The caller's list receives targets only here, after each step that can return a failure
    // code.
    moveTargets(read, list);
    if (notices) *notices = found;
    return kListLoaded;
}

int loadTargetList(BatchTargetList& list, const StrStoreW& fileName, TargetListView* view, ErrorStoreW* errors) {
    // Earlier errors are wiped while the caller's flags are kept.
    if (errors) *errors = ErrorStoreW(errors->flags);
    struct stat info {};
    // The size is checked before any reading. A name that stat cannot examine, or that is no
    // regular file, passes this test and is left to loadFileEx.
    if (::stat(utf16ToUtf8(fileName.view()).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size > kMaxTargetListBytes) {
        if (errors) {
            constexpr std::int64_t kMegabyte = 1024 * 1024;
            // Rounds up to whole megabytes: a file one byte over 5 MB is shown as 6 MB.
            const std::u16string size = utf8ToUtf16(std::to_string((info.st_size + kMegabyte - 1) / kMegabyte));
            errors->setError(kErrorListTooLarge, u"the file is %s MB; target lists larger than %d MB are not read",
                             size.c_str(), static_cast<int>(kMaxTargetListBytes / kMegabyte));
        }
        return kListReadFailed;
    }
    FileStoreW lines;
    // A byte-order mark, a declared charset (the XML form names UTF-8) or the Unicode test decides.
    if (loadFileEx(lines, fileName.c_str(), u"rb", -1, FileStoreW::kLoadSniffCharset) != 1) {
        if (errors && lines.errors) *errors = *lines.errors;
        return kListReadFailed;
    }
    // The options are read into a fresh object that becomes current only after success, so a
    // failed load leaves the current ones in place.
    auto options = std::make_unique<batchwizclass2>();
    std::uint32_t notices = 0;
    // The very old form's notice comes before the read, as it says what the read will attempt.
    std::uint32_t head = 0;
    // The form is detected here just for the notice; readTargetListLines detects it again for
    // itself.
    if (detectForm(lines, &head) == 3) showNotices(kNoticeVeryOldFormat);
    const int result = readTargetListLines(list, lines, view, *options, &notices, errors);
    if (result != kListLoaded) return result;
    // The very old form's bit is set again by the read, and its notice was already shown above.
    showNotices(notices & ~kNoticeVeryOldFormat);
    list.clean = 1;
    setCurrentListOptions(std::move(options));
    return kListLoaded;
}

// ---- writing -----------------------------------------------------------------------------------------------------

int saveTargetListNodes(BatchTargetList& list, const StrStoreW& fileName) {
    KXNodeClassW document;
    KXNodeClassW* root = document.addChild(kRootName, 0);
    putAttribute(*root, u"version", decimalText(kTargetListVersion).c_str());
    // The window's list is written with what its option pages show now.
    if (BatchWizardForm && &list == TBatchWizardForm::targetList())
        BatchWizardForm->UpdateTargetListOptions(TBatchWizardForm::kListOptionsRead);
    // Fetched only after the window has brought the options up to date; the other order could save
    // older values.
    if (const batchwizclass2* options = currentListOptions()) {
        if (options->saveToNode(*root) < 0) return -2;
    }
    // Each target's stored node is updated in place and lent to the root for the printing, so that a list of
    // 100,000 targets is written without a second tree of copies. The guard takes them back on every path.
    if (!root->children) root->children = std::make_unique<PointerArrayManagerT<KXNodeClassW>>();
    PointerArrayManagerT<KXNodeClassW>& children = *root->children;
    // own is the count of children the root had before the first loan. With one options child and
    // three targets own is 1: places 1 to 3 are set to null and the count returns to 1, so the
    // root later deletes only what belongs to it.
    struct Lent {
        PointerArrayManagerT<KXNodeClassW>& children;
        const std::uint32_t own;
        ~Lent() {
            for (std::uint32_t i = own; i < children.inarray; ++i) {
                children.setPointer(nullptr, i, /*grow=*/false, PointerArrayBase::kKeepDense);
            }
            children.inarray = own;
        }
    } lent{children, children.inarray};
    std::vector<std::unique_ptr<KXNodeClassW>> fresh;   // nodes of targets that were never read from a file
    // Room for all the loans is taken in one step, so the pushes below need not grow the array.
    children.reserveExactly(children.inarray + list.inarray);
    for (BatchWizTargetClass* target : list) {
        KXNodeClassW* node = target->extra ? target->extra->storedNode.get() : nullptr;
        if (!node) {
            // The new node is not kept in its target, so a target that was never read from a file
            // gets another one at each save.
            fresh.push_back(std::make_unique<KXNodeClassW>());
            node = fresh.back().get();
            node->setAttribute(u"target", nullptr);
        }
        // The stored node is changed even when the writing fails later; the next save brings it up
        // to date again.
        target->updateNode(*node);
        children.push(node);
    }
    FileStoreW printed;
    KXNodeClassW::KXNodeprintNodeTreeArgs args;
    args.target = &printed;
    args.declaration = std::make_unique<StrStoreW>(xmlPrologText(2));
    args.flags = KXNodeClassW::KXNodeprintNodeTreeArgs::kGivenDeclaration;
    // Printing has to happen while the nodes are on loan. Everything after it works from the
    // printed lines.
    root->printNodeTree(args);
    int result;
    if (credentialsIn(list)) {
        // User names and passwords are only scrambled in the file: no one else may read it.
        result = savePrivately(printed, fileName);
    } else {
        // A negative result is turned into -2, so both branches report failure with the same
        // value.
        result = printed.saveToFile(fileName, kCodePageUtf8, /*bom=*/0, u"\r\n", 0) < 0 ? -2 : 0;
    }
    // After a failed save the clean mark stays as it was, so unsaved changes are not taken for
    // saved ones.
    if (result == 0) list.clean = 1;
    return result;
}

// ---- commands ----------------------------------------------------------------------------------------------------

int openTargetList(BatchTargetList& list, StrStoreW& fileName, TargetListView* view, std::uint8_t flags) {
    // An empty name turns the ask-when-no-name bit into a plain request to ask, so one branch
    // below serves both.
    if ((flags & kListFileAskWhenNoName) && fileName.isEmpty()) flags |= kListFileAsk;
    // Works on a copy, so that a cancelled dialog returns 1 with fileName and the list untouched.
    StrStoreW name(fileName);
    if (flags & kListFileAsk) {
        name = askListFileName(/*save=*/false, dialogStart(fileName));
        if (name.isEmpty()) return 1;
    }
    // Reached with an empty name only when no dialog was asked for: there is nothing to open.
    if (name.isEmpty()) return 1;
    addDefaultExtension(name, name.c_str(), u"lst", 0);
    // Tested before loadTargetList, which empties the list: a mistyped name keeps the present list
    // and its file name.
    if (!isRegularFile(name)) {
        StrStoreW text(u"Cannot open the file \"");
        text.append(name);
        text.append(u"\".\n\nThe file may not exist.");
        showError(std::move(text), u"Zolvane: Cannot Open Target List", u"Can't open file.");
        return 1;
    }
    ErrorStoreW errors;
    const int result = loadTargetList(list, name, view, &errors);
    if (result != kListLoaded) {
        StrStoreW text(u"An error occurred trying to open the target list \"");
        text.append(name);
        text.append(u"\".\n\nThe file may no longer exist, may not be a target list, or may be in a format for a newer "
                    u"version.");
        if (errors.hasError) {
            text.append(u" Error(s): ");
            text.append(errors.getErrorText());
        }
        showError(std::move(text), u"Zolvane: Cannot Open Target List", u"Can't open the target list.");
        // Some failures, such as a file that is too large, return before the old list is cleared,
        // so it is cleared here for all of them.
        clearTargetList(&list, view);
        // Without a name, a later save cannot write the emptied list over the file that failed to
        // open.
        fileName.setString(u"");
    } else {
        fileName = name;
        if (prg && prg->batchSettings) {
            const std::u16string_view path = name.view();
            // "/home/lists/a.lst" stores "/home/lists", and a name without a slash stores an empty
            // folder. dialogStart puts the closing slash back.
            const auto slash = path.rfind(u'/');
            prg->batchSettings->lastOpenDirectory.setString(
                std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash))
                    .c_str());
        }
    }
    // Set after a failed load as well: the list is then empty and nameless, with nothing in it to
    // save.
    list.clean = 1;
    return result;
}

int saveTargetList(BatchTargetList& list, StrStoreW& fileName, std::uint8_t flags) {
    if ((flags & kListFileAskWhenNoName) && fileName.isEmpty()) flags |= kListFileAsk;
    StrStoreW name(fileName);
    if (flags & kListFileAsk) {
        name = askListFileName(/*save=*/true, dialogStart(fileName));
        if (name.isEmpty()) return 1;
        addDefaultExtension(name, name.c_str(), u"lst", 0);
        // Tested after the default extension is added, so the question concerns the name that will
        // be written. Choosing the list's present name again asks nothing, nor does a save that
        // needed no dialog.
        if (isRegularFile(name) && !name.equalsStringNoCase(fileName)) {
            StrStoreW text(u"File \"");
            text.append(name);
            text.append(u"\" already exists. Overwrite?");
            if (showTaskDialogText(nullptr, std::move(text), u"Zolvane: File Already Exists",
                                   kMbButtonsYesNo | kMbIconQuestion, u"File already exists.", nullptr) != kIdYes) {
                // Refusing counts as a cancel: nothing is written and fileName keeps its old
                // value.
                return 1;
            }
        }
    }
    // The result -1 sets a missing name without a dialog apart from the 1 of a cancelled one.
    if (name.isEmpty()) return -1;
    // The new name is taken over before the writing, so it stays even when the save returns -2.
    fileName = name;
    // Every save writes the XML form; the older forms are read only.
    return saveTargetListNodes(list, fileName);
}
