#include "Capture/FrontWindow.h"

#include <algorithm>

namespace vesperline {

const platform::WindowServerWindow* frontWindowOf(const std::vector<platform::WindowServerWindow>& windows,
                                                  std::int32_t pid) {
    auto front =
        std::find_if(windows.begin(), windows.end(), [&](const platform::WindowServerWindow& window) {
            return window.active && window.pid == pid;
        });
    if (front == windows.end()) {
        front = std::find_if(windows.begin(), windows.end(), [&](const platform::WindowServerWindow& window) {
            const bool ordinary =
                window.type == platform::WindowType::normal || window.type == platform::WindowType::dialog;
            return ordinary && window.pid == pid;
        });
    }
    return front == windows.end() ? nullptr : &*front;
}

} // namespace vesperline
