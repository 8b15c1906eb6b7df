/*
 * Lays a day's moments and activity spans along a horizontal bar. range picks the time window
 * shown, segments builds the coloured runs, position and frameIndex convert between a time and an
 * x, and hourMarks places the hour ticks. The other functions all take the Range that range
 * returns, so they agree on the same scale.
 */
#include "UI/Timeline/TimelineBarGeometry.h"

#include "Store/LocalDay.h"
#include "Support/Time.h"
#include "UI/Timeline/NearestFrameIndex.h"

#include <algorithm>
#include <cmath>

namespace vesperline::TimelineBarGeometry {

namespace {

constexpr double margin = 120;
constexpr double shortestRange = 1800;
constexpr double loneMomentSeconds = 30;
constexpr double sameRunGap = 180;
constexpr double hour = 3600;

} // namespace

double Range::span() const {
    // At least one second, so a range with equal ends never divides by zero in position or
    // frameIndex.
    return std::max(upper - lower, 1.0);
}

Range range(const std::vector<ostrel::FrameSummary>& frames, const std::vector<ostrel::ActivitySpan>& spans,
            const ostrel::Clock& clock) {
    std::optional<ostrel::Time> lower;
    std::optional<ostrel::Time> upper;
    const auto widen = [&](ostrel::Time low, ostrel::Time high) {
        lower = lower ? std::min(*lower, low) : low;
        upper = upper ? std::max(*upper, high) : high;
    };
    if (!frames.empty()) {
        // Only the first and last frames are read, so frames are taken in time order.
        widen(frames.front().timestamp, frames.back().timestamp);
    }
    for (const ostrel::ActivitySpan& span : spans) {
        widen(span.start, span.end);
    }
    if (!lower) {
        const ostrel::Time first = clock.now();
        return {first, std::max(first, clock.now())};
    }
    Range result{*lower - margin, *upper + margin};
    // Example: a lone moment at t gives t−120 to t+120, 240 s wide, so the range becomes t−900 to
    // t+900 around the same middle.
    if (result.upper - result.lower < shortestRange) {
        const ostrel::Time middle = result.lower + (result.upper - result.lower) * 0.5;
        result = {middle - shortestRange / 2, middle + shortestRange / 2};
    }
    return result;
}

std::vector<Segment> segments(const std::vector<ostrel::FrameSummary>& frames,
                              const std::vector<ostrel::ActivitySpan>& spans) {
    std::vector<Segment> result;
    // Recorded spans, when there are any, are used as they are; frames build runs only when no
    // span exists.
    if (!spans.empty()) {
        result.reserve(spans.size());
        for (const ostrel::ActivitySpan& span : spans) {
            result.push_back({span.start, span.end, span.appBundleID});
        }
        return result;
    }
    for (const ostrel::FrameSummary& frame : frames) {
        // A frame joins the last run when it is of the same app and under 180 s after that run's
        // end: one app at 0, 100 and 250 s gives one run from 0 to 250, while a gap of 180 s or
        // more starts a new 30 s run.
        if (!result.empty() && result.back().bundle == frame.appBundleID &&
            frame.timestamp - result.back().end < sameRunGap) {
            result.back().end = frame.timestamp;
        } else {
            result.push_back({frame.timestamp, frame.timestamp + loneMomentSeconds, frame.appBundleID});
        }
    }
    return result;
}

double position(const Range& range, ostrel::Time date, double width) {
    return (date - range.lower) / range.span() * width;
}

int frameIndex(const std::vector<ostrel::FrameSummary>& frames, const Range& range, double x, double width) {
    // At a width of 1 or less, x itself is the fraction; clamping to 0–1 lets a pointer beyond
    // either end pick the first or last time.
    double fraction = width > 1 ? x / width : x;
    fraction = fraction <= 0 ? 0 : (fraction > 1 ? 1 : fraction);
    return nearestFrameIndex(frames, range.lower + range.span() * fraction);
}

std::vector<HourMark> hourMarks(const Range& range) {
    std::vector<HourMark> marks;
    const std::optional<QDateTime> lower = LocalDay::dateTime(range.lower);
    if (!lower) {
        return marks;
    }
    const QTime clock = lower->time();
    // Rounds the range's start down to its local hour: 14:37:20.5 is 2 240 500 ms into the hour,
    // so hourStart is 14:00:00.
    const qint64 intoHour = (clock.minute() * 60 + clock.second()) * 1000 + clock.msec();
    const ostrel::Time hourStart = (lower->toMSecsSinceEpoch() - intoHour) / 1000.0;

    const double hours = range.span() / hour;
    // Above 12 h only every third hour is labelled, above 6 h every second; marks start at the
    // first whole hour after the start, at most maximumHourMarks of them.
    const int step = hours > 12 ? 3 : (hours > 6 ? 2 : 1);
    for (ostrel::Time t = hourStart + hour;
         t < range.upper && marks.size() < static_cast<std::size_t>(maximumHourMarks); t += hour) {
        const std::optional<QDateTime> local = LocalDay::dateTime(t);
        marks.push_back({t, local && local->time().hour() % step == 0});
    }
    return marks;
}

} // namespace vesperline::TimelineBarGeometry
