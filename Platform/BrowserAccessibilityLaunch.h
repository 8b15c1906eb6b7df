#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vesperline::platform {

// How the desktop starts a browser, as far as its accessibility tree goes: a Chromium-based browser
// builds one only when it is started with `--force-renderer-accessibility`, and the desktop starts
// it as its desktop file says.
class BrowserAccessibilityLaunch {
  public:
    enum class State {
        // How the desktop starts it, or whether the switch applies to it, is not known: the user
        // starts it with the switch by hand.
        unknown,
        // Its desktop file starts a Chromium-based browser without the switch; `enable` adds it.
        available,
        // Every start its desktop file describes passes the switch.
        enabled,
    };

    // The switch that makes a Chromium-based browser build its accessibility tree.
    static constexpr char rendererSwitch[] = "--force-renderer-accessibility";

    // A change that `enable` made and that stays until it is undone.
    struct Change {
        std::string applicationID;
        // The file written, as the user would look for it.
        std::string file;
        // A copy of the system's file written for the switch (else the user's own file, changed).
        bool copy = false;
        bool operator==(const Change&) const = default;
    };

    virtual ~BrowserAccessibilityLaunch() = default;

    // For the application with this id (a desktop-file id). Main thread.
    virtual State state(const std::string& applicationID) = 0;
    // Makes every start of the application that its desktop file describes pass the switch; throws
    // BrowserAccessibilityLaunchError, with nothing changed, when that could not be done. Main thread.
    virtual void enable(const std::string& applicationID) = 0;
    // The changes `enable` made that are still there, by application id. Main thread.
    virtual std::vector<Change> changes() = 0;
    // Undoes the change made for the application: a copy still exactly as written goes, so the
    // system's file (and its later updates) is used again; otherwise only the switch is taken out,
    // keeping whatever else the user changed. Throws BrowserAccessibilityLaunchError, with nothing
    // changed, when that could not be done. Main thread.
    virtual void undo(const std::string& applicationID) = 0;
};

// A change of how a browser starts that failed: the description says what and why.
class BrowserAccessibilityLaunchError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace vesperline::platform
