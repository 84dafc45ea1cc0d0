// inserterclass.cpp - inserterclass, one text inserter: a menu bar of snippets described by a configuration file.
#include "editor/inserterclass.h"

#include "core/char16.h"
#include "editor/inserterhost.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/filestorew.h"
#include "support/kxnodeclassw.h"

#include <QMainWindow>

#include <cstdio>
#include <exception>

namespace {

// Reads an XML snippet file into menu items, builds a toolbar from them and keeps that toolbar in
// step with one bit of a shared settings word. loadInserters calls Update2 for each inserter, and
// Update2 calls buildToolbar when the bit is set but no toolbar exists. buildToolbar settles the
// path, installs a missing default file, loads the items and only then makes the bar. The
// registered host supplies the window and the saved layout, so without a host no toolbar appears.
constexpr const char16_t* kRootName = u"zoltaginserterconfiguration";

// Not owned. buildToolbar captures the pointer in the close handler of each bar, so a host must
// outlive the toolbars built with it; registering another does not redirect them.
InserterHost* registeredHost = nullptr;

std::uint32_t* visibilityWord() { return prg && prg->interfaceSettings ? &prg->interfaceSettings->TextInserterFlags : nullptr; }

// Without settings the bit counts as unset, which makes Update2 hide the toolbar.
bool bitSet(const inserterclass& inserter) {
    const std::uint32_t* word = visibilityWord();
    return word && (*word & static_cast<std::uint32_t>(inserter.kind)) != 0;
}

// Clears this inserter's bit only: 0x7003 with kPhp (0x1000) becomes 0x6003. The kind must be set
// first, since the initial -1 would turn into a mask of all ones and wipe the whole word.
void clearBit(const inserterclass& inserter) {
    if (std::uint32_t* word = visibilityWord()) *word &= ~static_cast<std::uint32_t>(inserter.kind);
}

bool engineConfigurationExists() {
    return prg && prg->runtimeState && prg->runtimeState->configurationHandle != -1;
}

/// The items of a tree read from a configuration file.
int itemsFromTree(inserterclass& inserter, int parsed, KXNodeClassW& document, ErrorStoreW& errors) {
    // Leaves before the items are touched, so a failed reload keeps the old ones. The error is
    // copied because the document is a local of the caller.
    if (parsed != KXNodeClassW::kLoadAtEnd && parsed != KXNodeClassW::kLoadRead) {
        if (document.errors && document.errors->hasError) errors = *document.errors;
        else errors.setError(inserterclass::kErrUnreadable, u"the file is not well-formed XML");
        return inserterclass::kLoadUnreadable;
    }
    if (!inserter.items) inserter.items = std::make_unique<PointerArrayManagerT<ticlass>>();
    else inserter.items->deleteAllItems();
    const KXNodeClassW* root = document.findChild(kRootName, 1);
    if (!root) {
        errors.setError(inserterclass::kErrNoRoot, u"can't find \"zoltaginserterconfiguration\" tag");
        return inserterclass::kLoadNoRoot;
    }
    for (std::uint32_t i = 0; i < root->childCount(); ++i) {
        const KXNodeClassW* child = root->child(i);
        // Text, comments and elements of other names are passed over without an error.
        if (!child || !child->isTag || child->tagNameView() != u"tag") continue;
        std::unique_ptr<ticlass> item = ticlass::fromNode(*child);
        // The item is released only after push has returned; if push throws, the unique_ptr still
        // frees it.
        inserter.items->push(item.get());
        item.release();
    }
    return inserterclass::kLoaded;
}

/// An empty path or "\\" (ignoring case) stands for the default file in the data folder.
void useDefaultFileWhenNone(inserterclass& inserter) {
    // A zero from equalsNoCase means the path differs from the placeholder, so a file the user
    // chose is kept.
    if (!inserter.configFile.isEmpty() && inserter.configFile.equalsNoCase(u"\\") == 0) return;
    const char16_t* name = inserterclass::defaultFileName(inserter.kind);
    if (!name) return;
    // With data folder "/home/u/data" and kCss the result is "/home/u/data/cssinsertercfg.txt".
    // installDefaultInserterFile joins the same parts and compares the texts, so both places must
    // build the path alike.
    StrStoreW path(prg ? prg->globalConfig.dataFolder : StrStoreW(u""));
    path.append(u"/");
    path.append(name);
    inserter.configFile = std::move(path);
}

}  // namespace

InserterHost* inserterHost() noexcept { return registeredHost; }
void setInserterHost(InserterHost* host) noexcept { registeredHost = host; }

inserterclass::inserterclass() : configFile(u""), registryKeyName(u""), caption(u""), toolbarName(u"") {}

// The QPointer is null when the window has already deleted the bar, and deleting null does
// nothing.
inserterclass::~inserterclass() { delete toolbar.data(); }

const char16_t* inserterclass::defaultFileName(std::int32_t kind) noexcept {
    switch (kind) {
    case kHtml: return u"taginsertercfg.txt";
    case kCss: return u"cssinsertercfg.txt";
    case kUser: return u"userinsertercfg.txt";
    case kJavaScript: return u"javascriptinsertercfg.txt";
    case kPhp: return u"phpinsertercfg.txt";
    default: return nullptr;
    }
}

// The destroy step comes before the follow step, so both flags together (0x05) drop the old
// toolbar and build a new one from the file in a single call, provided the bit is set.
void inserterclass::Update2(std::uint32_t flags) {
    if (flags & kUpdateDestroy) {
        // Closing the toolbar may clear the bit; the word stays as it was.
        std::uint32_t* word = visibilityWord();
        const std::uint32_t before = word ? *word : 0;
        // The layout has to be saved while the toolbar is still in the window.
        if (toolbar)
            if (InserterHost* host = inserterHost()) host->saveToolbarLayout(0);
        destroyToolbar();
        if (word) *word = before;
    }
    if (flags & kUpdateFollowBit) {
        if (bitSet(*this)) {
            if (!toolbar) {
                try {
                    if (!buildToolbar(flags)) return;
                } catch (...) {
                    // Reported once: without its bit the next refresh leaves the inserter alone.
                    clearBit(*this);
                    throw;
                }
            }
            // A bar that is hidden only because its window is inactive is not forced back into
            // view.
            if (toolbar && toolbar->isHidden() && !toolbar->hiddenWhileInactive()) toolbar->show();
            return;
        }
        // An unset bit becomes a hide request, handled by the shared test below.
        flags |= kUpdateHide;
    }
    if ((flags & kUpdateHide) && toolbar && !toolbar->isHidden()) toolbar->hide();
}

// Returns false when the file does not load or there is no window, and toolbar then stays null.
// The member is assigned only once the bar is complete and docked, so an exception before that
// frees the bar through its unique_ptr.
bool inserterclass::buildToolbar(std::uint32_t flags) {
    WindowControl busy(WindowControl::kSaveScreenCursor, nullptr);
    useDefaultFileWhenNone(*this);
    installDefaultInserterFile(*this);
    ErrorStoreW errors;
    if (loadInserterFile(*this, errors) != kLoaded) {
        if (engineConfigurationExists() && bitSet(*this)) {
            // The bit goes before the dialog opens, so an Update2 arriving meanwhile hides instead
            // of loading the bad file again.
            clearBit(*this);
            showLoadFailure(errors);
            if (InserterHost* host = inserterHost()) host->updateToolbarButtons();
        }
        return false;
    }
    InserterHost* host = inserterHost();
    QMainWindow* window = host ? host->inserterWindow() : nullptr;
    if (!window) return false;
    // The window is the Qt parent, but the unique_ptr answers for the bar until release() below
    // leaves it to the window.
    auto bar = std::make_unique<MenuBarToolBar>(QString::fromUtf16(caption.c_str(), caption.length), window);
    bar->setObjectName(QString::fromUtf16(toolbarName.c_str(), toolbarName.length));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setHideWhenInactive(true);
    MenuBarToolBar* sender = bar.get();
    // The bar is both sender and context, so the connection ends with it. host is not null here,
    // as a missing host has already returned through the window test.
    QObject::connect(sender, &MenuBarToolBar::closeRequested, sender, [host, sender] {
        host->InserterToolbarClose(sender);
    });
    ticlass::ConstructMenu2(bar.get(), items.get(), host);
    // The inserters share a row of their own below the window's other toolbars.
    bool rowStarted = false;
    // The first inserter in the top area starts a new row and later ones join it. This inserter's
    // own toolbar is still null and cannot count; if the others were all moved to different areas,
    // a new break is added.
    if (prg && prg->runtimeState && prg->runtimeState->inserters)
        for (const inserterclass* other : *prg->runtimeState->inserters)
            if (other && other->toolbar && window->toolBarArea(other->toolbar) == Qt::TopToolBarArea) rowStarted = true;
    if (!rowStarted) window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, bar.get());
    toolbar = bar.release();
    // Restoring comes last because the new bar must already be in the window to be placed.
    if (!(flags & kUpdateNoLayout)) host->loadToolbarLayout(InserterHost::kLayoutForNewToolbar);
    return true;
}

// The member is cleared first, so anything reached from hide() sees an inserter without a toolbar,
// and Update2 can build a new bar while the old one still waits for deletion.
void inserterclass::destroyToolbar() {
    MenuBarToolBar* bar = toolbar.data();
    toolbar = nullptr;
    if (!bar) return;
    // An item of this toolbar may be the one running now (Reload Configuration): the toolbar leaves the window
    // at once and is deleted when control is back in the event loop.
    bar->hide();
    if (auto* window = qobject_cast<QMainWindow*>(bar->parentWidget())) window->removeToolBar(bar);
    bar->setEnabled(false);
    bar->deleteLater();
}

void inserterclass::showLoadFailure(ErrorStoreW& errors) const {
    StrStoreW text(u"Failed to load inserter configuration file \"");
    text.append(configFile);
    text.append(u"\".\n\nMake sure that the file exists and that it is in the correct format.");
    if (errors.hasError) {
        text.append(u"\n\nError(s): ");
        text.append(errors.getErrorText());
    }
    KXTDInfo info(nullptr);
    InserterHost* host = inserterHost();
    showTaskDialog(host ? host->inserterWindow() : nullptr, text.c_str(),
                   u"Zolvane: Failed to Load Inserter Configuration", kMbIconError,
                   u"Error loading inserter configuration file.", &info);
}

// Resetting errors first keeps a message from an earlier load out of the failure dialog.
int loadInserterFile(inserterclass& inserter, ErrorStoreW& errors) {
    errors = ErrorStoreW();
    KXNodeClassW document;
    const int parsed = document.loadFromFile(inserter.configFile, KXNodeClassW::kLoadAsChildren);
    return itemsFromTree(inserter, parsed, document, errors);
}

int loadInserterBytes(inserterclass& inserter, std::string_view bytes, ErrorStoreW& errors) {
    errors = ErrorStoreW();
    FileStoreW lines;
    // fmemopen may refuse a size of zero, so empty input skips the stream and leaves the verdict
    // to the parser. The const_cast is only for the signature: mode "rb" does not write to the
    // buffer.
    if (!bytes.empty()) {
        std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        if (!file || loadFileFromStream(lines, &file, /*close=*/true, -1, FileStoreW::kLoadSniffCharset) != 1) {
            // Closes the stream only if the pointer is still set after the call, which takes it by
            // address.
            if (file) std::fclose(file);
            errors.setError(inserterclass::kErrUnreadable, u"the file cannot be read");
            return inserterclass::kLoadUnreadable;
        }
    }
    KXNodeClassW document;
    const int parsed = document.loadNodeTree(lines, KXNodeClassW::kLoadStart | KXNodeClassW::kLoadAsChildren);
    return itemsFromTree(inserter, parsed, document, errors);
}

// Compares whole values, not bits: an id of 3 finds neither kHtml nor kCss.
inserterclass* findInserter(PointerArrayManagerT<inserterclass>* inserters, std::int32_t id) {
    if (!inserters) return nullptr;
    for (inserterclass* inserter : *inserters)
        if (inserter && inserter->kind == id) return inserter;
    return nullptr;
}

void loadInserters(PointerArrayManagerT<inserterclass>* inserters, std::uint32_t flags) {
    if (!inserters) return;
    if (flags & kLoadInsertersDefaultFiles) {
        for (inserterclass* inserter : *inserters)
            if (inserter) useDefaultFileWhenNone(*inserter);
    }
    if (flags & kLoadInsertersNoToolbars) return;
    std::uint32_t update = 0;
    // Following the bits wins when both flags are given. With neither, update stays 0 and no
    // toolbar is touched, even if kLoadInsertersNoLayout is set.
    if (flags & kLoadInsertersFollowBits) update = inserterclass::kUpdateFollowBit;
    else if (flags & kLoadInsertersHide) update = inserterclass::kUpdateHide;
    if (!update) return;
    if (flags & kLoadInsertersNoLayout) update |= inserterclass::kUpdateNoLayout;
    for (inserterclass* inserter : *inserters) {
        if (!inserter) continue;
        try {
            inserter->Update2(update);
        } catch (...) {
            ZolApplication::showException(std::current_exception());
        }
    }
}
