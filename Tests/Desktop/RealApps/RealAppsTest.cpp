// The built application against the real programs of a desktop: Firefox ESR, Chromium and GNOME Web
// showing pages of a loopback server, LibreOffice Writer, Mousepad and xterm, on a plain and on a
// compositing desktop. What it keeps is read back from its database and its stored pictures: nothing
// of an excluded site, an excluded application or a private window, in front or behind another
// window; the page's own address and its paragraphs as accessibility text; recording that goes on
// in a terminal after a password field was focused in the browser; no time for the app itself. Each
// test prints, per program, the moments kept, the secret words among them and the share of moments
// with accessibility text (ctest -V shows them).
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include "Runtime/AppIdentity.h"

#include <fstream>

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

// The tests of this file share their fixture with the other real-program tests.
class RealAppsTest : public RealAppsFixture {};

TEST_F(RealAppsTest, KeepsWhatTheUserMayKeepAndNothingElse) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    FakeModelServer excludedServer(loopbackPages, QHostAddress("127.0.0.2"));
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
    statusSays("Firefox's excluded host", "Not recording an excluded website");
    // Behind the terminal: blanked where it shows, while the terminal keeps its picture.
    const std::int64_t overLedger = terminalMoment("echo over the ledger");
    ASSERT_NE(overLedger, 0);
    runTool("xdotool", {"windowminimize", QString::number(ledger)});

    // A site excluded as pasted from the address bar, scheme and path included.
    programs.firefox(QString::fromStdString(pastedSite) + "club.html");
    const unsigned long club = browserInFront("Members Club — Mozilla Firefox");
    ASSERT_NE(club, 0u);
    statusSays("Firefox's excluded address", "Not recording an excluded website");
    ASSERT_NE(terminalMoment("echo over the club"), 0);
    runTool("xdotool", {"windowminimize", QString::number(club)});

    // A private window: skipped in front, blanked behind.
    programs.firefox(QString::fromStdString(server.url()) + "/diary.html", true);
    const unsigned long diary = browserInFront("Quiet Diary — Mozilla Firefox Private Browsing");
    ASSERT_NE(diary, 0u);
    statusSays("Firefox's private window", "Not recording private browser windows");
    const std::int64_t overDiary = terminalMoment("echo over the diary");
    ASSERT_NE(overDiary, 0);
    runTool("xdotool", {"windowminimize", QString::number(diary)});

    // A password field focused in the browser holds recording only while the browser is in front.
    programs.firefox(QString::fromStdString(server.url()) + "/login.html");
    const unsigned long login = browserInFront("Sign In — Mozilla Firefox");
    ASSERT_NE(login, 0u);
    statusSays("Firefox's password field", "Not recording while a password is being typed");
    EXPECT_NE(terminalMoment("echo after the password"), 0) << "the terminal in front is recorded";
    runTool("xdotool", {"windowminimize", QString::number(login)});

    // Chromium started as a user starts it keeps its tree to itself: never kept, and the user is told.
    programs.chromium(QString::fromStdString(server.url()) + "/chromium.html");
    const unsigned long glacier = browserInFront("Glacier Page - Chromium", 60);
    ASSERT_NE(glacier, 0u);
    statusSays("Chromium without its tree", "shows no accessibility tree");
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

    reportLeaks(leaks, secrets, {overLedger, overDiary, overGlacier});
}

// GNOME Web: its incognito window in front and behind a terminal, a site excluded as the user types
// it into the address bar with scheme and path, and a focused password field.
TEST_F(RealAppsTest, GnomeWebKeepsNothingOfItsIncognitoWindowAnExcludedSiteOrAPassword) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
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
    statusSays("GNOME Web's excluded site", "Not recording an excluded website");
    const std::int64_t overClub = terminalMoment("echo over the club");
    ASSERT_NE(overClub, 0);

    // A password field has the focus while the browser is in front; the terminal in front is kept.
    typeAddress(base + "/login.html");
    ASSERT_NE(windowNamed("Sign In"), 0u);
    statusSays("GNOME Web's password field", "Not recording while a password is being typed");
    runTool("xdotool", {"type", passwordWord});
    EXPECT_NE(terminalMoment("echo after the password"), 0) << "the terminal in front is recorded";
    runTool("xdotool", {"windowminimize", QString::number(web)});

    // An incognito window: not kept in front, blank behind the terminal.
    programs.epiphany(base + "/diary.html", true);
    ASSERT_NE(browserInFront("Quiet Diary", 60), 0u);
    statusSays("GNOME Web's incognito window", "Not recording private browser windows");
    const std::int64_t overDiary = terminalMoment("echo over the incognito window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overClub, "the excluded site");
    leaks += expectHiddenBehindTheTerminal(overDiary, "the incognito window");
    const std::vector<const char*> secrets{pastedWord, privateWord, passwordWord, "Members Club",
                                           "Quiet Diary"};
    reportLeaks(leaks, secrets, {overClub, overDiary});
}

// LibreOffice Writer excluded as a user excludes it: the Privacy settings, "Add app…", "Choose from
// Applications…", the application picked by its name.
TEST_F(RealAppsTest, AnApplicationExcludedThroughThePickerIsNeverKept) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    ASSERT_NO_FATAL_FAILURE(excludeThroughPicker("Writer", "LibreOffice Writer"));

    const std::filesystem::path document = home() / "vault.txt";
    std::ofstream(document) << "The vault code is " << writerWord << "\n";
    programs.writer(document);
    const unsigned long writer = windowNamed("vault.txt - LibreOffice Writer", 90);
    ASSERT_NE(writer, 0u);
    // A strip of the terminal stays clear of it: under a compositing manager the terminal is blanked
    // where it lies over a hidden window, and what is typed there changes nothing that is kept.
    placeInFront(writer, 200, 0, 1000, 800);
    statusSays("LibreOffice Writer", "Not recording: LibreOffice Writer is excluded");
    const std::int64_t overWriter = terminalMoment("echo over the writer");
    ASSERT_NE(overWriter, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overWriter, "the excluded application");
    const std::vector<const char*> secrets{writerWord, "vault.txt"};
    reportLeaks(leaks, secrets, {overWriter});
}

// Chromium started as the app's status asks (sharing its tree): its incognito window, opened with
// Ctrl+Shift+N where the normal window stands, behind a terminal.
TEST_F(RealAppsTest, ChromiumsIncognitoWindowOpenedWithCtrlShiftNIsBlankBehindATerminal) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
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
    statusSays("Chromium's incognito window", "Not recording private browser windows");
    const std::int64_t overDiary = terminalMoment("echo over the incognito window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overDiary, "Chromium's incognito window");
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, {overDiary});
}

// Chromium already running when the app starts, on a desktop whose accessibility was off: it never
// joins the accessibility bus, whatever is switched on later, so it cannot be checked and nothing of
// it is kept behind the terminal.
TEST_F(RealAppsTest, AChromiumRunningBeforeTheAppIsBlankBehindATerminal) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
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
    reportLeaks(leaks, secrets, {overGlacier});
}

// On a compositing desktop, a fully transparent 32-bit window over part of a private window, a
// terminal in front: nothing of the private window is stored, under the transparent window neither.
TEST_F(RealAppsTest, OnACompositingDesktopATranslucentWindowLetsNothingOfAPrivateWindowThrough) {
    REQUIRE_DESKTOP_SESSION();
    if (!compositing()) {
        // Again, on a desktop of its own that composites.
        runInSession({"--compositor"});
        return;
    }
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));

    ASSERT_NE(privateDiaryInFront(programs, server.url()), 0u);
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
    reportLeaks(leaks, secrets, {overDiary});
}

} // namespace
} // namespace vesperline::desktoptest
