// editoroptions.cpp - the editor options dialog's tables and reading rules.
#include "editor/editoroptions.h"

#include "core/char16.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"

#include <charconv>
#include <string>

namespace {

using P = EditorOptionsPage;
using W = EditorOptionWord;
using I = interfaceclass;
using C = prgconfigclass;

// Parents are positions in this very array: "Editor" sits at index 1 and "Files" at index 8, and
// their children carry those numbers. Inserting or moving a row above either group shifts the
// indices, so the parent column must be renumbered with it. Each parent stands before its
// children, which lets a reader build the tree in one forward pass. The two group nodes have
// nothing to edit themselves and lead to the blank page.
constexpr EditorOptionsNode kNodes[] = {
    {u"Clipboard", -1, P::Clipboard},
    {u"Editor", -1, P::Blank},
    {u"Document Tabs", 1, P::DocumentTabs},
    {u"Fonts and Colors", 1, P::FontsAndColors},
    {u"HTML/Autotype", 1, P::HtmlAutotype},
    {u"Line Highlighting", 1, P::LineHighlighting},
    {u"Other Editor", 1, P::OtherEditor},
    {u"Spell Checking", 1, P::SpellChecking},
    {u"Files", -1, P::Blank},
    {u"File Associations", 8, P::FileAssociations},
    {u"File Options", 8, P::FileOptions},
    {u"File Types", 8, P::FileTypes},
    {u"Internet Explorer", -1, P::InternetExplorer},
    {u"Link Checking", -1, P::LinkChecking},
    {u"Miscellaneous", -1, P::Miscellaneous},
    {u"Results Window", -1, P::ResultsWindow},
    {u"Startup", -1, P::Startup},
    {u"Web Browser", -1, P::WebBrowser},
};

// Pairs a page with the help file shown for it. The lookup goes by the page value, so the order of
// the rows does not matter.
struct Topic {
    EditorOptionsPage page;
    const char16_t* topic;
};
// Every page except Blank has a row here. Blank is left to the fallback in editorOptionsHelpTopic,
// and a page added to the enumeration without a row would get that same general topic.
constexpr Topic kTopics[] = {
    {P::Clipboard, u"editor_clipboard_node.htm"},
    {P::DocumentTabs, u"editor_document_tabs_node.htm"},
    {P::FontsAndColors, u"editor_fonts_and_colors_node.htm"},
    {P::HtmlAutotype, u"editor_html_node.htm"},
    {P::LineHighlighting, u"editor_line_highlighting_node.htm"},
    {P::OtherEditor, u"editor_other_editor_node.htm"},
    {P::SpellChecking, u"editor_spelling_node.htm"},
    {P::FileAssociations, u"editor_file_associations_node.htm"},
    {P::FileOptions, u"editor_file_options_node.htm"},
    {P::FileTypes, u"editor_file_types_node.htm"},
    {P::LinkChecking, u"editor_link_checking_node.htm"},
    {P::Miscellaneous, u"editor_miscellaneous_node.htm"},
    {P::Startup, u"editor_startup_node.htm"},
    {P::WebBrowser, u"editor_web_browser_node.htm"},
    {P::InternetExplorer, u"editor_ie_node.htm"},
    {P::ResultsWindow, u"editor_results_window_node.htm"},
};

// The bit has to belong to the word beside it. Options40 takes its bits from prgconfigclass, all
// other words from interfaceclass, and both classes have constants starting with kFlags40:
// C::kFlags40... goes with Options40, I::kFlags40... with Interface40. A mismatched pair would
// still compile, because both sides are plain 32-bit values, and would flip an unrelated setting.
// The form name is the search key of findEditorOptionBox, so it must stay unique; with a
// duplicate, the earlier row would win.
constexpr EditorOptionBox kBoxes[] = {
    {P::Clipboard, "ClipboardWatchCheckBox",
     u"&Watch the clipboard for HTML documents and open a new tab when detected (default: unchecked)", W::Options40,
     C::kFlags40WatchClipboard, false},
    {P::Clipboard, "ClipboardAutoValidateCheckBox",
     u"Auto &validate documents from the clipboard (default: unchecked)", W::Options40,
     C::kFlags40ClipboardAutoValidate, false},
    {P::Clipboard, "ClipboardSetFocusCheckBox",
     u"Bring application to &foreground when opening a new document tab (default: unchecked)", W::Options40,
     C::kFlags40ClipboardSetFocus, false},
    {P::DocumentTabs, "ColorTabsErrorsWarningsCheckBox",
     u"&Color tabs based on validation errors and warnings (default: checked)", W::Flags5, I::kFlags5TabColorsByResult,
     true},
    {P::DocumentTabs, "MultilineTabsCheckBox", u"Use &multi-line tabs (default: checked)", W::Flags5,
     I::kFlags5MultiLineTabs, true},
    {P::HtmlAutotype, "InsertHTMLUppercase",
     u"&Insert HTML tags in uppercase (may not change case in XHTML documents) (default: unchecked)", W::Options40,
     C::kFlags40InsertHtmlUppercase, false},
    {P::HtmlAutotype, "EndTagCompletionCheckBox",
     u"Auto-&type end tags (example: automatically type \"</p>\" when \"<p>\" is typed) (default: unchecked)",
     W::Flags3, I::kFlags3AutoTypeEndTags, false},
    {P::HtmlAutotype, "UseStrongAndEmCheckBox",
     u"&Use Ctrl+B for <strong> (instead of <b>) and Ctrl+I for <em> (instead of <i>) (default: checked)", W::Flags3,
     I::kFlags3StrongAndEmKeys, true},
    {P::HtmlAutotype, "EndTagCompletion2CheckBox",
     u"Auto-&complete end tags (example: automatically type \"p>\" when \"</\" is typed) (default: checked)",
     W::Flags4, I::kFlags4AutoCompleteEndTags, true},
    {P::LineHighlighting, "HighlightCurrentLineCheckBox",
     u"C&urrent line - highlight line that cursor is on (default: checked)", W::Flags4, I::kFlags4HighlightCaretLine,
     true},
    {P::LineHighlighting, "HighlightFocusLineCheckBox",
     u"F&ocus line - highlight line that cursor is moving to (makes the line easier to find) (default: checked)",
     W::Flags4, I::kFlags4FocusLine, true},
    {P::LineHighlighting, "HighlightMessageLinesCheckBox",
     u"&Message (not errors or warnings) lines in blue (default: checked)", W::Options40, C::kFlags40ColorMessageLines,
     true},
    {P::LineHighlighting, "HighlightWarningLinesCheckBox", u"&Warnings lines in yellow (default: checked)",
     W::Options40, C::kFlags40ColorWarningLines, true},
    {P::LineHighlighting, "HighlightErrorLinesCheckBox", u"&Error lines in maroon (default: checked)", W::Options40,
     C::kFlags40ColorErrorLines, true},
    {P::LineHighlighting, "HighlightLinesWithResultsWindowCheckBox",
     u"&Highlight validator message lines only when showing the Results Window (default: checked)", W::Flags5,
     I::kFlags5LineColoursWithResultsOnly, true},
    {P::OtherEditor, "AutoIndentCheckBox",
     u"&Auto Indent - ENTER puts cursor under first non-whitespace char in previous line (default: checked)",
     W::Interface40, I::kFlags40AutoIndent, true},
    {P::OtherEditor, "SmartIndentCheckBox",
     u"&Smart Indent/Unindent - consider previous lines when indenting or unindenting (default: checked)", W::Flags4,
     I::kFlags4SmartIndent, true},
    // The one bit the edit views read as drag-and-drop editing.
    {P::OtherEditor, "BackUnindentsCheckBox",
     u"&Back Unindents - BACKSPACE aligns the cursor to the previous indentation level (default: checked)",
     W::Interface40, I::kFlags40DragDropEditing, true},
    {P::OtherEditor, "UseTabCharacterCheckBox",
     u"&Use Tab Character - TAB uses the actual tab character instead of spaces (default: unchecked)",
     W::Interface40, I::kFlags40UseTabs, false},
    {P::OtherEditor, "LeaveTrailingSpacesCheckBox",
     u"L&eave Trailing Spaces - ENTER keeps whitespace at the end of the line (default: checked)", W::Flags3,
     I::kFlags3KeepBlanks, true},
    {P::OtherEditor, "CursorBountToCharsCheckBox",
     u"Cursor B&ound to Chars - cursor passes through tabs and can't go past end of line (default: checked)",
     W::Interface40, I::kFlags40CursorBoundToChars, true},
    {P::OtherEditor, "WrapAtMarginCheckBox",
     u"&Wrap at Margin - if word wrap is on, wrap at the right margin (default: unchecked)", W::Interface40,
     I::kFlags40WrapAtRuler, false},
    {P::SpellChecking, "LiveSpellingCheckBox",
     u"&Live Spelling - underline misspelled words with a squiggly red line (default: checked)", W::Flags3,
     I::kFlags3LiveSpelling, true},
    {P::FileOptions, "AutoSaveBeforeViewingCheckBox",
     u"&Save documents (don't ask to save) before viewing them with an external viewer (default: unchecked)",
     W::Options40, C::kFlags40AutoSaveBeforeViewing, false},
    {P::FileOptions, "AutoValidateWhenOpenedCheckBox",
     u"&Validate documents when opened (recognized document types only) (default: unchecked)", W::Flags2V45,
     I::kFlags2V45ValidateWhenOpened, false},
    {P::FileOptions, "AutoValidateOnReload", u"&Revalidate documents when reloaded (default: checked)", W::Flags2V45,
     I::kFlags2V45ValidateOnReload, true},
    {P::FileOptions, "OnFocusCheckAllCheckBox",
     u"&Check ALL opened documents for changes on disk when receiving focus (default: checked)", W::Flags5,
     I::kFlags5CheckAllOnFocus, true},
    {P::LinkChecking, "SendUPDomainMatchOnlyCheckBox",
     u"&Send usernames and passwords when only domains match (default: unchecked)", W::Flags2V45,
     I::kFlags2V45CredentialsForDomain, false},
    {P::LinkChecking, "AutoLinkCheckCheckBox", u"&Automatically check links in the background (default: checked)",
     W::Flags2V45, I::kFlags2V45AutoLinkCheck, true},
    {P::Miscellaneous, "EnableDynamicRefreshCheckBox",
     u"Enable &dynamic refresh in the Shell Windows (default: unchecked)", W::Flags2V45,
     I::kFlags2V45ShellDynamicRefresh, false},
    {P::Miscellaneous, "EnablePasswordSecurityCheckBox",
     u"Enable &password security (don't store passwords) (default: checked)", W::Flags3, I::kFlags3ForgetPasswords,
     true},
    {P::Miscellaneous, "EnableOneClickStructureCheckBox",
     u"Enable &one-click focus on editor in Structure Window (hold Ctrl to reverse behavior) (default: checked)",
     W::Flags5, I::kFlags5OneClickStructure, true},
    {P::Miscellaneous, "AutoUpdateCheckBox",
     u"Enable auto &update (updates are downloaded and ran by Zolvane) (default: checked)", W::Flags5,
     I::kFlags5AutoUpdate, true},
    {P::ResultsWindow, "IncludeGroupedMessagesCheckBox", u"&Grouped messages (default: unchecked)", W::Flags2V45,
     I::kFlags2V45MainIncludesGrouped, false},
    {P::ResultsWindow, "IncludeStyleMessagesCheckBox", u"&Style messages (default: unchecked)", W::Flags2V45,
     I::kFlags2V45MainIncludesStyles, false},
    {P::ResultsWindow, "IncludeAccessibilityCheckBox", u"&Accessibility messages (default: unchecked)", W::Flags2V45,
     I::kFlags2V45MainIncludesAccessibility, false},
    {P::ResultsWindow, "SortByTypeCheckBox", u"So&rt messages in the Main tab by message type (default: unchecked)",
     W::Flags2V45, I::kFlags2V45SortByType, false},
    {P::ResultsWindow, "AutoJumpCheckBox",
     u"Automatically &jump to the first error or warning message after validating (default: checked)", W::Flags2V45,
     I::kFlags2V45JumpToFirstError, true},
    {P::ResultsWindow, "UseLargerFontSizeCheckBox", u"&Use a larger font size (default: unchecked)", W::Flags4,
     I::kFlags4LargerResultsFont, false},
    {P::Startup, "OpenLastCheckBox",
     u"Re&open documents that were open at the last shutdown (default: checked)", W::Options40, C::kFlags40OpenLast,
     true},
    {P::Startup, "LoadScratchPadsCheckBox",
     u"&Load scratch pads at startup (and save them at shutdown) (default: checked)", W::Options40,
     C::kFlags40ScratchPads, true},
    {P::Startup, "NewVersionCheckBox", u"&Periodically ask to check for a new version (default: checked)",
     W::Options40, C::kFlags40NewVersionCheck, true},
    {P::Startup, "NewInstanceQueryCheckBox",
     u"&If an instance of ZOL is already running then ask to run a separate instance (default: checked)",
     W::Flags2V45, I::kFlags2V45AskBeforeSecondInstance, true},
    {P::Startup, "SplashScreenCheckBox",
     u"Show &splash/status window (disabling may slightly decrease startup time) (default: checked)", W::Flags5,
     I::kFlags5ShowSplash, true},
    {P::Startup, "StartUpTipsCheckBox", u"Show startup &tips (default: checked)", W::TipFlags, I::kTipStartupTips,
     true},
    {P::WebBrowser, "WBAutoRefreshCheckBox", u"&Automatically refresh the web browser (default: unchecked)",
     W::Flags2V45, I::kFlags2V45BrowserAutoRefresh, false},
    {P::WebBrowser, "WBRefreshWhenSavedCheckBox", u"&Refresh browser when document is saved (default: checked)",
     W::Flags2V45, I::kFlags2V45BrowserRefreshOnSave, true},
    {P::WebBrowser, "WBAutoValidateCheckBox",
     u"When not in preview mode, automatically &validate the web browser source (default: checked)", W::Flags2V45,
     I::kFlags2V45BrowserAutoValidate, true},
    {P::WebBrowser, "WBHideWBSourceTabCheckBox", u"&Hide WB Source tab when not in use (default: unchecked)",
     W::Flags4, I::kFlags4HideBrowserSourceTab, false},
};

// Space and tab alone count as blanks. A line break or a no-break space around a number is not
// trimmed and makes editorOptionNumber refuse the text.
bool isBlank(char16_t c) noexcept { return c == u' ' || c == u'\t'; }

}  // namespace

// The span views a table with static storage, so callers may keep it, and pointers into it, for
// the life of the program.
std::span<const EditorOptionsNode> editorOptionsNodes() noexcept { return kNodes; }

const char16_t* editorOptionsHelpTopic(EditorOptionsPage page) noexcept {
    // A linear search is enough for a table this small. The returned pointer refers to a string
    // literal and needs no release.
    for (const Topic& entry : kTopics)
        if (entry.page == page) return entry.topic;
    // Reached by the blank page, which the "Editor" and "Files" group nodes use.
    return u"editor_options.htm";
}

// The rows are constant data: a box's current state is not kept here but in the EditorOptionWords
// that the row's word and bit point into.
std::span<const EditorOptionBox> editorOptionBoxes() noexcept { return kBoxes; }

const EditorOptionBox* findEditorOptionBox(std::string_view name) noexcept {
    // The comparison is exact and case-sensitive, on the whole name. The result points into the
    // static table, so it stays valid and must not be deleted.
    for (const EditorOptionBox& box : kBoxes)
        if (name == box.name) return &box;
    return nullptr;
}

// Returns a reference so that a caller can set or clear a box's bit in place, for example
// word(box.word) |= box.bit. The reference lives as long as the EditorOptionWords object it came
// from.
std::uint32_t& EditorOptionWords::word(EditorOptionWord which) noexcept {
    switch (which) {
    case W::Options40: return options40;
    case W::Interface40: return interface40;
    case W::Flags2V45: return flags2V45;
    case W::Flags3: return flags3;
    case W::Flags4: return flags4;
    case W::Flags5: return flags5;
    // TipFlags leaves the switch and is answered by the final return, which also gives the
    // function a result for a value outside the enumeration. A new enumerator therefore needs its
    // own case, or its boxes would edit tipFlags.
    case W::TipFlags: break;
    }
    return tipFlags;
}

std::uint32_t EditorOptionWords::word(EditorOptionWord which) const noexcept {
    // Reuses the switch of the other overload so that the mapping exists once. Casting the const
    // away does no harm because the reference is only read, and the caller receives a copy.
    return const_cast<EditorOptionWords*>(this)->word(which);
}

// Works in three steps: trim the blanks, check each character while copying it to a narrow string,
// then let std::from_chars convert and catch overflow. For example " +12 " becomes "+12", the plus
// is skipped, and the result is 12. "1 2" fails, because a blank in the middle is not trimmed.
std::optional<std::int32_t> editorOptionNumber(std::u16string_view text) noexcept {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    // Only ASCII digits and one leading sign: anything else is not a number, whatever its length.
    std::string ascii;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A sign counts at the first position alone, so "+-5" is refused at its second character
        // and cannot reach the parser as "-5" after the plus is skipped.
        const bool sign = i == 0 && (c == u'-' || c == u'+');
        if (!sign && (c < u'0' || c > u'9')) return std::nullopt;
        // Caps the copy, so a very long paste is dropped early. The test runs before the append,
        // which means up to 17 characters pass and the 18th ends the reading. Leading zeros count
        // towards the limit.
        if (ascii.size() > 16) return std::nullopt;  // far beyond 32 bits
        // The narrowing loses nothing: at this point the character is a digit, a plus or a minus.
        ascii.push_back(static_cast<char>(c));
    }
    const char* begin = ascii.data();
    // std::from_chars understands a leading minus but not a leading plus, so the plus has to be
    // stepped over by hand.
    if (!ascii.empty() && ascii.front() == '+') ++begin;
    std::int32_t value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The first test covers an empty text and a lone "+", the error covers a lone "-" and values
    // out of range such as 2147483648, and the last one insists that the whole text was used.
    if (begin == end || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Reading and range rule are kept apart: editorOptionNumber decides whether the text is a number
// at all, the switch whether this edit may hold it. An indent width of "1000" is taken and "1001"
// is not; a right margin of "1" is refused and "2" is taken.
bool takeEditorOptionNumber(EditorOptionNumber which, std::u16string_view text, std::int32_t& value) noexcept {
    const std::optional<std::int32_t> number = editorOptionNumber(text);
    if (!number) return false;
    // Starts as refused, so a value of the enumeration without a rule in the switch leaves the
    // setting as it was.
    bool taken = false;
    switch (which) {
    case EditorOptionNumber::RightMargin: taken = *number > 1; break;
    case EditorOptionNumber::TabWidth:
    case EditorOptionNumber::IndentWidth: taken = *number > 0 && *number <= kMaxEditorIndentWidth; break;
    case EditorOptionNumber::FocusTime: taken = *number > 0; break;
    }
    // The single place that writes value. Refused input thus keeps the previous setting instead of
    // a half-checked number.
    if (taken) value = *number;
    return taken;
}

std::optional<std::uint32_t> maxLineLengthOfText(std::u16string_view text) noexcept {
    const std::optional<std::int32_t> number = editorOptionNumber(text);
    if (!number) return std::nullopt;
    // The comparison is made while the number is still signed, so a negative one ends up as 256
    // and is not cast to a huge unsigned length. "-5" and "100" both give 256, "5000" gives 5000.
    return *number < 256 ? 256u : static_cast<std::uint32_t>(*number);
}

// The items do not follow the stored numbers: format 3 is the middle item and format 2 the last
// one. Both directions must be changed together, since saveFormatOfItem holds the inverse table.
int saveFormatItem(std::int32_t format) noexcept {
    switch (format) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    // For a stored number outside 1 to 3 no item matches, and -1 says so instead of picking one.
    default: return -1;
    }
}

std::int32_t saveFormatOfItem(int item) noexcept {
    static constexpr std::int32_t kFormats[] = {1, 3, 2};
    // The range check comes before the array access, so -1 for "no item" is acceptable input. It
    // gives 0, which saveFormatItem turns back into -1. Item 1 gives 3, and 3 gives item 1 again.
    return item >= 0 && item < 3 ? kFormats[item] : 0;
}

// Here the items do follow the stored numbers, shifted by one: action 2 is item 1.
int docChangeItem(std::int32_t action) noexcept { return action >= 1 && action <= 3 ? action - 1 : -1; }

// The exact inverse of docChangeItem within range. An item outside 0 to 2 gives 0, which that
// function maps to -1 again.
std::int32_t docChangeOfItem(int item) noexcept { return item >= 0 && item < 3 ? item + 1 : 0; }

int sampleLineClass(std::u16string_view line) noexcept {
    // This first test is case-sensitive and needs the blank, so " Line" or "errorline" without a
    // blank before "line" gives class 0 even though the later search ignores both case and blanks.
    if (line.find(u" line") == std::u16string_view::npos) return 0;
    std::u16string letters;
    for (const char16_t c : line)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) letters.push_back(static_cast<char16_t>(c | 0x20));
    // The order of the three tests is the ranking: a line that mentions both an error line and a
    // warning line is shown as an error.
    if (letters.find(u"errorline") != std::u16string::npos) return kSampleErrorLine;
    if (letters.find(u"warningline") != std::u16string::npos) return kSampleWarningLine;
    if (letters.find(u"messageline") != std::u16string::npos) return kSampleMessageLine;
    return 0;
}

std::u16string fontLabelText(std::u16string_view name, int points) {
    // std::to_string yields ASCII digits, so the conversion to UTF-16 serves the type and does not
    // change the text.
    return u"Font: " + std::u16string(name) + u", " + utf8ToUtf16(std::to_string(points)) + u"pt";
}

std::u16string defaultEditorOptionsPlacement(bool hasOwner, int ownerLeft, int ownerTop, int ownerWidth,
                                             int ownerHeight, int width, int height) {
    // Half of the size difference goes on each side: an owner at 100 with width 800 and a dialog
    // of 600 give 100 + 200 / 2 = 200. A dialog wider than its owner gets a negative half and
    // starts left of it, for example 100 + (800 - 1000) / 2 = 0. Nothing here clips the result to
    // the screen.
    const int left = hasOwner ? ownerLeft + (ownerWidth - width) / 2 : 50;
    const int top = hasOwner ? ownerTop + (ownerHeight - height) / 2 : 50;
    std::u16string text = u"1,4,";
    // Each number is followed by a comma, the last one too, so the text ends in a comma as the
    // documented format requires.
    for (const int value : {left, top, width, height}) text += utf8ToUtf16(std::to_string(value)) + u",";
    return text;
}
