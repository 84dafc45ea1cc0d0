// teditparserform.cpp - the file-type dialog.
#include "editor/teditparserform.h"

#include "editor/parserclass.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// Edits one file-type record through a modal dialog. The constructor builds the controls and sizes
// the window, and the caller then sets the record and runs execute. That loads the controls from
// the record, runs the dialog and, on acceptance, writes the controls back into the same record.
// Between loading and writing, the edits live only in the controls, so Cancel leaves the record as
// it was. The width is static, shared by successive dialogs.
int TEditParserForm::rememberedWidth = 0;

// The pointers don't own the controls: each has the group box as parent, and Qt deletes it with
// the dialog.
struct TEditParserForm::Ui {
    QLineEdit* FileExtEdit = nullptr;
    QLineEdit* DelimitersEdit = nullptr;
    QCheckBox* EnableParserCheckBox = nullptr;
    QCheckBox* LiveSpellCheckBox = nullptr;
};

TEditParserForm::TEditParserForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("TEditParserForm"));
    setWindowTitle(QStringLiteral("Edit Parser"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Parser Options"), this);
    auto* fields = new QFormLayout(group);
    ui->FileExtEdit = new QLineEdit(group);
    ui->FileExtEdit->setObjectName(QStringLiteral("FileExtEdit"));
    ui->DelimitersEdit = new QLineEdit(group);
    ui->DelimitersEdit->setObjectName(QStringLiteral("DelimitersEdit"));
    // The texts come from the registry: an edit must not cut them at its default 32,767 characters.
    for (QLineEdit* edit : {ui->FileExtEdit, ui->DelimitersEdit}) edit->setMaxLength(std::numeric_limits<int>::max());
    fields->addRow(QStringLiteral("&File extensions:"), ui->FileExtEdit);
    fields->addRow(QStringLiteral("&Delimiters:"), ui->DelimitersEdit);
    ui->EnableParserCheckBox = new QCheckBox(QStringLiteral("&Enable syntax highlighting"), group);
    ui->EnableParserCheckBox->setObjectName(QStringLiteral("EnableParserCheckBox"));
    fields->addRow(ui->EnableParserCheckBox);
    ui->LiveSpellCheckBox = new QCheckBox(QStringLiteral("&Live-spelling"), group);
    ui->LiveSpellCheckBox->setObjectName(QStringLiteral("LiveSpellCheckBox"));
    // The box gets no form row and stays hidden, yet it carries the live-spelling bit from setup
    // to OKBtnClick, so OK writes back the value loaded.
    ui->LiveSpellCheckBox->setVisible(false);
    outer->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    setMinimumWidth(400);
    // The size hint is meaningful only once the layouts are filled, so this comes last. Fixing the
    // height leaves only the width for the user to change.
    setFixedHeight(std::max(137, sizeHint().height()));
    // A remembered width of 700 opens at 700; 0 opens at 542.
    resize(rememberedWidth > 0 ? rememberedWidth : 542, height());
    ui->FileExtEdit->setFocus();
}

// Defined here because unique_ptr needs the complete Ui to delete it.
TEditParserForm::~TEditParserForm() = default;

QLineEdit* TEditParserForm::FileExtEdit() const { return ui->FileExtEdit; }
QLineEdit* TEditParserForm::DelimitersEdit() const { return ui->DelimitersEdit; }
QCheckBox* TEditParserForm::EnableParserCheckBox() const { return ui->EnableParserCheckBox; }
QCheckBox* TEditParserForm::LiveSpellCheckBox() const { return ui->LiveSpellCheckBox; }

void TEditParserForm::setup() {
    if (!record) return;
    setWindowTitle(toQString(u"Edit Options for " + std::u16string(record->Description.view()) + u" Documents"));
    ui->FileExtEdit->setText(toQString(record->FileExtensions));
    ui->DelimitersEdit->setText(toQString(record->Delimiters));
    ui->EnableParserCheckBox->setChecked((record->ParserFlags & parserclass::kHighlighting) != 0);
    ui->LiveSpellCheckBox->setChecked((record->ParserFlags & parserclass::kLiveSpelling) != 0);
}

int TEditParserForm::execute() {
    setup();
    const int result = ModalReplyLayer::exec(*this, ModalKind::Form);
    // The OK button only closes the dialog with Accepted; the record is written here, after the
    // modal loop ends.
    if (result == QDialog::Accepted) OKBtnClick();
    return result;
}

void TEditParserForm::OKBtnClick() {
    if (!record) return;
    // The temporary string behind c_str() lives until the call returns, so the pointer must not be
    // kept beyond it.
    record->FileExtensions.setString(fromQString(ui->FileExtEdit->text()).c_str());
    record->Delimiters.setString(fromQString(ui->DelimitersEdit->text()).c_str());
    const auto setBit = [this](std::uint32_t bit, bool on) {
        // With flags 101 and bit 100 in binary, off gives 001 and on leaves 101.
        record->ParserFlags = on ? record->ParserFlags | bit : record->ParserFlags & ~bit;
    };
    setBit(parserclass::kHighlighting, ui->EnableParserCheckBox->isChecked());
    setBit(parserclass::kLiveSpelling, ui->LiveSpellCheckBox->isChecked());
}

void TEditParserForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes that arrive while the dialog is hidden, such as the constructor's own, don't replace
    // the remembered width.
    if (isVisible()) rememberedWidth = width();
}
