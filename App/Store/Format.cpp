/*
 * Writes display texts and reads typed dates through ICU for one locale and time zone. A Format
 * owns one Formatters, whose formatters are each wrapped in OnFirstUse: built once, by the first
 * call that needs it, and only read afterwards. Methods that need a calendar clone a template,
 * because setting a time changes an ICU calendar. Formatters used by a single method (bytes,
 * count, decimal, plural, and readDate's pattern generator and readers) are built anew for each
 * call. Text crosses between ICU's UnicodeString and QString by copying its UTF-16 units directly.
 */
#include "Store/Format.h"

#include "Support/DurationFormat.h"

#include <QCoreApplication>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/listformatter.h>
#include <unicode/measure.h>
#include <unicode/msgfmt.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vesperline {

namespace {

QString toQString(const icu::UnicodeString& text) {
    // QChar and ICU's UChar are both UTF-16 code units, so the buffer is copied unit for unit with
    // no conversion.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate icuDate(ostrel::Time time) {
    // ostrel::Time counts seconds and ICU's UDate counts milliseconds since 1970: 1.5 becomes
    // 1500.0.
    return time * 1000.0;
}

std::unique_ptr<icu::DateFormat> withZone(icu::DateFormat* format, const icu::TimeZone& zone) {
    // Takes ownership of what an ICU factory returned; a null from a failed factory stays null,
    // and formatDate then gives empty text.
    std::unique_ptr<icu::DateFormat> owned(format);
    if (owned) {
        owned->setTimeZone(zone);
    }
    return owned;
}

// A date format from a skeleton such as "dMMM": the locale's own order and punctuation for those fields.
std::unique_ptr<icu::DateFormat> fromSkeleton(icu::DateTimePatternGenerator* generator, const char* skeleton,
                                              const icu::Locale& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // With no generator, or when no best pattern is found, the skeleton itself serves as the
    // pattern: "dMMM" then formats day and short month in that fixed order, without the locale's
    // punctuation.
    const icu::UnicodeString pattern = generator ? generator->getBestPattern(skeleton, status) : skeleton;
    auto format =
        std::make_unique<icu::SimpleDateFormat>(U_SUCCESS(status) ? pattern : skeleton, locale, status);
    format->setTimeZone(zone);
    return format;
}

QString formatDate(const icu::DateFormat* format, ostrel::Time date) {
    icu::UnicodeString text;
    if (format) {
        format->format(icuDate(date), text);
    }
    return toQString(text);
}

// `pattern` with its two-letter days and months ("dd", "MM") made one letter, so that they read a
// day or month typed without its leading zero as well as with it; names of months ("MMM") stay.
icu::UnicodeString withoutLeadingZeros(const icu::UnicodeString& pattern) {
    icu::UnicodeString result;
    // Walks the pattern one run of equal letters at a time: "dd.MM.yyyy" becomes "d.M.yyyy", while
    // "MMM d" and "yy" stay as they are.
    for (int32_t at = 0; at < pattern.length();) {
        const char16_t letter = pattern.charAt(at);
        int32_t run = 1;
        while (at + run < pattern.length() && pattern.charAt(at + run) == letter) {
            ++run;
        }
        // Only a run of exactly two is shortened; one, three or four letters keep their meaning.
        const bool padded = run == 2 && (letter == u'd' || letter == u'M');
        result.append(pattern, at, padded ? 1 : run);
        at += run;
    }
    return result;
}

// The zone of the process (from TZ), as ICU sees it.
std::string defaultTimeZoneID() {
    // createDefault gives the zone ICU takes for the process, from TZ when set.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    std::string name;
    zone->getID(id).toUTF8String(name);
    return name;
}

QString formatNumber(const icu::number::LocalizedNumberFormatter& format, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = format.formatDouble(value, status).toString(status);
    // Empty on failure; decimal and percent check for empty text to fall back.
    return U_SUCCESS(status) ? toQString(text) : QString();
}

// A formatter built the first time it is asked for, by whichever thread asks first: the app starts
// without building formats it may not need, and a screen that shows no dates builds no date formats.
template <typename T> class OnFirstUse {
  public:
    // call_once makes threads that arrive together wait until the one running `make` is done, and
    // all then get the same pointer. If `make` throws, the flag stays unset and the next call
    // tries again. A `make` that returns null leaves null for good, so callers that can fail
    // (list, relative) check for it.
    template <typename Make> const T* get(Make make) const {
        std::call_once(once_, [&] { value_ = make(); });
        return value_.get();
    }

  private:
    // Mutable so that building can happen behind a const accessor.
    mutable std::once_flag once_;
    mutable std::unique_ptr<T> value_;
};

} // namespace

// Holds the locale and zone the constructor sets, and lazily everything built from them; every
// accessor dereferences `zone`.
struct Format::Formatters {
    icu::Locale locale;
    std::string zoneID;
    std::unique_ptr<icu::TimeZone> zone;

    // The formats made from skeletons, together: they share one pattern generator, which is not
    // safe to use from two threads at once.
    // Both clocks come from "j" skeletons: the locale's own hour cycle, so that a screen that shows
    // both never mixes a 12-hour and a 24-hour clock.
    struct SkeletonFormats {
        std::unique_ptr<icu::DateFormat> time;
        std::unique_ptr<icu::DateFormat> timeWithSeconds;
        std::unique_ptr<icu::DateFormat> dayTitle;
        std::unique_ptr<icu::DateFormat> dayMonth;
        std::unique_ptr<icu::DateFormat> dayMonthYear;
        std::unique_ptr<icu::DateFormat> numericDate;
        std::unique_ptr<icu::DateFormat> weekdayDay; // of calendar dates, so in UTC
    };

    const ostrel::DurationFormat& durations() const {
        return *durations_.get([this] { return std::make_unique<ostrel::DurationFormat>(locale); });
    }
    const icu::DateFormat* mediumDate() const {
        return mediumDate_.get([this] {
            return withZone(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale), *zone);
        });
    }
    const SkeletonFormats& skeletons() const {
        return *skeletons_.get([this] {
            // fromSkeleton uses each skeleton as its own pattern when there is no generator, so a
            // missing generator degrades the formats rather than failing.
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(locale, status));
            auto formats = std::make_unique<SkeletonFormats>();
            // "j" is the locale's preferred hour, "m" minutes, "s" seconds, "EEEE" the full
            // weekday, "MMMM" the full month, "yy" a two-digit year.
            formats->time = fromSkeleton(generator.get(), "jm", locale, *zone);
            formats->timeWithSeconds = fromSkeleton(generator.get(), "jms", locale, *zone);
            formats->dayTitle = fromSkeleton(generator.get(), "EEEEdMMMM", locale, *zone);
            formats->dayMonth = fromSkeleton(generator.get(), "dMMM", locale, *zone);
            formats->dayMonthYear = fromSkeleton(generator.get(), "dMMMyy", locale, *zone);
            formats->numericDate = fromSkeleton(generator.get(), "yMd", locale, *zone);
            // Formatted in GMT, because weekdayDay passes noon of the date in UTC.
            formats->weekdayDay = fromSkeleton(generator.get(), "EEEd", locale, *icu::TimeZone::getGMT());
            return formats;
        });
    }
    // A template: cloned for every use.
    const icu::Calendar& calendar() const {
        return *calendar_.get([this] {
            UErrorCode status = U_ZERO_ERROR;
            // The root locale is the fallback when the user's locale yields no calendar; status is
            // reset first, since ICU calls do nothing when handed a failed status.
            std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(*zone, locale, status));
            if (U_FAILURE(status) || !made) {
                status = U_ZERO_ERROR;
                made.reset(icu::Calendar::createInstance(*zone, icu::Locale::getRoot(), status));
            }
            return made;
        });
    }
    const icu::number::LocalizedNumberFormatter& percent() const {
        return *percent_.get([this] {
            // Scaled by 100 with the locale's percent sign and up to one fraction digit: 0.125
            // gives "12.5%", 0.5 gives "50%", 0.12345 gives "12.3%".
            return std::make_unique<icu::number::LocalizedNumberFormatter>(
                icu::number::NumberFormatter::withLocale(locale)
                    .unit(icu::NoUnit::percent())
                    .scale(icu::number::Scale::powerOfTen(2))
                    .precision(icu::number::Precision::minMaxFraction(0, 1)));
        });
    }
    const icu::ListFormatter* list() const {
        return list_.get([this] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::ListFormatter> made(
                icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
            // Null on failure, so that list() joins with commas instead.
            return U_SUCCESS(status) ? std::move(made) : nullptr;
        });
    }
    const icu::RelativeDateTimeFormatter* relative() const {
        return relative_.get([this] {
            UErrorCode status = U_ZERO_ERROR;
            auto made = std::make_unique<icu::RelativeDateTimeFormatter>(
                locale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
            return U_SUCCESS(status) ? std::move(made) : nullptr;
        });
    }

    // The calendar day of `time` in this zone and calendar: era, year, month, day.
    std::vector<int> day(ostrel::Time time, int dayOffset = 0) const {
        // Cloned because setTime and add change the calendar, and the template is shared between
        // threads.
        std::unique_ptr<icu::Calendar> cal(calendar().clone());
        UErrorCode status = U_ZERO_ERROR;
        cal->setTime(icuDate(time), status);
        if (dayOffset != 0) {
            cal->add(UCAL_DATE, dayOffset, status);
        }
        // The era is part of the day so that years in different eras never compare equal; the
        // month is ICU's, counted from 0.
        return {cal->get(UCAL_ERA, status), cal->get(UCAL_YEAR, status), cal->get(UCAL_MONTH, status),
                cal->get(UCAL_DATE, status)};
    }

  private:
    OnFirstUse<ostrel::DurationFormat> durations_;
    OnFirstUse<icu::DateFormat> mediumDate_;
    OnFirstUse<SkeletonFormats> skeletons_;
    OnFirstUse<icu::Calendar> calendar_;
    OnFirstUse<icu::number::LocalizedNumberFormatter> percent_;
    OnFirstUse<icu::ListFormatter> list_;
    OnFirstUse<icu::RelativeDateTimeFormatter> relative_;
};

Format::Format(const std::string& localeName, const std::string& timeZone)
    : formatters_(std::make_unique<Formatters>()) {
    Formatters& f = *formatters_;
    f.locale = icu::Locale(localeName.c_str());
    f.zoneID = timeZone;
    // zoneID keeps the id as given, whatever zone ICU makes of it.
    f.zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
}

Format::~Format() = default;

const Format& Format::current() {
    // A function-local static: initialized once, thread-safe under C++11, and not rebuilt if the
    // default locale or TZ changes later.
    static const Format format(icu::Locale::getDefault().getName(), defaultTimeZoneID());
    return format;
}

const std::string& Format::timeZoneID() const {
    return formatters_->zoneID;
}

std::optional<QString> Format::nonBlank(const QString& text) {
    // isSpace covers line breaks and tabs; an empty text also gives nothing.
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return text;
        }
    }
    return std::nullopt;
}

QString Format::bytes(std::int64_t count) const {
    // Decimal units as for file sizes; precision grows with the unit, trailing zeros dropped.
    struct Unit {
        icu::MeasureUnit unit;
        double size;
        int fractionDigits;
    };
    // Tried largest first, so the first unit the magnitude reaches is chosen: 1,234,567 bytes
    // picks megabytes and shows as "1.2 MB", 3,456,789,012 shows as "3.46 GB".
    const Unit units[] = {{icu::MeasureUnit::getGigabyte(), 1e9, 2},
                          {icu::MeasureUnit::getMegabyte(), 1e6, 1},
                          {icu::MeasureUnit::getKilobyte(), 1e3, 0}};
    const double magnitude = std::fabs(static_cast<double>(count));
    // Anything under 1000 bytes, zero included, falls to kilobytes.
    const Unit* chosen = &units[2];
    for (const Unit& unit : units) {
        if (magnitude >= unit.size) {
            chosen = &unit;
            break;
        }
    }
    double value = static_cast<double>(count) / chosen->size;
    // 512 bytes would be 0.512 kB and show as "1 kB" rather than "1 kB" rounded down to nothing; 0
    // bytes still shows "0 kB". The sign is kept for negatives.
    if (count != 0 && magnitude < 1e3) {
        value = count > 0 ? 1 : -1; // a file that holds anything never shows as 0 kB
    }
    const auto format = icu::number::NumberFormatter::withLocale(formatters_->locale)
                            .unit(chosen->unit)
                            .unitWidth(UNUM_UNIT_WIDTH_SHORT)
                            .precision(icu::number::Precision::maxFraction(chosen->fractionDigits));
    return formatNumber(format, value);
}

QString Format::hoursMinutes(double seconds) const {
    return QString::fromStdString(formatters_->durations().hoursMinutes(seconds));
}

QString Format::time(ostrel::Time date) const {
    return formatDate(formatters_->skeletons().time.get(), date);
}

QString Format::timeWithSeconds(ostrel::Time date) const {
    return formatDate(formatters_->skeletons().timeWithSeconds.get(), date);
}

QString Format::mediumDate(ostrel::Time date) const {
    return formatDate(formatters_->mediumDate(), date);
}

QString Format::dayTitle(ostrel::Time date) const {
    return formatDate(formatters_->skeletons().dayTitle.get(), date);
}

QString Format::numericDate(ostrel::Time date) const {
    return formatDate(formatters_->skeletons().numericDate.get(), date);
}

std::optional<QDate> Format::readDate(const QString& text, const QDate& today) const {
    const Formatters& f = *formatters_;
    const icu::UnicodeString typed(reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
    const icu::UnicodeString trimmed = icu::UnicodeString(typed).trim();
    if (trimmed.isEmpty() || !today.isValid()) {
        return std::nullopt;
    }
    // Qt's ISO form is tried before the locale's forms, so "2025-06-08" reads the same in every
    // locale.
    if (const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate); iso.isValid()) {
        return iso;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Built per call rather than shared, since a pattern generator is not safe across threads.
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(f.locale, status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const auto best = [&](const char* skeleton) {
        UErrorCode patternStatus = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(skeleton, patternStatus);
        return U_SUCCESS(patternStatus) ? pattern : icu::UnicodeString();
    };
    icu::UnicodeString medium;
    // Only a SimpleDateFormat exposes its pattern; otherwise the medium form is empty and skipped.
    if (const auto* mediumFormat = dynamic_cast<const icu::SimpleDateFormat*>(f.mediumDate())) {
        mediumFormat->toPattern(medium);
    }
    // The forms with a year, then those without; a form is tried only when the whole text is taken.
    struct Form {
        icu::UnicodeString pattern;
        bool withYear;
    };
    // Forms with a year come first; with whole-text matching, "6/8/2025" cannot be read by a
    // yearless form anyway.
    const Form forms[] = {{best("yMd"), true}, {medium, true}, {best("Md"), false}, {best("MMMd"), false}};

    // Dates are read in UTC, so a day is the same whatever the zone; days count from 1970-01-01.
    const QDate epoch(1970, 1, 1);
    // Whole days times 86,400,000 ms: 1970-01-02 becomes 86,400,000.
    const auto udateOf = [&](const QDate& date) {
        return static_cast<UDate>(epoch.daysTo(date)) * 86400000.0;
    };
    const auto dateOf = [&](UDate time) {
        // floor keeps times before 1970 on the right day: -1 ms maps to day -1, 1969-12-31.
        return epoch.addDays(static_cast<qint64>(std::floor(time / 86400000.0)));
    };
    std::unique_ptr<icu::Calendar> calendar(f.calendar().clone());
    // Parsing in GMT makes a parsed midnight map back to the same date through dateOf.
    calendar->adoptTimeZone(icu::TimeZone::getGMT()->clone());
    calendar->setLenient(false); // the 30th of February is no date, not the 2nd of March
    // A two-digit year is one of the hundred years that end with this one.
    const UDate centuryStart = udateOf(QDate(today.year() - 99, 1, 1));

    for (const Form& form : forms) {
        if (form.pattern.isEmpty()) {
            continue;
        }
        status = U_ZERO_ERROR;
        icu::SimpleDateFormat reader(withoutLeadingZeros(form.pattern), f.locale, status);
        if (U_FAILURE(status)) {
            continue;
        }
        reader.set2DigitYearStart(centuryStart, status);
        // Cleared so that fields parsed by an earlier form never carry into this one.
        calendar->clear();
        icu::ParsePosition position(0);
        reader.parse(trimmed, *calendar, position);
        // A form must take the whole text without error: the "Md" form stops at the second slash
        // of "6/8/2025" and is rejected.
        if (position.getErrorIndex() >= 0 || position.getIndex() != trimmed.length()) {
            continue;
        }
        if (form.withYear) {
            status = U_ZERO_ERROR;
            // The calendar is strict, so February 30 fails here and the next form is tried.
            const UDate time = calendar->getTime(status);
            if (U_SUCCESS(status)) {
                return dateOf(time);
            }
            continue;
        }
        // No year: this year's date if it has come, else the one before it (Feb 29 looks further back).
        std::unique_ptr<icu::Calendar> now(calendar->clone());
        status = U_ZERO_ERROR;
        now->setTime(udateOf(today), status);
        const int32_t thisYear = now->get(UCAL_EXTENDED_YEAR, status);
        // Goes back year by year from today's: with today 2025-06-08, "Dec 5" gives 2025-12-05,
        // which is after today, so 2024-12-05 is returned. "Feb 29" fails in years without it and
        // reaches the nearest leap year within eight, enough to span a skipped century leap year.
        for (int32_t year = thisYear; U_SUCCESS(status) && year > thisYear - 8; --year) {
            UErrorCode yearStatus = U_ZERO_ERROR;
            calendar->set(UCAL_EXTENDED_YEAR, year);
            const UDate time = calendar->getTime(yearStatus);
            if (U_SUCCESS(yearStatus) && dateOf(time) <= today) {
                return dateOf(time);
            }
        }
    }
    return std::nullopt;
}

QString Format::weekdayDay(int year, int month, int day) const {
    using namespace std::chrono;
    // The calendar types keep only small fields, so out-of-range values are refused before they wrap.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    // The range check above keeps these narrow chrono fields from wrapping; ok() then refuses days
    // the month lacks, so (2025, 2, 30) gives empty text.
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) {
        return {};
    }
    // Noon of that date in UTC, formatted in UTC: the date itself, whatever the zones around it.
    const auto noon = sys_days(date) + hours(12);
    // Noon stays on the same date in UTC, and the format is UTC as well.
    return formatDate(formatters_->skeletons().weekdayDay.get(),
                      duration_cast<seconds>(noon.time_since_epoch()).count());
}

QString Format::duration(double seconds) const {
    return QString::fromStdString(formatters_->durations().duration(seconds));
}

QString Format::momentLabel(ostrel::Time date, ostrel::Time now) const {
    const Formatters& f = *formatters_;
    const QString clock = time(date);
    // Days are compared in the instance's zone and calendar, era through day.
    const std::vector<int> day = f.day(date);
    const std::vector<int> today = f.day(now);
    if (day == today) {
        return QCoreApplication::translate("Format", "Today %1").arg(clock);
    }
    // Yesterday is found by the calendar stepping now back one day, which handles month and year
    // starts and shorter days.
    if (day == f.day(now, -1)) {
        return QCoreApplication::translate("Format", "Yesterday %1").arg(clock);
    }
    // Same era and year shows the date without the year.
    const bool sameYear = day[0] == today[0] && day[1] == today[1];
    const Formatters::SkeletonFormats& skeletons = f.skeletons();
    return formatDate((sameYear ? skeletons.dayMonth : skeletons.dayMonthYear).get(), date) +
           QLatin1Char(' ') + clock;
}

QString Format::relativeDateTime(ostrel::Time date, ostrel::Time now) const {
    const Formatters& f = *formatters_;
    // Null when ICU could not build the formatter; the label is then empty.
    const icu::RelativeDateTimeFormatter* relative = f.relative();
    if (!relative) {
        return {};
    }
    struct Unit {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    std::unique_ptr<icu::Calendar> calendar(f.calendar().clone());
    UErrorCode status = U_ZERO_ERROR;
    // Counting starts from now, so a date before now gives negative amounts, which ICU words as
    // past ("3 days ago").
    calendar->setTime(icuDate(now), status);
    // Each difference moves the calendar on by that many units, so the next unit counts the rest.
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& candidate : units) {
        // fieldDifference also moves the calendar on by the amount it returns. Now March 10 at
        // noon and date March 7 at noon: years, months and weeks give 0, days give -3, and "days"
        // is chosen.
        amount = calendar->fieldDifference(icuDate(date), candidate.field, status);
        if (U_FAILURE(status)) {
            return {};
        }
        if (amount != 0) {
            unit = candidate.unit;
            break;
        }
    }
    // When every unit gives 0, the amount is 0 in seconds.
    icu::UnicodeString text;
    relative->formatNumeric(amount, unit, text, status);
    return U_SUCCESS(status) ? toQString(text) : QString();
}

QString Format::count(std::int64_t value) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(formatters_->locale)
                                        .formatInt(value, status)
                                        .toString(status);
    // Plain digits without grouping when ICU fails.
    return U_SUCCESS(status) ? toQString(text) : QString::number(value);
}

QString Format::decimal(int digits, double value) const {
    // A negative count of digits is treated as zero.
    digits = std::max(0, digits);
    const auto format = icu::number::NumberFormatter::withLocale(formatters_->locale)
                            .precision(icu::number::Precision::fixedFraction(digits));
    QString text = formatNumber(format, value);
    if (text.isEmpty()) {
        char fallback[64];
        // The fallback rounds the same way but without the locale's separators or grouping.
        std::snprintf(fallback, sizeof fallback, "%.*f", digits, value);
        text = QString::fromLatin1(fallback);
    }
    return text;
}

QString Format::percent(double fraction) const {
    QString text = formatNumber(formatters_->percent(), fraction);
    if (text.isEmpty()) {
        // The fallback truncates: 0.125 gives "12%".
        text = QString::number(static_cast<long long>(fraction * 100)) + QLatin1Char('%');
    }
    return text;
}

QString Format::list(const QStringList& items) const {
    std::vector<icu::UnicodeString> parts;
    for (const QString& item : items) {
        parts.emplace_back(reinterpret_cast<const UChar*>(item.utf16()), static_cast<int32_t>(item.size()));
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::ListFormatter* format = formatters_->list();
    if (format) {
        // An empty list gives empty text.
        format->format(parts.data(), static_cast<int32_t>(parts.size()), text, status);
    }
    // Joined with ", " when no list formatter could be built or formatting failed.
    return format && U_SUCCESS(status) ? toQString(text) : items.join(QStringLiteral(", "));
}

QString Format::plural(const QString& message, std::initializer_list<std::int64_t> counts) const {
    const icu::UnicodeString pattern(reinterpret_cast<const UChar*>(message.utf16()),
                                     static_cast<int32_t>(message.size()));
    UErrorCode status = U_ZERO_ERROR;
    const icu::MessageFormat format(pattern, formatters_->locale, status);
    if (U_FAILURE(status)) {
        return message;
    }
    std::vector<icu::Formattable> arguments;
    // The counts become arguments {0}, {1}, ... in the order given.
    for (const std::int64_t count : counts) {
        arguments.emplace_back(static_cast<int64_t>(count));
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format.format(arguments.data(), static_cast<int32_t>(arguments.size()), text, position, status);
    // A message ICU could read but not format also comes back unchanged.
    return U_SUCCESS(status) ? toQString(text) : message;
}

QString Format::languageName() const {
    const icu::Locale& locale = formatters_->locale;
    const char* code = locale.getLanguage();
    // A locale with no language code is named as English.
    const icu::Locale language((code && *code) ? code : "en");
    icu::UnicodeString name;
    // The language's name in the locale's own language.
    language.getDisplayLanguage(locale, name);
    // ICU gives the code itself back when it knows no name for it.
    if (name.isEmpty() || name == icu::UnicodeString(language.getLanguage())) {
        return QStringLiteral("English");
    }
    return toQString(name);
}

} // namespace vesperline
