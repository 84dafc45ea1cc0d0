// browserfinddialog.cpp - the browser's find dialog.
#include "platform/browser/browserfinddialog.h"

#include "platform/browser/browsercontrol.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Keeps one modeless search window per control under an owner and turns its fields into find calls
// on that control. Opening looks among the owner's direct children for a dialog already bound to
// the control and builds one only when none matches. The constructor wires the text field to the
// button state and the control's destruction to the dialog's own. Each search reads the widgets
// afresh, so no search state is kept apart from them.
BrowserFindDialog* BrowserFindDialog::open(BrowserControl& control, QWidget* owner) {
    BrowserFindDialog* dialog = nullptr;
    if (owner)
        for (BrowserFindDialog* child : owner->findChildren<BrowserFindDialog*>(Qt::FindDirectChildrenOnly))
            if (child->control_ == &control) dialog = child;
    if (!dialog) dialog = new BrowserFindDialog(control, owner);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->findText_->setFocus();
    // Selecting the old text lets typing replace it, while Enter searches for it again.
    dialog->findText_->selectAll();
    return dialog;
}

BrowserFindDialog::BrowserFindDialog(BrowserControl& control, QWidget* owner) : QDialog(owner), control_(&control) {
    setObjectName(QStringLiteral("BrowserFindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    findText_ = new QLineEdit(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(findText_);
    layout->addWidget(label, 0, 0);
    layout->addWidget(findText_, 0, 1, 1, 2);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    layout->addWidget(matchCase_, 1, 0, 1, 2, Qt::AlignBottom);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    up_ = new QRadioButton(QStringLiteral("&Up"), direction);
    down_ = new QRadioButton(QStringLiteral("&Down"), direction);
    // The radio buttons share a parent and so exclude each other, which is why findNext reads only
    // up_.
    down_->setChecked(true);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down_);
    layout->addWidget(direction, 1, 2);
    auto* buttons = new QVBoxLayout;
    findNext_ = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext_->setDefault(true);
    // The field starts empty and textChanged fires only on a change, so the initial state is set
    // here.
    findNext_->setEnabled(false);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(findNext_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    layout->addLayout(buttons, 0, 3, 2, 1);

    connect(findText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        findNext_->setEnabled(!text.isEmpty());
    });
    connect(findNext_, &QPushButton::clicked, this, [this] { findNext(); });
    // Cancel hides the window; it keeps its text for the next time.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // A control switched off takes its dialog with it.
    connect(&control, &QObject::destroyed, this, &QObject::deleteLater);
    // deleteLater waits for the event loop, so hiding takes the window off the screen at once.
    connect(&control, &QObject::destroyed, this, &QWidget::hide);
}

void BrowserFindDialog::findNext() {
    const QString text = findText_->text();
    // An empty text passed on would clear the page's highlight; control_ turns null by itself when
    // the control is destroyed.
    if (text.isEmpty() || !control_) return;
    control_->find(text.toStdU16String(), /*backward=*/up_->isChecked(), matchCase_->isChecked());
}
