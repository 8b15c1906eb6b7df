/*
 * Turns seconds since 1970 into calendar days through Qt, for the local zone or a given QTimeZone,
 * with every public overload forwarding to one template. dateTimeIn rejects times that are not
 * finite or are too far off, and start and next take that moment's date and ask Qt where that day,
 * or the following one, begins. When Qt has no answer they fall back to the input time, or to the
 * input plus 86,400 s.
 */
#include "Store/LocalDay.h"

#include <cmath>

namespace vesperline::LocalDay {

namespace {

// Far beyond any stored date, yet within what milliseconds since 1970 can hold.
constexpr double latestSeconds = 1e14;

// `Zone` is Qt::TimeSpec (the local time) or a QTimeZone: Qt takes either where a zone is asked for.
template <typename Zone> std::optional<QDateTime> dateTimeIn(ostrel::Time time, const Zone& zone) {
    // The bound keeps time * 1000 inside llround's range: 1e14 s is 1e17 ms, well under about
    // 9.2e18.
    if (!std::isfinite(time) || std::abs(time) > latestSeconds) {
        return std::nullopt;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(std::llround(time * 1000), zone);
    return local.isValid() ? std::optional(local) : std::nullopt;
}

template <typename Zone> std::optional<ostrel::Time> startOf(const QDate& date, const Zone& zone) {
    const QDateTime start = date.startOfDay(zone);
    // Dividing by 1000.0 keeps the milliseconds as a fraction of a second.
    return start.isValid() ? std::optional(start.toMSecsSinceEpoch() / 1000.0) : std::nullopt;
}

template <typename Zone> ostrel::Time startIn(ostrel::Time time, const Zone& zone) {
    const std::optional<QDateTime> local = dateTimeIn(time, zone);
    return local ? startOf(local->date(), zone).value_or(time) : time;
}

template <typename Zone> ostrel::Time nextIn(ostrel::Time time, const Zone& zone) {
    const std::optional<QDateTime> local = dateTimeIn(time, zone);
    // Taking the next date's start lets a day last 23 or 25 hours across a clock change, instead
    // of a fixed 86,400 s.
    const std::optional<ostrel::Time> start = local ? startOf(local->date().addDays(1), zone) : std::nullopt;
    return start.value_or(time + 86400);
}

} // namespace

std::optional<QDateTime> dateTime(ostrel::Time time) {
    return dateTimeIn(time, Qt::LocalTime);
}

std::optional<QDateTime> dateTime(ostrel::Time time, const QTimeZone& zone) {
    return dateTimeIn(time, zone);
}

ostrel::Time start(ostrel::Time time) {
    return startIn(time, Qt::LocalTime);
}

ostrel::Time start(ostrel::Time time, const QTimeZone& zone) {
    return startIn(time, zone);
}

ostrel::Time next(ostrel::Time time) {
    return nextIn(time, Qt::LocalTime);
}

ostrel::Time next(ostrel::Time time, const QTimeZone& zone) {
    return nextIn(time, zone);
}

} // namespace vesperline::LocalDay
