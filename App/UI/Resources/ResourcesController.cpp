/*
 * Holds the figures the application model pushes in and emits `changed` only when one actually
 * differs. On request it turns them into the resources screen's texts and chart bars through
 * `ResourcesTexts`. The week's statistics come separately: `setShown(true)`, and `momentsRemoved`
 * while shown, call `load`. `load` asks the model to refresh and reads the last seven days from
 * the store asynchronously. `generation_` is bumped whenever a pending read should no longer
 * count, and the read's callback drops its answer if the number moved meanwhile. User actions open
 * the data folder or start maintenance through the model's callbacks.
 */
#include "UI/Resources/ResourcesController.h"

#include "Capture/ResourceMonitor.h"
#include "Model/AppSettings.h"
#include "Runtime/WhenFinished.h"
#include "Store/FutureOutcome.h"
#include "Store/LocalDay.h"
#include "Store/StoreHub.h"

#include <algorithm>

namespace vesperline {

namespace {

// Energy figures are in joules (watt-seconds); dividing by this gives watt-hours, so 7200 J is 2
// Wh.
constexpr double secondsPerHour = 3600;

// `now` moved back by six days in the local calendar; `now` itself when the calendar has no such day.
ostrel::Time sixDaysBefore(ostrel::Time now) {
    // When there is no local date-time, or the date six days back is invalid, `now` comes back
    // unchanged, and the range read below shrinks to today alone.
    const std::optional<QDateTime> local = LocalDay::dateTime(now);
    const QDateTime start = local ? local->addDays(-6) : QDateTime();
    // Milliseconds since the epoch divided by 1000 give seconds, as `ostrel::Time` holds them
    // here.
    return start.isValid() ? start.toMSecsSinceEpoch() / 1000.0 : now;
}

// Sets `field` to `value`; whether that changed it.
template <typename T> bool assign(T& field, const T& value) {
    // Every setter goes through here, so a push that repeats the current value emits nothing.
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

} // namespace

ResourcesController::ResourcesController(StoreHub& hub, const AppSettings& settings,
                                         const ResourceMonitor& resources, platform::FileViewer& fileViewer,
                                         ModelActions actions, const Format& format,
                                         const ostrel::Clock& clock, QObject* parent)
    : QObject(parent), hub_(hub), settings_(settings), resources_(resources), fileViewer_(fileViewer),
      actions_(std::move(actions)), format_(format), clock_(clock) {
    // `diskCapGB` reads the settings each time it is called, so a change only needs to announce
    // `changed`.
    connect(&settings, &AppSettings::diskCapGBChanged, this, &ResourcesController::changed);
}

// ---- The model's figures ----------------------------------------------------------------------------

void ResourcesController::setToday(const std::optional<ostrel::DayStats>& today) {
    if (assign(today_, today)) {
        emit changed();
    }
}

void ResourcesController::setStorage(const ostrel::StorageBreakdown& storage) {
    if (assign(storage_, storage)) {
        emit changed();
    }
}

void ResourcesController::setPendingOCR(std::int64_t count) {
    if (assign(pendingOCR_, count)) {
        emit changed();
    }
}

void ResourcesController::setMomentsToday(std::int64_t count) {
    if (assign(momentsToday_, count)) {
        emit changed();
    }
}

void ResourcesController::setPowerSnapshot(const ostrel::PowerSnapshot& snapshot) {
    if (assign(power_, snapshot)) {
        emit changed();
    }
}

void ResourcesController::setPolicy(const ostrel::CapturePolicy& policy) {
    if (assign(policy_, policy)) {
        emit changed();
    }
}

void ResourcesController::setMaintenanceRunning(bool running) {
    if (assign(maintenanceRunning_, running)) {
        emit changed();
    }
}

void ResourcesController::setRetentionHeldBack(const std::optional<RetentionHold>& hold) {
    if (assign(retentionHeldBack_, hold)) {
        emit changed();
    }
}

std::int64_t ResourcesController::diskCapGB() const {
    return settings_.diskCapGB();
}

// ---- The week ---------------------------------------------------------------------------------------

void ResourcesController::setShown(bool shown) {
    // An unchanged visibility does nothing, so being told "shown" again does not trigger a second
    // load.
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    ++generation_; // a load under way no longer counts
    // Hiding only bumps the generation: `week_` keeps the last week loaded until the next show
    // replaces it.
    if (shown) {
        load();
    }
}

void ResourcesController::momentsRemoved() {
    // While hidden nothing is read; the next `setShown(true)` loads anyway.
    if (shown_) {
        ++generation_; // the load under way read what is gone
        load();
    }
}

void ResourcesController::load() {
    // The refresh is optional; the week is read whether or not the model supplied it.
    if (actions_.refreshStats) {
        actions_.refreshStats();
    }
    const ostrel::Time now = clock_.now();
    // From and to are inclusive day keys: on a Wednesday they run from the previous Thursday
    // through that Wednesday, seven days.
    const std::string from = ostrel::MemoryStore::dayKey(sixDaysBefore(now));
    const std::string to = ostrel::MemoryStore::dayKey(now);
    // The generation when the read starts; the callback compares it with the member when the
    // answer arrives.
    const std::uint64_t generation = generation_;
    whenFinished(
        hub_.readAsync([from, to](ostrel::MemoryStore& store) { return store.stats(from, to); }), this,
        [this, generation](QFuture<std::vector<ostrel::DayStats>> answer) {
            if (generation != generation_) {
                return;
            }
            // A failed read shows as an empty week.
            week_ = futureOutcome(answer, "Week statistics read").value_or(std::vector<ostrel::DayStats>{});
            // Emitted only for an answer that still counts, including the empty week after a
            // failed read.
            emit weekChanged();
        });
}

// ---- What the screen shows --------------------------------------------------------------------------

std::array<ResourcesTexts::StatCard, 4> ResourcesController::statCards() const {
    // Processor time comes from the monitor at the moment of asking, not from the model's pushes.
    const ResourceMonitor::RunToday run = resources_.runToday();
    return {ResourcesTexts::battery(today_, resources_.batteryWh(), format_),
            ResourcesTexts::processor(run.cpuSeconds, run.seconds, format_),
            ResourcesTexts::disk(storage_, diskCapGB(), format_),
            ResourcesTexts::moments(momentsToday_, today_, format_)};
}

QString ResourcesController::summary() const {
    return ResourcesTexts::summary(today_, resources_.batteryWh(), storage_, format_);
}

QString ResourcesController::footnote() const {
    return ResourcesTexts::footnote(resources_.energyMethod(), format_);
}

std::vector<ResourcesController::EnergyBar> ResourcesController::energyBars() const {
    // No bars at all when the read found no days, so an empty week shows no chart rather than
    // seven zeros.
    if (week_.empty()) {
        return {};
    }
    // Each of the seven days has its place, so one day of figures is one bar among seven, not one
    // bar across the chart; a day without figures stands at zero.
    std::vector<EnergyBar> bars;
    // Starts at the start of the local day six days back and steps one local day at a time: seven
    // places, oldest first, today last.
    ostrel::Time day = LocalDay::start(sixDaysBefore(clock_.now()));
    for (int place = 0; place < 7; ++place, day = LocalDay::next(day)) {
        const std::string key = ostrel::MemoryStore::dayKey(day);
        const auto stats = std::find_if(week_.begin(), week_.end(), [&key](const ostrel::DayStats& figures) {
            return figures.day == key;
        });
        // A day missing from `week_` counts 0 J; a day with 5400 J becomes 1.5 Wh.
        const double joules = stats == week_.end() ? 0 : stats->energyJoules;
        // Each day takes the hue of its place in the week.
        bars.push_back({ResourcesTexts::dayLabel(key, format_), joules / secondsPerHour, place % 6});
    }
    return bars;
}

QStringList ResourcesController::energySavingLines() const {
    return ResourcesTexts::energySavingLines(power_, policy_, format_);
}

QString ResourcesController::storageUsage() const {
    return ResourcesTexts::storageUsage(storage_, diskCapGB(), format_);
}

QString ResourcesController::storageCounts() const {
    return ResourcesTexts::storageCounts(storage_, format_);
}

QString ResourcesController::videoSize() const {
    // The raw byte counts of the video segments and of the database, formatted for display.
    return format_.bytes(storage_.segmentBytes);
}

QString ResourcesController::textSize() const {
    return format_.bytes(storage_.databaseBytes);
}

std::optional<QString> ResourcesController::oldestMemory() const {
    return ResourcesTexts::oldestMemory(storage_, format_);
}

std::optional<QString> ResourcesController::ocrBacklog() const {
    return ResourcesTexts::ocrBacklog(pendingOCR_, format_);
}

std::optional<QString> ResourcesController::retentionHeldBack() const {
    return ResourcesTexts::retentionHeldBack(retentionHeldBack_, format_);
}

// ---- What the user does -----------------------------------------------------------------------------

void ResourcesController::showDataFolder() {
    // The folder is whatever the hub reports as its data directory.
    fileViewer_.showFolder(hub_.dataDirectory());
}

void ResourcesController::tidyUp() {
    // Does nothing while the model reports a pass running or when it supplied no maintenance
    // action.
    if (maintenanceRunning_ || !actions_.runMaintenance) {
        return;
    }
    actions_.runMaintenance();
}

} // namespace vesperline
