#pragma once

#include "Platform/InstalledApplications.h"
#include "Platform/RunningApplication.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesperline::platform::ApplicationIdentity {

// What the desktop says about one application's window; each part absent when unknown.
struct WindowFacts {
    // The application id GTK gives its windows (`_GTK_APPLICATION_ID`); often set after the window
    // first shows.
    std::optional<std::string> applicationID;
    // A desktop file the window names (`_KDE_NET_WM_DESKTOP_FILE`).
    std::optional<std::string> desktopFile;
    // The instance and class parts of WM_CLASS.
    std::optional<std::string> windowInstance;
    std::optional<std::string> windowClass;
    // Its title (`_NET_WM_NAME`, else `WM_NAME`): how the desktop shows a window no desktop file names.
    std::optional<std::string> title = std::nullopt;
};

// What the process says about itself; each part absent when unknown or unreadable.
struct ProcessFacts {
    // The desktop file it was launched from, as launchers record it in its environment; not one
    // inherited from the process that started it.
    std::optional<std::string> desktopFile;
    // The id of the Flatpak sandbox it runs in.
    std::optional<std::string> flatpakID;
    std::optional<std::string> executableName;
    // It runs this program: its executable is the file this process runs, or, where another user's
    // process hides its executable, its short name is this program's.
    bool runsThisProgram = false;
    // Its command line asks for private browsing (`startedForPrivateBrowsing`).
    bool startedPrivate = false;
};

// "firefox" from "/usr/share/applications/firefox.desktop", "firefox.desktop" or "firefox".
std::string desktopFileID(std::string_view fileOrPath);

// Whether a process with this id runs now.
bool processExists(std::int32_t pid);

// When the process started, in clock ticks since boot; tells a process from a later one that was
// given the same id. Absent when there is no such process.
std::optional<unsigned long long> processStartTime(std::int32_t pid);

// Whether a browser's command line opens private windows only, or a profile that is thrown away:
// `--incognito-mode` and `--private-instance` (GNOME Web), `--incognito` (Chromium and its family),
// `--private-window` and `-private` (Firefox), `--inprivate` (Edge), `--private-browsing` (Falkon);
// GNOME Web's `-i` and `-p`.
bool startedForPrivateBrowsing(const std::vector<std::string>& arguments);

// Whether a program of this file name runs scripts or byte code (python3.11, perl, node, java, sh):
// its processes are whatever program it runs, so the name says nothing of the application.
bool isInterpreter(std::string_view executableName);

// Reads the process's launch environment, sandbox, executable and command line from /proc.
ProcessFacts processFacts(std::int32_t pid);

// The application a window belongs to, whichever of its ids a caller holds. The window's own ids
// come before its process's, since one process may show several applications (an office suite's
// writer and spreadsheet): the GTK application id, the window's desktop file, the window class, the
// window instance, then, for a dialog whose own ids name no installed application, the application
// of the window it belongs to (`owner`, a window of the same process), then the launch desktop file,
// the Flatpak id and the executable's name, unless the executable is an interpreter, whose name says
// nothing of what it runs. The first that `installed` knows (by desktop-file id, StartupWMClass, id in
// any letter case, the last part of a reverse-DNS id or Exec's program), and that is the sandbox's
// own when the process runs in one, gives the desktop-file id and whether it is a browser. When none
// is known the id is the first desktop-file-like id offered (the window's before the process's),
// else the window class, else the executable's name. The name is the desktop's for the window: its
// desktop file's Name where the menus list the file, else the window's title, else the window class,
// else the executable's name (never an interpreter's). Every other id offered is kept in `otherIDs`,
// so a setting that stored one of them still finds the application, except an id that names another
// installed application: a setting for that one leaves this window alone.
RunningApplication resolve(std::int32_t pid, const WindowFacts& window, const ProcessFacts& process,
                           InstalledApplications& installed,
                           const std::optional<RunningApplication>& owner = std::nullopt);

} // namespace vesperline::platform::ApplicationIdentity
