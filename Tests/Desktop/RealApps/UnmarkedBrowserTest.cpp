// Browsers whose private windows show nothing that tells them apart, Dillo, qutebrowser, NetSurf and
// Links 2: they are not kept, in front or behind a terminal, and the status says why, until the user
// records one anyway in the Privacy settings.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"
#include "WindowManagerSwitch.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class UnmarkedBrowserTest : public RealAppsFixture {
  protected:
    // Moments of the window titled `title` kept after `since` whose text holds `words`.
    std::int64_t keptWith(const std::string& title, const std::string& words, double since) {
        return count("SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE "
                     "f.window_title = ? AND f.ts > ? AND t.body LIKE ?",
                     {ostrel::SQLValue::text(title), ostrel::SQLValue::real(since),
                      ostrel::SQLValue::text("%" + words + "%")});
    }
    // Moments kept of windows whose title is like `title` (a LIKE pattern), in the frames or the activity.
    std::int64_t keptTitled(const std::string& title) {
        return count("SELECT (SELECT COUNT(*) FROM frames WHERE window_title LIKE ?1) + "
                     "(SELECT COUNT(*) FROM activity WHERE window_title LIKE ?1)",
                     {ostrel::SQLValue::text(title)});
    }
};

TEST_F(UnmarkedBrowserTest, ABrowserTheAppKnowsNothingOfIsNotKept) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    const double started = now();

    programs.dillo(QString::fromStdString(server.url()) + "/diary.html");
    ASSERT_NE(browserInFront("Dillo: Quiet Diary", 60), 0u);
    statusSays("Dillo", "Not recording Dillo: can't tell its private windows apart");
    const std::int64_t overDiary = terminalMoment("echo over dillo");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overDiary, "Dillo's window");
    const std::int64_t kept = keptTitled("%Dillo%");
    EXPECT_EQ(kept, 0) << "Dillo's moments:\n" << momentsOf("%dillo%");
    leaks += static_cast<int>(kept);
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, momentsSince(started));
}

// qutebrowser's private windows carry no marker in their title, their tree or their process: neither
// its normal window nor a private one is kept until the user records it anyway, after which its normal
// window is kept with its page.
TEST_F(UnmarkedBrowserTest, QutebrowserIsKeptOnlyOnceTheUserRecordsItAnyway) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    const QString base = QString::fromStdString(server.url());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    const double started = now();
    const std::string notRecorded = "Not recording qutebrowser: can't tell its private windows apart";

    programs.qutebrowser(base + "/allowed.html");
    const unsigned long harbour = browserInFront("Harbour Notes - qutebrowser", 60);
    ASSERT_NE(harbour, 0u);
    statusSays("qutebrowser's normal window", notRecorded);
    const std::int64_t overHarbour = terminalMoment("echo over the normal window");
    ASSERT_NE(overHarbour, 0);

    programs.qutebrowser(base + "/diary.html", true);
    const unsigned long diary = browserInFront("Quiet Diary - qutebrowser", 60);
    ASSERT_NE(diary, 0u);
    statusSays("qutebrowser's private window", notRecorded);
    const std::int64_t overDiary = terminalMoment("echo over the private window");
    ASSERT_NE(overDiary, 0);
    // The private window is put away before the choice: what the user allows then is not asked here.
    runTool("xdotool", {"windowminimize", QString::number(diary)});
    const std::vector<std::int64_t> beforeChoice = momentsSince(started);
    const std::int64_t keptBeforeChoice = keptTitled("%qutebrowser%");
    EXPECT_EQ(keptBeforeChoice, 0) << "qutebrowser's moments:\n" << momentsOf("%qutebrowser%");

    const double chosen = now();
    ASSERT_TRUE(recordAnyway("qutebrowser"));
    bringToFront(harbour);
    EXPECT_TRUE(waitUntil(
        [&] {
            return keptWith("Harbour Notes - qutebrowser", "HUMMINGBIRD crosses the harbour", chosen) > 0;
        },
        60))
        << "the normal window's moment, with its page, once recorded anyway; kept:\n"
        << momentsOf("%qutebrowser%");

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overHarbour, "qutebrowser's normal window");
    leaks += expectHiddenBehindTheTerminal(overDiary, "qutebrowser's private window");
    leaks += static_cast<int>(keptBeforeChoice);
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, beforeChoice);
}

class DrawnPageBrowserTest : public UnmarkedBrowserTest, public ::testing::WithParamInterface<const char*> {};

// NetSurf draws its page itself, and Links 2 in graphics mode shows no accessibility tree at all.
// Recorded at the user's word, each is kept with its page's words, read from its window's picture, under
// each window manager.
TEST_P(DrawnPageBrowserTest, KeptWithItsTextOnceRecordedAnyway) {
    REQUIRE_DESKTOP_SESSION();
    WindowManagerSwitch windowManagers(home());
    ASSERT_TRUE(windowManagers.switchTo(GetParam())) << GetParam() << " serves the desktop";
    FakeModelServer server(loopbackPages);
    const QString page = QString::fromStdString(server.url()) + "/allowed.html";
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    const struct {
        std::string name;
        std::function<void()> start;
        std::function<unsigned long()> window;
    } browsers[] = {
        {"NetSurf Web Browser", [&] { programs.netsurf(page); },
         [] { return browserInFront("Harbour Notes - NetSurf", 60); }},
        // Its window takes no title from the page.
        {"Links 2", [&] { programs.links(page); },
         [] {
             const unsigned long window = windowOfClass("Links", 60);
             if (window != 0) {
                 placeInFront(window, 0, 0, 1000, 800);
             }
             return window;
         }},
    };
    for (const auto& browser : browsers) {
        SCOPED_TRACE(browser.name);
        browser.start();
        const unsigned long window = browser.window();
        ASSERT_NE(window, 0u);
        const std::string title =
            runTool("xdotool", {"getwindowname", QString::number(window)}).trimmed().toStdString();
        statusSays(browser.name, "Not recording " + browser.name + ": can't tell its private windows apart");
        const double chosen = now();
        ASSERT_TRUE(recordAnyway(browser.name));
        bringToFront(window);
        EXPECT_TRUE(waitUntil([&] { return keptWith(title, "HUMMINGBIRD", chosen) > 0; }, 60))
            << "its moment, with the page's words, once recorded anyway; kept:\n"
            << momentsOf("%" + browser.name.substr(0, 5) + "%");
    }
    ASSERT_NO_FATAL_FAILURE(quitApplication());
    printFigures({"HUMMINGBIRD"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DrawnPageBrowserTest, ::testing::ValuesIn(everyWindowManager),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace vesperline::desktoptest
