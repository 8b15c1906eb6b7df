/*
 * Runs the retention passes on one serial, low-priority queue and reports each outcome to the main
 * thread. `start` schedules the timed passes and queues a one-time start-up job that keeps a clock
 * reading, drains pending rewrites and sweeps leftover files. `runPass` wraps `run` in the segment
 * mutation lock. `run` first carries out the user's deletions, then lets `clockRunsAhead` decide
 * whether the wall clock can be trusted. Only then does it expire text and segments, thin
 * pictures, enforce the disk cap, sweep orphans and maintain the database. `lastPass_` is the
 * shared clock reading that links these steps: `recallClockReading` loads it once per run from the
 * `meta` row of the same boot, and it is replaced only when a pass trusts the clock.
 */
#include "Store/RetentionManager.h"

#include "Runtime/FailureDescription.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Store/StoreHub.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>

#include <utility>

namespace vesperline {

namespace {

constexpr double secondsPerDay = 86400;
// The `meta` key of the clocks' last trusted reading: {"boot": id, "now": wall clock, "sinceBoot": s}.
constexpr const char* clockReadingKey = "clock_reading";

} // namespace

RetentionManager::RetentionManager(StoreHub& hub, Rewriter rewriter, ForgetImages forgetImages,
                                   const ostrel::Clock& clock)
    : hub_(hub), clock_(clock), rewriter_(std::move(rewriter)), forgetImages_(std::move(forgetImages)),
      mainContext_(std::make_unique<QObject>()), queue_(".retention", QThread::LowPriority) {}

RetentionManager::~RetentionManager() {
    // Passes still queued stop at their next chance instead of holding up the quit.
    stopping_ = true;
    // `scheduler_` is null when `start` was never called; cancelling it stops further timed passes
    // from being queued.
    if (scheduler_) {
        scheduler_->cancel();
    }
}

ostrel::RetentionPolicy RetentionManager::defaultPolicy() {
    // 10737418240 is 10 × 1024³ bytes. A `textDays` of 0 turns text expiry off, and
    // `clockRunsAhead` leaves it out when looking for the shortest period.
    return {.fullImageDays = 7, .keyframeDays = 60, .textDays = 0, .diskCapBytes = 10737418240};
}

void RetentionManager::start() {
    // The policy and the heavy-work flag are read anew on each firing, so changed settings apply
    // to the next timed pass. The stop check asks `heavyWorkAllowed` again between batches.
    scheduler_ = std::make_unique<QueueTimer>(queue_, [this] {
        // The timer runs on the queue, so the pass starts at once; a later request waits its turn.
        const ostrel::RetentionPolicy policy = policyProvider();
        const bool heavyWork = heavyWorkAllowed();
        runPass(policy, heavyWork, [this] { return !heavyWorkAllowed(); });
    });
    scheduler_->schedule(passInterval, passInterval, passLeeway);
    // Every file of this run is written from now on; one written before that no row knows is a
    // leftover of a run that stopped between a file and its row. A second of margin covers the
    // coarser clock of file times.
    const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
    // A reading that moved ahead by more than `clockSlack` is not kept, so the older trusted
    // reading stays and the next pass holds. For example, kept {now 1000, sinceBoot 100} and
    // current {now 10000, sinceBoot 200} give 9000 − 100 = 8900 > 3600.
    queue_.async([this, started] {
        try {
            const std::string boot = bootID();
            recallClockReading(boot);
            const ClockReading reading{clock_.now(), timeSinceBoot()};
            if (!lastPass_ || movedAhead(*lastPass_, reading) <= clockSlack) {
                lastPass_ = reading;
                keepClockReading(boot, reading);
            }
        } catch (...) {
            logFailure("Keeping the clock reading");
        }
        try {
            // Pending rewrites run before the sweep, and the sweep removes only files written
            // before `started`, so files of this run are never taken as orphans.
            holdingLock([&] {
                const OpenPaths openPaths = openSegmentPaths();
                processPendingRewrites(openPaths);
                sweepOrphans(openPaths, started);
            });
        } catch (...) {
            logFailure("Start-up clean-up");
        }
    });
}

QFuture<void> RetentionManager::runPass(const ostrel::RetentionPolicy& policy, bool heavyWork,
                                        std::function<bool()> shouldStop) {
    return queue_.submit([this, policy, heavyWork, shouldStop = std::move(shouldStop)] {
        // Cleared first, so a pass that throws or stops before the clock check reports no hold
        // instead of the previous pass's hold.
        hold_.reset();
        try {
            holdingLock([&] { run(policy, heavyWork, [&] { return stopping_ || shouldStop(); }); });
        } catch (...) {
            // Retention reports nothing to its caller; the next pass tries again.
            logFailure("Retention pass");
        }
        // Also after a pass that stopped early.
        MainThread::post(mainContext_.get(), [this, hold = hold_] {
            heldBack_ = hold;
            if (onFinished) {
                onFinished();
            }
        });
    });
}

QFuture<void> RetentionManager::drainPendingRewrites() {
    return queue_.submit([this] {
        try {
            holdingLock([this] { processPendingRewrites(openSegmentPaths()); });
        } catch (...) {
            logFailure("Pending rewrite drain");
        }
    });
}

void RetentionManager::holdingLock(const std::function<void()>& work) {
    // The lock is taken before any store queue, never the other way round.
    mutation_.acquire().waitForFinished();
    // The guard releases the lock in its destructor, so a throwing `work` does not leave it held
    // for later passes and drains.
    struct Release {
        SegmentMutationLock& lock;
        ~Release() { lock.release(); }
    } release{mutation_};
    work();
}

void RetentionManager::logFailure(const std::string& what) {
    qCCritical(Log::storage(), "%s failed: %s", what.c_str(),
               describeFailure(std::current_exception()).c_str());
}

void RetentionManager::run(const ostrel::RetentionPolicy& policy, bool heavyWork,
                           const std::function<bool()>& shouldStop) {
    // Both clocks are read once, so every cutoff and the kept reading in this pass share the same
    // instant.
    const double now = clock_.now();
    const double sinceBoot = timeSinceBoot();
    const OpenPaths openPaths = openSegmentPaths();
    // The deletions the user asked for do not depend on the clock.
    processPendingRewrites(openPaths);
    const std::string boot = bootID();
    recallClockReading(boot);
    hold_ = clockRunsAhead(policy, now, sinceBoot);
    // On a hold the reading is not replaced, so later passes keep comparing against the last
    // trusted one until the clocks agree again.
    if (hold_) {
        return;
    }
    lastPass_ = ClockReading{now, sinceBoot};
    keepClockReading(boot, *lastPass_);

    bool stopped = false;
    bool textExpired = false;
    expireText(policy.textDays, now, openPaths, shouldStop, stopped, textExpired);
    // A stop during text expiry also skips the disk cap, the sweep and maintenance; the next pass
    // resumes them.
    if (stopped) {
        return;
    }
    expireSegments(policy.keyframeDays, now, openPaths);
    if (heavyWork) {
        thinSegments(policy.fullImageDays, now, openPaths, shouldStop, stopped);
        if (stopped) {
            return;
        }
    }
    // The disk cap and the orphan sweep run even when heavy work is not allowed. Only thinning and
    // database maintenance need it.
    enforceDiskCap(policy.diskCapBytes, openPaths);
    // Only files last written more than `orphanMinimumAge` (one hour) ago count as orphans here.
    sweepOrphans(openPaths, std::filesystem::file_time_type::clock::now() -
                                std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
                                    std::chrono::duration<double>(orphanMinimumAge)));
    if (heavyWork) {
        maintainDatabase(textExpired);
    }
}

double RetentionManager::bootTime() {
    timespec time{};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

std::string RetentionManager::currentBootID() {
    // An unreadable file yields an empty id. `recallClockReading` and `keepClockReading` then do
    // nothing, so no reading is kept with the memory.
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(file, id);
    return id;
}

double RetentionManager::movedAhead(const ClockReading& earlier, const ClockReading& later) {
    // For example, a wall clock that moved 7200 s while the boot clock moved 3600 s gives 3600. A
    // wall clock set back gives a negative value, which never exceeds `clockSlack`.
    return (later.now - earlier.now) - (later.sinceBoot - earlier.sinceBoot);
}

void RetentionManager::recallClockReading(const std::string& boot) {
    // Once a reading is held in memory, the stored one is not read again.
    if (lastPass_ || boot.empty()) {
        return;
    }
    std::optional<std::string> kept;
    try {
        kept = hub_.readSync([](ostrel::MemoryStore& store) { return store.metaValue(clockReadingKey); });
    } catch (...) {
        logFailure("Reading the kept clock reading");
        return;
    }
    // Parsing without exceptions turns a missing or malformed value (`value_or("")` parses as
    // invalid) into a non-object, which is then ignored.
    const nlohmann::json reading = nlohmann::json::parse(kept.value_or(""), nullptr, false);
    // A reading from another boot is useless because `sinceBoot` restarts at each boot.
    if (reading.is_object() && reading.value("boot", std::string()) == boot && reading["now"].is_number() &&
        reading["sinceBoot"].is_number()) {
        lastPass_ = ClockReading{reading["now"].get<double>(), reading["sinceBoot"].get<double>()};
    }
}

void RetentionManager::keepClockReading(const std::string& boot, const ClockReading& reading) {
    if (boot.empty()) {
        return;
    }
    const std::string value =
        nlohmann::json{{"boot", boot}, {"now", reading.now}, {"sinceBoot", reading.sinceBoot}}.dump();
    try {
        // A failure here is only logged; the in-memory `lastPass_` still serves this run.
        hub_.sync([&](ostrel::MemoryStore& store) { store.setMetaValue(clockReadingKey, value); });
    } catch (...) {
        logFailure("Keeping the clock reading");
    }
}

std::optional<RetentionHold> RetentionManager::clockRunsAhead(const ostrel::RetentionPolicy& policy,
                                                              double now, double sinceBoot) {
    if (lastPass_) {
        const double ahead = movedAhead(*lastPass_, ClockReading{now, sinceBoot});
        if (ahead > clockSlack) {
            qCWarning(Log::storage(),
                      "The clock moved %.0f hours further than the time since the last clean-up; old "
                      "moments stay until it agrees again",
                      ahead / 3600);
            return RetentionHold{RetentionHold::Reason::clockMovedAhead, ahead};
        }
    }
    double shortest = 0;
    // This finds the shortest positive period; for example 7, 60 and 0 give 7. When all are zero
    // nothing is deleted by age, so the clock needs no check.
    for (const std::int64_t days : {policy.fullImageDays, policy.keyframeDays, policy.textDays}) {
        if (days > 0 && (shortest == 0 || static_cast<double>(days) < shortest)) {
            shortest = static_cast<double>(days);
        }
    }
    if (shortest == 0) {
        return std::nullopt;
    }
    // A moment stamped far beyond what the trusted reading of this boot allows was kept under a clock
    // already wrong: it bears nothing out.
    const double trustedUntil = lastPass_ ? lastPass_->now + (sinceBoot - lastPass_->sinceBoot) + clockSlack
                                          : std::numeric_limits<double>::max();
    const double cutoff = now - shortest * secondsPerDay;
    struct Moments {
        std::optional<double> newest;
        std::optional<double> firstSinceCutoff;
        std::optional<double> lastBeforeCutoff;
    };
    Moments moments;
    try {
        // Each query asks for at most one frame, so three single-row reads are enough to judge the
        // clock.
        moments = hub_.readSync([trustedUntil, cutoff](ostrel::MemoryStore& store) {
            const auto timeOf = [](const std::vector<ostrel::FrameSummary>& frames) {
                return frames.empty() ? std::optional<double>() : frames.front().timestamp;
            };
            const double earliest = std::numeric_limits<double>::lowest();
            return Moments{timeOf(store.frames(earliest, trustedUntil, 1, true)),
                           timeOf(store.frames(cutoff, trustedUntil, 1, false)),
                           timeOf(store.frames(earliest, cutoff, 1, true))};
        });
    } catch (...) {
        logFailure("Reading the newest moments");
        // `seconds` is 0 because there is no distance to report.
        return RetentionHold{RetentionHold::Reason::momentsUnread, 0}; // the clock cannot be judged
    }
    if (!moments.newest) {
        // An empty memory has nothing to delete by age anyway.
        return std::nullopt;
    }
    // A pass that would take even the newest moment trusts a clock the memory does not bear out.
    if (now - *moments.newest > shortest * secondsPerDay) {
        qCWarning(Log::storage(),
                  "The clock stands %.0f days past the newest moment; old moments stay until a new one "
                  "is kept",
                  (now - *moments.newest) / secondsPerDay);
        return RetentionHold{RetentionHold::Reason::clockPastNewestMoment, now - *moments.newest};
    }
    // Nor do the newest moments when they stand far past the ones before them and the pass would take
    // those: a clock wrong from the start of a boot stamps every moment since wrong alike. They vouch
    // for it once they have kept time across a jump's length themselves.
    if (moments.firstSinceCutoff && moments.lastBeforeCutoff) {
        const double jump = *moments.firstSinceCutoff - *moments.lastBeforeCutoff;
        // For example, the last moment before the cutoff at day 0 and the first after it at day 5
        // give a jump of 5 days, more than 2. With the newest moment at day 6 (1 day since) the
        // pass holds; from day 7 on it proceeds.
        if (jump > clockJump && *moments.newest - *moments.firstSinceCutoff < clockJump) {
            qCWarning(Log::storage(),
                      "The newest moments stand %.0f days past the ones before them; old moments stay "
                      "until the clock has kept time for two days",
                      jump / secondsPerDay);
            return RetentionHold{RetentionHold::Reason::clockJumpedPastMoments, jump};
        }
    }
    return std::nullopt;
}

void RetentionManager::expireText(std::int64_t textDays, double now, const OpenPaths& openPaths,
                                  const std::function<bool()>& shouldStop, bool& stopped, bool& expired) {
    if (textDays <= 0) {
        return;
    }
    const double cutoff = now - static_cast<double>(textDays) * secondsPerDay;
    // Each batch of at most `textBatchSize` frames is its own `sync` call. The loop ends when a
    // batch deletes nothing, on a failure, or when `shouldStop` says so.
    while (true) {
        std::int64_t deleted = 0;
        try {
            deleted = hub_.sync([&](ostrel::MemoryStore& store) {
                return store.deleteOldestFrames(cutoff, textBatchSize).frameCount;
            });
        } catch (...) {
            logFailure("Text expiry");
            return;
        }
        if (deleted == 0) {
            return;
        }
        // This marks that FTS optimisation and the WAL checkpoint in `maintainDatabase` are worth
        // running.
        expired = true;
        // Pending rewrites are processed after each batch, so rewrites queued by the batch are
        // handled before the next one.
        processPendingRewrites(openPaths);
        if (shouldStop()) {
            stopped = true;
            return;
        }
    }
}

void RetentionManager::expireSegments(std::int64_t keyframeDays, double now, const OpenPaths& openPaths) {
    if (keyframeDays <= 0) {
        return;
    }
    const double cutoff = now - static_cast<double>(keyframeDays) * secondsPerDay;
    std::vector<ostrel::SegmentRecord> segments;
    try {
        // At most `expiryLimit` (500) segments per pass. A failed read leaves the list empty and
        // the step does nothing.
        segments = hub_.readSync(
            [&](ostrel::MemoryStore& store) { return store.segmentsToThin(cutoff, 9, expiryLimit); });
    } catch (...) {
        logFailure("Reading expired segments");
    }
    for (const ostrel::SegmentRecord& segment : segments) {
        // Open or unclosed segments are skipped and come up again in a later pass.
        if (isMutable(segment, openPaths)) {
            deleteSegment(segment);
        }
    }
}

void RetentionManager::thinSegments(std::int64_t fullImageDays, double now, const OpenPaths& openPaths,
                                    const std::function<bool()>& shouldStop, bool& stopped) {
    if (fullImageDays < 1) {
        return;
    }
    const double cutoff = now - static_cast<double>(fullImageDays) * secondsPerDay;
    std::vector<ostrel::SegmentRecord> segments;
    try {
        // At most `thinningLimit` (40) segments per pass, since each rewrite re-encodes a whole
        // file.
        segments = hub_.readSync(
            [&](ostrel::MemoryStore& store) { return store.segmentsToThin(cutoff, 0, thinningLimit); });
    } catch (...) {
        logFailure("Reading segments to thin");
    }
    for (const ostrel::SegmentRecord& segment : segments) {
        if (!isMutable(segment, openPaths)) {
            continue;
        }
        // The stop check comes only before segments that would actually be rewritten.
        if (shouldStop()) {
            stopped = true;
            return;
        }
        thinSegment(segment);
    }
}

void RetentionManager::maintainDatabase(bool textExpired) {
    try {
        // Compaction runs on every heavy pass. The FTS optimisation and the WAL truncation follow
        // only when text was deleted.
        hub_.sync([](ostrel::MemoryStore& store) { store.compact(); });
    } catch (...) {
        logFailure("Compaction");
    }
    if (!textExpired) {
        return;
    }
    for (const char* sql :
         {"INSERT INTO frame_fts(frame_fts) VALUES('optimize');", "PRAGMA wal_checkpoint(TRUNCATE);"}) {
        // Each statement has its own `try`, so a failure of one does not skip the other.
        try {
            hub_.sync([sql](ostrel::MemoryStore& store) { store.db().execute(sql); });
        } catch (...) {
            logFailure(std::string("Database maintenance \"") + sql + "\"");
        }
    }
}

bool RetentionManager::isMutable(const ostrel::SegmentRecord& segment, const OpenPaths& openPaths) {
    return segment.closed && !openPaths.contains(segment.path);
}

} // namespace vesperline
