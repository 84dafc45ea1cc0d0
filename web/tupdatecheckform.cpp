// tupdatecheckform.cpp - TUpdateCheckForm, the progress window of the web access.
#include "web/tupdatecheckform.h"

TUpdateCheckForm::TUpdateCheckForm(QWidget* owner) : QDialog(owner) {}

TUpdateCheckForm::~TUpdateCheckForm() = default;
