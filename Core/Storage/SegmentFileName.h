#pragma once

#include "Support/Time.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ostrel {

// What a segment file's name says: "<display>-<start in milliseconds>.mp4", a rewritten copy followed
// by "-<eight hexadecimal digits>" before the extension.
struct SegmentFileName {
    std::uint32_t display = 0;
    Time start = 0;

    // How long after its named start a segment file may hold pictures: a segment rolls over after half
    // an hour, and a rewritten one keeps the name of the file it was made from.
    static constexpr double span = 1800 + 60;

    // None for a name the app does not give.
    static std::optional<SegmentFileName> parse(const std::filesystem::path& file);
};

} // namespace ostrel
