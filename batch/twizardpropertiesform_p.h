// twizardpropertiesform_p.h - the controls of the target properties dialog, private to batch/ (and its tests).
#pragma once

#include "batch/twizardpropertiesform.h"

// Holds the control pointers behind the target properties dialog, so the public header can do with
// a forward declaration and only code that reaches through controls() has to include this one.
// There is no behaviour here: every pointer starts null and is of use only after the dialog has
// filled it in.
class ImageList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// The dialog keeps this struct in a unique_ptr, which needs the complete type wherever it deletes
// it. The dialog's destructor must therefore be defined in a source file that includes this
// header.
struct TWizardPropertiesForm::Ui {
    QTabWidget* WizardPropertiesPageControl = nullptr;
    QLineEdit* TargetEdit = nullptr;
    QCheckBox* ProcessTargetCheckBox = nullptr;
    QCheckBox* NeverValidateCheckBox = nullptr;
    QCheckBox* UnnamedCheckBox = nullptr;
    QCheckBox* IncludeSubdirectoriesCheckBox = nullptr;
    QCheckBox* ExcludeUnderscoreDirsCheckBox = nullptr;
    QLineEdit* AgentEdit = nullptr;
    QLineEdit* PostDataEdit = nullptr;
    QToolButton* PostDataEditButton = nullptr;
    QLineEdit* LangEdit = nullptr;
    QLabel* UsernameLabel = nullptr;
    QLineEdit* UsernameEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* UseUPCheckBox = nullptr;
    QCheckBox* FollowLinksCheckBox = nullptr;
    QLabel* LimitToLabel = nullptr;
    QLineEdit* LimitToEdit = nullptr;
    QLabel* ExtensionsLabel = nullptr;
    QLineEdit* ExtensionsEdit = nullptr;
    QLabel* Extensions_NoFollowLabel = nullptr;
    QLineEdit* Extensions_NoFollowEdit = nullptr;
    QLabel* MIMETypesLabel = nullptr;
    QLineEdit* MIMETypesEdit = nullptr;
    QToolButton* MIMETypesEditButton = nullptr;
    ImageList* Images16 = nullptr;
    ImageList* Images32 = nullptr;
    ImageList* Images = nullptr;  ///< one of the two, by the screen's dpi
    QLabel* DepthLabel = nullptr;
    QLineEdit* DepthEdit = nullptr;
    QLabel* DepthNote = nullptr;
    QLineEdit* DaysLimitEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};
