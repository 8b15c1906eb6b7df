#include "Runtime/DataFolderLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vesperline {

namespace {

constexpr unsigned long retryMilliseconds = 100;

} // namespace

DataFolderLock::DataFolderLock(std::filesystem::path dataDirectory)
    : file_(std::move(dataDirectory) / fileName) {}

DataFolderLock::~DataFolderLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_); // lets the lock go
    }
}

DataFolderLock::Outcome DataFolderLock::acquire(std::chrono::milliseconds patience) {
    if (descriptor_ < 0) {
        descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor_ < 0) {
            return Outcome::unavailable;
        }
    }
    const QDeadlineTimer deadline(patience);
    while (true) {
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
            return Outcome::held;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return Outcome::unavailable;
        }
        if (deadline.hasExpired()) {
            return Outcome::heldByOther;
        }
        QThread::msleep(retryMilliseconds);
    }
}

} // namespace vesperline
