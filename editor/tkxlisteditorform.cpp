// tkxlisteditorform.cpp - the list editor dialog and its conversions between a value and lines.
#include "editor/tkxlisteditorform.h"

#include "platform/base/charclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/taskdialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// editPostData swaps this text for an empty memo on the way in and puts it back for an empty
// result on the way out. The match is exact, so "(None)" would be edited as an ordinary entry.
constexpr const char16_t* kNone = u"(none)";

/// One entry of POST data as the user reads it: decoded, with escapes for the control characters.
void decodePostPart(std::u16string_view part, std::u16string& out) {
    // Decoding must come before escaping: a "%0A" first becomes a real line feed, then a visible
    // escape. Left raw, the line feed would break the entry into two memo lines.
    StrStoreW text(std::u16string(part).c_str());
    text.urlDecode(0);
    text.addEscapes(StrStoreW::kEscapesWithBell);
    out.append(text.view());
}

/// One part of a line as the server reads it: escapes replaced, then URL-encoded with blanks as "%20".
void encodePostPart(std::u16string_view part, std::u16string& out) {
    // The mirror image of decodePostPart, so the order is reversed: the escapes have to become
    // characters while their backslashes are still plain, before the URL encoding sees them.
    StrStoreW text(std::u16string(part).c_str());
    text.processEscapes(/*singleQuoted=*/false);
    StrStoreW encoded;
    encoded.urlEncode(text.c_str(), StrStoreW::kUrlEncodeSpaceAsPercent);
    out.append(encoded.view());
}

/// The part before the first "=", "=", and the part after it, each through convert; the whole through convert
/// when there is no "=".
template <typename Convert>
void convertPair(std::u16string_view entry, std::u16string& out, Convert convert) {
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". That "=" is
    // written directly and not through convert, so encoding cannot alter it. An empty name or
    // value is allowed, so "a=" stays a pair.
    const std::size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) {
        convert(entry, out);
        return;
    }
    convert(entry.substr(0, equals), out);
    out.push_back(u'=');
    convert(entry.substr(equals + 1), out);
}

// Returns a view into the caller's buffer, so the result is valid only as long as that buffer. A
// line of nothing but white space ends with begin equal to end and comes back empty, which
// listEditorValue then drops.
std::u16string_view trimmed(std::u16string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isSpaceChar(line[begin])) ++begin;
    while (end > begin && isSpaceChar(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

}  // namespace

std::u16string listEditorLines(std::u16string_view value, std::int32_t mode, char16_t separator) {
    std::u16string lines;
    lines.reserve(value.size() + value.size() / 8);
    std::size_t at = 0;
    bool first = true;
    // The "<=" permits a last pass at the very end, after a trailing separator or for an empty
    // value. That pass finds an empty entry and skips it, so ";a;;b;" cut at ";" gives "a" and "b"
    // with no blank lines.
    while (at <= value.size()) {
        std::size_t end = value.find(separator, at);
        if (end == std::u16string_view::npos) end = value.size();
        const std::u16string_view entry = value.substr(at, end - at);
        at = end + 1;
        if (entry.empty()) continue;
        if (!first) lines.push_back(u'\n');
        first = false;
        // Decoding happens after the cut, so an encoded separator stays inside its entry:
        // "a=1%262&b=3" becomes the lines "a=1&2" and "b=3".
        if (mode == kListEditorPostData)
            convertPair(entry, lines, decodePostPart);
        else
            lines.append(entry);
    }
    return lines;
}

std::u16string listEditorValue(std::u16string_view memoText, std::int32_t mode, char16_t separator) {
    std::u16string value;
    value.reserve(memoText.size());
    std::size_t at = 0;
    bool first = true;
    // Declared outside the loop because entry may be a view of it. The entry has to be appended to
    // value before the next pass clears this buffer.
    std::u16string encoded;
    while (at < memoText.size()) {
        std::size_t end = memoText.find_first_of(u"\r\n", at);
        if (end == std::u16string_view::npos) end = memoText.size();
        const std::u16string_view line = trimmed(memoText.substr(at, end - at));
        at = end + 1;
        // The bounds test comes first because end equals the text's size on an unterminated last
        // line, where neither character may be read.
        if (end + 1 < memoText.size() && memoText[end] == u'\r' && memoText[end + 1] == u'\n') ++at;
        if (line.empty()) continue;
        std::u16string_view entry = line;
        if (mode == kListEditorPostData) {
            encoded.clear();
            convertPair(line, encoded, encodePostPart);
            entry = encoded;
            if (entry.empty()) continue;
        }
        // A separator of zero joins the entries with nothing between them.
        if (!first && separator) value.push_back(separator);
        first = false;
        value.append(entry);
    }
    return value;
}

// ---- the dialog ----------------------------------------------------------------------------------------------------

struct TKXListEditorForm::Ui {
    EditView* Memo1 = nullptr;
    // Owned here and not by Qt, unlike the widgets, which are children of the dialog. The
    // destructor depends on this difference.
    std::unique_ptr<EditDocument> memoDocument;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* ClearButton = nullptr;
};

TKXListEditorForm::TKXListEditorForm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui>()) {
    setWindowTitle(QStringLiteral("Enter one string per line"));
    setObjectName(QStringLiteral("TKXListEditorForm"));
    resize(scaleForDpi(534), scaleForDpi(311));
    setMinimumSize(scaleForDpi(430), scaleForDpi(200));
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    ui->Memo1 = new EditView(this);
    ui->Memo1->setObjectName(QStringLiteral("Memo1"));
    ui->memoDocument = std::make_unique<EditDocument>();
    ui->Memo1->setEditDocument(ui->memoDocument.get());
    ui->Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->Memo1->setMarginWidth(1, 0);  // a memo: no line numbers
    layout->addWidget(ui->Memo1, 1);

    auto* buttons = new QHBoxLayout;
    ui->HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    ui->ClearButton = new QPushButton(QStringLiteral("Clear"), this);
    ui->OKBtn = new QPushButton(QStringLiteral("OK"), this);
    ui->CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    ui->OKBtn->setDefault(true);
    buttons->addWidget(ui->HelpBtn);
    buttons->addWidget(ui->ClearButton);
    buttons->addStretch(1);
    buttons->addWidget(ui->OKBtn);
    buttons->addWidget(ui->CancelBtn);
    layout->addLayout(buttons);
    // Accepting converts nothing; the memo keeps its lines, and the caller fetches the value with
    // GetText once execute has returned true.
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ui->ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
}

// The members, and with them the document, are destroyed before the QDialog base deletes its child
// widgets. Without detaching, the view would outlive the document it points to.
TKXListEditorForm::~TKXListEditorForm() { ui->Memo1->detachEditDocument(); }

void TKXListEditorForm::SetMode(std::int32_t newMode) {
    if (mode_ != kListEditorList && mode_ != kListEditorPostData) return;
    mode_ = newMode;
    // This overwrites a separator set earlier, so a caller wanting its own must assign it after
    // SetMode or Reset.
    if (newMode == kListEditorList) separator = u';';
    if (newMode == kListEditorPostData) separator = u'&';
}

// The input text is left alone; a caller reusing the dialog has to set it anew.
void TKXListEditorForm::Reset() {
    title.setString(u"");
    SetMode(kListEditorList);
}

void TKXListEditorForm::FormShow() {
    if (!title.isEmpty()) {
        setWindowTitle(toQString(title.view()));
    } else {
        setWindowTitle(mode_ == kListEditorPostData ? QStringLiteral("Enter one name=value per line; do not URL encode")
                                                    : QStringLiteral("Enter one string per line"));
    }
    // Each showing refills the memo from inputText, so lines left from an earlier, cancelled run
    // do not reappear.
    setMemoText(listEditorLines(inputText.view(), mode_, separator));
    ui->Memo1->setFocus();
}

std::u16string TKXListEditorForm::GetText() const { return listEditorValue(memoText(), mode_, separator); }

bool TKXListEditorForm::execute() {
    FormShow();
    return ModalReplyLayer::exec(*this, ModalKind::Form) == QDialog::Accepted;
}

void TKXListEditorForm::HelpBtnClick() {
    if (mode_ == kListEditorPostData) {
        showTaskDialog(this,
                       u"Do not use URL encoding here; it will be encoded automatically when you press the OK button "
                       u"to exit the editor.\n\nYou can use these escape sequences:\n\n\\\\ - backslash character\n"
                       u"\\b - backspace\n\\f - form feed\n\\\\n - newline\n\\r - carriage return\n\\t - tab",
                       u"Editor Help", kMbIconInformation, u"Enter one name=value per line.", nullptr);
        return;
    }
    StrStoreW text(u"The lines will be combined and separated with a '");
    // The separator is a single character known only at run time, so it is given a terminating
    // zero to be appended as a string.
    const char16_t one[2] = {separator, 0};
    text.append(one);
    text.append(u"' character when you press the OK button to exit the editor.");
    showTaskDialogText(this, std::move(text), u"Editor Help", kMbIconInformation, u"Enter one value per line.",
                       nullptr);
}

// The caller's value is untouched until OK, so Cancel still undoes a confirmed clear.
void TKXListEditorForm::ClearButtonClick() {
    if (showTaskDialog(this, nullptr, u"Zolvane: Clear?", kMbButtonsYesNo | kMbIconQuestion,
                       u"Are you sure you want to delete all the lines?", nullptr) == kIdYes)
        setMemoText(u"");
}

std::u16string TKXListEditorForm::memoText() const { return ui->memoDocument->text(); }

void TKXListEditorForm::setMemoText(std::u16string_view text) {
    ui->memoDocument->setText(text);
    // The dialog is reused, and without this an undo could bring back the text of an earlier
    // editing session.
    ui->memoDocument->clearUndo();
}

// ---- callers' helpers ----------------------------------------------------------------------------------------------

bool editListInControl(QWidget* owner, std::unique_ptr<TKXListEditorForm>& holder, QLineEdit* control,
                       char16_t separator) {
    if (!control) return false;
    // The owner counts only on the first call; a dialog already in the holder keeps its first
    // parent.
    if (!holder) holder = std::make_unique<TKXListEditorForm>(owner);
    // Set on every call, so one holder can serve controls with different separators.
    holder->separator = separator;
    holder->inputText.setString(fromQString(control->text()).c_str());
    if (!holder->execute()) return false;
    const QString result = toQString(holder->GetText());
    // The round trip tidies the list, so OK alone can count as a change: with ";" the text " a ;;
    // b" comes back as "a;b".
    if (result == control->text()) return false;
    control->setText(result);
    return true;
}

bool editPostData(QWidget* owner, std::unique_ptr<TKXListEditorForm>& holder, StrStoreW& text) {
    if (!holder) {
        holder = std::make_unique<TKXListEditorForm>(owner);
        // The mode is set only on creation, so a holder first filled by editListInControl would
        // stay in list mode here. Keep a separate holder for POST data.
        holder->SetMode(kListEditorPostData);
    }
    holder->inputText.setString(text.view() == kNone ? u"" : text.c_str());
    if (!holder->execute()) return false;
    std::u16string result = holder->GetText();
    // Done before the comparison, so OK on an empty memo reports no change when text already holds
    // "(none)".
    if (result.empty()) result = kNone;
    // The comparison is of encoded text, so a different spelling counts as a change: "a=x+y" is
    // shown as "a=x y" and returns as "a=x%20y".
    if (result == text.view()) return false;
    text.setString(result.c_str());
    return true;
}
