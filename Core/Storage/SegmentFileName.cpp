#include "Storage/SegmentFileName.h"

#include <charconv>
#include <string>

namespace ostrel {

std::optional<SegmentFileName> SegmentFileName::parse(const std::filesystem::path& file) {
    if (file.extension() != ".mp4") {
        return std::nullopt;
    }
    const std::string stem = file.stem().string();
    const std::size_t dash = stem.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    std::uint32_t display = 0;
    std::int64_t milliseconds = 0;
    const char* end = stem.data() + stem.size();
    const auto displayRead = std::from_chars(stem.data(), stem.data() + dash, display);
    const auto startRead = std::from_chars(stem.data() + dash + 1, end, milliseconds);
    if (displayRead.ec != std::errc() || displayRead.ptr != stem.data() + dash ||
        startRead.ec != std::errc() || (startRead.ptr != end && *startRead.ptr != '-')) {
        return std::nullopt;
    }
    return SegmentFileName{display, static_cast<Time>(milliseconds) / 1000.0};
}

} // namespace ostrel
