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

BGRAImage BGRAImage::opaqueCopy(const std::uint8_t* source, int w, int h) {
    BGRAImage copy = toBeFilled(w, h);
    copyOpaque(reinterpret_cast<const std::uint32_t*>(source),
               reinterpret_cast<std::uint32_t*>(copy.pixels.data()),
               static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    return copy;
}

} // namespace ostrel
