#pragma once

#include "Support/Rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

// A view of 32-bit BGRA pixels owned elsewhere. Rows may be padded: `bytesPerRow` >= width * 4.
struct BGRAImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;

    const std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y) * bytesPerRow; }
    bool isValid() const {
        return data != nullptr && width > 0 && height > 0 &&
               bytesPerRow >= static_cast<std::size_t>(width) * 4;
    }
};

// An allocator whose elements made without a value are left as the memory held them: a picture that
// is written whole at once is not first cleared, which costs as much again for a screen's worth.
template <typename T> struct UnclearedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnclearedAllocator<U>; };
    UnclearedAllocator() = default;
    template <typename U> UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Arguments> void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// 32-bit BGRA pixels owned by the value, rows padded to `bytesPerRow`.
struct BGRAImage {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> pixels;

    BGRAImage() = default;
    // Every byte 0.
    BGRAImage(int w, int h, std::size_t stride = 0) : BGRAImage(w, h, stride, std::uint8_t{0}) {}
    // The pixels left unset, for a caller that writes every one of them next.
    static BGRAImage toBeFilled(int w, int h, std::size_t stride = 0) {
        return BGRAImage(w, h, stride, std::nullopt);
    }

    // A copy of `w` x `h` tightly packed 32-bit pixels whose fourth byte means nothing (as a display
    // server hands them), every pixel made opaque.
    static BGRAImage opaqueCopy(const std::uint8_t* source, int w, int h);
    // Puts `w` x `h` tightly packed pixels as `opaqueCopy` takes them at (`x`, `y`), which the caller
    // keeps inside the picture.
    void putOpaque(const std::uint8_t* source, int x, int y, int w, int h);
    // Puts them as `putOpaque` does, but only where they change the picture, in squares of `tileSize`
    // pixels on the picture's grid: a square whose pixels stand as they were is read, not written. The
    // parts of the squares written, in pixels of the picture, by rows of squares.
    std::vector<Rect> putOpaqueChanges(const std::uint8_t* source, int x, int y, int w, int h, int tileSize);

    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * bytesPerRow; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * bytesPerRow; }
    BGRAImageView view() const { return {pixels.data(), width, height, bytesPerRow}; }

  private:
    BGRAImage(int w, int h, std::size_t stride, std::optional<std::uint8_t> fill)
        : width(w), height(h), bytesPerRow(stride ? stride : static_cast<std::size_t>(w) * 4) {
        const std::size_t size = bytesPerRow * static_cast<std::size_t>(h);
        fill ? pixels.assign(size, *fill) : pixels.resize(size);
    }
};

} // namespace ostrel
