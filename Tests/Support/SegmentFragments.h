#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The bytes of a finished segment file cut where its writer flushed them: the header (file type and
// the empty movie), then one fragment per frame (its movie fragment and media data). The header and
// the first k fragments are the file as it stood while the recorder was writing it, k frames in, so
// a test or benchmark can grow a segment frame by frame without waiting for an encoder.
struct SegmentFragments {
    std::string header;
    std::vector<std::string> fragments;

    static SegmentFragments read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SegmentFragments result;
        std::size_t offset = 0;
        while (offset + 8 <= bytes.size()) {
            std::uint64_t size = bigEndian(bytes, offset, 4);
            const std::string_view type(bytes.data() + offset + 4, 4);
            if (size == 1 && offset + 16 <= bytes.size()) {
                size = bigEndian(bytes, offset + 8, 8);
            } else if (size == 0) {
                size = bytes.size() - offset;
            }
            if (size < 8 || offset + size > bytes.size()) {
                throw std::runtime_error(file.string() + " holds a box that runs past its end");
            }
            const std::string box = bytes.substr(offset, size);
            offset += size;
            if (type == "mfra") {
                break; // the index a finished file ends with; a file being written has none
            }
            if (type == "moof") {
                result.fragments.emplace_back();
            }
            (result.fragments.empty() ? result.header : result.fragments.back()) += box;
        }
        return result;
    }

    // Appends `bytes` to `file` as a writer does, the file staying the same file.
    static void append(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

  private:
    static std::uint64_t bigEndian(const std::string& bytes, std::size_t offset, int length) {
        std::uint64_t value = 0;
        for (int i = 0; i < length; ++i) {
            value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
        }
        return value;
    }
};

} // namespace testsupport
