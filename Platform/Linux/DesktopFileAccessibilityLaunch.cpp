#include "Platform/Linux/DesktopFileAccessibilityLaunch.h"

#include "Platform/Linux/DesktopEntry.h"
#include "Rules/AppCatalog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <system_error>

namespace vesperline::platform {

namespace {

std::optional<std::string> readText(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file.string()));
    if (!input.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return input.readAll().toStdString();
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

std::filesystem::path DesktopFileAccessibilityLaunch::userFile(const std::string& desktopFileID) const {
    return userFolder_ / (desktopFileID + ".desktop");
}

std::optional<DesktopFileAccessibilityLaunch::LaunchFile>
DesktopFileAccessibilityLaunch::launchFile(const std::string& applicationID) {
    // A desktop-file id names a file in the folder, never a path.
    if (applicationID.empty() || applicationID.find('/') != std::string::npos) {
        return std::nullopt;
    }
    LaunchFile launch{applicationID, {}};
    if (const std::optional<InstalledApplication> application = installed_.application(applicationID)) {
        launch = {application->id, application->desktopFile};
    }
    // The user's own file counts, also one written since the installed applications were read.
    std::error_code error;
    if (std::filesystem::exists(userFile(launch.id), error)) {
        launch.file = userFile(launch.id);
    }
    if (launch.file.empty()) {
        return std::nullopt;
    }
    const DesktopEntry::Entry entry = DesktopEntry::read(launch.file);
    if (!entry.application || entry.hidden || !entry.executable ||
        !ostrel::AppCatalog::isChromiumFamily(*entry.executable)) {
        return std::nullopt;
    }
    return launch;
}

BrowserAccessibilityLaunch::State DesktopFileAccessibilityLaunch::state(const std::string& applicationID) {
    const std::optional<LaunchFile> launch = launchFile(applicationID);
    const std::optional<std::string> text = launch ? readText(launch->file) : std::nullopt;
    if (!text) {
        return State::unknown;
    }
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
    const std::string changed = DesktopEntry::addingExecArgument(*text, rendererSwitch);
    if (changed == *text) {
        return;
    }
    const std::filesystem::path target = userFile(launch->id);
    if (!QDir().mkpath(QString::fromStdString(userFolder_.string()))) {
        throw BrowserAccessibilityLaunchError("Could not create " + userFolder_.string());
    }
    QSaveFile output(QString::fromStdString(target.string()));
    bool written = output.open(QIODevice::WriteOnly);
    // A new file is readable by all, as the system's desktop files are; the user's own keeps its mode.
    if (written && launch->file != target) {
        written = output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    written = written && output.write(changed.data(), qint64(changed.size())) == qint64(changed.size());
    if (!written || !output.commit()) {
        throw BrowserAccessibilityLaunchError("Could not write " + target.string() + ": " +
                                              output.errorString().toStdString());
    }
}

} // namespace vesperline::platform
