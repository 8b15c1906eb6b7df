// A browser window the user signed in with, and a password prompt of another program over a browser
// window: Firefox ESR and GNOME Web showing pages of a loopback server, zenity asking for a password.
// A window that showed a password field is kept again once it shows another page, and a window under a
// prompt once the prompt is cancelled; the password typed is in nothing stored.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

namespace vesperline::desktoptest {
namespace {

using testsupport::FakeModelServer;

class SignedInWindowTest : public RealAppsFixture {
  protected:
    // In the browser window `window`, in front on the sign-in page (which focuses its password field
    // itself), types the password and Return, and the page sends the user on to the harbour page in the
    // same window, as a sign-in does; a moment of that page, titled `harbourTitle`, is kept within 5 s
    // of its showing. Prints the figures of the applications like `bundle`. Every key goes to the field:
    // an address typed into the browser's address bar may lose characters to its completion.
    void signInThenRead(unsigned long window, const QString& harbourTitle, const std::string& bundle) {
        const double started = now();
        statusSays("the sign-in page", "Not recording while a password is being typed");
        runTool("xdotool", {"type", "--delay", "30", passwordWord});
        runTool("xdotool", {"key", "--clearmodifiers", "Return"});
        ASSERT_EQ(windowNamed(harbourTitle), window)
            << "the harbour page shows in the same window, which shows: "
            << runTool("xdotool", {"getwindowname", QString::number(window)}).toStdString();
        const double shown = now();
        EXPECT_TRUE(waitUntil([&] { return momentOf(harbourTitle.toStdString(), shown) != 0; }, 5))
            << "the page read after signing in is kept; kept:\n"
            << momentsOf(bundle);

        ASSERT_NO_FATAL_FAILURE(quitApplication());
        reportLeaks(0, {passwordWord}, momentsSince(started));
    }
};

TEST_F(SignedInWindowTest, FirefoxIsKeptAgainOnceItShowsAnotherPageThanTheSignInPage) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    const QString base = QString::fromStdString(server.url());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());

    programs.firefox(base + "/login.html");
    const unsigned long window = browserInFront("Sign In — Mozilla Firefox", 60);
    ASSERT_NE(window, 0u);
    signInThenRead(window, "Harbour Notes — Mozilla Firefox", "firefox-esr");
}

TEST_F(SignedInWindowTest, GnomeWebIsKeptAgainOnceItShowsAnotherPageThanTheSignInPage) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    const QString base = QString::fromStdString(server.url());
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());

    programs.epiphany(base + "/login.html");
    const unsigned long window = browserInFront("Sign In", 60);
    ASSERT_NE(window, 0u);
    signInThenRead(window, "Harbour Notes", "%epiphany%");
}

TEST_F(SignedInWindowTest, ABrowserWindowUnderACancelledPromptOfAnotherProgramIsKeptAgain) {
    REQUIRE_DESKTOP_SESSION();
    FakeModelServer server(loopbackPages);
    const std::string harbourTitle = "Harbour Notes — Mozilla Firefox";
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    const double started = now();
    programs.firefox(QString::fromStdString(server.url()) + "/allowed.html");
    const unsigned long harbour = browserInFront(QString::fromStdString(harbourTitle), 60);
    ASSERT_NE(harbour, 0u);
    ASSERT_TRUE(waitUntil([&] { return momentOf(harbourTitle, started) != 0; }, 60))
        << "kept before the prompt; kept:\n"
        << momentsOf("firefox-esr");

    const QString promptTitle = "Unlock Login Keyring";
    programs.zenityPassword(promptTitle);
    const unsigned long prompt = windowNamed(promptTitle);
    ASSERT_NE(prompt, 0u);
    bringToFront(prompt);
    runTool("xdotool", {"type", "--delay", "30", passwordWord});
    statusSays("zenity's password prompt", "Not recording while a password is being typed");
    runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(waitUntil(
        [&] {
            return runTool("xdotool", {"search", "--onlyvisible", "--name", "^" + promptTitle + "$"})
                .trimmed()
                .isEmpty();
        },
        20))
        << "the prompt closes once cancelled";

    // The user reads on in the browser: the page is drawn larger.
    bringToFront(harbour);
    runTool("xdotool", {"key", "--clearmodifiers", "ctrl+plus"});
    const double cancelled = now();
    EXPECT_TRUE(waitUntil([&] { return momentOf(harbourTitle, cancelled) != 0; }, 10))
        << "the browser window is kept again; kept:\n"
        << momentsOf("firefox-esr");

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    const std::int64_t prompts =
        count("SELECT COUNT(*) FROM frames WHERE app_bundle LIKE '%zenity%' OR window_title = ?",
              {ostrel::SQLValue::text(promptTitle.toStdString())});
    EXPECT_EQ(prompts, 0) << momentsOf("%zenity%");
    reportLeaks(static_cast<int>(prompts), {passwordWord}, momentsSince(started));
}

} // namespace
} // namespace vesperline::desktoptest
