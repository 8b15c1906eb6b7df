#include "Capture/SecureWindows.h"

#include "Capture/FrontWindow.h"
#include "Rules/AppCatalog.h"

#include <algorithm>

namespace vesperline {

SecureWindows::SecureWindows(WindowInspector& inspector, platform::WindowServer& windowServer,
                             platform::Workspace& workspace)
    : inspector_(inspector), windowServer_(windowServer), workspace_(workspace) {}

bool SecureWindows::isPrompt(const platform::WindowServerWindow& window) {
    if (ostrel::AppCatalog::isPasswordPrompt(window.ownerName)) {
        return true;
    }
    if (!window.pid) {
        return false;
    }
    const std::int32_t pid = *window.pid;
    if (const auto known = prompts_.find(pid);
        known != prompts_.end() && known->second.first == window.ownerName) {
        return known->second.second;
    }
    const auto application = workspace_.runningApplication(pid);
    const bool prompt =
        application && ostrel::AppCatalog::isPasswordPrompt(application->bundleID, application->otherIDs);
    if (prompts_.size() >= promptCacheLimit) {
        prompts_.clear();
    }
    prompts_[pid] = {window.ownerName, prompt};
    return prompt;
}

bool SecureWindows::frontIsSecure(const FrontmostApp& app) {
    onScreen_ = windowServer_.onScreenWindows();
    const std::vector<platform::WindowServerWindow>& windows = onScreen_;
    // A closed window is forgotten; a window the server does not list now may only be hidden.
    if (const auto open = windowServer_.openWindows()) {
        std::erase_if(held_, [&](const Window& window) {
            return std::find(open->begin(), open->end(), window.id) == open->end();
        });
    }
    // The same id shown by another process: the window that held the field is gone.
    for (const platform::WindowServerWindow& window : windows) {
        if (window.pid) {
            std::erase_if(
                held_, [&](const Window& held) { return held.id == window.id && held.pid != *window.pid; });
        }
    }

    std::optional<Window> front;
    if (const platform::WindowServerWindow* inUse = frontWindowOf(windows, app.pid)) {
        front = Window{inUse->id, app.pid};
    }
    bool promptInFront = false;
    toBlank_.clear();
    for (const platform::WindowServerWindow& window : windows) {
        if (isPrompt(window)) {
            toBlank_.insert(window.id);
            promptInFront = promptInFront || window.pid == app.pid;
        }
    }
    for (const Window& window : held_) {
        toBlank_.insert(window.id);
    }
    if (front != front_) {
        front_ = front;
        frontAsked_ = false;
    }

    bool secure = promptInFront || ostrel::AppCatalog::isPasswordPrompt(app.bundleID, app.otherIDs) ||
                  (front && held_.count(*front) > 0);
    if (!secure && inspector_.isSecureInputFocused(app.pid)) {
        secure = true;
        if (front) {
            held_.insert(*front);
        }
    }
    // Asked once per window coming in front, and again while it cannot be read.
    if (!secure && !frontAsked_) {
        const std::optional<bool> focusesPassword = inspector_.activeWindowFocusesPasswordField(app.pid);
        frontAsked_ = focusesPassword.has_value();
        if (focusesPassword == true) {
            secure = true;
            if (front) {
                held_.insert(*front);
            }
        }
    }
    if (front && held_.count(*front) > 0) {
        toBlank_.insert(front->id);
    }
    if (secure) {
        return true;
    }
    const platform::KeyboardGrab grab = windowServer_.keyboardGrab();
    return grab.heldElsewhere && !grab.popupShown;
}

} // namespace vesperline
