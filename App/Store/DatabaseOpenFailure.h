#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>

namespace vesperline::DatabaseOpenFailure {

// What the user is told when the memory in `dataDirectory` cannot be opened for a reason other than
// damage: the file or folder at fault and what is wrong with it (a folder where the database should
// be, no permission to read or write it, a read-only disk, a data folder that cannot be made), found
// by looking at them as this thread may use them; else the error's own description.
// A disk too full to open the memory on is told as such, with the space it needs.
QString describe(const std::filesystem::path& dataDirectory, const std::exception_ptr& error);
// The same, with the bytes free on the data folder's disk as measured (none when unknown).
QString describe(const std::filesystem::path& dataDirectory, const std::exception_ptr& error,
                 std::optional<std::int64_t> freeBytes);

// The free space a start needs to open the memory: SQLite's shared index and the log of the first
// writes, with room to spare.
inline constexpr std::int64_t spaceToOpen = 16 * 1024 * 1024;

} // namespace vesperline::DatabaseOpenFailure
