// fileinfoclass_messages.cpp - the messages of a document's last check: their import from the engine result,
// categories and counts, the line markers that follow them through edits, the line colours, and showing a
// message in the editor and the message pane.
//
// Positions: a message's line is 1-based and its character 1-based in UTF-16 units of that line, as the engine
// reports them; the editor document speaks 0-based lines and UTF-16 offsets. Main thread only.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/intstorew.h"
#include "document/checkresults.h"
#include "document/filetypes.h"
#include "editor/editorfunctions.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/tabcontrol.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/resultswindowservices.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace {

/// Without an editor configuration every colouring option is at its default: on.
constexpr std::uint32_t kDefaultLineColorOptions = prgconfigclass::kFlags40LineColourOptions;

/// Line colour classes.
constexpr int kLineError = 1;
constexpr int kLineWarning = 2;
constexpr int kLineMessage = 3;

const interfaceclass* interfaceOptions() { return prg ? prg->interfaceSettings : nullptr; }

std::uint32_t lineColorOptions() {
    return prg && prg->editorConfig ? prg->editorConfig->Flags40 : kDefaultLineColorOptions;
}

/// Once per run of the program: the PHP tip was considered, the too-many-markers message was shown.
bool& phpTipConsidered() {
    static bool considered = false;
    return considered;
}
bool& tooManyMarkersShown() {
    static bool shown = false;
    return shown;
}
/// The too-many-markers message is waiting for the window to show it (showDueMarkerNotice).
bool& markerNoticeDue() {
    static bool due = false;
    return due;
}

/// Sets out to the decimal text of a positive value without a detour through a narrow string.
void setDecimal(StrStoreW& out, std::int32_t value) {
    std::array<char16_t, 12> digits{};
    std::size_t at = digits.size() - 1;  // the last unit stays 0: the terminator
    auto magnitude = static_cast<std::uint32_t>(value);
    do {
        digits[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    out.setString(&digits[at]);
}

/// "mark" followed by the decimal number: the name of a message marker.
std::u16string markerName(std::int32_t number) {
    std::u16string name = u"mark";
    name += decimalText(number);
    return name;
}

/// The same into a buffer that keeps its room from one marker to the next.
void setMarkerName(std::u16string& name, std::int32_t number) {
    name.assign(u"mark");
    std::array<char16_t, 10> digits{};
    std::size_t at = digits.size();
    auto magnitude = static_cast<std::uint32_t>(number);
    do {
        digits[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    name.append(digits.data() + at, digits.size() - at);
}

/// Repaints the views that show document.
void repaintViews(const EditDocument& document) {
    for (EditView* view : document.views())
        if (view && view->viewport()) view->viewport()->update();
}

/// Once per run: a result that suggests the PHP syntax check queues its tip.
void considerPhpTip(std::uint32_t resultFlags) {
    if (!(resultFlags & ZOLENGINE_DOCUMENT_PHP_TIP) || phpTipConsidered()) return;
    phpTipConsidered() = true;
    const interfaceclass* options = interfaceOptions();
    if (options && (options->TipFlags & interfaceclass::kTipPhpSyntaxCheck) && prg->runtimeState)
        prg->runtimeState->addCommand(u"-IFACETIPFLAGPHPSYNTAXCHECK", volatileclass::kCommandOnce);
}

/// The message import of importResults (bit 8).
int importMessages(fileinfoclass& document) {
    if (document.messages.clean) return fileinfoclass::kImportCurrent;
    document.deleteMessages();
    if (!document.isChecked()) {
        document.messages.clean = 1;
        return fileinfoclass::kImportNoResult;
    }
    CheckResults read;
    const std::uint32_t mainOptions = interfaceOptions() ? interfaceOptions()->Flags2V45 : 0;
    const int result = readResultMessages(document.resultHandle, &document, mainOptions, read, nullptr);
    document.messages.swapContents(read.messages);
    document.categories.swapSlots(read.categories);
    document.resultFlags = read.resultFlags;
    considerPhpTip(document.resultFlags);
    document.messages.clean = 1;
    document.setLineMarkers();
    return result;
}

}  // namespace

// ---- import ----------------------------------------------------------------------------------------------------

void fileinfoclass::adoptResults(std::int32_t handle, CheckResults& read) {
    setResultHandle(handle, 0);
    if (resultHandle != handle) return;
    if (read.messagesRead) {
        deleteMessages();
        messages.swapContents(read.messages);
        categories.swapSlots(read.categories);
        resultFlags = read.resultFlags;
        messages.clean = 1;
        considerPhpTip(resultFlags);
    }
    if (read.linksRead) {
        links = std::move(read.links);
        linkSupport = std::move(read.linkSupport);
        linkCount = read.linkCount;
    }
}

int fileinfoclass::setMessageLineText(msginfoclass* message, std::uint32_t /*flags*/) {
    // The line text is made from the line when it is read (msginfoclass::lineText): nothing is kept.
    return message ? 0 : -1;
}

void fileinfoclass::deleteMessages() {
    // The marker set holds the messages' markers alone: emptying it first spares each message the removal of
    // its own, which would move the markers behind it one by one.
    if (editDocument) editDocument->clearMarkers();
    currentMessage = nullptr;
    // The window may remember one of these as its last jump; a new message may get the same address.
    if (MainWindowServices* window = mainWindowServices()) window->messagesReplaced();
    messages.deleteAllItems();
    categories.deleteAllItems();
}

int fileinfoclass::importResults(std::uint32_t flags) {
    int result = 0;
    if (flags & kImportLinks) {
        const bool wanted = !(flags & kImportLinksWhenMissing) || !links ||
                            EditorLinkStore::counter(links.get(), EditorLinkStore::kStateEntry) == 0;
        if (wanted) {
            result = importLinks();
            if (flags & kImportRefreshLinks) updateLinkArray(links.get(), kLinksForceToo | 1);
        }
    }
    if (flags & kImportSubmitLinks) {
        if (!isChecked()) return 1;
        const std::int32_t imported = importResults(kImportLinks);
        if (imported >= 0 && links) submitLinksForChecking(links.get(), nullptr, linkRequester());
        else result = -2;
    }
    if (flags & kImportMessages) result = importMessages(*this);
    if (flags & kImportXhtmlTest) {
        if (isXhtmlDocument(editDocument)) textFlags |= 0x1;
        else textFlags &= ~0x1u;
    }
    return result;
}

// ---- markers and line colours ------------------------------------------------------------------------------------

int fileinfoclass::setLineMarkers() {
    const int placed = placeMessageMarkers();
    if (placed == kNoMarkerSet) return placed;
    applyMessageLineColors();
    return 0;
}

int fileinfoclass::placeMessageMarkers() {
    if (!editDocument) return kNoMarkerSet;
    MarkerPlacing placing;
    placeMessageMarkers(placing, std::numeric_limits<std::uint32_t>::max());
    return 0;
}

bool fileinfoclass::placeMessageMarkers(MarkerPlacing& placing, std::uint32_t most) {
    if (!editDocument) return false;
    EditDocument& document = *editDocument;
    if (placing.message == 0) document.clearMarkers();
    const std::int32_t lines = document.lineCount();
    const std::int32_t characters = document.charCount();
    std::int32_t& next = placing.next;
    std::u16string name;
    const std::uint32_t end = most < messages.extent() - placing.message ? placing.message + most : messages.extent();
    for (; placing.message < end; ++placing.message) {
        msginfoclass* message = messages.getPointer(placing.message);
        if (!message) continue;
        if (next > kMaxMarkerIndex && !tooManyMarkersShown()) {
            // Only noted here: the message is modal, and shown from inside the placing it would hold a check's
            // hand-over (the page read-only, no result) until it is answered.
            tooManyMarkersShown() = true;
            markerNoticeDue() = true;
        }
        message->markerIndex = -1;
        if (message->line < 1 || next > kMaxMarkerIndex) continue;
        std::int32_t line = message->line - 1;
        std::int32_t offset = document.lineStart(line);
        if (offset < 0 && message->line > lines && lines > 0) {
            // A line beyond the end (the text was shortened since the check): the last line, no character.
            line = lines - 1;
            offset = document.lineStart(line);
            message->character = -1;
        }
        if (offset >= 0 && message->character > 1) {
            // No further than the line's end. The next line's start is cheaper to learn than the line's length,
            // and a place two units before it (a CR LF break) is surely inside the line.
            const std::int32_t wanted = offset + message->character - 1;
            const std::int32_t nextStart = line + 1 < lines ? document.lineStart(line + 1) : characters + 2;
            offset = wanted + 2 <= nextStart ? wanted : std::min(wanted, offset + document.lineLength(line));
        }
        if (offset < 0 || offset > characters) continue;
        setMarkerName(name, next);
        if (!document.setMarker(name, offset)) continue;
        message->markerIndex = next++;
    }
    return placing.message < messages.extent();
}

bool fileinfoclass::showDueMarkerNotice() {
    if (!markerNoticeDue()) return false;
    markerNoticeDue() = false;
    MainWindowServices* window = mainWindowServices();
    if (!window) return false;
    window->showMessageDialog(
        window->widget(),
        u"The maximum number of bookmarks has been exceeded. This is usually caused by more messages "
        u"than can be properly bookmarked. Clicking on some messages may not take you to the correct "
        u"location in the document. One possible solution to this problem is to reduce the maximum "
        u"number of errors and/or warnings Zolvane will generate before aborting. This can be set in "
        u"the Validator Engine Options. This message is only displayed once per session.",
        u"Zolvane: Maximum Number of Bookmarks Exceeded",
        MainWindowServices::kMessageInformation | MainWindowServices::kMessageNoStatus, u"Too many bookmarks.",
        nullptr);
    return true;
}

int fileinfoclass::applyMessageLineColors() {
    clearLineClasses(0);
    if (!messages.clean) return 3;
    if (!(lineColorOptions() & prgconfigclass::kFlags40HighlightMessageLines)) return 0;
    const std::vector<std::uint8_t> classes = messageLineClasses();
    setLineClasses(classes, 0, classes.size());
    if (editDocument) repaintViews(*editDocument);
    return 0;
}

std::vector<std::uint8_t> fileinfoclass::messageLineClasses() const {
    std::vector<std::uint8_t> classes;
    const std::uint32_t options = lineColorOptions();
    if (!messages.clean || !(options & prgconfigclass::kFlags40HighlightMessageLines) || !messages.numbers ||
        !editDocument)
        return classes;
    // The classes are worked out per line first (an O(1) lookup by line index), so each coloured line is marked
    // once, whatever the number and order of its messages.
    const std::int32_t lines = editDocument->lineCount();
    for (const msginfoclass* message : messages) {
        if (message->line < 1 || message->line > lines) continue;
        const auto line = static_cast<std::size_t>(message->line - 1);
        if (classes.empty()) classes.assign(static_cast<std::size_t>(lines), 0);
        std::uint8_t& current = classes[line];
        if (message->type == ZOLENGINE_MESSAGE_ERROR && (options & prgconfigclass::kFlags40ColorErrorLines)) {
            current = kLineError;
        } else if (message->type == ZOLENGINE_MESSAGE_WARNING &&
                   (options & prgconfigclass::kFlags40ColorWarningLines) && current != kLineError) {
            current = kLineWarning;
        } else if (message->type == ZOLENGINE_MESSAGE_MESSAGE &&
                   (options & prgconfigclass::kFlags40ColorMessageLines) && current != kLineError &&
                   current != kLineWarning) {
            current = kLineMessage;
        }
    }
    return classes;
}

void fileinfoclass::setLineClasses(const std::vector<std::uint8_t>& classes, std::size_t from, std::size_t end) {
    end = std::min(end, classes.size());
    for (std::size_t line = from; line < end; ++line)
        if (classes[line]) setLineClass(static_cast<std::int32_t>(line), classes[line]);
}

void fileinfoclass::refreshMessageLines() {
    if (!isChecked()) return;
    importResults(kImportMessages);
    const auto setLine = engineEntryPoints().ZOLSetInteger2;
    bool changed = false;
    for (msginfoclass* message : messages) {
        if (message->markerIndex < 0) continue;
        const int line = getMarkLine(editDocument, message->markerIndex, 0);
        if (line <= 0 || line == message->line) continue;
        message->line = line;
        if (setLine) setLine(resultHandle, ZOLENGINE_RESULT_MESSAGE_LINE, message->number, line);
        setMessageLineText(message, 1);
        changed = true;
    }
    if (changed) applyMessageLineColors();
}

void fileinfoclass::applyToAllDocuments(DocumentArray* documents, std::uint32_t flags) {
    if (!documents) return;
    for (fileinfoclass* document : *documents) {
        if (flags == 0) {
            document->applyScheme();
            applyLineBreak(document->editDocument);
        }
        if (flags & kApplyMaxLineLength) applyMaxLineLengthToParse(document->editDocument, 1);
        if (flags & kApplyLineColors) document->applyMessageLineColors();
    }
    if ((flags & kApplyLineColors) && editViewWindowHooks().refreshMenus)
        editViewWindowHooks().refreshMenus(MainWindowServices::kMenusRepaintEditors);
}

void fileinfoclass::applyMaxLineLengthToParse(EditDocument* document, std::uint32_t flags) {
    if (!(flags & 1) || !document) return;
    const interfaceclass* options = interfaceOptions();
    document->maxLineLengthToParse =
        static_cast<std::int32_t>(options ? options->EditorMaxLineLengthToParse : kDefaultMaxLineLengthToParse);
}

// ---- showing a message -----------------------------------------------------------------------------------------

namespace {

/// The offset of message's line and character (both 1-based; a character of 0 or less: the line's start),
/// each limited to the text: past the last line the last line, past a line's end its end. -1 for a line below 1.
std::int32_t clampedPlace(const EditDocument& document, const msginfoclass& message) {
    if (message.line < 1 || document.lineCount() < 1) return -1;
    const std::int32_t line = std::min(message.line, document.lineCount()) - 1;
    const std::int32_t column = message.character > 0 ? std::min(message.character - 1, document.lineLength(line)) : 0;
    return document.lineStart(line) + column;
}

}  // namespace

void fileinfoclass::gotoMessage(msginfoclass* message, std::uint32_t options) {
    if (!message) return;
    MainWindowServices* window = mainWindowServices();
    EditView* view = window ? window->activeEditView() : nullptr;
    if (view) {
        view->setCaretOffset(view->caretOffset(), /*cancelSelection=*/true);
        if (EditDocument* shown = view->editDocument()) shown->clearHighlightRange();
    }
    currentMessage = message;
    showMessageDetails(message);
    if (window) window->showEditorPage();
    if ((options & 1) || !view || !view->editDocument() || !editDocument) return;

    EditDocument& document = *editDocument;
    std::int32_t start = message->markerIndex >= 0 ? document.markerOffset(markerName(message->markerIndex)) : -1;
    // Without a marker (past the marker limit, or a place outside the text when it was checked) the message's
    // line and character are taken, held inside the text as it is now.
    if (start < 0) start = clampedPlace(document, *message);
    if (start < 0) return;
    goToOffset(view, start, kGoFlash);
    view->scrollCaretIntoView();
    view->viewport()->update();
    if (message->character <= 0 || message->spanLength <= 0) {
        // No span to show: the whole line is marked, so the place shows while the editor has no focus.
        const std::int32_t line = document.lineFromOffset(start);
        document.setHighlightRange(document.lineStart(line), document.lineLength(line));
        return;
    }

    // The span ends at the end of the marker's line at the latest.
    const std::int32_t line = document.lineFromOffset(start);
    const std::int32_t lineStart = document.lineStart(line);
    const std::int32_t endColumn = std::min(start + message->spanLength - lineStart + 1, document.lineLength(line) + 1);
    const std::int32_t end = lineStart + endColumn - 1;
    if (start >= end) {
        view->setCaretOffset(start, /*cancelSelection=*/true);
        return;
    }
    if (!view->wrapsToWindow()) {
        // Both ends in sight: the far end first, then back to the start.
        view->setCaretOffset(end, /*cancelSelection=*/true);
        view->scrollCaretIntoView();
        view->setCaretOffset(start, /*cancelSelection=*/true);
        view->scrollCaretIntoView();
    }
    const interfaceclass* settings = interfaceOptions();
    if (settings && (settings->Flags2V45 & interfaceclass::kFlags2V45SelectText)) {
        view->setSelectionOffsets(start, end);
    } else {
        view->setCaretOffset(start, /*cancelSelection=*/true);
        document.setHighlightRange(start, end - start);
    }
}

void fileinfoclass::showMessageDetails(msginfoclass* message) {
    if (!message) return;
    FileStoreW lines;
    const auto addLine = [&lines](const StrStoreW& prefix, std::u16string_view text) {
        auto line = std::make_unique<StrStoreW>(prefix);
        line->append(text.data(), static_cast<int>(text.size()));
        lines.addPointer(line.get());
        line.release();
    };
    const StrStoreW none(u"");
    const StrStoreW separator(u"---");
    addLine(none, message->text.view());
    addLine(none, separator.view());
    const interfaceclass* settings = interfaceOptions();
    if (settings && (settings->Flags5 & interfaceclass::kFlags5MessageWindowShowsAll) && message->line > 0) {
        std::int32_t shown = 1;
        const StrStoreW styles(u"(Styles) ");
        const StrStoreW accessibility(u"(Accessibility) ");
        for (const msginfoclass* other : messages) {
            if (other == message || other->line != message->line) continue;
            const StrStoreW& prefix = (other->groupFlags & ZOLENGINE_GROUP_STYLE)           ? styles
                                      : (other->groupFlags & ZOLENGINE_GROUP_ACCESSIBILITY) ? accessibility
                                                                                                : none;
            addLine(prefix, other->text.view());
            addLine(none, separator.view());
            ++shown;
        }
        StrStoreW summary(u"");
        setDecimal(summary, shown);
        summary.append(shown == 1 ? u" message for line " : u" messages for line ");
        summary.append(message->lineText().c_str());
        addLine(none, summary.view());
    }
    if (ResultsWindowServices* results = resultsWindowServices())
        linesToDocument(results->resultsMessageDocument(), lines);
}

void fileinfoclass::showResultsMessageText(const char16_t* text, std::uint32_t options) {
    ResultsWindowServices* results = resultsWindowServices();
    EditDocument* pane = results ? results->resultsMessageDocument() : nullptr;
    if (!pane) return;
    // A text ends with the separator; no text (a document without results) leaves the pane empty, not a lone
    // separator.
    std::u16string replacement;
    if (text && *text) {
        replacement = text;
        replacement += u"\n---";
    }
    const bool hold = !(options & 1);
    if (hold) pane->beginUpdate();
    {
        UndoGroup group(*pane);
        pane->setText(replacement);
    }
    if (hold) pane->endUpdate();
}
