#include "Capture/ResourceMonitor.h"

#include "Runtime/MainThread.h"
#include "Store/LocalDay.h"
#include "Store/StoreHub.h"

#include <QObject>

#include <cmath>

namespace vesperline {

namespace {

// What was spent between two counts; a count that went back, or no number, counts nothing.
double spent(double before, double after) {
    const double difference = after - before;
    return std::isnan(difference) || difference < 0 ? 0 : difference;
}

} // namespace

ResourceMonitor::ResourceMonitor(StoreHub& hub, platform::ProcessResources& resources,
                                 const platform::PowerSource& power, const ostrel::Clock& clock,
                                 TimerSource& timers)
    : hub_(hub), resources_(resources), clock_(clock), timers_(timers),
      batteryWh_(power.batteryCapacityWattHours()), mainContext_(std::make_unique<QObject>()),
      queue_(".resources", QThread::LowPriority) {}

ResourceMonitor::~ResourceMonitor() {
    // The timer is made on the queue, so it is dropped there too.
    queue_.sync([this] { timer_.reset(); });
}

void ResourceMonitor::start() {
    queue_.async([this] {
        {
            const ostrel::Time now = clock_.now();
            std::lock_guard lock(runMutex_);
            todaysRun_ = {ostrel::MemoryStore::dayKey(now), now, 0};
        }
        last_ = resources_.sample();
        timer_ = timers_.schedule(queue_, sampleInterval, sampleInterval, sampleLeeway, [this] { tick(); });
    });
}

void ResourceMonitor::finalSample() {
    queue_.sync([this] { tick(); });
}

void ResourceMonitor::tick() {
    const std::optional<platform::ResourceSample> sample = resources_.sample();
    if (!sample) {
        return; // the next good sample is compared with the last good one, so nothing is lost
    }
    if (last_) {
        ostrel::StatsDelta delta;
        delta.cpuSeconds = spent(last_->cpuSeconds, sample->cpuSeconds);
        delta.energyJoules = spent(last_->energyJoules, sample->energyJoules);
        countToday(delta.cpuSeconds);
        if (!delta.isEmpty()) {
            try {
                hub_.sync([&](ostrel::MemoryStore& store) {
                    store.addStats(ostrel::MemoryStore::dayKey(clock_.now()), delta);
                });
            } catch (...) {
                // The hub has looked for damage; a lost minute of statistics is not worth more.
            }
            MainThread::post(mainContext_.get(), [this] {
                if (onUpdate) {
                    onUpdate();
                }
            });
        }
    }
    last_ = sample;
}

void ResourceMonitor::countToday(double cpuSeconds) {
    const ostrel::Time now = clock_.now();
    const std::string day = ostrel::MemoryStore::dayKey(now);
    std::lock_guard lock(runMutex_);
    if (todaysRun_.day != day) {
        // What was spent since the last sample counts for the day it is written to.
        todaysRun_ = {day, LocalDay::start(now), 0};
    }
    todaysRun_.cpuSeconds += cpuSeconds;
}

ResourceMonitor::RunToday ResourceMonitor::runToday() const {
    const ostrel::Time now = clock_.now();
    std::lock_guard lock(runMutex_);
    if (todaysRun_.day.empty()) {
        return {};
    }
    if (todaysRun_.day != ostrel::MemoryStore::dayKey(now)) {
        return {0, now - LocalDay::start(now)};
    }
    return {todaysRun_.cpuSeconds, now - todaysRun_.since};
}

} // namespace vesperline
