// zolvanehooks.cpp - the application layer's implementation of ApplicationHooks.
#include "app/zolvanehooks.h"

#include "app/commandqueue.h"
#include "app/editorsettings.h"
#include "app/exitsequence.h"
#include "app/runtimestate.h"
#include "program/applicationhooks.h"

namespace {

// Passes each ApplicationHooks call on to the global function of the same name and holds no state
// of its own.
class ZolvaneHooks final : public ApplicationHooks {
public:
    void buildRuntimeState(volatileclass& state) override { ::buildRuntimeState(state); }
    // The leading :: is needed: without it the name finds this member first and the call recurses
    // without end.
    int processCommandQueue() override { return ::processCommandQueue(); }
    bool runExitSequencePausingTimer() override { return ::runExitSequencePausingTimer(); }
    bool writeEditorSettings() override { return ::writeEditorSettings(); }
};

}  // namespace

void installApplicationHooks() noexcept {
    // Static because the address handed over must outlive this call; a repeated call passes the
    // same object again.
    static ZolvaneHooks hooks;
    setApplicationHooks(&hooks);
}
