// A browser the app knows nothing of, Dillo: it cannot tell its private windows from the others, so it
// is not kept, in front or behind a terminal, and the status says why.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class UnmarkedBrowserTest : public RealAppsFixture {
  protected:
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

} // namespace
} // namespace vesperline::desktoptest
