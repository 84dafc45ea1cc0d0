// topenfromwebform.cpp - TOpenFromWebForm, the open-from-web window.
#include "web/topenfromwebform.h"

#include <QCheckBox>

TOpenFromWebForm* OpenFromWebForm = nullptr;

TOpenFromWebForm::TOpenFromWebForm(QWidget* owner)
    : QDialog(owner),
      UseCredentialsCheckBox(new QCheckBox(QStringLiteral("U&se username and password (required for some requests)"),
                                           this)) {
    OpenFromWebForm = this;
}

TOpenFromWebForm::~TOpenFromWebForm() {
    if (OpenFromWebForm == this) OpenFromWebForm = nullptr;
}
