// tzolqeform_timers.cpp - TZOLQEForm: the five-minute timer, which saves what a crash would lose (the recent
// lists, the open documents, the scratch pads, the search history) and queues the hourly automatic update check.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/tbatchwizardform.h"
#include "editor/editorfunctions.h"
#include "platform/ui/zolapplication.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"

namespace {

constexpr const char16_t* kBatchRecentListsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard\\Reopen";
// The tick at which the automatic update check is due: one hour after start-up finished.
constexpr std::uint32_t kUpdateCheckTick = 12;

}  // namespace

void TZOLQEForm::FiveMinuteTimerTimer() {
    if (Destroying || programClosing()) return;
    ++IdleStages.FiveMinuteTickCount;
    // Failed writes are not reported: the next tick writes again.
    saveRecentLists();
    saveLastOpenFiles(2);
    saveScratchPads();
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    if (BatchWizardForm && prg->batchSettings)
        prg->batchSettings->recentLists.saveToRegistry(registry, RegistryRoot::CurrentUser, kBatchRecentListsKey,
                                                       static_cast<int>(kRecentFilesMax), 3);
    if (IdleStages.FiveMinuteTickCount % 2 == 0) saveFindReplaceHistory(kHistoryFind | kHistoryReplace);
    if (registry) registry->close();
    if (programClosing()) return;
    volatileclass& state = *prg->runtimeState;
    const std::uint32_t flags = state.runFlags.load();
    if (IdleStages.FiveMinuteTickCount == kUpdateCheckTick && (flags & volatileclass::kRunSuggestUpdateCheck) &&
        prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40NewVersionCheck) &&
        !(flags & volatileclass::kRunQuiet) && CanAutoCheckForUpdates())
        state.addCommand(u"-CheckForUpdates", 0);
}
