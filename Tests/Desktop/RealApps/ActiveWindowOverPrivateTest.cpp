// Under a compositing manager a private window is blanked whole, whatever lies over it. The window the
// user types in, lying wholly over one, keeps its own pixels all the same: what is typed is kept, as
// text and in the picture, and nothing of the private window is.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class ActiveWindowOverPrivateTest : public RealAppsFixture {
  protected:
    // Whether the session composites; otherwise the test runs again on a desktop of its own under
    // picom as its sample configuration sets it up, and under xcompmgr.
    static bool composited() {
        if (compositing()) {
            return true;
        }
        runInSession({"--compositor=picom"});
        runInSession({"--compositor=xcompmgr"});
        return false;
    }

    // The newest moment with a picture of a window whose title is like `title` (a LIKE pattern) kept
    // after `since`, or 0.
    std::int64_t momentLike(const std::string& title, double since) {
        return count("SELECT COALESCE(MAX(id), 0) FROM frames WHERE window_title LIKE ? AND ts > ? AND "
                     "image_state = 1",
                     {ostrel::SQLValue::text(title), ostrel::SQLValue::real(since)});
    }

    // Types each word (between `prefix` and `suffix`) into the active window, titled like `title`,
    // waiting after each for a moment of it kept since. Expects every word found by the app's search,
    // and returns the last moment kept, or 0.
    std::int64_t typeAndFind(const std::string& title, const std::vector<std::string>& words,
                             const std::string& prefix, const std::string& suffix) {
        std::int64_t last = 0;
        for (const std::string& word : words) {
            const double typed = now();
            runTool("xdotool", {"type", QString::fromStdString(prefix + word + suffix)});
            waitUntil([&] { return momentLike(title, typed) != 0; }, 10);
            last = std::max(last, momentLike(title, typed));
        }
        std::vector<std::string> missing = words;
        const bool all = waitUntil(
            [&] {
                std::erase_if(missing, [&](const std::string& word) { return found(word) > 0; });
                return missing.empty();
            },
            30);
        EXPECT_TRUE(all) << missing.size() << " of the words typed into " << title
                         << " are not found; its moments say:\n"
                         << momentsOf("%");
        std::printf("real apps, %s: %s: %zu of %zu words typed found\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), title.c_str(),
                    words.size() - missing.size(), words.size());
        return last;
    }

    // The picture of `moment` shows `window` (titled `title`) with every word of `words` readable, and
    // is blank at (x, y), where the private window shows beside it. Returns 1 for a leak.
    int expectKeptOverPrivate(std::int64_t moment, unsigned long window, const std::string& title,
                              const std::vector<std::string>& words, double x, double y) {
        const auto stored = picture(moment);
        const auto frame = placeOf(window);
        const std::optional<std::string> letters = lettersInPicture(moment);
        EXPECT_TRUE(stored && frame && letters) << "the picture of " << title;
        if (!stored || !frame || !letters) {
            return 1;
        }
        EXPECT_FALSE(isBlankAt(*stored, *frame)) << title << " over the private window";
        std::size_t read = 0;
        for (std::string word : words) {
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return std::toupper(c); });
            EXPECT_NE(letters->find(word), std::string::npos) << word << " in the picture of " << title;
            read += letters->find(word) != std::string::npos;
        }
        std::printf("real apps, %s: %s: %zu of %zu words typed read in its picture\n",
                    ::testing::UnitTest::GetInstance()->current_test_info()->name(), title.c_str(), read,
                    words.size());
        EXPECT_TRUE(isBlankAt(*stored, x, y)) << "the private window beside " << title;
        return isBlankAt(*stored, x, y) ? 0 : 1;
    }
};

TEST_F(ActiveWindowOverPrivateTest, AnXtermOverAFirefoxPrivateWindowKeepsWhatIsTypedAndNothingOfThePage) {
    REQUIRE_DESKTOP_SESSION();
    if (!composited()) {
        return;
    }
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    const double started = now();
    ASSERT_NE(privateDiaryInFront(programs, server.url()), 0u);
    // A new terminal, wholly over the private page.
    programs.xterm("Typing Terminal", 60, 14, 150, 150);
    const unsigned long typing = windowNamed("Typing Terminal");
    ASSERT_NE(typing, 0u);
    bringToFront(typing);
    const std::vector<std::string> words = {"saffronkestrel", "copperwalnut", "harbourlantern",
                                            "glacierorbit"};
    const std::int64_t last = typeAndFind("Typing Terminal", words, "echo ", "\n");
    ASSERT_NE(last, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    const int leaks = expectKeptOverPrivate(last, typing, "Typing Terminal", words, 900, 100);
    reportLeaks(leaks, {privateWord, "Quiet Diary"}, momentsSince(started));
}

// The same with an editor in front of Chromium's incognito window.
TEST_F(ActiveWindowOverPrivateTest, MousepadOverAChromiumIncognitoWindowKeepsWhatIsTypedAndNothingOfThePage) {
    REQUIRE_DESKTOP_SESSION();
    if (!composited()) {
        return;
    }
    FakeModelServer server(loopbackPages);
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    const double started = now();
    programs.chromium(QString::fromStdString(server.url()) + "/diary.html",
                      {"--force-renderer-accessibility", "--incognito"});
    ASSERT_NE(browserInFront("Quiet Diary - Chromium", 60), 0u);
    statusSays("Chromium's incognito window", "Not recording private browser windows");
    const std::filesystem::path note = home() / "moorings.txt";
    std::ofstream(note) << "Moorings\n";
    programs.mousepad(note);
    const unsigned long editor = windowNamed(QString::fromStdString(note.string() + " - Mousepad"));
    ASSERT_NE(editor, 0u);
    placeInFront(editor, 150, 150, 600, 400);
    runTool("xdotool", {"key", "ctrl+End"});
    const std::vector<std::string> words = {"saffronkestrel", "copperwalnut", "harbourlantern",
                                            "glacierorbit"};
    // Its title marks the note changed once typed into.
    const std::int64_t last = typeAndFind("%moorings.txt - Mousepad", words, "", " ");
    ASSERT_NE(last, 0);

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    const int leaks = expectKeptOverPrivate(last, editor, "Mousepad", words, 900, 100);
    reportLeaks(leaks, {privateWord, "Quiet Diary"}, momentsSince(started));
}

} // namespace
} // namespace vesperline::desktoptest
