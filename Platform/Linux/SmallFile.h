#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vesperline::platform::SmallFile {

// What reading one of the app's own small files gave.
struct Read {
    enum class Outcome {
        read,       // `bytes` holds the whole file
        missing,    // nothing is there
        notRegular, // a FIFO, a device, a folder or a socket: never opened in a way that waits
        tooLarge,   // more than the bound: not read at all
        unreadable, // anything else: `bytes` is empty
    };
    Outcome outcome = Outcome::missing;
    std::string bytes;
};

// Reads `file` whole when it is a regular file of at most `maximumBytes`: opened without waiting (a
// FIFO in its place would otherwise hold the caller until a writer comes), and judged by what was
// opened, not by the name, before a byte is read. A file that grows while read is cut at the bound
// and told as too large.
Read read(const std::filesystem::path& file, std::size_t maximumBytes);

} // namespace vesperline::platform::SmallFile
