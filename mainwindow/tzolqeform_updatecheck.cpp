// tzolqeform_updatecheck.cpp - TZOLQEForm: the quick update check of start-up, the full check the user or a
// queued command starts, its time-out, and the offer of an installer the full check describes.
//
// Both checks run on the main thread through the web layer's clients (web/updatecheck.h): the quick check's
// client is freed by a later idle call once its request is over, the full check's when its reply has been handled
// or its time-out has passed. A check needs the maker's host setting: without it the quick check asks nothing and
// a full check the user started reports at once that the server cannot be reached.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/exception.h"
#include "editor/controlhelpers.h"
#include "engine/include/zolengine_ids.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "platform/ui/zoltimer.h"
#include "program/accesscontrolw_editor.h"
#include "program/daynumber.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "web/topenfromwebform.h"

#include <QApplication>

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t kNoticeWithoutMarkup =
    MainWindowServices::kStatusNotice | MainWindowServices::kStatusRemoveTags;
/// The quick reply's notice: navy, without markup, kept as the last update notification.
constexpr std::uint32_t kQuickNotice = kNoticeWithoutMarkup | MainWindowServices::kStatusUpdateNotice;
/// The reminder's distance in days from the engine's day number.
constexpr std::int32_t kReminderDays = 14;

interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }

}  // namespace

bool TZOLQEForm::CanAutoCheckForUpdates() const { return !(OpenFromWebForm && OpenFromWebForm->isVisible()); }

void TZOLQEForm::QuickUpdateCheck(std::uint32_t flags) {
    (void)flags;
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    interfaceclass* settings = interfaceSettings();
    if (!state || !settings || programClosing()) return;
    const std::int32_t today = UpdateChecks.updateCheckToday ? UpdateChecks.updateCheckToday() : currentDayNumber();
    const bool due = std::abs(static_cast<std::int64_t>(today) - settings->QuickUpdateCheckLastDate_kedV160) >=
                     settings->QuickUpdateCheckDays;
    const std::u16string url = quickUpdateCheckUrl(makerHost());
    if ((settings->Flags4 & interfaceclass::kFlags4QuickUpdateCheck) && due &&
        !(state->runFlags.load() & volatileclass::kRunQuiet) && !url.empty()) {
        try {
            freeUpdateCheckClient(UpdateChecks.QuickUpdateSlot);
            UpdateChecks.QuickUpdateSlot.client = makeUpdateCheckClient(url, kQuickReplyCap);
            UpdateChecks.QuickUpdateSlot.stream = std::make_unique<MemoryStream>();
            HttpClient* client = UpdateChecks.QuickUpdateSlot.client.get();
            client->setRcvdStream(UpdateChecks.QuickUpdateSlot.stream.get());
            connect(client, &HttpClient::requestDone, this,
                    [this](int, std::uint16_t errorCode) { onQuickUpdateReply(errorCode); });
            client->getASync();
        } catch (const Exception&) {
            // A quick check that cannot start is silent: the next start-up asks again.
            freeUpdateCheckClient(UpdateChecks.QuickUpdateSlot);
        }
    }
    const EngineEntryPoints& engine = engineEntryPoints();
    if (!engine.ZOLSetInteger3 || !engine.ZOLGetInteger3EZ) return;
    engine.ZOLSetInteger3(ZOLENGINE_QUICK_CHECK_DONE, 1);
    const std::int32_t reminderDay = engine.ZOLGetInteger3EZ(ZOLENGINE_LAST_REMINDER_DAY);
    if (reminderDay > today || reminderDay <= today - kReminderDays)
        state->runFlags.fetch_or(volatileclass::kRunSuggestUpdateCheck);
}

void TZOLQEForm::onQuickUpdateReply(std::uint16_t errorCode) {
    HttpClient* client = UpdateChecks.QuickUpdateSlot.client.get();
    if (!client) return;
    client->setRcvdStream(nullptr);
    const std::unique_ptr<MemoryStream> stream = std::move(UpdateChecks.QuickUpdateSlot.stream);
    const int status = client->statusCode();
    if (errorCode != 0 || status < 200 || status > 299 || !stream || programClosing()) return;
    const std::string& bytes = stream->text();
    if (!bytes.empty()) ParseUpdateReply(parseQuickUpdateReply(bytes));
}

void TZOLQEForm::ParseUpdateReply(const QuickUpdateReply& reply) {
    interfaceclass* settings = interfaceSettings();
    AccessControlW_Editor* updates = prg ? prg->updateCheck : nullptr;
    if (!settings || !updates) return;
    if (reply.found) {
        if (reply.freeUpdate) settings->Flags5 |= interfaceclass::kFlags5FreeUpdate;
        else settings->Flags5 &= ~interfaceclass::kFlags5FreeUpdate;
        settings->QuickUpdateCheckLastDate_kedV160 = UpdateChecks.updateCheckToday ? UpdateChecks.updateCheckToday() : currentDayNumber();
        const std::uint32_t options = kQuickNotice | (reply.beep ? kStatusBeep : 0u) |
                                      (reply.messageBox ? kStatusUpdatePopup : 0u);
        showStatusMessage(reply.message.c_str(), options);
    }
    if (settings->autoUpdateEnabled() && (settings->Flags5 & interfaceclass::kFlags5FreeUpdate) &&
        !updates->hasValidUpdate())
        StartUpdateCheck(nullptr, kUpdateCheckQuiet);
}

void TZOLQEForm::StartUpdateCheck(QObject* sender, std::uint32_t flags) {
    AccessControlW_Editor* updates = prg ? prg->updateCheck : nullptr;
    if (!updates || programClosing()) return;
    const bool quiet = (flags & kUpdateCheckQuiet) != 0;
    if (UpdateChecks.UpdateCheckRunning) {
        if (!quiet) showStatusMessage(u"Already checking for updates.", kNoticeWithoutMarkup | kStatusBeep);
        return;
    }
    if (updates->isDownloading()) {
        if (!quiet)
            showStatusMessage(u"A software update is currently downloading.", kNoticeWithoutMarkup | kStatusBeep);
        return;
    }
    if (!quiet) {
        if (updates->hasValidUpdate() && offerDownloadedUpdate(kOfferBeforeCheck)) return;
        showStatusMessage(kCheckingForUpdatesText, kNoticeWithoutMarkup);
    }
    const EngineEntryPoints& engine = engineEntryPoints();
    const std::int32_t configuration = heldConfigurationHandle();
    if (engine.ZOLGetStringW && configuration >= 0) {
        const char16_t* name = engine.ZOLGetStringW(configuration, ZOLENGINE_OPTION_CONFIGURATION_NAME);
        updates->configVersion.setString(name ? name : u"");
    }
    QWidget* owner = getHelpOwnerWindow(sender, 1);
    updates->callerFlags = flags;
    if (sender && sender == ui->HelpCheckVersion) updates->callerFlags |= kUpdateCheckFromHelpItem;
    if (!makeUpdateCheckRequest(*updates, UpdateChecks.UpdateCheckSlot1)) {
        // No server to ask: the user hears at once that none is set, not a network fault.
        if (!quiet) {
            clearStatusText(kCheckingForUpdatesText);
            showMessageDialog(this, kNoUpdateHostText, u"Zolvane: Update Check Failed", kMessageError | kMessageNoStatus,
                              u"A problem occurred performing the update check.", nullptr);
        }
        return;
    }
    UpdateChecks.UpdateCheckRunning = true;
    connect(UpdateChecks.UpdateCheckSlot1.client.get(), &HttpClient::requestDone, this,
            [this](int, std::uint16_t errorCode) { UpdateCheckDone(errorCode); });
    UpdateChecks.UpdateCheckTimer = std::make_unique<ZolTimer>(this, UpdateChecks.UpdateCheckTimeoutMs);
    UpdateChecks.UpdateCheckTimer->onTimer = [this] { onUpdateCheckTimeout(); };
    UpdateChecks.UpdateCheckTimer->setEnabled(true);
    if (!startUpdateCheck(*updates, owner, UpdateChecks.UpdateCheckSlot1)) {
        clearStatusText(kCheckingForUpdatesText);
        UpdateChecks.UpdateCheckTimer.reset();
        freeUpdateCheckClient(UpdateChecks.UpdateCheckSlot1);
        UpdateChecks.UpdateCheckRunning = false;
    }
}

void TZOLQEForm::UpdateCheckDone(std::uint16_t errorCode) {
    HttpClient* client = UpdateChecks.UpdateCheckSlot1.client.get();
    AccessControlW_Editor* updates = prg ? prg->updateCheck : nullptr;
    if (!client || !updates) return;
    const int status = client->statusCode();
    // Another status, or a reply that broke off, shows nothing now: the time-out reports the failure.
    if (errorCode != 0 || status < 200 || status > 299 || programClosing()) {
        UpdateChecks.UpdateCheckRunning = false;
        return;
    }
    const QPointer<QWidget> focused = QApplication::focusWidget();
    UpdateChecks.UpdateCheckTimer.reset();
    showStatusMessage(u"Update check complete.", kStatusNotice);
    client->setRcvdStream(nullptr);
    const std::unique_ptr<MemoryStream> stream = std::move(UpdateChecks.UpdateCheckSlot1.stream);
    releaseUpdateCheckClient(UpdateChecks.UpdateCheckSlot1);
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    if (stream) readUpdateCheckResponse(*updates, owner, stream->text());
    refreshTitleAndSettings(0);
    const interfaceclass* settings = interfaceSettings();
    if (settings && settings->autoUpdateEnabled()) offerUpdateDownload(*updates, owner);
    if (focused) focused->setFocus();
    UpdateChecks.UpdateCheckRunning = false;
}

void TZOLQEForm::onUpdateCheckTimeout() {
    if (programClosing()) return;
    // Called from the timer's own tick: it stops now and goes once the tick is over.
    if (UpdateChecks.UpdateCheckTimer) {
        UpdateChecks.UpdateCheckTimer->setEnabled(false);
        UpdateChecks.UpdateCheckTimer.release()->deleteLater();
    }
    freeUpdateCheckClient(UpdateChecks.UpdateCheckSlot1);
    UpdateChecks.UpdateCheckRunning = false;
    clearStatusText(kCheckingForUpdatesText);
    showMessageDialog(this,
                      u"Make sure Zolvane has Internet access (check your firewall).\n\nIt is also possible that the "
                      u"update check server may be down.",
                      u"Zolvane: Update Check Failed", kMessageError | kMessageNoStatus,
                      u"A problem occurred performing the update check.", nullptr);
}

void TZOLQEForm::freeFinishedQuickUpdateClient() {
    if (UpdateChecks.QuickUpdateSlot.client && UpdateChecks.QuickUpdateSlot.client->state() == kHttpReady) freeUpdateCheckClient(UpdateChecks.QuickUpdateSlot);
}

void TZOLQEForm::freeUpdateCheckClients() {
    UpdateChecks.UpdateCheckTimer.reset();
    freeUpdateCheckClient(UpdateChecks.QuickUpdateSlot);
    freeUpdateCheckClient(UpdateChecks.UpdateCheckSlot1);
    UpdateChecks.UpdateCheckRunning = false;
}
