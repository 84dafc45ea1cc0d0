// windowhelpers.h - the computations behind the window helpers: desktop fitting, sizes, DPI scaling, stored
// window placements and a lock wait with a time-out.
//
// Nothing here touches a window: platform/ui reads the desktop, the screen and the windows and hands plain
// numbers to these functions, so they are tested without a display.
#pragma once

#include <cstdint>
#include <mutex>

class IntStoreW;

/// A rectangle by its edges, in pixels; right and bottom lie just outside it.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// The largest width or height of a window and the farthest its left or top edge lies from the origin, either
/// way: the window system's coordinates are 16-bit. Window places come from settings and files, so every place
/// is bounded by it before any sum or difference of its numbers is taken.
inline constexpr int kMaxWindowExtent = 32767;

/// Brings a stored window place into the window system's bounds: left and top into [-kMaxWindowExtent,
/// kMaxWindowExtent], width and height into [0, kMaxWindowExtent]. A place inside them is left as it is.
void boundWindowPlace(int& left, int& top, int& width, int& height) noexcept;

/// Moves a window rectangle back onto the desktop: a top above the desktop goes to its top; otherwise a top
/// within 50 pixels of the desktop's bottom (or below it) makes the window end at the bottom. The left edge
/// likewise with the desktop's left and right. Only the position changes; a window larger than the desktop is
/// not shrunk. The top edge never ends above the desktop's top, so a window taller than the desktop keeps its
/// title bar reachable. The place is first bounded as boundWindowPlace does (the sizes only for the
/// computation), so no number overflows. Returns true when left or top changed.
bool fitRectToDesktop(const WindowRect& desktop, int& left, int& top, int width, int height) noexcept;

/// The default size of the large dialogs: 750 x 442 on a desktop narrower than 1,280 or lower than 1,050
/// pixels, else 850 x 650.
void getDefaultDialogSize(int desktopWidth, int desktopHeight, int& width, int& height) noexcept;

/// The screen's pixels per inch that the windows were designed for.
inline constexpr int kDesignDpi = 96;
/// Above this many pixels per inch the windows use their 32 x 32 image lists.
inline constexpr int kLargeImagesDpi = 167;

/// A size designed at 96 pixels per inch scaled to dpi: unchanged at 96, else value * dpi / 96 truncated
/// toward zero.
int scaleForDpi(int value, int dpi) noexcept;

/// The margin of one toolbar item at dpi: 0 at 96 dpi (the margins are then left alone); on a vertical toolbar
/// scaleForDpi(2); on a horizontal one scaleForDpi(5) for an item without a caption, and for an item with a
/// caption scaleForDpi(9) above 167 dpi, else 0.
int toolbarItemMargin(bool vertical, bool hasCaption, int dpi) noexcept;

/// Indexes of a stored window placement, an integer list in the text form of StrStoreExW::getIntList.
enum PlacementIndex : std::uint32_t {
    kPlacementLeft = 0,
    kPlacementTop = 1,
    kPlacementWidth = 2,
    kPlacementHeight = 3,
    kPlacementMaximised = 4,  ///< 1 when the window was maximised, else 0
    kPlacementDpi = 5,        ///< the screen's pixels per inch when saved
};

/// What restoring a placement does to a window.
struct PlacementRestore {
    bool setBounds = false;   ///< set left, top, width, height (fitted onto the desktop)
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool maximise = false;    ///< maximise the window, with normal as its restore rectangle
    WindowRect normal;
};

/// Plans the restore of the placement values for a screen at currentDpi. False when there are fewer than four
/// values. The values are bounded as boundWindowPlace does. The bounds are set only when width and height are
/// both positive. With five values or more and bit 1 of value 4 the window is maximised; its restore rectangle
/// is left, top, left + width and top + height, each multiplied by currentDpi / saved dpi and truncated when a
/// saved dpi (value 5) exists and differs. A saved dpi that is not positive is taken as unscaled.
bool planPlacementRestore(const IntStoreW& values, int currentDpi, PlacementRestore& plan);

/// The state of a window whose placement is saved.
enum class PlacementState { Normal, Minimised, Maximised };

/// Flag of updatePlacementValues: keep the stored left and top of a normal window.
inline constexpr std::uint32_t kPlacementKeepPosition = 0x1;

/// Writes a window's placement into values, keeping the values it does not write. A normal window stores
/// bounds (left and top only without kPlacementKeepPosition); a maximised one its restore rectangle normal;
/// a minimised one keeps values 0 to 3. Value 4 becomes 1 for a maximised window, else 0, and value 5 dpi.
/// A list too short is filled with -1 up to each index written. Throws EOutOfMemoryError as IntStoreW::fillTo.
void updatePlacementValues(IntStoreW& values, PlacementState state, const WindowRect& bounds, const WindowRect& normal,
                           int dpi, std::uint32_t flags);

/// Time for tryEnterWithTimeout: the tick count and a sleep. The default uses getTickCount64 and sleeps the
/// calling thread; tests give a clock of their own.
class LockWaitClock {
public:
    virtual ~LockWaitClock() = default;
    /// Milliseconds on a clock that never goes back.
    virtual std::uint64_t now() = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

/// Tries to enter the lock; when it is busy, tries again every 50 ms until milliseconds have passed. True when
/// entered (the caller leaves it); false at the first check that finds the time elapsed, so 0 ms fails at once
/// on a busy lock. The lock is re-entrant: the thread that holds it enters again at once.
bool tryEnterWithTimeout(std::recursive_mutex& lock, std::uint32_t milliseconds);
/// The same with the given clock.
bool tryEnterWithTimeout(std::recursive_mutex& lock, std::uint32_t milliseconds, LockWaitClock& clock);
