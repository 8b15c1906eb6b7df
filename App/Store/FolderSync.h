#pragma once

#include <filesystem>

namespace vesperline::FolderSync {

// Makes the entries of `folder` durable: a rename, creation or removal in it survives a power cut
// once this returned. Throws std::filesystem::filesystem_error when the folder cannot be synced.
void sync(const std::filesystem::path& folder);

} // namespace vesperline::FolderSync
