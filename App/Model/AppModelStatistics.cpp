#include "Model/AppModel.h"

#include "Runtime/WhenFinished.h"
#include "Storage/MemoryStore.h"
#include "Store/FutureOutcome.h"
#include "Store/LocalDay.h"

#include <exception>
#include <optional>

namespace vesperline {

void AppModel::refreshStats() {
    ostrel::FindCounter rolled = finds_;
    rolled.rollMonth(services_.clock.now());
    assign(finds_, std::move(rolled), &AppModel::findsChanged);

    StoreHub* hub = hub_.get();
    const ostrel::Time now = services_.clock.now();
    // Each read fails on its own; the damage check still sees every failure.
    QFuture<Figures> figures = hub_->readAsync([hub, now](ostrel::MemoryStore& store) {
        Figures read;
        try {
            const std::string day = ostrel::MemoryStore::dayKey(now);
            const std::vector<ostrel::DayStats> rows = store.stats(day, day);
            if (!rows.empty()) {
                read.today = rows.front();
            }
        } catch (...) {
            hub->reportIfDamaged(std::current_exception());
        }
        try {
            read.storage = store.storageBreakdown();
        } catch (...) {
            hub->reportIfDamaged(std::current_exception());
        }
        try {
            read.pendingOCR = store.queuedOCRCount();
        } catch (...) {
            hub->reportIfDamaged(std::current_exception());
        }
        return read;
    });
    whenFinished(std::move(figures), this, [this](const QFuture<Figures>& done) {
        showFigures(futureOutcome(done, "Reading the statistics").value_or(Figures()));
    });
    countMomentsToday();
}

void AppModel::countMomentsToday() {
    const ostrel::Time now = services_.clock.now();
    const ostrel::Time from = LocalDay::start(now, zone_);
    const ostrel::Time to = LocalDay::next(now, zone_);
    // The read queue answers in order, so a later count never arrives before an earlier one.
    QFuture<std::int64_t> count =
        hub_->readAsync([from, to](ostrel::MemoryStore& store) { return store.frameCount(from, to); });
    whenFinished(std::move(count), this, [this](const QFuture<std::int64_t>& done) {
        if (const std::optional<std::int64_t> counted = futureOutcome(done, "Counting today's moments")) {
            assign(momentsToday_, *counted, &AppModel::momentsTodayChanged);
        }
    });
}

void AppModel::showFigures(const Figures& figures) {
    today_ = figures.today;
    emit todayChanged();
    if (figures.storage) {
        storage_ = *figures.storage;
        emit storageChanged();
    }
    assign(pendingOCR_, figures.pendingOCR, &AppModel::pendingOCRChanged);
}

void AppModel::loadFinds() {
    const ostrel::Time now = services_.clock.now();
    QFuture<ostrel::FindCounter> counter =
        hub_->readAsync([now](ostrel::MemoryStore& store) { return ostrel::FindCounter::load(store, now); });
    whenFinished(std::move(counter), this, [this](const QFuture<ostrel::FindCounter>& done) {
        // A failed read keeps the counter there is.
        if (std::optional<ostrel::FindCounter> loaded = futureOutcome(done, "Reading the find counter")) {
            assign(finds_, std::move(*loaded), &AppModel::findsChanged);
        }
    });
}

void AppModel::recordFind() {
    ostrel::FindCounter next = finds_;
    const bool counted = next.record(services_.clock.now());
    assign(finds_, next, &AppModel::findsChanged);
    if (counted) {
        hub_->write([next](ostrel::MemoryStore& store) { next.save(store); });
    }
}

AIAvailability AppModel::currentAIAvailability() const {
    return AIAvailability{ai_->availabilityMessage(), ai_->location()};
}

void AppModel::refreshPermissions() {
    assign(screenPermission_, services_.capture.hasPermission(), &AppModel::screenPermissionChanged);
    assign(accessibilityPermission_, services_.accessibility.isTrusted(),
           &AppModel::accessibilityPermissionChanged);
    assign(aiAvailability_, currentAIAvailability(), &AppModel::aiAvailabilityChanged);
    // Asks the model's server again only after a failure whose wait has passed; a check that finds
    // something new reports it later.
    ai_->refreshAvailability();
}

void AppModel::requestAccessibility() {
    services_.accessibility.requestTrust();
}

void AppModel::scheduleStatsTimer() {
    armWait(statsTimer_, statsInterval, statsLeeway, [this] {
        refreshStats();
        allowBacklog();
        scheduleStatsTimer();
    });
}

void AppModel::scheduleSavedRefresh() {
    if (statsRefreshScheduled_) {
        return;
    }
    statsRefreshScheduled_ = true;
    services_.delays.after(savedRefreshDelay, this, [this] {
        statsRefreshScheduled_ = false;
        refreshStats();
    });
}

} // namespace vesperline
