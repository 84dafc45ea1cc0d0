// windowhelpers.cpp - the computations behind the window helpers: desktop fitting, sizes, DPI scaling, stored
// window placements and a lock wait with a time-out.
#include "support/windowhelpers.h"

#include "core/intstorew.h"
#include "platform/base/tickcount.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

/// Distance from the desktop's right or bottom edge at which a window counts as off the desktop.
constexpr int kEdgeSlack = 50;
/// Pause between two tries of tryEnterWithTimeout.
constexpr std::uint32_t kLockRetryMs = 50;

class SystemLockWaitClock final : public LockWaitClock {
public:
    std::uint64_t now() override { return getTickCount64(); }
    void sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

/// Sets values[index], filling the list with -1 up to it.
void setPlacementValue(IntStoreW& values, std::uint32_t index, int value) {
    values.fillTo(index + 1, -1);
    values[index] = value;
}

}  // namespace

void boundWindowPlace(int& left, int& top, int& width, int& height) noexcept {
    left = std::clamp(left, -kMaxWindowExtent, kMaxWindowExtent);
    top = std::clamp(top, -kMaxWindowExtent, kMaxWindowExtent);
    width = std::clamp(width, 0, kMaxWindowExtent);
    height = std::clamp(height, 0, kMaxWindowExtent);
}

bool fitRectToDesktop(const WindowRect& desktop, int& left, int& top, int width, int height) noexcept {
    const int oldLeft = left;
    const int oldTop = top;
    boundWindowPlace(left, top, width, height);
    if (top < desktop.top) {
        top = desktop.top;
    } else if (top >= desktop.bottom - kEdgeSlack) {
        top = desktop.bottom - height;
        // A window taller than the desktop would otherwise lose its title bar above the top edge.
        if (top < desktop.top) top = desktop.top;
    }
    if (left < desktop.left) {
        left = desktop.left;
    } else if (left >= desktop.right - kEdgeSlack) {
        left = desktop.right - width;
    }
    return left != oldLeft || top != oldTop;
}

void getDefaultDialogSize(int desktopWidth, int desktopHeight, int& width, int& height) noexcept {
    if (desktopWidth < 1280 || desktopHeight < 1050) {
        width = 750;
        height = 442;
    } else {
        width = 850;
        height = 650;
    }
}

int scaleForDpi(int value, int dpi) noexcept {
    if (dpi == kDesignDpi) return value;
    return static_cast<int>(static_cast<std::int64_t>(value) * dpi / kDesignDpi);
}

int toolbarItemMargin(bool vertical, bool hasCaption, int dpi) noexcept {
    if (dpi == kDesignDpi) return 0;
    if (vertical) return scaleForDpi(2, dpi);
    if (!hasCaption) return scaleForDpi(5, dpi);
    return dpi > kLargeImagesDpi ? scaleForDpi(9, dpi) : 0;
}

bool planPlacementRestore(const IntStoreW& values, int currentDpi, PlacementRestore& plan) {
    plan = PlacementRestore{};
    if (values.count < 4) return false;
    int left = values[kPlacementLeft];
    int top = values[kPlacementTop];
    int width = values[kPlacementWidth];
    int height = values[kPlacementHeight];
    boundWindowPlace(left, top, width, height);
    if (width > 0 && height > 0) {
        plan.setBounds = true;
        plan.left = left;
        plan.top = top;
        plan.width = width;
        plan.height = height;
    }
    if (values.count < 5 || (values[kPlacementMaximised] & 1) == 0) return true;

    // The factor applies only to the restore rectangle of a maximised window. A saved dpi of 0 or -1 (a list
    // filled up by an older save) would divide by zero or flip the rectangle: it counts as unscaled.
    double factor = 1.0;
    if (values.count > kPlacementDpi) {
        const int savedDpi = values[kPlacementDpi];
        if (savedDpi > 0 && savedDpi != currentDpi) factor = static_cast<double>(currentDpi) / savedDpi;
    }
    plan.maximise = true;
    plan.normal.left = static_cast<int>(left * factor);
    plan.normal.top = static_cast<int>(top * factor);
    plan.normal.right = static_cast<int>((static_cast<double>(left) + width) * factor);
    plan.normal.bottom = static_cast<int>((static_cast<double>(top) + height) * factor);
    return true;
}

void updatePlacementValues(IntStoreW& values, PlacementState state, const WindowRect& bounds, const WindowRect& normal,
                           int dpi, std::uint32_t flags) {
    switch (state) {
    case PlacementState::Normal:
        if ((flags & kPlacementKeepPosition) == 0) {
            setPlacementValue(values, kPlacementLeft, bounds.left);
            setPlacementValue(values, kPlacementTop, bounds.top);
        }
        setPlacementValue(values, kPlacementWidth, bounds.right - bounds.left);
        setPlacementValue(values, kPlacementHeight, bounds.bottom - bounds.top);
        break;
    case PlacementState::Maximised:
        setPlacementValue(values, kPlacementLeft, normal.left);
        setPlacementValue(values, kPlacementTop, normal.top);
        setPlacementValue(values, kPlacementWidth, normal.right - normal.left);
        setPlacementValue(values, kPlacementHeight, normal.bottom - normal.top);
        break;
    case PlacementState::Minimised:
        break;
    }
    setPlacementValue(values, kPlacementMaximised, state == PlacementState::Maximised ? 1 : 0);
    setPlacementValue(values, kPlacementDpi, dpi);
}

bool tryEnterWithTimeout(std::recursive_mutex& lock, std::uint32_t milliseconds) {
    SystemLockWaitClock clock;
    return tryEnterWithTimeout(lock, milliseconds, clock);
}

bool tryEnterWithTimeout(std::recursive_mutex& lock, std::uint32_t milliseconds, LockWaitClock& clock) {
    if (lock.try_lock()) return true;
    const std::uint64_t start = clock.now();
    for (;;) {
        if (clock.now() - start >= milliseconds) return false;
        clock.sleep(kLockRetryMs);
        if (lock.try_lock()) return true;
    }
}
