#pragma once

#include "Rules/ScreenWindow.h"
#include "Support/Rect.h"

#include <vector>

namespace ostrel::VisibleParts {

// What shows in a picture of `area`, a part of `window` to blank: `area` less the windows that were
// surely in front of the window while the picture was taken, each shrunk by `padding` so that the
// blank still reaches a little under their edges. `before` is the window as the list read before the
// picture had it (none when it was not there); the list with `window` was read after the picture. In
// global coordinates. All of `area` when the pieces would be too many to tell apart.
std::vector<Rect> of(const Rect& area, const ScreenWindow& window, const ScreenWindow* before,
                     double padding);

} // namespace ostrel::VisibleParts
