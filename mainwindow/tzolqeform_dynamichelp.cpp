// tzolqeform_dynamichelp.cpp - TZOLQEForm: dynamic help. Once a second, when the caret of ActiveEditView has moved,
// the word around it is recognised (an element after "<", a name before ":" or "(") by asking the engine's
// knowledge tables, and shown in the caption of the menu bar's Dynamic Help item with its description in the status
// bar. The engine's texts reach both as plain text.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/charclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/zoltimer.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <string>

namespace {

// A timer tick turns the caret position into a help word. dynamicHelpTimerTick reads the caret's
// line and walks outward from the caret, handing positions to recognizeHelpWordAt, which asks the
// engine's tables and, on a match, stores the word and its kind in DynamicHelp. showDynamicHelp
// reads that stored word, so it has to run after a successful recognition. One bit of Flags5
// decides whether the feature is on: the menu command flips it, and applyDynamicHelpSetting brings
// the item's visibility and the timer into line with it.
constexpr int kDynamicHelpIntervalMs = 1000;

// The "-" counts as part of a name so that a hyphenated property such as "font-size" is taken
// whole.
bool isHelpNameChar(char16_t c) { return isCharAlpha(c) || isAsciiDigit(c) || c == u'-'; }

/// The run of letters, digits and "-" that ends before position, white space between skipped (not past index 0).
std::u16string_view nameBefore(std::u16string_view line, std::int32_t position) {
    // For "color :" and position 6, end moves from the space at 5 to the "r" at 4, start runs down
    // to -1, and the result is the five characters from index 0.
    std::int32_t end = position - 1;
    while (end > 0 && isSpaceChar(line[static_cast<std::size_t>(end)])) --end;
    std::int32_t start = end;
    while (start >= 0 && isHelpNameChar(line[static_cast<std::size_t>(start)])) --start;
    // With position 0 both indexes are -1, and with no name character before the position start
    // stays equal to end; either way the name is empty.
    if (end < 0 || start == end) return {};
    return line.substr(static_cast<std::size_t>(start + 1), static_cast<std::size_t>(end - start));
}

/// Whether the engine's table id holds name.
bool engineKnows(std::int32_t id, std::u16string_view name) {
    const auto ask = engineEntryPoints().ZOLGetInteger4EZW;
    if (!ask || name.empty()) return false;
    // The view points into the middle of a line and has no terminating null, which the engine's
    // entry point needs; hence the copy.
    const std::u16string text(name);
    return ask(heldConfigurationHandle(), id, text.c_str()) != 0;
}

/// The engine's one-line description of word under id; empty when it has none.
std::u16string engineDescription(std::int32_t id, const StrStoreW& word) {
    const auto describe = engineEntryPoints().ZOLGetString5W;
    if (!describe) return {};
    return std::u16string(char16View(describe(id, word.c_str())));
}

}  // namespace

void TZOLQEForm::buildDynamicHelpItem() {
    if (!ui->ViewMenu) return;
    ui->ViewMenus = ui->ViewMenu->addMenu(QStringLiteral("Men&us"));
    ui->ViewMenusDynamicHelp = addCommandItem(ui->ViewMenus, "Dynamic &Help", {}, [this] {
        ViewMenusDynamicHelpClick();
    });
    ui->ViewMenusDynamicHelp->setCheckable(true);
    ui->ViewMenusDynamicHelp->setStatusTip(QStringLiteral("Toggle whether the dynamic help option is available."));
    connect(ui->ViewMenus, &QMenu::aboutToShow, this, [this] {
        // Qt flips a checkable action's mark by itself on a click, so the mark is set again from
        // the setting at each opening of the submenu.
        if (!Destroying && ui->ViewMenusDynamicHelp && prg && prg->interfaceSettings)
            ui->ViewMenusDynamicHelp->setChecked(prg->interfaceSettings->Flags5 & interfaceclass::kFlags5DynamicHelp);
    });
}

void TZOLQEForm::ViewMenusDynamicHelpClick() {
    if (Destroying || !prg || !prg->interfaceSettings) return;
    // The setting itself is flipped, without looking at the action's check mark, and then applied
    // at once.
    prg->interfaceSettings->Flags5 ^= interfaceclass::kFlags5DynamicHelp;
    applyDynamicHelpSetting();
}

void TZOLQEForm::applyDynamicHelpSetting() {
    updateDynamicHelpItemVisibility();
    const bool on =
        prg && prg->interfaceSettings && (prg->interfaceSettings->Flags5 & interfaceclass::kFlags5DynamicHelp);
    if (on) {
        // The timer is created the first time the option is on and kept afterwards; later changes
        // just enable or disable it.
        if (!ui->DynamicHelpTimer) {
            ui->DynamicHelpTimer = new ZolTimer(this, kDynamicHelpIntervalMs);
            ui->DynamicHelpTimer->onTimer = [this] { dynamicHelpTimerTick(); };
        }
        ui->DynamicHelpTimer->setEnabled(true);
        return;
    }
    // The caption and the remembered caret stay: switched on again, the caption follows at the next caret move.
    DynamicHelp.HelpWordKind = kHelpNone;
    // The word and its kind are cleared together, so that no kind is left describing an empty
    // word.
    if (!DynamicHelp.HelpWord.isEmpty()) DynamicHelp.HelpWord.removeLastChars(static_cast<int>(DynamicHelp.HelpWord.length));
    if (ui->DynamicHelpTimer) ui->DynamicHelpTimer->setEnabled(false);
}

void TZOLQEForm::updateDynamicHelpItemVisibility() {
    // A non-null item also proves that prg is set, which the line that sets the visibility relies
    // on.
    QAction* item = prg && prg->runtimeState ? prg->runtimeState->dynamicHelpMenuItem : nullptr;
    if (!item) return;
    item->setVisible(prg->interfaceSettings && (prg->interfaceSettings->Flags5 & interfaceclass::kFlags5DynamicHelp));
}

void TZOLQEForm::dynamicHelpTimerTick() {
    if (Destroying || programClosing() || !ui->ActiveEditView) return;
    EditView* view = ui->ActiveEditView;
    const CaretPosition caret = getCaretPosition(view);
    // An unchanged caret asks the engine nothing.
    if (caret.column == DynamicHelp.HelpCaretColumn && caret.line == DynamicHelp.HelpCaretLine) return;
    // The caret is remembered before the document is looked up and whether or not a word is found,
    // so one position is examined once and not again at each tick.
    DynamicHelp.HelpCaretColumn = caret.column;
    DynamicHelp.HelpCaretLine = caret.line;
    EditDocument* document = view->editDocument();
    if (!document) return;
    const std::u16string line = document->lineText(caret.line);
    DynamicHelp.HelpLineText.setStringAndStringLength(line.c_str(), static_cast<int>(line.size()));
    const auto length = static_cast<std::int32_t>(line.size());
    // Past the line's end (virtual space) there is no character; the left side starts at the end.
    const std::int32_t p = std::max(0, caret.column);
    const std::u16string_view text(line);
    // A ">" under the caret already closes a tag for the right side: a "<" further right belongs
    // to another element. The left side has no such flag, so in "<b>text" with the caret in "text"
    // the walk to the left still reaches "<" and finds "b".
    std::uint32_t rightFlags = p < length && text[static_cast<std::size_t>(p)] == u'>' ? kHelpPastTagEnd : 0;
    std::uint32_t leftFlags = 0;
    bool found = recognizeHelpWordAt(text, p, rightFlags);
    // The left side decrements before it reads, so its first character is the one before the
    // caret, or the line's last one when the caret stands beyond the end.
    std::int32_t left = std::min(p, length);
    std::int32_t right = p;
    bool leftOpen = true;
    bool rightOpen = true;
    bool rightLeftWord = false;
    // Outward, one step left and one right: the right side first runs over the rest of the word at the caret.
    while (!found && (leftOpen || rightOpen)) {
        // The left side waits until the right one has left the word or reached the end of the
        // line. With the caret in "color:", the right side therefore meets the ":" before anything
        // on the left is tried. Once the right side is closed, the left one goes on alone, so the
        // loop ends.
        if (leftOpen && (!rightOpen || rightLeftWord)) {
            if (--left < 0) {
                leftOpen = false;
            } else {
                if (text[static_cast<std::size_t>(left)] == u';') leftFlags |= kHelpPastSemicolon;
                found = recognizeHelpWordAt(text, left, leftFlags);
                // Leaving here keeps the match: the right step below would overwrite found with
                // its own answer.
                if (found) break;
            }
        }
        if (rightOpen) {
            if (++right >= length) {
                rightOpen = false;
            } else {
                const char16_t c = text[static_cast<std::size_t>(right)];
                // The flags are set before the character is examined and stay set for the rest of
                // this side, so a ":" or "(" beyond a ";" is not taken as belonging to the caret's
                // statement.
                if (c == u';') rightFlags |= kHelpPastSemicolon;
                if (c == u'>') rightFlags |= kHelpPastTagEnd;
                if (!isHelpNameChar(c)) rightLeftWord = true;
                found = recognizeHelpWordAt(text, right, rightFlags);
            }
        }
    }
    // When nothing is recognised the caption keeps the last word found.
    if (found) showDynamicHelp();
}

bool TZOLQEForm::recognizeHelpWordAt(std::u16string_view line, std::int32_t position, std::uint32_t flags) {
    if (position < 0 || position >= static_cast<std::int32_t>(line.size())) return false;
    const char16_t c = line[static_cast<std::size_t>(position)];
    std::u16string_view name;
    std::int32_t kind = kHelpNone;
    // The character at position selects the table to ask, and the flags rule out characters that
    // lie beyond a boundary. Nothing is stored unless a table or a fixed name confirms the word.
    if (c == u'(' && !(flags & kHelpPastSemicolon)) {
        name = nameBefore(line, position);
        if (engineKnows(ZOLENGINE_TABLE_FUNCTION, name)) kind = kHelpFunction;
    } else if (c == u':' && !(flags & kHelpPastSemicolon)) {
        name = nameBefore(line, position);
        if (engineKnows(ZOLENGINE_TABLE_CSS_PROPERTY, name))
            kind = kHelpCssProperty;
        else if (engineKnows(ZOLENGINE_TABLE_OTHER_COLON_NAME, name))
            kind = kHelpOtherColonName;
    } else if (c == u'<' && !(flags & kHelpPastTagEnd)) {
        auto i = static_cast<std::size_t>(position) + 1;
        while (i < line.size() && isSpaceChar(line[i])) ++i;
        if (i >= line.size()) return false;
        // The slash of a closing tag is skipped before start is taken, so "</div>" gives "div",
        // the same name as the opening tag.
        if (line[i] == u'/') ++i;
        const std::size_t start = i;
        // The "!" and the dashes after it stay in the name: "<!-- note" gives "!--" and "<!DOCTYPE
        // html" gives "!DOCTYPE". These two are accepted below without the engine's table.
        if (i < line.size() && line[i] == u'!') {
            ++i;
            while (i < line.size() && line[i] == u'-') ++i;
        }
        while (i < line.size() && (isCharAlpha(line[i]) || isAsciiDigit(line[i]) || line[i] == u':')) ++i;
        name = line.substr(start, i - start);
        if (!name.empty() && (engineKnows(ZOLENGINE_TABLE_ELEMENT, name) || asciiEqualNoCase(name, u"!DOCTYPE") ||
                              asciiEqualNoCase(name, u"!--")))
            kind = kHelpElement;
    }
    // A failed attempt returns before DynamicHelp is touched, so the walk can try many positions
    // without losing the earlier word.
    if (kind == kHelpNone) return false;
    DynamicHelp.HelpWord.setStringAndStringLength(name.data(), static_cast<int>(name.size()));
    DynamicHelp.HelpWordKind = kind;
    return true;
}

void TZOLQEForm::showDynamicHelp() {
    QAction* item = prg && prg->runtimeState ? prg->runtimeState->dynamicHelpMenuItem : nullptr;
    if (!item) return;
    const std::u16string word(DynamicHelp.HelpWord.view());
    const auto showDescription = [&](std::int32_t id, std::u16string_view separator) {
        const std::u16string description = engineDescription(id, DynamicHelp.HelpWord);
        // An engine without a description sends no message. For a CSS property this matters
        // because two descriptions are asked for: the element text follows the property text only
        // if it exists.
        if (!description.empty()) showStatusMessage((word + std::u16string(separator) + description).c_str(), 0);
    };
    switch (DynamicHelp.HelpWordKind) {
    case kHelpCssProperty:
        showDescription(ZOLENGINE_CSS_PROPERTY_HELP, u": ");
        showDescription(ZOLENGINE_ELEMENT_HELP, u": ");
        break;
    case kHelpElement: showDescription(ZOLENGINE_ELEMENT_HELP, u": "); break;
    case kHelpFunction: showDescription(ZOLENGINE_FUNCTION_HELP, u"(): "); break;
    // A name of the other colon kind has no description lookup; it changes the caption alone.
    default: break;
    }
    const bool hasWord = DynamicHelp.HelpWordKind == kHelpCssProperty || DynamicHelp.HelpWordKind == kHelpElement ||
                         DynamicHelp.HelpWordKind == kHelpOtherColonName || DynamicHelp.HelpWordKind == kHelpFunction;
    if (!hasWord) {
        item->setText(QStringLiteral("Dynamic Help"));
        return;
    }
    QString caption = toQString(word);
    // Qt reads a single "&" in an action's text as the mark of an access key, so it is doubled to
    // be shown as itself.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The brackets are added to the caption, not to the stored word: "calc" is shown as "calc()
    // (F1)".
    if (DynamicHelp.HelpWordKind == kHelpFunction) caption += QStringLiteral("()");
    item->setText(caption + QStringLiteral(" (F1)"));
}
