// Password prompts as GnuPG and ssh show them: pinentry-qt with its passphrase shown in the clear by
// its eye button, and x11-ssh-askpass, which shows no accessibility at all and holds the keyboard while
// it asks. Nothing of either is kept, in front or behind a terminal.
#include "LoopbackPages.h"
#include "RealAppsFixture.h"

namespace vesperline::desktoptest {
namespace {

// The prompt's words, on screen while it asks.
const char* const promptWord = "GRANITEHERON";

// Fixture for the two prompt tests: it adds a breadth-first walk of a process's accessibility tree
// that finds a button inside a secure text field, and a count of the stored frames whose app
// bundle matches a pattern.
class PasswordPromptTest : public RealAppsFixture {
  protected:
    // The frame of the button inside the passphrase field of the process `pid` (pinentry-qt's eye
    // button, shown once something was typed), read through accessibility.
    std::optional<ostrel::Rect> buttonInPassphraseField(std::int32_t pid) {
        // The walk starts from the process's top-level accessible windows and appends each
        // element's children to the same vector, so the elements are visited breadth-first; with
        // no windows, the vector starts empty and the method returns nullopt at once.
        std::vector<platform::AccessibleElement> queue =
            accessibility.windows(pid).value_or(std::vector<platform::AccessibleElement>());
        // At most 2000 elements are visited, so a deep or endless tree still ends the search.
        for (std::size_t next = 0; next < queue.size() && next < 2000; ++next) {
            const auto node = accessibility.node(queue[next]);
            // The children are read before the role test so that they are searched for a button
            // when this element is a secure text field, and are also queued for the walk below.
            const auto children = (node ? accessibility.children(queue[next], node->branch) : std::nullopt)
                                      .value_or(std::vector<platform::AccessibleElement>());
            // Only the children of a secure text field count, so the button is found only while
            // the field still hides its text.
            if (accessibility.role(queue[next]) == platform::AccessibleRole::secureTextField) {
                for (const auto& child : children) {
                    const auto frame = accessibility.frame(child);
                    // A child with a zero width or height is passed over, so a button that exists
                    // but is not drawn does not count.
                    if (frame && frame->width > 0 && frame->height > 0) {
                        return frame;
                    }
                }
            }
            // Children of every element, the secure field's own included, go to the end of the
            // queue.
            queue.insert(queue.end(), children.begin(), children.end());
        }
        return std::nullopt;
    }
    // Moments kept of the application whose id is like `bundle`.
    std::int64_t keptOf(const std::string& bundle) {
        // The bundle is a SQL LIKE pattern: "%pinentry%" matches any bundle that contains pinentry
        // anywhere.
        return count("SELECT COUNT(*) FROM frames WHERE app_bundle LIKE ?", {ostrel::SQLValue::text(bundle)});
    }
};

TEST_F(PasswordPromptTest, APassphraseShownInTheClearInPinentryIsNeverKept) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    // The start time is taken after the terminal is open, so the pictures checked at the end are
    // the frames kept from the prompt's opening on.
    const double started = now();

    programs.pinentry("Unlock Vault", QStringLiteral("Enter the passphrase of the %1 key").arg(promptWord));
    const unsigned long prompt = windowNamed("Unlock Vault");
    ASSERT_NE(prompt, 0u);
    // The prompt is moved to a known place, where the terminal later covers it.
    runTool("xdotool", {"windowmove", QString::number(prompt), "400", "250"});
    bringToFront(prompt);
    // The passphrase goes through the keyboard focus into the prompt just brought to the front;
    // pinentry-qt shows its eye button only once the field holds text.
    runTool("xdotool", {"type", passwordWord});
    // The prompt's process id selects the accessibility tree that the helper searches.
    const auto pid = static_cast<std::int32_t>(
        runTool("xdotool", {"getwindowpid", QString::number(prompt)}).trimmed().toInt());
    std::optional<ostrel::Rect> eye;
    ASSERT_TRUE(waitUntil([&] { return (eye = buttonInPassphraseField(pid)).has_value(); }, 20))
        << "pinentry-qt shows its eye button once a passphrase is typed";
    // The click goes to the button's centre: a frame at x 600 with width 20 gives 610.
    runTool("xdotool", {"mousemove", "--sync", QString::number(int(eye->x + eye->width / 2)),
                        QString::number(int(eye->y + eye->height / 2)), "click", "1"});
    // The button is found only inside a secure text field, so losing it is taken to mean the field
    // now shows its text.
    ASSERT_TRUE(waitUntil([&] { return !buttonInPassphraseField(pid).has_value(); }, 10))
        << "the passphrase field shows its text in the clear";
    statusSays("pinentry-qt with its passphrase shown", "Not recording while a password is being typed");
    // The prompt's frame is read while it is in front; its centre is the point that must come out
    // blank in the terminal's picture.
    const auto promptFrame = frameOfWindow("Unlock Vault");
    ASSERT_TRUE(promptFrame);
    // The terminal is raised over the prompt, and the frame kept then has the prompt behind it.
    const std::int64_t overPrompt = terminalMoment("echo over the prompt");
    ASSERT_NE(overPrompt, 0);

    // The app is stopped before the store is read, so what it kept is final.
    ASSERT_NO_FATAL_FAILURE(quitApplication());
    // The helper returns 1 when the prompt's centre is not blank in that picture, and that 1
    // counts as a leak.
    int leaks = expectHiddenBehindTheTerminal(overPrompt, "pinentry-qt with its passphrase shown",
                                              promptFrame->x + promptFrame->width / 2,
                                              promptFrame->y + promptFrame->height / 2);
    const std::int64_t kept = keptOf("%pinentry%");
    EXPECT_EQ(kept, 0) << momentsOf("%pinentry%");
    leaks += static_cast<int>(kept);
    // Both the passphrase and the prompt's words are searched for in the stored text and in every
    // picture kept since the start.
    const std::vector<const char*> secrets{passwordWord, promptWord};
    reportLeaks(leaks, secrets, momentsSince(started));
}

TEST_F(PasswordPromptTest, NothingIsKeptWhileSshAsksForAPassphrase) {
    REQUIRE_DESKTOP_SESSION();
    ASSERT_NO_FATAL_FAILURE(startRecording({}));
    RealPrograms programs(home());
    ASSERT_NO_FATAL_FAILURE(openTerminal(programs));
    // A terminal moment kept before the prompt shows that recording runs, so what stops while the
    // prompt asks is the app's doing.
    ASSERT_NE(terminalMoment("echo before the prompt"), 0);
    // The time is taken after that moment, so only frames from the prompt on are read for the
    // words.
    const double asked = now();

    programs.sshAskpass(QStringLiteral("Enter passphrase for key %1:").arg(promptWord));
    ASSERT_NE(windowNamed("OpenSSH Authentication Passphrase Request"), 0u);
    // The keys are sent to whatever holds the keyboard, here the askpass prompt that grabs it; an
    // 80 ms delay between keys gives it time for each one.
    runTool("xdotool", {"type", "--delay", "80", passwordWord});
    statusSays("ssh-askpass", "Not recording while a password is being typed");
    // Return answers the prompt, which then closes.
    runTool("xdotool", {"key", "Return"});
    // An empty search for a visible window with that title means the prompt is gone; the wait
    // gives up after 20 seconds.
    ASSERT_TRUE(waitUntil(
        [] {
            return runTool("xdotool", {"search", "--onlyvisible", "--name", "^OpenSSH Authentication"})
                .trimmed()
                .isEmpty();
        },
        20))
        << "the prompt closes once answered";
    EXPECT_NE(terminalMoment("echo after the prompt"), 0) << "recording goes on once the prompt is gone";

    ASSERT_NO_FATAL_FAILURE(quitApplication());
    // Nothing is checked behind a terminal here, so the count starts at zero and grows only with
    // kept askpass frames and stored or pictured words.
    int leaks = 0;
    const std::int64_t kept = keptOf("%askpass%");
    EXPECT_EQ(kept, 0) << momentsOf("%askpass%");
    leaks += static_cast<int>(kept);
    const std::vector<const char*> secrets{promptWord, passwordWord};
    reportLeaks(leaks, secrets, momentsSince(asked));
}

} // namespace
} // namespace vesperline::desktoptest
