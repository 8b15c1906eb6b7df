#include "Support/BGRAImage.h"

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

} // namespace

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
