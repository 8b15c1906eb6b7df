/*
 * Turns on a browser's accessibility tree by adding `rendererSwitch` to the Exec lines of its
 * desktop file, written as the user's own file of the same id so that it takes the place of the
 * system's. `launchFile` finds the id's file, preferring the user's, and accepts it only when it
 * starts a Chromium-family program. `state` and `enable` both decide by whether
 * `addingExecArgument` would change the text. `enable` stamps every file it writes with the mark
 * key, which `changes` scans for and `undo` reads to either delete an untouched copy or strip the
 * switch and the mark.
 */
#include "Platform/Linux/DesktopFileAccessibilityLaunch.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Rules/AppCatalog.h"
#include "Support/DurableFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

namespace vesperline::platform {

namespace {

// Marks a desktop file this app changed: "copy <checksum>" for a copy it wrote of the system's file,
// the checksum being of the copy without this line, so that a copy the user changed since is told
// apart; "changed" for the user's own file it changed in place.
constexpr char markKey[] = "X-Vesperline-Accessibility";
// `changes` tells a copy from an in-place change by this prefix alone, so the "changed" mark must
// never begin with it.
constexpr std::string_view copyMark = "copy ";
constexpr char changedMark[] = "changed";

// Absent only when the file cannot be opened; an empty file reads as "", and the whole file is
// read with no size limit.
std::optional<std::string> readText(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file.string()));
    if (!input.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return input.readAll().toStdString();
}

// Hex SHA-256 of the text. `enable` hashes a copy before its mark line is added, and `undo` hashes
// it after the mark line is removed, so the two agree only while the rest of the file is as
// written.
std::string checksum(std::string_view text) {
    return QCryptographicHash::hash(QByteArray(text.data(), qsizetype(text.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Writes `text` to `target` atomically; a new file readable by all, as the system's desktop files
// are, an existing one keeping its mode.
void writeText(const std::filesystem::path& target, const std::string& text, bool newFile) {
    // 0644: read and write for the owner, read for group and others.
    mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
    struct stat existing {};
    // When stat fails, for example because the file is gone, the 0644 default stays; `& 07777`
    // drops the file-type bits and keeps the permission and special bits.
    if (!newFile && ::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    }
    // Only filesystem errors become this app's error; any other exception passes through
    // unchanged.
    try {
        ostrel::DurableFiles::replace(target, text, mode);
    } catch (const std::filesystem::filesystem_error& error) {
        throw BrowserAccessibilityLaunchError("Could not write " + target.string() + ": " + error.what());
    }
}

} // namespace

DesktopFileAccessibilityLaunch::DesktopFileAccessibilityLaunch(InstalledApplications& installed,
                                                               std::filesystem::path userFolder)
    : installed_(installed), userFolder_(std::move(userFolder)) {}

std::filesystem::path DesktopFileAccessibilityLaunch::standardUserFolder() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
           "applications";
}

// Nothing is checked here; `launchFile` and `undo` reject an empty id or one holding '/' before
// building the path.
std::filesystem::path DesktopFileAccessibilityLaunch::userFile(const std::string& desktopFileID) const {
    return userFolder_ / (desktopFileID + ".desktop");
}

std::optional<DesktopFileAccessibilityLaunch::LaunchFile>
DesktopFileAccessibilityLaunch::launchFile(const std::string& applicationID) {
    // A desktop-file id names a file in the folder, never a path.
    if (applicationID.empty() || applicationID.find('/') != std::string::npos) {
        return std::nullopt;
    }
    // Starts with no file, so an id that the installed applications do not know can still resolve
    // through a user file of that exact name.
    LaunchFile launch{applicationID, {}};
    if (const std::optional<InstalledApplication> application = installed_.application(applicationID)) {
        // The installed lookup may match by window class or program name, so the id can change
        // here to the real desktop-file id, and the user file is then looked up under that id.
        launch = {application->id, application->desktopFile};
    }
    // The user's own file counts, also one written since the installed applications were read.
    std::error_code error;
    // An error from exists counts as no user file.
    if (std::filesystem::exists(userFile(launch.id), error)) {
        launch.file = userFile(launch.id);
    }
    if (launch.file.empty()) {
        return std::nullopt;
    }
    // Read without a locale, since only Type, Hidden and Exec matter here; a NoDisplay entry still
    // qualifies.
    const DesktopEntry::Entry entry = DesktopEntry::read(launch.file);
    if (!entry.application || entry.hidden || !entry.executable ||
        !ostrel::AppCatalog::isChromiumFamily(*entry.executable)) {
        return std::nullopt;
    }
    return launch;
}

BrowserAccessibilityLaunch::State DesktopFileAccessibilityLaunch::state(const std::string& applicationID) {
    const std::optional<LaunchFile> launch = launchFile(applicationID);
    // Unknown also when the file was found but cannot be read.
    const std::optional<std::string> text = launch ? readText(launch->file) : std::nullopt;
    if (!text) {
        return State::unknown;
    }
    // Enabled when adding would change nothing: every Exec already has the switch after its
    // program, or no Exec names a program.
    return DesktopEntry::addingExecArgument(*text, rendererSwitch) == *text ? State::enabled
                                                                            : State::available;
}

void DesktopFileAccessibilityLaunch::enable(const std::string& applicationID) {
    const std::optional<LaunchFile> launch = launchFile(applicationID);
    if (!launch) {
        throw BrowserAccessibilityLaunchError("No desktop file of " + applicationID +
                                              " starts a Chromium-based browser");
    }
    const std::optional<std::string> text = readText(launch->file);
    if (!text) {
        throw BrowserAccessibilityLaunchError("Could not read " + launch->file.string());
    }
    std::string changed = DesktopEntry::addingExecArgument(*text, rendererSwitch);
    if (changed == *text) {
        // Nothing is written and no mark is added when the switch is already in place.
        return;
    }
    const std::filesystem::path target = userFile(launch->id);
    // A copy when the file found is the system's; the user's own file is changed in place at the
    // same path.
    const bool copy = launch->file != target;
    if (copy) {
        // The copy hides the system's file: once its program is uninstalled, TryExec keeps it out
        // of the menus instead of leaving an entry that starts nothing.
        const std::optional<std::string> exec = DesktopEntry::mainValue(changed, "Exec");
        const std::optional<std::string> program = exec ? DesktopEntry::execProgramPath(*exec) : std::nullopt;
        if (program && !DesktopEntry::mainValue(changed, "TryExec")) {
            changed = DesktopEntry::addingMainKey(changed, "TryExec", *program);
        }
        // The checksum covers the added TryExec line, so that `undo`, once it has removed only the
        // mark line, hashes the same text.
        changed = DesktopEntry::addingMainKey(changed, markKey, std::string(copyMark) + checksum(changed));
    } else if (!DesktopEntry::mainValue(changed, markKey)) {
        changed = DesktopEntry::addingMainKey(changed, markKey, changedMark);
    }
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(QString::fromStdString(userFolder_.string()))) {
        throw BrowserAccessibilityLaunchError("Could not create " + userFolder_.string());
    }
    // A copy gets 0644; the user's own file keeps its mode.
    writeText(target, changed, copy);
}

std::vector<BrowserAccessibilityLaunch::Change> DesktopFileAccessibilityLaunch::changes() {
    std::vector<Change> found;
    std::error_code error;
    // A missing or unreadable folder yields no changes rather than an error.
    for (const auto& entry : std::filesystem::directory_iterator(userFolder_, error)) {
        if (entry.path().extension() != ".desktop") {
            continue;
        }
        const std::optional<std::string> text = readText(entry.path());
        const std::optional<std::string> mark = text ? DesktopEntry::mainValue(*text, markKey) : std::nullopt;
        if (mark) {
            // The id is the file name without ".desktop"; copy is true only for a mark starting
            // with "copy ".
            found.push_back(
                {entry.path().stem().string(), entry.path().string(), mark->starts_with(copyMark)});
        }
    }
    // Sorted by id, so the order does not depend on how the folder lists its files.
    std::sort(found.begin(), found.end(),
              [](const Change& a, const Change& b) { return a.applicationID < b.applicationID; });
    return found;
}

void DesktopFileAccessibilityLaunch::undo(const std::string& applicationID) {
    // The id names the user file directly, with no installed-application lookup, so it must be the
    // exact desktop-file id.
    if (applicationID.empty() || applicationID.find('/') != std::string::npos) {
        throw BrowserAccessibilityLaunchError("No desktop file is named " + applicationID);
    }
    const std::filesystem::path file = userFile(applicationID);
    const std::optional<std::string> text = readText(file);
    if (!text) {
        throw BrowserAccessibilityLaunchError("Could not read " + file.string());
    }
    const std::optional<std::string> mark = DesktopEntry::mainValue(*text, markKey);
    if (!mark) {
        return; // not changed by this app, or undone already
    }
    const std::string unmarked = DesktopEntry::removingMainKey(*text, markKey);
    // A match means the copy is byte for byte what `enable` wrote, so deleting it brings back the
    // system's file. If the user edited the copy since, for example its Name, the sums differ and
    // the file is kept.
    if (*mark == std::string(copyMark) + checksum(unmarked)) {
        std::error_code error;
        // remove returns false with no error when the file is already gone; that is not treated as
        // a failure.
        if (!std::filesystem::remove(file, error) && error) {
            throw BrowserAccessibilityLaunchError("Could not remove " + file.string() + ": " +
                                                  error.message());
        }
        return;
    }
    // Strips the switch from every Exec and drops the mark; a TryExec line that `enable` added
    // stays, and the file keeps its mode.
    writeText(file, DesktopEntry::removingExecArgument(unmarked, rendererSwitch), false);
}

} // namespace vesperline::platform
