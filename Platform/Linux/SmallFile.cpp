/*
 * Reads a whole file only when it is a regular file no larger than maximumBytes, and otherwise
 * reports why not.
 */
#include "Platform/Linux/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesperline::platform::SmallFile {

Read read(const std::filesystem::path& file, std::size_t maximumBytes) {
    Read result;
    // O_NONBLOCK keeps opening a FIFO from blocking; O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        result.outcome =
            errno == ENOENT || errno == ENOTDIR ? Read::Outcome::missing : Read::Outcome::unreadable;
        return result;
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat info {};
    // Checking the opened descriptor judges the very file that will be read.
    if (::fstat(descriptor, &info) != 0) {
        result.outcome = Read::Outcome::unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = Read::Outcome::notRegular;
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maximumBytes) {
        result.outcome = Read::Outcome::tooLarge;
        return result;
    }
    // One byte more than allowed, so a file grown after fstat is caught below: filling all
    // maximumBytes + 1 means tooLarge.
    std::string bytes(maximumBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            result.outcome = Read::Outcome::unreadable;
            return result;
        }
    }
    if (filled > maximumBytes) {
        result.outcome = Read::Outcome::tooLarge;
        return result;
    }
    bytes.resize(filled);
    result.outcome = Read::Outcome::read;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace vesperline::platform::SmallFile
