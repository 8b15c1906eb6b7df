#include "ApplicationFixture.h"

#include "Platform/Linux/FFmpegVideoFiles.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace vesperline::desktoptest {

using ostrel::MemoryStore;

ApplicationFixture::ApplicationFixture() {
    QDir().mkpath(QString::fromStdString(settingsFile().parent_path().string()));
    writeSettings(R"({"onboardingCompleted": true})");
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTREL_DATA_DIR", QString::fromStdString(data().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
    // The test program itself may run offscreen; the application runs on the session's display.
    environment.remove("QT_QPA_PLATFORM");
}

void ApplicationFixture::writeSettings(const QByteArray& json) {
    QFile settings(QString::fromStdString(settingsFile().string()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(json);
}

void ApplicationFixture::start(QProcess& process, bool loginItem, const QString& program) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, loginItem ? QStringList{"--login-item"} : QStringList{});
    ASSERT_TRUE(process.waitForStarted(10000));
}

QString ApplicationFixture::windowOf(const QProcess& process, const QString& pattern, double seconds) {
    QString found;
    waitUntil(
        [&] {
            found = runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                        QString::number(process.processId()), "--name", pattern})
                        .section('\n', 0, 0)
                        .trimmed();
            return !found.isEmpty();
        },
        seconds);
    return found;
}

void ApplicationFixture::recordUntilASegmentIsOpen() {
    ASSERT_TRUE(waitUntil(
        [&] {
            runTool("xdotool", {"search", "--name", "^Fixture Notes$", "windowactivate", "--sync"});
            return count("SELECT COUNT(*) FROM segments WHERE closed = 0") >= 1 &&
                   count("SELECT COUNT(*) FROM frames WHERE segment_id IS NOT NULL") >= 1;
        },
        40))
        << "a moment of the fixture is kept in an open segment";
}

void ApplicationFixture::expectEndedWithEverySegmentFinished(QProcess& app) {
    ASSERT_TRUE(app.waitForFinished(30000)) << "the application goes on running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    MemoryStore store(ostrel::OstrelPaths::databaseURL(data()), true);
    EXPECT_TRUE(store.openSegments().empty()) << "the open segment was finished before the end";
    const auto pictures = store.db().query(
        "SELECT s.path, f.segment_index FROM frames f JOIN segments s ON s.id = f.segment_id", {}, false,
        [](const ostrel::SQLRow& row) { return std::pair(row.text(0).value_or(""), row.int64(1)); });
    ASSERT_FALSE(pictures.empty());
    platform::FFmpegVideoFiles files;
    for (const auto& [path, index] : pictures) {
        auto reader = files.openReader(ostrel::OstrelPaths::frameFileURL(data(), path));
        ASSERT_TRUE(reader) << path;
        EXPECT_TRUE(reader->decodeFrame(index)) << path << " " << index;
    }
}

void ApplicationFixture::terminate(QProcess& process) {
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
}

std::int64_t ApplicationFixture::count(const std::string& sql) {
    try {
        MemoryStore store(ostrel::OstrelPaths::databaseURL(data()), true);
        return store.db().scalarInt(sql).value_or(0);
    } catch (const std::exception&) {
        return 0; // not there yet
    }
}

} // namespace vesperline::desktoptest
