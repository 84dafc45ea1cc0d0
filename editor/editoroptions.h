// editoroptions.h - what the editor options dialog edits, as plain data: its pages and tree, the option boxes with
// the settings word and bit each one stands for, the help topics, and the rules by which its edits, radio groups
// and sample lines are read. Nothing here touches a window, so all of it is tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The pages of the options dialog, in the order of its page stack.
enum class EditorOptionsPage {
    Blank,
    Clipboard,
    DocumentTabs,
    FontsAndColors,
    HtmlAutotype,
    LineHighlighting,
    OtherEditor,
    SpellChecking,
    FileAssociations,
    FileOptions,
    FileTypes,
    InternetExplorer,
    LinkChecking,
    Miscellaneous,
    ResultsWindow,
    Startup,
    WebBrowser,
};
inline constexpr int kEditorOptionsPageCount = static_cast<int>(EditorOptionsPage::WebBrowser) + 1;

/// A node of the dialog's tree: its text, its parent's index in editorOptionsNodes() (-1 for a root) and its page.
struct EditorOptionsNode {
    const char16_t* text;
    int parent;
    EditorOptionsPage page;
};
/// The tree in display order.
std::span<const EditorOptionsNode> editorOptionsNodes() noexcept;

/// The help topic of a page; "editor_options.htm" for the blank page.
const char16_t* editorOptionsHelpTopic(EditorOptionsPage page) noexcept;

/// The settings words the option boxes edit.
enum class EditorOptionWord { Options40, Interface40, Flags2V45, Flags3, Flags4, Flags5, TipFlags };

/// One option box: its page, its form name, its caption, the word and bit it sets while ticked and whether the bit
/// is on in the default word (the caption names the same default).
struct EditorOptionBox {
    EditorOptionsPage page;
    const char* name;
    const char16_t* caption;
    EditorOptionWord word;
    std::uint32_t bit;
    bool defaultOn;
};
/// Every option box, in the order the pages show them.
std::span<const EditorOptionBox> editorOptionBoxes() noexcept;
/// The box of that form name; null when there is none.
const EditorOptionBox* findEditorOptionBox(std::string_view name) noexcept;

/// The settings words as the dialog edits them: the editor configuration's word and the interface words.
struct EditorOptionWords {
    std::uint32_t options40 = 0;
    std::uint32_t interface40 = 0;
    std::uint32_t flags2V45 = 0;
    std::uint32_t flags3 = 0;
    std::uint32_t flags4 = 0;
    std::uint32_t flags5 = 0;
    std::uint32_t tipFlags = 0;

    std::uint32_t& word(EditorOptionWord which) noexcept;
    std::uint32_t word(EditorOptionWord which) const noexcept;
    bool operator==(const EditorOptionWords&) const = default;
};

/// The decimal integer an edit holds: blanks around it and one sign allowed; nothing for any other text (empty,
/// letters, a sign alone, a value outside 32 bits).
std::optional<std::int32_t> editorOptionNumber(std::u16string_view text) noexcept;

/// The numeric edits of the dialog, each with its rule on OK.
enum class EditorOptionNumber { RightMargin, TabWidth, IndentWidth, FocusTime };
/// Largest tab and indent widths taken: a wider indent would make one key press insert a line of that many blanks.
inline constexpr std::int32_t kMaxEditorIndentWidth = 1000;
/// Puts the number of text into value when its rule takes it (right margin above 1; tab and indent widths above 0
/// and at most kMaxEditorIndentWidth; focus time above 0); true when taken. Otherwise value stays.
bool takeEditorOptionNumber(EditorOptionNumber which, std::u16string_view text, std::int32_t& value) noexcept;
/// The maximum line length to parse a text gives: its number, 256 for any number below 256; nothing for a text that
/// is not a number.
std::optional<std::uint32_t> maxLineLengthOfText(std::u16string_view text) noexcept;

/// The radio item of a stored save format (1 CR LF, 3 CR, 2 LF as items 0, 1, 2) and back; -1 / 0 outside.
int saveFormatItem(std::int32_t format) noexcept;
std::int32_t saveFormatOfItem(int item) noexcept;
/// The radio item of a stored change-on-disk action (1, 2, 3 as items 0, 1, 2) and back; -1 / 0 outside.
int docChangeItem(std::int32_t action) noexcept;
std::int32_t docChangeOfItem(int item) noexcept;

/// Line classes of the sample editor.
inline constexpr int kSampleErrorLine = 1;    ///< white on maroon
inline constexpr int kSampleWarningLine = 2;  ///< black on yellow
inline constexpr int kSampleMessageLine = 3;  ///< white on navy
/// The class of a sample line: a line holding " line" whose letters, case ignored, hold "errorline", else
/// "warningline", else "messageline"; 0 for every other line.
int sampleLineClass(std::u16string_view line) noexcept;

/// "Font: <name>, <points>pt".
std::u16string fontLabelText(std::u16string_view name, int points);

/// The placement the dialog takes the first time: "1,4,<left>,<top>,<width>,<height>," with the dialog centred over
/// an owner at ownerLeft, ownerTop of that size, or at 50, 50 without one.
std::u16string defaultEditorOptionsPlacement(bool hasOwner, int ownerLeft, int ownerTop, int ownerWidth,
                                             int ownerHeight, int width, int height);
