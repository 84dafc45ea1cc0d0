// teditoroptionsform.cpp - TEditorOptionsForm: the pages, the showing, the box handlers, the file types, fonts and
// colours with the sample editor, the spelling sync, the buttons into other parts, and OK.
#include "editor/teditoroptionsform.h"

#include "core/char16.h"
#include "core/strstoreexw.h"
#include "editor/editorfunctions.h"
#include "editor/enginewindows.h"
#include "editor/fileassociations.h"
#include "editor/parserclass.h"
#include "editor/teditparserform.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/colorref.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/optionspages.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/spellcallbacks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>
#include <vector>

// Builds the editor options dialog and edits copies of the program's settings: config, the flag
// words, the results font and the maximum line length. FormShow loads the copies and controls from
// prg, execute runs the dialog, and OKBtnClick writes the copies back after Accepted. Check boxes
// change the flag words at once through clickCheckBox, while edits and radio groups are read at
// OK. The file type list and the sample editor are filled when their page is first selected, which
// pageFlags records. The live-spelling bit is also exchanged with the spell checker and the
// program's Flags3 before OK.
TEditorOptionsForm* EditorOptionsForm = nullptr;

namespace {

// Stands in the band instead of a path while the root node "Editor" is selected.
constexpr const char16_t* kBlankBand = u"Please select an options page";
constexpr const char16_t* kUnrecognized = u"Unrecognized";

constexpr const char16_t* kSampleText =
    u"<!DOCTYPE html>\n"
    u"<html lang=\"en\">\n"
    u"<head>\n"
    u"<title>Sample Document</title>\n"
    u"</head>\n"
    u"<body>\n"
    u"<p>Sample text with a <a href=\"page.html\">link</a>.</p>\n"
    u"<!-- error line -->\n"
    u"<!-- warning line -->\n"
    u"<!-- message line -->\n"
    u"</body>\n"
    u"</html>\n";

/// The sample's line classes: background and text colour, 0x00BBGGRR.
struct SampleColours {
    int lineClass;
    std::uint32_t background;
    std::uint32_t text;
};
// Read the values with red in the lowest byte: 0x000080 is dark red, 0x00FFFF is yellow (red and
// green full) and 0x800000 is dark blue. The text colours, white on the dark lines and black on
// yellow, read the same either way round.
constexpr SampleColours kSampleColours[] = {
    {kSampleErrorLine, 0x000080, 0xFFFFFF},
    {kSampleWarningLine, 0x00FFFF, 0x000000},
    {kSampleMessageLine, 0x800000, 0xFFFFFF},
};

// The settings hold colours as signed 32-bit values; the cast keeps the bits and hands them on
// unsigned.
QColor colourOf(std::int32_t value) { return colorFromRef(static_cast<std::uint32_t>(value)); }

/// A label whose click runs a handler (the font label opens the font dialog).
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; the release handler tests it before the call.
    std::function<void()> clicked;

protected:
    // The base class handles the release first, because the handler may open a modal dialog and
    // return much later. Buttons other than the left one do not run it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (clicked && event->button() == Qt::LeftButton) clicked();
    }
};

}  // namespace

// The widgets belong to the form through Qt's parent chain, so these pointers own nothing. The
// sample document is the exception: it is owned here and is destroyed with Ui, before the form's
// child widgets.
struct TEditorOptionsForm::Ui {
    QTreeWidget* Tree = nullptr;
    QLabel* Band = nullptr;
    QStackedWidget* Pages = nullptr;
    std::vector<QWidget*> pageWidgets;
    // Each check box with its table entry. The entry pointers lead into what editorOptionBoxes()
    // returns, so that table has to outlive the form.
    std::vector<std::pair<QCheckBox*, const EditorOptionBox*>> boxes;
    QLineEdit* RightMarginEdit = nullptr;
    QLineEdit* TabWidthEdit = nullptr;
    QLineEdit* IndentWidthEdit = nullptr;
    QLineEdit* MaxLineLengthEdit = nullptr;
    QLineEdit* FocusTimeEdit = nullptr;
    QLineEdit* PreviewExtensionsEdit = nullptr;
    QLineEdit* DefaultExtEdit = nullptr;
    QComboBox* NoExtensionFileTypeComboBox = nullptr;
    QComboBox* ResultsFontComboBox = nullptr;
    QButtonGroup* SaveFileFormatRadioGroup = nullptr;
    QButtonGroup* DocumentChangesRadioGroup = nullptr;
    QTreeWidget* FileTypeList = nullptr;
    ClickLabel* FontLabel = nullptr;
    EditView* Sample = nullptr;
    std::unique_ptr<EditDocument> sampleDocument;
};

// ---- construction --------------------------------------------------------------------------------------------------

TEditorOptionsForm::TEditorOptionsForm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui>()) {
    // The form made last takes the global pointer, replacing an earlier form's address.
    EditorOptionsForm = this;
    setObjectName(QStringLiteral("TEditorOptionsForm"));
    setWindowTitle(QStringLiteral("Zolvane Editor Options"));
    buildPages();
    // Gives the tree a current node from the start. FormShow keeps whichever node is current
    // unless a particular page was requested.
    selectNode(u"Editor");

    interfaceclass* face = prg ? prg->interfaceSettings : nullptr;
    if (!face) return;
    // An empty position means none is stored yet. A default is then worked out from the owner's
    // geometry and the default dialog size and stored as text, so the restore below works from the
    // same string in both cases. Without an owner the rectangle is empty, and the first argument
    // tells the function so.
    if (face->EditorOptionsFormPosition.isEmpty()) {
        int width = 0;
        int height = 0;
        getDefaultDialogSize(width, height);
        const QRect frame = owner ? owner->geometry() : QRect();
        face->EditorOptionsFormPosition.setString(
            defaultEditorOptionsPlacement(owner != nullptr, frame.left(), frame.top(), frame.width(), frame.height(),
                                          width, height)
                .c_str());
    }
    restoreFormPlacement(face->EditorOptionsFormPosition, this);
}

// Stores the window placement however the dialog ended, so a cancelled dialog also keeps its place
// and size.
TEditorOptionsForm::~TEditorOptionsForm() {
    if (interfaceclass* face = prg ? prg->interfaceSettings : nullptr)
        saveFormPlacement(face->EditorOptionsFormPosition, this, 0);
    // The sample view is a child and goes after the members: it must not keep the document that goes first.
    if (ui->Sample) ui->Sample->detachEditDocument();
    // A form made later may have taken the global pointer, and destroying this one must not clear
    // it.
    if (EditorOptionsForm == this) EditorOptionsForm = nullptr;
}

// Lets buildOptionsPages make the tree, the band and one page per enum value, then fills the pages
// through the small lambdas below. Check boxes come from the editorOptionBoxes table, so a new one
// needs a table entry and a boxesOf call for its page. The controls get their values later, in
// FormShow or when the page is prepared.
void TEditorOptionsForm::buildPages() {
    std::vector<OptionsPageNode> nodes;
    // The page value travels with its node as an int; currentPage casts it back from what the tree
    // item holds under Qt::UserRole.
    for (const EditorOptionsNode& node : editorOptionsNodes())
        nodes.push_back({node.text, node.parent, static_cast<int>(node.page)});
    OptionsPages frame =
        buildOptionsPages(this, nodes, 160, kEditorOptionsPageCount, [this] { onNodeChanged(); });
    ui->Tree = frame.tree;
    ui->Band = frame.band;
    ui->Band->setObjectName(QStringLiteral("Band"));
    ui->Band->setMargin(4);
    ui->Pages = frame.stack;
    ui->pageWidgets = frame.pageWidgets;
    const std::vector<QVBoxLayout*>& layouts = frame.layouts;
    // The enum's value is the index, so kEditorOptionsPageCount has to cover each page used here,
    // and the order of the layouts has to follow the enum.
    const auto layoutOf = [&layouts](EditorOptionsPage page) { return layouts[static_cast<std::size_t>(page)]; };
    const auto label = [this](QVBoxLayout* layout, const char16_t* text) {
        return addOptionsLabel(this, layout, toQString(text));
    };
    const auto edit = [this](QVBoxLayout* layout, const char* name, const char16_t* caption) {
        return addOptionsEdit(this, layout, name, toQString(caption));
    };
    const auto numberEdit = [&edit](QVBoxLayout* layout, const char* name, const char16_t* caption) {
        QLineEdit* field = edit(layout, name, caption);
        field->setMaximumWidth(scaleForDpi(100));
        return field;
    };
    const auto button = [this](QVBoxLayout* layout, const char16_t* caption, std::function<void()> click) {
        auto* shown = new QPushButton(toQString(caption), this);
        // The connection owns the handler, so it lasts after this function returns. The inner
        // lambda also drops the checked argument that clicked would pass.
        connect(shown, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
        auto* row = new QHBoxLayout;
        row->addWidget(shown);
        row->addStretch(1);
        layout->addLayout(row);
        return shown;
    };
    // Adds the boxes of one page in table order. The object name set here is what findChild looks
    // for elsewhere in this class. The connection uses clicked, which Qt emits for a user's click
    // but not for setChecked, so clickCheckBox can set the box itself without being entered again.
    const auto boxesOf = [this](QVBoxLayout* layout, EditorOptionsPage page) {
        for (const EditorOptionBox& box : editorOptionBoxes()) {
            if (box.page != page) continue;
            auto* check = new QCheckBox(toQString(box.caption), this);
            check->setObjectName(QLatin1String(box.name));
            layout->addWidget(check);
            ui->boxes.emplace_back(check, &box);
            connect(check, &QCheckBox::clicked, this, [this, &box](bool on) { clickCheckBox(box.name, on); });
        }
    };
    // Ids follow the order of the items from 0, so the first choice has id 0. FormShow and
    // OKBtnClick translate between these ids and the stored values with the saveFormat and
    // docChange helpers, so a new order of items needs those changed as well.
    const auto radioGroup = [this](QVBoxLayout* layout, const char* name, const char16_t* caption,
                                   std::initializer_list<const char16_t*> items) {
        auto* group = new QGroupBox(toQString(caption), this);
        group->setObjectName(QLatin1String(name));
        auto* inner = new QVBoxLayout(group);
        auto* buttons = new QButtonGroup(group);
        int id = 0;
        for (const char16_t* item : items) {
            auto* radio = new QRadioButton(toQString(item), group);
            buttons->addButton(radio, id++);
            inner->addWidget(radio);
        }
        layout->addWidget(group);
        return buttons;
    };

    label(layoutOf(EditorOptionsPage::Blank), u"Please select a page that contains options to configure.");

    QVBoxLayout* clipboard = layoutOf(EditorOptionsPage::Clipboard);
    boxesOf(clipboard, EditorOptionsPage::Clipboard);
    label(clipboard, u"Use this feature to quickly check documents simply by copying them to the clipboard from other "
                     u"applications. Zolvane will open a new document tab and optionally validate the document "
                     u"automatically.\n\nSee the documentation for more information.");

    boxesOf(layoutOf(EditorOptionsPage::DocumentTabs), EditorOptionsPage::DocumentTabs);
    buildFontsAndColorsPage(ui->pageWidgets[static_cast<std::size_t>(EditorOptionsPage::FontsAndColors)]);
    boxesOf(layoutOf(EditorOptionsPage::HtmlAutotype), EditorOptionsPage::HtmlAutotype);

    QVBoxLayout* lines = layoutOf(EditorOptionsPage::LineHighlighting);
    boxesOf(lines, EditorOptionsPage::LineHighlighting);
    ui->FocusTimeEdit = numberEdit(lines, "FocusTimeEdit",
                                   u"Focus &time for \"focus line\" option (milliseconds) (default: 500)");

    QVBoxLayout* other = layoutOf(EditorOptionsPage::OtherEditor);
    boxesOf(other, EditorOptionsPage::OtherEditor);
    auto* numbers = new QGridLayout;
    // A column here is a pair of grid columns, label then field: column 1 puts the label in grid
    // column 2 and the field in 3. Grid column 4 takes the stretch, which keeps the pairs together
    // on the left.
    const auto gridEdit = [this, numbers](int row, int column, const char* name, const char16_t* caption) {
        auto* shown = new QLabel(toQString(caption), this);
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        field->setMaximumWidth(scaleForDpi(80));
        shown->setBuddy(field);
        numbers->addWidget(shown, row, column * 2);
        numbers->addWidget(field, row, column * 2 + 1);
        return field;
    };
    ui->RightMarginEdit = gridEdit(0, 0, "RightMarginEdit", u"&Right margin (default: 80)");
    ui->TabWidthEdit = gridEdit(1, 0, "TabWidthEdit", u"&Tab width (default: 4)");
    ui->IndentWidthEdit = gridEdit(2, 0, "IndentWidthEdit", u"I&ndent width (default: 1)");
    ui->MaxLineLengthEdit = gridEdit(0, 1, "MaxLineLengthEdit", u"Ma&ximum line length to parse (default: 2000)");
    numbers->setColumnStretch(4, 1);
    other->addLayout(numbers);

    QVBoxLayout* spelling = layoutOf(EditorOptionsPage::SpellChecking);
    boxesOf(spelling, EditorOptionsPage::SpellChecking);
    // Opens the engine's spelling page without exchanging the live-spelling bit, unlike the two
    // other buttons of this dialog that open the engine options.
    button(spelling, u"&Validator Spelling Options...",
           [this] { openEngineOptions(ZOLENGINE_OPTIONS_PAGE_SPELLING, /*syncSpelling=*/false); });
    button(spelling, u"&More Spelling Options...", [this] { MoreSpellingOptionsClick(); });
    label(spelling, u"Press the 'Validator Spelling Options' button for spelling options that affect spell checking "
                    u"during validations, including the spell checking message that is generated during a "
                    u"validation.\n\nPress the 'More Spelling Options' button for more spelling options, including "
                    u"language and custom dictionary options.");

    QVBoxLayout* associations = layoutOf(EditorOptionsPage::FileAssociations);
    button(associations, u"&Add File Associations", [this] { addFileAssociations(this, 0, 1); });
    button(associations, u"&Remove File Associations", [this] { removeFileAssociations(this, 1); });

    QVBoxLayout* fileOptions = layoutOf(EditorOptionsPage::FileOptions);
    boxesOf(fileOptions, EditorOptionsPage::FileOptions);
    ui->SaveFileFormatRadioGroup =
        radioGroup(fileOptions, "SaveFileFormatRadioGroup", u"Save File Format (default: UNIX)",
                   {u"&DOS/Windows (CR/LF)", u"&Macintosh (CR)", u"UNI&X (LF)"});
    ui->DocumentChangesRadioGroup = radioGroup(
        fileOptions, "DocumentChangesRadioGroup", u"If the Document Being Edited Changes on Disk (default: Prompt)",
        {u"&Prompt to reload from disk", u"&Automatically reload from disk without prompting",
         u"Do not prompt and do &not reload from disk"});

    // Has to come before the loop that lifts the length limits below, because DefaultExtEdit is
    // made in this call and would still be null there.
    buildFileTypesPage(ui->pageWidgets[static_cast<std::size_t>(EditorOptionsPage::FileTypes)]);

    QVBoxLayout* explorer = layoutOf(EditorOptionsPage::InternetExplorer);
    button(explorer, u"&Make Source Viewer in Internet Explorer", [this] { setSourceViewer(this); });
    button(explorer, u"&Restore Source Viewer in Internet Explorer", [this] { restoreSourceViewer(this, 0); });
    label(explorer, u"Administrator privileges are usually required to make the registry changes needed to change the "
                    u"behavior of 'View Source' in Internet Explorer.\n\nTherefore you may need to 1) re-run Zolvane "
                    u"with administrator privileges, 2) make the changes using the buttons above, then 3) restart "
                    u"Zolvane normally for the changes to take effect.\n\nPress the 'Help' button for more "
                    u"information.");

    QVBoxLayout* links = layoutOf(EditorOptionsPage::LinkChecking);
    boxesOf(links, EditorOptionsPage::LinkChecking);
    button(links, u"&More Link Checking Options in Validator Engine Options...",
           [this] { openEngineOptions(ZOLENGINE_OPTIONS_PAGE_LINK_CHECKING, /*syncSpelling=*/true); });

    boxesOf(layoutOf(EditorOptionsPage::Miscellaneous), EditorOptionsPage::Miscellaneous);

    QVBoxLayout* results = layoutOf(EditorOptionsPage::ResultsWindow);
    label(results, u"Include in the Main tab:");
    boxesOf(results, EditorOptionsPage::ResultsWindow);
    auto* fontLabel = label(results, u"&Font to use in Results Window (default: Verdana)");
    ui->ResultsFontComboBox = new QComboBox(this);
    ui->ResultsFontComboBox->setObjectName(QStringLiteral("ResultsFontComboBox"));
    ui->ResultsFontComboBox->setEditable(true);
    // Typed text is not added to the list, yet it remains the combo box's current text, so
    // OKBtnClick can store a font name that is not among the installed families.
    ui->ResultsFontComboBox->setInsertPolicy(QComboBox::NoInsert);
    // Gives the rows of the drop-down list a height of 16 pixels before scaling, with no width of
    // their own.
    const QSize itemSize(0, scaleForDpi(16));
    for (const QString& family : QFontDatabase::families()) {
        ui->ResultsFontComboBox->addItem(family);
        ui->ResultsFontComboBox->setItemData(ui->ResultsFontComboBox->count() - 1, itemSize, Qt::SizeHintRole);
    }
    ui->ResultsFontComboBox->setMaximumWidth(scaleForDpi(260));
    fontLabel->setBuddy(ui->ResultsFontComboBox);
    results->addWidget(ui->ResultsFontComboBox);
    // The three message kinds stand indented under their heading, the other options after them.
    auto* kinds = new QVBoxLayout;
    kinds->setContentsMargins(scaleForDpi(20), 0, 0, 0);
    // boxesOf has already put these boxes on the page, so each is found by its object name, taken
    // out of the page's layout and put in the indented one. The names must match the table, as the
    // pointer is used without a test.
    for (const char* name : {"IncludeGroupedMessagesCheckBox", "IncludeStyleMessagesCheckBox",
                             "IncludeAccessibilityCheckBox"}) {
        auto* check = findChild<QCheckBox*>(QLatin1String(name));
        results->removeWidget(check);
        kinds->addWidget(check);
    }
    // Index 0 is the heading label, so index 1 puts the indented group directly under it and ahead
    // of the remaining boxes.
    results->insertLayout(1, kinds);

    boxesOf(layoutOf(EditorOptionsPage::Startup), EditorOptionsPage::Startup);

    QVBoxLayout* browser = layoutOf(EditorOptionsPage::WebBrowser);
    boxesOf(browser, EditorOptionsPage::WebBrowser);
    ui->PreviewExtensionsEdit = edit(browser, "PreviewExtensionsEdit", u"E&xtensions to preview:");
    // Texts from the registry: an edit must not cut them at its default 32,767 characters.
    for (QLineEdit* text : {ui->PreviewExtensionsEdit, ui->DefaultExtEdit})
        text->setMaxLength(std::numeric_limits<int>::max());

    // The stretch pushes the controls to the top of the page. The two pages left out have a widget
    // with stretch 1 of their own, the sample editor and the file type list, which should take the
    // spare height instead.
    for (std::size_t page = 0; page < layouts.size(); ++page)
        if (page != static_cast<std::size_t>(EditorOptionsPage::FontsAndColors) &&
            page != static_cast<std::size_t>(EditorOptionsPage::FileTypes))
            layouts[page]->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* engineOptions = new QPushButton(QStringLiteral("Validator Engine Options"), this);
    connect(engineOptions, &QPushButton::clicked, this,
            [this] { openEngineOptions(ZOLENGINE_OPTIONS_PAGE_GENERAL, /*syncSpelling=*/true); });
    buttons->addWidget(engineOptions);
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    // OK and Cancel just end the modal loop. execute writes the settings afterwards, so nothing
    // needs undoing here on Cancel apart from what the dialog has already shared with others, such
    // as the live-spelling bit.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    for (QPushButton* shown : {ok, cancel, help}) buttons->addWidget(shown);
    frame.outer->addLayout(buttons);
}

void TEditorOptionsForm::buildFontsAndColorsPage(QWidget* page) {
    // Relies on the page having got a vertical box layout from buildOptionsPages; a static_cast
    // does not check it.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    ui->FontLabel = new ClickLabel(this);
    ui->FontLabel->setObjectName(QStringLiteral("FontLabel"));
    ui->FontLabel->setTextFormat(Qt::PlainText);
    ui->FontLabel->setCursor(Qt::PointingHandCursor);
    ui->FontLabel->clicked = [this] { ChooseFontClick(); };
    layout->addWidget(ui->FontLabel);

    auto* grid = new QGridLayout;
    const auto colourButton = [this, grid](int row, int column, const char16_t* caption,
                                           std::function<void()> click) {
        auto* shown = new QPushButton(toQString(caption), this);
        connect(shown, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
        grid->addWidget(shown, row, column);
    };
    colourButton(0, 0, u"Choose &Font...", [this] { ChooseFontClick(); });
    colourButton(0, 1, u"Font &Color...", [this] { ColourButtonClick(ColourButton::Font); });
    colourButton(0, 2, u"&Background Color...", [this] { ColourButtonClick(ColourButton::Background); });
    colourButton(1, 0, u"&Line Number Color...", [this] { ColourButtonClick(ColourButton::LineNumber); });
    colourButton(1, 1, u"&Highlight Color...", [this] { ColourButtonClick(ColourButton::Highlight); });
    colourButton(1, 2, u"Focu&s Color...", [this] { ColourButtonClick(ColourButton::Focus); });
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    ui->Sample = new EditView(this);
    ui->Sample->setObjectName(QStringLiteral("SampleEditor"));
    // The document starts empty, and setUpSample takes that as the sign that text, line classes
    // and the paint callback are still to be set.
    ui->sampleDocument = std::make_unique<EditDocument>();
    ui->Sample->setEditDocument(ui->sampleDocument.get());
    layout->addWidget(ui->Sample, 1);
    auto* note = new QLabel(QStringLiteral("NOTE: Sample editor is editable."), this);
    layout->addWidget(note);
}

// Builds the empty list and the two controls under it. The rows, the combo box entries and the
// default extension arrive from fillFileTypes when the page is first selected, so until then these
// controls say nothing about the settings.
void TEditorOptionsForm::buildFileTypesPage(QWidget* page) {
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    ui->FileTypeList = new QTreeWidget(this);
    ui->FileTypeList->setObjectName(QStringLiteral("FileTypeListView"));
    ui->FileTypeList->setColumnCount(3);
    ui->FileTypeList->setHeaderLabels({QStringLiteral("Document Type"), QStringLiteral("Syntax Highlighting"),
                                       QStringLiteral("File Extensions")});
    ui->FileTypeList->setRootIsDecorated(false);
    ui->FileTypeList->setUniformRowHeights(true);
    ui->FileTypeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->FileTypeList->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->FileTypeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->FileTypeList->setAllColumnsShowFocus(true);
    ui->FileTypeList->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid); "
                                                   "border-bottom: 1px solid palette(mid); }"));
    // A double click names its row, so it goes straight to editFileTypeRow; the button below first
    // has to find out whether a row is selected.
    connect(ui->FileTypeList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { editFileTypeRow(row); });
    layout->addWidget(ui->FileTypeList, 1);

    auto* editRow = new QPushButton(QStringLiteral("&Edit Selected Row"), this);
    connect(editRow, &QPushButton::clicked, this, [this] { EditSelectedRowClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(editRow);
    row->addStretch(1);
    layout->addLayout(row);

    auto* noExtension = new QLabel(QStringLiteral("If a file has no extension, &assume that it is of this type"), this);
    layout->addWidget(noExtension);
    ui->NoExtensionFileTypeComboBox = new QComboBox(this);
    ui->NoExtensionFileTypeComboBox->setObjectName(QStringLiteral("NoExtensionFileTypeComboBox"));
    ui->NoExtensionFileTypeComboBox->setMaximumWidth(scaleForDpi(260));
    noExtension->setBuddy(ui->NoExtensionFileTypeComboBox);
    layout->addWidget(ui->NoExtensionFileTypeComboBox);
    auto* defaultExt = new QLabel(QStringLiteral("&Default file extension"), this);
    layout->addWidget(defaultExt);
    ui->DefaultExtEdit = new QLineEdit(this);
    ui->DefaultExtEdit->setObjectName(QStringLiteral("DefaultExtEdit"));
    ui->DefaultExtEdit->setMaximumWidth(scaleForDpi(120));
    defaultExt->setBuddy(ui->DefaultExtEdit);
    layout->addWidget(ui->DefaultExtEdit);
}

// ---- showing -------------------------------------------------------------------------------------------------------

int TEditorOptionsForm::execute() {
    // The copies must be loaded before the dialog appears and are written back after it has closed
    // with Accepted. Running the dialog by another route would show stale values and lose the
    // changes.
    FormShow();
    const int result = ModalReplyLayer::exec(*this, ModalKind::Form);
    if (result == QDialog::Accepted) OKBtnClick();
    return result;
}

// Loads the copies first and the controls second, since the controls are filled from the copies.
// Without prg or its parts the affected copies keep the values they had. The file types page is
// left out here; preparePage fills it.
void TEditorOptionsForm::FormShow() {
    if (prg && prg->editorConfig) config = *prg->editorConfig;
    if (const interfaceclass* face = prg ? prg->interfaceSettings : nullptr) {
        words.interface40 = face->Flags40;
        words.flags2V45 = face->Flags2V45;
        words.flags3 = face->Flags3;
        words.flags4 = face->Flags4;
        words.flags5 = face->Flags5;
        words.tipFlags = face->TipFlags;
        resultsFontName = face->ResultsWindowFontName;
        maxLineLengthToParse = face->EditorMaxLineLengthToParse;
    }
    // Flags40 exists twice while the dialog is open. The check boxes work on words.options40, and
    // OKBtnClick puts it back into config before config is stored.
    words.options40 = config.Flags40;

    // Each box shows one bit of one word. With a box whose bit is 0x4, a word of 0x6 ticks it and
    // a word of 0x2 does not.
    for (const auto& [check, box] : ui->boxes) check->setChecked((words.word(box->word) & box->bit) != 0);
    const auto decimal = [](std::int64_t value) { return QString::number(value); };
    ui->RightMarginEdit->setText(decimal(config.RightMargin));
    ui->TabWidthEdit->setText(decimal(config.TabWidth));
    ui->IndentWidthEdit->setText(decimal(config.IndentWidth));
    ui->FocusTimeEdit->setText(decimal(config.EditorFocusTime));
    ui->MaxLineLengthEdit->setText(decimal(maxLineLengthToParse));
    ui->PreviewExtensionsEdit->setText(toQString(config.BrowserPreviewExtensions));
    ui->ResultsFontComboBox->setCurrentText(toQString(resultsFontName));
    // Compares each button's id with the wanted item, so item 1 of three leaves the second button
    // checked and the others clear, and an item of -1 clears all of them.
    const auto setRadio = [](QButtonGroup* group, int item) {
        // A stored value outside the items shows none; setExclusive(false) lets the checked one go.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == item);
        group->setExclusive(true);
    };
    setRadio(ui->SaveFileFormatRadioGroup, saveFormatItem(config.SaveFileFormat));
    setRadio(ui->DocumentChangesRadioGroup, docChangeItem(config.DocChangeAction));
    // The boxes were set without signals, so the two clipboard boxes that depend on the watch
    // option have to be enabled or disabled here.
    ClipboardWatchCheckBoxClick();
    // On a repeated showing the sample already exists and has to take up the freshly loaded
    // colours and options. On a first showing it waits until its page is selected.
    if (pageFlags & kFontsAndColorsReady) setUpSample();

    raise();
    activateWindow();
    // A page request holds for one showing: it is marked as used, so the next showing keeps the
    // node that was last current.
    if (pageRequest == kRequestFileTypes || pageRequest == kRequestResultsWindow) {
        selectNode(pageRequest == kRequestFileTypes ? u"Files > File Types" : u"Results Window");
        pageRequest = kRequestUsed;
    }
    // Called directly as well, because a node that was already current gives no change notice. It
    // sets the page and the band and fills the page if that is still to be done, now that config
    // is loaded.
    onNodeChanged();
    ui->Tree->setFocus();
}

// ---- pages ---------------------------------------------------------------------------------------------------------

EditorOptionsPage TEditorOptionsForm::currentPage() const {
    // The tree item carries the page number. Without a current item the blank page is the answer,
    // so callers get a usable value in either case.
    const QTreeWidgetItem* item = ui->Tree->currentItem();
    return item ? static_cast<EditorOptionsPage>(item->data(0, Qt::UserRole).toInt()) : EditorOptionsPage::Blank;
}

std::u16string TEditorOptionsForm::bandText() const { return fromQString(ui->Band->text()); }

QWidget* TEditorOptionsForm::currentPageWidget() const { return ui->Pages->currentWidget(); }

// The path is made of node texts joined with " > ", as in "Files > File Types"; the result tells
// whether the node was selected.
bool TEditorOptionsForm::selectNode(const std::u16string& path) {
    return selectTreeNodeByPath(ui->Tree, path);
}

// Keeps the stacked page, the band and the page's contents in step with the tree. With no current
// item everything stays as it is.
void TEditorOptionsForm::onNodeChanged() {
    const QTreeWidgetItem* item = ui->Tree->currentItem();
    if (!item) return;
    const EditorOptionsPage page = currentPage();
    ui->Pages->setCurrentIndex(static_cast<int>(page));
    StrStoreW path;
    getTreeNodePath(path, item);
    ui->Band->setText(path.view() == u"Editor" ? toQString(kBlankBand) : toQString(path));
    preparePage(page);
}

// Fills the two costlier pages once each, on their first selection. The flags have further
// readers: FormShow, refreshFontLabel and ColourButtonClick touch the sample, and OKBtnClick reads
// the file type controls, just when the matching flag is set.
void TEditorOptionsForm::preparePage(EditorOptionsPage page) {
    if (page == EditorOptionsPage::FileTypes && !(pageFlags & kFileTypesFilled)) {
        pageFlags |= kFileTypesFilled;
        fillFileTypes();
    } else if (page == EditorOptionsPage::FontsAndColors && !(pageFlags & kFontsAndColorsReady)) {
        pageFlags |= kFontsAndColorsReady;
        setUpSample();
    }
}

void TEditorOptionsForm::HelpBtnClick() {
    // Shows the topic of the page now selected. The entry point can be null, and then the button
    // does nothing.
    if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
        show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, editorOptionsHelpTopic(currentPage()), 0);
}

// ---- check boxes ---------------------------------------------------------------------------------------------------

void TEditorOptionsForm::setBit(EditorOptionWord word, std::uint32_t bit, bool on) {
    // A reference into the dialog's copy, so the program's word stays as it is until OK. With
    // value 0x5, switching bit 0x4 off gives 0x1 and switching bit 0x2 on gives 0x7; the other
    // bits are kept.
    std::uint32_t& value = words.word(word);
    value = on ? value | bit : value & ~bit;
}

// The one route by which a box changes its bit, for a user's click as well as for offerToEnable.
// It looks the box up by object name, brings tick and bit into step and runs the follow-up work of
// the two boxes that have some. An unknown name changes nothing and returns false.
bool TEditorOptionsForm::clickCheckBox(const char* name, bool ticked) {
    for (const auto& [check, box] : ui->boxes) {
        if (std::string_view(box->name) != name) continue;
        check->setChecked(ticked);
        setBit(box->word, box->bit, ticked);
        // Bit and word are both compared, because the same bit value can mean something else in
        // another word.
        if (box->bit == prgconfigclass::kFlags40WatchClipboard && box->word == EditorOptionWord::Options40)
            ClipboardWatchCheckBoxClick();
        if (box->bit == interfaceclass::kFlags3LiveSpelling && box->word == EditorOptionWord::Flags3)
            LiveSpellingCheckBoxClick();
        return true;
    }
    return false;
}

// The two boxes make sense just while the clipboard is watched. Disabling them leaves their ticks
// and bits alone, so the choices are back when watching is switched on again.
void TEditorOptionsForm::ClipboardWatchCheckBoxClick() {
    const bool watching = (words.options40 & prgconfigclass::kFlags40WatchClipboard) != 0;
    for (const char* name : {"ClipboardAutoValidateCheckBox", "ClipboardSetFocusCheckBox"})
        if (auto* check = findChild<QCheckBox*>(QLatin1String(name))) check->setEnabled(watching);
}

// clickCheckBox has already put the new state in words.flags3. It goes to the spell checker and is
// then read back, so the box ends up showing what the checker really holds.
void TEditorOptionsForm::LiveSpellingCheckBoxClick() {
    spellingSyncOut();
    spellingSyncIn();
}

// Changes the bit in the copy without touching a check box; callers that show the option have to
// update their own control.
void TEditorOptionsForm::SmartTabCheckBoxClick(bool on) {
    setBit(EditorOptionWord::Interface40, interfaceclass::kFlags40SmartTab, on);
}

// ---- spelling and the engine's windows ----------------------------------------------------------------------------

void TEditorOptionsForm::spellingSyncOut() {
    // Hands the dialog's live-spelling bit to the spell checker, if there is one. The checker's
    // other options are read first and written back unchanged, since they share one value with
    // this bit.
    const std::shared_ptr<SpellChecker> checker = engineSpellChecker();
    if (!checker) return;
    const std::uint32_t options = checker->spellOptions();
    const bool live = (words.flags3 & interfaceclass::kFlags3LiveSpelling) != 0;
    checker->setSpellOptions(live ? options | SpellChecker::kSpellLiveSpelling
                                  : options & ~SpellChecker::kSpellLiveSpelling);
}

// Takes the live-spelling state back into three places: the dialog's copy, the program's Flags3
// and the check box. The copy must follow, or OKBtnClick would write the old bit over the new one.
void TEditorOptionsForm::spellingSyncIn() {
    // Without a spell checker the copy's bit stands for its answer.
    const std::shared_ptr<SpellChecker> checker = engineSpellChecker();
    const bool live = checker ? (checker->spellOptions() & SpellChecker::kSpellLiveSpelling) != 0
                              : (words.flags3 & interfaceclass::kFlags3LiveSpelling) != 0;
    setBit(EditorOptionWord::Flags3, interfaceclass::kFlags3LiveSpelling, live);
    // Goes straight into the program's settings rather than waiting for OK, so the program agrees
    // with the spell checker even when the dialog is cancelled. The other bits of Flags3 are not
    // touched.
    if (interfaceclass* face = prg ? prg->interfaceSettings : nullptr)
        face->Flags3 = live ? face->Flags3 | interfaceclass::kFlags3LiveSpelling
                            : face->Flags3 & ~interfaceclass::kFlags3LiveSpelling;
    if (auto* check = findChild<QCheckBox*>(QStringLiteral("LiveSpellingCheckBox"))) check->setChecked(live);
}

// The engine's dialog can change the live-spelling option too. Sending the bit out before and
// reading it in after makes that dialog start from this one's state and this one take over the
// result.
void TEditorOptionsForm::openEngineOptions(int page, bool syncSpelling) {
    if (syncSpelling) spellingSyncOut();
    openValidatorOptions(this, page);
    if (syncSpelling) spellingSyncIn();
}

// Wraps the set-up dialog in the same exchange as openEngineOptions: out first, so that it starts
// with the state ticked here, and in afterwards, so that a change made there shows in the box.
void TEditorOptionsForm::MoreSpellingOptionsClick() {
    spellingSyncOut();
    const EngineEntryPoints& engine = engineEntryPoints();
    // Without the engine the spell checker's own set-up runs.
    if (!engine.ZOLSpellCheckW || engine.ZOLSpellCheckW(ZOLENGINE_SPELLING_OPTIONS) != 0)
        spellCallback(nullptr, ZOLENGINE_SPELL_SETUP_DIALOG);
    spellingSyncIn();
}

// ---- file types ----------------------------------------------------------------------------------------------------

void setFileTypeRowTexts(QTreeWidgetItem* row, const parserclass& record) {
    // Used for filling a new row and for refreshing it after an edit, so both show the same three
    // texts. A null row is ignored.
    if (!row) return;
    row->setText(0, toQString(record.Description));
    row->setText(1, toQString(record.getText(3, 0)));
    row->setText(2, toQString(record.FileExtensions));
}

namespace {

// The row holds a plain pointer and owns nothing: the record has to stay in the program's list as
// long as the row exists. A null row or a row without data gives null.
parserclass* recordOfRow(const QTreeWidgetItem* row) {
    return row ? static_cast<parserclass*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

// Fills the list, the combo box for files without extension and the default extension in one pass.
// List and combo box select their records differently, so a combo box index says nothing about a
// row. With no list of types the rows stay empty and the combo box has its first entry alone.
void TEditorOptionsForm::fillFileTypes() {
    FileTypeList* types = prg && prg->runtimeState ? prg->runtimeState->fileTypes.get() : nullptr;
    // With sorting on, a row could move each time a text is set; the list is therefore filled
    // unsorted and sorted once at the end.
    ui->FileTypeList->setSortingEnabled(false);
    ui->FileTypeList->clear();
    ui->NoExtensionFileTypeComboBox->clear();
    ui->NoExtensionFileTypeComboBox->addItem(toQString(kUnrecognized));
    int chosen = 0;
    if (types) {
        for (parserclass* record : *types) {
            // Colour schemes and hidden records get no row. A hidden record can still reach the
            // combo box below, as the test there leaves out colour schemes and records without a
            // description.
            if (!(record->ParserFlags & (parserclass::kColorScheme | parserclass::kHidden))) {
                auto* row = new QTreeWidgetItem(ui->FileTypeList);
                setFileTypeRowTexts(row, *record);
                // The pointer to the record is kept with the row because sorting moves rows about;
                // the row's position therefore cannot serve as an index into the types.
                row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
            }
            if ((record->ParserFlags & parserclass::kColorScheme) || record->Description.isEmpty()) continue;
            ui->NoExtensionFileTypeComboBox->addItem(toQString(record->Description));
            // The stored setting is a key, while the combo box shows descriptions, so the match is
            // made here on the record, ignoring ASCII case. The first match wins; with none, index
            // 0 "Unrecognized" stays chosen. If the matching record is the third one added, chosen
            // becomes 3, because "Unrecognized" holds index 0.
            if (chosen == 0 && asciiEqualNoCase(record->key.view(), config.NoExtensionFileTypeID.view()))
                chosen = ui->NoExtensionFileTypeComboBox->count() - 1;
        }
    }
    ui->NoExtensionFileTypeComboBox->setCurrentIndex(chosen);
    ui->FileTypeList->setSortingEnabled(true);
    ui->FileTypeList->sortByColumn(0, Qt::AscendingOrder);
    ui->FileTypeList->header()->resizeSections(QHeaderView::ResizeToContents);
    ui->DefaultExtEdit->setText(toQString(config.DefaultFileExtension));
}

int TEditorOptionsForm::fileTypeRowCount() const { return ui->FileTypeList->topLevelItemCount(); }

QTreeWidgetItem* TEditorOptionsForm::fileTypeRow(int index) const { return ui->FileTypeList->topLevelItem(index); }

void TEditorOptionsForm::EditSelectedRowClick() {
    QTreeWidgetItem* row = ui->FileTypeList->currentItem();
    // The tree's current item is the one with the focus and need not be selected, so both are
    // tested before a row is edited.
    if (!row || !row->isSelected()) {
        showTaskDialog(this, u"Please select a row to edit.", u"Zolvane: Select Row",
                       kMbIconInformation | kMbSetForeground, nullptr, nullptr);
        return;
    }
    editFileTypeRow(row);
}

// Opens the parser dialog on the row's own record. After Accepted the texts are read from the
// record again, and a row that leads to no record is ignored.
void TEditorOptionsForm::editFileTypeRow(QTreeWidgetItem* row) {
    parserclass* record = recordOfRow(row);
    if (!record) return;
    TEditParserForm dialog(this);
    dialog.record = record;
    if (dialog.execute() == QDialog::Accepted) setFileTypeRowTexts(row, *record);
}

// ---- fonts and colours ---------------------------------------------------------------------------------------------

std::u16string TEditorOptionsForm::fontLabel() const { return fromQString(ui->FontLabel->text()); }

void TEditorOptionsForm::refreshFontLabel() {
    // Before the page is prepared there is nothing to refresh; setUpSample calls this once its own
    // work is done.
    if (!(pageFlags & kFontsAndColorsReady)) return;
    const QFont& font = *config.editorFont;
    ui->FontLabel->setText(toQString(fontLabelText(fromQString(font.family()), font.pointSize())));
    ui->Sample->setTextFontAndColors(font, colourOf(config.EditorFontColor), colourOf(config.EditorBackgroundColor));
    setSpecialCharGlyphs(ui->Sample, fromQString(font.family()));
}

void TEditorOptionsForm::setUpSample() {
    // Runs on the first selection of the page and again on each later showing of the form. The
    // view settings and colours are applied each time, while the document is filled just when it
    // is empty.
    EditView* view = ui->Sample;
    setupEditView(view, kRoleOptionsPreview);
    applyViewOptions(view, kViewOptionsAll);
    EditViewSettings settings = view->viewSettings();
    // Taken from the dialog's copy rather than the program's settings, so a tick that has not been
    // confirmed with OK already shows in the sample. The settings are read, changed in this one
    // field and written back to keep the rest.
    settings.highlightCaretLine = (words.flags4 & interfaceclass::kFlags4HighlightCaretLine) != 0;
    view->setViewSettings(settings);
    GutterBars bars = view->gutterBars();
    bars.lineNumbers = true;
    view->setGutterBars(bars);
    view->setLineNumberColor(colourOf(config.EditorLineNumberColor));
    view->setCaretLineBackgroundColor(colourOf(config.EditorSelectedLineBgColor));

    EditDocument& document = *ui->sampleDocument;
    // The sample can be edited, so text the user typed survives a later showing. An emptied
    // document gets the sample text again.
    if (document.charCount() == 0) {
        setupEditDocument(&document, kSetupToolResult);
        // The line classes are defined before the text goes in, so they exist by the time
        // colourSampleLines assigns them.
        for (const SampleColours& colours : kSampleColours)
            document.defineLineClass(colours.lineClass, colours.background, colours.text);
        document.setText(kSampleText);
        view->applySyntaxScheme();
        // The view reports its painting, and the lines are classified again then, so the colours
        // follow the user's edits and scrolling.
        view->linesPainted = [this](EditView&) { colourSampleLines(); };
    }
    refreshFontLabel();
    colourSampleLines();
}

void TEditorOptionsForm::colourSampleLines() {
    // A paint callback: only the lines on screen, and only those whose class changes (no repaint follows).
    EditView* view = ui->Sample;
    EditDocument& document = *ui->sampleDocument;
    // The view's range can reach past the document, so it is cut on both sides. With 5 lines and a
    // last visible line of 9, end is 4; a negative first line starts at 0. An empty range simply
    // skips the loop.
    const auto [first, last] = view->visibleDocumentLines();
    const std::int32_t end = std::min(last, document.lineCount() - 1);
    for (std::int32_t line = std::max(first, 0); line <= end; ++line) {
        // The class is worked out from the text as it stands now, so a line gains or loses its
        // colour as it is edited.
        const int lineClass = sampleLineClass(document.lineText(line));
        if (document.lineClass(line) != lineClass) document.setLineClass(line, lineClass);
    }
}

void TEditorOptionsForm::ChooseFontClick() {
    // Starts from the font in config and, once accepted, puts the choice back there.
    // refreshFontLabel then shows it in both the label and the sample.
    QFontDialog dialog(*config.editorFont, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("Font"));
    if (ModalReplyLayer::exec(dialog, ModalKind::FontDialog) != QDialog::Accepted) return;
    *config.editorFont = dialog.currentFont();
    refreshFontLabel();
}

// Asked after a colour was chosen that has no effect while its option is off. Nothing is asked
// when the option is already on, and any answer but Yes leaves it off; the chosen colour is kept
// either way.
void TEditorOptionsForm::offerToEnable(std::uint32_t bit, const char* boxName, const char16_t* caption,
                                       const char16_t* text) {
    // Looks in Flags4 alone, so the bit passed has to belong to that word and match the box named
    // by boxName.
    if (words.flags4 & bit) return;
    constexpr std::uint32_t kQuestion = kMbButtonsYesNo | kMbIconInformation | kMbSetForeground;
    if (showTaskDialog(this, text, caption, kQuestion, nullptr, nullptr) != kIdYes) return;
    // Going through clickCheckBox brings the box on the other page and the bit in the copy into
    // step, just as a click there would.
    clickCheckBox(boxName, true);
}

// All five colour buttons share one course: pick the field of config, let the dialog change it,
// then show the result where the sample can show it. Cancel returns before anything is stored. The
// program's own colours change at OK.
void TEditorOptionsForm::ColourButtonClick(ColourButton which) {
    // Points into config, so the dialog's starting colour and its result use the same field. Each
    // button needs a case here, because target is used without a test for null.
    std::int32_t* target = nullptr;
    switch (which) {
    case ColourButton::Font: target = &config.EditorFontColor; break;
    case ColourButton::Background: target = &config.EditorBackgroundColor; break;
    case ColourButton::LineNumber: target = &config.EditorLineNumberColor; break;
    case ColourButton::Highlight: target = &config.EditorSelectedLineBgColor; break;
    case ColourButton::Focus: target = &config.EditorFocusLineBgColor; break;
    }
    QColorDialog dialog(colourOf(*target), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("Color"));
    if (ModalReplyLayer::exec(dialog, ModalKind::ColourDialog) != QDialog::Accepted) return;
    *target = static_cast<std::int32_t>(colorToRef(dialog.currentColor()));
    // Before the sample is set up the colour is merely stored; setUpSample reads config and
    // applies it later.
    const bool sampleReady = (pageFlags & kFontsAndColorsReady) != 0;
    switch (which) {
    case ColourButton::Font:
    case ColourButton::Background:
        // The view takes font, text colour and background in one call, so the two values that did
        // not change are passed along with the new one.
        if (sampleReady)
            ui->Sample->setTextFontAndColors(*config.editorFont, colourOf(config.EditorFontColor),
                                             colourOf(config.EditorBackgroundColor));
        // The tip belongs to the font colour alone, though both buttons share this branch. It
        // needs the program's settings, because showTip is given the address of TipFlags there.
        if (which == ColourButton::Font && prg && prg->interfaceSettings)
            showTip(this,
                    u"Please note that the font color setting has a different effect depending on whether or not "
                    u"syntax highlighting is being used. If syntax highlighting is not being used, then the entire "
                    u"document text will be the font color. If syntax highlighting is being used, then only certain "
                    u"portions of the document text may be affected by the font color setting.",
                    &prg->interfaceSettings->TipFlags, interfaceclass::kTipFontColor, 0);
        // The tip clears its bit in the program object; OK copies the dialog's TipFlags back, so the copy must
        // not bring the bit back to life.
        if (prg && prg->interfaceSettings && !(prg->interfaceSettings->TipFlags & interfaceclass::kTipFontColor))
            words.tipFlags &= ~interfaceclass::kTipFontColor;
        break;
    case ColourButton::LineNumber:
        if (sampleReady) ui->Sample->setLineNumberColor(colourOf(config.EditorLineNumberColor));
        break;
    case ColourButton::Highlight:
        if (sampleReady) ui->Sample->setCaretLineBackgroundColor(colourOf(config.EditorSelectedLineBgColor));
        offerToEnable(interfaceclass::kFlags4HighlightCaretLine, "HighlightCurrentLineCheckBox",
                      u"Zolvane: Enable Current Line Highlighting?",
                      u"For highlighting to work, the 'highlight current line' option must be enabled. This option "
                      u"is currently disabled.\n\nDo you want to enable this option now?");
        break;
    case ColourButton::Focus:
        // The sample is not given the focus colour, so the choice just waits in config, and the
        // user is offered the option it depends on.
        offerToEnable(interfaceclass::kFlags4FocusLine, "HighlightFocusLineCheckBox",
                      u"Zolvane: Enable Focus Line Highlighting?",
                      u"For focus highlighting to work, the 'highlight focus line' option must be enabled. This "
                      u"option is currently disabled.\n\nDo you want to enable this option now?");
        break;
    }
}

// ---- OK ------------------------------------------------------------------------------------------------------------

void TEditorOptionsForm::OKBtnClick() {
    // Without both settings objects nothing is written at all, so the program never gets half of
    // the dialog's values.
    if (!prg || !prg->editorConfig || !prg->interfaceSettings) return;
    interfaceclass& face = *prg->interfaceSettings;
    config.BrowserPreviewExtensions.setString(fromQString(ui->PreviewExtensionsEdit->text()).c_str());
    // Hands the edit's text to the shared parser together with the field to change. The field
    // comes in holding the value loaded by FormShow, and the kind of number tells the parser which
    // rules apply.
    const auto take = [](EditorOptionNumber which, const QLineEdit* edit, std::int32_t& value) {
        takeEditorOptionNumber(which, fromQString(edit->text()), value);
    };
    take(EditorOptionNumber::RightMargin, ui->RightMarginEdit, config.RightMargin);
    take(EditorOptionNumber::TabWidth, ui->TabWidthEdit, config.TabWidth);
    take(EditorOptionNumber::IndentWidth, ui->IndentWidthEdit, config.IndentWidth);
    take(EditorOptionNumber::FocusTime, ui->FocusTimeEdit, config.EditorFocusTime);
    // An empty optional means the text gave no usable length; the copy and the program's setting
    // then both keep the old value.
    if (const std::optional<std::uint32_t> length = maxLineLengthOfText(fromQString(ui->MaxLineLengthEdit->text()))) {
        maxLineLengthToParse = *length;
        face.EditorMaxLineLengthToParse = *length;
    }
    // The combo box and the extension edit are still empty if their page was never selected.
    // Reading them then would replace the stored type and extension with nothing, so config keeps
    // what FormShow loaded.
    if (pageFlags & kFileTypesFilled) {
        FileTypeList* types = prg->runtimeState ? prg->runtimeState->fileTypes.get() : nullptr;
        const std::u16string chosen = fromQString(ui->NoExtensionFileTypeComboBox->currentText());
        // "Unrecognized" is no type's description (nor is a type chosen from an empty list).
        const char16_t* key = ui->NoExtensionFileTypeComboBox->currentIndex() > 0
                                  ? findKeyByDescription(types, 1, chosen.c_str(), 0)
                                  : nullptr;
        // The description chosen in the combo box is turned back into the type's key, the reverse
        // of the match in fillFileTypes. Without a key the setting becomes empty, which shows as
        // "Unrecognized" the next time.
        config.NoExtensionFileTypeID.setString(key ? key : u"");
        config.DefaultFileExtension.setString(fromQString(ui->DefaultExtEdit->text()).c_str());
    }
    resultsFontName.setString(fromQString(ui->ResultsFontComboBox->currentText()).c_str());
    face.ResultsWindowFontName = resultsFontName;
    // checkedId gives -1 when no button is checked, which happens when the stored value matched
    // none of the items. The value is then left alone instead of being replaced by a guess.
    if (const int item = ui->SaveFileFormatRadioGroup->checkedId(); item >= 0)
        config.SaveFileFormat = saveFormatOfItem(item);
    if (const int item = ui->DocumentChangesRadioGroup->checkedId(); item >= 0)
        config.DocChangeAction = docChangeOfItem(item);

    // Whole words are written back, so a bit changed in the program while the dialog was open is
    // overwritten here unless the copy followed it, as it does for live spelling and the font
    // colour tip.
    face.Flags40 = words.interface40;
    face.Flags2V45 = words.flags2V45;
    face.Flags3 = words.flags3;
    face.Flags4 = words.flags4;
    face.Flags5 = words.flags5;
    face.TipFlags = words.tipFlags;
    // The check boxes worked on the separate word, so it has to be put into config before config
    // is copied to the program; otherwise the old flags would be stored.
    config.Flags40 = words.options40;
    *prg->editorConfig = config;
    // Runs after the settings are stored and on each OK while the option is set, not just when it
    // was newly ticked. The function is called only if one has been provided.
    if ((face.Flags3 & interfaceclass::kFlags3ForgetPasswords) && deleteStoredPasswords) deleteStoredPasswords(this);
}
