#pragma once

#include <optional>

namespace ostrel {

// What the frame gate knows of a picture against the last kept picture of its display, on the same
// window.
struct PictureComparison {
    // Bits in which the two perceptual hashes differ; absent without a kept picture to compare with.
    std::optional<int> hashDistance;
    // Lines of text the picture brings that the memory does not hold yet.
    int newLines = 0;
    // Share of the picture, as it is stored (masks applied), that differs from the kept one, 0 to 1.
    double changedShare = 0;
    // The window's text is read from its picture, so recognition is yet to read what changed.
    bool readsPicture = false;
    // The user gave keyboard or pointer input since the kept picture.
    bool inputSinceLastCapture = false;

    bool operator==(const PictureComparison&) const = default;
};

} // namespace ostrel
