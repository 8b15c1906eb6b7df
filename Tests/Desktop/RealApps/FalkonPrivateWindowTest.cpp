// Falkon: its ordinary windows hold a menu bar, hidden, with a "New Private Window" item, and its
// private windows are a browser of their own, started for private browsing. Its ordinary window is
// kept with its page's text; nothing of its private window is kept, in front or behind a terminal, under
// each window manager.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"
#include "WindowManagerSwitch.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class FalkonPrivateWindowTest : public RealAppsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(FalkonPrivateWindowTest, TheOrdinaryWindowIsKeptWithItsTextAndNothingOfThePrivateOne) {
    REQUIRE_DESKTOP_SESSION();
    WindowManagerSwitch windowManagers(home());
    ASSERT_TRUE(windowManagers.switchTo(GetParam())) << GetParam() << " serves the desktop";
    FakeModelServer server(loopbackPages);
    const QString base = QString::fromStdString(server.url());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    const double started = now();

    programs.falkon(base + "/allowed.html");
    ASSERT_NE(browserInFront("Harbour Notes - Falkon", 60), 0u);
    EXPECT_TRUE(waitUntil(
        [&] {
            return count("SELECT COUNT(*) FROM frames f JOIN frame_text t ON t.frame_id = f.id WHERE "
                         "f.window_title = 'Harbour Notes - Falkon' AND t.body LIKE "
                         "'%HUMMINGBIRD crosses the harbour%'") > 0;
        },
        60))
        << "the ordinary window's moment, with its page's text; kept:\n"
        << momentsOf("%falkon%");

    programs.falkon(base + "/diary.html", true);
    ASSERT_NE(browserInFront("Quiet Diary - Falkon (Private Browsing)", 60), 0u);
    statusSays("Falkon's private window", "Not recording private browser windows");
    const std::int64_t overDiary = terminalMoment("echo over the private window");
    ASSERT_NE(overDiary, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    const int leaks = expectHiddenBehindTheTerminal(overDiary, "Falkon's private window");
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, momentsSince(started));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FalkonPrivateWindowTest, ::testing::ValuesIn(everyWindowManager),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace vesperline::desktoptest
