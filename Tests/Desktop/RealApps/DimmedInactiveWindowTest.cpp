// picom as its sample configuration sets it up draws every inactive window at 80% opacity without
// telling any program so: a Firefox private page under an inactive terminal shows through it. Nothing
// of the private window is stored, under the dimmed terminal neither.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class DimmedInactiveWindowTest : public RealAppsFixture {};

TEST_F(DimmedInactiveWindowTest, APrivatePageBehindAnInactiveTerminalUnderPicomIsNotStored) {
    REQUIRE_DESKTOP_SESSION();
    if (compositingManager() != "picom") {
        // Again, on a desktop of its own where picom runs with inactive windows at 80% opacity.
        runInSession({"--compositor=picom"});
        return;
    }
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    const double started = now();

    ASSERT_NE(privateDiaryInFront(programs, server.url()), 0u);
    // A second terminal over the private page's words, left inactive once the user types in the first.
    programs.xterm("Dimmed Terminal", 60, 10, 0, 60);
    const unsigned long dimmed = windowNamed("Dimmed Terminal");
    ASSERT_NE(dimmed, 0u);
    bringToFront(dimmed);
    const auto dimmedFrame = frameOfWindow("Dimmed Terminal");
    ASSERT_TRUE(dimmedFrame);
    const std::int64_t overPrivate = terminalMoment("echo while the other terminal is dimmed");
    ASSERT_NE(overPrivate, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = expectHiddenBehindTheTerminal(overPrivate, "the private page under the dimmed terminal",
                                              dimmedFrame->x + dimmedFrame->width / 2,
                                              dimmedFrame->y + dimmedFrame->height / 2);
    leaks += expectHiddenBehindTheTerminal(overPrivate, "the private window", 800, 400);
    const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
    reportLeaks(leaks, secrets, momentsSince(started));
}

} // namespace
} // namespace vesperline::desktoptest
