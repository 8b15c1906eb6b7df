#pragma once

#include "Capture/AXWindow.h"
#include "Rules/ScreenWindow.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesperline::AccessibleWindowMatch {

// Whether an accessible window's title may be that of a listed window: the same, or the listed title
// followed by more after a space, as browsers add " (Incognito)" or the like to the accessible name of a
// private window and not to the title the window server shows. An absent title reads as "".
bool titlesAgree(const std::optional<std::string>& listed, const std::optional<std::string>& accessible);

// Which accessible window is which listed window, for the windows of one process: a listed window and
// an accessible one belong together when each is the other's only counterpart whose frame (the listed
// client area, within `tolerance` points on each edge and size) and title agree. Windows of the same
// size at the same place with titles that do not tell them apart stay unmatched: a wrong pair would
// give one window the page and the private state of another. A listed number that occurs more than
// once (a window seen in two lists) counts as one window. Listed number -> index into `accessible`.
std::map<std::uint32_t, std::size_t> match(const std::vector<ostrel::ScreenWindow>& listed,
                                           const std::vector<AXWindow>& accessible, double tolerance);

} // namespace vesperline::AccessibleWindowMatch
