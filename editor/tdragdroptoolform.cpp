// tdragdroptoolform.cpp - TDragDropToolForm, the dialog in which the user picks the default tool for dropped files.
#include "editor/tdragdroptoolform.h"

#include "engine/include/zolengine_ids.h"
#include "platform/ui/modalreply.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Runs the dialog that chooses which tool dropped files go to. ShowModal has FormShow copy the
// program's tool settings into tools_, then runs the dialog; the check box changes that copy at
// once, while the radio choice is read after OK. The button ids are positions shared by
// kToolCaptions and kDragDropToolKinds, and so tie a caption to its tool kind. Cancel leaves the
// program's settings as they were, since OKBtnClick is what writes them.
constexpr const char* kToolCaptions[] = {
    "Quick &Lowercase", "Quick &Uppercase", "Quick &Quote", "Quick &Strip HTML Tags",
    "&Template",        "&Convert File Format", "HTML Ti&dy (with dialog)", "HTML Tidy (&no dialog)",
};
// The two arrays are matched by position, so the build stops when one grows without the other; a
// changed order goes unnoticed here.
static_assert(std::size(kToolCaptions) == std::size(kDragDropToolKinds));

// The run-time state's dialogOwner wins over the caller's owner. Each link of the chain may be
// null, and then owner is used, null or not.
QWidget* dialogParent(QWidget* owner) {
    if (prg && prg->runtimeState && prg->runtimeState->dialogOwner) return prg->runtimeState->dialogOwner;
    return owner;
}

// Serves both directions, program to form and back. A further setting edited by the dialog has to
// be added here, or it neither reaches the form nor returns on OK.
void copyTools(toolsclass& to, const toolsclass& from) {
    to.DefaultDragAndDropTool = from.DefaultDragAndDropTool;
    to.Flags40 = from.Flags40;
    to.LastToolFile = from.LastToolFile;
    to.LastValidateToolFile = from.LastValidateToolFile;
}

}  // namespace

struct TDragDropToolForm::Ui {
    QGroupBox* ToolSelectRadioGroup = nullptr;
    QButtonGroup* toolButtons = nullptr;
    QCheckBox* ShowDragDropToolDialogCheckBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};

TDragDropToolForm::TDragDropToolForm(QWidget* owner) : QDialog(dialogParent(owner)), ui(std::make_unique<Ui>()) {
    setWindowTitle(QStringLiteral("Drag and Drop Default Tool Select"));
    setObjectName(QStringLiteral("TDragDropToolForm"));
    auto* layout = new QVBoxLayout(this);

    ui->ToolSelectRadioGroup = new QGroupBox(QStringLiteral("Default Tool for Drag and Drop"), this);
    auto* tools = new QVBoxLayout(ui->ToolSelectRadioGroup);
    ui->toolButtons = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(std::size(kToolCaptions)); ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(kToolCaptions[i]), ui->ToolSelectRadioGroup);
        // The position becomes the button's id: id 2 is the Quote item and stands for kind 11.
        ui->toolButtons->addButton(item, i);
        tools->addWidget(item);
    }
    layout->addWidget(ui->ToolSelectRadioGroup);

    auto* other = new QGroupBox(QStringLiteral("Other"), this);
    auto* otherLayout = new QVBoxLayout(other);
    ui->ShowDragDropToolDialogCheckBox =
        new QCheckBox(QStringLiteral("S&how this when files are dropped for tool processing"), other);
    otherLayout->addWidget(ui->ShowDragDropToolDialogCheckBox);
    layout->addWidget(other);

    auto* buttons = new QHBoxLayout;
    ui->OKBtn = new QPushButton(QStringLiteral("OK"), this);
    ui->CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    ui->HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    ui->OKBtn->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(ui->OKBtn);
    buttons->addWidget(ui->CancelBtn);
    buttons->addWidget(ui->HelpBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ui->ShowDragDropToolDialogCheckBox, &QCheckBox::clicked, this,
            [this](bool checked) { ShowDragDropToolDialogCheckBoxClick(checked); });
}

// Defined here because unique_ptr needs the complete Ui to delete it, and the header just declares
// that type.
TDragDropToolForm::~TDragDropToolForm() = default;

QAbstractButton* TDragDropToolForm::toolItem(int index) const { return ui->toolButtons->button(index); }

QAbstractButton* TDragDropToolForm::showOnDropCheckBox() const { return ui->ShowDragDropToolDialogCheckBox; }

int TDragDropToolForm::ShowModal() {
    FormShow();
    const int result = ModalReplyLayer::exec(*this, ModalKind::Form);
    // The OK button merely ends the dialog with Accepted; the settings are written here, after the
    // modal loop.
    if (result == QDialog::Accepted) OKBtnClick();
    return result;
}

void TDragDropToolForm::FormShow() {
    if (prg && prg->toolSettings) copyTools(tools_, *prg->toolSettings);
    ui->ShowDragDropToolDialogCheckBox->setChecked(tools_.Flags40 & toolsclass::kFlags40ShowDialogOnDrop);
    // Kind 11 is found at i = 2 and selects button 2. A kind outside the table, such as 7, matches
    // nothing, so no button is selected by this loop.
    for (int i = 0; i < static_cast<int>(std::size(kDragDropToolKinds)); ++i) {
        if (kDragDropToolKinds[i] == tools_.DefaultDragAndDropTool) ui->toolButtons->button(i)->setChecked(true);
    }
    ui->ToolSelectRadioGroup->setFocus();
}

void TDragDropToolForm::ShowDragDropToolDialogCheckBoxClick(bool checked) {
    if (checked) tools_.Flags40 |= toolsclass::kFlags40ShowDialogOnDrop;
    else tools_.Flags40 &= ~toolsclass::kFlags40ShowDialogOnDrop;
}

void TDragDropToolForm::OKBtnClick() {
    // With nothing selected checkedId gives -1, which must not index the table and is stored as
    // -1; id 6 gives kind 12.
    const int selected = ui->toolButtons->checkedId();
    tools_.DefaultDragAndDropTool = selected >= 0 ? kDragDropToolKinds[selected] : -1;
    if (prg && prg->toolSettings) copyTools(*prg->toolSettings, tools_);
}

void TDragDropToolForm::HelpBtnClick() {
    // The entry point can be null, and then Help does nothing.
    if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
        show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"draganddrop_defaulttool_dialog.htm", 0);
}
