#pragma once

#include "Platform/Workspace.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vesperline::platform {

// The application of a process. An application found by its desktop file is looked up once per
// process (a process id the system gives to a later process, with another start time, is looked up
// afresh); one that is not is looked up again after a short while, since toolkits name their
// application on the window after it shows. Safe to use from several threads.
class ProcessApplications final {
  public:
    using Clock = std::chrono::steady_clock;
    // How long an application not yet found by its desktop file is taken as it was.
    static constexpr std::chrono::milliseconds unsettledLife{2000};

    explicit ProcessApplications(Workspace& workspace) : workspace_(workspace) {}
    ProcessApplications(const ProcessApplications&) = delete;
    ProcessApplications& operator=(const ProcessApplications&) = delete;

    // Absent when the process is gone or names no application.
    std::optional<RunningApplication> application(std::int32_t pid, Clock::time_point now = Clock::now());

  private:
    // The cache is emptied when it holds this many processes and another is to be added.
    static constexpr std::size_t cacheLimit = 501;

    struct Known {
        unsigned long long started = 0;
        Clock::time_point lookedUp;
        std::optional<RunningApplication> application;
    };

    Workspace& workspace_;
    std::mutex mutex_;
    std::map<std::int32_t, Known> known_;
};

} // namespace vesperline::platform
