// fileinfoclass_io.cpp - a document's encoding, and moving its text between the editor document and files, the
// web and engine results; the file time that tells when the file changed on disk.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "core/datetime.h"
#include "core/errorstorew.h"
#include "core/exception.h"
#include "document/browsercopy.h"
#include "document/checkresults.h"
#include "document/enginejobs.h"
#include "document/fileinfoextraclass.h"
#include "document/lostcharacters.h"
#include "document/webrequestfetch.h"
#include "editor/editorfunctions.h"
#include "editor/flashlineclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/codepage.h"
#include "platform/base/downloadfile.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"
#include "platform/base/unencodable.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editencodings.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/checkedengine.h"
#include "program/enginebinding.h"
#include "program/errorreports.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kTextStructureBuilt = 0x2;
/// A declared charset is looked for in this many UTF-8 bytes of the text.
constexpr std::size_t kDeclaredCharsetBytes = 2048;

std::string utf8Path(const StrStoreW& path) { return utf16ToUtf8(path.view()); }

/// Whether anything stands at path: a file, a folder, or a link (dangling ones too).
bool pathTaken(const StrStoreW& path) {
    struct stat info {};
    return ::lstat(utf8Path(path).c_str(), &info) == 0;
}

/// The program's private temporary folder (mode 0700, no trailing "/"); empty when there is none.
std::u16string temporaryFolder() {
    if (prg && prg->runtimeState && !prg->runtimeState->tempFolder.isEmpty())
        return prg->runtimeState->tempFolder.toU16String();
    return privateTempFolder();
}

/// The editor configuration's save format: 1 CR LF, 2 LF, 3 CR, anything else CR LF; without a configuration
/// the default a new one has.
std::int32_t saveFileFormat() {
    return prg && prg->editorConfig ? prg->editorConfig->SaveFileFormat : prgconfigclass::kDefaultSaveFileFormat;
}

/// The line break the editor configuration writes on save.
const char16_t* saveLineBreak() {
    const std::int32_t format = saveFileFormat();
    if (format == 2) return u"\n";
    if (format == 3) return u"\r";
    return u"\r\n";
}

/// Holds painting of the views of a document for its scope, when there is one to hold.
class UpdateHold {
public:
    explicit UpdateHold(EditDocument* document) : document_(document) {
        if (document_) document_->beginUpdate();
    }
    ~UpdateHold() { release(); }
    UpdateHold(const UpdateHold&) = delete;
    UpdateHold& operator=(const UpdateHold&) = delete;
    void release() {
        if (document_) document_->endUpdate();
        document_ = nullptr;
    }

private:
    EditDocument* document_;
};

/// Shows the main window's "Can't save." error for a copy that could not be written.
void showCopySaveFailed(const StrStoreW& name, const Exception& error) {
    MainWindowServices* window = mainWindowServices();
    if (!window) return;
    std::u16string quoted = u"\"";
    quoted += name.view();
    quoted += u"\"";
    KXTDInfo info(window->widget());
    StrStoreW text(u"");
    if (const auto* full = dynamic_cast<const EDiskFullError*>(&error)) {
        buildDiskFullSaveText(text, quoted.c_str(), full->keptCopy());
    } else {
        ErrorStoreW reason;
        reason.setError(0, error.message().c_str());
        buildSaveErrorText(text, quoted.c_str(), &info, &reason);
    }
    window->showMessageDialog(window->widget(), text.c_str(), u"Zolvane: Save Failed",
                              MainWindowServices::kMessageError, u"Can't save.", &info);
}

/// Says why the browser's copies have no folder: once per reason in a run, as the preview writes its copy again
/// on every refresh.
void showBrowserCopyFolderProblem(const std::u16string& problem) {
    static std::u16string shown;
    MainWindowServices* window = mainWindowServices();
    if (!window || problem == shown) return;
    shown = problem;
    window->showMessageDialog(window->widget(), problem.c_str(), u"Zolvane: Save Failed",
                              MainWindowServices::kMessageError, u"Can't save the browser's copy.", nullptr);
}

/// Whether the preview navigates to the server's address of its copy (path mapping of the navigated address): the
/// server must find the copy, so it is written beside the document.
bool copyServedBeside(std::u16string_view previewFile) {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !(settings->Flags5 & interfaceclass::kFlags5PathMapping) ||
        !(settings->Flags5 & interfaceclass::kFlags5MapNavigatedUrlOnly))
        return false;
    // Only where a rule maps the document's own path to a server address; without one the copy stays private.
    const EngineEntryPoints& e = engineEntryPoints();
    const std::u16string path(previewFile);
    const char16_t* mapped = e.ZOLGetString5W ? e.ZOLGetString5W(ZOLENGINE_MAPPED_ADDRESS, path.c_str()) : nullptr;
    return mapped && *mapped && path != mapped;
}

/// The folder of the document's preview file; empty without one.
std::u16string previewFolderOf(const fileinfoclass& document) {
    StrStoreW preview(u"");
    document.getName(preview, fileinfoclass::kNamePreviewFile);
    const std::u16string_view full = preview.view();
    const auto slash = full.rfind(u'/');
    if (full.empty() || slash == std::u16string_view::npos || slash + 1 == full.size()) return {};
    return std::u16string(full.substr(0, slash));
}

/// The browser copy's name: "~zol_wb_" + the preview file's name, else "~zol_wb<k>_" + that name for the first k
/// from 1 that is free, in this process's preview folder (beside the preview file when the server is to serve
/// it). Empty when the document has no preview name or there is no folder for it; for a missing folder problem
/// says why.
StrStoreW browserCopyNameFor(const fileinfoclass& document, std::u16string& problem) {
    StrStoreW preview(u"");
    document.getName(preview, fileinfoclass::kNamePreviewFile);
    const std::u16string_view full = preview.view();
    // An untitled document previews from the private temporary folder: without one it has no preview name.
    if (full.empty() && !document.hasFile && temporaryFolder().empty()) privateTempFolder(problem);
    const auto slash = full.rfind(u'/');
    if (full.empty() || slash == std::u16string_view::npos || slash + 1 == full.size()) return StrStoreW(u"");
    const std::u16string folder =
        copyServedBeside(full) ? std::u16string(full.substr(0, slash)) : browserCopyFolder(problem);
    if (folder.empty()) return StrStoreW(u"");
    const std::u16string name(full.substr(slash + 1));
    StrStoreW candidate((folder + u"/~zol_wb_" + name).c_str());
    for (unsigned k = 1; pathTaken(candidate); ++k) {
        const std::string digits = std::to_string(k);
        candidate.setString((folder + u"/~zol_wb" + utf8ToUtf16(digits) + u"_" + name).c_str());
    }
    return candidate;
}

/// The bytes of the browser copy of text in codePage (UTF-8 with a mark when the page cannot be written: the
/// browser reads the mark before any declared charset). UTF-8 is marked when bom is set.
std::string browserCopyBytes(std::string_view utf8, int codePage, bool bom) {
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (codePage != kCodePageUtf8 && !utf8.empty()) {
        const std::u16string text = utf8ToUtf16(utf8);
        const auto units = static_cast<std::int64_t>(text.size());
        const std::int64_t size = kxWideToMultiByte(codePage, text.data(), units, nullptr, 0);
        if (size > 0) {
            std::string bytes(static_cast<std::size_t>(size), '\0');
            if (kxWideToMultiByte(codePage, text.data(), units, bytes.data(), size) == size) return bytes;
        }
        bom = true;
    }
    return bom ? std::string(kUtf8Mark) + std::string(utf8) : std::string(utf8);
}

/// Writes the browser copy of copy's text to target, with a base element for baseFolder (none when empty or when
/// the copy stands in that folder), keeping the text's own line breaks. A throw-away file: not synced to disk,
/// and a link at target is replaced rather than written through. Throws Exception.
void writeBrowserCopy(const EditDocument& copy, const StrStoreW& target, int codePage, bool bom,
                      const std::u16string& baseFolder) {
    std::string text = utf16ToUtf8(copy.text());
    const std::u16string_view targetView = target.view();
    const bool beside = !baseFolder.empty() && targetView.size() > baseFolder.size() &&
                        targetView.starts_with(baseFolder) && targetView[baseFolder.size()] == u'/' &&
                        targetView.find(u'/', baseFolder.size() + 1) == std::u16string_view::npos;
    if (!baseFolder.empty() && !beside) {
        const std::size_t at = baseElementPosition(text);
        const std::string element = baseElementFor(baseFolder);
        if (at != std::string::npos && !element.empty()) text.insert(at, element);
    }
    const std::string bytes = browserCopyBytes(text, codePage, bom);
    const std::string name = utf8Path(target);
    struct stat found {};
    if (::lstat(name.c_str(), &found) == 0 && S_ISLNK(found.st_mode)) ::unlink(name.c_str());
    SaveFile file;
    int error = file.open(name, /*append=*/false, SaveFile::kNoSync | SaveFile::kNoFollow);
    if (error == 0 && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
        error = errno ? errno : EIO;
    if (error == 0) error = file.commit();
    else file.discard();
    if (error != 0) {
        const std::u16string reason = error == SaveFile::kNotRegularFile ? std::u16string(u"not a regular file")
                                                                         : utf8ToUtf16(std::strerror(error));
        throw Exception(u"cannot write \"" + target.toU16String() + u"\": " + reason);
    }
}

/// What a byte that could not be decoded became.
constexpr char16_t kReplacementChar = 0xFFFD;

/// Tells the user that bytes of the file at path were not valid in codePage and became U+FFFD.
void tellReplacedBytes(const StrStoreW& path, int codePage) {
    // Appended piece by piece: GCC 12's -O3 sees an impossible length in the prefix insert of "text" + string.
    std::u16string text(u"\"");
    text += path.toU16String();
    text += u"\" holds bytes that are not valid in ";
    text += editorEncodingName(codePage);
    text += u". They are shown as replacement characters (\uFFFD), and saving the document writes those characters "
            u"in their place.";
    showTaskDialog(mainWindowWidget(), text.c_str(), u"Zolvane", kMbIconWarning, u"Some bytes could not be read.", nullptr);
}

/// Whether a save of document to path may go on: yes unless its text holds U+FFFD for bytes of its file that
/// could not be decoded and the user does not answer Yes to writing those characters in their place.
bool mayReplaceBytes(const fileinfoclass& document, const StrStoreW& path) {
    if (!(document.flags & fileinfoclass::kReplacedBytes)) return true;
    if (document.editDocument->text().find(kReplacementChar) == std::u16string::npos) return true;
    const std::u16string text = u"The invalid bytes read into this document will be saved in \"" +
                                path.toU16String() +
                                u"\" as replacement characters (\uFFFD); the original bytes will be lost.";
    KXTDInfo info(mainWindowWidget());
    info.defaultButton = kIdNo;
    return showTaskDialog(mainWindowWidget(), text.c_str(), u"Zolvane", kMbButtonsYesNo | kMbIconWarning,
                          u"Save replacement characters?", &info) == kIdYes;
}

/// The code page a save of an editor document in codePage writes: its own for a negative one, and the ANSI page
/// when that is negative too.
int writtenCodePage(const EditDocument& document, int codePage) {
    if (codePage < 0) codePage = document.codePage();
    return codePage < 0 ? kCodePageAnsi : codePage;
}

/// The character at offset of text in quotes, and its code point: "\"日\" (U+65E5)".
std::u16string characterNameAt(std::u16string_view text, std::size_t offset) {
    const std::size_t units = kxCharacterUnits(text, offset);
    const char32_t point = units == 2 ? surrogatePairCodePoint(text[offset], text[offset + 1]) : text[offset];
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(point), 16).ptr;
    std::string digits(hex, end);
    std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) { return c >= 'a' ? c - 'a' + 'A' : c; });
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    std::u16string name(u"\"");
    // A lone surrogate cannot be shown; its code point says what it is.
    if (!isSurrogate(point)) name += text.substr(offset, units);
    name += u"\" (U+";
    name += utf8ToUtf16(digits);
    name += u")";
    return name;
}

/// What a save in a code page loses of an editor document's text, found once for the question, the write and the
/// page's repair.
struct TextLoss {
    std::u16string text;   ///< the document's text, when the page may lose some of it
    LostCharacters lost;
};

/// What a save of document in codePage (as written: writtenCodePage) loses. An editor document's text is decoded
/// from UTF-8 and holds no lone surrogate, the one thing a page that holds every character loses: such a save
/// neither copies nor scans the text.
TextLoss textLossOf(const EditDocument& document, int codePage) {
    TextLoss loss;
    if (kxPageHoldsEveryCharacter(codePage)) return loss;
    loss.text = document.text();
    loss.lost = LostCharacters(codePage, loss.text);
    return loss;
}

/// The answer of the first custom button of the question before characters are lost: "&Save Anyway".
constexpr int kSaveAnywayButton = kFirstCustomButton;

/// What askBeforeLosingCharacters found and was told.
enum class CharacterLoss { kNone, kAccepted, kCancelled };

/// Before text of document is written to path in codePage (as written: writtenCodePage): when the page does not
/// keep a character of it (loss, textLossOf), asks whether to save all the same, naming the first such character,
/// its line and what it becomes, Cancel being the default. kNone when every character is kept, else the answer.
CharacterLoss askBeforeLosingCharacters(const EditDocument& document, const StrStoreW& path, int codePage,
                                        const TextLoss& loss) {
    if (loss.lost.empty()) return CharacterLoss::kNone;
    const LostCharacters::Piece& lost = loss.lost.pieces().front();
    const std::u16string_view readBack = loss.lost.readBack(lost);
    std::u16string becomes;
    if (readBack.empty()) becomes = u", which is left out";
    else if (readBack != u"?") becomes = u", which is written as " + characterNameAt(readBack, 0);
    const std::int32_t line = document.lineFromOffset(static_cast<std::int32_t>(lost.offset)) + 1;
    // Appended piece by piece, as tellReplacedBytes builds its text.
    std::u16string message(u"\"");
    message += path.toU16String();
    message += u"\" is to be saved in ";
    message += editorEncodingName(kxEffectiveCodePage(codePage));
    message += u", which cannot hold every character of this document; the first is ";
    message += characterNameAt(loss.text, lost.offset);
    message += u" on line ";
    message += decimalText(line);
    message += becomes;
    message += u". Each of them will be lost: written as \"?\", as another character or not at all.";
    KXTDInfo info(mainWindowWidget());
    info.addButton(u"&Save Anyway");
    info.flags |= KXTDInfo::kCancel | KXTDInfo::kNoOk;
    info.defaultButton = kIdCancel;
    const int answer = showTaskDialog(mainWindowWidget(), message.c_str(), u"Zolvane", kMbIconWarning,
                                      u"Lose characters the encoding cannot hold?", &info);
    return answer == kSaveAnywayButton ? CharacterLoss::kAccepted : CharacterLoss::kCancelled;
}

/// The UTF-8 text a save that loses characters writes in place of the document's own (null when nothing is lost):
/// the characters the page refuses are "?" already, as the page writes them.
std::unique_ptr<std::string> writtenTextOf(const TextLoss& loss) {
    if (loss.lost.empty()) return nullptr;
    return std::make_unique<std::string>(loss.lost.writtenText(loss.text));
}

/// After a save that lost characters: the text shows what the file reads back as, each character lost replaced by
/// what its bytes read back as ("?", another character, or nothing), in one undo step (Undo brings the characters
/// back, as a change not saved).
void showWrittenText(EditDocument& document, const TextLoss& loss) { document.replaceRanges(loss.lost.replacements()); }

/// Writes a copy of document's text (saveDocument options kSaveDocumentCopy and kSaveBrowserCopy).
int saveDocumentCopy(fileinfoclass& document, const StrStoreW* path, std::int32_t codePage, bool bom,
                     std::uint32_t options) {
    const bool browserCopy = (options & kSaveBrowserCopy) != 0;
    StrStoreW target(u"");
    if (browserCopy) {
        if (!document.browserCopyName.isEmpty()) {
            // Only the document's own last copy is removed; one that cannot go stays and nothing is written.
            if (::unlink(utf8Path(document.browserCopyName).c_str()) != 0 && errno != ENOENT) return 1;
            document.browserCopyName.setString(u"");
        }
        std::u16string problem;
        target = path && !path->isEmpty() ? *path : browserCopyNameFor(document, problem);
        if (!problem.empty()) showBrowserCopyFolderProblem(problem);
        if (target.isEmpty()) return -3;
        document.browserCopyName = target;
    } else {
        if (!path || path->isEmpty()) return -3;
        target = *path;
    }

    // The document's own text is written as it is; only path mapping, which rewrites the text, needs a copy of it.
    // An editor copy of a big document costs the copy and the notices of setting it (the preview's refresh).
    EditDocument* source = document.editDocument;
    std::unique_ptr<EditDocument> copy;
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (browserCopy && settings && (settings->Flags5 & interfaceclass::kFlags5PathMapping) &&
        !(settings->Flags5 & interfaceclass::kFlags5MapNavigatedUrlOnly)) {
        copy = std::make_unique<EditDocument>();
        copy->setText(source->text());
        copy->setSaveLineBreak(source->saveLineBreak());
        runJobOnDocument(nullptr, copy.get(), &target, ZOLENGINE_JOBKIND_MAP_PATHS);
        source = copy.get();
    }
    const int page = codePage < 0 ? 65001 : codePage;
    const bool mark = codePage < 0 ? true : bom;
    // The browser copy is the program's own; a copy the user asked for is the user's text, and asks first.
    const TextLoss loss = browserCopy ? TextLoss() : textLossOf(*source, page);
    if (askBeforeLosingCharacters(*source, target, page, loss) == CharacterLoss::kCancelled)
        return kSaveDocumentCancelled;
    // Saving takes the written code page as the document's own; a copy's code page is not the document's.
    struct KeepCodePage {
        EditDocument& document;
        const int codePage = document.codePage();
        ~KeepCodePage() { document.setCodePage(codePage); }
    } keepCodePage{*source};
    try {
        if (browserCopy)
            writeBrowserCopy(*source, target, page, mark, document.hasFile ? previewFolderOf(document) : u"");
        else KXSaveToFile(source, target, page, mark, nullptr, writtenTextOf(loss).get());
    } catch (const Exception& error) {
        showCopySaveFailed(target, error);
        return -1;
    }
    return 0;
}

DocumentLoadProbe& documentLoadProbe() noexcept {
    static DocumentLoadProbe probe = nullptr;
    return probe;
}

/// Whether bytes beyond ASCII declare UTF-8 in a meta element of their first kDeclaredCharsetBytes, wherever it
/// stands: the sniff at the start of a file reads a meta element only after a doctype or an html tag, and only
/// in its first 1,024 bytes.
bool declaresUtf8(const char* bytes, std::size_t size) {
    const std::size_t n = std::min(size, kDeclaredCharsetBytes);
    if (std::none_of(bytes, bytes + n, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return false;
    const std::string head(bytes, n);  // zero-terminated for the sniffer
    return detectCharsetOfBuffer(head.c_str(), kSniffHtml) == kCodePageUtf8;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

}  // namespace

void fileinfoclass::applyLineBreak(EditDocument* document) {
    if (document) document->setSaveLineBreak(saveLineBreak());
}

// ---- encoding ----------------------------------------------------------------------------------------------------

void fileinfoclass::setCodePage(std::int32_t value, bool force) {
    if (!force && !(codePage == -1 && editDocument && editDocument->codePage() == 0)) return;
    if (editDocument) editDocument->setCodePage(value);
    codePage = value;
    if (force || saveCodePage == -1) saveCodePage = value;
}

fileinfoclass& fileinfoclass::setEncoding(std::int32_t value, bool bom, std::uint32_t options) {
    if (options & 1) {
        codePage = value;
        hasBom = bom ? 1 : 0;
    } else {
        saveCodePage = value;
        saveHasBom = bom ? 1 : 0;
    }
    return *this;
}

bool fileinfoclass::detectDeclaredCodePage(std::int32_t& out) const {
    if ((flags & kEncodingFromFile) || saveCodePage != -1 || !editDocument) return false;
    std::string head;
    const std::int32_t lines = editDocument->lineCount();
    for (std::int32_t line = 0; line < lines && head.size() <= kDeclaredCharsetBytes; ++line)
        head += utf16ToUtf8(editDocument->lineText(line));
    const int found = detectCharsetOfBufferOrNone(head.c_str(), getFileType());
    if (found < 0) return false;
    out = found;
    return true;
}

void fileinfoclass::applyDeclaredCodePage(std::int32_t* out) {
    std::int32_t found = -1;
    if (!detectDeclaredCodePage(found)) return;
    if (out) *out = found;
    setCodePage(found, false);
}

std::int32_t fileinfoclass::plainSaveCodePage(bool* bom) const {
    if (bom) *bom = false;
    if (saveCodePage != -1) {
        if (bom) *bom = saveHasBom != 0;
        return saveCodePage;
    }
    std::int32_t declared = -1;
    if (detectDeclaredCodePage(declared)) return declared;
    // What saveDocument writes for a page without a save encoding: the editor document's (writtenCodePage).
    if ((flags & kEncodingFromFile) && editDocument) {
        const int page = writtenCodePage(*editDocument, -1);
        // Only UTF-8 and UTF-16 are written with a mark; the document's mark flag says nothing for other pages.
        const bool marked = kxPageTakesMark(page);
        if (bom) *bom = marked && editDocument->writeBom() != 0;
        return kxEffectiveCodePage(page);
    }
    return kCodePageUtf8;
}

StrStoreW& fileinfoclass::getEncodingName(StrStoreW& out, std::uint32_t options) const {
    if (!(options & 2)) out.setString(u"");
    const std::int32_t page = (options & 4) ? codePage : saveCodePage;
    if (const EditEncoding* encoding = findEditorEncoding(page)) {
        if (options & 1) out.append(u" [");
        out.append(encoding->name.c_str());
        if (options & 1) out.append(u"]");
    }
    if (options & 8) out.append(u".");
    return out;
}

bool fileinfoclass::hasUnicodeCodePage() const {
    return editDocument && isUnicodeCodePage(editDocument->codePage());
}

// ---- engine jobs and results -------------------------------------------------------------------------------------

void setDocumentJobOptions(std::int32_t job, std::int32_t codePage, bool unicodeCodePage, std::uint32_t bomKind,
                           const fileinfoextraclass* reply) {
    if (job < 0) return;
    setJobCodePage(job, codePage);
    const EngineEntryPoints& e = engineEntryPoints();
    if (e.ZOLSetFlag)
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_UNICODE_CODE_PAGE, unicodeCodePage ? 1 : 0);
    if (bomKind != 0 && e.ZOLSetInteger)
        e.ZOLSetInteger(job, ZOLENGINE_JOB_BOM_KIND, static_cast<std::int32_t>(bomKind));
    if (reply) reply->setEngineHttpInfo(job);
}

void fileinfoclass::setJobOptions(std::int32_t job) const {
    setDocumentJobOptions(job, saveCodePage, hasUnicodeCodePage(), bomKind, webRequest);
}

void fileinfoclass::setTextFromEngine(std::int32_t result, std::uint32_t options) {
    if (!(options & kEngineTextKeep)) {
        if (saveCodePage >= 0 && editDocument) {
            editDocument->setCodePage(saveCodePage);
            editDocument->setWriteBom(saveHasBom);
        }
        loadDocumentFromEngine(editDocument, this, result);
    }
    if (options & kEngineTextModified) setSaved(false);
    if (!(options & kEngineTextStructure) || (textFlags & kTextStructureBuilt)) return;
    retireEditDocument(structureDocument);
    auto structure = std::make_unique<EditDocument>();
    setupEditDocument(structure.get(), kSetupToolResult);
    if (const std::u16string text = structureTextOf(result); !text.empty()) {
        UndoGroup group(*structure);
        structure->setText(text);
    }
    structure->clearUndo();  // nobody undoes the structure's making; its history would copy the text
    structureDocument = structure.release();  // retired like editDocument, never deleted here
    textFlags |= kTextStructureBuilt;
}

bool fileinfoclass::setStructureText(std::u16string_view text, std::size_t pieceUnits,
                                     const std::function<bool()>& between) {
    auto structure = std::make_unique<EditDocument>();
    setupEditDocument(structure.get(), kSetupToolResult);
    {
        UndoGroup group(*structure);
        for (std::size_t at = 0; at < text.size();) {
            // A piece ends at a line's end, so no piece splits a surrogate pair.
            std::size_t end = std::min(text.size(), at + std::max<std::size_t>(pieceUnits, 1));
            if (end < text.size()) {
                const std::size_t lineEnd = text.find(u'\n', end);
                end = lineEnd == std::u16string_view::npos ? text.size() : lineEnd + 1;
            }
            structure->insertText(structure->charCount(), text.substr(at, end - at));
            at = end;
            if (at < text.size() && between && !between()) {
                EditDocument* unfinished = structure.release();
                retireEditDocument(unfinished);  // static: this document may be gone by now
                return false;
            }
        }
    }
    // Nobody undoes the structure's making: its undo history would keep a second copy of the whole text.
    structure->clearUndo();
    retireEditDocument(structureDocument);
    structureDocument = structure.release();  // retired like editDocument, never deleted here
    textFlags |= kTextStructureBuilt;
    return true;
}

// ---- loading and reloading ---------------------------------------------------------------------------------------

int loadDocumentFile(fileinfoclass* document, const StrStoreW& path, EditDocument* editDocument,
                     std::int32_t codePage) {
    if (!editDocument) return -2;
    if (!pathTaken(path)) return -3;

    MainWindowServices* window = mainWindowServices();
    EditView* view = window ? window->activeEditView() : nullptr;
    if (view && view->editDocument() != editDocument) view = nullptr;
    const std::int32_t topLine = view ? view->topScreenLine() : 0;
    const CaretPosition caret = getCaretPosition(view);
    UpdateHold hold(view ? editDocument : nullptr);

    if (prg && prg->runtimeState && prg->runtimeState->lineFlashes)
        removeForDocument(*prg->runtimeState->lineFlashes, editDocument);

    const bool utf16Hint = (codePage == 1200 || codePage == 1201) && document &&
                           !(document->flags & fileinfoclass::kEncodingFromFile) && document->webRequest &&
                           asciiEqualNoCase(document->webRequest->charset.view(), u"utf-16");
    // The page is chosen from the bytes that are then decoded, read once: a file rewritten while it is opened
    // is never decoded in the encoding of another of its versions.
    int kind = 0;
    std::string unread;
    const auto choosePage = [&](const char* bytes, std::int64_t size) {
        const auto count = static_cast<std::size_t>(size);
        const int detected =
            detectBytesEncoding(bytes, count, kSniffDefault, &kind, utf16Hint ? kCharsetUtf16NoBom : 0);
        // A file with neither a mark nor a declared charset is UTF-8 when its bytes say so (the norm here), or
        // when it declares UTF-8 where the sniff at its start does not look (its invalid bytes then become
        // U+FFFD, and the user is told); else it is read in the ANSI page.
        int used = kCodePageAnsi;
        if (utf16Hint && (detected == 1200 || detected == 1201)) used = detected;
        else if (codePage >= 0) used = codePage;
        else if (detected >= 0) used = detected;
        else if (isUtf8WithNonAscii(bytes, count) || declaresUtf8(bytes, count)) used = kCodePageUtf8;
        // Found but not read: the declared name is none the program knows.
        if (codePage < 0 && detected < 0) unread = declaredCharsetOfBytes(bytes, count, kSniffDefault);
        if (const DocumentLoadProbe probe = documentLoadProbe()) probe(path);
        return used;
    };
    if (document) document->flags |= fileinfoclass::kEncodingFromFile;
    if (document && codePage >= 0) document->flags |= fileinfoclass::kEncodingGiven;
    else if (document) document->flags &= ~fileinfoclass::kEncodingGiven;

    bool failed = false;
    std::u16string failure;
    try {
        // A page the caller names is used as named (a mark aside): the Unicode test would turn a big-endian
        // UTF-16 file, or any text with zero bytes, into little-endian UTF-16.
        failed = editDocument->loadFromFile(path, choosePage, FileStoreW::kLoadNoUnicodeTest) ==
                 EditDocument::kLoadFailed;
        if (failed) failure = editDocument->lastError();
    } catch (const Exception& error) {
        failed = true;
        failure = error.message();
    }
    if (document) document->bomKind = static_cast<std::uint32_t>(kind);
    if (document) document->unreadCharset = utf8ToUtf16(unread);
    // Opened or reloaded, the text takes the configured break: lines typed into it match what a save writes.
    if (!failed) fileinfoclass::applyLineBreak(editDocument);
    if (failed) {
        hold.release();
        if (document) document->lastError.setString(failure.c_str());
        return -1;
    }
    if (view) {
        setTopLine(view, topLine);
        goToLineColumn(view, caret.column, caret.line, 0);
    }
    const bool replaced = editDocument->loadReplacedBytes();
    if (document) {
        if (replaced) document->flags |= fileinfoclass::kReplacedBytes;
        else document->flags &= ~fileinfoclass::kReplacedBytes;
    }
    if (replaced) {
        hold.release();
        tellReplacedBytes(path, editDocument->codePage());
    }
    return 0;
}

void setDocumentLoadProbe(DocumentLoadProbe probe) noexcept { documentLoadProbe() = probe; }

int fileinfoclass::reload(const StrStoreW& file) {
    lastError.setString(u"");
    std::int32_t requested = saveCodePage;
    // A page the user chose to read the file in stays chosen: its bytes or its declaration would read it otherwise.
    if (requested == -1 && (flags & kEncodingGiven) && editDocument) requested = editDocument->codePage();
    if (flags & kDetectEncodingAgain) {
        requested = -1;
        flags &= ~kDetectEncodingAgain;
    }
    // The file's time is taken before the load: putting the caret back focuses the editor, which runs the
    // changed-on-disk check, and that check must see the file being reloaded as read, not as changed. A failed
    // load keeps the time of the text still shown.
    const std::uint64_t keptTime = fileTime;
    const std::uint32_t keptSize = fileSize;
    const auto keptKnown = fileTimeKnown;
    setFileTime(file);
    if (loadDocumentFile(this, file, editDocument, requested) < 0) {
        fileTime = keptTime;
        fileSize = keptSize;
        fileTimeKnown = keptKnown;
        return -1;
    }
    if (editDocument) {
        codePage = saveCodePage = editDocument->codePage();
        hasBom = saveHasBom = editDocument->writeBom() != 0 ? 1 : 0;
    }
    setSaved(true);
    if (isBrowserSource()) clearResults(kClearDropResult | kClearRefreshWindow | kClearUnlessOtherShown);
    return 0;
}

int fileinfoclass::reloadFromWeb() {
    int result = 0;
    if (hasFile && !hasOwnFile()) {
        // A bare name has no file behind it: reading it would take whatever the working folder holds.
        lastError.setString(u"The document has no file of its own to reload.");
        return -1;
    }
    if (hasFile) {
        try {
            result = reload(path) < 0 ? -1 : 1;
        } catch (const Exception& error) {
            lastError.setString(error.message().c_str());
            result = -1;
        }
    } else if (webRequest && !webRequest->url.isEmpty()) {
        const std::u16string folder = temporaryFolder();
        if (folder.empty()) {
            lastError.setString(u"There is no private temporary folder to download into.");
            return -2;
        }
        // Each reload gets a file of its own, made exclusively, so two reloads never share or follow one name.
        int error = 0;
        const std::u16string name = createDownloadFile(folder, u"ZOLReloadFromWeb.txt", &error);
        if (name.empty()) {
            lastError.setString((u"Cannot create a file to download into: " + utf8ToUtf16(std::strerror(error))).c_str());
            return -2;
        }
        const StrStoreW download(name.c_str());
        webRequest->localPath = download;
        webRequest->transferMode = fileinfoextraclass::kTransferToFile;
        webRequest->state = fileinfoextraclass::kStateModalWait;
        result = 2;
        try {
            if (fetchWebRequest(webRequest) < 0) {
                result = -2;
            } else {
                saveCodePage = webRequest->getCodePage(saveCodePage);
                adoptSaveEncoding();
                if (reload(download) < 0) result = -2;
            }
        } catch (const Exception& error) {
            lastError.setString(error.message().c_str());
            result = -2;
        }
        ::unlink(utf8Path(download).c_str());
    }
    if (result >= 0) clearResults(kClearDropResult | kClearRefreshWindow);
    return result;
}

// ---- saving ------------------------------------------------------------------------------------------------------

int saveDocument(fileinfoclass* document, const StrStoreW* path, std::int32_t codePage, bool bom,
                 std::uint32_t options) {
    if (!document || !document->editDocument) return -2;
    document->lastError.setString(u"");
    document->keptSafetyCopy.clear();
    fileinfoclass::applyLineBreak(document->editDocument);
    if (codePage == -1) document->applyDeclaredCodePage(&codePage);
    if (options & (kSaveDocumentCopy | kSaveBrowserCopy)) return saveDocumentCopy(*document, path, codePage, bom, options);

    if (!path || path->isEmpty()) return -3;
    if (!mayReplaceBytes(*document, *path)) return kSaveDocumentCancelled;
    const int page = writtenCodePage(*document->editDocument, codePage);
    const TextLoss lost = textLossOf(*document->editDocument, page);
    const CharacterLoss loss = askBeforeLosingCharacters(*document->editDocument, *path, page, lost);
    if (loss == CharacterLoss::kCancelled) return kSaveDocumentCancelled;
    try {
        const std::unique_ptr<std::string> written = writtenTextOf(lost);
        if (codePage < 0) {
            KXSaveToFile(document->editDocument, *path, -1, false, nullptr, written.get());
        } else {
            int kind = 0;
            KXSaveToFile(document->editDocument, *path, codePage, bom, &kind, written.get());
            document->bomKind = static_cast<std::uint32_t>(kind);
        }
    } catch (const Exception& error) {
        if (!document->lastError.isEmpty()) document->lastError.append(u", ");
        document->lastError.append(error.message().c_str());
        const auto* full = dynamic_cast<const EDiskFullError*>(&error);
        if (!full) return -1;
        document->keptSafetyCopy = full->keptCopy();
        return kSaveDocumentDiskFull;
    }
    // The file is whole on disk: a copy that an earlier save of it left when cut short is of no more use.
    removeStaleSaveCopies(utf8Path(*path));
    // The page is not left showing characters the file lost as if they were saved.
    if (loss == CharacterLoss::kAccepted) showWrittenText(*document->editDocument, lost);
    // Marked saved only once the file is whole on disk: a failed save leaves the document modified.
    document->setSaved(true);
    document->setWebBrowserSource(false);
    document->flags &= ~(fileinfoclass::kDetachedBrowserSource | fileinfoclass::kReplacedBytes);
    std::uint64_t size = 0;
    bool known = false;
    document->fileTime = getFileTimeAndSize(path->c_str(), &size, &known).value();
    document->fileSize = static_cast<std::uint32_t>(size);
    document->fileTimeKnown = known ? 1 : 0;
    return 0;
}

std::int32_t engineLineBreakCode() {
    const std::int32_t format = saveFileFormat();
    if (format == 2) return ZOLENGINE_LINE_BREAK_LF;
    if (format == 3) return ZOLENGINE_LINE_BREAK_CR;
    return ZOLENGINE_LINE_BREAK_CRLF;
}

int fileinfoclass::save() {
    const int result = saveDocument(this, &path, saveCodePage, saveHasBom != 0, 0);
    if (result >= 0) adoptSaveEncoding();
    return result;
}

// ---- file time ---------------------------------------------------------------------------------------------------

void fileinfoclass::setFileTime(const StrStoreW& file) {
    // One stat, as checkFileChanged takes: an open would block on a pipe put in the file's place, and would fail
    // on a file the user may not read, which then would no longer be watched.
    struct stat info {};
    if (!file.isEmpty() && ::stat(utf8Path(file).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        fileTime = fileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec).value();
        fileSize = static_cast<std::uint32_t>(info.st_size);
        fileTimeKnown = 1;
        return;
    }
    if (MainWindowServices* window = mainWindowServices()) {
        window->showMessageDialog(window->widget(), u"fileinfoclass::setFileTime() failed", nullptr,
                                  MainWindowServices::kMessageError | MainWindowServices::kMessageNoDialog, nullptr,
                                  nullptr);
    }
    fileTime = 0;
    fileSize = 0;
    fileTimeKnown = 0;
}

int fileinfoclass::checkFileChanged(std::uint32_t options) {
    if (!hasOwnFile()) return 0;
    // One stat per check, never an open: the check runs over every open document at each activation, and a pipe
    // put in the file's place would block an open. A name that cannot be looked up (a folder on the way not
    // searchable) cannot tell; only a missing name is a gone file.
    struct stat info {};
    const bool exists = ::stat(utf8Path(path).c_str(), &info) == 0;
    if (!exists && errno != ENOENT && errno != ENOTDIR) return -1;
    if (!fileTimeKnown && !((options & 1) && !exists)) return -1;
    if (exists) {
        if (!S_ISREG(info.st_mode)) return -1;
        const std::uint64_t time = fileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec).value();
        return time != fileTime || static_cast<std::uint32_t>(info.st_size) != fileSize ? 1 : 0;
    }
    if (!(options & 1)) return 2;
    if (fileSize == 0 && !fileTimeKnown) return 0;
    fileTime = 0;
    fileSize = 0;
    fileTimeKnown = 0;
    setSaved(false);
    return 2;
}

// ---- save dialog and content tests -------------------------------------------------------------------------------

void fileinfoclass::setSaveDialogFilter(QFileDialog* dialog) const {
    if (!dialog) return;
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    const std::int32_t index = saveFilterIndex != 0 ? saveFilterIndex : settings->getFilterIndex(fileType, path);
    setFileDialogFilter(dialog, settings->fileFilterText.c_str(), index);
}

bool fileinfoclass::startsWithCssAtRule() const {
    static constexpr std::u16string_view kAtRules[] = {u"charset", u"font-face", u"import", u"media",
                                                       u"namespace", u"page", u"phonetic-alphabet"};
    if (!editDocument) return false;
    const std::int32_t lines = editDocument->lineCount();
    for (std::int32_t index = 0; index < lines; ++index) {
        const std::u16string line = editDocument->lineText(index);
        std::u16string_view text(line);
        while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
        if (text.empty()) continue;
        if (text.size() >= 8 && asciiEqualNoCase(text.substr(0, 8), u"function")) return false;
        if (text.front() != u'@') return false;
        text.remove_prefix(1);
        for (const std::u16string_view rule : kAtRules) {
            if (text.size() >= rule.size() && asciiEqualNoCase(text.substr(0, rule.size()), rule)) return true;
        }
        return false;
    }
    return false;
}
