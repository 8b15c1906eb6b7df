/*
 * Marks a folder to be left out of backups with a tag file that begins with a fixed signature, and
 * removes the tag to undo it. isExcluded checks only those leading bytes, and apply skips the
 * write when they already match.
 */
#include "Store/BackupExclusion.h"

#include "Support/DurableFiles.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace vesperline::BackupExclusion {

bool isExcluded(const std::filesystem::path& folder) noexcept {
    std::ifstream tag(folder / tagFileName, std::ios::binary);
    std::string start(std::strlen(signature), '\0');
    // A missing file, or one shorter than the signature, fails the read and counts as not
    // excluded.
    return tag && tag.read(start.data(), static_cast<std::streamsize>(start.size())) && start == signature;
}

bool apply(const std::filesystem::path& folder, bool excluded) noexcept {
    std::error_code error;
    const std::filesystem::path tag = folder / tagFileName;
    if (!excluded) {
        // Removing a tag that is not there sets no error, so turning the setting off twice still
        // succeeds.
        std::filesystem::remove(tag, error);
        return !error;
    }
    if (isExcluded(folder)) {
        return true;
    }
    // Written beside and moved into place, so a backup never sees half a tag; like every file of the
    // memory, the owner's only.
    try {
        ostrel::DurableFiles::replace(
            tag,
            std::string(signature) +
                "\n# This file is a cache directory tag created by Vesperline: its screen memory\n"
                "# stays out of backups. Turn the setting off in Vesperline to back it up.\n"
                "# For information about cache directory tags, see https://bford.info/cachedir/\n",
            S_IRUSR | S_IWUSR);
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        // Only filesystem errors are caught; they are reported as false.
        return false;
    }
}

} // namespace vesperline::BackupExclusion
