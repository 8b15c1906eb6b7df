// Panels with a task list along the bottom of the screen, tint2 and lxpanel, which show the title of
// every window: while a Firefox private window is mapped behind a terminal, the panel is blanked in the
// stored pictures, and nothing of the private window's title or page reaches the text, the index or
// the pictures; before it opened, the panel was kept as it showed.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include <functional>

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class PanelTitlesTest : public RealAppsFixture {
  protected:
    // Starts the panel with `startPanel`, its window of the class `panelClass`, opens a private window
    // and keeps the terminal's moments before and while it is there.
    void expectNoPrivateTitleThroughThePanel(const std::function<void(RealPrograms&)>& startPanel,
                                             const QString& panelClass) {
        FakeModelServer server(loopbackPages);
        ASSERT_NO_FATAL_FAILURE(startRecording({}));
        RealPrograms programs(home());
        ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
        const double started = now();

        startPanel(programs);
        const unsigned long panel = windowOfClass(panelClass);
        ASSERT_NE(panel, 0u) << panelClass.toStdString() << " shows its panel";
        const std::optional<ostrel::Rect> panelFrame = placeOf(panel);
        ASSERT_TRUE(panelFrame);
        const std::int64_t beforePrivate = terminalMoment("echo before the private window");
        ASSERT_NE(beforePrivate, 0);

        const unsigned long diary = privateDiaryInFront(programs, server.url());
        ASSERT_NE(diary, 0u);
        const std::int64_t overPrivate = terminalMoment("echo over the private window");
        ASSERT_NE(overPrivate, 0);
        // Minimised, the private window is no longer on screen, but its task stays in the list.
        runTool("xdotool", {"windowminimize", "--sync", QString::number(diary)});
        const std::int64_t minimised = terminalMoment("echo with the private window minimised");
        ASSERT_NE(minimised, 0);

        ASSERT_NO_FATAL_FAILURE(quitApplication());
        int leaks = expectHiddenBehindTheTerminal(overPrivate, "the private window");
        const auto before = picture(beforePrivate);
        ASSERT_TRUE(before);
        EXPECT_FALSE(isBlankAt(*before, *panelFrame)) << "the panel is kept while nothing is hidden";
        const auto over = picture(overPrivate);
        ASSERT_TRUE(over);
        const bool panelBlanked = isBlankAt(*over, *panelFrame);
        EXPECT_TRUE(panelBlanked) << "the panel, which shows the private window's title";
        leaks += panelBlanked ? 0 : 1;
        const auto whileMinimised = picture(minimised);
        ASSERT_TRUE(whileMinimised);
        const bool panelBlankedWhileMinimised = isBlankAt(*whileMinimised, *panelFrame);
        EXPECT_TRUE(panelBlankedWhileMinimised) << "the panel, which lists the minimised private window";
        leaks += panelBlankedWhileMinimised ? 0 : 1;
        const std::vector<const char*> secrets{privateWord, "Quiet Diary"};
        reportLeaks(leaks, secrets, momentsSince(started));
    }
};

TEST_F(PanelTitlesTest, Tint2sTaskListShowsNoPrivateWindowsTitle) {
    REQUIRE_DESKTOP_SESSION();
    expectNoPrivateTitleThroughThePanel([](RealPrograms& programs) { programs.tint2TaskList(); }, "tint2");
}

TEST_F(PanelTitlesTest, LxpanelsTaskListShowsNoPrivateWindowsTitle) {
    REQUIRE_DESKTOP_SESSION();
    expectNoPrivateTitleThroughThePanel([](RealPrograms& programs) { programs.lxpanel(); }, "lxpanel");
}

} // namespace
} // namespace vesperline::desktoptest
