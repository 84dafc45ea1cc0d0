// valoptionsform.cpp - the engine's options window: a list of pages, each a column of the fields the engine's
// option table puts on it.
#include "engine/ui/engineui_p.h"

#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace engineui {
namespace {

/// The name tests and the window's own read-back find a field's widget by: "option<id>" and, for a check box,
/// "_<mask>" after it.
QString fieldName(const OptionField& field) {
    // Check fields can share an identifier when they edit different flags of one option, so the
    // mask keeps their names apart: id 7 with mask 4 gives "option7_4", while a number field of id
    // 7 is just "option7".
    QString name = QStringLiteral("option%1").arg(field.id);
    if (field.kind == FieldKind::Check) name += QStringLiteral("_%1").arg(field.mask);
    return name;
}

// The parent given here owns the new widget. Only a check box takes field.label itself; for the
// other kinds the caller puts a label beside the widget.
QWidget* fieldWidget(const OptionField& field, QWidget* parent) {
    switch (field.kind) {
    case FieldKind::Check: {
        auto* box = new QCheckBox(toQString(field.label), parent);
        box->setChecked(field.checked);
        return box;
    }
    case FieldKind::Number: {
        auto* spin = new QSpinBox(parent);
        // The range goes in before the value, since a spin box clamps to its current range and
        // starts with 0 to 99: a value of 250 set first would become 99. A number outside minimum
        // to maximum is clamped too, and an accepted dialog then stores the clamped number.
        spin->setRange(field.minimum, field.maximum);
        spin->setValue(field.number);
        return spin;
    }
    case FieldKind::Text:
        break;
    }
    auto* edit = new QLineEdit(toQString(field.text), parent);
    return edit;
}

// The widget's own class, not field.kind, picks the member written; the other members of the field
// keep their values.
void readField(OptionField& field, const QWidget* widget) {
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        field.checked = box->isChecked();
    } else if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
        field.number = spin->value();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        field.text = fromQString(edit->text());
    }
}

}  // namespace

// The dialog works on widgets filled from window and copies them back only after acceptance, so a
// cancel leaves window as it was.
bool showOptionsWindow(std::intptr_t owner, OptionsWindow& window) {
    QDialog dialog(ownerWidget(owner));
    dialog.setObjectName(QString::fromLatin1(kOptionsWindowClass));
    dialog.setWindowTitle(toQString(kOptionsWindowTitle));
    dialog.resize(640, 440);
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = new QLabel(QStringLiteral("Configuration: ") + toQString(window.configurationName), &dialog);
    // Without this, QLabel would guess the format and render a name such as "<b>x</b>" as markup.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);

    auto* body = new QHBoxLayout;
    auto* pages = new QListWidget(&dialog);
    pages->setObjectName(QStringLiteral("pages"));
    pages->setMaximumWidth(160);
    auto* stack = new QStackedWidget(&dialog);
    stack->setObjectName(QStringLiteral("pageStack"));
    // Entry i is the form of page i, which is also row i of the list and index i of the stack.
    std::vector<QFormLayout*> forms;
    for (const std::u16string& title : window.pages) {
        pages->addItem(toQString(title));
        auto* scroll = new QScrollArea(stack);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        forms.push_back(new QFormLayout(page));
        scroll->setWidget(page);
        stack->addWidget(scroll);
    }
    // Runs parallel to window.fields. A field whose page doesn't exist gets a null entry, which
    // keeps the later indexes aligned, and its value stays untouched.
    std::vector<QWidget*> widgets;
    for (const OptionField& field : window.fields) {
        QWidget* widget = nullptr;
        if (field.page >= 0 && static_cast<std::size_t>(field.page) < forms.size()) {
            QFormLayout* form = forms[static_cast<std::size_t>(field.page)];
            widget = fieldWidget(field, form->parentWidget());
            widget->setObjectName(fieldName(field));
            if (field.kind == FieldKind::Check) {
                // A check box shows its own label, so it takes the whole row.
                form->addRow(widget);
            } else {
                auto* label = new QLabel(toQString(field.label), form->parentWidget());
                label->setTextFormat(Qt::PlainText);
                form->addRow(label, widget);
            }
        }
        widgets.push_back(widget);
    }
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (forms[i]->rowCount() == 0) {
            forms[i]->addRow(new QLabel(QStringLiteral("No options on this page."), forms[i]->parentWidget()));
        }
    }
    // Connected before the first row is chosen, so that choice also turns the stack; otherwise a
    // start on page 2 would highlight row 2 over page 0.
    QObject::connect(pages, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    // An index outside the list falls back to the first page: with three pages, both -1 and 3
    // select row 0.
    pages->setCurrentRow(window.page >= 0 && window.page < pages->count() ? window.page : 0);
    body->addWidget(pages);
    body->addWidget(stack, 1);
    layout->addLayout(body, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (ModalReplyLayer::exec(dialog, ModalKind::Form) != QDialog::Accepted) return false;
    for (std::size_t i = 0; i < window.fields.size(); ++i) {
        // The widgets belong to the dialog, which lives until this function returns, so they can
        // still be read after it has closed.
        if (widgets[i]) readField(window.fields[i], widgets[i]);
    }
    return true;
}

}  // namespace engineui
