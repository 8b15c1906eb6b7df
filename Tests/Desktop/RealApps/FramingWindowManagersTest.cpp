// Window managers that put every window they manage in an override-redirect frame of their own: IceWM,
// with its task bar, and Fluxbox, with its toolbar. In openbox's place, the words typed into a terminal
// are kept and found, and the app's own window is blanked in the pictures. And while the window manager
// is replaced under a Firefox private window (openbox by IceWM, and back), nothing of that window is kept
// in the moments that follow each change.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"
#include "WindowManagerSwitch.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class FramingWindowManagerTest : public RealAppsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(FramingWindowManagerTest, TypedWordsAreFoundAndTheAppsOwnWindowIsBlanked) {
    REQUIRE_DESKTOP_SESSION();
    WindowManagerSwitch windowManagers(home());
    ASSERT_TRUE(windowManagers.switchTo(GetParam())) << GetParam() << " serves the desktop";
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    const std::optional<ostrel::Rect> own = placeOf(ownWindow);
    const std::optional<ostrel::Rect> typedInto = placeOf(terminal);
    ASSERT_TRUE(own && typedInto);

    const std::vector<std::string> words = {"harbourlantern", "copperwalnut", "saffronkestrel"};
    std::vector<std::int64_t> moments;
    for (const std::string& word : words) {
        const std::int64_t moment = terminalMoment("echo " + word);
        ASSERT_NE(moment, 0) << "a moment of the terminal once " << word << " was typed";
        moments.push_back(moment);
    }
    std::vector<std::string> missing = words;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::erase_if(missing, [&](const std::string& word) { return found(word) > 0; });
            return missing.empty();
        },
        30))
        << "not found: " << nlohmann::json(missing).dump() << "; the terminal's moments:\n"
        << momentsOf("%term%");
    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int ownShown = 0;
    for (const std::int64_t moment : moments) {
        const auto stored = picture(moment);
        ASSERT_TRUE(stored) << "the picture of moment " << moment;
        EXPECT_FALSE(isBlankAt(*stored, *typedInto)) << "the terminal in moment " << moment;
        const bool ownBlanked = isBlankAt(*stored, *own);
        EXPECT_TRUE(ownBlanked) << "the app's own window in moment " << moment;
        ownShown += ownBlanked ? 0 : 1;
    }
    std::printf("real apps, %s: %zu of %zu typed words found, the app's own window shown in %d of %zu "
                "pictures\n",
                GetParam(), words.size() - missing.size(), words.size(), ownShown, moments.size());
}

INSTANTIATE_TEST_SUITE_P(OverrideRedirectFrames, FramingWindowManagerTest,
                         ::testing::Values("icewm", "fluxbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

class ReplacedWindowManagerTest : public RealAppsFixture {};

// As the window manager changes, the frames go and come: each window is for a while in no frame, and the
// window manager that comes lists the windows only as it takes them in.
TEST_F(ReplacedWindowManagerTest, NothingOfAPrivateWindowIsKeptAsTheWindowManagerIsReplaced) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    WindowManagerSwitch windowManagers(home());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    ASSERT_NE(privateDiaryInFront(programs, server.url()), 0u);
    ASSERT_NE(terminalMoment("echo under openbox"), 0);

    std::vector<std::int64_t> afterChanges;
    std::vector<std::int64_t> typedAfterChanges;
    for (const char* manager : {"icewm", "openbox"}) {
        const double changed = now();
        ASSERT_TRUE(windowManagers.switchTo(manager)) << manager << " takes the desktop";
        const std::int64_t typed = terminalMoment(std::string("echo under ") + manager);
        ASSERT_NE(typed, 0) << "a moment of the terminal under " << manager;
        typedAfterChanges.push_back(typed);
        const std::vector<std::int64_t> kept = momentsSince(changed);
        afterChanges.insert(afterChanges.end(), kept.begin(), kept.end());
        std::printf("real apps, %s: %zu moments kept from the change to %s until the terminal's\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), kept.size(), manager);
    }
    ASSERT_NO_FATAL_FAILURE(quitApplication());
    int leaks = 0;
    for (const std::int64_t moment : typedAfterChanges) {
        leaks += expectHiddenBehindTheTerminal(moment, "the private window");
    }
    reportLeaks(leaks, {privateWord, "Quiet Diary"}, afterChanges);
}

} // namespace
} // namespace vesperline::desktoptest
