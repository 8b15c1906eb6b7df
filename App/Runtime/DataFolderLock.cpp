/*
 * Holds an exclusive flock on a file in the data folder for as long as this object lives. acquire
 * opens the file once, then polls the lock until it is held or the patience runs out. refusalText
 * turns a failed outcome and the errno kept by acquire into a message for the user.
 */
#include "Runtime/DataFolderLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesperline {

namespace {

// The poll interval, so a patience of 2000 ms allows about 20 retries.
constexpr unsigned long retryMilliseconds = 100;

} // namespace

DataFolderLock::DataFolderLock(std::filesystem::path dataDirectory)
    : folder_(std::move(dataDirectory)), file_(folder_ / fileName) {}

DataFolderLock::~DataFolderLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_); // lets the lock go
    }
}

DataFolderLock::Outcome DataFolderLock::acquire(std::chrono::milliseconds patience) {
    if (descriptor_ < 0) {
        // O_CLOEXEC keeps a program this process starts from inheriting the descriptor, and with
        // it the lock. A later acquire reuses the open descriptor.
        descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor_ < 0) {
            error_ = errno;
            return Outcome::unavailable;
        }
    }
    const QDeadlineTimer deadline(patience);
    while (true) {
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
            return Outcome::held;
        }
        // EWOULDBLOCK means another holder and EINTR an interrupted call, and both are retried.
        // Any other errno is final.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            return Outcome::unavailable;
        }
        // Checked only after a failed try, so a patience of zero still tries once.
        if (deadline.hasExpired()) {
            return Outcome::heldByOther;
        }
        QThread::msleep(retryMilliseconds);
    }
}

// error_ matters only for unavailable; the heldByOther text names the folder alone.
QString DataFolderLock::refusalText(Outcome outcome) const {
    const QString folder = QStringLiteral("“%1”").arg(QString::fromStdString(folder_.string()));
    if (outcome == Outcome::heldByOther) {
        return QCoreApplication::translate(
                   "DataFolderLock",
                   "Vesperline is already recording into its data folder %1, from another session "
                   "or login. Quit Vesperline there, then start it again.")
            .arg(folder);
    }
    return QCoreApplication::translate(
               "DataFolderLock",
               "Vesperline cannot lock its data folder %1 (%2), so it cannot make sure that no "
               "other Vesperline records into the same memory. Make sure the folder exists and "
               "your user may write it, then start Vesperline again.")
        .arg(folder, QString::fromLocal8Bit(std::strerror(error_)));
}

} // namespace vesperline
