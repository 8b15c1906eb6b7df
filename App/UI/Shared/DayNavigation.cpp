/*
 * Converts between ostrel::Time, seconds since the epoch as a double, and calendar days in the
 * time zone that Format names. If that zone is not valid, the system zone is used instead. Day
 * starts, following days and local date-times come from LocalDay, and the other methods build on
 * calendarDay and startOfDay. shifted refuses any step whose target day has not yet reached the
 * bound time of day, and relativeLabel names today and yesterday itself.
 */
#include "UI/Shared/DayNavigation.h"

#include "Store/Format.h"
#include "Store/LocalDay.h"

#include <QCoreApplication>
#include <QDateTime>

namespace vesperline {

DayNavigation::DayNavigation(const Format& format)
    : format_(format), zone_(QByteArray::fromStdString(format.timeZoneID())) {
    // An unknown or empty zone ID falls back to the system zone, so every later conversion works
    // with a valid zone.
    if (!zone_.isValid()) {
        zone_ = QTimeZone::systemTimeZone();
    }
}

QDate DayNavigation::calendarDay(ostrel::Time date) const {
    const std::optional<QDateTime> local = LocalDay::dateTime(date, zone_);
    // A time that LocalDay cannot place comes back as an invalid QDate.
    return local ? local->date() : QDate();
}

ostrel::Time DayNavigation::startOfDay(const QDate& day) const {
    // Milliseconds since the epoch are divided by 1000, which gives seconds with a fraction.
    return static_cast<double>(day.startOfDay(zone_).toMSecsSinceEpoch()) / 1000.0;
}

ostrel::Time DayNavigation::startOfDay(ostrel::Time date) const {
    return LocalDay::start(date, zone_);
}

bool DayNavigation::isToday(ostrel::Time day, ostrel::Time now) const {
    return calendarDay(day) == calendarDay(now);
}

ostrel::Time DayNavigation::nextDay(ostrel::Time day) const {
    return LocalDay::next(day, zone_);
}

std::optional<ostrel::Time> DayNavigation::atClockTime(ostrel::Time day, const QTime& time) const {
    const QDate date = calendarDay(day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    const QDateTime moment(date, time, zone_);
    // A reading the clock skips comes back moved past the change, or invalid.
    if (!moment.isValid() || moment.date() != date || moment.time() != time) {
        return std::nullopt;
    }
    return static_cast<double>(moment.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<ostrel::Time> DayNavigation::shifted(ostrel::Time day, int days, ostrel::Time now) const {
    const std::optional<QDateTime> bound = LocalDay::dateTime(day, zone_);
    // If the bound is missing, the target stays invalid, so the one check below covers both
    // failures.
    const QDate target = bound ? bound->date().addDays(days) : QDate();
    if (!target.isValid()) {
        return std::nullopt;
    }
    // The day is judged at the bound day's time of day: stepping forward from yesterday afternoon
    // waits until that time today.
    QDateTime atSameTime(target, bound->time(), zone_);
    if (!atSameTime.isValid()) {
        atSameTime = target.startOfDay(zone_); // a time a clock change skips on that day
    }
    // For example, with a bound of yesterday at 15:00 and days = 1, the target moment is today at
    // 15:00. At 10:00 now that moment is still to come and nullopt is returned; after 15:00 the
    // start of today is returned.
    if (!atSameTime.isValid() || static_cast<double>(atSameTime.toMSecsSinceEpoch()) / 1000.0 > now) {
        return std::nullopt;
    }
    // The result is the target day's start, not the same-time moment used for the check.
    return startOfDay(target);
}

QString DayNavigation::relativeLabel(ostrel::Time day, ostrel::Time now) const {
    const QDate date = calendarDay(day);
    const QDate today = calendarDay(now);
    if (date == today) {
        return QCoreApplication::translate("DayNavigator", "Today");
    }
    if (date == today.addDays(-1)) {
        return QCoreApplication::translate("DayNavigator", "Yesterday");
    }
    // Any day other than today or yesterday, later ones included, gets Format's relative wording.
    return format_.relativeDateTime(day, now);
}

} // namespace vesperline
