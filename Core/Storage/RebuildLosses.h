#pragma once

#include <cstdint>

namespace ostrel {

// What a memory rebuilt from a damaged one lacks, table by table, and the segment rows it made
// again from their files and the moments that name them.
struct RebuildLosses {
    std::int64_t moments = 0;         // rows of moments that could not be read
    std::int64_t texts = 0;           // moments kept without their text
    std::int64_t activitySpans = 0;   // stretches of activity
    std::int64_t pictures = 0;        // moments kept whose segment row was neither read nor made again
    std::int64_t dayStatistics = 0;   // days of statistics
    std::int64_t summaries = 0;       // written day summaries
    std::int64_t pendingRewrites = 0; // segments waiting for a rewrite, queued again from the moments
    std::int64_t remadeSegments = 0;  // segment rows made again: nothing of theirs is lost

    // Whether every moment, its text and picture, and every figure of the memory went over.
    bool nothingLost() const {
        return moments == 0 && texts == 0 && activitySpans == 0 && pictures == 0 && dayStatistics == 0 &&
               summaries == 0;
    }
    bool operator==(const RebuildLosses&) const = default;
};

} // namespace ostrel
