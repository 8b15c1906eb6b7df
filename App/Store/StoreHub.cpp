#include "Store/StoreHub.h"

#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Storage/OstrelPaths.h"
#include "Storage/SQLiteError.h"
#include "Store/PendingDeletions.h"
#include "Support/DurableFiles.h"
#include "Support/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace vesperline {

namespace {

constexpr const char* quarantinePrefix = "ostrel-damaged-";
// Where a rebuilt or new database is made before it takes the place of the damaged or erased one.
constexpr const char* rebuildingName = "ostrel-rebuilding.sqlite";
constexpr std::array<const char*, 3> companionSuffixes = {"", "-wal", "-shm"};

bool isQuarantinedCopy(const std::string& name) {
    if (!name.starts_with(quarantinePrefix)) {
        return false;
    }
    for (const char* suffix : companionSuffixes) {
        if (name.ends_with(std::string(".sqlite") + suffix)) {
            return true;
        }
    }
    return false;
}

// Lies in the data folder while the memory is being erased, so that a start after an erase cut short
// finishes it instead of bringing back what remained.
constexpr const char* erasingMarkerName = "ostrel-erasing";

// What erasing the memory removes from the data folder: the database and SQLite's companions of it,
// quarantined copies and the frames folder. The folder may be one the user also keeps other files
// in, so nothing else is touched. `step` is told when the database files are gone.
void removeMemoryFiles(const fs::path& root, const std::function<void(std::string_view)>& step) {
    if (!fs::exists(fs::symlink_status(root))) {
        return;
    }
    const std::string database = ostrel::OstrelPaths::databaseFileName;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        const bool isDatabaseFile = name == database || name == database + "-wal" ||
                                    name == database + "-shm" || name == database + "-journal" ||
                                    name.starts_with(rebuildingName);
        if (isDatabaseFile || isQuarantinedCopy(name)) {
            fs::remove(entry.path());
        }
    }
    step("erase.databaseRemoved");
    fs::remove_all(ostrel::OstrelPaths::framesDirectory(root));
}

// Moves the database `from` and its companions to `to`. The companions go first and the file itself
// last, so that an interruption leaves `from` in place to be moved again; a companion `from` lacks
// is removed at `to`, since a stale journal must never be read into another file.
void moveDatabaseFiles(const fs::path& from, const fs::path& to) {
    for (const char* suffix : companionSuffixes) {
        if (*suffix == '\0') {
            continue;
        }
        const fs::path source = from.string() + suffix;
        const fs::path destination = to.string() + suffix;
        if (fs::exists(fs::symlink_status(source))) {
            fs::rename(source, destination);
        } else {
            fs::remove(destination);
        }
    }
    fs::rename(from, to);
}

} // namespace

StoreHub::StoreHub(fs::path dataDirectory, const ostrel::Clock& clock)
    : dataDirectory_(std::move(dataDirectory)), clock_(clock), mainContext_(std::make_unique<QObject>()),
      writeQueue_(".store.write", QThread::LowPriority), readQueue_(".store.read", QThread::HighPriority),
      searchQueue_(".store.search", QThread::HighPriority),
      checkQueue_(".store.check", QThread::LowestPriority) {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        mainContext_->moveToThread(app->thread());
    }
    if (fs::exists(fs::symlink_status(dataDirectory_ / erasingMarkerName))) {
        qCWarning(Log::storage, "Finishing the erase of the memory that was cut short");
        eraseMemoryFiles();
    }
    ostrel::OstrelPaths::ensureDirectories(dataDirectory_);
    finishInterruptedRebuild();
    openStores();
    writeQueue_.sync([this] {
        try {
            if (const std::size_t finished = PendingDeletions::finish(*writer_)) {
                qCWarning(Log::storage, "Finished %zu deletions of moments that were cut short", finished);
            }
        } catch (...) {
            // They stay remembered for the next start.
            qCCritical(Log::storage, "Finishing the deletions cut short failed: %s",
                       describeFailure(std::current_exception()).c_str());
        }
    });
}

void StoreHub::markErasing() const {
    const fs::path marker = dataDirectory_ / erasingMarkerName;
    ostrel::PrivateFiles::prepare(marker);
    if (!fs::exists(marker)) {
        throw fs::filesystem_error("cannot mark the memory as being erased", marker,
                                   std::make_error_code(std::errc::io_error));
    }
    ostrel::DurableFiles::syncFolder(dataDirectory_);
}

void StoreHub::eraseMemoryFiles() {
    if (!fs::exists(fs::symlink_status(dataDirectory_))) {
        return; // nothing of the memory is left to erase
    }
    markErasing();
    passStep("erase.started");
    removeMemoryFiles(dataDirectory_, [this](std::string_view step) { passStep(step); });
    fs::remove(dataDirectory_ / erasingMarkerName);
    ostrel::DurableFiles::syncFolder(dataDirectory_);
}

StoreHub::~StoreHub() {
    interruptCheck();
}

fs::path StoreHub::databaseFile() const {
    return ostrel::OstrelPaths::databaseURL(dataDirectory_);
}

fs::path StoreHub::framesDirectory() const {
    return ostrel::OstrelPaths::framesDirectory(dataDirectory_);
}

fs::path StoreHub::segmentsDirectory() const {
    return ostrel::OstrelPaths::framesSubdirectory(dataDirectory_, "segments");
}

fs::path StoreHub::frameFile(const std::string& relativePath) const {
    return ostrel::OstrelPaths::frameFileURL(dataDirectory_, relativePath);
}

void StoreHub::finishInterruptedRebuild() {
    if (fs::exists(fs::symlink_status(databaseFile()))) {
        return;
    }
    // A rebuild sets the damaged file aside only once the new one is complete, so a rebuilt file
    // without a database is a rebuild that stopped between its two renames.
    const fs::path rebuilt = dataDirectory_ / rebuildingName;
    if (fs::exists(fs::symlink_status(rebuilt))) {
        moveDatabaseFiles(rebuilt, databaseFile());
        ostrel::DurableFiles::syncFolder(dataDirectory_);
        qCWarning(Log::storage, "A rebuilt database that an interruption had left aside took its place");
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dataDirectory_)) {
        const std::string name = entry.path().filename().string();
        if (isQuarantinedCopy(name) && name.ends_with(".sqlite")) {
            qCWarning(Log::storage, "No database was found; a new, empty memory starts beside %s",
                      entry.path().c_str());
        }
    }
}

void StoreHub::passStep(std::string_view step) const {
    if (stepHook_) {
        stepHook_(step);
    }
}

void StoreHub::openStores() {
    writer_ = std::make_unique<ostrel::MemoryStore>(databaseFile(), false);
    reader_ = std::make_unique<ostrel::MemoryStore>(databaseFile(), true);
    searcher_ = std::make_unique<ostrel::MemoryStore>(databaseFile(), true);
}

void StoreHub::closeStores() {
    writer_->db().close();
    reader_->db().close();
    searcher_->db().close();
}

void StoreHub::holdingAllQueues(const std::function<void()>& block) {
    interruptCheck();
    readQueue_.sync([&] { searchQueue_.sync([&] { writeQueue_.sync([&] { checkQueue_.sync(block); }); }); });
}

StoreHub::SearchInterruption::SearchInterruption(ostrel::MemoryStore& store,
                                                 const std::function<bool()>& superseded) {
    sqlite3* handle = store.db().handle();
    if (!superseded || !handle) {
        return;
    }
    store_ = &store;
    // SQLite asks every so many virtual machine steps; a few thousand take well under a millisecond.
    constexpr int steps = 4000;
    sqlite3_progress_handler(
        handle, steps,
        [](void* asked) { return (*static_cast<const std::function<bool()>*>(asked))() ? 1 : 0; },
        const_cast<std::function<bool()>*>(&superseded));
}

StoreHub::SearchInterruption::~SearchInterruption() {
    if (store_ && store_->db().handle()) {
        sqlite3_progress_handler(store_->db().handle(), 0, nullptr, nullptr);
    }
}

void StoreHub::openNewDatabase(const Preparation& prepare) {
    // Complete before it is in place: a reader of the file (the assistants' server) never finds it
    // without what the app keeps in it, such as whether assistants may read it.
    const fs::path made = dataDirectory_ / rebuildingName;
    for (const char* suffix : companionSuffixes) {
        fs::remove(made.string() + suffix);
    }
    {
        ostrel::MemoryStore store(made, false);
        if (prepare) {
            prepare(store);
        }
        store.db().close();
    }
    moveDatabaseFiles(made, databaseFile());
    ostrel::DurableFiles::syncFolder(dataDirectory_);
    openStores();
}

void StoreHub::eraseAll(const Preparation& prepare) {
    holdingAllQueues([&] {
        closeStores();
        eraseMemoryFiles();
        ostrel::OstrelPaths::ensureDirectories(dataDirectory_);
        openNewDatabase(prepare);
    });
}

void StoreHub::recover(const Preparation& prepare) {
    holdingAllQueues([&] {
        closeStores();
        quarantineDamagedFile(dataDirectory_, clock_.now());
        ostrel::OstrelPaths::ensureDirectories(dataDirectory_);
        openNewDatabase(prepare);
    });
    clearDamageReported();
}

ostrel::RebuildLosses StoreHub::rebuild(const ostrel::MemoryStore::FrameCounter& countFrames) {
    const fs::path rebuilt = dataDirectory_ / rebuildingName;
    const auto removeRebuilt = [&] {
        for (const char* suffix : companionSuffixes) {
            std::error_code ignored;
            fs::remove(rebuilt.string() + suffix, ignored);
        }
    };
    ostrel::RebuildLosses losses;
    holdingAllQueues([&] {
        closeStores();
        try {
            removeRebuilt(); // what a rebuild cut short left
            losses = ostrel::MemoryStore::rebuild(databaseFile(), rebuilt, framesDirectory(), countFrames);
            ostrel::DurableFiles::syncFolder(dataDirectory_);
            quarantineDamagedFile(dataDirectory_, clock_.now());
        } catch (...) {
            removeRebuilt();
            openStores();
            throw;
        }
        // From here the rebuilt file is the memory: the next start completes the swap if this does not.
        passStep("rebuild.setAside");
        moveDatabaseFiles(rebuilt, databaseFile());
        ostrel::DurableFiles::syncFolder(dataDirectory_);
        openStores();
    });
    clearDamageReported();
    return losses;
}

void StoreHub::clearDamageReported() {
    std::lock_guard lock(damageLock_);
    damageReported_ = false;
}

void StoreHub::quarantineDamagedFile(const fs::path& dataDirectory, ostrel::Time moment) {
    const QString stamp = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(moment * 1000.0))
                              .toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const fs::path database = ostrel::OstrelPaths::databaseURL(dataDirectory);
    const fs::path quarantined =
        database.parent_path() / (std::string(quarantinePrefix) + stamp.toStdString() + ".sqlite");

    // Every destination is checked before anything moves: overwriting an earlier copy would lose it,
    // and stopping half-way would leave a companion of the damaged file beside the new database.
    for (const char* suffix : companionSuffixes) {
        const fs::path destination = quarantined.string() + suffix;
        if (fs::exists(fs::symlink_status(destination))) {
            throw fs::filesystem_error("a quarantined copy with this stamp exists already", destination,
                                       std::make_error_code(std::errc::file_exists));
        }
    }
    for (const char* suffix : companionSuffixes) {
        const fs::path source = database.string() + suffix;
        if (fs::exists(fs::symlink_status(source))) {
            fs::rename(source, quarantined.string() + suffix);
            // A file of an older version may still be readable by others; its copy is not.
            ostrel::PrivateFiles::restrict(quarantined.string() + suffix);
        }
    }
    ostrel::DurableFiles::syncFolder(database.parent_path());
}

bool StoreHub::isDamage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ostrel::SQLiteError& sqliteError) {
        return sqliteError.isDamage();
    } catch (...) {
        return false;
    }
}

bool StoreHub::isOutOfSpace(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ostrel::SQLiteError& sqliteError) {
        return sqliteError.primaryCode() == SQLITE_FULL;
    } catch (const std::system_error& systemError) {
        return systemError.code() == std::errc::no_space_on_device;
    } catch (...) {
        return false;
    }
}

void StoreHub::reportIfDamaged(const std::exception_ptr& error) {
    if (!isDamage(error)) {
        return;
    }
    {
        std::lock_guard lock(damageLock_);
        if (std::exchange(damageReported_, true)) {
            return;
        }
    }
    qCCritical(Log::storage, "Database is damaged: %s", describeFailure(error).c_str());
    MainThread::post(mainContext_.get(), [this] {
        if (onDamage_) {
            onDamage_();
        }
    });
}

void StoreHub::logWriteFailure(const std::exception_ptr& error) {
    qCCritical(Log::storage, "Write failed: %s", describeFailure(error).c_str());
}

} // namespace vesperline
