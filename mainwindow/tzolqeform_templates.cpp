// tzolqeform_templates.cpp - TZOLQEForm's new documents: File > New and the New from Template menu built from
// the template folders of the current user and of all users.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/char16.h"
#include "core/textsearch.h"
#include "document/addnewfiletabparmclass.h"
#include "document/filetypes.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/editoricons.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// Flag of findTextEx: ignore case.
constexpr std::uint32_t kFindIgnoreCase = 0x4;
/// The PHP file type.
constexpr std::int32_t kFileTypePhp = 33;
/// The item property that holds a template item's kind (its folder).
constexpr const char* kTemplateKindProperty = "templateKind";

constexpr const char16_t* kHtml5RecommendedTip =
    u"We recommend that new documents use HTML5, but be careful when using the parts of HTML5 that are not yet "
    u"stable and well-supported.\n\nUsing HTML5 should improve document structure, compatibility, and "
    u"accessibility.";

// A hit at the very start gives position 0, so the test is >= 0 and not > 0. Case is ignored, so
// u"HTML 5" also matches a template named "html 5 page".
bool contains(const std::u16string& text, const char16_t* word) {
    return findTextEx(text.c_str(), word, kFindIgnoreCase) >= 0;
}

// Null while there is no program object or no runtime state. The folder functions below turn that
// into an empty folder name, and listTemplateNames turns an empty folder into an empty list, so
// building the template lists needs no further test.
volatileclass* state() { return prg ? prg->runtimeState : nullptr; }

std::u16string allUsersFolder() {
    const volatileclass* s = state();
    return s ? std::u16string(s->templatesFolder.view()) : std::u16string();
}

std::u16string currentUserFolder() {
    const volatileclass* s = state();
    return s ? std::u16string(s->userTemplatesFolder.view()) : std::u16string();
}

// An empty all-users folder stays empty here. Appending to it would give "/More", a folder at the
// root of the file system, and its files would be listed as templates.
std::u16string moreFolder() {
    const std::u16string folder = allUsersFolder();
    return folder.empty() ? folder : folder + u"/More";
}

/// Kinds of a template item: the folder it lies in.
constexpr int kTemplateAllUsers = 0;
// The kind travels in each item's property as a number. QVariant::toInt() gives 0 for an item
// without that property, so the value 0, all users, doubles as the fallback in templateItemClick.
constexpr int kTemplateCurrentUser = 1;
constexpr int kTemplateMore = 2;

}  // namespace

// Returns the file names without their extension, sorted without regard to case. Files named
// "b.txt", "A.txt" and "notes.md" give "A", "b"; the third has the wrong extension. The names are
// what the menu shows, and templateItemClick puts ".txt" back on to find the file.
std::vector<std::u16string> TZOLQEForm::listTemplateNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    if (folder.empty()) return names;
    // QDir reads the folder itself: a folder name holding "*", "?" or "[" is no pattern here.
    const QDir dir(toQString(folder));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System, QDir::NoSort)) {
        const std::u16string name = fromQString(entry.fileName());
        // The length test comes first because the pointer arithmetic would otherwise start before
        // the string. A file named just ".txt" passes and becomes an empty name, which
        // addTemplateMenuItems allows for before it looks at the last character.
        if (name.size() < 4 || char16CompareNoCase(name.c_str() + name.size() - 4, u".txt") != 0) continue;
        names.push_back(name.substr(0, name.size() - 4));
    }
    std::stable_sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
        return char16CompareNoCase(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

void TZOLQEForm::FileNewClick() {
    AddNewFileTabParmClass request;
    AddNewFileTab(request);
}

void TZOLQEForm::FileNewFromTemplatePopup() { updateMenus(kMenusNewDocument); }

// Fills the menu once and then returns at once while kRunTemplateMenusBuilt is set, so opening the
// menu again doesn't read the folders. templateRefreshClick clears the bit. The order is Blank
// Document, current-user templates, all-user templates, the More submenu if it has entries, then
// Refresh and Quick Help.
void TZOLQEForm::buildNewDocumentMenu() {
    volatileclass* s = state();
    if (!s || !ui->FileNewFromTemplate || (s->runFlags & volatileclass::kRunTemplateMenusBuilt)) return;
    ui->FileNewFromTemplate->clear();
    QAction* blank = ui->FileNewFromTemplate->addAction(QStringLiteral("Blank Document"));
    if (ui->FileNew) {
        blank->setIcon(ui->FileNew->icon());
        blank->setStatusTip(ui->FileNew->statusTip());
    }
    connect(blank, &QAction::triggered, this, [this] { FileNewClick(); });
    ui->FileNewFromTemplate->addSeparator();

    addTemplateMenuItems(ui->FileNewFromTemplate, listTemplateNames(currentUserFolder()), kTemplateCurrentUser);
    addTemplateMenuItems(ui->FileNewFromTemplate, listTemplateNames(allUsersFolder()), kTemplateAllUsers);
    const std::vector<std::u16string> more = listTemplateNames(moreFolder());
    if (!more.empty()) {
        QMenu* submenu = ui->FileNewFromTemplate->addMenu(QStringLiteral("More"));
        submenu->setObjectName(QStringLiteral("FileNewFromTemplateMore"));
        addTemplateMenuItems(submenu, more, kTemplateMore);
        ui->FileNewFromTemplate->addSeparator();
    }

    QAction* refresh = ui->FileNewFromTemplate->addAction(QStringLiteral("Refresh"));
    refresh->setStatusTip(QStringLiteral("Refresh new document templates to update for newly added templates."));
    connect(refresh, &QAction::triggered, this, [this] { templateRefreshClick(); });
    QAction* help = ui->FileNewFromTemplate->addAction(QStringLiteral("Quick Help"));
    help->setStatusTip(QStringLiteral("Help about editing and adding new document templates."));
    connect(help, &QAction::triggered, this, [this] { templateHelpClick(); });
    if (ui->V11EditorIcons) {
        refresh->setIcon(ui->V11EditorIcons->icon(EditorIcon::kRefresh));
        help->setIcon(ui->V11EditorIcons->icon(EditorIcon::kQuickHelp));
    }
    // Set last, when each part of the menu is in place. The early return above leaves it unset, so
    // a call made before the state exists doesn't block a later build.
    s->runFlags |= volatileclass::kRunTemplateMenusBuilt;
}

// A name ending in '-' becomes a separator at its sorted place and not an item: "A", "B-", "C"
// give A, a line, C and then the closing line. An empty list adds nothing, not even that closing
// line.
void TZOLQEForm::addTemplateMenuItems(QMenu* submenu, const std::vector<std::u16string>& names, int kind) {
    if (!submenu) return;
    for (const std::u16string& name : names) {
        if (!name.empty() && name.back() == u'-') {
            submenu->addSeparator();
            continue;
        }
        const QString raw = toQString(name);
        // The caption escapes "&"; the handler reads the raw name from the item's data.
        QAction* item = submenu->addAction(QString(raw).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The item keeps the raw name and the kind, not the full path; the folder is looked up
        // again at the click. Reading the caption back would give "Q&&A" for a template named
        // "Q&A".
        item->setData(raw);
        item->setProperty(kTemplateKindProperty, kind);
        item->setStatusTip(QStringLiteral("New document using \"%1.txt\" as a template.").arg(raw));
        if (ui->FileNewFromTemplate) item->setIcon(ui->FileNewFromTemplate->icon());
        connect(item, &QAction::triggered, this, [this, item] { templateItemClick(item); });
    }
    if (!names.empty()) submenu->addSeparator();
}

// Returns -1 when the sender is not an action, otherwise what AddNewFileTab returns. The path is
// put together from kind and name: kind kTemplateMore with the name "HTML5" gives the all-users
// folder followed by "/More/HTML5.txt".
std::int32_t TZOLQEForm::templateItemClick(QObject* sender) {
    auto* item = qobject_cast<QAction*>(sender);
    if (!item) return -1;
    const std::u16string name = fromQString(item->data().toString());
    const int kind = item->property(kTemplateKindProperty).toInt();
    const std::u16string folder = kind == kTemplateCurrentUser ? currentUserFolder()
                                  : kind == kTemplateMore      ? moreFolder()
                                                               : allUsersFolder();
    const std::u16string path = folder + u"/" + name + u".txt";

    // The kind of document is judged by the template's name alone; the file is not opened here.
    // "XHTML 1.0 Strict" counts as older HTML, "XHTML 5" as HTML5 because it contains "HTML 5". A
    // name that matches both gets the older-HTML tip.
    const bool olderHtml = contains(name, u"XHTML 1") || contains(name, u"HTML 4");
    const bool html5 = contains(name, u"HTML 5") || contains(name, u"HTML5");
    if (interfaceclass* options = prg ? prg->interfaceSettings : nullptr) {
        if (olderHtml) {
            showTip(nullptr, kHtml5RecommendedTip, &options->TipFlags, interfaceclass::kTipHtml5Recommended, 0);
        } else if (html5 && (options->TipFlags & interfaceclass::kTipHtml5Template)) {
            const auto get = engineEntryPoints().ZOLGetString3W;
            const char16_t* tip = get ? get(ZOLENGINE_HTML5_TEMPLATE_TIP) : nullptr;
            if (tip && *tip) showTip(nullptr, tip, &options->TipFlags, interfaceclass::kTipHtml5Template, 0);
        }
    }

    using P = AddNewFileTabParmClass;
    AddNewFileTabParmClass request(nullptr, P::kCopy | P::kSkipTypeChecks | P::kNoValidation | P::kNoRecentFile |
                                                P::kCopySaved);
    request.setOwnedPath(path.c_str());
    // The path is tested here and not the name, because the name has lost its extension: a
    // template listed as "robots" is only recognized once ".txt" is back on. PHP must be the whole
    // name, in upper or lower case, so "PHP page" keeps the request's own type.
    if (contains(path, u"robots.txt")) request.fileType = kFileTypeRobotsTxt;
    else if (char16CompareNoCase(name.c_str(), u"PHP") == 0) request.fileType = kFileTypePhp;
    // An HTML template that mentions JavaScript, such as "HTML5 with JavaScript", is still an HTML
    // document, so it does not get the script flag.
    if (contains(name, u"JavaScript") && !olderHtml && !html5) request.flags |= P::kForceScript;
    return AddNewFileTab(request);
}

// The bit must be cleared before updateMenus; with it still set, buildNewDocumentMenu would return
// early and keep the old items.
void TZOLQEForm::templateRefreshClick() {
    if (volatileclass* s = state()) s->runFlags &= ~volatileclass::kRunTemplateMenusBuilt;
    updateMenus(kMenusNewDocument);
    showMessageDialog(this, u"New document templates refreshed.", nullptr, kMessageNoDialog, nullptr, nullptr);
}

void TZOLQEForm::templateHelpClick() {
    const std::u16string text =
        u"New current-user document templates are stored in the \"" + currentUserFolder() +
        u"\" folder. New all-user document templates are stored in the \"" + allUsersFolder() +
        u"\" folder. The existing templates may be edited or new ones may be created by creating new *.txt files "
        u"in the appropriate folder.\n\nNote that when the template menu is created, current-user templates appear "
        u"before all-user templates and the template filenames are alphabetized.\n\nEnding the template filename "
        u"with a '-' causes it to be a separator. Example: \"MyNewTemplate-.txt\". The actual filenames ending in "
        u"'-' will not appear in the template menu because they will only result in a new separator. The filename "
        u"before the '-' is used to determine where the separator will go because it is alphabetized with the "
        u"other filenames.";
    KXTDInfo info(this);
    info.setFooterInformation(u"If a new template is added, then Zolvane must be restarted or the Refresh menu "
                              u"option chosen so that the new template becomes available.",
                              0);
    showMessageDialog(this, text.c_str(), u"Zolvane: New Document Template Help",
                      kMessageInformation | kMessageNoStatus, u"Information about adding and editing templates.",
                      &info);
}

void TZOLQEForm::buildDocumentItems(QMenu& fileMenu) {
    // The former first action is the anchor for both inserts, so New and then New from Template
    // end up ahead of it. In an empty menu value(0) gives null, and inserting before null appends,
    // which keeps the same order.
    QAction* first = fileMenu.actions().value(0);
    ui->FileNew = new QAction(QStringLiteral("&New"), &fileMenu);
    ui->FileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ui->FileNew->setStatusTip(QStringLiteral("Create a new blank document. (Ctrl+N)"));
    connect(ui->FileNew, &QAction::triggered, this, [this] { FileNewClick(); });
    fileMenu.insertAction(first, ui->FileNew);
    ui->FileNewFromTemplate = new QMenu(QStringLiteral("New from &Template"), &fileMenu);
    ui->FileNewFromTemplate->setObjectName(QStringLiteral("FileNewFromTemplate"));
    connect(ui->FileNewFromTemplate, &QMenu::aboutToShow, this, [this] { FileNewFromTemplatePopup(); });
    fileMenu.insertMenu(first, ui->FileNewFromTemplate);

    ui->FileReload = fileMenu.addAction(QStringLiteral("&Reload"));
    ui->FileReload->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    ui->FileReload->setStatusTip(QStringLiteral("Reload only the current document. (Shift+Ctrl+R)"));
    connect(ui->FileReload, &QAction::triggered, this, [this] { FileReloadClick(); });
    ui->FileReloadAll = fileMenu.addAction(QStringLiteral("R&eload All"));
    ui->FileReloadAll->setStatusTip(QStringLiteral("Reload all open documents."));
    connect(ui->FileReloadAll, &QAction::triggered, this, [this] { FileReloadAllClick(); });
    ui->FileClose = fileMenu.addAction(QStringLiteral("&Close"));
    ui->FileClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ui->FileClose->setStatusTip(QStringLiteral("Close Document (Ctrl+W)"));
    connect(ui->FileClose, &QAction::triggered, this, [this] { FileCloseClick(); });
    ui->FileCloseAll = fileMenu.addAction(QStringLiteral("C&lose All"));
    ui->FileCloseAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(ui->FileCloseAll, &QAction::triggered, this, [this] { FileCloseAllClick(); });
    ui->FileCloseComplete = fileMenu.addAction(QStringLiteral("Close Co&mplete"));
    ui->FileCloseComplete->setShortcut(QKeySequence(Qt::ALT | Qt::Key_W));
    connect(ui->FileCloseComplete, &QAction::triggered, this, [this] { FileCloseCompleteClick(); });
    // The application's activation reaches the window only while it is the active one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Destroying guards the time in which the window is being torn down but its connections
        // still exist. The parameter named state hides the file's state() function inside this
        // lambda.
        if (state == Qt::ApplicationActive && !Destroying) ApplicationActivate();
    });
}
