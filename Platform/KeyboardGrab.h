#pragma once

namespace vesperline::platform {

// Whether a program has taken the whole keyboard for itself (an active grab): keys then go to it
// alone, whatever window is active. Password prompts do it so that no other program reads the secret;
// menus, lists and window switchers do it too, above the windows they belong to.
struct KeyboardGrab {
    // Another program holds the keyboard now.
    bool heldElsewhere = false;
    // A window the window manager does not manage (a menu, a list, a switcher), smaller than the
    // screen, shows on it above every window it manages.
    bool popupShown = false;

    bool operator==(const KeyboardGrab&) const = default;
};

} // namespace vesperline::platform
