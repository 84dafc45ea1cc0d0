// browsercontrol.h - the web-browser control the browser pane drives, and where the program gets one.
//
// The pane sees only this interface: the Qt WebEngine control lives in its own library, which the program
// installs through setBrowserControlFactory at start; tests install a synchronous fake, so they never start a
// browser engine. Everything here runs on the main thread.
#pragma once

#include "platform/ui/eventwaits.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QWidget;

class BrowserControl : public QObject, public BrowserState {
public:
    /// Commands of the command-state event.
    static constexpr int kCommandUpdate = -1;   ///< the commands may have changed: ask isBusy
    static constexpr int kCommandForward = 1;   ///< enabled = there is a page to go forward to
    static constexpr int kCommandBack = 2;      ///< enabled = there is a page to go back to

    /// Results of saveSource.
    enum class SaveResult { Saved, NoDocument, CannotSave, WriteFailed };

    /// The control's events; each may be empty. They run on the main thread, never inside the call that caused
    /// them unless the control is synchronous (the fake).
    struct Events {
        std::function<void(int command, bool enabled)> commandStateChange;
        std::function<void(const std::u16string& text)> statusTextChange;
        std::function<void(const std::u16string& title)> titleChange;
        /// A page has finished loading (successfully or not); address is its location.
        std::function<void(const std::u16string& address)> documentComplete;
        /// The page asks to close the browser (a script's window.close()); answer whether it may. Without a
        /// handler it may not.
        std::function<bool()> closeRequested;
        /// A key the program handles (browserKeyGoesToProgram) was pressed in the page; the page did not get it.
        std::function<void(int qtKey, int qtModifiers)> programKey;
    };

    BrowserControl() = default;
    BrowserControl(const BrowserControl&) = delete;
    BrowserControl& operator=(const BrowserControl&) = delete;

    /// The control's widget, owned by the control; the pane re-parents it into its panel.
    virtual QWidget* widget() = 0;
    virtual void setEvents(Events events) = 0;

    /// Starts loading address as given (no fix-ups). Addresses the control refuses (javascript:, an unknown
    /// scheme) load nothing and complete as an error page, silently in silent mode.
    virtual void navigate(const std::u16string& address) = 0;
    /// False when there is no page to go to.
    virtual bool goBack() = 0;
    virtual bool goForward() = 0;
    virtual void refresh() = 0;
    /// The address of the page shown (after redirects); empty before the first navigation.
    virtual std::u16string locationUrl() const = 0;
    /// A page is loaded whose source can be saved.
    virtual bool hasDocument() const = 0;
    /// Silent: the page's script dialogs are suppressed and failed loads show no error page.
    virtual void setSilent(bool silent) = 0;
    virtual bool silent() const = 0;
    /// Writes the loaded page's source, as served, to path (replacing it through a temporary file). Waits at
    /// most kBrowserWaitLimitMs for the control, delivering events meanwhile.
    virtual SaveResult saveSource(const std::u16string& path) = 0;
    /// Finds text on the page, from the selection on; empty text clears the highlight.
    virtual void find(const std::u16string& text, bool backward, bool matchCase) = 0;
    /// Prints the page as a BrowserPrintJob does: the program's checked print dialog, and a print to a file made in
    /// a private file that reaches the chosen name when the print ends. A refused name or a failed write is told
    /// in a message box.
    virtual void print() = 0;
};

/// Makes a control; null or an exception when the browser engine cannot start.
using BrowserControlFactory = std::function<std::unique_ptr<BrowserControl>()>;

/// Installs the factory createBrowserControl uses; an empty one removes it. Returns the factory it replaced.
BrowserControlFactory setBrowserControlFactory(BrowserControlFactory factory);

/// A new control from the installed factory; null without one. Exceptions of the factory pass to the caller.
std::unique_ptr<BrowserControl> createBrowserControl();

/// Whether a key pressed in the page goes to the program instead of the page: Backspace, Tab and F1 to F12.
/// Enter, the arrows and every other key go to the page.
bool browserKeyGoesToProgram(int qtKey);

/// The notice the pane shows once when the engine runs without its sandbox.
inline constexpr const char16_t* kBrowserNoSandboxNotice =
    u"The web browser runs without its sandbox: Zolvane runs as root, where the browser engine cannot use it.";

/// Decides how the browser engine starts, before anything of it starts. Running as root (effectiveUser 0) the
/// engine refuses its sandbox and would end the whole program the moment a page is made, so the sandbox is
/// switched off (QTWEBENGINE_DISABLE_SANDBOX) and kBrowserNoSandboxNotice is kept for takeBrowserStartNotice.
/// True when the sandbox is off.
bool prepareBrowserEngineStart(unsigned effectiveUser);

/// The notice prepareBrowserEngineStart kept, given out once: empty afterwards and when there is none.
std::u16string takeBrowserStartNotice();
