/*
 * Opens the folder read-only as a directory and fsyncs that descriptor, which on POSIX is how
 * entry changes are made durable.
 */
#include "Store/FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vesperline::FolderSync {

void sync(const std::filesystem::path& folder) {
    // O_CLOEXEC keeps the descriptor out of any process started meanwhile.
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("cannot open the folder to sync it", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    const int result = ::fsync(descriptor);
    // errno is saved before close, which may overwrite it; the descriptor is closed before any
    // throw.
    const int error = errno;
    ::close(descriptor);
    if (result != 0) {
        throw std::filesystem::filesystem_error("cannot sync the folder", folder,
                                                std::error_code(error, std::generic_category()));
    }
}

} // namespace vesperline::FolderSync
