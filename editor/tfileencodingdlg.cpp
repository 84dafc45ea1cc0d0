// tfileencodingdlg.cpp - TFileEncodingDlg, the dialog that chooses the encoding a file is opened or saved with.
#include "editor/tfileencodingdlg.h"

#include "editor/editorfunctions.h"
#include "platform/edit/editencodings.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

/// The path box: a double click browses, as the browse button does.
class PathEdit : public QLineEdit {
public:
    PathEdit(QWidget* parent, std::function<void()> onDoubleClick)
        : QLineEdit(parent), onDoubleClick_(std::move(onDoubleClick)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The event stops here without reaching QLineEdit, whose own handler would select the word
        // under the cursor.
        event->accept();
        onDoubleClick_();
    }

private:
    std::function<void()> onDoubleClick_;
};

/// What the combo box holds for every dialog of the process; the dialog keeps one list at a time.
std::int32_t& listStateValue() {
    static std::int32_t state = TFileEncodingDlg::kListUnfilled;
    return state;
}

}  // namespace

TFileEncodingDlg::TFileEncodingDlg(QWidget* owner) : QDialog(owner) {
    setModal(true);
    setMinimumWidth(500);
    setMinimumHeight(150);
    setMaximumHeight(157);

    Label1 = new QLabel(QStringLiteral("&File path:"), this);
    edPath = new PathEdit(this, [this] { btnBrowseClick(); });
    edPath->setReadOnly(true);
    // ExecuteOpen replaces this text and decides read-only again; ExecuteSave does neither, so
    // when saving the note stays until the caller or a browse sets another text.
    edPath->setText(QStringLiteral("(read only - to change use browse button or double-click)"));
    Label1->setBuddy(edPath);
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    // Push buttons in a QDialog are auto-default, so this one would take over Enter while it has
    // the focus; switched off, OK stays the default.
    btnBrowse->setAutoDefault(false);
    btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    Label2 = new QLabel(QStringLiteral("&Encoding:"), this);
    cbEncodings = new QComboBox(this);
    cbEncodings->setMaxVisibleItems(20);
    Label2->setBuddy(cbEncodings);
    cbPreamble = new QCheckBox(QStringLiteral("&Use encoding signature"), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(4);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edPath, 0, 1);
    fields->addWidget(btnBrowse, 0, 2);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(cbEncodings, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbPreamble);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* tipPanel = new QFrame(this);
    tipPanel->setFrameShape(QFrame::StyledPanel);
    TipLabel = new QLabel(QStringLiteral("TIP: To use this dialog, hold 'Shift' while selecting most Open/Save commands."),
                          tipPanel);
    TipLabel->setTextFormat(Qt::PlainText);
    auto* tipLayout = new QHBoxLayout(tipPanel);
    tipLayout->setContentsMargins(6, 2, 6, 2);
    tipLayout->addWidget(TipLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(6);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addStretch(1);
    layout->addWidget(tipPanel);
    // The layout must not impose size limits of its own, so the minimum and maximum set at the top
    // stay in force.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    // activated fires for a user's choice and not for setCurrentIndex, so filling the list,
    // selectCodePage and the step back in cbEncodingsChange do not call the handler again.
    connect(cbEncodings, &QComboBox::activated, this, [this] { cbEncodingsChange(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    resize(500, 157);
    // Centring reads width() and height(), so it has to follow the resize.
    centreOnOwner();
    // The process-wide state describes this dialog's list from now on, and that list is empty.
    listStateValue() = kListUnfilled;
}

void TFileEncodingDlg::centreOnOwner() {
    const QWidget* owner = parentWidget();
    if (!owner) return;
    // Half the dialog's size is taken from the owner's centre: with the centre at (800, 500) and a
    // size of 500 by 157, the top left corner goes to (550, 422), as 157 / 2 gives 78.
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
}

std::int32_t TFileEncodingDlg::listState() noexcept { return listStateValue(); }

bool TFileEncodingDlg::fillEncodingList() {
    const std::int32_t wanted = mode_ == kModeOpen ? kListForOpening : kListForSaving;
    // A second call in the same mode keeps the items and the selection, and encodings added to the
    // editor's list in between do not show up; a change of mode rebuilds the whole list.
    if (listStateValue() == wanted) return false;
    cbEncodings->clear();
    codePages_.clear();
    loadEditorEncodings();  // filled at start-up; a dialog used before that fills it itself
    const std::vector<EditEncoding>& encodings = editorEncodings();
    listStateValue() = wanted;
    codePages_.reserve(encodings.size() + (mode_ == kModeOpen ? 1 : 0));
    if (mode_ == kModeOpen) {
        cbEncodings->addItem(QStringLiteral("Unicode (autodetect)"));
        // Items and codePages_ must grow in step, since an item's index is the key into
        // codePages_. This extra entry shifts the encodings by one: the first encoding sits at
        // index 1 when opening and at 0 when saving.
        codePages_.push_back(kAutodetect);
    }
    for (const EditEncoding& encoding : encodings) {
        cbEncodings->addItem(toQString(encoding.name));
        codePages_.push_back(encoding.codePage);
    }
    if (cbEncodings->count() > 0) cbEncodings->setCurrentIndex(0);
    return true;
}

void TFileEncodingDlg::selectCodePage(std::int32_t codePage) {
    int index = 0;
    for (std::size_t i = 0; i < codePages_.size(); ++i) {
        if (codePages_[i] == codePage) {
            index = static_cast<int>(i);
            break;
        }
    }
    // With an empty list index is still 0 and so is count(), so nothing gets selected and
    // selectedCodePage() reports kNotChoosable.
    if (index < cbEncodings->count()) cbEncodings->setCurrentIndex(index);
    // isHidden() tells whether the box itself was hidden, as ExecuteOpen does; isVisible() would
    // be false in both modes while the dialog is not yet on screen.
    if (!cbPreamble->isHidden()) updatePreamble();
}

std::int32_t TFileEncodingDlg::selectedCodePage() const {
    const int index = cbEncodings->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= codePages_.size()) return kNotChoosable;
    return codePages_[static_cast<std::size_t>(index)];
}

void TFileEncodingDlg::updatePreamble() { cbPreamble->setEnabled(isUnicodeCodePage(selectedCodePage())); }

void TFileEncodingDlg::cbEncodingsChange() {
    const int index = cbEncodings->currentIndex();
    // The first item has nothing before it and stays selected. Otherwise the selection goes back
    // one place: item 3 with code page -2 gives way to item 2.
    if (index > 0 && selectedCodePage() == kNotChoosable) cbEncodings->setCurrentIndex(index - 1);
    if (!cbPreamble->isHidden()) updatePreamble();
}

void TFileEncodingDlg::fillPathFromOpenDialog() {
    const QStringList files = openDialog_ ? openDialog_->selectedFiles() : QStringList();
    if (files.size() >= 2) {
        edPath->setText(QStringLiteral("(multiple files selected - use browse button or double-click to change)"));
        edPath->setReadOnly(true);
    } else {
        edPath->setText(files.isEmpty() ? QString() : files.first());
        edPath->setReadOnly(false);
    }
}

bool TFileEncodingDlg::ExecuteOpen(QFileDialog* openDialog, std::u16string& path, std::int32_t& codePage,
                                   bool& autodetect) {
    mode_ = kModeOpen;
    openDialog_ = openDialog;
    saveDialog_ = nullptr;
    // Hiding comes first, since selectCodePage decides by it whether to update the signature box.
    cbPreamble->hide();
    fillEncodingList();
    selectCodePage(codePage);
    fillPathFromOpenDialog();
    if (ModalReplyLayer::exec(*this, ModalKind::Form) != QDialog::Accepted) return false;
    // The text is read from the box and not from openDialog, so a path typed over the offered one
    // counts.
    path = fromQString(edPath->text());
    const std::int32_t chosen = selectedCodePage();
    autodetect = chosen == kAutodetect;
    // kAutodetect stays inside the dialog: the caller gets code page 0 with autodetect true,
    // whereas a listed encoding with code page 0 gives 0 with autodetect false.
    codePage = chosen == kAutodetect ? 0 : chosen;
    return true;
}

bool TFileEncodingDlg::ExecuteSave(QFileDialog* saveDialog, std::int32_t& codePage, bool& signature) {
    mode_ = kModeSave;
    saveDialog_ = saveDialog;
    openDialog_ = nullptr;
    cbPreamble->show();
    cbPreamble->setChecked(signature);
    fillEncodingList();
    selectCodePage(codePage);
    if (ModalReplyLayer::exec(*this, ModalKind::Form) != QDialog::Accepted) return false;
    codePage = selectedCodePage();
    // The tick survives while the box is disabled, so true can accompany a code page that is not
    // Unicode.
    signature = cbPreamble->isChecked();
    return true;
}

void TFileEncodingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The text set last put the cursor at its end; a read-only box (several files chosen) keeps what it says.
    if (edPath->isReadOnly()) return;
    edPath->setFocus(Qt::OtherFocusReason);
    // Focus given for this reason does not select the text by itself, unlike focus by Tab.
    edPath->selectAll();
}

void TFileEncodingDlg::btnBrowseClick() {
    if (mode_ == kModeOpen) {
        if (!openDialog_ || ModalReplyLayer::exec(*openDialog_, ModalKind::FileDialog) != QDialog::Accepted) return;
        fillPathFromOpenDialog();
        return;
    }
    if (!saveDialog_ || ModalReplyLayer::exec(*saveDialog_, ModalKind::FileDialog) != QDialog::Accepted) return;
    const QStringList files = saveDialog_->selectedFiles();
    // Just the first file counts, and unlike fillPathFromOpenDialog this leaves the read-only
    // state of the box alone.
    edPath->setText(files.isEmpty() ? QString() : files.first());
}
