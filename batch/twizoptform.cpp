// twizoptform.cpp - TWizOptForm: the pages, the showing, the tool list and its explanation, the browse buttons
// and storeOptions with its limits.
#include "batch/twizoptform.h"

#include "core/char16.h"
#include "core/strstoreexw.h"
#include "editor/enginewindows.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/optionspages.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <optional>
#include <vector>

namespace {

// Builds and runs the batch options dialog on its own copy of the batch settings. execute() loads
// the program's settings into that copy and the controls, then shows the dialog modally. Check
// boxes and radio buttons change the copy as they are clicked, while edits and combo boxes are
// read at OK by storeOptions, which then assigns the whole copy back. Cancel leaves the program's
// settings alone, except for a CSS or footer file picked with its browse button. Constant tables
// drive the check boxes, the tool list and the page tree, and page values double as indexes of the
// layouts and the stack.
constexpr const char16_t* kHtmlFilter = u"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*";
constexpr const char16_t* kCssFilter = u"CSS Files (*.css)|*.css|All Files (*.*)|*.*";
constexpr const char16_t* kBlankHeader = u"Please select an options page";

/// The tool texts in the list's order with their codes.
struct Tool {
    // Shown in the combo box and also the key by which toolCode finds the code again, so two tools
    // must not share a text, not even one that differs in letter case alone.
    const char16_t* text;
    // The value kept in the settings as jobType. It does not depend on the position in the table,
    // so entries can be reordered without changing what stored settings mean.
    std::uint32_t code;
};
// The first entry is the fallback for an unknown code, both in toolText and when the dialog is
// filled. toolCode falls back to the literal 1, so Validator has to stay first for the two to
// agree.
constexpr Tool kTools[] = {{u"Validator", 1},           {u"Link check", 7},
                           {u"Spell check", 8},         {u"Template", 6},
                           {u"Convert file format", 5}, {u"Lowercase", 3},
                           {u"Uppercase", 2},           {u"Remove tags", 4},
                           {u"Quote attribute values", 9}, {u"HTML Tidy (with dialog)", 10},
                           {u"HTML Tidy (no dialog)", 11}};

/// A check box of a page: the option word (1 or 2) and its bit.
struct Box {
    TWizOptForm::Page page;
    const char* name;
    const char* caption;
    int word;
    std::uint32_t bit;
};
// The order here is the order of the check boxes on their page. buildPages looks several of them
// up again by name to place labels or to move them, so a name changed here must be changed there
// too.
constexpr Box kBoxes[] = {
    {TWizOptForm::kPageMisc, "AutoSetIFlagCheckBox",
     "Automatically set the &I flag to include subfolders when adding a folder target (default: checked)", 1,
     batchwizclass::kOptionFolderSubfolders},
    {TWizOptForm::kPageMisc, "AutoFollowLinksCheckbox",
     "Automatically set the &follow links option when targets are added (default: unchecked)", 1,
     batchwizclass::kOptionAutoFollowLinks},
    {TWizOptForm::kPageMisc, "AutoAutoSizeCheckBox",
     "Automatically AutoSize &columns when a new target list is loaded (default: checked)", 1,
     batchwizclass::kOptionAutoSizeColumns},
    {TWizOptForm::kPageMisc, "DCOpenInEditorCheckBox",
     "&Double-click a target to open it in editor; uncheck to open target properties (default: checked)", 1,
     batchwizclass::kOptionDoubleClickOpens},
    {TWizOptForm::kPageTool, "EnableLinkCheckingCheckBox",
     "&Enable link checking (and generate link reports) when validating (default: unchecked)", 1,
     batchwizclass::kOptionLinkChecking},
    {TWizOptForm::kPageFileOptions, "AutoDeleteReportFiles",
     "&Automatically delete old report files before generating a new report (default: checked)", 2,
     batchwizclass::kOption2DeleteOldReports},
    {TWizOptForm::kPageLinks, "MasterLinkReportCheckBox",
     "Generate a &Master Link Report (list of error links and list of warning links) (default: checked)", 2,
     batchwizclass::kOption2MasterLinkReport},
    {TWizOptForm::kPageLinks, "AlwaysGenerateLinkReportCheckBox",
     "&Always generate a link report (even for documents with no errors or warnings) (default: unchecked)", 1,
     batchwizclass::kOptionAlwaysLinkReport},
    {TWizOptForm::kPageLinks, "ActuallyLinkCheckBox",
     "&Link each link in the link report to the link it represents (default: checked)", 1,
     batchwizclass::kOptionLinkAddresses},
    {TWizOptForm::kPageLinks, "IncludeFailedLinksCheckBox",
     "Error links (&404 errors and missing files) (default: checked)", 1, batchwizclass::kOptionLinkRowsBad},
    {TWizOptForm::kPageLinks, "IncludeWarningLinksCheckBox",
     "&Warning links (default: checked)", 1, batchwizclass::kOptionLinkRowsWarning},
    {TWizOptForm::kPageLinks, "IncludeNotCheckedLinksCheckBox",
     "&Not checked links (default: unchecked)", 1, batchwizclass::kOptionLinkRowsNotChecked},
    {TWizOptForm::kPageLinks, "IncludePassedLinksCheckBox",
     "&OK links (default: unchecked)", 1, batchwizclass::kOptionLinkRowsGood},
    {TWizOptForm::kPageLinks, "IncludeOrderColumnCheckBox",
     "Or&der (default: checked)", 2, batchwizclass::kOption2ColumnOrder},
    {TWizOptForm::kPageLinks, "IncludeLineCharColumnCheckBox",
     "Line:Cha&r (default: checked)", 2, batchwizclass::kOption2ColumnLineChar},
    {TWizOptForm::kPageLinks, "IncludeBytesColumnCheckBox",
     "&Bytes (default: checked)", 2, batchwizclass::kOption2ColumnBytes},
    {TWizOptForm::kPageLinks, "IncludeResponseTimeColumnCheckBox",
     "Response &time (default: checked)", 2, batchwizclass::kOption2ColumnTime},
    {TWizOptForm::kPageLinks, "IncludeContentTypeColumnCheckBox",
     "&Content-Type (default: unchecked)", 2, batchwizclass::kOption2ColumnContentType},
    {TWizOptForm::kPageFormat, "IncludeErrorsCheckBox", "&Errors", 1, batchwizclass::kOptionIncludeErrors},
    {TWizOptForm::kPageFormat, "IncludeWarningsCheckBox", "&Warnings", 1, batchwizclass::kOptionIncludeWarnings},
    {TWizOptForm::kPageFormat, "IncludeMessagesCheckBox", "&Messages", 1, batchwizclass::kOptionIncludeMessages},
    {TWizOptForm::kPageFormat, "AppendMSGID",
     "Append message IDs to the message text (\"[MSGID:xxx]\" or \"[MSGID:NONE]\") (default: unchecked)", 2,
     batchwizclass::kOption2MessageIds},
    {TWizOptForm::kPageFormat, "CombineMessagesCheckBox",
     "&Combine similar messages into one message with a list of repeated locations (default: checked)", 2,
     batchwizclass::kOption2CombineMessages},
    {TWizOptForm::kPageInclude, "IncludeGrandTotalReportCheckBox",
     "Gran&d Totals Report (total docs processed, total errs, warns, etc.) (default: checked)", 1,
     batchwizclass::kOptionGrandTotals},
    {TWizOptForm::kPageInclude, "IncludeSummaryCheckBox",
     "&Summary Report (list of docs containing 1) errors, 2) warnings, 3) no errors or warnings) (default: checked)", 1,
     batchwizclass::kOptionSummary},
    {TWizOptForm::kPageInclude, "IncludeNoErrorsWarningsDocsInSummaryCheckBox",
     "In Summary Report, list documents containing &no errors or warnings or no bad links (default: checked)", 1,
     batchwizclass::kOptionSummaryListsAll},
    {TWizOptForm::kPageInclude, "OnlyErrorOrWarningResultsCheckBox",
     "Include Message Repor&ts only for documents containing errors or warnings (default: checked)", 1,
     batchwizclass::kOptionErrorsOnly},
    {TWizOptForm::kPageInclude, "IncludeDupMetaDescsCheckBox",
     "'Duplicate Meta Descriptions' Report ('Validate' tool only) (default: checked)", 2,
     batchwizclass::kOption2DuplicateDescriptions},
    {TWizOptForm::kPageInclude, "IncludeDupPageTitlesCheckBox",
     "'D&uplicate Page Titles' Report ('Validate' tool only) (default: checked)", 2,
     batchwizclass::kOption2DuplicateTitles},
    {TWizOptForm::kPageInclude, "IncludeImpMessagesCheckBox",
     "'&Important Messages/Errors From Job Run' Report (default: checked)", 2,
     batchwizclass::kOption2ImportantMessages},
    {TWizOptForm::kPageWhenDone, "AutoDeselectCheckBox",
     "After validating, set process to '&No' if target has no errors, warnings, or bad links (default: checked)", 1,
     batchwizclass::kOptionAutoDeselect},
    {TWizOptForm::kPageWhenDone, "AutoOpenHTMLReportCheckBox",
     "&Automatically open the report when finished (default: checked)", 1, batchwizclass::kOptionOpenReport},
    {TWizOptForm::kPageWhenRunning, "RedirectedLinkErrorMessageCheckbox",
     "Treat re&directed URL messages as errors in the Batch Progress Tab (default: unchecked)", 2,
     batchwizclass::kOption2RedirectIsError},
    {TWizOptForm::kPageWhenRunning, "CheckMemoryCheckBox",
     "Check &memory and stop if it's getting too low (otherwise program may crash) (default: checked)", 2,
     batchwizclass::kOption2CheckMemory},
    {TWizOptForm::kPageWhenRunning, "ShowProgressCheckBox",
     "Show &progress bar for Ruzoz Adurod operations", 1, batchwizclass::kOptionShowProgress},
};

/// The tree of pages.
constexpr OptionsPageNode kNodes[] = {
    {u"Limits", -1, TWizOptForm::kPageLimits},          {u"Miscellaneous", -1, TWizOptForm::kPageMisc},
    {u"Report Options", -1, TWizOptForm::kPageBlank},   {u"File Options", 2, TWizOptForm::kPageFileOptions},
    {u"Link Report", 2, TWizOptForm::kPageLinks},       {u"Report Format", 2, TWizOptForm::kPageFormat},
    {u"Include Reports", 2, TWizOptForm::kPageInclude}, {u"Tool to Use", -1, TWizOptForm::kPageTool},
    {u"When Done", -1, TWizOptForm::kPageWhenDone},     {u"When Running", -1, TWizOptForm::kPageWhenRunning},
};

/// The decimal integer of an edit's text; nothing for text that is not one (empty, letters, out of range).
std::optional<std::int64_t> numberOf(const QLineEdit* edit) {
    // The text is trimmed and must then be a number to its last character: "-5" gives -5, while
    // "12a" stops at the "a" and gives nothing. storeOptions takes nothing to mean that the old
    // setting stays.
    const std::string text = edit->text().trimmed().toStdString();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars succeeds on a leading number and ignores what follows, so the end pointer has to
    // be checked as well as the error code.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Plain digits without any grouping by locale, as the placement string in the constructor
// separates its numbers with commas.
std::u16string decimal(std::int64_t value) { return utf8ToUtf16(std::to_string(value)); }

}  // namespace

// The widgets are made with the dialog as parent or placed in its layouts, so Qt deletes them with
// the dialog and the raw pointers here own nothing.
struct TWizOptForm::Ui {
    QTreeWidget* Tree = nullptr;
    QLabel* Header = nullptr;
    QStackedWidget* Pages = nullptr;
    std::vector<QWidget*> pageWidgets;
    // Pairs a check box with its row in kBoxes. The table has static storage, so the row pointers
    // stay valid as long as the program runs. fillFromSettings walks this list to set the check
    // marks.
    std::vector<std::pair<QCheckBox*, const Box*>> boxes;
    QLineEdit* DefaultLinkFollowExtensionsEdit = nullptr;
    QLineEdit* MaximumTargetsEdit = nullptr;
    QLineEdit* MaximumHTTPRequests = nullptr;
    QLineEdit* URLTimeout = nullptr;
    QLineEdit* PreRequestWait = nullptr;
    QComboBox* ToolComboBox = nullptr;
    QComboBox* ToolSubtypeComboBox = nullptr;
    QLabel* ToolToUseLabel = nullptr;
    QLineEdit* HTMLReportFilenameEdit = nullptr;
    QLineEdit* HTMLReportCSSFilenameEdit = nullptr;
    QLineEdit* HTMLReportFooterFilenameEdit = nullptr;
    QLineEdit* SourceSpreadEdit = nullptr;
    QCheckBox* MultipleHTMLPageReport = nullptr;
    QLineEdit* NavSpreadEdit = nullptr;
    // Not returned by the helper that makes the edit but picked out of the page's layout
    // afterwards. It is null if the item before the edit is no label, which
    // updateMultiPageControls allows for.
    QLabel* NavSpreadLabel = nullptr;
    QLineEdit* ReportsPerPageEdit = nullptr;
    QLabel* ReportsPerPageLabel = nullptr;
    QButtonGroup* VerbosityRadioGroup = nullptr;
};

// ---- construction ------------------------------------------------------------------------------------------------

TWizOptForm::TWizOptForm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("TWizOptForm"));
    setWindowTitle(QStringLiteral("Zolvane Ruzoz Adurod Options"));
    setMinimumSize(750, 442);
    // The controls are made before the placement is restored and whether or not program settings
    // exist, so the early return below still leaves a complete dialog.
    buildPages();

    interfaceclass* face = prg ? prg->interfaceSettings : nullptr;
    if (!face) return;
    // Without a saved position a default one is built: at most 750 by 500, centred over the owner,
    // or at 50,50 when there is no owner. An owner at left 100 and 1000 wide with a dialog 750
    // wide gives left = 100 + (1000 - 750) / 2 = 225.
    if (face->BatchWizardOptionsFormPosition.isEmpty()) {
        int width = 0;
        int height = 0;
        getDefaultDialogSize(width, height);
        width = std::min(width, 750);
        height = std::min(height, 500);
        int left = 50;
        int top = 50;
        if (owner) {
            const QRect frame = owner->geometry();
            left = frame.left() + (frame.width() - width) / 2;
            top = frame.top() + (frame.height() - height) / 2;
        }
        const std::u16string placement = u"1,4," + decimal(left) + u"," + decimal(top) + u"," + decimal(width) +
                                         u"," + decimal(height);
        // The default goes into the setting itself, so the restore that follows has one path for
        // both a saved and a computed position.
        face->BatchWizardOptionsFormPosition.setString(placement.c_str());
    }
    restoreFormPlacement(face->BatchWizardOptionsFormPosition, this);
}

TWizOptForm::~TWizOptForm() {
    // The position is saved when the dialog is destroyed, not when it is closed. The interface
    // settings must still exist at that point, or the last position is not kept.
    if (interfaceclass* face = prg ? prg->interfaceSettings : nullptr)
        saveFormPlacement(face->BatchWizardOptionsFormPosition, this, 0);
}

void TWizOptForm::buildPages() {
    // The page count is taken from kPageWhenRunning, which therefore has to stay the highest page
    // value; a page added after it would get no layout. In kNodes the second value is the index of
    // the parent node, so the four entries with 2 stand under Report Options, the third entry.
    OptionsPages frame = buildOptionsPages(this, kNodes, 180, kPageWhenRunning + 1, [this] { onNodeChanged(); });
    ui->Tree = frame.tree;
    ui->Header = frame.band;
    ui->Pages = frame.stack;
    ui->pageWidgets = frame.pageWidgets;
    const std::vector<QVBoxLayout*>& layouts = frame.layouts;
    const auto label = [this](QVBoxLayout* layout, const char* text) {
        return addOptionsLabel(this, layout, QString::fromUtf8(text));
    };
    // With number set, the field accepts at most 18 digits, which always fit the 64-bit integer
    // that numberOf reads. An empty field and a lone "-" pass the validator too; numberOf returns
    // nothing for them.
    const auto edit = [this](QVBoxLayout* layout, const char* name, const char* caption, bool number) {
        QLineEdit* field = addOptionsEdit(this, layout, name, QString::fromUtf8(caption));
        // A number field takes a sign and digits only: what is not a number is refused as it is typed instead of
        // being dropped silently at OK.
        if (number)
            field->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,18}")), field));
        return field;
    };
    // Makes the check boxes of one page from kBoxes and appends them to layout in table order. A
    // page's other controls land above or below them according to whether they are added before or
    // after this call.
    const auto boxesOf = [this](QVBoxLayout* layout, Page page) {
        for (const Box& box : kBoxes) {
            if (box.page != page) continue;
            auto* check = new QCheckBox(QString::fromUtf8(box.caption), this);
            check->setObjectName(QLatin1String(box.name));
            layout->addWidget(check);
            ui->boxes.emplace_back(check, &box);
            // This option stays in the table but is neither seen nor clickable. Its check mark is
            // still filled from the settings, and as no click can reach the handler, OK writes its
            // bit back as it was loaded.
            if (std::string_view(box.name) == "ShowProgressCheckBox") {
                check->setVisible(false);
                check->setEnabled(false);
            }
            // Uses clicked, not toggled: setChecked in fillFromSettings emits no clicked signal,
            // so filling the dialog writes nothing back. Capturing box by reference is sound
            // because it refers to an element of the static table, not to a loop copy. A word
            // value other than 1 selects optionFlags2.
            connect(check, &QCheckBox::clicked, this, [this, &box](bool on) {
                std::uint32_t& word = box.word == 1 ? settings.optionFlags : settings.optionFlags2;
                word = on ? (word | box.bit) : (word & ~box.bit);
            });
        }
    };

    label(layouts[kPageBlank], "Please select a page that contains options to configure.");

    QVBoxLayout* limits = layouts[kPageLimits];
    ui->DefaultLinkFollowExtensionsEdit = edit(limits, "DefaultLinkFollowExtensionsEdit",
                                               "&Default target extensions to follow when following links:", false);
    ui->MaximumTargetsEdit = edit(limits, "MaximumTargetsEdit",
                                  "Max &targets (stop adding targets after this number is reached) (default: 1000)",
                                  true);
    ui->MaximumHTTPRequests = edit(limits, "MaximumHTTPRequests", "Max concurrent &HTTP requests (default: 10)", true);
    ui->URLTimeout = edit(limits, "URLTimeout",
                          "&URL timeout in seconds for fetching targets (not for link checking; default: 60)", true);
    ui->PreRequestWait = edit(limits, "PreRequestWait",
                              "&Wait time before each URL request (milliseconds) (default: 0)", true);
    label(limits, "NOTE: To limit crawl depth, set the 'Depth limit' option in the Follow Links Tab of an individual "
                  "target's properties.");

    boxesOf(layouts[kPageMisc], kPageMisc);

    QVBoxLayout* tool = layouts[kPageTool];
    ui->ToolComboBox = new QComboBox(this);
    ui->ToolComboBox->setObjectName(QStringLiteral("ToolComboBox"));
    for (const Tool& entry : kTools) ui->ToolComboBox->addItem(toQString(entry.text));
    // Connected after the items are added. The first item added to an empty combo box changes the
    // current index, and onToolChanged would then use the subtype box and the explanation label,
    // which do not exist yet.
    connect(ui->ToolComboBox, &QComboBox::currentIndexChanged, this, [this] { onToolChanged(); });
    tool->addWidget(ui->ToolComboBox);
    ui->ToolSubtypeComboBox = new QComboBox(this);
    ui->ToolSubtypeComboBox->setObjectName(QStringLiteral("ToolSubtypeComboBox"));
    tool->addWidget(ui->ToolSubtypeComboBox);
    boxesOf(tool, kPageTool);
    ui->ToolToUseLabel = label(tool, "");
    ui->ToolToUseLabel->setObjectName(QStringLiteral("ToolToUseLabel"));
    // The explanations contain line breaks and quotes. Plain text keeps the breaks as written,
    // where rich text would fold them into spaces.
    ui->ToolToUseLabel->setTextFormat(Qt::PlainText);

    QVBoxLayout* files = layouts[kPageFileOptions];
    // Makes a caption with an edit and a "..." button in one row below it. browseClick is captured
    // by value because the parameter is gone by the time the button is clicked.
    const auto fileEdit = [&](const char* name, const char* caption, void (TWizOptForm::*browseClick)()) {
        label(files, caption);
        auto* row = new QHBoxLayout;
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        row->addWidget(field, 1);
        auto* button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        connect(button, &QToolButton::clicked, this, [this, browseClick] { (this->*browseClick)(); });
        row->addWidget(button);
        files->addLayout(row);
        return field;
    };
    ui->HTMLReportFilenameEdit = fileEdit("HTMLReportFilenameEdit", "&HTML report filename (root page):",
                                          &TWizOptForm::BrowseReportFileClick);
    ui->HTMLReportCSSFilenameEdit = fileEdit("HTMLReportCSSFilenameEdit", "Use external &CSS file to change look:",
                                             &TWizOptForm::BrowseCssFileClick);
    ui->HTMLReportFooterFilenameEdit = fileEdit(
        "HTMLReportFooterFilenameEdit", "Use external HTML file for &report footers (default footer used if blank):",
        &TWizOptForm::BrowseFooterFileClick);
    boxesOf(files, kPageFileOptions);

    QVBoxLayout* links = layouts[kPageLinks];
    boxesOf(links, kPageLinks);
    // The link kinds and the columns stand under their labels.
    const auto before = [&](const char* name, const char* text) {
        // The check box has to exist already, so this is used after boxesOf has filled the page.
        // The label is inserted at the check box's index, which pushes that check box and all
        // below it down by one.
        auto* check = findChild<QCheckBox*>(QLatin1String(name));
        auto* shown = new QLabel(QString::fromUtf8(text), this);
        links->insertWidget(links->indexOf(check), shown);
    };
    before("IncludeFailedLinksCheckBox", "Include in the link report:");
    before("IncludeOrderColumnCheckBox", "Include these additional columns in the link report:");
    label(links, "NOTE: Link checking (in the 'Tool to Use' page) must be enabled to generate link reports.");

    QVBoxLayout* format = layouts[kPageFormat];
    label(format, "Include document source lines for (default: all checked):");
    boxesOf(format, kPageFormat);
    ui->SourceSpreadEdit = edit(format, "SourceSpreadEdit",
                                "\"Spread\" for s&ource document lines (number of characters before and after) "
                                "(default: 150)", true);
    // Kept out of kBoxes because its click does more than flip a bit: it may show a tip, and it
    // enables or disables the spread and reports-per-page fields.
    ui->MultipleHTMLPageReport = new QCheckBox(
        QStringLiteral("&Generate a multiple page report (recommended) (default: checked)"), this);
    ui->MultipleHTMLPageReport->setObjectName(QStringLiteral("MultipleHTMLPageReport"));
    connect(ui->MultipleHTMLPageReport, &QCheckBox::clicked, this, [this](bool on) { onMultiPageClicked(on); });
    format->addWidget(ui->MultipleHTMLPageReport);
    ui->NavSpreadEdit = edit(format, "NavSpreadEdit",
                             "\"Spre&ad\" for report navigation links for multiple page reports (default: 3)", true);
    // The edit helper returns the edit alone, so its caption is taken as the item just before the
    // edit in the layout. This must run before anything is inserted between the two.
    ui->NavSpreadLabel = qobject_cast<QLabel*>(format->itemAt(format->indexOf(ui->NavSpreadEdit) - 1)->widget());
    ui->ReportsPerPageEdit = edit(format, "ReportsPerPageEdit",
                                  "&Reports per page for multiple page reports (default: 10)", true);
    ui->ReportsPerPageLabel =
        qobject_cast<QLabel*>(format->itemAt(format->indexOf(ui->ReportsPerPageEdit) - 1)->widget());
    // The two message options follow the page controls.
    for (const char* name : {"AppendMSGID", "CombineMessagesCheckBox"}) {
        // boxesOf has put these two right after the other check boxes of the page. Taking them out
        // of the layout and adding them again moves them to the end; removeWidget does not delete
        // the widget or change its parent.
        auto* check = findChild<QCheckBox*>(QLatin1String(name));
        format->removeWidget(check);
        format->addWidget(check);
    }

    QVBoxLayout* include = layouts[kPageInclude];
    boxesOf(include, kPageInclude);
    // Inserted at the index of the first of the other reports, so the heading stands above that
    // whole group. The group has to stay together in kBoxes for the heading to fit.
    include->insertWidget(include->indexOf(findChild<QCheckBox*>(QStringLiteral("IncludeDupMetaDescsCheckBox"))),
                          new QLabel(QStringLiteral("Other reports (under the 'Other Reports' section):"), this));
    boxesOf(layouts[kPageWhenDone], kPageWhenDone);

    QVBoxLayout* running = layouts[kPageWhenRunning];
    label(running, "Progress message &verbosity (default: moderate)");
    auto* levels = new QHBoxLayout;
    ui->VerbosityRadioGroup = new QButtonGroup(this);
    int level = 0;
    for (const char* text : {"Minimum", "Moderate", "Maximum"}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        radio->setObjectName(QStringLiteral("Verbosity") + QString::fromUtf8(text));
        // The button ids are 0, 1 and 2 in the order of the list. fillFromSettings picks the
        // button by the same ids, so the order of the three texts must not change on its own.
        ui->VerbosityRadioGroup->addButton(radio, level++);
        levels->addWidget(radio);
    }
    // setVerbosity counts from 1, the button ids from 0: Moderate has id 1 and passes 2. idClicked
    // comes from clicks only, so checking a button while the dialog is filled does not write to
    // the settings.
    connect(ui->VerbosityRadioGroup, &QButtonGroup::idClicked, this, [this](int index) {
        settings.setVerbosity(index + 1);
    });
    running->addLayout(levels);
    boxesOf(running, kPageWhenRunning);

    // Has to come after all page content: the stretch takes the spare height at the bottom and
    // keeps the controls together at the top.
    for (QVBoxLayout* layout : layouts) layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    // The controls are stored before accept() ends the modal loop, so the program's settings are
    // already up to date when execute() returns to its caller.
    connect(ok, &QPushButton::clicked, this, [this] {
        storeOptions();
        accept();
    });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Nothing has to be undone here. The clicks have changed only the dialog's copy, which the
    // next fillFromSettings overwrites with the program's settings.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [this] {
        // The entry point is null when the engine does not provide it, and Help then does nothing.
        // The topic is asked for at the click, so it fits the page shown at that moment.
        if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
            show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, helpTopic(), 0);
    });
    auto* engineOptions = new QPushButton(QStringLiteral("Validator Engine Options"), this);
    connect(engineOptions, &QPushButton::clicked, this, [this] { openValidatorOptions(this, 0); });
    for (QPushButton* button : {ok, cancel, help, engineOptions}) buttons->addWidget(button);
    frame.outer->addLayout(buttons);
}

// ---- showing ------------------------------------------------------------------------------------------------------

int TWizOptForm::execute() {
    // Runs before every showing, as the dialog object can be shown more than once and may still
    // hold the values of an earlier, cancelled showing.
    fillFromSettings();
    return ModalReplyLayer::exec(*this, ModalKind::Form);
}

void TWizOptForm::fillFromSettings() {
    // Copies the complete settings, including values that have no control here, so that the
    // assignment at the end of storeOptions gives them back unchanged. Without program settings
    // the copy keeps what it last held.
    if (prg && prg->batchSettings) settings = *prg->batchSettings;

    {
        // The blocker keeps setCurrentIndex from calling onToolChanged in the middle of the
        // filling. It is called once by hand below, which also covers the case where the index
        // does not change and no signal would come.
        const QSignalBlocker quiet(ui->ToolComboBox);
        // Stays 0 for a job type that is not in the table, so the list then shows Validator, and
        // OK stores that tool's code. A job type of 7 is found at index 1, Link check.
        int index = 0;
        for (int i = 0; i < static_cast<int>(std::size(kTools)); ++i)
            if (kTools[i].code == settings.jobType) index = i;
        ui->ToolComboBox->setCurrentIndex(index);
    }

    ui->ToolSubtypeComboBox->clear();
    // "Full" is always the first entry and the only one when the engine or its configuration is
    // not available.
    ui->ToolSubtypeComboBox->addItem(QStringLiteral("Full"));
    const EngineEntryPoints& engine = engineEntryPoints();
    // The two entry points and the chain of program objects are checked before use, and a negative
    // configuration handle counts as none.
    if (engine.ZOLGetIntegerEZ && engine.ZOLGetString2W && prg && prg->runtimeState &&
        prg->runtimeState->configurationHandle >= 0) {
        const std::int32_t config = prg->runtimeState->configurationHandle;
        const std::int32_t count = engine.ZOLGetIntegerEZ(config, ZOLENGINE_OPTION_VALIDATION_TYPE_COUNT);
        // Starts at 1 because "Full" already stands in the first place: a count of 4 asks for the
        // names 1, 2 and 3. Empty names are left out, so an index in the combo box need not equal
        // the engine's index.
        for (std::int32_t i = 1; i < count; ++i) {
            const char16_t* name = engine.ZOLGetString2W(config, ZOLENGINE_OPTION_VALIDATION_TYPE_NAMES, i);
            if (name && *name) ui->ToolSubtypeComboBox->addItem(toQString(name));
        }
    }
    // The stored subtype is looked up by name, ignoring letter case, for the same reason. A name
    // that is not in the list leaves "Full" selected, and OK then stores "Full".
    ui->ToolSubtypeComboBox->setCurrentIndex(0);
    for (int i = 0; i < ui->ToolSubtypeComboBox->count(); ++i) {
        if (char16CompareNoCase(fromQString(ui->ToolSubtypeComboBox->itemText(i)).c_str(),
                                settings.jobSubtype.c_str()) == 0) {
            ui->ToolSubtypeComboBox->setCurrentIndex(i);
            break;
        }
    }
    // Called after both combo boxes are set: it enables the subtype list and sets the explanation
    // for the tool now selected.
    onToolChanged();

    for (const auto& [check, box] : ui->boxes)
        check->setChecked(((box->word == 1 ? settings.optionFlags : settings.optionFlags2) & box->bit) != 0);
    ui->MultipleHTMLPageReport->setChecked((settings.optionFlags & batchwizclass::kOptionMultiPage) != 0);
    ui->DefaultLinkFollowExtensionsEdit->setText(toQString(settings.followExtensions.view()));
    ui->MaximumTargetsEdit->setText(QString::number(settings.maxTargets));
    ui->MaximumHTTPRequests->setText(QString::number(settings.maxHttpRequests));
    ui->URLTimeout->setText(QString::number(settings.urlTimeout));
    ui->PreRequestWait->setText(QString::number(settings.preRequestWait));
    ui->SourceSpreadEdit->setText(QString::number(settings.reportSourceSpread));
    ui->NavSpreadEdit->setText(QString::number(settings.reportNavSpread));
    ui->ReportsPerPageEdit->setText(QString::number(settings.reportsPerPage));
    const auto shown = [this](std::uint16_t which) { return toQString(settings.getOptionString(which).view()); };
    ui->HTMLReportFilenameEdit->setText(shown(batchwizclass::kGetDefaultReportFile));
    ui->HTMLReportCSSFilenameEdit->setText(shown(batchwizclass::kGetDefaultCssFile));
    ui->HTMLReportFooterFilenameEdit->setText(
        toQString(settings.getOptionString(batchwizclass::kGetDefaultFooterFile).view()));
    // The value is a button id of the radio group. With neither bit set it stays 1, moderate; the
    // maximum is tested first and wins if both bits are set.
    int verbosity = 1;
    if (settings.optionFlags & batchwizclass::kVerbosityMaximum) {
        verbosity = 2;
    } else if (settings.optionFlags2 & batchwizclass::kVerbosityMinimum) {
        verbosity = 0;
    }
    ui->VerbosityRadioGroup->button(verbosity)->setChecked(true);
    // Reads the bit in the settings copy, so it has to come after the copy is loaded. setChecked
    // above does not trigger the click handler that would otherwise do this.
    updateMultiPageControls();

    // A request holds for one showing and is cleared here. When both pages are asked for, the tool
    // page wins and the limits request is dropped with it, so it does not turn up at the next
    // showing. With no request the tree keeps the node it had.
    if (showRequest & kShowToolPage) {
        selectNode(u"Tool to Use");
        ui->ToolComboBox->setFocus();
        showRequest &= ~(kShowToolPage | kShowLimitsPage);
    } else if (showRequest & kShowLimitsPage) {
        selectNode(u"Limits");
        showRequest &= ~kShowLimitsPage;
    }
    // Called by hand because choosing the node that is already current changes nothing in the tree
    // and gives no signal, while the header and the page must still match it.
    onNodeChanged();
    raise();
    activateWindow();
}

// ---- pages ---------------------------------------------------------------------------------------------------------

bool TWizOptForm::selectNode(const std::u16string& path) {
    return selectTreeNodeByPath(ui->Tree, path);
}

void TWizOptForm::onNodeChanged() {
    QTreeWidgetItem* item = ui->Tree->currentItem();
    // With no current node, the page and the header stay as they are.
    if (!item) return;
    // The node carries its page value in the user role, and that value is used directly as the
    // index in the stack. The page values and the order of the stacked pages must therefore agree.
    const auto page = static_cast<Page>(item->data(0, Qt::UserRole).toInt());
    ui->Pages->setCurrentIndex(page);
    if (page == kPageBlank) {
        ui->Header->setText(toQString(kBlankHeader));
    } else {
        StrStoreW path;
        getTreeNodePath(path, item);
        ui->Header->setText(toQString(path.view()));
    }
}

TWizOptForm::Page TWizOptForm::currentPage() const { return static_cast<Page>(ui->Pages->currentIndex()); }

std::u16string TWizOptForm::headerText() const { return fromQString(ui->Header->text()); }

const char16_t* TWizOptForm::helpTopic() const {
    // Goes by the page shown, not by the tree. The blank page, which belongs to the Report Options
    // node, has no topic of its own and falls through to the general one.
    switch (currentPage()) {
    case kPageLimits: return u"wizard_options_limits_node.htm";
    case kPageMisc: return u"wizard_options_miscellaneous_node.htm";
    case kPageTool: return u"wizard_options_tool_to_use_node.htm";
    case kPageFileOptions: return u"wizard_options_file_options_node.htm";
    case kPageLinks: return u"wizard_options_link_report_node.htm";
    case kPageFormat: return u"wizard_options_report_format_node.htm";
    case kPageInclude: return u"wizard_options_include_reports_node.htm";
    case kPageWhenDone: return u"wizard_options_when_done_node.htm";
    case kPageWhenRunning: return u"wizard_options_when_running_node.htm";
    default: return u"wizard_options.htm";
    }
}

std::uint32_t TWizOptForm::toolCode(std::u16string_view text) {
    // The inverse of toolText, with letter case ignored: "link check" gives 7. The view is copied
    // into a string first because the comparison needs a terminating zero, which a view does not
    // promise. Text that is not in the table gives 1, Validator.
    for (const Tool& tool : kTools)
        if (char16CompareNoCase(std::u16string(text).c_str(), tool.text) == 0) return tool.code;
    return 1;
}

std::u16string TWizOptForm::toolText(std::uint32_t code) {
    for (const Tool& tool : kTools)
        if (tool.code == code) return tool.text;
    return kTools[0].text;
}

void TWizOptForm::onToolChanged() {
    const std::uint32_t code = toolCode(fromQString(ui->ToolComboBox->currentText()));
    // Validation types apply to the Validator alone. The list is disabled for other tools but
    // keeps its selection, which storeOptions still stores.
    ui->ToolSubtypeComboBox->setEnabled(code == 1);
    QPalette colours = ui->ToolToUseLabel->palette();
    const bool noted = code == 1 || code == 8;
    // The text colour is set on both branches, so going from a noted tool (Validator or Spell
    // check) to another one brings back the dialog's ordinary text colour.
    colours.setColor(QPalette::WindowText, palette().color(noted ? QPalette::Highlight : QPalette::WindowText));
    ui->ToolToUseLabel->setPalette(colours);
    if (code == 8) {
        ui->ToolToUseLabel->setText(QStringLiteral(
            "NOTE: When using the \"Spell check\" tool, the misspelled words and repeated words messages are "
            "automatically upgraded to warnings."));
    } else if (code == 1) {
        ui->ToolToUseLabel->setText(QStringLiteral(
            "When using the \"Validator\" tool, then also select the type of validation, like 'Full', 'Errors only', "
            "'Errors and warnings only', etc.\n\nRECOMMENDATION: When validating a lot of documents, start with an "
            "'Errors only' or 'Errors and warnings only' validation to limit the number of messages generated and "
            "concentrate on the more serious problems first."));
    } else {
        ui->ToolToUseLabel->setText(QStringLiteral(
            "Select a tool to use when processing the target list and whether to enable link checking (if "
            "applicable to the selected tool)."));
    }
}

std::u16string TWizOptForm::explanationText() const { return fromQString(ui->ToolToUseLabel->text()); }

void TWizOptForm::onMultiPageClicked(bool checked) {
    // The bit is changed first because updateMultiPageControls at the end reads it from the
    // settings copy and not from the check box.
    settings.optionFlags = checked ? (settings.optionFlags | batchwizclass::kOptionMultiPage)
                                  : (settings.optionFlags & ~batchwizclass::kOptionMultiPage);
    // The tip appears only when the user switches the option off, never while the dialog is
    // filled. Its flags live in the interface settings; without those the tip is skipped but the
    // option still changes.
    if (!checked && prg && prg->interfaceSettings) {
        showTip(this,
                u"You've turned off multiple page reports.\n\nPlease note that single page reports are only "
                u"recommended for small jobs.\n\nSingle page reports can be very large (or too large) for bigger "
                u"jobs.\n\nAdditionally, you may have trouble viewing the report in a web browser if the report "
                u"file is too large.",
                &prg->interfaceSettings->TipFlags, interfaceclass::kTipMultiPageReport, 0);
    }
    updateMultiPageControls();
}

void TWizOptForm::updateMultiPageControls() {
    const bool on = (settings.optionFlags & batchwizclass::kOptionMultiPage) != 0;
    // These fields matter only for reports split over several pages. Disabling them does not clear
    // them: storeOptions still reads and stores their numbers. The null check covers a caption
    // that was not found in the layout.
    for (QWidget* control : std::initializer_list<QWidget*>{ui->NavSpreadEdit, ui->NavSpreadLabel,
                                                            ui->ReportsPerPageEdit, ui->ReportsPerPageLabel})
        if (control) control->setEnabled(on);
}

// ---- browse buttons ------------------------------------------------------------------------------------------------

std::u16string TWizOptForm::browse(const char16_t* filter, const char16_t* title, const char* suffix,
                                   const StrStoreW& start) {
    // Asks for one file name and returns it, or an empty string when the user cancels. The callers
    // take empty as no change, so a file setting can be cleared only by emptying its edit and
    // pressing OK.
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet, as a report file may well be new. With
    // the default suffix, "report" typed without an ending becomes "report.html" when suffix is
    // "html".
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QLatin1String(suffix));
    dialog.setWindowTitle(toQString(title));
    setFileDialogFilter(&dialog, filter, 1);
    setFileDialogPath(&dialog, start.c_str(), 0);
    if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::u16string() : fromQString(chosen.first());
}

void TWizOptForm::BrowseReportFileClick() {
    const std::u16string chosen =
        browse(kHtmlFilter, u"Specify HTML Validation Report File", "html", settings.defaultReportFile);
    if (chosen.empty()) return;
    // Goes into the dialog's copy alone, so Cancel drops it, unlike the CSS and footer choices.
    // The edit then shows the text as the settings hold it, which is what OK will read.
    settings.setOptionString(chosen.c_str(), batchwizclass::kSetDefaultReportFile);
    ui->HTMLReportFilenameEdit->setText(toQString(settings.defaultReportFile.view()));
}

void TWizOptForm::BrowseCssFileClick() {
    // This handler works on the program's settings directly, so without them it returns before a
    // file dialog is opened.
    if (!prg || !prg->batchSettings) return;
    batchwizclass& program = *prg->batchSettings;
    const std::u16string chosen = browse(kCssFilter, u"Specify External CSS File", "css", program.defaultCssFile);
    if (chosen.empty()) return;
    // Stored in the program's settings at once: the choice stays even when the dialog is then cancelled.
    program.setOptionString(chosen.c_str(), batchwizclass::kSetDefaultCssFile);
    // The dialog's copy has to follow, since OK assigns the whole copy over the program's settings
    // and must not bring back the former file.
    settings.defaultCssFile = program.defaultCssFile;
    ui->HTMLReportCSSFilenameEdit->setText(toQString(program.defaultCssFile.view()));
}

void TWizOptForm::BrowseFooterFileClick() {
    // Works like the CSS button: the footer file is written to the program's settings at once and
    // survives Cancel, and the copy and the edit are then brought into line with it.
    if (!prg || !prg->batchSettings) return;
    batchwizclass& program = *prg->batchSettings;
    const std::u16string chosen =
        browse(kHtmlFilter, u"Specify External HTML Footer File", "html", program.defaultFooterFile);
    if (chosen.empty()) return;
    program.setOptionString(chosen.c_str(), batchwizclass::kSetDefaultFooterFile);
    settings.defaultFooterFile = program.defaultFooterFile;
    ui->HTMLReportFooterFilenameEdit->setText(toQString(program.defaultFooterFile.view()));
}

// ---- OK -------------------------------------------------------------------------------------------------------------

void TWizOptForm::storeOptions() {
    // The file names and the extensions are stored as they stand in the edits, empty text
    // included. The check boxes and the verbosity need no step here, as their click handlers have
    // already changed the copy.
    settings.setOptionString(fromQString(ui->HTMLReportFilenameEdit->text()).c_str(),
                             batchwizclass::kSetDefaultReportFile);
    settings.setOptionString(fromQString(ui->HTMLReportCSSFilenameEdit->text()).c_str(),
                             batchwizclass::kSetDefaultCssFile);
    settings.setOptionString(fromQString(ui->HTMLReportFooterFilenameEdit->text()).c_str(),
                             batchwizclass::kSetDefaultFooterFile);
    settings.followExtensions.setString(fromQString(ui->DefaultLinkFollowExtensionsEdit->text()).c_str());

    // Clamps in 64 bits and narrows afterwards. 5000000000 with the high bound kIntMax becomes
    // 2147483647; narrowed first it would wrap to 705032704. The bounds passed in must themselves
    // fit 32 bits.
    const auto clampInt = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(std::clamp(value, low, high));
    };
    constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
    // A page must hold at least one report, so 0 becomes 1, while a navigation spread of 0 is
    // accepted. A field without a valid number leaves its setting as it was; the same holds for
    // the numbers below.
    if (const auto value = numberOf(ui->ReportsPerPageEdit)) settings.reportsPerPage = clampInt(*value, 1, kIntMax);
    if (const auto value = numberOf(ui->NavSpreadEdit)) settings.reportNavSpread = clampInt(*value, 0, kIntMax);
    // A negative spread does not go to the nearest bound but to 10: "-5" stores 10, "0" stores 0.
    if (const auto value = numberOf(ui->SourceSpreadEdit))
        settings.reportSourceSpread = *value < 0 ? 10 : clampInt(*value, 0, kIntMax);

    if (const auto value = numberOf(ui->MaximumTargetsEdit)) {
        // Remembered so that the warning about large jobs comes only when the value really
        // changes, not at every OK of a dialog that already holds a large number.
        const std::uint32_t before = settings.maxTargets;
        // Zero and negative numbers become 1. Larger ones are cut to the unsigned 32-bit maximum
        // before the cast, so 5000000000 becomes 4294967295 instead of wrapping to a small number.
        std::uint32_t targets =
            *value <= 0 ? 1 : static_cast<std::uint32_t>(std::min<std::int64_t>(*value, 0xFFFFFFFF));
        // The limit is itself a setting. The user is told about the reduction because the stored
        // number differs from the one typed.
        if (targets > settings.maxTargetsLimit) {
            targets = settings.maxTargetsLimit;
            const std::u16string limit = decimal(settings.maxTargetsLimit);
            const std::u16string text = u"The maximum targets was over the limit of " + limit +
                                        u". It has been changed to " + limit +
                                        u".\n\nSee the documentation for a way to change this limit.";
            showTaskDialog(this, text.c_str(), u"Zolvane: Maximum Targets", kMbIconInformation,
                           u"Maximum targets is over the limit.", nullptr);
        }
        settings.maxTargets = targets;
        // Compares the value after the limit was applied. With a limit of 2000, a former value of
        // 1000 and 5000 typed, 2000 is stored and both messages appear; had the former value been
        // 2000 already, only the first would.
        if (targets != before && targets > 1000) {
            showTaskDialog(this,
                           u"Due to resource constraints (and not built-in limitations), you may encounter problems "
                           u"with jobs that have a large number of targets.\n\nThis is especially true if your "
                           u"computer does not have a lot of memory.\n\nIf there are problems with large jobs, then "
                           u"please divide larger jobs into multiple smaller jobs and/or consider reducing the "
                           u"maximum targets value.\n\n",
                           u"Zolvane: Maximum Targets", kMbIconInformation,
                           u"The maximum number of targets is greater than 1000.", nullptr);
        }
    }
    // Out-of-range numbers move silently to the nearest bound: 500 requests become 100, and a
    // timeout of 0 becomes 1 second. A wait of 0 is allowed and the longest is 1000000
    // milliseconds, about 17 minutes.
    if (const auto value = numberOf(ui->MaximumHTTPRequests)) settings.maxHttpRequests = clampInt(*value, 1, 100);
    if (const auto value = numberOf(ui->URLTimeout)) settings.urlTimeout = clampInt(*value, 1, 1000);
    if (const auto value = numberOf(ui->PreRequestWait)) settings.preRequestWait = clampInt(*value, 0, 1000000);
    // The tool is stored as its code, looked up from the text shown, but the subtype as its name,
    // which is how fillFromSettings finds it again even if the engine's list has another order.
    settings.jobType = toolCode(fromQString(ui->ToolComboBox->currentText()));
    settings.jobSubtype.setString(fromQString(ui->ToolSubtypeComboBox->currentText()).c_str());
    // Must stay last: it hands over everything gathered above in one assignment. Without program
    // settings the values remain in the dialog's copy only.
    if (prg && prg->batchSettings) *prg->batchSettings = settings;
}
