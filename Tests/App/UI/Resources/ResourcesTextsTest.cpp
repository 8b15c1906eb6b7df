/*
 * Checks the text builders in ResourcesTexts one function at a time, each against a table of
 * inputs and the exact English strings expected. The strings are formatted through a Format for
 * the en_US locale in the Europe/Istanbul time zone. The cases fix the arithmetic behind each
 * text: joules to watt-hours and battery share, CPU seconds over running time, and bytes to
 * decimal gigabytes. They also fix the fallbacks for missing or empty inputs and which inputs a
 * text may depend on. No controller or widget is built, so no event loop is needed.
 */
#include "UI/Resources/ResourcesTexts.h"

#include "Store/Format.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

namespace vesperline {
namespace {

using ResourcesTexts::StatCard;

// Built once on first use and shared by every test; its time zone decides which calendar day a
// timestamp falls on.
const Format& english() {
    static const Format format("en_US", "Europe/Istanbul");
    return format;
}

// Day statistics for 1 Mar with only energy and CPU set; every other field keeps its default.
ostrel::DayStats day(double energyJoules, double cpuSeconds = 0) {
    ostrel::DayStats stats;
    stats.day = "2025-03-01";
    stats.energyJoules = energyJoules;
    stats.cpuSeconds = cpuSeconds;
    return stats;
}

TEST(ResourcesTextsTest, BatteryCardShowsTheShareOfOneChargeOnlyWithStatisticsAndABattery) {
    struct Case {
        std::optional<ostrel::DayStats> today;
        std::optional<double> batteryWh;
        const char* value;
        const char* detail;
    };
    // One 50 Wh charge is 180,000 J, so 1,800 J is 1% and 9,000 J is 5%, while 1,800 / 3,600 gives
    // the 0.50 Wh detail. With no statistics, the detail reads 0.00 Wh and the share a dash.
    const Case cases[] = {
        {day(36), 50, "~0%", "0.01 Wh today"}, // 36 / 180,000 = 0.02 %: one fraction digit at most
        {day(1800), 50, "~1%", "0.50 Wh today"},         {day(9000), 50, "~5%", "2.50 Wh today"},
        {day(1800), std::nullopt, "—", "0.50 Wh today"}, // no battery
        {day(1800), 0.0, "—", "0.50 Wh today"},          // a battery without capacity
        {std::nullopt, 50, "—", "0.00 Wh today"},        // nothing measured today yet
    };
    for (const Case& c : cases) {
        // The title and icon name are the same in every case; only the value and the detail vary.
        EXPECT_EQ(ResourcesTexts::battery(c.today, c.batteryWh, english()),
                  (StatCard{"Battery", "battery.75percent", c.value, c.detail}))
            << c.value << " " << c.detail;
    }
}

TEST(ResourcesTextsTest, ProcessorCardAveragesOverTheTimeTheAppRanTodayWithAtLeastAMinute) {
    struct Case {
        double cpuSecondsRunning;
        double secondsRunning;
        const char* value;
        const char* detail;
    };
    // The running time counts as at least 60 s, so 6 s over 30 s becomes 6 / 60 = 10%, while over
    // 120 s it is 5%. 6.9 / 600 = 1.15% prints as 1.2%, and 7,200 s over 3,600 s prints as 200%.
    const Case cases[] = {
        {6, 30, "10%", "average today · 6 s of CPU time"}, // 6 / 60, not 6 / 30
        {6, 120, "5%", "average today · 6 s of CPU time"},
        {6.9, 600, "1.2%", "average today · 6 s of CPU time"},       // whole seconds, fraction dropped
        {7200, 3600, "200%", "average today · 7,200 s of CPU time"}, // over one core
        // Started an hour ago late in the day: its hour, not the day so far, is what it is averaged over.
        {360, 3600, "10%", "average today · 360 s of CPU time"},
        {0, 3600, "0%", "average today · 0 s of CPU time"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourcesTexts::processor(c.cpuSecondsRunning, c.secondsRunning, english()),
                  (StatCard{"Processor", "cpu", c.value, c.detail}))
            << c.value << " " << c.detail;
    }
}

TEST(ResourcesTextsTest, DiskAndMomentsCards) {
    ostrel::StorageBreakdown storage;
    // An empty breakdown shows 0 kB, and the detail shows the limit as given, in GB.
    EXPECT_EQ(ResourcesTexts::disk(storage, 10, english()),
              (StatCard{"Disk", "internaldrive", "0 kB", "Limit 10 GB"}));
    storage.segmentBytes = 2'000'000'000;
    storage.databaseBytes = 460'000'000;
    // 2,000,000,000 + 460,000,000 bytes = 2.46 decimal GB; the 25 GB limit only reaches the
    // detail.
    EXPECT_EQ(ResourcesTexts::disk(storage, 25, english()).value, "2.46 GB");

    ostrel::DayStats today = day(0);
    today.framesSaved = 12345;
    today.framesSkipped = 4021;
    today.ocrRuns = 17;
    // The moments the memory holds, not the day's saves: some were deleted since.
    EXPECT_EQ(
        ResourcesTexts::moments(1284, today, english()),
        (StatCard{"Moments", "camera.viewfinder", "1,284", "4,021 duplicates skipped · 17 text reads"}));
    // With no day statistics, the counts fall back to zero rather than hiding the detail.
    EXPECT_EQ(ResourcesTexts::moments(0, std::nullopt, english()),
              (StatCard{"Moments", "camera.viewfinder", "0", "0 duplicates skipped · 0 text reads"}));
}

TEST(ResourcesTextsTest, SummaryNamesTheBatteryShareOrElseTheWattHours) {
    ostrel::StorageBreakdown storage;
    storage.segmentBytes = 1'500'000'000;
    storage.databaseBytes = 250'000'000;
    // 9,000 J of a 50 Wh battery is 5%, and 1.5 plus 0.25 billion bytes is 1.75 GB.
    EXPECT_EQ(ResourcesTexts::summary(day(9000), 50, storage, english()),
              "Today Vesperline used about 5% of your battery. Your memory takes 1.75 GB on disk.");
    // Without a battery capacity, the sentence gives 3,600 J as 1.00 Wh instead of a share.
    EXPECT_EQ(ResourcesTexts::summary(day(3600), std::nullopt, storage, english()),
              "Today Vesperline used 1.00 Wh of energy. Your memory takes 1.75 GB on disk.");
    EXPECT_EQ(ResourcesTexts::summary(std::nullopt, 50, {}, english()),
              "Today Vesperline used 0.00 Wh of energy. Your memory takes 0 kB on disk.");
    // A zero capacity is treated like none, so watt-hours appear.
    EXPECT_EQ(ResourcesTexts::summary(day(3600), 0.0, {}, english()),
              "Today Vesperline used 1.00 Wh of energy. Your memory takes 0 kB on disk.");
    // The number format is the user's.
    EXPECT_EQ(ResourcesTexts::summary(day(3600), std::nullopt, {}, Format("de_DE", "Europe/Istanbul")),
              "Today Vesperline used 1,00 Wh of energy. Your memory takes 0 kB on disk.");
}

TEST(ResourcesTextsTest, FootnoteSaysWhatTheEnergyIsMeasuredFrom) {
    // Each method gives one fixed sentence, and both end with the same note about the display
    // server.
    EXPECT_EQ(
        ResourcesTexts::footnote(platform::EnergyMethod::measured, english()),
        "Measured from the processor's energy counter, shared out by the Vesperline process's part of the "
        "processor time (the display server's own screen capture work is not included).");
    EXPECT_EQ(
        ResourcesTexts::footnote(platform::EnergyMethod::estimated, english()),
        "Estimated from the Vesperline process's processor time at a nominal 10 W, as this computer's "
        "energy counter cannot be read (the display server's own screen capture work is not included).");
}

TEST(ResourcesTextsTest, DayLabelsShowWeekdayAndDayOrTheKeyThatIsNoDate) {
    // Valid dates become the day number and short weekday, and 2024-02-29 exists because 2024 is a
    // leap year. 2025-02-29, an unpadded month, free text, an empty key and a trailing space all
    // come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-01", "1 Sat"},
        {"2025-03-06", "6 Thu"},
        {"2024-02-29", "29 Thu"},
        {"2025-02-29", "2025-02-29"},
        {"2025-3-01", "2025-3-01"},
        {"yesterday", "yesterday"},
        {"", ""},
        {"2025-03-01 ", "2025-03-01 "},
    };
    for (const auto& [key, label] : cases) {
        // The key is streamed on failure so the failing case is named.
        EXPECT_EQ(ResourcesTexts::dayLabel(key, english()), label) << key;
    }
}

TEST(ResourcesTextsTest, EnergySavingLinesFollowOnlyPowerSourceLevelAndPolicy) {
    // A snapshot with only source and level set; the level is a fraction, printed as a whole
    // percent.
    const auto power = [](bool onBattery, std::optional<double> level = std::nullopt) {
        ostrel::PowerSnapshot snapshot;
        snapshot.onBattery = onBattery;
        snapshot.batteryLevel = level;
        return snapshot;
    };
    const auto policy = [](bool ocrNow, bool captureImages) {
        ostrel::CapturePolicy rules;
        rules.ocrNow = ocrNow;
        rules.captureImages = captureImages;
        return rules;
    };
    // The screen and video lines appear in every case, and the third line follows ocrNow. The
    // text-only line comes before the video line, and only when images are not captured.
    const QString screen = "The screen is only checked when something changes; idle screens cost nothing.";
    const QString videos = "Videos and video calls are recorded rarely.";
    const QString immediate = "Text in images is read immediately.";
    const QString postponed = "Reading text from images is postponed until you're plugged in.";
    const QString textOnly = "Only text is being saved (Power Saver, low battery or heat).";
    struct Case {
        const char* state;
        ostrel::PowerSnapshot power;
        ostrel::CapturePolicy policy;
        QStringList lines;
    };
    // Low power mode and thermal level 3 while on mains, to show that these alone change no line.
    ostrel::PowerSnapshot hotAndSaving = power(false);
    hotAndSaving.lowPowerMode = true;
    hotAndSaving.thermalLevel = 3;
    ostrel::CapturePolicy textOnlyOnHeat = policy(false, false);
    // The reason is thermal, yet the lines are the same as for any other text-only policy; the
    // reason does not appear in them.
    textOnlyOnHeat.reason = ostrel::CapturePolicy::Reason::thermal;
    const Case cases[] = {
        {"on power",
         power(false, 0.5),
         policy(true, true),
         {"On power: full quality, maintenance allowed.", screen, immediate, videos}},
        {"on battery at 42 %",
         power(true, 0.42),
         policy(false, true),
         {"On battery (42%): recording less often, heavy work waits for power.", screen, postponed, videos}},
        {"on battery, level unknown",
         power(true),
         policy(false, true),
         {"On battery: recording less often, heavy work waits for power.", screen, postponed, videos}},
        {"text only",
         power(true, 0.08),
         policy(false, false),
         {"On battery (8%): recording less often, heavy work waits for power.", screen, postponed, textOnly,
          videos}},
        // Power saving and heat by themselves change nothing; only the policy they lead to does.
        {"hot, saving power",
         hotAndSaving,
         policy(true, true),
         {"On power: full quality, maintenance allowed.", screen, immediate, videos}},
        {"text only for heat",
         hotAndSaving,
         textOnlyOnHeat,
         {"On power: full quality, maintenance allowed.", screen, postponed, textOnly, videos}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourcesTexts::energySavingLines(c.power, c.policy, english()), c.lines) << c.state;
    }
}

TEST(ResourcesTextsTest, StorageCardTexts) {
    ostrel::StorageBreakdown storage;
    EXPECT_EQ(ResourcesTexts::storageUsage(storage, 10, english()), "0 kB of 10 GB limit");
    EXPECT_EQ(ResourcesTexts::storageCounts(storage, english()), "0 moments · 0 text-only");
    EXPECT_EQ(ResourcesTexts::oldestMemory(storage, english()), std::nullopt) << "an empty memory";

    // 3 GiB is 3,221,225,472 bytes, shown as 3.22 GB.
    storage.segmentBytes = 2LL << 30;
    storage.databaseBytes = 1LL << 30;
    storage.frameCount = 48210;
    storage.textOnlyCount = 1302;
    storage.oldest = 1740827109; // 2025-03-01 in Istanbul
    // The text counts decimal gigabytes, as file sizes are shown; the limit is in binary ones.
    EXPECT_EQ(ResourcesTexts::storageUsage(storage, 10, english()), "3.22 GB of 10 GB limit");
    EXPECT_EQ(ResourcesTexts::storageCounts(storage, english()), "48,210 moments · 1,302 text-only");
    // The timestamp becomes a date in the Format's time zone and locale.
    EXPECT_EQ(ResourcesTexts::oldestMemory(storage, english()), "Memory goes back to Mar 1, 2025.");

    // No line at all when nothing waits; a negative count is treated the same way.
    EXPECT_EQ(ResourcesTexts::ocrBacklog(0, english()), std::nullopt);
    EXPECT_EQ(ResourcesTexts::ocrBacklog(-1, english()), std::nullopt);
    EXPECT_EQ(ResourcesTexts::ocrBacklog(37, english()),
              "37 images waiting for text reading (runs on power)");
}

TEST(ResourcesTextsTest, ATidyUpHeldBackByTheClockSaysWhy) {
    using Reason = RetentionHold::Reason;
    // No hold gives no text.
    EXPECT_EQ(ResourcesTexts::retentionHeldBack(std::nullopt, english()), std::nullopt);
    // Each reason has its own sentence, and the amount is printed to suit it: 9,600 × 3,600 s as
    // 9,600 hours, 86,400 s as 1 day, 400 × 86,400 s as 400 days. momentsUnread ignores its amount
    // of 0.
    const struct {
        RetentionHold hold;
        const char* text;
    } cases[] = {
        {{Reason::clockMovedAhead, 9600 * 3600.0},
         "Old moments are kept for now: the clock moved 9,600 hours further than the time that passed. "
         "They are tidied up once it agrees again."},
        {{Reason::clockPastNewestMoment, 86400},
         "Old moments are kept for now: the clock stands 1 day past the newest moment. They are tidied up "
         "once a new one is kept."},
        {{Reason::clockJumpedPastMoments, 400 * 86400.0},
         "Old moments are kept for now: the newest moments stand 400 days past the ones before them, as "
         "when the clock is wrong from the start. They are tidied up once the clock has kept time for 2 "
         "days."},
        {{Reason::momentsUnread, 0},
         "Old moments are kept for now: the newest moments could not be read to check the clock."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResourcesTexts::retentionHeldBack(c.hold, english()), c.text);
    }
}

} // namespace
} // namespace vesperline
