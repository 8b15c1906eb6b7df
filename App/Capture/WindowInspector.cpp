#include "Capture/WindowInspector.h"

#include "Capture/NonBlank.h"

namespace vesperline {

using platform::AccessibleElement;
using platform::AccessibleRole;

WindowInspector::WindowInspector(platform::Accessibility& accessibility, platform::WindowServer& windowServer,
                                 const ostrel::Clock& clock, platform::Workspace* workspace)
    : accessibility_(accessibility), windowServer_(windowServer), clock_(clock), workspace_(workspace) {}

std::optional<ostrel::Rect> WindowInspector::frameOf(const AccessibleElement& element) {
    return accessibility_.frame(element);
}

std::vector<AXWindow> WindowInspector::windows(std::int32_t pid) {
    std::vector<AXWindow> result;
    if (!accessibility_.isTrusted()) {
        return result;
    }
    const auto elements = accessibility_.windows(pid);
    if (!elements) {
        return result;
    }
    for (const AccessibleElement& element : *elements) {
        result.push_back({element, accessibility_.title(element), frameOf(element)});
    }
    return result;
}

WindowSnapshot WindowInspector::windowListFrame(std::int32_t pid) {
    for (const platform::WindowServerWindow& window : windowServer_.onScreenWindows()) {
        // Ordinary application windows only: not panels, menus or other furniture.
        const bool ordinary =
            window.type == platform::WindowType::normal || window.type == platform::WindowType::dialog;
        if (window.pid != pid || !ordinary) {
            continue;
        }
        if (window.frame && (window.frame->width < 80 || window.frame->height < 60)) {
            continue;
        }
        return {window.title, window.frame, std::nullopt};
    }
    return {};
}

WindowSnapshot WindowInspector::snapshot(std::int32_t pid) {
    if (!accessibility_.isTrusted()) {
        return windowListFrame(pid);
    }
    auto window = accessibility_.focusedWindow(pid);
    if (!window) {
        window = accessibility_.mainWindow(pid);
    }
    if (!window) {
        return windowListFrame(pid);
    }
    WindowSnapshot snapshot{nonBlank(accessibility_.title(*window)), frameOf(*window), window};
    // What accessibility gave is kept; only the gaps are filled from the window list.
    if (!snapshot.title || !snapshot.frame) {
        const WindowSnapshot listed = windowListFrame(pid);
        if (!snapshot.title) {
            snapshot.title = listed.title;
        }
        if (!snapshot.frame) {
            snapshot.frame = listed.frame;
        }
    }
    return snapshot;
}

std::optional<WindowInspector::PasswordFocus> WindowInspector::focusedPasswordField() {
    if (!accessibility_.isTrusted()) {
        return std::nullopt;
    }
    const auto focused = accessibility_.focusedElement();
    if (!focused || accessibility_.role(*focused) != AccessibleRole::secureTextField) {
        return std::nullopt;
    }
    PasswordFocus focus;
    focus.pid = accessibility_.processID(*focused);
    const Enclosing around = enclosing(*focused);
    if (around.page) {
        focus.page = around.page;
        focus.pageAddress = accessibility_.documentAddress(*around.page);
    }
    if (around.window) {
        // The field may belong to a part of a window that another process draws (a browser's page,
        // whose tree may even reach the bus through a proxy): the window holding the field decides.
        if (const std::optional<std::int32_t> windowOwner = accessibility_.processID(*around.window)) {
            focus.pid = windowOwner;
        }
        focus.windowTitle = accessibility_.title(*around.window);
        focus.windowActive = accessibility_.isActive(*around.window);
    } else if (focus.pid) {
        // A sandbox may show its application to accessibility under another process than its windows:
        // the active window of the field's own application stands for the one holding it.
        if (const auto active = accessibility_.focusedWindow(*focus.pid)) {
            focus.windowTitle = accessibility_.title(*active);
            focus.windowActive = true;
        }
    }
    return focus;
}

std::optional<bool> WindowInspector::activeWindowFocusesPasswordField(std::int32_t pid) {
    if (!accessibility_.isTrusted()) {
        return std::nullopt;
    }
    const auto window = accessibility_.focusedWindow(pid);
    if (!window) {
        return std::nullopt;
    }
    const auto focused = accessibility_.focusedDescendant(*window);
    return focused && accessibility_.role(*focused) == AccessibleRole::secureTextField;
}

std::optional<std::string> WindowInspector::documentAddress(const AccessibleElement& element) {
    if (!accessibility_.isTrusted()) {
        return std::nullopt;
    }
    return accessibility_.documentAddress(element);
}

WindowInspector::Enclosing WindowInspector::enclosing(const AccessibleElement& element) {
    // Deeper than any toolkit nests a field; a longer chain is a loop in a broken tree.
    constexpr int maxDepth = 64;
    Enclosing found;
    AccessibleElement current = element;
    for (int depth = 0; depth < maxDepth; ++depth) {
        const auto parent = accessibility_.parent(current);
        if (!parent) {
            return {std::nullopt, found.page};
        }
        const std::optional<AccessibleRole> role = accessibility_.role(*parent);
        if (role == AccessibleRole::application) {
            found.window = current;
            return found;
        }
        if (role == AccessibleRole::webArea && !found.page) {
            found.page = parent;
        }
        current = *parent;
    }
    return {std::nullopt, found.page};
}

} // namespace vesperline
