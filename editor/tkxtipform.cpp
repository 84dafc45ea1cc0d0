// tkxtipform.cpp - the start-up tips window and the place it keeps in the settings.
#include "editor/tkxtipform.h"

#include "core/strstoreexw.h"
#include "platform/ui/messagebox.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

StrStoreExW& TipFormPosition() {
    static StrStoreExW position;
    return position;
}

int showTip(QWidget* owner, const char16_t* text, std::uint32_t* tipFlags, std::uint32_t bit, std::uint32_t flags) {
    if (!text) return 0;
    if (!(flags & kShowTipAlways)) {
        const bool started = prg && prg->runtimeState && prg->runtimeState->startupFinished;
        if (!started || !tipFlags || !(*tipFlags & bit)) return 0;
    }
    showTaskDialog(owner, text, u"Zolvane: Tip", kMbIconInformation, nullptr, nullptr);
    return 1;
}
