// tbatchwizardform_p.h - the controls of the batch wizard window, private to batch/ (and its tests).
#pragma once

#include "batch/tbatchwizardform.h"
#include "batch/targetlistrows.h"
#include "batch/twizoptform.h"
#include "editor/tkxlisteditorform.h"
#include "platform/ui/windowcontrol.h"

#include <QPointer>

#include <memory>

class EditDocument;
class EditView;
class ImageList;
class PageControl;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class ReportListView;

struct TBatchWizardForm::Ui {
    QMenuBar* BatchWizardMainMenu = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* FileRecentListsMenu = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* TargetMenu = nullptr;
    QMenu* TargetSelectionMenu = nullptr;
    QMenu* AllTargets1Menu = nullptr;
    QMenu* OptionsMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QToolBar* BatchWizardToolbar = nullptr;
    QToolButton* PlayBtn = nullptr;
    PageControl* BatchWizardPageControl = nullptr;
    QWidget* TargetSheet = nullptr;
    QWidget* TargetOptionsSheet = nullptr;
    QWidget* ExclusionsSheet = nullptr;
    QWidget* AdvancedSheet = nullptr;
    QWidget* BatchProgressSheet = nullptr;
    ReportListView* TargetListView = nullptr;
    EditView* BatchProgressEdit = nullptr;
    QProgressBar* BatchProgressBar = nullptr;
    QStatusBar* BatchWizardStatusBar = nullptr;
    QToolButton* BatchWizardStatusBarToolLabel = nullptr;
    QLabel* StatusText = nullptr;
    QMenu* WizardPopup = nullptr;
    QMenu* BatchProgressPopupMenu = nullptr;
    QMenu* BatchWizardDockPopupMenu = nullptr;
    ImageList* SystemImages = nullptr;   ///< the small icons of the targets; owned by the window
    std::unique_ptr<TargetListRows> rows;
    /// The progress view's document; the view lets go of it before it goes.
    std::unique_ptr<EditDocument> progressDocument;
    /// Set while the window itself changes the page, which a run does not hold back.
    bool pageChangeByWindow = false;

    // The target list option pages.
    QGroupBox* FileOptionsGroup = nullptr;
    QWidget* FileOptionsPanels = nullptr;   ///< holds the two panels, laid out by TargetListOptionsResize
    QWidget* FileOptionsLeftPanel = nullptr;
    QWidget* FileOptionsRightPanel = nullptr;
    QLineEdit* HTMLReportFilenameEdit = nullptr;
    QLineEdit* HTMLReportScriptsEdit = nullptr;
    QLineEdit* HTMLReportCSSFilenameEdit = nullptr;
    QLineEdit* FunctionsFilenameEdit = nullptr;
    QLineEdit* HTMLReportFooterFilenameEdit = nullptr;
    QLineEdit* VEOFilenameEdit = nullptr;
    QLineEdit* ProcessOnlyTargetsEdit = nullptr;
    QLineEdit* CheckOnlyLinkStringsEdit = nullptr;
    QLineEdit* CITargetStringsEdit = nullptr;
    QLineEdit* ExcludeStringsEdit = nullptr;
    QLineEdit* ExcludeLinkStringsEdit = nullptr;
    QCheckBox* DisableLinkMediaTypeChecking = nullptr;
    /// The batch options dialog, made on first use.
    std::unique_ptr<TWizOptForm> optionsForm;
    /// The window's list editor, made on first use.
    std::unique_ptr<TKXListEditorForm> listEditor;
};

