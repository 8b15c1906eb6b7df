// The built application in the desktop session: it records the fixture's window, ends on SIGTERM,
// on Ctrl+Q and (the session has no tray) when its main window is closed, each time through the same
// drain as a quit (the segment finished, the moments stored), keeps to one instance per data folder,
// survives being started again while it quits, opens its memory behind the app lock on an account
// that has no password to type, and follows an XEmbed tray (trayer) that comes after it and goes.
#include "ApplicationFixture.h"

#include "Platform/Linux/AccountPassword.h"
#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowProcess.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"
#include "Support/FileMode.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace vesperline::desktoptest {
namespace {

using ostrel::MemoryStore;

// Each test starts the application as a user or the login autostart entry does.
class ApplicationTest : public ApplicationFixture {};

TEST_F(ApplicationTest, RecordsTheFixtureAndEndsOnSigtermWithEverySegmentFinished) {
    REQUIRE_DESKTOP_SESSION();
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    runTool("xdotool", {"search", "--name", "^Fixture Notes$", "windowactivate", "--sync"});

    QProcess app;
    start(app);
    // A still window gives one moment; another one in front gives the next. On a busy machine the
    // first window may be passed by before its moment is kept, so the two take turns until both were.
    const QStringList windows = {"Fixture Notes", "Fixture Logbook"};
    const auto keptBoth = [&] {
        return count("SELECT COUNT(*) FROM frames WHERE window_title = 'Fixture Notes'") >= 1 &&
               count("SELECT COUNT(*) FROM frames WHERE window_title = 'Fixture Logbook'") >= 1;
    };
    for (int round = 0; !keptBoth() && round < 20; ++round) {
        runTool("xdotool", {"search", "--name", "^" + windows[round % 2] + "$", "windowactivate", "--sync"});
        waitUntil([&] { return false; }, 2);
    }
    ASSERT_GE(count("SELECT COUNT(*) FROM frames"), 2) << "the application keeps moments of the fixture";

    // Without a tray the main window opens at launch, login start or not. With another window in
    // front, a second launch asks the running one to show itself and ends at once.
    const QString pid = QString::number(app.processId());
    ASSERT_TRUE(waitUntil(
        [&] {
            return !runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid", pid}).isEmpty();
        },
        15))
        << "no tray: the main window is the way in";
    runTool("xdotool", {"search", "--name", "^Fixture Notes$", "windowactivate", "--sync"});
    const auto appInFront = [&] {
        return runTool("xdotool", {"getactivewindow", "getwindowpid"}).trimmed() == pid;
    };
    ASSERT_FALSE(appInFront());
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(waitUntil(appInFront, 15)) << "the running one brings its main window forward";

    terminate(app); // SIGTERM ends it through its quit
    expectEndedWithEverySegmentFinished(app);

    MemoryStore store(ostrel::OstrelPaths::databaseURL(data()), true);
    EXPECT_GE(store.db().scalarInt("SELECT COUNT(*) FROM frames").value_or(0), 2);
    EXPECT_GE(
        store.db().scalarInt("SELECT COUNT(*) FROM frames WHERE window_title = 'Fixture Notes'").value_or(0),
        1);
    EXPECT_GE(store.db().scalarInt("SELECT COUNT(*) FROM activity").value_or(0), 1)
        << "the activity span was ended and kept";

    // Every file of the memory, and the settings it saved at its end, are the user's alone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(testsupport::fileMode(entry.path()), 0600) << entry.path();
        }
    }
    EXPECT_EQ(testsupport::fileMode(folder.path() / "config" / "Vesperline" / "settings.json"), 0600);
}

TEST_F(ApplicationTest, CtrlQInTheMainWindowEndsItWithItsOpenSegmentFinished) {
    REQUIRE_DESKTOP_SESSION();
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    QProcess app;
    start(app, false);
    const QString mainWindow = mainWindowOf(app);
    ASSERT_FALSE(mainWindow.isEmpty()) << "no tray: the main window opens";
    recordUntilASegmentIsOpen();

    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
    expectEndedWithEverySegmentFinished(app);
}

TEST_F(ApplicationTest, WithoutATrayClosingTheMainWindowEndsTheAppAndTheSettingsTitleIsItsOwn) {
    REQUIRE_DESKTOP_SESSION();
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    QProcess app;
    start(app);
    const QString mainWindow = mainWindowOf(app);
    ASSERT_FALSE(mainWindow.isEmpty()) << "no tray: the main window opens, login start or not";
    recordUntilASegmentIsOpen();

    // Ctrl+, opens the settings, titled as they are and nothing appended.
    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+comma"});
    EXPECT_FALSE(windowOf(app, "^Vesperline Settings$").isEmpty());
    EXPECT_EQ(app.state(), QProcess::Running);

    // Closed through the window manager (openbox's Alt+F4), as a user closes it; the settings window
    // still open does not keep it running.
    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    expectEndedWithEverySegmentFinished(app);
}

// The session's screen as one monitor of `width` pixels at the left, for the life of the object.
class NarrowMonitor {
  public:
    explicit NarrowMonitor(int width) {
        runTool("xrandr", {"--setmonitor", "*narrow", QString("%1/264x1080/285+0+0").arg(width), "screen"});
    }
    ~NarrowMonitor() { runTool("xrandr", {"--delmonitor", "narrow"}); }
    NarrowMonitor(const NarrowMonitor&) = delete;
    NarrowMonitor& operator=(const NarrowMonitor&) = delete;
};

// Where a window lies on the screen: x, y, width and height.
QRect geometryOf(const QString& window) {
    QRect rect;
    for (const QString& line : runTool("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
        const QString value = line.section('=', 1);
        if (line.startsWith("X=")) {
            rect.moveLeft(value.toInt());
        } else if (line.startsWith("Y=")) {
            rect.moveTop(value.toInt());
        } else if (line.startsWith("WIDTH=")) {
            rect.setWidth(value.toInt());
        } else if (line.startsWith("HEIGHT=")) {
            rect.setHeight(value.toInt());
        }
    }
    return rect;
}

TEST_F(ApplicationTest, TheMainWindowComesBackWhereItWasAndInsideAMonitorNarrowerThanIt) {
    REQUIRE_DESKTOP_SESSION();
    QRect moved;
    {
        QProcess app;
        start(app, false);
        const QString window = mainWindowOf(app);
        ASSERT_FALSE(window.isEmpty());
        const QRect opened = geometryOf(window);
        runTool("xdotool", {"windowmove", "--sync", window, "600", "120"});
        ASSERT_TRUE(waitUntil([&] { return geometryOf(window).topLeft() != opened.topLeft(); }, 10));
        moved = geometryOf(window);
        runTool("xdotool", {"windowactivate", "--sync", window});
        runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
        ASSERT_TRUE(app.waitForFinished(30000));
    }
    ASSERT_GT(moved.right(), 1000) << "kept partly right of where the narrow monitor ends";
    {
        QProcess app;
        start(app, false);
        const QString window = mainWindowOf(app);
        ASSERT_FALSE(window.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return geometryOf(window) == moved; }, 10))
            << "where it was closed: " << geometryOf(window).x() << "," << geometryOf(window).y() << " for "
            << moved.x() << "," << moved.y();
        terminate(app);
        ASSERT_TRUE(app.waitForFinished(30000));
    }
    // On a monitor narrower than the window (1200 wide) and than where it was kept, it opens whole on
    // that monitor.
    const NarrowMonitor narrow(1000);
    QProcess app;
    start(app, false);
    const QString window = mainWindowOf(app);
    ASSERT_FALSE(window.isEmpty());
    // It is fitted once more when the window manager has framed it, which may come after it maps.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QRect placed = geometryOf(window);
            return placed.left() >= 0 && placed.right() <= 999;
        },
        10))
        << "from " << geometryOf(window).left() << " to " << geometryOf(window).right();
    terminate(app);
    ASSERT_TRUE(app.waitForFinished(30000));
}

TEST_F(ApplicationTest, BehindTheAppLockAnAccountWithoutAPasswordToTypeIsNotShutOut) {
    REQUIRE_DESKTOP_SESSION();
    writeSettings(R"({"onboardingCompleted": true, "appLockEnabled": true})");
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    using State = platform::AccountPassword::State;
    const State account = platform::AccountPassword::of(user->pw_name);
    QProcess app;
    start(app, false);
    if (account == State::locked || account == State::empty) {
        EXPECT_FALSE(mainWindowOf(app).isEmpty()) << "nothing can be typed: the memory opens";
        EXPECT_TRUE(windowOf(app, "^Vesperline$", 1).isEmpty()) << "no password is asked for";
    } else {
        EXPECT_FALSE(windowOf(app, "^Vesperline$").isEmpty()) << "a password can be typed: it is asked for";
        EXPECT_TRUE(windowOf(app, " — Vesperline$", 1).isEmpty());
    }
    terminate(app);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ApplicationTest, WithoutATrayACancelledUnlockAtLaunchLeavesTheMainWindowLockedAndRecordingOnShow) {
    REQUIRE_DESKTOP_SESSION();
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    using State = platform::AccountPassword::State;
    if (const State account = platform::AccountPassword::of(user->pw_name);
        account == State::locked || account == State::empty) {
        GTEST_SKIP() << "this account has no password to type, so the memory opens without asking";
    }
    writeSettings(R"({"onboardingCompleted": true, "appLockEnabled": true})");
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    QProcess app;
    start(app, false);
    const QString prompt = windowOf(app, "^Vesperline$");
    ASSERT_FALSE(prompt.isEmpty()) << "the password is asked for";
    runTool("xdotool", {"windowactivate", "--sync", prompt});
    runTool("xdotool", {"key", "--clearmodifiers", "Escape"});

    const QString locked = windowOf(app, "^Locked — Vesperline$");
    ASSERT_FALSE(locked.isEmpty()) << "nothing else on screen would show that it records";
    EXPECT_TRUE(windowOf(app, "^Vesperline$", 1).isEmpty()) << "the prompt went";
    const std::int64_t before = count("SELECT COUNT(*) FROM frames");
    EXPECT_TRUE(waitUntil(
        [&] {
            runTool("xdotool", {"search", "--name", "^Fixture Notes$", "windowactivate", "--sync"});
            return count("SELECT COUNT(*) FROM frames") > before;
        },
        40))
        << "it records on, in sight";
    EXPECT_FALSE(windowOf(app, "^Locked — Vesperline$", 1).isEmpty()) << "still on screen";

    // Closing it, as a user who wants it gone, ends the app.
    runTool("xdotool", {"windowactivate", "--sync", locked});
    runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ApplicationTest, ALaunchWhileTheOldOneQuitsTakesOverOnceItHasEnded) {
    REQUIRE_DESKTOP_SESSION();
    QProcess old;
    start(old);
    ASSERT_TRUE(waitUntil([&] { return count("SELECT COUNT(*) FROM sqlite_master") > 0; }, 20));
    QProcess relaunch;
    terminate(old);
    start(relaunch);
    ASSERT_TRUE(old.waitForFinished(30000));
    EXPECT_EQ(old.exitCode(), 0);
    // The new one did not hand itself to the quitting one: it runs on.
    EXPECT_FALSE(relaunch.waitForFinished(3000));
    EXPECT_EQ(relaunch.state(), QProcess::Running);
    terminate(relaunch);
    ASSERT_TRUE(relaunch.waitForFinished(30000));
    EXPECT_EQ(relaunch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(relaunch.exitCode(), 0);
}

// A second instance of another session, over the same memory, tells in a notice that it cannot start.
// Another process of this program: the running one keeps no moment of it, while it is in front or
// beside the window in front.
TEST_F(ApplicationTest, ASecondInstancesNoticeThatItCannotStartIsNeverKept) {
    REQUIRE_DESKTOP_SESSION();
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    QProcess app;
    start(app);
    const auto fixtureMoments = [&] {
        return count("SELECT COUNT(*) FROM frames WHERE window_title LIKE 'Fixture %'");
    };
    const auto keepAFixtureMoment = [&] {
        const std::int64_t before = fixtureMoments();
        const QStringList windows = {"Fixture Notes", "Fixture Logbook"};
        for (int round = 0; fixtureMoments() == before && round < 20; ++round) {
            runTool("xdotool",
                    {"search", "--name", "^" + windows[round % 2] + "$", "windowactivate", "--sync"});
            waitUntil([&] { return fixtureMoments() > before; }, 2);
        }
        return fixtureMoments() > before;
    };
    ASSERT_TRUE(keepAFixtureMoment());

    testsupport::TemporaryDirectory runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    QProcessEnvironment otherSession = environment;
    otherSession.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    QProcess second;
    second.setProcessEnvironment(otherSession);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(VESPERLINE_APPLICATION), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    const QString notice = windowOf(second, "^Vesperline$", 40);
    ASSERT_FALSE(notice.isEmpty()) << "the second instance tells why it cannot start";
    runTool("xdotool", {"windowactivate", "--sync", notice});
    // Moments of the fixture are kept again, each after the notice was in front.
    ASSERT_TRUE(keepAFixtureMoment());
    runTool("xdotool", {"windowactivate", "--sync", notice});
    ASSERT_TRUE(keepAFixtureMoment());
    EXPECT_EQ(count("SELECT COUNT(*) FROM frames WHERE window_title = 'Vesperline'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id "
                    "WHERE t.body LIKE '%cannot start%'"),
              0)
        << "nothing of the notice is read beside the window in front";

    second.kill();
    ASSERT_TRUE(second.waitForFinished(10000));
    terminate(app);
    ASSERT_TRUE(app.waitForFinished(30000));
}

TEST_F(ApplicationTest, ALaunchAfterACrashTakesOverTheLeftLockAndSocket) {
    REQUIRE_DESKTOP_SESSION();
    QProcess crashed;
    start(crashed);
    ASSERT_TRUE(waitUntil([&] { return count("SELECT COUNT(*) FROM sqlite_master") > 0; }, 20));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(10000));
    QProcess next;
    start(next);
    EXPECT_FALSE(next.waitForFinished(3000)) << "it runs rather than asking a dead one to show itself";
    terminate(next);
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(ApplicationTest, SigtermWhileTheStartAsksAboutADamagedMemoryEndsItAndLeavesTheMemoryAsItWas) {
    REQUIRE_DESKTOP_SESSION();
    // A file that is no database where the memory should be: the start waits in the alert that asks whether
    // to set it aside, a dialog with a loop of its own, before the application's loop runs.
    const std::filesystem::path database = ostrel::OstrelPaths::databaseURL(data());
    std::filesystem::create_directories(database.parent_path());
    const QByteArray damaged(8192, 'x');
    {
        QFile file(QString::fromStdString(database.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    QProcess app;
    start(app, false);
    ASSERT_FALSE(windowOf(app, "^Vesperline could not open its database$").isEmpty()) << "the alert asks";
    terminate(app);
    ASSERT_TRUE(app.waitForFinished(30000)) << "SIGTERM ends it while the alert is open";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // Nobody chose: nothing was set aside or started anew.
    QFile file(QString::fromStdString(database.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(ApplicationTest, TheDesktopsAccessibilitySwitchLeftOnByAKilledRunIsTurnedBackOffAtTheNextStart) {
    REQUIRE_DESKTOP_SESSION();
    // The other desktop tests expect the session's accessibility on, whatever happens here.
    struct SwitchedBackOn {
        ~SwitchedBackOn() { setAccessibilitySwitch(true); }
    } switchedBackOn;
    // As on a desktop without assistive programs. The desktop keeps the switch in its settings, so
    // what a run leaves on stays on for every later session of the user.
    ASSERT_TRUE(setAccessibilitySwitch(false));
    QProcess killed;
    start(killed);
    const bool switchedOn = waitUntil([] { return accessibilitySwitch(); }, 30);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_TRUE(switchedOn) << "the recording app switches accessibility on";
    EXPECT_TRUE(accessibilitySwitch()) << "a killed run cannot turn it off itself";

    // The next start, before the tour is done (so nothing records and nothing needs the switch).
    writeSettings(R"({"onboardingCompleted": false})");
    QProcess next;
    start(next, false);
    EXPECT_TRUE(waitUntil([] { return !accessibilitySwitch(); }, 30)) << "turned back off at the next start";
    terminate(next);
    ASSERT_TRUE(next.waitForFinished(30000));

    // A run that records holds it on again, and its quit turns it off.
    writeSettings(R"({"onboardingCompleted": true})");
    QProcess recording;
    start(recording);
    EXPECT_TRUE(waitUntil([] { return accessibilitySwitch(); }, 30));
    terminate(recording);
    ASSERT_TRUE(recording.waitForFinished(30000));
    EXPECT_FALSE(accessibilitySwitch()) << "turned off at quit";
}

TEST_F(ApplicationTest, ASettingsFileNestedTooDeeplyIsSetAsideAndTheAppRunsOnItsDefaults) {
    REQUIRE_DESKTOP_SESSION();
    // The tour completed, with a value 60,000 levels deep beside it: once the app would read it and
    // then overflow its stack writing it back when the main window closed.
    const QString folderPath = QString::fromStdString((folder.path() / "config" / "Vesperline").string());
    const QByteArray damaged = "{\"onboardingCompleted\": true, \"deep\": " + QByteArray(60'000, '[') +
                               QByteArray(60'000, ']') + "}";
    {
        QFile settings(folderPath + "/settings.json");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(damaged);
    }
    for (int run = 0; run < 2; ++run) {
        QProcess app;
        start(app);
        ASSERT_TRUE(waitUntil([&] { return count("SELECT COUNT(*) FROM sqlite_master") > 0; }, 20)) << run;
        EXPECT_FALSE(app.waitForFinished(2000)) << "it runs: " << run;
        terminate(app);
        ASSERT_TRUE(app.waitForFinished(30000)) << run;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << run;
        EXPECT_EQ(app.exitCode(), 0) << run;
    }
    // Set aside once, as it was; what the app keeps now is a file it can read again.
    const QStringList setAside = QDir(folderPath).entryList({"settings-damaged-*.json"}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1);
    QFile kept(folderPath + "/" + setAside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    QFile current(folderPath + "/settings.json");
    EXPECT_TRUE(!current.exists() || current.size() < 4096) << current.size();
}

// An XEmbed tray (trayer) on the session's screen, for one test; the session has none of its own.
class Tray {
  public:
    Tray() {
        if (x11_) {
            selection_ = platform::internAtom(x11_->connection(), "_NET_SYSTEM_TRAY_S0");
        }
    }
    ~Tray() { stop(); }
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Whether a tray owns the screen's tray selection.
    bool owned() const {
        const auto reply = platform::x11Reply(xcb_get_selection_owner_reply(
            x11_->connection(), xcb_get_selection_owner(x11_->connection(), selection_), nullptr));
        return reply && reply->owner != XCB_NONE;
    }
    // Starts the tray and waits until it owns the selection.
    bool start() {
        process_.start("trayer", {"--SetDockType", "true", "--expand", "false", "--widthtype", "request"});
        return process_.waitForStarted(10000) && waitUntil([&] { return owned(); }, 20);
    }
    // Ends the tray, as a panel that restarts or is switched off, and waits until the selection is free.
    bool stop() {
        if (process_.state() == QProcess::NotRunning) {
            return true;
        }
        process_.kill();
        process_.waitForFinished(10000);
        return waitUntil([&] { return !owned(); }, 10);
    }
    // Whether a window of `pid` is docked in the tray: XEmbed puts the icon's window into one of the
    // tray's own.
    bool holdsIconOf(qint64 pid) const {
        std::vector<xcb_window_t> windows;
        std::vector<xcb_window_t> parents;
        std::vector<xcb_window_t> level{x11_->root()};
        while (!level.empty()) {
            std::vector<xcb_window_t> next;
            for (xcb_window_t parent : level) {
                const auto tree = platform::x11Reply(xcb_query_tree_reply(
                    x11_->connection(), xcb_query_tree(x11_->connection(), parent), nullptr));
                if (!tree) {
                    continue;
                }
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                    windows.push_back(children[i]);
                    parents.push_back(parent);
                    next.push_back(children[i]);
                }
            }
            level = std::move(next);
        }
        const auto owners = platform::windowProcesses(*x11_, windows);
        std::map<xcb_window_t, std::optional<std::int32_t>> ownerOf;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            ownerOf[windows[i]] = owners[i];
        }
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (owners[i] == pid && ownerOf[parents[i]] == process_.processId()) {
                return true;
            }
        }
        return false;
    }

  private:
    std::shared_ptr<platform::X11Connection> x11_ = platform::X11Connection::open();
    xcb_atom_t selection_ = XCB_NONE;
    QProcess process_;
};

#define REQUIRE_NO_TRAY_YET(tray)                                                                            \
    REQUIRE_DESKTOP_SESSION();                                                                               \
    if ((tray).owned()) {                                                                                    \
        GTEST_SKIP() << "starts a tray of its own: run it in a session without one";                         \
    }

TEST_F(ApplicationTest, ALoginStartWithATrayShowsTheIconAndClosingTheMainWindowKeepsItRecording) {
    Tray tray;
    REQUIRE_NO_TRAY_YET(tray);
    ASSERT_TRUE(tray.start());
    QProcess app;
    start(app);
    EXPECT_TRUE(waitUntil([&] { return tray.holdsIconOf(app.processId()); }, 20))
        << "the icon is in the tray";

    // Opened again (a second launch), then closed: it lives on in the tray.
    QProcess second;
    start(second, false);
    ASSERT_TRUE(second.waitForFinished(20000));
    const QString mainWindow = mainWindowOf(app);
    ASSERT_FALSE(mainWindow.isEmpty());
    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(waitUntil([&] { return windowOf(app, " — Vesperline$", 0).isEmpty(); }, 10));
    QProcess third;
    start(third, false);
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_FALSE(mainWindowOf(app).isEmpty()) << "the closed window only hid: the app still answers";
    EXPECT_EQ(app.state(), QProcess::Running);
    terminate(app);
    EXPECT_TRUE(app.waitForFinished(30000));
}

TEST_F(ApplicationTest, ATrayArrivingAfterALoginStartTakesTheIconAndClosingTheMainWindowThenHidesIt) {
    Tray tray;
    REQUIRE_NO_TRAY_YET(tray);
    QProcess app;
    start(app);
    const QString mainWindow = mainWindowOf(app);
    ASSERT_FALSE(mainWindow.isEmpty()) << "no tray yet: the main window opens at a login start";

    // The panel claims its tray a little later.
    ASSERT_TRUE(tray.start());
    EXPECT_TRUE(waitUntil([&] { return tray.holdsIconOf(app.processId()); }, 20)) << "the icon comes";
    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(waitUntil([&] { return windowOf(app, " — Vesperline$", 0).isEmpty(); }, 10));
    QProcess second;
    start(second, false);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(mainWindowOf(app).isEmpty()) << "closed into the tray, the app still answers";
    terminate(app);
    EXPECT_TRUE(app.waitForFinished(30000));
}

TEST_F(ApplicationTest, AfterTheTrayWentClosingTheMainWindowEndsTheApp) {
    Tray tray;
    REQUIRE_NO_TRAY_YET(tray);
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(tray.start());
    QProcess app;
    start(app, false);
    const QString mainWindow = mainWindowOf(app);
    ASSERT_FALSE(mainWindow.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return tray.holdsIconOf(app.processId()); }, 20));
    recordUntilASegmentIsOpen();

    ASSERT_TRUE(tray.stop()) << "the panel goes away";
    runTool("xdotool", {"windowactivate", "--sync", mainWindow});
    runTool("xdotool", {"key", "--clearmodifiers", "alt+F4"});
    expectEndedWithEverySegmentFinished(app);
}

TEST(ApplicationDesktopFileTest, StartsTheBuiltProgramAndNamesTheIconTheAutostartEntryNamesToo) {
    const std::filesystem::path program = VESPERLINE_APPLICATION;
    const std::filesystem::path file = program.parent_path() / "org.vesperline.Vesperline.desktop";
    const platform::DesktopEntry::Entry entry = platform::DesktopEntry::read(file);
    EXPECT_TRUE(entry.application);
    EXPECT_EQ(entry.name, "Vesperline");
    EXPECT_EQ(entry.icon, "org.vesperline.Vesperline");
    QFile text(QString::fromStdString(file.string()));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains(("\nExec=\"" + program.string() + "\"\n").c_str()));
}

// Installed as a package installs it, into a staging folder: the program finds its back-ends in its
// own library folder (pictures and text are kept), and the assistants' server its settings name
// answers the official SDK client with what it kept.
TEST_F(ApplicationTest, InstalledIntoAStagingFolderItKeepsMomentsWholeAndItsAssistantsServerAnswers) {
    REQUIRE_DESKTOP_SESSION();
    const std::filesystem::path stage = folder.path() / "stage";
    QProcess install;
    QProcessEnvironment installEnvironment = QProcessEnvironment::systemEnvironment();
    installEnvironment.insert("DESTDIR", QString::fromStdString(stage.string()));
    install.setProcessEnvironment(installEnvironment);
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(CMAKE_COMMAND, {"--install", VESPERLINE_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0);
    const std::filesystem::path prefix = stage / "usr";
    const std::filesystem::path program = prefix / "bin/vesperline";
    const std::filesystem::path server = prefix / "bin/vesperline-mcp";
    for (const std::filesystem::path& file :
         {program, server, prefix / VESPERLINE_INSTALL_LIBDIR / "vesperline/vesperline-backends.so",
          prefix / "share/applications/org.vesperline.Vesperline.desktop",
          prefix / "share/icons/hicolor/scalable/apps/org.vesperline.Vesperline.svg"}) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    EXPECT_FALSE(std::filesystem::exists(prefix / "bin/vesperline-backends.so"))
        << "no library among programs";
    EXPECT_EQ(platform::DesktopEntry::read(prefix / "share/applications/org.vesperline.Vesperline.desktop")
                  .executable,
              "vesperline");
    QFile entry(
        QString::fromStdString((prefix / "share/applications/org.vesperline.Vesperline.desktop").string()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=\"/usr/bin/vesperline\"\n"))
        << "the menu entry names the program under the prefix the install was run with";

    writeSettings(R"({"onboardingCompleted": true, "mcpEnabled": true})");
    FixtureApp fixture;
    ASSERT_TRUE(fixture.started());
    QProcess app;
    start(app, true, QString::fromStdString(program.string()));
    const std::string keptWhole = "SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id "
                                  "WHERE f.segment_id IS NOT NULL AND f.window_title = 'Fixture Notes' AND "
                                  "t.body LIKE '%harbour%'";
    EXPECT_TRUE(waitUntil(
        [&] {
            runTool("xdotool", {"search", "--name", "^Fixture Notes$", "windowactivate", "--sync"});
            return count(keptWhole) >= 1 && count("SELECT COUNT(*) FROM meta WHERE key = 'mcp_enabled' AND "
                                                  "value = '1'") == 1;
        },
        60))
        << "a moment of the fixture with its picture and text";
    terminate(app);
    expectEndedWithEverySegmentFinished(app);

    if (std::system("command -v node >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "node is missing, so the MCP SDK client cannot be run";
    }
    const std::filesystem::path sdk = VESPERLINE_MCP_SDK_DIR;
    ASSERT_TRUE(std::filesystem::exists(sdk / "node_modules/@modelcontextprotocol/sdk/package.json"))
        << "the MCP SDK is not installed in " << sdk << ": run scripts/install-mcp-sdk";
    const std::filesystem::path nothingKept = folder.path() / "empty";
    std::filesystem::create_directories(nothingKept);
    const QString output = runTool(
        "timeout", {"60", "node", QString::fromStdString((sdk / "sdk-client.mjs").string()),
                    QString::fromStdString(server.string()), QString::fromStdString(nothingKept.string()),
                    QString::fromStdString(data().string()), "harbour"});
    const nlohmann::json seen = nlohmann::json::parse(output.toStdString(), nullptr, false);
    ASSERT_TRUE(seen.is_object()) << output.toStdString();
    EXPECT_EQ(seen["on"]["server"]["name"], "vesperline");
    EXPECT_EQ(seen["on"]["result"]["isError"], false);
    const std::string found = seen["on"]["result"]["content"][0]["text"].get<std::string>();
    EXPECT_NE(found.find("Fixture Notes"), std::string::npos) << found;
}

TEST_F(ApplicationTest, WithoutADisplayItSaysSoInOneLineAndFails) {
    REQUIRE_DESKTOP_SESSION();
    QProcess app;
    environment.remove("DISPLAY");
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(VESPERLINE_APPLICATION), {});
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_NE(app.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(app.readAllStandardError()).trimmed(),
              "Vesperline needs an X11 display, and DISPLAY is not set.");
}

} // namespace
} // namespace vesperline::desktoptest
