// editsearchdialog.cpp - the find and replace dialog and the run of the operation it chose.
#include "platform/edit/editsearchdialog.h"

#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/taskdialog.h"
#include "platform/ui/widgethelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Opt = TLMDEditSearchDlgOptions;

// The histories offered in the drop-downs; the record keeps more.
constexpr int kHistoryShown = 100;

// Fills a drop-down in a fixed order. Adding the first item to an empty combo box makes it the
// current text, so setEditText has to come last or the newest history entry would replace text. An
// empty text leaves the field blank above a filled list.
void fillCombo(QComboBox* box, const std::vector<std::u16string>& history, std::u16string_view text) {
    box->clear();
    // A history of 250 entries offers its first 100, one of 3 offers all 3; the vector itself is
    // not shortened.
    const std::size_t shown = std::min<std::size_t>(history.size(), kHistoryShown);
    for (std::size_t i = 0; i < shown; ++i) box->addItem(toQString(history[i]));
    box->setEditText(toQString(text));
}

// Qt makes radio buttons with the same parent exclude one another, so the parent box is what forms
// a choice. Buttons of two different questions must not share a box. The box needs its layout
// already, which groupBox() gives it.
QRadioButton* radio(QGroupBox* box, const char* caption) {
    auto* button = new QRadioButton(QString::fromLatin1(caption), box);
    box->layout()->addWidget(button);
    return button;
}

QGroupBox* groupBox(QWidget* parent, const char* caption) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setLayout(new QVBoxLayout);
    return box;
}

}  // namespace

// Creates all the controls whatever replace says and hides the ones that do not apply, so
// setOptions() and args() can use each ui pointer without a null check.
EditSearchDialog::EditSearchDialog(QWidget* parent, std::u16string_view caption, bool replace)
    : QDialog(parent), ui(std::make_unique<EditSearchDialogUi>()), replace_(replace) {
    setWindowTitle(toQString(caption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* texts = new QGridLayout;
    layout->addLayout(texts);
    auto* findLabel = new QLabel(QStringLiteral("&Text to find:"), this);
    ui->findText = new QComboBox(this);
    ui->findText->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list. The histories change
    // through readOptions() instead, after the dialog has been accepted.
    ui->findText->setInsertPolicy(QComboBox::NoInsert);
    ui->findText->setMinimumContentsLength(32);
    findLabel->setBuddy(ui->findText);
    texts->addWidget(findLabel, 0, 0);
    texts->addWidget(ui->findText, 0, 1);
    ui->replaceLabel = new QLabel(QStringLiteral("Replace &with:"), this);
    ui->replaceText = new QComboBox(this);
    ui->replaceText->setEditable(true);
    ui->replaceText->setInsertPolicy(QComboBox::NoInsert);
    ui->replaceLabel->setBuddy(ui->replaceText);
    texts->addWidget(ui->replaceLabel, 1, 0);
    texts->addWidget(ui->replaceText, 1, 1);

    auto* options = groupBox(this, "Options");
    auto check = [&](const char* caption) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), options);
        options->layout()->addWidget(box);
        return box;
    };
    ui->caseSensitive = check("&Case sensitive");
    ui->wholeWords = check("Whole &words only");
    ui->regularExpression = check("Regular e&xpressions");
    ui->substitution = check("Regular-expression &substitution (\\0-\\9, $1-$9)");
    ui->confirm = check("&Prompt on replace");

    auto* choices = new QHBoxLayout;
    layout->addWidget(options);
    layout->addLayout(choices);
    auto* direction = groupBox(this, "Direction");
    ui->forward = radio(direction, "&Forward");
    ui->backward = radio(direction, "&Backward");
    auto* origin = groupBox(this, "Origin");
    ui->fromCaret = radio(origin, "From c&ursor");
    ui->fromStart = radio(origin, "&Entire scope");
    auto* bounds = groupBox(this, "Replace all in");
    ui->boundsBox = bounds;
    ui->wholeText = radio(bounds, "W&hole text");
    ui->selection = radio(bounds, "Se&lected text");
    choices->addWidget(direction);
    choices->addWidget(origin);
    choices->addWidget(bounds);

    ui->error = new QLabel(this);
    ui->error->setTextFormat(Qt::PlainText);   // library messages quote the pattern
    ui->error->setWordWrap(true);
    ui->error->setStyleSheet(QStringLiteral("color: #a00000"));
    ui->error->hide();
    layout->addWidget(ui->error);

    auto* buttons = new QDialogButtonBox(this);
    ui->find = buttons->addButton(QStringLiteral("&Find"), QDialogButtonBox::AcceptRole);
    ui->replace = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::AcceptRole);
    ui->replaceAll = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::AcceptRole);
    ui->cancel = buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // The buttons are connected one by one rather than through the box's accepted signal, which
    // would not tell which of the three was clicked. They go through choose(), so a click with
    // unusable arguments leaves the dialog open; Cancel skips that check.
    connect(ui->find, &QPushButton::clicked, this, [this] { choose(kChoseFind); });
    connect(ui->replace, &QPushButton::clicked, this, [this] { choose(kChoseReplace); });
    connect(ui->replaceAll, &QPushButton::clicked, this, [this] { choose(kChoseReplaceAll); });
    connect(ui->cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->regularExpression, &QCheckBox::toggled, ui->substitution, &QWidget::setEnabled);

    // Hidden controls keep their state: in a find dialog the confirm and substitution boxes still
    // hold what setOptions() put there, and args() still reports it. readOptions() allows for
    // that.
    for (QWidget* part : {static_cast<QWidget*>(ui->replaceLabel), static_cast<QWidget*>(ui->replaceText),
                          static_cast<QWidget*>(ui->confirm), static_cast<QWidget*>(ui->substitution), ui->boundsBox,
                          static_cast<QWidget*>(ui->replace), static_cast<QWidget*>(ui->replaceAll)})
        part->setVisible(replace);
    // One of Find and Replace is visible, never both, and the visible one becomes the default
    // button that Enter presses.
    ui->find->setVisible(!replace);
    (replace ? ui->replace : ui->find)->setDefault(true);
}

// The ui struct holds plain pointers and deletes no control; the widgets go with their Qt parents.
EditSearchDialog::~EditSearchDialog() = default;

// Loads the record into the controls without changing it. A Direction, Start or ReplaceAllBounds
// value that is not the one tested for selects forward, caret or whole text, so each group ends up
// with one button checked.
void EditSearchDialog::setOptions(const TLMDEditSearchDlgOptions& options, std::u16string_view text) {
    // The caller's text wins; when it is empty the front history entry is offered, and with no
    // history the field stays blank.
    fillCombo(ui->findText, options.Searches,
              text.empty() && !options.Searches.empty() ? std::u16string_view(options.Searches.front()) : text);
    fillCombo(ui->replaceText, options.Replaces,
              options.Replaces.empty() ? std::u16string_view() : std::u16string_view(options.Replaces.front()));
    ui->caseSensitive->setChecked(options.Options & Opt::kCaseSensitive);
    ui->regularExpression->setChecked(options.Options & Opt::kRegularExpression);
    ui->substitution->setChecked(options.Options & Opt::kSubstitution);
    // Set by hand because toggled is emitted on a change only. On a new dialog the expression box
    // is already unchecked, so loading a record without that option emits nothing and would leave
    // substitution enabled.
    ui->substitution->setEnabled(options.Options & Opt::kRegularExpression);
    ui->wholeWords->setChecked(options.Options & Opt::kWholeWords);
    ui->confirm->setChecked(options.Options & Opt::kConfirm);
    (options.Direction == Opt::kBackward ? ui->backward : ui->forward)->setChecked(true);
    (options.Start == Opt::kFromTextStart ? ui->fromStart : ui->fromCaret)->setChecked(true);
    (options.ReplaceAllBounds == Opt::kBoundsSelection ? ui->selection : ui->wholeText)->setChecked(true);
    // With the whole text selected, the first typed character replaces the suggestion.
    ui->findText->lineEdit()->selectAll();
}

EditSearchArgs EditSearchDialog::args() const {
    EditSearchArgs args;
    args.text = fromQString(ui->findText->currentText());
    // The find dialog's hidden replacement field was filled from the history, so it is ignored
    // here rather than passed on as if chosen.
    args.replacement = replace_ ? fromQString(ui->replaceText->currentText()) : std::u16string();
    std::uint8_t bits = 0;
    if (ui->caseSensitive->isChecked()) bits |= Opt::kCaseSensitive;
    if (ui->regularExpression->isChecked()) bits |= Opt::kRegularExpression;
    // Disabling a check box does not uncheck it, so this bit can be set while the regular
    // expression bit is not.
    if (ui->substitution->isChecked()) bits |= Opt::kSubstitution;
    if (ui->wholeWords->isChecked()) bits |= Opt::kWholeWords;
    if (ui->confirm->isChecked()) bits |= Opt::kConfirm;
    args.options = bits;
    args.direction = ui->backward->isChecked() ? Opt::kBackward : Opt::kForward;
    args.start = ui->fromStart->isChecked() ? Opt::kFromTextStart : Opt::kFromCaret;
    args.bounds = ui->selection->isChecked() ? Opt::kBoundsSelection : Opt::kBoundsWholeText;
    return args;
}

// Changes the record only from the controls, so call it after validate() has passed; otherwise an
// unusable pattern would enter the history.
void EditSearchDialog::readOptions(TLMDEditSearchDlgOptions& options) const {
    const EditSearchArgs chosen = args();
    // The replace dialog's extra options stay as they were when only the find dialog was shown.
    const std::uint8_t kept = replace_ ? 0 : options.Options & (Opt::kSubstitution | Opt::kConfirm);
    // Example for the find dialog: the record holds case-sensitive and confirm, and the user
    // leaves just whole-words checked. own is whole-words, kept is confirm, and the record gets
    // both; case-sensitive is dropped because that box was shown and cleared.
    const std::uint8_t own = replace_ ? chosen.options : chosen.options & ~(Opt::kSubstitution | Opt::kConfirm);
    options.Options = static_cast<std::uint8_t>(own | kept);
    options.Direction = chosen.direction;
    options.Start = chosen.start;
    if (replace_) options.ReplaceAllBounds = chosen.bounds;
    addToSearchHistory(options.Searches, chosen.text);
    if (replace_) addToSearchHistory(options.Replaces, chosen.replacement);
}

std::u16string EditSearchDialog::validate() const {
    const EditSearchArgs chosen = args();
    if (chosen.text.empty()) return u"Enter a text to find.";
    try {
        // Built just for its constructor, which throws when the pattern cannot be used; the finder
        // is discarded at once and nothing is searched. Exceptions of other types pass through to
        // the caller.
        TextFinder finder(chosen);
    } catch (const ERegularExpressionError& e) {
        return e.message();
    }
    return {};
}

// done() closes the dialog with the button's code, which runEditSearchDialog() later maps to an
// operation. On a problem the message stays visible until another click replaces it or the dialog
// closes.
void EditSearchDialog::choose(int result) {
    const std::u16string problem = validate();
    if (problem.empty()) {
        done(result);
        return;
    }
    ui->error->setText(toQString(problem));
    ui->error->show();
    ui->findText->setFocus();
}

// ---- running it ---------------------------------------------------------------------------------------------------

std::u16string initialSearchText(const EditView& view) {
    const std::u16string selected = view.selectedText16();
    if (!selected.empty()) {
        // A selection spanning lines gives an empty text, not the word at the caret, so
        // setOptions() falls back to the last search.
        if (selected.find_first_of(u"\r\n") == std::u16string::npos) return selected;
        return {};
    }
    const EditDocument* document = view.editDocument();
    if (!document) return {};
    const std::int32_t caret = view.caretOffset();
    const std::int32_t line = document->lineFromOffset(caret);
    const std::u16string text = document->lineText(line);
    // The clamp keeps the column within 0 and the text's length, so both scans below stay inside
    // the string even if the caret lies beyond the line's text.
    const auto column = static_cast<std::size_t>(std::clamp(caret - document->lineStart(line), 0,
                                                            static_cast<std::int32_t>(text.size())));
    // Scans outwards both ways from the caret. In "foo bar" with the caret at column 5, begin
    // moves to 4 and end to 7, giving "bar"; at column 3, just behind "foo", it gives "foo". With
    // no word character on either side the result is empty.
    std::size_t begin = column;
    while (begin > 0 && isSearchWordChar(text[begin - 1])) --begin;
    std::size_t end = column;
    while (end < text.size() && isSearchWordChar(text[end])) ++end;
    return text.substr(begin, end - begin);
}

// Expects the occurrence in question to be the view's selection, since that is the text it shows.
// It is handed as a callback to replaceAll() and replaceNext().
ReplaceConfirm confirmReplacement(EditView& view) {
    TaskDialogModel model;
    model.caption = u"Confirm Replace";
    model.instruction = u"Replace this occurrence?";
    model.content = view.selectedText16();
    model.icon = kMbIconQuestion;
    model.customButtons = {{kFirstCustomButton, u"Replace &All"}};
    model.standardButtons = {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}, {kIdCancel, u"Cancel"}};
    model.defaultButton = kIdYes;
    model.allowCancel = true;
    TaskDialog dialog(std::move(model), view.window());
    switch (dialog.execModal()) {
    case kIdYes: return ReplaceConfirm::Yes;
    case kIdNo: return ReplaceConfirm::No;
    case kFirstCustomButton: return ReplaceConfirm::All;
    // Any other way of closing the question counts as Cancel, so an unexpected result never
    // replaces text.
    default: return ReplaceConfirm::Cancel;
    }
}

// The record is written only after a button was chosen and the check passed. A cancelled dialog
// therefore leaves it untouched, including the count and choice of an earlier run.
int runEditSearchDialog(EditView& view, std::u16string_view caption, TLMDEditSearchDlgOptions& options, bool replace,
                        std::u16string* error) {
    // Failures share the cancelled result; the text in error is what tells them apart, and a
    // caller that passed null gets the code alone.
    const auto fail = [&](std::u16string why) {
        if (error) *error = std::move(why);
        return kSearchDialogCancelled;
    };
    EditSearchDialog dialog(view.window(), caption, replace);
    dialog.setOptions(options, initialSearchText(view));
    keepFormOnScreen(&dialog);
    const int chosen = ModalReplyLayer::exec(dialog, ModalKind::Form);
    if (chosen != EditSearchDialog::kChoseFind && chosen != EditSearchDialog::kChoseReplace &&
        chosen != EditSearchDialog::kChoseReplaceAll)
        return kSearchDialogCancelled;
    // A scripted reply never clicked a button: the same check as a click.
    if (std::u16string problem = dialog.validate(); !problem.empty()) return fail(std::move(problem));
    dialog.readOptions(options);
    const EditSearchArgs args = dialog.args();
    // Cleared before the run, so an exception from the operation cannot leave an earlier run's
    // count in the record.
    options.LastNumberOfReplacements = 0;
    options.WasReplaceAllChosen = chosen == EditSearchDialog::kChoseReplaceAll;

    EditSearchResult result;
    // A dialog opened for finding always searches, even if a reply names one of the replace codes.
    if (chosen == EditSearchDialog::kChoseFind || !replace) {
        result = searchFirst(view, args);
    } else if (chosen == EditSearchDialog::kChoseReplaceAll) {
        result = replaceAll(view, args, confirmReplacement);
    } else {
        // replaceNext() takes no arguments of its own besides the view and the callback, so they
        // are stored in the view's search state first.
        EditViewSearch& search = viewSearch(view);
        search.args = args;
        if (args.start == Opt::kFromTextStart) {
            // The whole scope starts at the end when going backward: in a document of 500
            // characters the caret goes to 500, and to 0 when going forward.
            const std::int32_t at = args.direction == Opt::kBackward && view.editDocument()
                                        ? view.editDocument()->charCount() : 0;
            // Cancelling the selection moves the anchor along; otherwise the text between the old
            // anchor and the new caret would become selected.
            view.setCaretOffset(at, /*cancelSelection=*/true);
        }
        result = replaceNext(view, confirmReplacement);
    }
    // Stored before the outcome is looked at, so a run that failed or was cancelled part-way still
    // reports what it replaced.
    options.LastNumberOfReplacements = result.replacements;
    switch (result.outcome) {
    case EditSearchResult::kFound: return kSearchDialogDone;
    case EditSearchResult::kNotFound: return kSearchDialogNotFound;
    case EditSearchResult::kFailed: return fail(result.error);
    case EditSearchResult::kReadOnly: return fail(u"Cannot do this with a read-only document or view.");
    // Cancelling after 3 replacements counts as done, because the text has changed; cancelling at
    // 0 reports stopped.
    case EditSearchResult::kCancelled: return result.replacements > 0 ? kSearchDialogDone : kSearchDialogStopped;
    }
    return kSearchDialogDone;
}
