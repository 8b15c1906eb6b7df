#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>

U_NAMESPACE_BEGIN
class Locale;
class MeasureFormat;
U_NAMESPACE_END

namespace ostrel {

// Lengths of time in hours and minutes, in a locale's short unit names with zero units left out
// ("1 hr, 5 min", "45 min"): one wording for every program that writes a duration, the app's
// screens and the assistants' server alike. Built once, then only read: safe from several threads.
class DurationFormat {
  public:
    explicit DurationFormat(const icu::Locale& locale);
    ~DurationFormat();
    DurationFormat(const DurationFormat&) = delete;
    DurationFormat& operator=(const DurationFormat&) = delete;

    // The whole hours and minutes of `seconds` (its size, whatever its sign), "0 min" below a
    // minute; empty when `seconds` is no number or the locale gives no text.
    std::string hoursMinutes(double seconds) const;
    // As `hoursMinutes`, but anything under a minute shows as one minute ("1m" when the locale gives
    // no text for it).
    std::string duration(double seconds) const;

  private:
    std::unique_ptr<icu::MeasureFormat> format_;
};

} // namespace ostrel
