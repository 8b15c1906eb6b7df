#include "Support/DurableFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace ostrel::DurableFiles {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

// Owns the new file until it took the target's name: closed and removed unless `keep` was called.
class NewFile {
  public:
    explicit NewFile(const std::filesystem::path& target) : path_(target.string() + ".XXXXXX") {
        descriptor_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (descriptor_ < 0) {
            fail("cannot create a file beside it", target, errno);
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        close();
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }
    // Closes the file; false (with errno) when the close reported a write that failed.
    bool close() {
        if (descriptor_ < 0) {
            return true;
        }
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0;
    }
    void keep() { kept_ = true; }

  private:
    std::string path_;
    int descriptor_ = -1;
    bool kept_ = false;
};

} // namespace

void syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        fail("cannot open the folder to sync it", folder, errno);
    }
    const int result = ::fsync(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (result != 0) {
        fail("cannot sync the folder", folder, error);
    }
}

void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    NewFile file(target);
    if (::fchmod(file.descriptor(), mode) != 0) {
        fail("cannot set the mode of the file beside it", target, errno);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.descriptor(), bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            fail("cannot write the whole file", target, errno);
        } else if (count == 0) {
            fail("cannot write the whole file", target, ENOSPC);
        }
    }
    if (::fsync(file.descriptor()) != 0) {
        fail("cannot flush the file to the disk", target, errno);
    }
    if (!file.close()) {
        fail("cannot close the file", target, errno);
    }
    if (::rename(file.path().c_str(), target.c_str()) != 0) {
        fail("cannot put the new file in place", target, errno);
    }
    file.keep();
    syncFolder(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."));
}

} // namespace ostrel::DurableFiles
