#pragma once

#include "Platform/WindowType.h"
#include "Support/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::platform {

// One window as the display server reports it: on screen, or open but not shown (then without frame,
// opacity or covered area, and never active).
struct WindowServerWindow {
    std::uint32_t id = 0;
    // The owning process; absent when the window does not say.
    std::optional<std::int32_t> pid;
    // Global screen coordinates, window decorations included.
    std::optional<ostrel::Rect> frame;
    // 0 (transparent) to 1 (opaque) as the window asks to be drawn; absent when it sets none.
    std::optional<double> alpha;
    WindowType type = WindowType::normal;
    // The application's name as the window gives it ("" when it gives none).
    std::string ownerName;
    std::optional<std::string> title;
    // `frame` without the decorations: the application's own area.
    std::optional<ostrel::Rect> clientFrame = std::nullopt;
    // The window this one belongs to when the application says so (a dialog or sheet of it).
    std::optional<std::uint32_t> transientFor = std::nullopt;
    // What of the screen it hides from what lies below it, in global screen coordinates: none when it
    // may be drawn translucent, and never its rounded corners or the shadow its toolkit draws.
    std::vector<ostrel::Rect> opaqueArea = {};
    // The window manager's active window: the one the user works in.
    bool active = false;

    bool operator==(const WindowServerWindow&) const = default;
};

} // namespace vesperline::platform
