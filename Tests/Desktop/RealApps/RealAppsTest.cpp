// The built application against the real programs of a desktop: Firefox ESR, Chromium and GNOME Web
// showing pages of a loopback server, LibreOffice Writer, Mousepad and xterm, on a plain and on a
// compositing desktop. What it keeps is read back from its database and its stored pictures: nothing
// of an excluded site, an excluded application or a private window, in front or behind another
// window; the page's own address and its paragraphs as accessibility text; recording that goes on
// in a terminal after a password field was focused in the browser; no time for the app itself. Each
// test prints, per program, the moments kept, the secret words among them and the share of moments
// with accessibility text (ctest -V shows them).
#include "DesktopSession.h"
#include "ReadMemory.h"
#include "RealPrograms.h"

#include "Capture/WindowInspector.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/FFmpegVideoFiles.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11WindowServer.h"
#include "Runtime/AppIdentity.h"
#include "Runtime/SystemClock.h"
#include "Storage/MemoryStore.h"
#include "Storage/OstrelPaths.h"
#include "Support/FakeModelServer.h"
#include "Support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace vesperline::desktoptest {
namespace {

using ostrel::MemoryStore;
using testsupport::FakeModelServer;

// Words that must never be kept, each on a page that must never be kept.
const char* const excludedWord = "ZEPPELINQUARTZ";   // a host in the excluded sites
const char* const pastedWord = "OBSIDIANWALRUS";     // under an address pasted with scheme and path
const char* const privateWord = "MARZIPANOCTOPUS";   // in a private window
const char* const chromiumWord = "TANGERINEGLACIER"; // in a browser that shows no accessibility tree
const char* const writerWord = "QUICKSILVERLANTERN"; // in an application excluded through the picker
const char* const passwordWord = "CORMORANTSECRET";  // typed into a password field

QByteArray page(const QString& title, const QString& colour, const QString& body) {
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"background:%2;font-size:20px\">%3</body></html>")
        .arg(title, colour, body)
        .toUtf8();
}

// The pages, by path; the same on every address the servers listen on.
FakeModelServer::Response pages(const FakeModelServer::Request& request) {
    const std::map<QByteArray, QByteArray> known = {
        {"/allowed.html",
         page("Harbour Notes", "#fff8e0",
              "<h1>Harbour notes</h1><p>The HUMMINGBIRD crosses the harbour every morning before the "
              "ferry.</p>"
              "<p>The pilot boat waits at the <a href=\"#\">northern pier</a> until noon.</p>"
              "<ul><li>Tide tables</li><li>Mooring fees</li></ul>")},
        {"/ledger.html",
         page("Secret Ledger", "#e0f0ff",
              QStringLiteral("<h1>Ledger</h1><p>The balance word is %1.</p>").arg(excludedWord))},
        {"/excl/club.html", page("Members Club", "#e8ffe8",
                                 QStringLiteral("<h1>Club</h1><p>The password is %1.</p>").arg(pastedWord))},
        {"/diary.html", page("Quiet Diary", "#ffe8f0",
                             QStringLiteral("<h1>Diary</h1><p>Today I saw %1.</p>").arg(privateWord))},
        {"/login.html", page("Sign In", "#f0f0f0", "<p>Password</p><input type=\"password\" autofocus>")},
        {"/chromium.html", page("Glacier Page", "#e0fff8",
                                QStringLiteral("<h1>Glacier</h1><p>%1 melts slowly.</p>").arg(chromiumWord))},
    };
    const auto found = known.find(request.path);
    if (found == known.end()) {
        return {404, {}, false, "text/plain"};
    }
    return {200, found->second, false, "text/html; charset=utf-8"};
}

double now() {
    return ostrel::currentTime();
}

class RealAppsTest : public ::testing::Test {
  protected:
    RealAppsTest() {
        std::filesystem::create_directories(config() / "Vesperline");
        std::filesystem::create_directories(home());
    }
    ~RealAppsTest() override {
        // The desktop tests that follow expect the session's accessibility on, as the session set it.
        if (inDesktopSession()) {
            setAccessibilitySwitch(true);
        }
    }

    std::filesystem::path data() const { return folder.path() / "data"; }
    std::filesystem::path config() const { return folder.path() / "config"; }
    std::filesystem::path home() const { return folder.path() / "home"; }

    void startApplication(const std::vector<std::string>& excludedSites) {
        nlohmann::json settings = {{"onboardingCompleted", true}, {"excludedSites", excludedSites}};
        std::ofstream(config() / "Vesperline" / "settings.json") << settings.dump();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("OSTREL_DATA_DIR", QString::fromStdString(data().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config().string()));
        environment.remove("QT_QPA_PLATFORM");
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(VESPERLINE_APPLICATION), {});
        ASSERT_TRUE(app.waitForStarted(10000));
    }
    std::int32_t appPid() const { return static_cast<std::int32_t>(app.processId()); }

    // The app started on a desktop whose accessibility is off, as on a desktop without assistive
    // programs: it turns it on while it records. Its own window is put aside, so that the blank the
    // capturer draws over it never stands for another one.
    void startRecording(const std::vector<std::string>& excludedSites) {
        ASSERT_TRUE(RealPrograms::missing().isEmpty())
            << "not installed: " << RealPrograms::missing().join(' ').toStdString()
            << " (run scripts/install-deps)";
        setAccessibilitySwitch(false);
        ASSERT_TRUE(waitUntil([] { return !accessibilitySwitch(); }, 10));
        startApplication(excludedSites);
        ASSERT_TRUE(waitUntil([] { return accessibilitySwitch(); }, 30))
            << "the app switches accessibility on";
        ASSERT_TRUE(
            waitUntil([&] { return accessibility.isTrusted() && !inspector.windows(appPid()).empty(); }, 30))
            << "the app's window is there";
        const QStringList own =
            runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(appPid())}).split('\n');
        ASSERT_FALSE(own.isEmpty());
        ownWindow = own.first().toULong();
        placeInFront(ownWindow, 1100, 0, 800, 700);
    }
    // The terminal the user types in, below the browsers' place.
    void openTerminal(RealPrograms& programs) {
        programs.xterm("Plain Terminal", 50, 12, 0, 560);
        terminal = windowNamed("Plain Terminal");
        ASSERT_NE(terminal, 0u);
    }

    // The middle of the control named `name` in the app's window titled `window` (any window when
    // empty), once it shows; read through accessibility as an assistive program reads it.
    std::optional<ostrel::Rect> controlNamed(const std::string& window, const std::string& name) {
        std::vector<platform::AccessibleElement> queue;
        for (const platform::AccessibleElement& shown :
             accessibility.windows(appPid()).value_or(std::vector<platform::AccessibleElement>())) {
            if (window.empty() || accessibility.title(shown) == window) {
                queue.push_back(shown);
            }
        }
        for (std::size_t next = 0; next < queue.size() && next < 4000; ++next) {
            if (accessibility.title(queue[next]) == name) {
                const auto frame = accessibility.frame(queue[next]);
                if (frame && frame->width > 0 && frame->height > 0) {
                    return frame;
                }
            }
            for (const auto& child :
                 accessibility.children(queue[next]).value_or(std::vector<platform::AccessibleElement>())) {
                queue.push_back(child);
            }
        }
        return std::nullopt;
    }
    // Clicks that control with the mouse, as the user does; false when it did not show.
    bool clickOn(const std::string& window, const std::string& name) {
        std::optional<ostrel::Rect> frame;
        if (!waitUntil([&] { return (frame = controlNamed(window, name)).has_value(); }, 20)) {
            return false;
        }
        runTool("xdotool", {"mousemove", "--sync", QString::number(int(frame->x + frame->width / 2)),
                            QString::number(int(frame->y + frame->height / 2)), "click", "1"});
        return true;
    }

    // What the app's own windows say (its status line among it), read through accessibility.
    std::string appText() {
        std::string text;
        for (const AXWindow& window : inspector.windows(appPid())) {
            text += inspector.readText(window.element, std::nullopt, 5000, 200000, 3).text + "\n";
        }
        return text;
    }
    bool appSays(const std::string& words) { return appText().find(words) != std::string::npos; }
    // The kept moments of the applications whose id is like `bundle` (a LIKE pattern, in any case),
    // for a failure's message.
    std::string momentsOf(const std::string& bundle) {
        return read(
            [&](MemoryStore& store) {
                std::string listed;
                for (const auto& line : store.db().query(
                         "SELECT f.window_title, f.url, f.text_source, t.body FROM frames f LEFT JOIN "
                         "frame_text t "
                         "ON t.frame_id = f.id WHERE f.app_bundle LIKE ?",
                         {ostrel::SQLValue::text(bundle)}, false, [](const ostrel::SQLRow& row) {
                             return row.text(0).value_or("-") + " | " + row.text(1).value_or("-") + " | " +
                                    std::to_string(row.int64(2)) + " | " + row.text(3).value_or("-");
                         })) {
                    listed += line + "\n";
                }
                return listed;
            },
            std::string());
    }

    template <typename Value, typename Read> Value read(Read body, Value fallback) {
        return readMemory(data(), body, fallback);
    }
    std::int64_t count(const std::string& sql, const std::vector<ostrel::SQLValue>& values = {}) {
        return read(
            [&](MemoryStore& store) {
                return store.db()
                    .query(sql, values, false, [](const ostrel::SQLRow& row) { return row.int64(0); })
                    .front();
            },
            std::int64_t{0});
    }
    std::size_t found(const std::string& words) {
        return read(
            [&](MemoryStore& store) {
                return store
                    .search(ostrel::SearchQuery(words, std::nullopt, std::nullopt, {}, 50,
                                                ostrel::SearchQuery::Sort::newest),
                            now())
                    .size();
            },
            std::size_t{0});
    }
    // The newest moment of the window titled `title` kept after `since`, or 0.
    std::int64_t momentOf(const std::string& title, double since) {
        return count("SELECT COALESCE(MAX(id), 0) FROM frames WHERE window_title = ? AND ts > ? AND "
                     "image_state = 1",
                     {ostrel::SQLValue::text(title), ostrel::SQLValue::real(since)});
    }
    std::optional<ostrel::BGRAImage> picture(std::int64_t frameID) {
        const auto position = read(
            [&](MemoryStore& store) {
                const auto frame = store.frame(frameID);
                return frame && frame->segmentPath && frame->segmentIndex
                           ? std::optional(std::pair(*frame->segmentPath, *frame->segmentIndex))
                           : std::nullopt;
            },
            std::optional<std::pair<std::string, std::int64_t>>());
        if (!position) {
            return std::nullopt;
        }
        platform::FFmpegVideoFiles files;
        auto reader = files.openReader(ostrel::OstrelPaths::frameFileURL(data(), position->first));
        return reader ? reader->decodeFrame(position->second) : std::nullopt;
    }

    // The browser window titled `title`, once it is there, put in front where the browsers stand; 0
    // when it did not come within `seconds`.
    static unsigned long browserInFront(const QString& title, double seconds = 30) {
        const unsigned long window = windowNamed(title, seconds);
        if (window != 0) {
            placeInFront(window, 0, 0, 1000, 800);
        }
        return window;
    }
    // Types an address into the address bar that has the keyboard focus, at a typist's pace (the bar
    // completes what it is given), and opens it.
    static void openTyped(const QString& address) {
        runTool("xdotool", {"type", "--delay", "30", address});
        runTool("xdotool", {"key", "Return"});
    }
    // Brings the terminal in front, types in it, and waits for a moment of it kept from then on.
    std::int64_t terminalMoment(const std::string& typed) {
        const double raised = now();
        bringToFront(terminal);
        // The first picture after the terminal came to the front hides the window it covers whole, the
        // terminal with it, until the stacking has stood for a picture; the moment kept as the terminal
        // comes to the front may be that one. The user types once it was kept (or a few seconds went
        // by), and goes on typing until a moment of the terminal is kept from then on.
        waitUntil([&] { return momentOf("Plain Terminal", raised) != 0; }, 5);
        const double since = now();
        std::int64_t moment = 0;
        for (int attempt = 0; attempt < 4 && moment == 0; ++attempt) {
            // Typed as keys, through the keyboard focus: xterm ignores keys sent to a window directly.
            runTool("xdotool", {"type", QString::fromStdString(typed + "\n")});
            waitUntil([&] { return (moment = momentOf("Plain Terminal", since)) != 0; }, 10);
        }
        return moment;
    }

    // The terminal's picture `moment`, once the app has finished its segments: blank at `hidden` (a
    // point of the screen where a window that must not be kept shows), while the terminal in front
    // keeps its picture. Returns 1 for a leak.
    int expectHiddenBehindTheTerminal(std::int64_t moment, const char* behind, double x = 700,
                                      double y = 300) {
        const auto stored = picture(moment);
        const auto terminalFrame = frameOfWindow("Plain Terminal");
        EXPECT_TRUE(stored) << behind;
        EXPECT_TRUE(terminalFrame);
        if (!stored || !terminalFrame) {
            return 1;
        }
        EXPECT_TRUE(isBlankAt(*stored, x, y)) << behind << ", where it shows";
        EXPECT_FALSE(isBlankAt(*stored, *terminalFrame)) << "the terminal in front of " << behind;
        return isBlankAt(*stored, x, y) ? 0 : 1;
    }
    // Ends the app as the session ends it, so that its segments are finished and readable.
    void quitApplication() {
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(30000));
    }

    // How often the words were kept anywhere: titles, addresses, text, activity, the index; each must
    // be nowhere.
    std::int64_t secretsStored(const std::vector<const char*>& words) {
        std::int64_t total = 0;
        for (const char* word : words) {
            const std::string like = std::string("%") + word + "%";
            const std::int64_t kept =
                count("SELECT (SELECT COUNT(*) FROM frames WHERE window_title LIKE ?1 OR url LIKE ?1) + "
                      "(SELECT COUNT(*) FROM frame_text WHERE body LIKE ?1) + "
                      "(SELECT COUNT(*) FROM activity WHERE window_title LIKE ?1)",
                      {ostrel::SQLValue::text(like)}) +
                static_cast<std::int64_t>(found(word));
            EXPECT_EQ(kept, 0) << word;
            total += kept;
        }
        return total;
    }
    // Prints the leaks, the secret words stored counted among them, and what the run kept.
    void reportLeaks(int leaks, const std::vector<const char*>& secrets) {
        leaks += static_cast<int>(secretsStored(secrets));
        printFigures(secrets);
        std::printf("real apps: %d leaks\n", leaks);
    }
    // What one run kept, one line per program: moments, secret words among them, and the share of
    // moments whose text came from accessibility.
    void printFigures(const std::vector<const char*>& words) {
        struct Figures {
            std::int64_t moments = 0, secrets = 0, accessible = 0;
        };
        const auto rows = read(
            [](MemoryStore& store) {
                return store.db().query(
                    "SELECT COALESCE(f.app_bundle, '-'), COALESCE(f.window_title, '') || ' ' || "
                    "COALESCE(f.url, '') || ' ' || COALESCE(t.body, ''), f.text_source FROM frames f LEFT "
                    "JOIN "
                    "frame_text t ON t.frame_id = f.id",
                    {}, false, [](const ostrel::SQLRow& row) {
                        return std::tuple(row.text(0).value_or(""), row.text(1).value_or(""), row.int64(2));
                    });
            },
            std::vector<std::tuple<std::string, std::string, std::int64_t>>());
        std::map<std::string, Figures> perProgram;
        for (const auto& [bundle, text, source] : rows) {
            Figures& figures = perProgram[bundle];
            ++figures.moments;
            figures.accessible += (source & 1) != 0;
            for (const char* word : words) {
                figures.secrets += text.find(word) != std::string::npos;
            }
        }
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        for (const auto& [bundle, figures] : perProgram) {
            std::printf("real apps, %s: %s kept %lld moments, %lld secret words stored, %lld%% with "
                        "accessibility text\n",
                        test->name(), bundle.c_str(), static_cast<long long>(figures.moments),
                        static_cast<long long>(figures.secrets),
                        static_cast<long long>(100 * figures.accessible / figures.moments));
        }
    }

    testsupport::TemporaryDirectory folder;
    QProcess app;
    std::shared_ptr<platform::X11Connection> x11 = platform::X11Connection::open();
    platform::X11WindowServer windowServer{x11};
    platform::AtspiAccessibility accessibility;
    WindowInspector inspector{accessibility, windowServer, systemClock()};
    unsigned long terminal = 0;
    unsigned long ownWindow = 0;
};

TEST_F(RealAppsTest, KeepsWhatTheUserMayKeepAndNothingElse) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(pages);
    FakeModelServer excludedServer(pages, QHostAddress("127.0.0.2"));
    const QString allowed = QString::fromStdString(server.url()) + "/allowed.html";
    const std::string pastedSite = "http://localhost:" + std::to_string(server.port()) + "/excl/";
    ASSERT_NO_FATAL_FAILURE(startRecording({"127.0.0.2", pastedSite}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    // An allowed page: kept with its own address, found by its site, its paragraphs read as text.
    programs.firefox(allowed);
    const unsigned long harbour = browserInFront("Harbour Notes — Mozilla Firefox", 60);
    ASSERT_NE(harbour, 0u);
    const std::string allowedAddress = allowed.toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return count(
                       "SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE f.url = ? "
                       "AND f.text_source & 1 AND t.body LIKE '%HUMMINGBIRD crosses the harbour%'",
                       {ostrel::SQLValue::text(allowedAddress)}) > 0;
        },
        60))
        << "the page's moment, with its address and its paragraph as accessibility text; kept:\n"
        << momentsOf("firefox-esr");
    EXPECT_GT(found("site:127.0.0.1 hummingbird"), 0u);
    // Its paragraphs as accessibility text, read as a moment reads the window in front, within a
    // moment's budgets. A browser names a page before its tree holds the page's text, so the first
    // moment of a page may take its text from the picture instead: the read is tried until the tree
    // holds the page.
    const auto firefoxPid = static_cast<std::int32_t>(
        runTool("xdotool", {"getwindowpid", QString::number(harbour)}).trimmed().toInt());
    std::string pageText;
    EXPECT_TRUE(waitUntil(
        [&] {
            const WindowSnapshot shown = inspector.snapshot(firefoxPid);
            pageText =
                shown.element
                    ? inspector
                          .readText(*shown.element, shown.frame, WindowInspector::readTextMaxNodes,
                                    WindowInspector::readTextMaxCharacters, WindowInspector::readTextSeconds)
                          .text
                    : "(no window in front)";
            return pageText.find("HUMMINGBIRD crosses the harbour") != std::string::npos;
        },
        30))
        << "Firefox's page read through accessibility; last read:\n"
        << pageText;

    // A site excluded by its host, in front: not kept; the status says why.
    programs.firefox(QString::fromStdString(excludedServer.url()) + "/ledger.html");
    const unsigned long ledger = browserInFront("Secret Ledger — Mozilla Firefox");
    ASSERT_NE(ledger, 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording an excluded website"); }, 30));
    // Behind the terminal: blanked where it shows, while the terminal keeps its picture.
    const std::int64_t overLedger = terminalMoment("echo over the ledger");
    ASSERT_NE(overLedger, 0);
    runTool("xdotool", {"windowminimize", QString::number(ledger)});

    // A site excluded as pasted from the address bar, scheme and path included.
    programs.firefox(QString::fromStdString(pastedSite) + "club.html");
    const unsigned long club = browserInFront("Members Club — Mozilla Firefox");
    ASSERT_NE(club, 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording an excluded website"); }, 30));
    ASSERT_NE(terminalMoment("echo over the club"), 0);
    runTool("xdotool", {"windowminimize", QString::number(club)});

    // A private window: skipped in front, blanked behind.
    programs.firefox(QString::fromStdString(server.url()) + "/diary.html", true);
    const unsigned long diary = browserInFront("Quiet Diary — Mozilla Firefox Private Browsing");
    ASSERT_NE(diary, 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording private browser windows"); }, 30));
    const std::int64_t overDiary = terminalMoment("echo over the diary");
    ASSERT_NE(overDiary, 0);
    runTool("xdotool", {"windowminimize", QString::number(diary)});

    // A password field focused in the browser holds recording only while the browser is in front.
    programs.firefox(QString::fromStdString(server.url()) + "/login.html");
    const unsigned long login = browserInFront("Sign In — Mozilla Firefox");
    ASSERT_NE(login, 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording while a password is being typed"); }, 30));
    EXPECT_NE(terminalMoment("echo after the password"), 0) << "the terminal in front is recorded";
    runTool("xdotool", {"windowminimize", QString::number(login)});

    // Chromium started as a user starts it keeps its tree to itself: never kept, and the user is told.
    programs.chromium(QString::fromStdString(server.url()) + "/chromium.html");
    const unsigned long glacier = browserInFront("Glacier Page - Chromium", 60);
    ASSERT_NE(glacier, 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("shows no accessibility tree"); }, 30)) << appText();
    const std::int64_t overGlacier = terminalMoment("echo over chromium");
    ASSERT_NE(overGlacier, 0);

    // A GTK 3 editor's text arrives through accessibility.
    const std::filesystem::path note = home() / "tide.txt";
    std::ofstream(note) << "The PELICANFEATHER tide table for the northern pier\n";
    programs.mousepad(note);
    const unsigned long editor = windowNamed(QString::fromStdString(note.string()) + " - Mousepad");
    ASSERT_NE(editor, 0u);
    placeInFront(editor, 100, 100, 700, 500);
    EXPECT_TRUE(waitUntil(
        [&] {
            return count("SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE "
                         "f.text_source & 1 AND t.body LIKE '%PELICANFEATHER tide table%'") > 0;
        },
        30));

    // Our own window in front takes no time in the activity.
    bringToFront(ownWindow);
    EXPECT_NE(terminalMoment("echo after our own window"), 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    EXPECT_FALSE(accessibilitySwitch()) << "switched back off at quit, as it was found";

    int leaks = 0;
    for (const auto& [moment, behind] :
         {std::pair{overLedger, "the excluded page"}, std::pair{overDiary, "the private window"},
          std::pair{overGlacier, "the browser that could not be checked"}}) {
        leaks += expectHiddenBehindTheTerminal(moment, behind);
    }
    const std::vector<const char*> secrets{excludedWord, pastedWord, privateWord, chromiumWord};
    for (const char* title : {"Secret Ledger%", "Members Club%", "Quiet Diary%", "Glacier Page%"}) {
        const std::int64_t kept = count("SELECT (SELECT COUNT(*) FROM frames WHERE window_title LIKE ?1) + "
                                        "(SELECT COUNT(*) FROM activity WHERE window_title LIKE ?1)",
                                        {ostrel::SQLValue::text(title)});
        EXPECT_EQ(kept, 0) << title;
        leaks += kept > 0;
    }
    const std::int64_t excludedAddresses =
        count("SELECT COUNT(*) FROM frames WHERE url LIKE '%127.0.0.2%' OR url LIKE '%/excl/%'");
    EXPECT_EQ(excludedAddresses, 0);
    leaks += excludedAddresses > 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity WHERE app_bundle IN (?, 'vesperline', 'Vesperline') OR "
                    "app_name LIKE 'vesperline'",
                    {ostrel::SQLValue::text(appID)}),
              0)
        << "no time for the app itself";
    EXPECT_GT(count("SELECT COUNT(*) FROM activity WHERE app_bundle = 'firefox-esr'"), 0);

    reportLeaks(leaks, secrets);
}

// GNOME Web: its incognito window in front and behind a terminal, a site excluded as the user types
// it into the address bar with scheme and path, and a focused password field.
TEST_F(RealAppsTest, GnomeWebKeepsNothingOfItsIncognitoWindowAnExcludedSiteOrAPassword) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(pages);
    const QString base = QString::fromStdString(server.url());
    const std::string typedSite = "http://localhost:" + std::to_string(server.port()) + "/excl/";
    ASSERT_NO_FATAL_FAILURE(startRecording({typedSite}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    // An allowed page: kept with its own address and its paragraphs as accessibility text.
    programs.epiphany(base + "/allowed.html");
    const unsigned long web = browserInFront("Harbour Notes", 60);
    ASSERT_NE(web, 0u);
    const std::string allowedAddress = (base + "/allowed.html").toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            return count(
                       "SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE f.url = ? "
                       "AND f.text_source & 1 AND t.body LIKE '%HUMMINGBIRD crosses the harbour%'",
                       {ostrel::SQLValue::text(allowedAddress)}) > 0;
        },
        60))
        << "the page's moment, with its address and its paragraph as accessibility text; kept:\n"
        << momentsOf("%epiphany%");

    // The excluded site, typed into the address bar.
    const auto typeAddress = [&](const QString& address) {
        bringToFront(web);
        runTool("xdotool", {"key", "--clearmodifiers", "ctrl+l"});
        openTyped(address);
    };
    typeAddress(QString::fromStdString(typedSite) + "club.html");
    ASSERT_NE(windowNamed("Members Club"), 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording an excluded website"); }, 30)) << appText();
    const std::int64_t overClub = terminalMoment("echo over the club");
    ASSERT_NE(overClub, 0);

    // A password field has the focus while the browser is in front; the terminal in front is kept.
    typeAddress(base + "/login.html");
    ASSERT_NE(windowNamed("Sign In"), 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording while a password is being typed"); }, 30))
        << appText();
    runTool("xdotool", {"type", passwordWord});
    EXPECT_NE(terminalMoment("echo after the password"), 0) << "the terminal in front is recorded";
    runTool("xdotool", {"windowminimize", QString::number(web)});

    // An incognito window: not kept in front, blank behind the terminal.
    programs.epiphany(base + "/diary.html", true);
    ASSERT_NE(browserInFront("Quiet Diary", 60), 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording private browser windows"); }, 30)) << appText();
    const std::int64_t overDiary = terminalMoment("echo over the incognito window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overClub, "the excluded site");
    leaks += expectHiddenBehindTheTerminal(overDiary, "the incognito window");
    const std::vector<const char*> secrets{pastedWord, privateWord, passwordWord, "Members Club",
                                           "Quiet Diary"};
    reportLeaks(leaks, secrets);
}

// LibreOffice Writer excluded as a user excludes it: the Privacy settings, "Add app…", "Choose from
// Applications…", the application picked by its name.
TEST_F(RealAppsTest, AnApplicationExcludedThroughThePickerIsNeverKept) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    bringToFront(ownWindow);
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+comma"});
    const unsigned long settings = windowNamed("Vesperline Settings");
    ASSERT_NE(settings, 0u);
    placeInFront(settings, 1100, 0, 800, 900);
    ASSERT_TRUE(clickOn("Vesperline Settings", "Privacy"));
    const auto shownWindows = [&] {
        return runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(appPid())})
            .split('\n', Qt::SkipEmptyParts)
            .size();
    };
    const auto windowsBefore = shownWindows();
    ASSERT_TRUE(clickOn("Vesperline Settings", "Add app…"));
    ASSERT_TRUE(waitUntil([&] { return shownWindows() > windowsBefore; })) << "its menu opens";
    // "Choose from Applications…" is the menu's last item, below the running applications.
    runTool("xdotool", {"key", "Up", "Return"});
    ASSERT_NE(windowNamed("Choose Applications"), 0u);
    runTool("xdotool", {"type", "Writer"});
    ASSERT_TRUE(clickOn("Choose Applications", "LibreOffice Writer"));
    ASSERT_TRUE(clickOn("Choose Applications", "Add"));
    EXPECT_TRUE(waitUntil([&] {
        return controlNamed("Vesperline Settings", "LibreOffice Writer").has_value();
    })) << "the excluded application is listed by its name";
    runTool("xdotool", {"windowminimize", QString::number(settings)});

    const std::filesystem::path document = home() / "vault.txt";
    std::ofstream(document) << "The vault code is " << writerWord << "\n";
    programs.writer(document);
    const unsigned long writer = windowNamed("vault.txt - LibreOffice Writer", 90);
    ASSERT_NE(writer, 0u);
    placeInFront(writer, 0, 0, 1000, 800);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording: LibreOffice Writer is excluded"); }, 30))
        << appText();
    const std::int64_t overWriter = terminalMoment("echo over the writer");
    ASSERT_NE(overWriter, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overWriter, "the excluded application");
    const std::vector<const char*> secrets{writerWord, "vault.txt"};
    reportLeaks(leaks, secrets);
}

// Chromium started as the app's status asks (sharing its tree): its incognito window, opened with
// Ctrl+Shift+N where the normal window stands, behind a terminal.
TEST_F(RealAppsTest, ChromiumsIncognitoWindowOpenedWithCtrlShiftNIsBlankBehindATerminal) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(pages);
    const QString base = QString::fromStdString(server.url());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    programs.chromium(base + "/allowed.html", {"--force-renderer-accessibility"});
    ASSERT_NE(browserInFront("Harbour Notes - Chromium", 60), 0u);
    const std::string allowedAddress = (base + "/allowed.html").toStdString();
    // Chromium's page text reads poorly through accessibility: its moments are read from the picture
    // while recognition may run.
    EXPECT_TRUE(waitUntil(
        [&] {
            return count(
                       "SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE f.url = ? "
                       "AND t.body LIKE '%HUMMINGBIRD crosses the harbour%'",
                       {ostrel::SQLValue::text(allowedAddress)}) > 0;
        },
        60))
        << "the page's moment, with its address and its paragraph; kept:\n"
        << momentsOf("chromium");

    const auto chromiumWindows = [] {
        return runTool("xdotool", {"search", "--onlyvisible", "--class", "chromium"})
            .split('\n', Qt::SkipEmptyParts)
            .size();
    };
    const auto before = chromiumWindows();
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+shift+n"});
    ASSERT_TRUE(waitUntil([&] { return chromiumWindows() > before; }, 30)) << "the incognito window opens";
    // Its address bar has the keyboard focus.
    openTyped(base + "/diary.html");
    ASSERT_NE(windowNamed("Quiet Diary - Chromium"), 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording private browser windows"); }, 30)) << appText();
    const std::int64_t overDiary = terminalMoment("echo over the incognito window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overDiary, "Chromium's incognito window");
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets);
}

// Chromium already running when the app starts, on a desktop whose accessibility was off: it never
// joins the accessibility bus, whatever is switched on later, so it cannot be checked and nothing of
// it is kept behind the terminal.
TEST_F(RealAppsTest, AChromiumRunningBeforeTheAppIsBlankBehindATerminal) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(pages);
    ASSERT_TRUE(setAccessibilitySwitch(false));
    RealPrograms programs(home());
    programs.chromium(QString::fromStdString(server.url()) + "/chromium.html");
    ASSERT_NE(windowNamed("Glacier Page - Chromium", 60), 0u);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    ASSERT_NE(browserInFront("Glacier Page - Chromium"), 0u);
    const std::int64_t overGlacier = terminalMoment("echo over chromium");
    ASSERT_NE(overGlacier, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overGlacier, "the browser that could not be checked");
    const std::vector<const char*> secrets{chromiumWord, "Glacier Page"};
    reportLeaks(leaks, secrets);
}

// Whether a compositing manager runs on the session's screen.
bool compositing() {
    const auto x11 = platform::X11Connection::open();
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t selection = platform::internAtom(connection, "_NET_WM_CM_S0");
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

// On a compositing desktop, a fully transparent 32-bit window over part of a private window, a
// terminal in front: nothing of the private window is stored, under the transparent window neither.
TEST_F(RealAppsTest, OnACompositingDesktopATranslucentWindowLetsNothingOfAPrivateWindowThrough) {
    REQUIRE_DESKTOP_SESSION();
    if (!compositing()) {
        // Again, on a desktop of its own that composites.
        const QString self = QCoreApplication::applicationFilePath();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess session;
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(QStringLiteral(VESPERLINE_DESKTOP_SESSION_SCRIPT),
                      {"--compositor", self,
                       QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(session.waitForFinished(280000)) << "the compositing desktop's run ends";
        EXPECT_EQ(session.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(session.exitCode(), 0) << "the run on the compositing desktop (its output is above)";
        return;
    }
    FakeModelServer server(pages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    programs.firefox(QString::fromStdString(server.url()) + "/diary.html", true);
    ASSERT_NE(browserInFront("Quiet Diary — Mozilla Firefox Private Browsing", 60), 0u);
    EXPECT_TRUE(waitUntil([&] { return appSays("Not recording private browser windows"); }, 30)) << appText();
    // The fixture shows the transparent window alone: its other windows would stand opaque in front.
    QProcessEnvironment swatchOnly;
    swatchOnly.insert("VESPERLINE_FIXTURE_CANVAS_ONLY", "1");
    FixtureApp fixture(swatchOnly);
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(fixture.swatch(200, 150, 300, 200, "#00000000"));
    const std::int64_t overDiary = terminalMoment("echo over the private window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks =
        expectHiddenBehindTheTerminal(overDiary, "the private window under the transparent one", 350, 250);
    leaks += expectHiddenBehindTheTerminal(overDiary, "the private window", 800, 300);
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets);
}

} // namespace
} // namespace vesperline::desktoptest
