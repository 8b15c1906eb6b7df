/*
 * Caches each process's application by pid, checked against the process start time, and calls the
 * workspace only on a miss or an expired entry.
 */
#include "Platform/Linux/ProcessApplications.h"

#include "Platform/Linux/ApplicationIdentity.h"

namespace vesperline::platform {

std::optional<RunningApplication> ProcessApplications::application(std::int32_t pid, Clock::time_point now) {
    const std::optional<unsigned long long> started = ApplicationIdentity::processStartTime(pid);
    if (!started) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = known_.find(pid);
        if (found != known_.end() && found->second.started == *started) {
            const Known& known = found->second;
            const bool settled = known.application && known.application->desktopFileKnown;
            // Example: looked up at 0 ms without a desktop file, a call at 1500 ms gets the cached
            // result, one at 2000 ms looks up again.
            if (settled || now - known.lookedUp < unsettledLife) {
                return known.application;
            }
        }
    }
    // Outside the lock: the lookup reads the display server and /proc.
    std::optional<RunningApplication> application = workspace_.runningApplication(pid);
    std::lock_guard lock(mutex_);
    // A new pid arriving at a full cache empties it; a known pid is replaced in place.
    if (known_.size() >= cacheLimit && !known_.count(pid)) {
        known_.clear();
    }
    known_[pid] = {*started, now, application};
    return application;
}

} // namespace vesperline::platform
