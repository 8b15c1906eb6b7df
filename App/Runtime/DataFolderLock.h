#pragma once

#include <QString>

#include <chrono>
#include <filesystem>

namespace vesperline {

// Keeps a second application from recording into the same memory. The one-instance guard lives in
// the user's runtime folder, which another login or a start outside the desktop session does not
// share; this lock lives in the data folder itself: an exclusive flock on a file there, held for the
// life of the process and let go by the kernel when the process ends, however it ends.
class DataFolderLock final {
  public:
    enum class Outcome {
        held,        // this process holds the data folder
        heldByOther, // another process holds it
        unavailable, // the lock file cannot be made (the folder is missing or cannot be written)
    };

    static constexpr const char* fileName = "ostrel.lock";

    explicit DataFolderLock(std::filesystem::path dataDirectory);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock, waiting at most `patience` for a holder that is ending (a relaunch).
    Outcome acquire(std::chrono::milliseconds patience);
    // What the user is told when `acquire` gave `outcome` other than `held`: the data folder, and
    // why no second start may record into it or why it cannot be locked.
    QString refusalText(Outcome outcome) const;

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    int descriptor_ = -1;
    int error_ = 0; // why the lock file could not be opened or locked
};

} // namespace vesperline
