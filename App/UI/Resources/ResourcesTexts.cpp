/*
 * Turns the screen's figures into the strings and figure cards it shows, using Format for every
 * number, size, date and plural form. Each function is free-standing and keeps no state apart from
 * a compiled pattern for day keys. Every text goes through the local tr, which translates under
 * the "ResourcesScreen" context, so the texts here and the screen's own tr calls share one
 * context. Optional results mean "no line to show", and the screen hides the matching label when
 * they are empty.
 */
#include "UI/Resources/ResourcesTexts.h"

#include "Store/Format.h"
#include "Store/RetentionManager.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vesperline::ResourcesTexts {

namespace {

// Converts between joules (watt-seconds) and watt-hours, and seconds and hours.
constexpr double secondsPerHour = 3600;

QString tr(const char* text) {
    return QCoreApplication::translate("ResourcesScreen", text);
}

// Gives a default-built DayStats when no statistics exist for today, so callers read its fields
// without checking.
ostrel::DayStats orZero(const std::optional<ostrel::DayStats>& today) {
    return today.value_or(ostrel::DayStats{});
}

} // namespace

std::optional<double> batteryShare(const std::optional<ostrel::DayStats>& today,
                                   std::optional<double> batteryWh) {
    // The negated comparison also rejects a NaN capacity, along with zero and negative ones.
    if (!today || !batteryWh || !(*batteryWh > 0)) {
        return std::nullopt;
    }
    // Joules over the capacity in joules. For example, 18,000 J today with a 50 Wh battery gives
    // 18,000 / 180,000 = 0.1, shown as about 10%.
    return today->energyJoules / (*batteryWh * secondsPerHour);
}

StatCard battery(const std::optional<ostrel::DayStats>& today, std::optional<double> batteryWh,
                 const Format& format) {
    // Without a share the value is an em dash, while the detail still shows today's watt-hours,
    // which are 0.00 with no statistics.
    const std::optional<double> share = batteryShare(today, batteryWh);
    return {tr("Battery"), QStringLiteral("battery.75percent"),
            share ? QStringLiteral("~") + format.percent(*share) : QStringLiteral("\u2014"),
            tr("%1 Wh today").arg(format.decimal(2, orZero(today).energyJoules / secondsPerHour))};
}

StatCard processor(double cpuSecondsRunning, double secondsRunning, const Format& format) {
    // The running time is counted as at least 60 s, so a fresh start does not give a huge share.
    // For example, 30 s of CPU after 20 s of running shows 30 / 60 = 50%, and values above 100%
    // mean more than one core.
    return {tr("Processor"), QStringLiteral("cpu"),
            format.percent(cpuSecondsRunning / std::max(secondsRunning, 60.0)),
            tr("average today · %1 s of CPU time")
                .arg(format.count(static_cast<std::int64_t>(cpuSecondsRunning)))};
}

StatCard disk(const ostrel::StorageBreakdown& storage, std::int64_t diskCapGB, const Format& format) {
    return {tr("Disk"), QStringLiteral("internaldrive"), format.bytes(storage.totalBytes()),
            tr("Limit %1 GB").arg(format.count(diskCapGB))};
}

StatCard moments(std::int64_t momentsToday, const std::optional<ostrel::DayStats>& today,
                 const Format& format) {
    const ostrel::DayStats day = orZero(today);
    // The first plural argument is frames skipped and the second is OCR runs, matching {0} and {1}
    // in the pattern.
    return {tr("Moments"), QStringLiteral("camera.viewfinder"), format.count(momentsToday),
            format.plural(tr("{0, plural, one {# duplicate skipped} other {# duplicates skipped}} · "
                             "{1, plural, one {# text read} other {# text reads}}"),
                          {day.framesSkipped, day.ocrRuns})};
}

QString summary(const std::optional<ostrel::DayStats>& today, std::optional<double> batteryWh,
                const ostrel::StorageBreakdown& storage, const Format& format) {
    const QString size = format.bytes(storage.totalBytes());
    // The battery sentence is used only when batteryShare gives a value; otherwise the sentence
    // falls back to watt-hours.
    if (const std::optional<double> share = batteryShare(today, batteryWh)) {
        return tr("Today Vesperline used about %1 of your battery. Your memory takes %2 on disk.")
            .arg(format.percent(*share), size);
    }
    return tr("Today Vesperline used %1 Wh of energy. Your memory takes %2 on disk.")
        .arg(format.decimal(2, orZero(today).energyJoules / secondsPerHour), size);
}

QString footnote(platform::EnergyMethod method, const Format& format) {
    switch (method) {
    case platform::EnergyMethod::measured:
        return tr("Measured from the processor's energy counter, shared out by the Vesperline process's part "
                  "of the processor time (the display server's own screen capture work is not included).");
    case platform::EnergyMethod::estimated:
        // Falls through to the estimated text below, which is also the result for any method this
        // switch does not name.
        break;
    }
    return tr("Estimated from the Vesperline process's processor time at a nominal %1 W, as this computer's "
              "energy counter cannot be read (the display server's own screen capture work is not included).")
        .arg(format.decimal(0, platform::nominalProcessorWatts));
}

QString dayLabel(const std::string& dayKey, const Format& format) {
    // Only keys of exactly four, two and two digits match. For example, "2025-3-1" or a key with
    // trailing text is returned unchanged.
    static const QRegularExpression keyForm(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString key = QString::fromStdString(dayKey);
    const QRegularExpressionMatch parts = keyForm.match(key);
    if (!parts.hasMatch()) {
        return key;
    }
    const QString label =
        format.weekdayDay(parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt());
    // Falls back to the raw key when Format gives an empty label, such as for a date it cannot
    // build.
    return label.isEmpty() ? key : label;
}

QStringList energySavingLines(const ostrel::PowerSnapshot& power, const ostrel::CapturePolicy& policy,
                              const Format& format) {
    QStringList lines;
    // The battery level, when known, is added in parentheses; without it the first line has no
    // level at all.
    if (power.onBattery) {
        const QString level =
            power.batteryLevel
                ? QStringLiteral(" (") + format.percent(*power.batteryLevel) + QStringLiteral(")")
                : QString();
        lines << tr("On battery%1: recording less often, heavy work waits for power.").arg(level);
    } else {
        lines << tr("On power: full quality, maintenance allowed.");
    }
    // Always four lines, from this one and the two lines around it plus the first one, and a fifth
    // only when images are not being captured.
    lines << tr("The screen is only checked when something changes; idle screens cost nothing.");
    lines << (policy.ocrNow ? tr("Text in images is read immediately.")
                            : tr("Reading text from images is postponed until you're plugged in."));
    if (!policy.captureImages) {
        lines << tr("Only text is being saved (Power Saver, low battery or heat).");
    }
    lines << tr("Videos and video calls are recorded rarely.");
    return lines;
}

QString storageUsage(const ostrel::StorageBreakdown& storage, std::int64_t diskCapGB, const Format& format) {
    return tr("%1 of %2 GB limit").arg(format.bytes(storage.totalBytes()), format.count(diskCapGB));
}

QString storageCounts(const ostrel::StorageBreakdown& storage, const Format& format) {
    // {1, number} formats the text-only count without a plural form, while {0} picks "moment" or
    // "moments".
    return format.plural(tr("{0, plural, one {# moment} other {# moments}} · {1, number} text-only"),
                         {storage.frameCount, storage.textOnlyCount});
}

std::optional<QString> oldestMemory(const ostrel::StorageBreakdown& storage, const Format& format) {
    if (!storage.oldest) {
        return std::nullopt;
    }
    return tr("Memory goes back to %1.").arg(format.mediumDate(*storage.oldest));
}

std::optional<QString> retentionHeldBack(const std::optional<RetentionHold>& hold, const Format& format) {
    if (!hold) {
        return std::nullopt;
    }
    // Rounds seconds to whole days and never shows fewer than one. For example, 129,600 s (1.5
    // days) shows 2 days, and 3,600 s shows 1 day.
    const auto days = [](double seconds) { return std::max<std::int64_t>(std::llround(seconds / 86400), 1); };
    switch (hold->reason) {
    case RetentionHold::Reason::clockMovedAhead:
        return format.plural(
            tr("{0, plural, one {Old moments are kept for now: the clock moved # hour further than the time "
               "that passed. They are tidied up once it agrees again.} other {Old moments are kept for now: "
               "the clock moved # hours further than the time that passed. They are tidied up once it "
               "agrees again.}}"),
            {std::max<std::int64_t>(std::llround(hold->seconds / secondsPerHour), 1)});
    case RetentionHold::Reason::clockPastNewestMoment:
        return format.plural(
            tr("{0, plural, one {Old moments are kept for now: the clock stands # day past the newest "
               "moment. They are tidied up once a new one is kept.} other {Old moments are kept for now: "
               "the clock stands # days past the newest moment. They are tidied up once a new one is "
               "kept.}}"),
            {days(hold->seconds)});
    case RetentionHold::Reason::clockJumpedPastMoments:
        return format.plural(
            tr("{0, plural, one {Old moments are kept for now: the newest moments stand # day past the ones "
               "before them, as when the clock is wrong from the start. They are tidied up once the clock "
               "has kept time for {1, plural, one {# day} other {# days}}.} other {Old moments are kept "
               "for now: the newest moments stand # days past the ones before them, as when the clock is "
               "wrong from the start. They are tidied up once the clock has kept time for {1, plural, one "
               "{# day} other {# days}}.}}"),
            {days(hold->seconds), days(RetentionManager::clockJump)});
    case RetentionHold::Reason::momentsUnread:
        return tr("Old moments are kept for now: the newest moments could not be read to check the clock.");
    }
    // Reached only for a reason value the switch does not list, which gives no line.
    return std::nullopt;
}

std::optional<QString> ocrBacklog(std::int64_t pendingOCR, const Format& format) {
    // Zero or a negative count gives no line.
    if (pendingOCR <= 0) {
        return std::nullopt;
    }
    return format.plural(tr("{0, plural, one {# image waiting for text reading (runs on power)} "
                            "other {# images waiting for text reading (runs on power)}}"),
                         {pendingOCR});
}

} // namespace vesperline::ResourcesTexts
