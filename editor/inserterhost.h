// inserterhost.h - InserterHost, the calls through which the inserters reach the window that holds their toolbars.
//
// The main window implements it and registers itself from its constructor to its destructor; without one the
// inserters load their files but build no toolbar. Main thread only.
#pragma once

#include <cstdint>

class QAction;
class QIcon;
class QMainWindow;
class QObject;

class InserterHost {
public:
    /// Bits of inserterCommand.
    static constexpr std::uint32_t kEditConfiguration = 0x01;
    static constexpr std::uint32_t kReloadConfiguration = 0x02;
    static constexpr std::uint32_t kHideInserter = 0x10;

    /// The window whose top dock holds the inserter toolbars.
    virtual QMainWindow* inserterWindow() = 0;
    /// Edits, reloads or hides (bits k...) the inserter of kind id.
    virtual std::int32_t inserterCommand(std::int32_t id, std::uint32_t what) = 0;
    /// A toolbar entry of an inserter was chosen.
    virtual void InserterItemClick(QAction* item) = 0;
    /// The close button of an inserter toolbar (sender) was pressed.
    virtual void InserterToolbarClose(QObject* sender) = 0;
    /// An entry of an inserter toolbar is highlighted (entering) or no longer is.
    virtual void showInserterItemHint(QAction* item, bool entering) = 0;
    /// Bit of loadToolbarLayout: a toolbar was just built; it takes its stored place, while every toolbar and
    /// panel the window already had stays where it is now (the user may have moved it since the start).
    static constexpr std::uint32_t kLayoutForNewToolbar = 0x100;
    /// Restores and stores the places of all toolbars and panels of the window.
    virtual void loadToolbarLayout(std::uint32_t flags) = 0;
    virtual void saveToolbarLayout(std::uint32_t flags) = 0;
    /// The view toggle buttons take their states from the settings.
    virtual void updateToolbarButtons() = 0;
    /// The image of a fixed item of the window's menus for an inserter item's image code (null icon: none).
    virtual QIcon inserterImage(std::int32_t code) = 0;

protected:
    InserterHost() = default;
    ~InserterHost() = default;
    InserterHost(const InserterHost&) = delete;
    InserterHost& operator=(const InserterHost&) = delete;
};

/// The registered host; null when none.
InserterHost* inserterHost() noexcept;
void setInserterHost(InserterHost* host) noexcept;
