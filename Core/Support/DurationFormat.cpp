#include "Support/DurationFormat.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <vector>

namespace ostrel {

DurationFormat::DurationFormat(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::MeasureFormat>(locale, UMEASFMT_WIDTH_SHORT, status);
    if (U_SUCCESS(status)) {
        format_ = std::move(made);
    }
}

DurationFormat::~DurationFormat() = default;

std::string DurationFormat::hoursMinutes(double seconds) const {
    if (!std::isfinite(seconds) || !format_) {
        return {};
    }
    const auto totalMinutes = static_cast<long long>(std::fabs(seconds) / 60.0);
    const long long hours = totalMinutes / 60;
    const long long minutes = totalMinutes % 60;
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    if (hours > 0) {
        measures.emplace_back(static_cast<double>(hours), icu::MeasureUnit::createHour(status), status);
    }
    if (minutes > 0 || hours == 0) {
        measures.emplace_back(static_cast<double>(minutes), icu::MeasureUnit::createMinute(status), status);
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    format_->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    std::string utf8;
    if (U_SUCCESS(status)) {
        text.toUTF8String(utf8);
    }
    return utf8;
}

std::string DurationFormat::duration(double seconds) const {
    if (seconds < 60) {
        const std::string minute = hoursMinutes(60);
        return minute.empty() ? "1m" : minute;
    }
    return hoursMinutes(seconds);
}

} // namespace ostrel
