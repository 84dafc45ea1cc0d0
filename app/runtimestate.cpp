// runtimestate.cpp - the lists of the run-time state whose items belong to the folders above program/, and the
// built-in inserters.
#include "app/runtimestate.h"

#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/inserterclass.h"
#include "editor/parserclass.h"
#include "program/volatileclass.h"
#include "web/tupdatecheckform.h"

#include <memory>

namespace {

/// The built-in inserters in slot order.
struct BuiltInInserter {
    std::int32_t kind;
    const char16_t* caption;
    const char16_t* toolbarName;
    const char16_t* registryKeyName;
    std::int32_t top;
    std::int32_t left;
    std::int32_t width;
};
// The row index is the slot number, so reordering rows moves inserters to other slots. Each row
// starts its window 50 lower and 10 further right than the row before, from 100/10 for HTML to
// 300/50 for PHP, so the five don't cover each other exactly.
constexpr BuiltInInserter kBuiltInInserters[volatileclass::kInserterSlots] = {
    {inserterclass::kHtml, u"HTML Inserter", u"TagInserterMenuSPX", u"TagInserter", 100, 10, 300},
    {inserterclass::kCss, u"CSS Inserter", u"CSSInserterMenuSPX", u"CSSInserter", 150, 20, 300},
    {inserterclass::kUser, u"User Inserter", u"UserInserterMenuSPX", u"UserInserter", 200, 30, 300},
    {inserterclass::kJavaScript, u"JavaScript Inserter", u"JavaScriptInserterMenuSPX", u"JavaScriptInserter", 250, 40,
     300},
    {inserterclass::kPhp, u"PHP Inserter", u"PHPInserterMenuSPX", u"PHPInserter", 300, 50, 300},
};

// Copies each table row into a new inserter and stores it at the row's own index.
void createBuiltInInserters(PointerArrayManagerT<inserterclass>& inserters) {
    for (std::uint32_t slot = 0; slot < volatileclass::kInserterSlots; ++slot) {
        const BuiltInInserter& builtIn = kBuiltInInserters[slot];
        auto inserter = std::make_unique<inserterclass>();
        inserter->kind = builtIn.kind;
        inserter->caption.setString(builtIn.caption);
        inserter->toolbarName.setString(builtIn.toolbarName);
        inserter->registryKeyName.setString(builtIn.registryKeyName);
        inserter->top = builtIn.top;
        inserter->left = builtIn.left;
        inserter->width = builtIn.width;
        // The list is given the raw pointer while the unique_ptr still owns the object: when the
        // slot can't be set, the inserter is deleted here and the loop goes on with the next one.
        if (!inserters.setPointer(inserter.get(), slot, /*grow=*/true, 0)) continue;
        // The list owns the inserter from here; without the release it would be deleted twice.
        inserter.release();
    }
}

}  // namespace

// Searches by kind, not by slot: kCss gives top 150, left 20, width 300.
InserterPlace builtInInserterPlace(std::int32_t kind) noexcept {
    for (const BuiltInInserter& builtIn : kBuiltInInserters)
        if (builtIn.kind == kind) return {builtIn.top, builtIn.left, builtIn.width};
    // No row matched: the defaults of InserterPlace apply, 0, 0 and 200.
    return {};
}

void buildRuntimeState(volatileclass& state) {
    state.documents = std::make_unique<PointerArrayManagerT<fileinfoclass>>();
    state.tabStrips = std::make_unique<PointerArrayManagerT<tabinfoclass>>();
    state.inserters = std::make_unique<PointerArrayManagerT<inserterclass>>();
    state.fileTypes = std::make_unique<PointerArrayManagerT<parserclass>>();
    state.batchHandOver = std::make_unique<PointerArrayManagerT<fileinfoclass>>(/*owning=*/false);
    state.retiredWindows = std::make_unique<PointerArrayManagerT<TUpdateCheckForm>>();
    // Must come after the inserters list is made, since it is dereferenced here.
    createBuiltInInserters(*state.inserters);
}
