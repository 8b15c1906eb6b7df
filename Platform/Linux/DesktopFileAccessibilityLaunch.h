#pragma once

#include "Platform/BrowserAccessibilityLaunch.h"
#include "Platform/InstalledApplications.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::platform {

// Asks for a browser's accessibility tree through its desktop file: the user's own copy,
// "<desktop-file id>.desktop" in the user's applications folder ($XDG_DATA_HOME/applications), which
// the desktop takes in place of the system's file of the same id. Only for a desktop file whose Exec
// starts a Chromium-based browser (by the name of the program, past an "env"): the switch is put right
// after that program in the Exec of the main entry and of every action, once. A copy the user has
// already is changed the same way rather than replaced; a new one is readable by all and writable by
// the user, as the system's files are.
class DesktopFileAccessibilityLaunch final : public BrowserAccessibilityLaunch {
  public:
    // `installed` finds the system's desktop files and must outlive this object; `userFolder` is where
    // the user's own desktop files go.
    DesktopFileAccessibilityLaunch(InstalledApplications& installed, std::filesystem::path userFolder);

    // $XDG_DATA_HOME/applications (~/.local/share/applications by default).
    static std::filesystem::path standardUserFolder();

    State state(const std::string& applicationID) override;
    // Writes the user's desktop file atomically (a temporary file renamed over it). A copy of the
    // system's file names its program in TryExec (unless the file has one), so that the desktop
    // leaves it out once the program is gone; each file written is marked as this app's change.
    void enable(const std::string& applicationID) override;
    // The marked files in the user's applications folder.
    std::vector<Change> changes() override;
    void undo(const std::string& applicationID) override;

    // The user's desktop file of this desktop-file id (which may not exist yet).
    std::filesystem::path userFile(const std::string& desktopFileID) const;

  private:
    // The desktop file that says how an application starts, and its desktop-file id.
    struct LaunchFile {
        std::string id;
        std::filesystem::path file;
    };
    // The file of the installed application this id finds (also by a window class or a program's
    // name), the user's own when there is one; none for an id that finds no file, or a file that
    // starts no Chromium-based browser.
    std::optional<LaunchFile> launchFile(const std::string& applicationID);

    InstalledApplications& installed_;
    std::filesystem::path userFolder_;
};

} // namespace vesperline::platform
