#pragma once

namespace vesperline {

// Why a retention pass deleted nothing by age: the wall clock stands further ahead than the memory
// bears out, so what it would call old may be moments of minutes ago.
struct RetentionHold {
    enum class Reason {
        // On this boot the wall clock moved further than the time since the last pass.
        clockMovedAhead,
        // The clock stands further past the newest moment than the shortest retention period.
        clockPastNewestMoment,
        // The newest moments stand far past the ones before them and have not yet kept time long
        // enough to vouch for the clock: a clock wrong from the start of a boot looks so.
        clockJumpedPastMoments,
        // The newest moments could not be read to judge the clock by.
        momentsUnread,
    };
    Reason reason = Reason::clockMovedAhead;
    // How far: the move, the distance to the newest moment, or the jump; seconds.
    double seconds = 0;

    bool operator==(const RetentionHold&) const = default;
};

} // namespace vesperline
