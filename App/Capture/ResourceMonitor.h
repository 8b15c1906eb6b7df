#pragma once

#include "Platform/PowerSource.h"
#include "Platform/ProcessResources.h"
#include "Runtime/SerialQueue.h"
#include "Runtime/SystemClock.h"
#include "Runtime/TimerSource.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace vesperline {

class StoreHub;

// Measures what the application itself costs: once a minute, the processor time and energy spent
// since the previous sample are added to today's statistics, and the owner is told. Sampling and
// writing run on the monitor's own queue. Create and destroy it on the main thread.
class ResourceMonitor final {
  public:
    static constexpr double sampleInterval = 60;
    static constexpr double sampleLeeway = 10;

    // Reads the battery's full-charge energy once, here. The hub, sources, clock and timers must
    // outlive the monitor.
    ResourceMonitor(StoreHub& hub, platform::ProcessResources& resources, const platform::PowerSource& power,
                    const ostrel::Clock& clock = systemClock(),
                    TimerSource& timers = TimerSource::standard());
    ~ResourceMonitor();
    ResourceMonitor(const ResourceMonitor&) = delete;
    ResourceMonitor& operator=(const ResourceMonitor&) = delete;

    // Called on the main thread after each write of statistics; read when the call runs.
    std::function<void()> onUpdate;

    // Takes the baseline sample (what was spent before is not today's) and samples every minute
    // from a minute on. Returns at once; call once.
    void start();
    // Waits for a sample in progress, then samples and writes at once: the application calls it
    // when it quits, so the last part of a minute is counted.
    void finalSample();

    // The full-charge energy of the machine's batteries in watt-hours; none without a battery.
    std::optional<double> batteryWh() const { return batteryWh_; }
    // Whether the energy figures are measured or estimated from processor time.
    platform::EnergyMethod energyMethod() const { return resources_.energyMethod(); }

    // What this run of the application spent today and for how long it has run today: since it
    // started, or since midnight when it started on an earlier day. From any thread.
    struct RunToday {
        double cpuSeconds = 0;
        double seconds = 0;
        bool operator==(const RunToday&) const = default;
    };
    RunToday runToday() const;

  private:
    // One sample and, when something was spent, one write; on the queue.
    void tick();
    // Adds what the last sample found spent to today's part of this run; on the queue.
    void countToday(double cpuSeconds);

    StoreHub& hub_;
    platform::ProcessResources& resources_;
    const ostrel::Clock& clock_;
    TimerSource& timers_;
    const std::optional<double> batteryWh_;
    std::optional<platform::ResourceSample> last_; // on the queue only
    // Today's part of this run, kept on the queue and read from any thread.
    struct TodaysRun {
        std::string day;
        ostrel::Time since = 0;
        double cpuSeconds = 0;
    };
    mutable std::mutex runMutex_;
    TodaysRun todaysRun_;
    std::unique_ptr<QObject> mainContext_; // drops `onUpdate` posts once the monitor is gone
    SerialQueue queue_;                    // declared before the timer, which posts to it
    std::unique_ptr<TimerSource::Timer> timer_;
};

} // namespace vesperline
