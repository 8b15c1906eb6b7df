#include "Capture/SecureWindows.h"

#include "Capture/AccessibleWindowMatch.h"
#include "Capture/FrontWindow.h"
#include "Capture/NonBlank.h"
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

void SecureWindows::forgetChanged(const std::vector<platform::WindowServerWindow>& windows) {
    // A closed window is forgotten; a window the server does not list now may only be hidden.
    if (const auto open = windowServer_.openWindows()) {
        std::erase_if(held_, [&](const auto& held) {
            return std::find(open->begin(), open->end(), held.first.id) == open->end();
        });
    }
    for (const platform::WindowServerWindow& window : windows) {
        std::erase_if(held_, [&](const auto& held) {
            const auto& [marked, shown] = held;
            // The same id shown by another process: the window that held the field is gone. The same
            // window under another title shows something else.
            return marked.id == window.id &&
                   ((window.pid && marked.pid != *window.pid) || window.title != shown.title);
        });
    }
    // The page that held the field names another address: the window shows another page under the
    // same title. A page that cannot be read is not taken to have changed.
    std::erase_if(held_, [&](const auto& held) {
        const Shown& shown = held.second;
        if (!shown.page || !shown.pageAddress) {
            return false;
        }
        const std::optional<std::string> address = inspector_.documentAddress(*shown.page);
        return address && *address != *shown.pageAddress;
    });
}

void SecureWindows::mark(const Window& window, const std::vector<platform::WindowServerWindow>& windows,
                         const WindowInspector::PasswordFocus* focus) {
    Shown shown;
    if (const auto listed =
            std::find_if(windows.begin(), windows.end(),
                         [&](const platform::WindowServerWindow& w) { return w.id == window.id; });
        listed != windows.end()) {
        shown.title = listed->title;
    }
    if (focus) {
        shown.page = focus->page;
        shown.pageAddress = focus->pageAddress;
    }
    held_[window] = std::move(shown);
}

std::optional<SecureWindows::Window>
SecureWindows::holderOf(const WindowInspector::PasswordFocus& focus, const FrontmostApp& app,
                        const std::optional<Window>& front,
                        const std::vector<platform::WindowServerWindow>& windows) const {
    if (focus.pid == app.pid) {
        return front;
    }
    const std::optional<std::string> title = nonBlank(focus.windowTitle);
    // Another program's window on screen (a prompt over the window in front, or one left behind it):
    // the one named as the field's window is, else, where that name cannot be read, its window in use.
    if (focus.pid) {
        const std::int32_t pid = *focus.pid;
        if (!title) {
            if (const platform::WindowServerWindow* inUse = frontWindowOf(windows, pid)) {
                return Window{inUse->id, pid};
            }
        }
        for (const platform::WindowServerWindow& window : windows) {
            if (window.pid == pid && title && AccessibleWindowMatch::titlesAgree(window.title, title)) {
                return Window{window.id, pid};
            }
        }
    }
    // No window of that process shows it: a sandbox shows its application under its proxy's process,
    // while a prompt that closed may leave its field focused in a process that goes on. The window in
    // front holds the field only when the field's window is one in use and named as it is.
    if (front && title && focus.windowActive != false) {
        const platform::WindowServerWindow* inUse = frontWindowOf(windows, app.pid);
        if (inUse && AccessibleWindowMatch::titlesAgree(inUse->title, title)) {
            return front;
        }
    }
    return std::nullopt;
}

bool SecureWindows::frontIsSecure(const FrontmostApp& app) {
    onScreen_ = windowServer_.onScreenWindows();
    const std::vector<platform::WindowServerWindow>& windows = onScreen_;
    forgetChanged(windows);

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
    if (front != front_) {
        front_ = front;
        frontAsked_ = false;
    }

    bool secure = promptInFront || ostrel::AppCatalog::isPasswordPrompt(app.bundleID, app.otherIDs) ||
                  (front && held_.count(*front) > 0);
    if (!secure) {
        if (const std::optional<WindowInspector::PasswordFocus> focus = inspector_.focusedPasswordField()) {
            const std::optional<Window> holder = holderOf(*focus, app, front, windows);
            if (holder) {
                mark(*holder, windows, &*focus);
            }
            // Where nothing tells which window holds the field, what is in front is not kept while the
            // field has the focus, and no window is marked for it.
            const bool untold = !holder && !nonBlank(focus->windowTitle) && focus->windowActive != false;
            secure = focus->pid == app.pid || (holder && holder == front) || untold;
        }
    }
    // Asked once per window coming in front, and again while it cannot be read.
    if (!secure && !frontAsked_) {
        const std::optional<bool> focusesPassword = inspector_.activeWindowFocusesPasswordField(app.pid);
        frontAsked_ = focusesPassword.has_value();
        if (focusesPassword == true) {
            secure = true;
            if (front) {
                mark(*front, windows, nullptr);
            }
        }
    }
    for (const auto& [window, shown] : held_) {
        toBlank_.insert(window.id);
    }
    if (secure) {
        return true;
    }
    const platform::KeyboardGrab grab = windowServer_.keyboardGrab();
    return grab.heldElsewhere && !grab.popupShown;
}

} // namespace vesperline
