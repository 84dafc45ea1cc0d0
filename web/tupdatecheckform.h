// tupdatecheckform.h - TUpdateCheckForm, the progress window of the web access.
#pragma once

#include <QDialog>

/// The progress window of an update check or an open-from-web fetch; retired windows wait in the run-time
/// state's list until a later idle call deletes them.
/// TODO(web access): the progress display and cancelling come with the web access.
class TUpdateCheckForm : public QDialog {
    Q_OBJECT

public:
    explicit TUpdateCheckForm(QWidget* owner = nullptr);
    ~TUpdateCheckForm() override;
};
