// tzolqeform_externaltools.cpp - TZOLQEForm: programs outside the editor (an inserter item's program, TopStyle,
// UltraEdit/UEStudio), the Tools menu's enabling and Tools Options, and View > Menus > Drag and Drop.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/toolparameters.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "editor/enginewindows.h"
#include "editor/ticlass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/programstart.h"
#include "platform/base/registrystore.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "support/kxregistryexw.h"

#include <QAction>
#include <QMenu>

#include <sys/stat.h>

namespace {

// The trailing backslash lets a program's file name be joined on directly, so joinText({kAppPaths,
// u"TopStyle.exe"}) gives the complete key of that program.
constexpr const char16_t* kAppPaths = u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
/// The shell's answers above this are successes.
constexpr int kShellFailureLimit = 32;

/// A String value of a key below HKEY_LOCAL_MACHINE; empty when the key, the value or the store fails. opened
/// tells whether the key opened.
std::u16string readMachineText(std::u16string_view key, std::u16string_view name, bool* opened = nullptr) {
    // Cleared before anything can fail, so a missing key and an ERegistryException from the store
    // both leave false. It turns true once the key is open, which lets a caller tell a missing key
    // from a key without a usable text value.
    if (opened) *opened = false;
    try {
        RegistryStore store(RegistryRoot::LocalMachine);
        if (!store.openKeyReadOnly(key)) return {};
        if (opened) *opened = true;
        RegistryValue value;
        if (!store.readValue(name, value) || value.type != RegistryDataType::String) return {};
        return value.text();
    } catch (const ERegistryException&) {
        return {};
    }
}

// Handed to the parameter expansion as its file test. stat follows symbolic links and succeeds for
// folders too, so true means that something exists at the path, not that it is a regular file.
bool fileExists(const std::u16string& path) {
    struct stat st {};
    return stat(utf16ToUtf8(path).c_str(), &st) == 0;
}

// Copies the engine's text at once, so the caller holds no engine pointer. An unbound entry point
// and a null answer both give an empty string.
std::u16string mappingRoot(const std::u16string& location) {
    const auto mapped = engineEntryPoints().ZOLGetString5W;
    const char16_t* root = mapped ? mapped(ZOLENGINE_MAPPING_ROOT, location.c_str()) : nullptr;
    return root ? std::u16string(root) : std::u16string();
}

// The store is created on first use and reused afterwards. An empty text still creates it, so a
// non-null path pointer doesn't mean that a program was found; the find methods therefore test
// isEmpty as well.
void setPath(std::unique_ptr<StrStoreW>& path, const std::u16string& text) {
    if (!path) path = std::make_unique<StrStoreW>();
    path->setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildExternalToolItems() {
    if (QMenu* tools = ui->ToolsMenu) {
        ui->ToolsUltraEditSep = tools->addSeparator();
        ui->EditWithUltraEdit = addCommandItem(tools, "Edit with UEStudio/UltraEdit", {},
                                               [this] { EditWithUltraEditClick(ui->EditWithUltraEdit); });
        ui->EditWithUltraEdit->setStatusTip(QStringLiteral("Open the current document in UEStudio or UltraEdit."));
        ui->ToolsToolsOptions = addCommandItem(tools, "Tools &Options...", {}, [this] { ToolsToolsOptionsClick(); });
        ui->ToolsToolsOptions->setStatusTip(QStringLiteral("Options of the tools of the validator engine."));
        // The items' enabled state isn't kept up to date while the menu is closed; it is worked
        // out each time the menu is about to open.
        connect(tools, &QMenu::aboutToShow, this, [this] { Tools1Popup(); });
    }
}

void TZOLQEForm::Tools1Popup() {
    if (Destroying || programClosing() || !ui->ActiveEditView) return;
    // The search reads the registry, so it runs once per form, at the first opening of the menu
    // that gets past the check above. When nothing is found the item and its separator are hidden,
    // and later openings neither search again nor bring them back.
    if (!(OnceFlags & kOnceLookedForUltraEdit)) {
        OnceFlags |= kOnceLookedForUltraEdit;
        if (!findUltraEdit()) {
            if (ui->EditWithUltraEdit) ui->EditWithUltraEdit->setVisible(false);
            if (ui->ToolsUltraEditSep) ui->ToolsUltraEditSep->setVisible(false);
        }
    }
    // The view may have no document; readOnly is then false and the blank test alone decides.
    const EditDocument* document = ui->ActiveEditView->editDocument();
    const bool blank = isDocumentBlankCached(document);
    const bool readOnly = document && document->isReadOnly();
    enable(ui->ToolsSpellCheck, canSpellCheckView(nullptr, kSpellChosenView));
    // These items hand the document on without changing its text, so they need content but not
    // write access. With a read-only document that has text, this group is enabled and the next
    // one is disabled.
    for (QAction* item : {ui->EditWithUltraEdit, ui->ValidateStyleSheetwithTopStyle1, ui->ValidateMenuItems[2]})
        enable(item, !blank);
    // These items work on the document's text, so a read-only document disables them as well as a
    // blank one.
    for (QAction* item : {ui->ToolsTidy, ui->ToolsTidyNoDialog, ui->ToolsLowercase, ui->ToolsUppercase, ui->ToolsStrip,
                          ui->ToolsTemplate, ui->ToolsQuote}) {
        enable(item, !blank && !readOnly);
    }
}

void TZOLQEForm::ToolsToolsOptionsClick() {
    if (startupFinished()) openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_TOOLS);
}

// ---- an inserter item's program -----------------------------------------------------------------------------------

void TZOLQEForm::RunUserTool(const ticlass& item) {
    // An item that names no program is ignored without a message. Otherwise the method gathers
    // what the parameters may refer to, expands them, and starts the program only if the expansion
    // reported no error.
    const tiextraclass* extra = item.extra.get();
    if (!extra || !extra->shellExecute) return;
    ToolParameterSource source;
    const fileinfoclass* document = getCurrentFileInfo();
    source.hasDocument = document != nullptr;
    if (document) source.location.assign(document->getLocation().view());
    source.hasSelection = ui->ActiveEditView != nullptr;
    // The selected text is read only when there is both a view and a document; otherwise
    // source.selection stays empty. hasSelection itself tells only that a view exists, not that
    // text is selected.
    if (source.hasSelection && document) source.selection = getSelectedText();
    source.checkFiles = (extra->shellFlags & tiextraclass::kShellCheckFiles) != 0;
    // The file test and the mapping lookup go in as functions, so expandToolParameters can call
    // them for the paths it builds.
    source.fileExists = fileExists;
    source.mappedRoot = mappingRoot;
    const ToolParameters parameters =
        expandToolParameters(extra->shellParams ? extra->shellParams->view() : std::u16string_view(), source);
    // An expansion error ends the run before any program starts, and its reason goes to the status
    // bar.
    if (!parameters.error.empty()) {
        showStatusMessage(joinText({u"shellexecute failed; reason: ", parameters.error}).c_str(),
                          kStatusError | kStatusBeep);
        return;
    }
    const std::u16string program(extra->shellExecute->view());
    // The answer follows the shell's convention: 33 is a success, while 32 or 2 falls through to
    // the message, which quotes the number and the program.
    const int answer = shellExecuteArguments(program, parameters.arguments, u"");
    if (answer > kShellFailureLimit) return;
    showStatusMessage(joinText({u"ShellExecute() failed with return value of ", decimalText(answer), u". Does \"",
                                program, u"\" exist?"})
                          .c_str(),
                      kStatusError | kStatusBeep);
}

// ---- the outside editors --------------------------------------------------------------------------------------------

void TZOLQEForm::askSaveBeforeTool(QObject* sender, fileinfoclass* document, const char16_t* reason) {
    (void)sender;
    // A document that has a file and no changes needs no question. One without a file is asked
    // about even when unmodified, because the outside program needs a path to open. Nothing is
    // returned, so callers must check the document's state again afterwards.
    if (!document || (document->hasFile && !document->isModified())) return;
    // With automatic saving switched on the question is skipped and the save starts directly.
    if (prg && prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40AutoSaveBeforeViewing)) {
        FileSaveClick();
        return;
    }
    StrStoreW name;
    document->getQuotedName(name, 1);
    // The reason is inserted straight after "must be saved", so it has to begin with a space and
    // carry no full stop, as in " before editing in UltraEdit".
    const std::u16string text = joinText({name.view(), u" must be saved", char16View(reason),
                                          u".\n\nDo you want to save this document now?"});
    KXTDInfo info;
    info.flags |= KXTDInfo::kSaveButtons | KXTDInfo::kNoCancel;
    info.setFooterInformation(u"Automatic saving can be enabled in the Editor Options so that this question is not "
                              u"asked.",
                              0);
    constexpr int kAnswerSave = 100;
    // Any answer other than kAnswerSave leaves the document unsaved, and the caller then stops at
    // its own check.
    if (showTaskDialog(this, text.c_str(), u"Zolvane: Save Document Now?", kMbIconQuestion, u"Save document now?",
                       &info) == kAnswerSave) {
        FileSaveClick();
    }
}

// A path found earlier is reused without reading the registry again; an empty stored path leads to
// a new search.
bool TZOLQEForm::findTopStyle() {
    if (TopStylePath && !TopStylePath->isEmpty()) return true;
    bool opened = false;
    std::u16string path = readMachineText(joinText({kAppPaths, u"TopStyle.exe"}), u"", &opened);
    // Without this first key the search ends and TopStylePath is left as it was. The two later
    // places are tried only when the key exists but gives no text.
    if (!opened) return false;
    if (path.empty()) path = readMachineText(u"\\SOFTWARE\\Bradbury\\TopStyle", u"CurrentProVersion");
    if (path.empty()) path = readMachineText(joinText({kAppPaths, u"TopStyle2.exe"}), u"");
    setPath(TopStylePath, path);
    return !path.empty();
}

// The user's configured path comes first, then the registered programs. The result is kept in
// UltraEditPath, so once a path is found later calls return at once.
bool TZOLQEForm::findUltraEdit() {
    if (UltraEditPath && !UltraEditPath->isEmpty()) return true;
    StrStoreW configured;
    {
        // The inner block closes the registry object before the search goes on. If the key doesn't
        // open, configured stays empty and the registered programs decide.
        KXRegistryExW registry(/*fallback=*/true);
        if (registry.openKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\Options", /*canCreate=*/false))
            registry.readString(u"UltraEditPath", configured, 0);
    }
    std::u16string path(configured.view());
    // The order is the preference: the first program with a non-empty path ends the loop, and a
    // configured path ends it before any lookup.
    for (const char16_t* program : {u"uedit64.exe", u"uestudio.exe", u"Uedit32.exe"}) {
        if (!path.empty()) break;
        path = readMachineText(joinText({kAppPaths, program}), u"");
    }
    setPath(UltraEditPath, path);
    return !path.empty();
}

void TZOLQEForm::ValidateStyleSheetwithTopStyle1Click(QObject* sender) {
    if (!startupFinished()) return;
    if (!findTopStyle()) {
        KXTDInfo info;
        info.setFooterInformation(u"TopStyle is available from <a href=\"https://www.topstyle4.com/\">its maker's "
                                  u"web site</a>.",
                                  KXTDInfo::kTextIsMarkup);
        showMessageDialog(this,
                          u"This feature requires TopStyle Pro 2.0 or greater. A compatible version of TopStyle "
                          u"was not found on this system.",
                          u"Zolvane: TopStyle Not Found", kMessageInformation,
                          u"Can't find a compatible version of TopStyle.", &info);
        return;
    }
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    askSaveBeforeTool(sender, document, u" before validating in TopStyle");
    // Fetched again because the question and the save can change which document is current, or
    // leave none; the earlier pointer must not be used after them.
    document = getCurrentFileInfo();
    // The program reads the file from disk, so a document still unsaved after a declined or failed
    // save ends here without a further message.
    if (!document || !document->hasFile || document->isModified()) return;
    const std::u16string path(document->path.view());
    // File type 1 passes the path joined to its switch, and other types pass it as an argument of
    // its own. For /a/b.css the results are "/o:/a/b.css", "/v" and "/v", "/a/b.css".
    const std::vector<std::u16string> arguments =
        document->fileType == 1 ? std::vector<std::u16string>{u"/o:" + path, u"/v"}
                                : std::vector<std::u16string>{u"/v", path};
    if (shellExecuteArguments(std::u16string(TopStylePath->view()), arguments, u"") > kShellFailureLimit) return;
    showMessageDialog(this, u"An error occurred validating this document with TopStyle.",
                      u"Zolvane: Could Not Validate Document", kMessageError, u"Can't check document.", nullptr);
}

void TZOLQEForm::EditWithUltraEditClick(QObject* sender) {
    if (!startupFinished()) return;
    // Searches again if the menu's lookup found nothing, so the command doesn't depend on the menu
    // having been opened first.
    if (!findUltraEdit()) {
        KXTDInfo info;
        info.setFooterInformation(u"UltraEdit and UEStudio are available from "
                                  u"<a href=\"https://www.ultraedit.com/\">their maker's web site</a>.",
                                  KXTDInfo::kTextIsMarkup);
        showMessageDialog(this,
                          u"This feature requires UltraEdit or UEStudio. Neither were found on this system.\n\n"
                          u"UltraEdit is a text, HEX, HTML, and programmer's editor with integrated support for "
                          u"Zolvane. UEStudio includes all the features of UltraEdit plus more.",
                          u"Zolvane: UltraEdit/UEStudio Not Found", kMessageInformation,
                          u"A required program was not found.", &info);
        return;
    }
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    askSaveBeforeTool(sender, document, u" before editing in UltraEdit");
    document = getCurrentFileInfo();
    // As with the style sheet command, only a document whose file matches its text is passed on.
    if (!document || !document->hasFile || document->isModified()) return;
    // Copied because the name is needed twice: to start the program, and in the message if that
    // fails.
    const std::u16string program(UltraEditPath->view());
    if (shellExecuteArguments(program, {std::u16string(document->path.view())}, u"") > kShellFailureLimit) return;
    const std::u16string text = joinText({u"An error occurred opening this document with \"", program, u"\"."});
    showMessageDialog(this, text.c_str(), u"Zolvane: Could Not Open With UltraEdit/UEStudio", kMessageError,
                      u"Can't open document.", nullptr);
}
