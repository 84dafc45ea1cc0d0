// topenfromwebform.h - TOpenFromWebForm, the open-from-web window.
#pragma once

#include <QDialog>

class QCheckBox;

/// The open-from-web window, reached through OpenFromWebForm while it exists.
/// TODO(open from web): the address, agent, language and POST fields, the stored lists and the request come
/// with the web access.
class TOpenFromWebForm : public QDialog {
    Q_OBJECT

public:
    /// Makes the window the one open-from-web window (OpenFromWebForm).
    explicit TOpenFromWebForm(QWidget* owner = nullptr);
    ~TOpenFromWebForm() override;

    /// The check box "U&se username and password (required for some requests)".
    QCheckBox* UseCredentialsCheckBox = nullptr;
};

/// The open-from-web window; null while it does not exist.
extern TOpenFromWebForm* OpenFromWebForm;
