#pragma once

#include "DesktopSession.h"

#include "Support/TemporaryDirectory.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vesperline::desktoptest {

// The built application over a data folder and settings of its own, the tour completed beforehand.
class ApplicationFixture : public ::testing::Test {
  protected:
    ApplicationFixture();

    std::filesystem::path data() const { return folder.path() / "data"; }
    // $XDG_CONFIG_HOME of the application: its settings folder and autostart entries live there.
    std::filesystem::path config() const { return folder.path() / "config"; }
    std::filesystem::path settingsFile() const { return config() / "Vesperline" / "settings.json"; }
    void writeSettings(const QByteArray& json);

    // Started as the login autostart entry starts it, or as a user starts it from the applications.
    void start(QProcess& process, bool loginItem = true,
               const QString& program = QStringLiteral(VESPERLINE_APPLICATION));
    // The id of the visible window of `process` whose title matches `pattern`, once there is one.
    static QString windowOf(const QProcess& process, const QString& pattern, double seconds = 20);
    static QString mainWindowOf(const QProcess& process) { return windowOf(process, " — Vesperline$"); }
    // Keeps moments of the fixture's window until one of them waits in an open segment.
    void recordUntilASegmentIsOpen();
    // The process ended by itself, through its quit, with every segment finished and readable.
    void expectEndedWithEverySegmentFinished(QProcess& app);
    static void terminate(QProcess& process);

    std::int64_t count(const std::string& sql);

    testsupport::TemporaryDirectory folder;
    QProcessEnvironment environment;
};

} // namespace vesperline::desktoptest
