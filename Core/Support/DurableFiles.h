#pragma once

#include <filesystem>
#include <string_view>
#include <sys/stat.h>

// Files that survive a full disk, a crash and a power cut whole or not at all.
namespace ostrel::DurableFiles {

// Makes the entries of `folder` durable: a rename, creation or removal in it survives a power cut
// once this returned. Throws std::filesystem::filesystem_error when the folder cannot be synced.
void syncFolder(const std::filesystem::path& folder);

// Puts `bytes` at `target` in place of what was there: written to a new file in the same folder with
// `mode`, every write checked, flushed to the disk, renamed over `target`, and the folder synced.
// On any failure (a full disk, a file size limit, a folder that cannot be written) the new file is
// removed, `target` keeps what it held, and std::filesystem::filesystem_error names the file and the
// cause. A folder that cannot be synced after the rename is reported the same way, the new bytes
// then already in place.
void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

} // namespace ostrel::DurableFiles
