#include "Support/BGRAImage.h"

#include "Support/TileRuns.h"

namespace ostrel {

namespace {

// Written in runs of a fixed length over memory that does not overlap, which the compiler turns into
// vector instructions.
void copyOpaque(const std::uint32_t* __restrict from, std::uint32_t* __restrict to, std::size_t count) {
    constexpr std::uint32_t opaque = 0xFF000000u;
    constexpr std::size_t run = 8;
    std::size_t i = 0;
    for (; i + run <= count; i += run) {
        for (std::size_t k = 0; k < run; ++k) {
            to[i + k] = from[i + k] | opaque;
        }
    }
    for (; i < count; ++i) {
        to[i] = from[i] | opaque;
    }
}

// Whether `count` pixels made opaque differ from what `to` holds, read in runs as `copyOpaque` writes.
bool differsOpaque(const std::uint32_t* __restrict from, const std::uint32_t* __restrict to,
                   std::size_t count) {
    constexpr std::uint32_t opaque = 0xFF000000u;
    constexpr std::size_t run = 8;
    std::uint32_t differences = 0;
    std::size_t i = 0;
    for (; i + run <= count; i += run) {
        for (std::size_t k = 0; k < run; ++k) {
            differences |= (from[i + k] | opaque) ^ to[i + k];
        }
    }
    for (; i < count; ++i) {
        differences |= (from[i] | opaque) ^ to[i];
    }
    return differences != 0;
}

} // namespace

std::vector<Rect> BGRAImage::putOpaqueChanges(const std::uint8_t* source, int x, int y, int w, int h,
                                              int tileSize) {
    const auto* pixelsFrom = reinterpret_cast<const std::uint32_t*>(source);
    const auto sourceRow = [&](int line) { return pixelsFrom + static_cast<std::size_t>(line - y) * w; };
    const auto pictureRow = [&](int line) { return reinterpret_cast<std::uint32_t*>(row(line)); };
    std::vector<Rect> written;
    forEachChangedTileRun(
        x, y, x + w, y + h, tileSize,
        [&](int line, int from, int to) {
            return differsOpaque(sourceRow(line) + (from - x), pictureRow(line) + from,
                                 static_cast<std::size_t>(to - from));
        },
        [&](int from, int to, int top, int bottom) {
            for (int line = top; line < bottom; ++line) {
                copyOpaque(sourceRow(line) + (from - x), pictureRow(line) + from,
                           static_cast<std::size_t>(to - from));
            }
            written.push_back({double(from), double(top), double(to - from), double(bottom - top)});
        });
    return written;
}

void BGRAImage::putOpaque(const std::uint8_t* source, int x, int y, int w, int h) {
    for (int line = 0; line < h; ++line) {
        copyOpaque(reinterpret_cast<const std::uint32_t*>(source) + static_cast<std::size_t>(line) * w,
                   reinterpret_cast<std::uint32_t*>(row(y + line)) + x, static_cast<std::size_t>(w));
    }
}

BGRAImage BGRAImage::opaqueCopy(const std::uint8_t* source, int w, int h) {
    BGRAImage copy = toBeFilled(w, h);
    copy.putOpaque(source, 0, 0, w, h);
    return copy;
}

} // namespace ostrel
