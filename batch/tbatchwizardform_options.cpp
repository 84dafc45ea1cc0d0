// tbatchwizardform_options.cpp - the batch window's Target List Options, Exclusions and Advanced pages: their
// edits of the current list options, the browse and edit buttons, and the exchange with the list options.
//
// The edits hold copies; the list options catch up when the pages are read (before a save, at a job start).
// Only a change the user makes (textEdited, never textChanged, which a load fires too) clears the saved flag.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Captions and pattern lists alternate, split by "|". Here that makes two pairs, the HTML one and
// the catch-all. The report and footer browse dialogs share it.
constexpr const char16_t* kHtmlFilter = u"HTML Files (*.html,*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All Files (*.*)|*.*";

// Null while the program object does not exist, so callers test the result before they store
// anything through it.
batchwizclass* batchSettings() { return prg ? prg->batchSettings : nullptr; }

// Typing reaches this through textEdited. Code that fills an edit with setText() has to call it
// itself, because setText() does not emit that signal.
void markListModified() { markTargetListModified(TBatchWizardForm::targetList()); }

/// Resizes the File Options panels whenever their holder changes size.
class ResizeWatcher : public QObject {
public:
    // The parent owns the watcher, so nobody else deletes it. The callback may run for as long as
    // the parent lives, and whatever it captures must last that long too.
    ResizeWatcher(QObject* parent, std::function<void()> onResize) : QObject(parent), onResize_(std::move(onResize)) {}

protected:
    // Qt calls this before the watched widget handles the event, but the widget already has its
    // new size by then, so the callback can read width() and height() directly.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) onResize_();
        // The base class returns false, which lets the event go on to the widget. Returning true
        // would swallow it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

}  // namespace

// Needs the three page widgets in ui to exist already, and must run before
// UpdateTargetListOptions(), which uses the edits without testing them for null. Qt's parent chain
// owns the controls made here; the pointers in ui only borrow them.
void TBatchWizardForm::buildOptionPages() {
    const auto edit = [](QWidget* parent, const char* name, const char* hint) {
        auto* control = new QLineEdit(parent);
        // The object name is a lookup key: optionEdit() finds the edit by it, so renaming one
        // breaks its callers without a compile error.
        control->setObjectName(QLatin1String(name));
        control->setToolTip(QString::fromUtf8(hint));
        // A list's strings may be longer than a line edit keeps by default; cut, they would be saved cut.
        control->setMaxLength(std::numeric_limits<int>::max());
        return control;
    };
    const auto button = [this](QWidget* parent, const char* name, const char* hint, void (TBatchWizardForm::*click)()) {
        auto* control = new QToolButton(parent);
        control->setObjectName(QLatin1String(name));
        control->setText(QStringLiteral("..."));
        control->setToolTip(QString::fromUtf8(hint));
        // A null click leaves the button unconnected here. The list edit buttons pass null because
        // their handler, EditStringList(), needs arguments; they are connected from the table at
        // the end of buildOptionPages().
        if (click) connect(control, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
        return control;
    };
    // A label over an edit with its button beside it, as rows of grid from row on.
    const auto row = [](QGridLayout* grid, int at, const char* caption, QLineEdit* control, QWidget* side) {
        // The label starts without a parent; adding it to the grid hands it to the widget the grid
        // lays out. As the edit's buddy it passes focus on to the edit if the caption ever gets a
        // shortcut key.
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(control);
        grid->addWidget(label, at, 0, 1, 2);
        // Each call fills two grid rows, the label at "at" and the edit at "at + 1", so callers
        // step by two: 0, 2, 4. Stepping by one would put a label on top of the previous edit.
        // Without a side widget the edit takes both columns.
        grid->addWidget(control, at + 1, 0, 1, side ? 1 : 2);
        if (side) grid->addWidget(side, at + 1, 1);
    };
    constexpr const char* kF1 = "Press F1 for more information.";
    constexpr const char* kFiles = "Separate multiple files with semicolons. Press F1 for more information.";

    // Target List Options: File Options.
    auto* optionsLayout = new QVBoxLayout(ui->TargetOptionsSheet);
    ui->FileOptionsGroup = new QGroupBox(QStringLiteral("File Options"), ui->TargetOptionsSheet);
    ui->FileOptionsGroup->setObjectName(QStringLiteral("FileOptionsGroup"));
    optionsLayout->addWidget(ui->FileOptionsGroup);
    auto* fileGrid = new QGridLayout(ui->FileOptionsGroup);
    QGroupBox* files = ui->FileOptionsGroup;
    ui->HTMLReportFilenameEdit = edit(files, "HTMLReportFilenameEdit", kF1);
    row(fileGrid, 0,
        "HTML report filename (root page) (overrides the report filename in the Ruzoz Adurod Options):",
        ui->HTMLReportFilenameEdit,
        button(files, "BrowseHTMLReportFilenameSpeedBtn", "Select file",
               &TBatchWizardForm::BrowseHTMLReportFilenameSpeedBtnClick));
    ui->HTMLReportScriptsEdit = edit(files, "HTMLReportScriptsEdit",
                                     "Strings separated by semicolons; only targets that match are processed. Press "
                                     "F1 for more information.");
    row(fileGrid, 2, "Scripts to add to the end of HTML report pages (separate scripts with semicolons):",
        ui->HTMLReportScriptsEdit,
        button(files, "HTMLReportScriptsEditButton", "Edit", nullptr));
    // This holder gets no layout of its own: TargetListOptionsResize() places the two panels
    // inside it by hand. It goes to grid row 4 because the two captioned edits above take rows 0
    // to 3.
    ui->FileOptionsPanels = new QWidget(files);
    fileGrid->addWidget(ui->FileOptionsPanels, 4, 0, 1, 2);
    ui->FileOptionsLeftPanel = new QWidget(ui->FileOptionsPanels);
    ui->FileOptionsRightPanel = new QWidget(ui->FileOptionsPanels);
    auto* leftGrid = new QGridLayout(ui->FileOptionsLeftPanel);
    leftGrid->setContentsMargins(0, 0, 0, 0);
    ui->HTMLReportCSSFilenameEdit = edit(ui->FileOptionsLeftPanel, "HTMLReportCSSFilenameEdit", kF1);
    row(leftGrid, 0, "External CSS file (overrides default):", ui->HTMLReportCSSFilenameEdit,
        button(ui->FileOptionsLeftPanel, "BrowseHTMLReportCSSFilenameSpeedBtn", "Select file",
               &TBatchWizardForm::BrowseHTMLReportCSSFilenameSpeedBtnClick));
    ui->FunctionsFilenameEdit = edit(ui->FileOptionsLeftPanel, "FunctionsFilenameEdit", kFiles);
    row(leftGrid, 2, "User functions files:", ui->FunctionsFilenameEdit,
        button(ui->FileOptionsLeftPanel, "BrowseFunctionsFilenameSpeedBtn", "Select file",
               &TBatchWizardForm::BrowseFunctionsFilenameSpeedBtnClick));
    auto* rightGrid = new QGridLayout(ui->FileOptionsRightPanel);
    rightGrid->setContentsMargins(0, 0, 0, 0);
    ui->HTMLReportFooterFilenameEdit = edit(ui->FileOptionsRightPanel, "HTMLReportFooterFilenameEdit", kF1);
    row(rightGrid, 0, "Report footer (overrides default):", ui->HTMLReportFooterFilenameEdit,
        button(ui->FileOptionsRightPanel, "BrowseHTMLFooterFilenameSpeedBtn", "Select file",
               &TBatchWizardForm::BrowseHTMLFooterFilenameSpeedBtnClick));
    ui->VEOFilenameEdit = edit(ui->FileOptionsRightPanel, "VEOFilenameEdit", kFiles);
    row(rightGrid, 2, "VEO file:", ui->VEOFilenameEdit,
        button(ui->FileOptionsRightPanel, "BrowseVEOFilenameSpeedBtn", "Select file",
               &TBatchWizardForm::BrowseVEOFilenameSpeedBtnClick));
    // A widget without a layout asks for no height, so the group's grid could squeeze the holder
    // flat. The left panel's hint serves for both, as each panel has two captioned edits with
    // buttons.
    ui->FileOptionsPanels->setMinimumHeight(ui->FileOptionsLeftPanel->sizeHint().height());
    // The window is the watcher's parent, so the captured pointer stays valid for as long as the
    // filter exists. The first resize, when the layout gives the holder its size, also places the
    // panels for the first time.
    ui->FileOptionsPanels->installEventFilter(new ResizeWatcher(this, [this] { TargetListOptionsResize(); }));

    // Target List Options: Other Options.
    auto* other = new QGroupBox(QStringLiteral("Other Options"), ui->TargetOptionsSheet);
    optionsLayout->addWidget(other);
    optionsLayout->addStretch(1);
    auto* otherGrid = new QGridLayout(other);
    ui->ProcessOnlyTargetsEdit = edit(other, "ProcessOnlyTargetsEdit",
                                      "Strings separated by semicolons; only targets that match are processed. Press "
                                      "F1 for more information.");
    row(otherGrid, 0, "Process ONLY these targets (separate strings with semicolons):", ui->ProcessOnlyTargetsEdit,
        button(other, "ProcessOnlyTargetsEditButton", "Edit", nullptr));
    ui->CheckOnlyLinkStringsEdit = edit(other, "CheckOnlyLinkStringsEdit",
                                        "Strings separated by semicolons; only links that match are checked. Press F1 "
                                        "for more information.");
    row(otherGrid, 2, "Check ONLY these links (separate strings with semicolons):", ui->CheckOnlyLinkStringsEdit,
        button(other, "CheckOnlyLinksEditButton", "Edit", nullptr));
    ui->CITargetStringsEdit = edit(other, "CITargetStringsEdit",
                                   "Strings separated by semicolons; matching targets are compared with case "
                                   "insensitivity. Press F1 for more information.");
    // Made by hand because the button helper gives every button the text "...".
    auto* all = new QToolButton(other);
    all->setObjectName(QStringLiteral("CIAllButton"));
    all->setText(QStringLiteral("All"));
    connect(all, &QToolButton::clicked, this, [this] { CIAllButtonClick(); });
    row(otherGrid, 4,
        "Targets matching these strings are case-insensitive (sep. strings with semicolons) (case-insensitive):",
        ui->CITargetStringsEdit, all);

    // Exclusions.
    auto* exclusionsLayout = new QVBoxLayout(ui->ExclusionsSheet);
    auto* exclusions = new QGroupBox(QStringLiteral("Exclusions"), ui->ExclusionsSheet);
    exclusionsLayout->addWidget(exclusions);
    exclusionsLayout->addStretch(1);
    auto* exclusionsGrid = new QGridLayout(exclusions);
    ui->ExcludeStringsEdit = edit(exclusions, "ExcludeStringsEdit",
                                  "Strings separated by semicolons; targets that match are NOT processed. Press F1 "
                                  "for more information.");
    row(exclusionsGrid, 0, "Don't process these targets (separate strings with semicolons):", ui->ExcludeStringsEdit,
        button(exclusions, "ExcludeTargetsEditButton", "Edit", nullptr));
    ui->ExcludeLinkStringsEdit = edit(exclusions, "ExcludeLinkStringsEdit",
                                      "Strings separated by semicolons; links that match are NOT checked. Press F1 "
                                      "for more information.");
    row(exclusionsGrid, 2, "Don't check these links (separate strings with semicolons):", ui->ExcludeLinkStringsEdit,
        button(exclusions, "ExcludeLinksEditButton", "Edit", nullptr));

    // Advanced.
    auto* advancedLayout = new QVBoxLayout(ui->AdvancedSheet);
    auto* advanced = new QGroupBox(QStringLiteral("Advanced Options"), ui->AdvancedSheet);
    advancedLayout->addWidget(advanced);
    advancedLayout->addStretch(1);
    auto* advancedBox = new QVBoxLayout(advanced);
    ui->DisableLinkMediaTypeChecking =
        new QCheckBox(QStringLiteral("Disable link media type checking (default: unchecked)"), advanced);
    ui->DisableLinkMediaTypeChecking->setObjectName(QStringLiteral("DisableLinkMediaTypeChecking"));
    advancedBox->addWidget(ui->DisableLinkMediaTypeChecking);
    // clicked comes only from the user, not from setChecked(). With toggled, showing a list whose
    // flag differs from the box would run the handler and mark that list as modified.
    connect(ui->DisableLinkMediaTypeChecking, &QCheckBox::clicked, this,
            [this] { DisableLinkMediaTypeCheckingClick(); });

    // The edit buttons and the user's typing.
    const struct {
        const char* button;
        QLineEdit* control;
        const char16_t* title;
    } editButtons[] = {{"ExcludeTargetsEditButton", ui->ExcludeStringsEdit, nullptr},
                       {"ExcludeLinksEditButton", ui->ExcludeLinkStringsEdit, nullptr},
                       {"ProcessOnlyTargetsEditButton", ui->ProcessOnlyTargetsEdit, nullptr},
                       {"CheckOnlyLinksEditButton", ui->CheckOnlyLinkStringsEdit, nullptr},
                       {"HTMLReportScriptsEditButton", ui->HTMLReportScriptsEdit,
                        u"Enter full path of scripts, one per line"}};
    for (const auto& item : editButtons) {
        // The name must match the one given when the button was made. A mismatch compiles, but
        // finds null, and the button then does nothing.
        auto* control = findChild<QToolButton*>(QLatin1String(item.button));
        // The lambda outlives this function and its local table, so it captures copies of the
        // pointers and not a reference to the table entry.
        QLineEdit* target = item.control;
        const char16_t* title = item.title;
        connect(control, &QToolButton::clicked, this,
                [this, target, title] { EditStringList(target, kListEditorList, title); });
    }
    // An edit added to these pages must also be added here, or typing in it leaves the list marked
    // as saved. It needs a line in both halves of UpdateTargetListOptions() as well.
    for (QLineEdit* control : {ui->HTMLReportFilenameEdit, ui->HTMLReportScriptsEdit, ui->HTMLReportCSSFilenameEdit,
                               ui->FunctionsFilenameEdit, ui->HTMLReportFooterFilenameEdit, ui->VEOFilenameEdit,
                               ui->ProcessOnlyTargetsEdit, ui->CheckOnlyLinkStringsEdit, ui->CITargetStringsEdit,
                               ui->ExcludeStringsEdit, ui->ExcludeLinkStringsEdit})
        connect(control, &QLineEdit::textEdited, this, [] { markListModified(); });
}

// Finds an edit by the object name set in buildOptionPages(); null when no edit has that name.
QLineEdit* TBatchWizardForm::optionEdit(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

// Moves data one way per call. With kListOptionsRead the edits go into the list options and the
// function returns; without it the options are shown in the controls. kListOptionsNew first puts
// in fresh options, so alone it resets the pages to the defaults, and together with the read flag
// it stores the edits over the defaults.
void TBatchWizardForm::UpdateTargetListOptions(std::uint32_t flags) {
    if (flags & kListOptionsNew) setCurrentListOptions(std::make_unique<batchwizclass2>());
    const auto textOf = [](const QLineEdit* control) { return fromQString(control->text()); };
    if (flags & kListOptionsRead) {
        auto read = std::make_unique<batchwizclass2>();
        // Starts from a copy of the current options, so that what has no edit here survives the
        // exchange. The media type flag is one such value: the check box writes it at the click
        // and it is not read below. Without current options the defaults remain.
        if (const batchwizclass2* current = currentListOptions()) *read = *current;
        read->setString(batchwizclass2::kStringReportFile, textOf(ui->HTMLReportFilenameEdit).c_str());
        read->setString(batchwizclass2::kStringReportScripts, textOf(ui->HTMLReportScriptsEdit).c_str());
        read->setString(batchwizclass2::kStringCssFile, textOf(ui->HTMLReportCSSFilenameEdit).c_str());
        // These two are written straight to their stores, and only when the text differs, so an
        // unchanged value is not set again.
        for (const auto& [control, value] : {std::pair{ui->FunctionsFilenameEdit, &read->functionsFiles},
                                             std::pair{ui->VEOFilenameEdit, &read->engineOptionsFiles}}) {
            const std::u16string typed = textOf(control);
            if (value->view() != typed) value->setString(typed.c_str());
        }
        read->setString(batchwizclass2::kStringExcludeStrings, textOf(ui->ExcludeStringsEdit).c_str());
        read->setString(batchwizclass2::kStringProcessOnlyStrings, textOf(ui->ProcessOnlyTargetsEdit).c_str());
        read->setString(batchwizclass2::kStringFooterFile, textOf(ui->HTMLReportFooterFilenameEdit).c_str());
        read->setString(batchwizclass2::kStringCiStrings, textOf(ui->CITargetStringsEdit).c_str());
        read->setString(batchwizclass2::kStringExcludeLinkStrings, textOf(ui->ExcludeLinkStringsEdit).c_str());
        read->setString(batchwizclass2::kStringCheckOnlyLinkStrings, textOf(ui->CheckOnlyLinkStringsEdit).c_str());
        // The finished object is installed in one step, after all edits have been read. The return
        // keeps the controls as they are, since they already show these values.
        setCurrentListOptions(std::move(read));
        return;
    }
    const batchwizclass2* options = currentListOptions();
    // A null value empties the edit, so that with no list options the pages do not keep the text
    // of an earlier list.
    const auto show = [](QLineEdit* control, const StrStoreW* value) {
        control->setText(value ? toQString(value->view()) : QString());
    };
    show(ui->HTMLReportFilenameEdit, options ? &options->reportFile : nullptr);
    show(ui->HTMLReportScriptsEdit, options ? &options->reportScripts : nullptr);
    show(ui->HTMLReportCSSFilenameEdit, options ? &options->cssFile : nullptr);
    show(ui->FunctionsFilenameEdit, options ? &options->functionsFiles : nullptr);
    show(ui->HTMLReportFooterFilenameEdit, options ? &options->footerFile : nullptr);
    show(ui->VEOFilenameEdit, options ? &options->engineOptionsFiles : nullptr);
    show(ui->ProcessOnlyTargetsEdit, options ? &options->processOnlyStrings : nullptr);
    show(ui->CheckOnlyLinkStringsEdit, options ? &options->checkOnlyLinkStrings : nullptr);
    show(ui->CITargetStringsEdit, options ? &options->ciStrings : nullptr);
    show(ui->ExcludeStringsEdit, options ? &options->excludeStrings : nullptr);
    show(ui->ExcludeLinkStringsEdit, options ? &options->excludeLinkStrings : nullptr);
    // Without list options the box is unchecked, which matches the default named in its caption.
    ui->DisableLinkMediaTypeChecking->setChecked(options &&
                                                 (options->listOptionFlags & batchwizclass2::kListNoMediaTypeCheck));
}

// Runs the list editor on the text of one edit and puts the result back there. The list options
// are not touched; they get the new text at the next read. One editor is made on first use and
// serves all the edits after that.
void TBatchWizardForm::EditStringList(QLineEdit* edit, std::int32_t mode, const char16_t* title) {
    if (!edit) return;
    if (!ui->listEditor) ui->listEditor = std::make_unique<TKXListEditorForm>(this);
    TKXListEditorForm& editor = *ui->listEditor;
    // The editor is shared, so it is reset before each use. Mode, title and text have to follow
    // the reset. A null title sets nothing, and the reset keeps a title from an earlier call, such
    // as the one for scripts, from being relied on.
    editor.Reset();
    editor.SetMode(mode);
    if (title) editor.title.setString(title);
    editor.inputText.setString(fromQString(edit->text()).c_str());
    if (!editor.execute()) return;
    const QString result = toQString(editor.GetText());
    // Accepting the editor without a change must not mark the list as modified.
    if (result == edit->text()) return;
    edit->setText(result);
    markListModified();
}

// Returns an empty list when the user cancels, which callers take as "change nothing". With
// several set, more than one file can be picked and each must exist; otherwise one name is
// returned, and it may be of a file that does not exist yet.
QStringList TBatchWizardForm::browseOptionFile(const char16_t* filter, const char16_t* start, std::uint32_t startFlags,
                                               const char* suffix, const char* title, bool several) {
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    // Added to a typed name that has no extension: with "html", the name "report" comes back as
    // "report.html".
    dialog.setDefaultSuffix(QLatin1String(suffix));
    dialog.setWindowTitle(QString::fromUtf8(title));
    setFileDialogFilter(&dialog, filter, 1);
    setFileDialogPath(&dialog, start, startFlags);
    if (ModalReplyLayer::exec(dialog, ModalKind::FileDialog) != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

namespace {

/// The list's string for a browse dialog's start; empty without list options.
const char16_t* listString(const StrStoreW batchwizclass2::*field) {
    const batchwizclass2* options = currentListOptions();
    return options ? (options->*field).c_str() : u"";
}

}  // namespace

// The choice goes to the list options through the batch settings and is then read back into the
// edit, so the edit shows what was really stored. The dialog starts at the stored file, not at
// text typed since the last read.
void TBatchWizardForm::BrowseHTMLReportFilenameSpeedBtnClick() {
    const QStringList chosen = browseOptionFile(kHtmlFilter, listString(&batchwizclass2::reportFile), 0, "html",
                                                "Specify HTML Validation Report File", false);
    // Cancelling, or having no batch settings, leaves both the option and the edit as they were.
    if (chosen.isEmpty() || !batchSettings()) return;
    batchSettings()->setOptionString(fromQString(chosen.first()).c_str(), batchwizclass::kSetListReportFile);
    ui->HTMLReportFilenameEdit->setText(toQString(listString(&batchwizclass2::reportFile)));
}

void TBatchWizardForm::BrowseHTMLReportCSSFilenameSpeedBtnClick() {
    const QStringList chosen = browseOptionFile(u"CSS Files (*.css)|*.css|All Files (*.*)|*.*",
                                                listString(&batchwizclass2::cssFile), 0, "css",
                                                "Specify External CSS File", false);
    if (chosen.isEmpty() || !batchSettings()) return;
    // The set code here and the member read back on the next line must stand for the same option,
    // or the edit would show another field's value.
    batchSettings()->setOptionString(fromQString(chosen.first()).c_str(), batchwizclass::kSetListCssFile);
    ui->HTMLReportCSSFilenameEdit->setText(toQString(listString(&batchwizclass2::cssFile)));
}

// Works like the report file's browse button, with the same filter, but on the footer field.
void TBatchWizardForm::BrowseHTMLFooterFilenameSpeedBtnClick() {
    const QStringList chosen = browseOptionFile(kHtmlFilter, listString(&batchwizclass2::footerFile), 0, "html",
                                                "Specify HTML Validation Report Footer File", false);
    if (chosen.isEmpty() || !batchSettings()) return;
    batchSettings()->setOptionString(fromQString(chosen.first()).c_str(), batchwizclass::kSetListFooterFile);
    ui->HTMLReportFooterFilenameEdit->setText(toQString(listString(&batchwizclass2::footerFile)));
}

namespace {

/// Where a dialog for a ";"-separated file option starts: its first file, else the folder of the list file.
void optionFilesStart(const StrStoreW& value, std::u16string& start, std::uint32_t& flags) {
    if (!value.isEmpty()) {
        start = value.view();
        // The start still holds the whole list here, such as "a.cfg;b.cfg"; the flag tells the
        // dialog helper to take the first entry.
        flags = kFileDialogFirstOfList;
        return;
    }
    const batchwizclass* settings = prg ? prg->batchSettings : nullptr;
    // The path of the list file is passed whole, and the flag below reduces it to its folder.
    // Without batch settings the start is empty.
    start = settings ? settings->currentListFile.view() : std::u16string_view();
    flags = kFileDialogFolderOnly;
}

}  // namespace

void TBatchWizardForm::BrowseFunctionsFilenameSpeedBtnClick() {
    batchwizclass2* options = currentListOptions();
    std::u16string start;
    std::uint32_t startFlags = 0;
    // Without options an empty temporary stands in. It lasts until the end of this statement,
    // which is enough, because optionFilesStart() copies the text into start.
    optionFilesStart(options ? options->functionsFiles : StrStoreW(u""), start, startFlags);
    const QStringList chosen = browseOptionFile(u"User Function Files (*.cfg,*.txt)|*.cfg;*.txt|All Files (*.*)|*.*",
                                                start.c_str(), startFlags, "cfg",
                                                "Specify Ruzoz Adurod Functions Files", true);
    if (chosen.isEmpty()) return;
    // The new choice replaces the old list and is not added to it. Picking /f/a.cfg and /f/b.cfg
    // gives "/f/a.cfg;/f/b.cfg".
    const QString joined = chosen.join(QLatin1Char(';'));
    // Compares with the stored option, not with the edit, which may hold typing not read yet.
    // Choosing the same files again does not mark the list, and without options only the edit
    // changes.
    if (options && options->functionsFiles.view() != fromQString(joined)) {
        options->functionsFiles.setString(fromQString(joined).c_str());
        markListModified();
    }
    ui->FunctionsFilenameEdit->setText(joined);
}

// Picks a single file, which replaces everything the field held, even a list of several; more than
// one file has to be typed. Otherwise it works like the functions browse: the option is stored at
// once and the list marked only if it differs.
void TBatchWizardForm::BrowseVEOFilenameSpeedBtnClick() {
    batchwizclass2* options = currentListOptions();
    std::u16string start;
    std::uint32_t startFlags = 0;
    optionFilesStart(options ? options->engineOptionsFiles : StrStoreW(u""), start, startFlags);
    const QStringList chosen = browseOptionFile(u"Validator Engine Options (*.veo)|*.veo|All Files (*.*)|*.*",
                                                start.c_str(), startFlags, "veo",
                                                "Specify Validator Engine Options (VEO) File", false);
    if (chosen.isEmpty()) return;
    const QString file = chosen.first();
    if (options && options->engineOptionsFiles.view() != fromQString(file)) {
        options->engineOptionsFiles.setString(fromQString(file).c_str());
        markListModified();
    }
    ui->VEOFilenameEdit->setText(file);
}

void TBatchWizardForm::CIAllButtonClick() {
    const int answer =
        showTaskDialog(this,
                       u"All targets can be compared case insensitively by simply setting this field to \"*\".\n\n"
                       u"Would you like to do this?",
                       u"Zolvane: Set Field to \"*\"?", kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground,
                       u"Compare all targets case insensitively?", nullptr);
    // Any answer but Yes, closing the question included, keeps the field's text.
    if (answer != kIdYes) return;
    // Must be tested before the text is set, as afterwards the two would always be equal. A field
    // that already holds "*" does not mark the list.
    if (ui->CITargetStringsEdit->text() != QStringLiteral("*")) markListModified();
    ui->CITargetStringsEdit->setText(QStringLiteral("*"));
}

// Unlike the edits, the check box writes to the list options at once, so a read of the pages has
// nothing to collect from it. Without list options there is nowhere to store the flag, and nothing
// is marked.
void TBatchWizardForm::DisableLinkMediaTypeCheckingClick() {
    batchwizclass2* options = currentListOptions();
    if (!options) return;
    if (ui->DisableLinkMediaTypeChecking->isChecked())
        options->listOptionFlags |= batchwizclass2::kListNoMediaTypeCheck;
    else
        options->listOptionFlags &= ~batchwizclass2::kListNoMediaTypeCheck;
    markListModified();
}

void TBatchWizardForm::TargetListOptionsResize() {
    // The panels' holder is the group's client area inside its layout margins, so the halves are taken of it:
    // measured from the group itself the right panel would reach past the group's frame.
    const int width = fileOptionsPanelWidth(ui->FileOptionsPanels->width(), scaleForDpi(7));
    const int height = ui->FileOptionsPanels->height();
    ui->FileOptionsLeftPanel->setGeometry(0, 0, width, height);
    ui->FileOptionsRightPanel->setGeometry(width, 0, width, height);
}
