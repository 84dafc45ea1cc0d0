// tbatchwizardform_files.cpp - the batch window's commands on the target list file: New, Open, Save, Save As,
// the recent lists, Reopen Last Report, and the save question before unsaved changes are dropped.
//
// Every save goes through saveTargetList, which writes a list holding credentials with mode 0600.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/targetlistfile.h"
#include "core/char16.h"
#include "platform/base/shellopen.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"

#include <QAction>
#include <QMenu>
#include <QStyle>

#include <filesystem>
#include <system_error>

namespace {

// The limit counts entries looked at, not items made: an empty entry among the first 15 uses up
// its place, and no sixteenth entry is taken in its stead.
constexpr int kRecentListItems = 15;
/// The save question's "Do&n't Save" button.
constexpr int kAnswerDontSave = 101;

// Null as long as the program object or its batch settings do not exist, so each command here
// tests the result before using it.
batchwizclass* batchSettings() { return prg ? prg->batchSettings : nullptr; }

// True only for a regular file; a folder of that name does not count. The error code overload
// turns a failed query, such as a folder that cannot be read, into false instead of an exception.
bool fileExists(const StrStoreW& name) {
    if (name.isEmpty()) return false;
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::path(utf16ToUtf8(name.view())), ignored);
}

/// Outside text as a menu caption: one line, "&" doubled so that it names no key.
QString menuCaption(std::u16string_view text) {
    QString line = toQString(text);
    for (QChar& c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return line.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

std::int32_t TBatchWizardForm::QuerySaveTargetList() {
    BatchTargetList* list = targetList();
    // Nothing unsaved, or changes the user already chose not to save: the answer stands until the next change.
    if (!list || list->clean != kTargetListChanged) return 0;
    // A closed window is not brought back only to ask: the question then comes over the window that owns it.
    QWidget* owner = isVisible() || !parentWidget() ? static_cast<QWidget*>(this) : parentWidget();
    // The dialog hangs on the same owner as its info, so both must use the window chosen above.
    KXTDInfo info(owner);
    info.flags |= KXTDInfo::kSaveButtons;
    warnUnsavedChanges(&info, kUnsavedChangesFooter);
    const int answer = showTaskDialog(owner, nullptr, u"Zolvane: Save Ruzoz Adurod Target List?",
                                      kMbIconQuestion | kMbSetForeground, u"Save the Ruzoz Adurod target list?", &info);
    // Cancel leaves the list marked as changed, so the next command that would drop it asks again.
    if (answer == kIdCancel) return 1;
    if (answer == kAnswerDontSave) {
        list->clean = kTargetListSaveDeclined;
        return 0;
    }
    // Every answer other than the two above goes on to the save. The settings hold the list's file
    // name, so without them nothing can be saved and the caller has to stop, which keeps the
    // changes.
    batchwizclass* settings = batchSettings();
    if (!settings) return 1;
    const int saved = saveTargetList(*list, settings->currentListFile, kListFileAskWhenNoName | kListFileNodeFormat);
    UpdateCaption(1);
    return saved == 0 ? 0 : 1;
}

void TBatchWizardForm::FileNewClick() {
    // Must come first: everything after it discards the list, its options and its name.
    if (QuerySaveTargetList() != 0) return;
    clearTargetList(targetList(), this);
    setCurrentListOptions(nullptr);
    if (batchwizclass* settings = batchSettings()) settings->currentListFile.setString(u"");
    // Set after the clearing, so that whatever the clearing did to the mark is overwritten and the
    // empty list does not count as unsaved.
    if (BatchTargetList* list = targetList()) list->clean = 1;
    UpdateTargetListOptions(kListOptionsNew);
    ShowPage(1);
    UpdateCaption(1);
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
}

// Returns -1 without a list or settings, else the result of saveTargetList. Only a result of 0
// touches the recent lists and the status text; the caption is renewed either way.
int TBatchWizardForm::saveListFile(std::uint8_t flags) {
    BatchTargetList* list = targetList();
    batchwizclass* settings = batchSettings();
    if (!list || !settings) return -1;
    const WaitCursor busy;
    const int result = saveTargetList(*list, settings->currentListFile, flags);
    if (result == 0) {
        // Read after the save, because the name may have been asked for during it.
        rememberRecentList(settings->currentListFile);
        SetStatusBarText(u"Target list saved.");
    }
    UpdateCaption(1);
    return result;
}

int TBatchWizardForm::FileSaveClick() { return saveListFile(kListFileAskWhenNoName | kListFileNodeFormat); }

int TBatchWizardForm::FileSaveAsClick() { return saveListFile(kListFileAsk | kListFileNodeFormat); }

void TBatchWizardForm::rememberRecentList(const StrStoreW& file) {
    batchwizclass* settings = batchSettings();
    if (!settings || file.isEmpty()) return;
    // An entry equal but for letter case goes; the new one comes first and the list keeps its maximum.
    settings->recentLists.addStringEx2(file, nullptr, StringArrayStoreW::kRemoveEqual);
    // The menu items carry positions in recentLists. Once an entry has moved to the front the old
    // positions point to other files, so the items must be made again.
    UpdateReopenMenu();
}

// With several flags set, a given file wins over the last list, and with neither the dialog asks.
// The checks for the last list still run first, so kOpenLastList with an empty stored name returns
// kOpenNothing even when a file is given.
std::int32_t TBatchWizardForm::OpenTargetListFile(QObject* sender, const char16_t* file, std::uint32_t flags) {
    if (jobRunning()) return kOpenJobRuns;
    batchwizclass* settings = batchSettings();
    BatchTargetList* list = targetList();
    if (!settings || !list) return kOpenNothing;
    StrStoreW lastList;
    if (flags & kOpenLastList) {
        if (state.load() & kStateReopening) return kOpenReopenedBefore;
        // Set before the name is looked at, so an attempt that finds no stored name also counts:
        // the first call returns 1, and a second one -2 while the bit stays set.
        state.fetch_or(kStateReopening);
        lastList = settings->lastOpenListFile;
        if (lastList.isEmpty()) return kOpenNothing;
    }
    if ((flags & kOpenGivenFile) && (!file || !*file)) return kOpenNothing;
    const WaitCursor busy;
    // The question comes before the name changes, so that a save it leads to writes the list's own file.
    if (QuerySaveTargetList() != 0) return kOpenNothing;

    std::int32_t result = kOpenDone;
    bool loaded = false;
    if (flags & kOpenGivenFile) {
        // The load works on a local name, and the settings take it over only after success.
        StrStoreW name(file);
        loaded = openTargetList(*list, name, this, kListFileAskWhenNoName) == kListLoaded;
        if (loaded) {
            settings->currentListFile = name;
        } else {
            // A file that is gone or unreadable leaves an empty list without a name, as any failed load does.
            clearTargetList(list, this);
            list->clean = 1;
            settings->currentListFile.setString(u"");
            result = kOpenFailed;
        }
    } else if (flags & kOpenLastList) {
        loaded = openTargetList(*list, lastList, this, kListFileAskWhenNoName) == kListLoaded;
        // A failed reopening drops the name, but the result stays kOpenDone; only a given file
        // reports kOpenFailed.
        settings->currentListFile = loaded ? lastList : StrStoreW(u"");
    } else {
        loaded = openTargetList(*list, settings->currentListFile, this, kListFileAsk) == kListLoaded;
    }
    if (loaded) {
        rememberRecentList(settings->currentListFile);
        updateTargetListItems(list, TargetListRows::kRefreshAll);
        StoreColumnWidths(sender, kWidthsBySetting);
    }
    // Also needed after a failure or a cancelled dialog, since the list or its name may have
    // changed by then.
    UpdateCaption(1);
    UpdateStatusText(BatchWizardJobClass::kStatusTargetCount);
    UpdateStatusBar(nullptr, 1);
    // Flag 0 fills the pages from the list options. Reading the pages here instead would write the
    // previous list's values into the options just loaded.
    UpdateTargetListOptions(0);
    return result;
}

bool TBatchWizardForm::UpdateReopenMenu() {
    QMenu* menu = ui->FileRecentListsMenu;
    menu->clear();
    const batchwizclass* settings = batchSettings();
    int added = 0;
    if (settings) {
        const StringArrayStoreW& recent = settings->recentLists;
        for (std::uint32_t i = 0; i < recent.count() && i < kRecentListItems; ++i) {
            const StrStoreW* entry = recent.getString(i);
            // A skipped entry leaves a gap in the positions: from "a", "" and "b" come two items
            // with the positions 0 and 2. That is why i, not added, is stored in the item.
            if (!entry || entry->isEmpty()) continue;
            QAction* item = menu->addAction(menuCaption(entry->view()));
            // Tips show "&" as it stands, so the doubling is undone: "R&D" became "R&&D" for the
            // caption and is "R&D" again here. Control characters stay replaced by spaces.
            const QString hint = QStringLiteral("Open \"") + menuCaption(entry->view()).replace(
                                                                  QStringLiteral("&&"), QStringLiteral("&")) +
                                 QStringLiteral("\".");
            item->setStatusTip(hint);
            item->setToolTip(hint);
            item->setData(static_cast<int>(i));
            const int index = static_cast<int>(i);
            connect(item, &QAction::triggered, this, [this, index] { RecentListClick(index); });
            ++added;
        }
    }
    if (added) {
        menu->addSeparator();
        QAction* clear = menu->addAction(style()->standardIcon(QStyle::SP_DialogResetButton),
                                         QStringLiteral("Clear Recent List"));
        clear->setObjectName(QStringLiteral("ClearRecentLists"));
        connect(clear, &QAction::triggered, this, [this] { ClearRecentLists(); });
    }
    // Greys out the submenu itself when it has no items, and during a job, when OpenTargetListFile
    // would refuse anyway.
    menu->menuAction()->setEnabled(added != 0 && !jobRunning());
    return true;
}

void TBatchWizardForm::RecentListClick(int index) {
    const batchwizclass* settings = batchSettings();
    // The sign is tested before the cast below, which would turn -1 into 4294967295.
    if (!settings || index < 0) return;
    const StrStoreW* entry = settings->recentLists.getString(static_cast<std::uint32_t>(index));
    if (!entry) return;
    const StrStoreW file(*entry);  // the open reorders the list
    OpenTargetListFile(nullptr, file.c_str(), kOpenGivenFile);
}

void TBatchWizardForm::ClearRecentLists() {
    if (batchwizclass* settings = batchSettings()) settings->recentLists.clear();
    // With no entries left the rebuilt submenu is empty and disabled, without its clear command.
    // The open list and its name are not touched.
    UpdateReopenMenu();
    SetStatusBarText(u"List cleared.");
}

void TBatchWizardForm::FileReopenLastReportClick() {
    batchwizclass* settings = batchSettings();
    if (!settings) return;
    const auto open = [this](const StrStoreW& name) {
        const std::u16string file(name.view());
        if (openReportFile) openReportFile(file);
        else shellOpen(file);
    };
    // The report of the last run comes first; the list's or default file is tried only when that
    // one is not there.
    if (fileExists(settings->lastReportFile)) {
        open(settings->lastReportFile);
        return;
    }
    const StrStoreW report(settings->getOptionString(batchwizclass::kGetDefaultReportFile |
                                                     batchwizclass::kGetPreferList));
    if (fileExists(report)) {
        open(report);
        return;
    }
    settings->setOptionString(report.c_str(), batchwizclass::kSetLastReportFile);
    StrStoreW text(u"Can't open the report file \"");
    text.append(report);
    text.append(u"\".");
    showTaskDialogText(this, std::move(text), u"Zolvane: Report File Does Not Exist",
                       kMbIconInformation | kMbSetForeground, u"Can't open report file.", nullptr);
}
