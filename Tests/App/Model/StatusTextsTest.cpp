/*
 * Checks the English wording StatusTexts produces: the status headline for each recorder state,
 * the pause line, and the single line under the status that explains a skip, a power policy or a
 * saving issue. Each test runs a table of inputs against the exact expected string, so any change
 * of wording must be made here too. The cases also fix the order of precedence: a pause line beats
 * everything in skip, a saving issue beats a skip reason or power line, and a skip reason is told
 * whatever the recorder is doing.
 */
#include "Model/StatusTexts.h"

#include "Model/AppModel.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ostrel::CapturePolicy;
using Reason = CapturePolicy::Reason;

// The headline depends on the recorder status and on whether onboarding is done; the stopped
// status is the case where that flag decides the result ("Starting…" against "Setup needed").
TEST(StatusTextsTest, StatusInWords) {
    const std::vector<std::tuple<RecorderStatus, bool, const char*>> table{
        {RecorderStatus::recording(false), true, "Recording"},
        {RecorderStatus::recording(true), true, "Recording text only"},
        {RecorderStatus::stopped(), true, "Starting…"},
        {RecorderStatus::stopped(), false, "Setup needed"},
        {RecorderStatus::paused(), true, "Paused"},
        {RecorderStatus::locked(), true, "Waiting (screen locked)"},
        {RecorderStatus::asleep(), true, "Waiting (display asleep)"},
        {RecorderStatus::needsPermission(), true, "Screen cannot be read"},
    };
    // The expected text is streamed into each failure message so that a failing row can be found
    // in the table.
    for (const auto& [status, onboarded, text] : table) {
        EXPECT_EQ(StatusTexts::status(status, onboarded), text) << text;
    }
    // While it records, moments that fail to be saved change the status; lost pictures do not.
    const std::vector<std::tuple<RecorderStatus, SavingIssue, const char*>> saving{
        {RecorderStatus::recording(false), SavingIssue::diskFull, "Moments are not being saved"},
        {RecorderStatus::recording(true), SavingIssue::notWritable, "Moments are not being saved"},
        {RecorderStatus::recording(false), SavingIssue::writeFailed, "Moments are not being saved"},
        {RecorderStatus::recording(false), SavingIssue::picturesUnavailable, "Moments are not being saved"},
        {RecorderStatus::recording(false), SavingIssue::picturesPausedForLowDisk, "Recording"},
        {RecorderStatus::paused(), SavingIssue::diskFull, "Paused"},
    };
    // Only the recording statuses turn into "Moments are not being saved", and
    // picturesPausedForLowDisk does not. A paused recorder keeps saying "Paused" even with a full
    // disk.
    for (const auto& [status, issue, text] : saving) {
        EXPECT_EQ(StatusTexts::status(status, true, issue), text) << text;
    }
}

TEST(StatusTextsTest, PauseInWords) {
    // A fixed locale and time zone keep the expected labels the same on any machine running the
    // test.
    const Format format("en_US", "Europe/Istanbul");
    const ostrel::Time now = 1'741'330'800; // Friday 10:00
    // No end, an end equal to now and an end a minute ago all give no pause line, so a pause that
    // has just expired never shows.
    EXPECT_EQ(StatusTexts::pause(std::nullopt, now, format), std::nullopt);
    EXPECT_EQ(StatusTexts::pause(now, now, format), std::nullopt) << "an end that has come is no pause";
    EXPECT_EQ(StatusTexts::pause(now - 60, now, format), std::nullopt);
    // The sentinel AppModel::pausedUntilResumed is told apart from a real time and gets its own
    // wording rather than a date.
    EXPECT_EQ(StatusTexts::pause(AppModel::pausedUntilResumed, now, format), "Paused until you resume");
    // For real future ends the wording is built from Format::momentLabel relative to now, so these
    // checks follow that label instead of fixing one. Both 15 minutes and three days ahead are
    // covered.
    EXPECT_EQ(StatusTexts::pause(now + 900, now, format),
              "Paused until " + format.momentLabel(now + 900, now));
    EXPECT_EQ(StatusTexts::pause(now + 3 * 86400, now, format),
              "Paused until " + format.momentLabel(now + 3 * 86400, now));
}

TEST(StatusTextsTest, TheLineUnderTheStatus) {
    const RecorderStatus recording = RecorderStatus::recording(false);
    const RecorderStatus textOnly = RecorderStatus::recording(true);
    // Builds a CapturePolicy with only the reason and whether text recognition runs now set; the
    // other fields keep their defaults.
    const auto policy = [](Reason reason, bool ocrNow) {
        CapturePolicy policy;
        policy.reason = reason;
        policy.ocrNow = ocrNow;
        return policy;
    };
    const CapturePolicy normal = policy(Reason::normal, true);
    const ostrel::PowerSnapshot mains;
    // A PowerSnapshot built from the test's own values, used where a case is on battery; mains is
    // the default-constructed one.
    const ostrel::PowerSnapshot battery{true, 0.5, false, 0};
    // One row of the table: the Situation passed to skip, and the expected line, where nullopt
    // means nothing is shown under the status.
    struct Case {
        StatusTexts::Situation situation;
        std::optional<QString> expected;
    };
    // Each Situation is written as the recorder status, the skip reason, the capture policy, the
    // power snapshot and a flag. When that flag is false, the unverified-browser case asks for
    // Accessibility. Some rows add a SavingIssue and the detail text that the issue line quotes.
    for (const Case& c : std::vector<Case>{
             {{recording, SkipReason::excludedApp("Vault"), normal, mains, true},
              "Not recording: Vault is excluded"},
             {{recording, SkipReason::ownApp(), normal, battery, true}, std::nullopt},
             {{recording, SkipReason::secureInput(), normal, mains, true},
              "Not recording while a password is being typed"},
             {{recording, SkipReason::privateWindow(), normal, mains, true},
              "Not recording private browser windows"},
             {{recording, SkipReason::excludedSite(), normal, mains, true},
              "Not recording an excluded website"},
             {{recording, SkipReason::unverifiedBrowser(), normal, mains, true},
              "Not recording this browser window: couldn't check whether it's private"},
             {{recording, SkipReason::unverifiedBrowser(), normal, mains, false},
              "Not recording browser windows: allow Accessibility so private windows can be recognized"},
             // A browser that keeps its tree to itself: the user is told what to do.
             {{recording, SkipReason::unverifiedBrowser("Chromium"), normal, mains, true},
              "Not recording Chromium: it shows no accessibility tree to check for private windows. Start it "
              "again (a Chromium-based browser with --force-renderer-accessibility)"},
             {{recording, SkipReason::unknownBrowser("qutebrowser", "org.qutebrowser.qutebrowser"), normal,
               mains, true},
              "Not recording qutebrowser: can't tell its private windows apart"},
             {{recording, SkipReason::noPageAddress("Surf", "org.example.Surf"), normal, mains, true},
              "Not recording Surf: it doesn't say which website it shows, and some websites are never "
              "recorded"},
             // A skip reason is told whatever the recorder does.
             {{RecorderStatus::paused(), SkipReason::secureInput(), normal, mains, true},
              "Not recording while a password is being typed"},
             {{textOnly, SkipReason::none(), policy(Reason::thermal, false), mains, true},
              "Computer is hot: saving text only"},
             {{textOnly, SkipReason::none(), policy(Reason::lowBattery, false), battery, true},
              "Battery low: saving text only"},
             {{textOnly, SkipReason::none(), policy(Reason::lowPower, false), mains, true},
              "Power Saver: saving text only"},
             {{textOnly, SkipReason::none(), policy(Reason::textOnly, false), mains, true}, std::nullopt},
             {{recording, SkipReason::none(), policy(Reason::battery, false), battery, true},
              "On battery: reading text from images later"},
             {{recording, SkipReason::none(), policy(Reason::battery, true), battery, true}, std::nullopt},
             {{recording, SkipReason::none(), normal, mains, true}, std::nullopt},
             {{RecorderStatus::stopped(), SkipReason::none(), policy(Reason::battery, false), battery, true},
              std::nullopt},
             // Why moments or pictures are not saved comes before any skip reason or power line.
             {{recording, SkipReason::secureInput(), normal, mains, true, SavingIssue::diskFull},
              "The disk is full: free some space and saving goes on by itself"},
             {{textOnly, SkipReason::none(), policy(Reason::thermal, false), mains, true,
               SavingIssue::notWritable},
              "The data folder cannot be written: saving goes on once it can"},
             {{recording, SkipReason::none(), normal, mains, true, SavingIssue::writeFailed},
              "The database could not be written: Vesperline keeps trying"},
             {{recording, SkipReason::none(), policy(Reason::battery, false), battery, true,
               SavingIssue::picturesPausedForLowDisk},
              "Pictures paused: the disk is nearly full"},
             {{recording, SkipReason::none(), normal, mains, true, SavingIssue::picturesUnavailable,
               "libx265.so.199: cannot open shared object file"},
              "Pictures and text recognition are unavailable, so no moments are kept: libx265.so.199: "
              "cannot open shared object file"},
             {{recording, SkipReason::none(), normal, mains, true, SavingIssue::picturesNotSaved,
               "the encoder refused the frame"},
              "Pictures are not saved, only text: the encoder refused the frame"},
             // A window blanked where it lies over one not recorded: told while nothing else is.
             {{recording, SkipReason::none(), normal, mains, true, SavingIssue::windowPartlyBlanked},
              "Part of this window is blanked in pictures: a window that isn't recorded lies behind it and "
              "could show through"},
             {{recording, SkipReason::privateWindow(), normal, mains, true, SavingIssue::windowPartlyBlanked},
              "Not recording private browser windows"},
             // The last save's issue says nothing while nothing is recorded.
             {{RecorderStatus::locked(), SkipReason::none(), normal, mains, true, SavingIssue::diskFull},
              std::nullopt},
         }) {
        // The first argument is the pause line; nullopt here lets every case reach the skip, power
        // and saving rules. The expected text, or "(none)", labels a failure.
        EXPECT_EQ(StatusTexts::skip(std::nullopt, c.situation), c.expected)
            << c.expected.value_or("(none)").toStdString();
    }
    // A pause comes first, whatever the skip reason.
    EXPECT_EQ(StatusTexts::skip(QString("Paused until you resume"),
                                {recording, SkipReason::excludedApp("Vault"), normal, mains, true}),
              "Paused until you resume");
}

} // namespace
} // namespace vesperline
