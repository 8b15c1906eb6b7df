#pragma once

#include "Support/Rect.h"

#include <vector>

namespace ostrel::PictureRegions {

// Rectangles in pixels of a picture of `width` by `height` pixels as fractions of it (the units of
// masks); none when the picture has no area.
std::vector<Rect> relative(const std::vector<Rect>& rects, double width, double height);

// What of `area` lies outside every rectangle of `readable`: the parts of it that recognition must
// not read. All of `area` when the pieces would be too many to tell apart.
std::vector<Rect> outside(const Rect& area, const std::vector<Rect>& readable);

// Whether `blanks` take from `shown` a piece at least `minimumWidth` wide and `minimumHeight` high:
// more than the sliver along an edge that a mask's padding reaches into.
bool takesPart(const std::vector<Rect>& shown, const std::vector<Rect>& blanks, double minimumWidth,
               double minimumHeight);

} // namespace ostrel::PictureRegions
