// twizardpropertiesform.cpp - the target properties dialog: its pages, filling, the limit-to question and the
// storing of changed values.
#include "batch/twizardpropertiesform.h"
#include "batch/twizardpropertiesform_p.h"

#include "batch/batchwiztargetclass.h"
#include "batch/tbatchwizardform.h"
#include "document/fileinfoextraclass.h"
#include "editor/tkxlisteditorform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "support/windowhelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

// Shows and edits the properties of one batch target in a single shared dialog, which this pointer
// holds. wizardPropertiesForm() creates it on first use; the caller then sets target and showFlags
// and calls execute(), which fills the pages from the target and runs the dialog. The controls
// hold the edits until OK: OKBtnClick may ask about the limit-to text, then storeProperties writes
// back what differs and sets propertiesChanged. On Cancel the target keeps its values.
TWizardPropertiesForm* WizardPropertiesForm = nullptr;

namespace {

constexpr const char16_t* kNone = u"(none)";
constexpr const char16_t* kDefault = u"(default)";

/// The text as ASCII between white space; empty when it holds anything else.
std::string asciiNumber(std::u16string_view text) {
    // Blanks and tabs are cut from both ends only: " +7" becomes "7", while "1 2" keeps its inner
    // blank. The number readers then refuse it, because parsing stops before the end of the text.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t')) ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    std::string ascii;
    for (std::size_t i = begin; i < end; ++i) {
        // One character outside ASCII makes the whole text unusable instead of being dropped, so
        // digits around it are not joined into a different number.
        if (text[i] > 0x7F) return {};
        ascii.push_back(static_cast<char>(text[i]));
    }
    if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);  // from_chars takes a minus sign only
    return ascii;
}

bool sameLoose(const QString& a, const QString& b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString text(const StrStoreW& value) { return toQString(value.view()); }
// A null entry means that the target has no list of its own and uses the one from the settings.
// storeProperties turns the text "(default)" back into null.
QString poolText(const StrStoreW* entry) { return entry ? text(*entry) : toQString(kDefault); }

/// A short hint and a long one separated by "|": the tooltip and the status tip.
void setHint(QWidget* control, const QString& shortHint, const QString& longHint) {
    control->setToolTip(shortHint);
    control->setStatusTip(longHint);
}

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A target's texts (POST data above all) may be longer than a line edit keeps by default.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

/// Clicks the box when its caption is clicked, as a box's own text would.
class CaptionClicks : public QObject {
public:
    // Parented to the box, so the filter goes away together with the check box it clicks.
    explicit CaptionClicks(QCheckBox* box) : QObject(box), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // click() is used rather than setChecked() because it sends the clicked signal, on which
        // the username and follow-links controls depend. A disabled box ignores its caption. The
        // event is passed on afterwards, so the label still handles it.
        if (event->type() == QEvent::MouseButtonRelease && box_->isEnabled()) box_->click();
        return QObject::eventFilter(watched, event);
    }

private:
    QCheckBox* box_;
};

/// A check box whose long caption wraps: the box and a word-wrapping label in a row widget, which is the
/// box's parent and what a layout takes (row(box)).
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    // The box itself has no text; the caption and its "&" letter are in the label, tied to the box
    // as its buddy. Layouts must be given row(box): adding the bare box would pull it out of its
    // row and leave the caption behind.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(row);
    box->setObjectName(QLatin1String(name));
    auto* label = new QLabel(QString::fromUtf8(caption), row);
    label->setWordWrap(true);
    label->setBuddy(box);
    label->installEventFilter(new CaptionClicks(box));
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return box;
}

// Valid for boxes made by checkBox(), whose parent is the row widget. For another check box it
// would return whatever contains it.
QWidget* row(QCheckBox* box) { return box->parentWidget(); }

QLabel* label(QWidget* parent, const char* caption, QWidget* buddy) {
    auto* shown = new QLabel(QString::fromUtf8(caption), parent);
    shown->setBuddy(buddy);
    return shown;
}

QLabel* note(QWidget* parent, const char* caption) {
    auto* shown = new QLabel(QString::fromUtf8(caption), parent);
    shown->setWordWrap(true);
    return shown;
}

}  // namespace

double readDaysLimit(std::u16string_view value) {
    // Text that is not entirely a finite number reads as 0, which is "no limit": an empty box,
    // "1,5" where parsing stops at the comma, and "inf". ".5" gives 0.5, twelve hours.
    const std::string ascii = asciiNumber(value);
    if (ascii.empty()) return 0;
    double days = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), days);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(days)) return 0;
    return days;
}

std::u16string daysLimitText(double days) {
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // value, so 0.021 shows as "0.021". That lets storeProperties compare the numbers directly: an
    // untouched box gives back the very value it was filled with.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, days);
    if (error != std::errc()) return u"0";
    return std::u16string(buffer, end);
}

std::optional<std::int32_t> readDepthLimit(std::u16string_view value) {
    // Unlike the days limit, an unusable text has no number to stand for it, since 0 and -1 both
    // have a meaning. "-1" gives -1; an empty box, "3.5" and a number too large for 32 bits give
    // no value, and the caller keeps the old depth.
    const std::string ascii = asciiNumber(value);
    if (ascii.empty()) return std::nullopt;
    std::int32_t depth = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), depth);
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return depth;
}

bool targetMatchesLimitTo(std::u16string_view target, std::u16string_view limitTo) {
    // Upper and lower case are treated alike, and a limit longer than the target cannot match. An
    // empty limit matches any target.
    const auto begins = [&](std::u16string_view limit) {
        if (limit.size() > target.size()) return false;
        return toQString(target.substr(0, limit.size())).compare(toQString(limit), Qt::CaseInsensitive) == 0;
    };
    if (begins(limitTo)) return true;
    // A target may name the folder without its final slash. "site/docs" has 9 characters and
    // "site/docs/" has 10, so the first test fails on length; without the slash the two are equal
    // and the target matches.
    return limitTo.ends_with(u'/') && begins(limitTo.substr(0, limitTo.size() - 1));
}

// ---- the dialog ----------------------------------------------------------------------------------------------------

TWizardPropertiesForm::TWizardPropertiesForm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("TWizardPropertiesForm"));
    setWindowTitle(QStringLiteral("Target Properties"));
    // A dialog above its owner, without a taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The default size comes first, so that a stored placement, read when there are settings, has
    // the last word. The height is fixed; the width can grow but not fall below the default.
    resize(scaleForDpi(600), scaleForDpi(341));
    setMinimumWidth(scaleForDpi(600));
    setFixedHeight(scaleForDpi(341));
    if (interfaceclass* settings = prg ? prg->interfaceSettings : nullptr)
        restoreFormPlacement(settings->BatchWizardPropertiesFormPosition, this);

    auto* layout = new QVBoxLayout(this);
    ui->WizardPropertiesPageControl = new QTabWidget(this);
    ui->WizardPropertiesPageControl->setObjectName(QStringLiteral("WizardPropertiesPageControl"));
    layout->addWidget(ui->WizardPropertiesPageControl, 1);
    // Adds a tab with one group box and returns the group for its controls. The order of these
    // calls gives the tab indexes, which activePage() and setTabVisible() use with the kPage
    // constants, so a new page has to go where its constant says.
    const auto page = [&](const char* caption) {
        // Made without a parent because addTab() hands the sheet to the tab widget, which owns it
        // from then on.
        auto* sheet = new QWidget;
        auto* sheetLayout = new QVBoxLayout(sheet);
        auto* group = new QGroupBox(QStringLiteral("Options"), sheet);
        sheetLayout->addWidget(group);
        ui->WizardPropertiesPageControl->addTab(sheet, QString::fromUtf8(caption));
        return group;
    };

    QGroupBox* general = page("General");
    auto* generalLayout = new QGridLayout(general);
    ui->TargetEdit = lineEdit(general, "TargetEdit");
    generalLayout->addWidget(label(general, "&Target:", ui->TargetEdit), 0, 0);
    generalLayout->addWidget(ui->TargetEdit, 0, 1);
    ui->ProcessTargetCheckBox = checkBox(general, "ProcessTargetCheckBox",
                                         "&Process this target when the target list is processed, otherwise the "
                                         "target is ignored.");
    ui->NeverValidateCheckBox = checkBox(general, "NeverValidateCheckBox",
                                         "&Never validate this target (N flag). Only tools other than the validation "
                                         "tool will be used on this target.");
    generalLayout->addWidget(row(ui->ProcessTargetCheckBox), 1, 0, 1, 2);
    generalLayout->addWidget(row(ui->NeverValidateCheckBox), 2, 0, 1, 2);
    generalLayout->setRowStretch(3, 1);

    QGroupBox* file = page("File Specific");
    auto* fileLayout = new QVBoxLayout(file);
    ui->UnnamedCheckBox = checkBox(file, "UnnamedCheckBox", "Blank");
    fileLayout->addWidget(row(ui->UnnamedCheckBox));
    fileLayout->addStretch(1);

    QGroupBox* folder = page("Folder Specific");
    auto* folderLayout = new QVBoxLayout(folder);
    ui->IncludeSubdirectoriesCheckBox = checkBox(folder, "IncludeSubdirectoriesCheckBox",
                                                 "&Include subfolders (also includes all folders within the "
                                                 "subfolders) (I flag)");
    ui->ExcludeUnderscoreDirsCheckBox = checkBox(folder, "ExcludeUnderscoreDirsCheckBox",
                                                 "&When including subfolders, exclude folders that begin with an "
                                                 "underscore (_) or are named \"CVS\"");
    folderLayout->addWidget(row(ui->IncludeSubdirectoriesCheckBox));
    folderLayout->addWidget(row(ui->ExcludeUnderscoreDirsCheckBox));
    folderLayout->addStretch(1);

    QGroupBox* url = page("URL Specific");
    auto* urlLayout = new QGridLayout(url);
    ui->AgentEdit = lineEdit(url, "AgentEdit");
    urlLayout->addWidget(label(url, "&Agent:", ui->AgentEdit), 0, 0);
    urlLayout->addWidget(ui->AgentEdit, 0, 1, 1, 3);
    ui->PostDataEdit = lineEdit(url, "PostDataEdit");
    ui->PostDataEditButton = new QToolButton(url);
    ui->PostDataEditButton->setObjectName(QStringLiteral("PostDataEditButton"));
    ui->PostDataEditButton->setText(QStringLiteral("..."));
    ui->PostDataEditButton->setToolTip(QStringLiteral("Edit"));
    urlLayout->addWidget(label(url, "P&OST Data:", ui->PostDataEdit), 1, 0);
    urlLayout->addWidget(ui->PostDataEdit, 1, 1, 1, 2);
    urlLayout->addWidget(ui->PostDataEditButton, 1, 3);
    ui->LangEdit = lineEdit(url, "LangEdit");
    urlLayout->addWidget(label(url, "&Lang:", ui->LangEdit), 2, 0);
    urlLayout->addWidget(ui->LangEdit, 2, 1, 1, 3);
    ui->UsernameEdit = lineEdit(url, "UsernameEdit");
    ui->UsernameLabel = label(url, "&Username:", ui->UsernameEdit);
    ui->PasswordEdit = lineEdit(url, "PasswordEdit");
    ui->PasswordEdit->setEchoMode(QLineEdit::Password);  // always masked; a new one can still be typed
    ui->PasswordLabel = label(url, "&Password:", ui->PasswordEdit);
    urlLayout->addWidget(ui->UsernameLabel, 3, 0);
    urlLayout->addWidget(ui->UsernameEdit, 3, 1);
    urlLayout->addWidget(ui->PasswordLabel, 3, 2);
    urlLayout->addWidget(ui->PasswordEdit, 3, 3);
    ui->UseUPCheckBox = checkBox(url, "UseUPCheckBox",
                                 "U&se username and password (required for some requests) (P flag)");
    urlLayout->addWidget(row(ui->UseUPCheckBox), 4, 0, 1, 4);
    urlLayout->setRowStretch(5, 1);

    QGroupBox* follow = page("Follow Links");
    auto* followLayout = new QGridLayout(follow);
    ui->FollowLinksCheckBox = checkBox(follow, "FollowLinksCheckBox",
                                       "&Follow links - follow and validate links contained in this target when "
                                       "validating (L flag)");
    followLayout->addWidget(row(ui->FollowLinksCheckBox), 0, 0, 1, 4);
    ui->LimitToEdit = lineEdit(follow, "LimitToEdit");
    ui->LimitToLabel = label(follow, "&Limit to:", ui->LimitToEdit);
    followLayout->addWidget(ui->LimitToLabel, 1, 0);
    followLayout->addWidget(ui->LimitToEdit, 1, 1, 1, 3);
    ui->ExtensionsEdit = lineEdit(follow, "ExtensionsEdit");
    ui->ExtensionsLabel = label(follow, "Follow &ext:", ui->ExtensionsEdit);
    ui->Extensions_NoFollowEdit = lineEdit(follow, "Extensions_NoFollowEdit");
    ui->Extensions_NoFollowLabel = label(follow, "&No follow:", ui->Extensions_NoFollowEdit);
    followLayout->addWidget(ui->ExtensionsLabel, 2, 0);
    followLayout->addWidget(ui->ExtensionsEdit, 2, 1);
    followLayout->addWidget(ui->Extensions_NoFollowLabel, 2, 2);
    followLayout->addWidget(ui->Extensions_NoFollowEdit, 2, 3);
    ui->MIMETypesEdit = lineEdit(follow, "MIMETypesEdit");
    ui->MIMETypesLabel = label(follow, "&MIME:", ui->MIMETypesEdit);
    ui->MIMETypesEditButton = new QToolButton(follow);
    ui->MIMETypesEditButton->setObjectName(QStringLiteral("MIMETypesEditButton"));
    ui->MIMETypesEditButton->setText(QStringLiteral("..."));
    ui->MIMETypesEditButton->setToolTip(QStringLiteral("Edit list"));
    auto* mimeRow = new QHBoxLayout;
    mimeRow->addWidget(ui->MIMETypesEdit, 1);
    mimeRow->addWidget(ui->MIMETypesEditButton);
    followLayout->addWidget(ui->MIMETypesLabel, 3, 0);
    followLayout->addLayout(mimeRow, 3, 1, 1, 3);
    ui->DepthEdit = lineEdit(follow, "DepthEdit");
    ui->DepthLabel = label(follow, "&Depth limit:", ui->DepthEdit);
    ui->DepthNote = note(follow, "Use -1 for no limit; 0 is the same as not following any links");
    followLayout->addWidget(ui->DepthLabel, 4, 0);
    followLayout->addWidget(ui->DepthEdit, 4, 1);
    followLayout->addWidget(ui->DepthNote, 4, 2, 1, 2);
    followLayout->addWidget(
        note(follow, "NOTE: When validating, some links may not be followed in documents with too many errors or "
                     "warnings."),
        5, 0, 1, 4);
    followLayout->setRowStretch(6, 1);

    QGroupBox* age = page("Limit to Age");
    auto* ageLayout = new QVBoxLayout(age);
    ui->DaysLimitEdit = lineEdit(age, "DaysLimitEdit");
    ageLayout->addWidget(label(age, "Limit to documents modified within this number of days (0 for no limit)",
                               ui->DaysLimitEdit));
    ageLayout->addWidget(ui->DaysLimitEdit);
    ageLayout->addWidget(note(age, "NOTE: Use .01 for 15 mins, .021 for 30m, .042 for 1h, .083 for 2h, .167 for 4h, "
                                   ".333 for 8h, .5 for 12h, etc."));
    ageLayout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ui->OKBtn = new QPushButton(QStringLiteral("OK"), this);
    ui->OKBtn->setDefault(true);
    ui->CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    ui->HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(ui->OKBtn);
    buttons->addWidget(ui->CancelBtn);
    buttons->addWidget(ui->HelpBtn);
    layout->addLayout(buttons);
    // accept is virtual, so this reaches the override below, which may keep the dialog open.
    // Accepting by another way, such as the Enter key, passes the same check.
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // clicked is sent for the user's clicks and for click(), but not for setChecked(). Code that
    // sets these boxes itself, as FormShow does, has to call the update function afterwards.
    connect(ui->UseUPCheckBox, &QCheckBox::clicked, this, [this] { updateCredentialControls(); });
    connect(ui->FollowLinksCheckBox, &QCheckBox::clicked, this, [this] { updateFollowLinksControls(); });
    connect(ui->MIMETypesEditButton, &QToolButton::clicked, this, [this] { MIMETypesEditButtonClick(); });
    connect(ui->PostDataEditButton, &QToolButton::clicked, this, [this] { PostDataEditButtonClick(); });

    // The same images at 16 and 32 pixels; the larger take over on screens above 167 dpi.
    const auto images = [this](int size) {
        // The order in which the images are added is their index in the list, and takeImagesForDpi
        // picks them by kImageEdit and kImageEditList. Both lists must be filled in the same
        // order, since one replaces the other.
        auto* list = new ImageList(size, size, this);
        for (QStyle::StandardPixmap image : {QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogListView})
            list->add(style()->standardIcon(image).pixmap(size, size));
        return list;
    };
    ui->Images16 = images(16);
    ui->Images32 = images(32);
    takeImagesForDpi(getScreenDpi());
    WizardPropertiesForm = this;
}

const ImageList* TWizardPropertiesForm::images() const { return ui->Images; }

void TWizardPropertiesForm::takeImagesForDpi(int dpi) {
    // Both sizes are made in the constructor, so a change of resolution only switches lists and
    // sets the buttons' icons again. A screen at exactly the limit still takes the small images.
    ui->Images = dpi > kLargeImagesDpi ? ui->Images32 : ui->Images16;
    const std::pair<QToolButton*, int> buttons[] = {{ui->PostDataEditButton, kImageEdit},
                                                    {ui->MIMETypesEditButton, kImageEditList}};
    for (const auto& [button, image] : buttons) {
        button->setIcon(ui->Images->icon(image));
        button->setIconSize(ui->Images->size());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

TWizardPropertiesForm::~TWizardPropertiesForm() {
    // Clears the shared pointer only if it is this dialog's. The owner destroys the dialog as its
    // child, and the next wizardPropertiesForm() call then makes a new one instead of returning a
    // dead pointer.
    if (WizardPropertiesForm == this) WizardPropertiesForm = nullptr;
}

TWizardPropertiesForm& wizardPropertiesForm(QWidget* owner) {
    // The result of new is not stored here because the constructor sets the shared pointer itself.
    // The owner matters on the first call only; later calls get the existing dialog whatever owner
    // they pass.
    if (!WizardPropertiesForm) new TWizardPropertiesForm(owner);  // owned by owner, as a child window
    return *WizardPropertiesForm;
}

bool TWizardPropertiesForm::execute() {
    // The caller must set target, and showFlags if wanted, before this call. The pages are filled
    // anew each time because the one dialog serves many targets.
    if (!target) return false;
    FormShow();
    return ModalReplyLayer::exec(*this, ModalKind::Form) == QDialog::Accepted;
}

void TWizardPropertiesForm::accept() {
    // When OKBtnClick refuses, the base accept() is not reached, and the dialog stays open with
    // everything typed still in place.
    if (OKBtnClick()) QDialog::accept();
}

int TWizardPropertiesForm::activePage() const { return ui->WizardPropertiesPageControl->currentIndex(); }

bool TWizardPropertiesForm::pageShown(int page) const { return ui->WizardPropertiesPageControl->isTabVisible(page); }

void TWizardPropertiesForm::FormShow() {
    // Reset on each showing, so that after OK it tells about this run alone. EditTargetProperties
    // reads it to decide whether the target must be sorted in again.
    propertiesChanged = 0;
    if (!target) return;
    QTabWidget* pages = ui->WizardPropertiesPageControl;
    pages->setCurrentIndex(kPageGeneral);
    // The type-specific pages are hidden first and brought back below according to the target's
    // flags; otherwise the pages of the target shown before would remain.
    for (int page : {kPageFile, kPageFolder, kPageUrl, kPageAge}) pages->setTabVisible(page, false);
    pages->setTabVisible(kPageFollowLinks, true);

    target->getDisplayName(editBuffer);
    // The caption is one line: control characters of the target become blanks.
    QString caption = QStringLiteral("Target Properties for ") + text(editBuffer);
    // This cleans the caption only. The target box below gets the text from the buffer as it is,
    // because storeProperties compares that box with the display name.
    for (QChar& c : caption)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    setWindowTitle(caption);
    ui->TargetEdit->setText(text(editBuffer));
    // The flags are atomic, so one copy is taken and the whole filling works from the same state.
    const std::uint32_t flags = target->flags;
    ui->ProcessTargetCheckBox->setChecked(flags & BatchWizTargetClass::kProcess);
    ui->NeverValidateCheckBox->setChecked(flags & BatchWizTargetClass::kNeverValidate);

    if (flags & BatchWizTargetClass::kFolder) {
        pages->setTabVisible(kPageFolder, true);
        ui->IncludeSubdirectoriesCheckBox->setChecked(flags & BatchWizTargetClass::kSubfolders);
        ui->ExcludeUnderscoreDirsCheckBox->setChecked(flags & BatchWizTargetClass::kSkipUnderscoreFolders);
        pages->setTabVisible(kPageAge, true);
        ui->DaysLimitEdit->setText(toQString(daysLimitText(target->daysLimit)));
    }
    if (flags & BatchWizTargetClass::kUrl) {
        pages->setTabVisible(kPageUrl, true);
        StrStoreW value;
        ui->AgentEdit->setText(text(target->getStringAux(value, BatchWizTargetClass::kAuxAgent)));
        const fileinfoextraclass* request = target->request.get();
        // A missing request and a request without POST data look the same here: both show
        // "(none)".
        ui->PostDataEdit->setText(request && request->postData ? text(*request->postData) : toQString(kNone));
        ui->LangEdit->setText(text(target->getStringAux(value, BatchWizTargetClass::kAuxAcceptLanguage)));
        ui->UsernameEdit->setText(text(target->getStringAux(value, BatchWizTargetClass::kAuxUserName)));
        ui->PasswordEdit->setText(text(target->getStringAux(value, BatchWizTargetClass::kAuxPassword)));
        ui->UseUPCheckBox->setChecked(target->getStatus(BatchWizTargetClass::kStatusUsesCredentials) != 0);
        // setChecked() above sends no clicked signal, so the username and password boxes would
        // keep the enabled state of the target shown before.
        updateCredentialControls();
    }

    ui->FollowLinksCheckBox->setChecked(flags & BatchWizTargetClass::kFollowLinks);
    ui->LimitToEdit->setText(target->limitTo ? text(*target->limitTo) : QString());
    ui->ExtensionsEdit->setText(poolText(target->followExtensions));
    ui->Extensions_NoFollowEdit->setText(poolText(target->noFollowExtensions));
    ui->MIMETypesEdit->setText(poolText(target->mimeTypes));
    ui->DepthEdit->setText(QString::number(target->depthLimit));
    // Must come after the limit-to box is filled, because it puts a proposal into that box when it
    // finds it empty.
    updateFollowLinksControls();
    // The tooltips name the lists that "(default)" currently stands for. They are set on each
    // showing, since the settings may have changed in between.
    if (const batchwizclass* settings = prg ? prg->batchSettings : nullptr) {
        const QString use = QStringLiteral("Use \"(default)\" for \"");
        setHint(ui->ExtensionsEdit, QStringLiteral("Extensions to follow (comma separated list)"),
                use + text(settings->followExtensions) + u'"');
        setHint(ui->Extensions_NoFollowEdit, QStringLiteral("Extensions NOT to follow (comma separated list)"),
                use + text(settings->noFollowExtensions) + u'"');
        setHint(ui->MIMETypesEdit, QStringLiteral("MIME types to follow (comma separated list)"),
                use + text(settings->followMimeTypes) + u'"');
    }
    // The show flags work once: each is cleared when it has been obeyed, so a later showing does
    // not repeat it. The page is chosen after General was set above and so wins over it.
    if (showFlags & kShowFollowLinksPage) {
        pages->setCurrentIndex(kPageFollowLinks);
        showFlags &= ~kShowFollowLinksPage;
    }
    if (showFlags & kShowCheckFollowLinks) {
        // Only the box is checked here, not the target's flag. The flag changes if the user
        // presses OK; after Cancel the target still does not follow links.
        ui->FollowLinksCheckBox->setChecked(true);
        updateFollowLinksControls();
        showFlags &= ~kShowCheckFollowLinks;
    }
    safeSetFocus(ui->TargetEdit);
}

void TWizardPropertiesForm::updateFollowLinksControls() {
    // Enables or disables the controls that have an effect only while links are followed. Their
    // texts stay when they are disabled, so switching the box off and on again loses nothing.
    const bool on = ui->FollowLinksCheckBox->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui->LimitToEdit, ui->LimitToLabel, ui->ExtensionsEdit, ui->ExtensionsLabel, ui->Extensions_NoFollowEdit,
             ui->Extensions_NoFollowLabel, ui->MIMETypesEdit, ui->MIMETypesLabel, ui->MIMETypesEditButton,
             ui->DepthEdit, ui->DepthLabel, ui->DepthNote})
        control->setEnabled(on);
    // With following on and no limit, the base path of the target is proposed. It is worked out
    // from the text now in the target box, not from the stored one, so an address just edited
    // counts. A limit already there is not replaced. The proposal is stored on OK like typed text.
    if (on && ui->LimitToEdit->text().isEmpty() && target) {
        StrStoreW base;
        target->getBasePath(base, fromQString(ui->TargetEdit->text()).c_str());
        ui->LimitToEdit->setText(text(base));
    }
}

void TWizardPropertiesForm::updateCredentialControls() {
    // Disabling leaves the name and password in their boxes. storeProperties does not read them
    // while the box is off, so the stored ones are kept.
    const bool on = ui->UseUPCheckBox->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(ui->UsernameEdit), static_cast<QWidget*>(ui->UsernameLabel),
                             static_cast<QWidget*>(ui->PasswordEdit), static_cast<QWidget*>(ui->PasswordLabel)})
        control->setEnabled(on);
}

bool TWizardPropertiesForm::OKBtnClick() {
    // The question compares the texts as typed and comes before anything is stored, so going back
    // leaves the target untouched. It concerns URL targets with both texts filled in; an empty
    // limit has nothing to compare.
    if (target && (target->flags & BatchWizTargetClass::kUrl) && !ui->LimitToEdit->text().isEmpty() &&
        !ui->TargetEdit->text().isEmpty() &&
        !targetMatchesLimitTo(fromQString(ui->TargetEdit->text()), fromQString(ui->LimitToEdit->text()))) {
        KXTDInfo info(this);
        info.setFooterInformation(u"Any followed links from this target must begin with the 'limit to' text. If the "
                                  u"'limit to' text is not set correctly, then links may not be followed. See the "
                                  u"documentation for more information.",
                                  0);
        const int answer = showTaskDialog(this,
                                          u"The target does not begin with the 'limit to' text. This may cause links "
                                          u"not to be followed.\n\nDo you want to continue anyway? Select 'Yes' to "
                                          u"ignore this issue. Select 'No' to go back and fix this.",
                                          u"Zolvane: Continue?", kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground,
                                          u"The 'limit to' text may be wrong. Continue anyway?", &info);
        // Only an explicit No goes back, to the page and box that need the correction. Another
        // answer goes on to store the values.
        if (answer == kIdNo) {
            ui->WizardPropertiesPageControl->setCurrentIndex(kPageFollowLinks);
            safeSetFocus(ui->LimitToEdit);
            return false;
        }
    }
    storeProperties();
    return true;
}

void TWizardPropertiesForm::setFlagBit(bool checked, std::atomic<std::uint32_t>& word, std::uint32_t bit) {
    // Writes only if the bit really changes, so that pressing OK on an untouched dialog is not
    // reported as a change. With a word of 5 and bit 4, a checked box leaves 5 and returns at
    // once; an unchecked one gives 1 and records the change.
    const std::uint32_t old = word.load();
    const std::uint32_t now = checked ? old | bit : old & ~bit;
    if (now == old) return;
    word = now;
    propertiesChanged = 1;
}

void TWizardPropertiesForm::storeProperties() {
    // Each value is compared with what the target holds and written only if it differs, because
    // propertiesChanged makes the caller re-sort the target and mark the list modified. Values
    // that belong to folders or URLs are stored for those targets alone.
    if (!target) return;
    BatchWizTargetClass& t = *target;
    const auto changed = [this] { propertiesChanged = 1; };
    StrStoreW value;

    const QString targetText = ui->TargetEdit->text();
    // Compared with the display name, the same text FormShow put into the box, so an unedited box
    // does not rewrite the target.
    if (targetText != text(t.getDisplayName(value))) {
        t.setString(fromQString(targetText).c_str(), BatchWizTargetClass::kStringText);
        changed();
    }
    setFlagBit(ui->ProcessTargetCheckBox->isChecked(), t.flags, BatchWizTargetClass::kProcess);
    setFlagBit(ui->NeverValidateCheckBox->isChecked(), t.flags, BatchWizTargetClass::kNeverValidate);

    if (t.flags & BatchWizTargetClass::kFolder) {
        setFlagBit(ui->IncludeSubdirectoriesCheckBox->isChecked(), t.flags, BatchWizTargetClass::kSubfolders);
        setFlagBit(ui->ExcludeUnderscoreDirsCheckBox->isChecked(), t.flags,
                   BatchWizTargetClass::kSkipUnderscoreFolders);
        // Text that cannot be read comes back as 0 and so removes the limit, unlike the depth
        // limit, where the old value is kept.
        const double days = readDaysLimit(fromQString(ui->DaysLimitEdit->text()));
        if (days != t.daysLimit) {
            t.daysLimit = days;
            changed();
        }
    }

    if (t.flags & BatchWizTargetClass::kUrl) {
        // Takes two codes because a text is read with getStringAux and written with setString, and
        // each has its own set of constants. A call must pass the pair that means the same value.
        const auto storeLoose = [&](QLineEdit* edit, std::uint16_t aux, std::uint8_t what) {
            if (sameLoose(edit->text(), text(t.getStringAux(value, aux)))) return;
            t.setString(fromQString(edit->text()).c_str(), what);
            changed();
        };
        storeLoose(ui->AgentEdit, BatchWizTargetClass::kAuxAgent, BatchWizTargetClass::kStringAgent);
        fileinfoextraclass* request = t.request.get();
        const QString post = request && request->postData ? text(*request->postData) : toQString(kNone);
        if (ui->PostDataEdit->text() != post) {
            if (request) {
                // "(none)" stands for no POST data at all, so putting it back into the box drops
                // the stored text. An emptied box is different: it stores an empty text.
                if (ui->PostDataEdit->text() == toQString(kNone))
                    request->postData.reset();
                else
                    request->postData = std::make_unique<StrStoreW>(fromQString(ui->PostDataEdit->text()).c_str());
            }
            changed();
        }
        storeLoose(ui->LangEdit, BatchWizTargetClass::kAuxAcceptLanguage, BatchWizTargetClass::kStringAcceptLanguage);
        // With the box off, the stored name and password stay as they are and only the flag below
        // is cleared. They are there again when the box is next checked.
        if (ui->UseUPCheckBox->isChecked()) {
            storeLoose(ui->UsernameEdit, BatchWizTargetClass::kAuxUserName, BatchWizTargetClass::kStringUserName);
            storeLoose(ui->PasswordEdit, BatchWizTargetClass::kAuxPassword, BatchWizTargetClass::kStringPassword);
        }
        const bool useCredentials = ui->UseUPCheckBox->isChecked();
        if ((t.getStatus(BatchWizTargetClass::kStatusUsesCredentials) != 0) != useCredentials) {
            t.setValue(nullptr, useCredentials ? 1 : 0, BatchWizTargetClass::kValueCredentialsFlag);
            changed();
        }
    }

    setFlagBit(ui->FollowLinksCheckBox->isChecked(), t.flags, BatchWizTargetClass::kFollowLinks);
    // With following off, the limit, the lists and the depth are not stored, even if they were
    // edited before the box was cleared. The target keeps its earlier values for the next time
    // following is switched on.
    if (!ui->FollowLinksCheckBox->isChecked()) return;
    const QString limit = ui->LimitToEdit->text();
    // A target without a limit is treated as having an empty one, so an empty box is no change for
    // it.
    if (!sameLoose(limit, t.limitTo ? text(*t.limitTo) : QString())) {
        t.setString(fromQString(limit).c_str(), BatchWizTargetClass::kStringLimitTo);
        changed();
    }
    // The target holds a pointer to an entry of a shared list, not a text of its own, and the slot
    // is taken by reference so it can be pointed elsewhere. An entry must therefore stay in place
    // as long as a target refers to it. Null means "(default)".
    const auto storePool = [&](QLineEdit* edit, const StrStoreW*& slot, RequestStringList& pool) {
        const QString typed = edit->text();
        if (sameLoose(typed, poolText(slot))) return;
        if (typed == toQString(kDefault)) {
            slot = nullptr;
        } else {
            const StrStoreW* entry = pool.find(fromQString(typed));
            if (!entry) return;  // the pool could not grow: the old list stays
            slot = entry;
        }
        changed();
    };
    storePool(ui->ExtensionsEdit, t.followExtensions, followExtensionStrings());
    storePool(ui->Extensions_NoFollowEdit, t.noFollowExtensions, noFollowExtensionStrings());
    storePool(ui->MIMETypesEdit, t.mimeTypes, followMimeTypeStrings());
    // A text that is not a whole number leaves the depth alone: after "3.5" or an empty box the
    // target keeps its old limit.
    if (const auto depth = readDepthLimit(fromQString(ui->DepthEdit->text()))) {
        const std::int32_t old = t.depthLimit;
        t.setValue(nullptr, *depth, BatchWizTargetClass::kValueDepthLimit);
        // Compared with what the target holds after setValue, not with the typed number, so a
        // value that leaves the limit as it was is not counted as a change.
        if (t.depthLimit != old) changed();
    }
}

void TWizardPropertiesForm::MIMETypesEditButtonClick() {
    // The editor works on the text of the box, a list separated by commas as the tooltip
    // describes. The target itself gets the result on OK.
    editListInControl(this, mimeListEditor, ui->MIMETypesEdit, u',');
}

void TWizardPropertiesForm::PostDataEditButtonClick() {
    // The editor is given a copy. The box takes it over only when the editor reports success, so
    // backing out leaves the typed text as it was.
    StrStoreW post(fromQString(ui->PostDataEdit->text()).c_str());
    if (editPostData(this, postDataEditor, post)) ui->PostDataEdit->setText(text(post));
}

const char16_t* TWizardPropertiesForm::helpTopic() const {
    // Help follows the page in front. An index without a case gets the topic for the dialog as a
    // whole.
    switch (activePage()) {
    case kPageGeneral: return u"wizard_target_properties_general.htm";
    case kPageFile: return u"wizard_target_properties_file_specific.htm";
    case kPageFolder: return u"wizard_target_properties_folder_specific.htm";
    case kPageUrl: return u"wizard_target_properties_url_specific.htm";
    case kPageFollowLinks: return u"wizard_target_properties_follow_links.htm";
    case kPageAge: return u"wizard_target_properties_limit_to_age.htm";
    default: return u"wizard_target_properties_dialog.htm";
    }
}

void TWizardPropertiesForm::HelpBtnClick() {
    // The help function comes from the engine's table of entry points and may be missing there;
    // the button then does nothing.
    if (const auto show = engineEntryPoints().ZOLDisplayHelpW)
        show(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, helpTopic(), 0);
}

// Offers the properties for a target that is just being added, and passes both flags so that the
// question about following links comes first. Without a batch window it returns 0, the same as an
// accepted target, so the adding goes on with the target as it is.
std::int32_t showNewTargetProperties(BatchWizTargetClass& target) {
    if (!BatchWizardForm) return 0;
    return BatchWizardForm->EditTargetProperties(
        nullptr, &target, TBatchWizardForm::kEditNewTarget | TBatchWizardForm::kEditAskToFollow);
}
