#pragma once

#include "Rules/ScreenWindow.h"
#include "Support/Rect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel::BrowserChrome {

// What to blank of the browser windows in a picture so that each keeps only the page it shows: its
// tab strip, its address bar and a side bar of tabs name other pages than the one shown. `browsers`
// are the windows to treat so, by number, in either list; `pages` the extents of the page each shows
// (global coordinates), where they are known. A window whose page is not known, or that appeared
// since the list read before the picture, is blanked whole; one that went since is blanked whole
// where it was. Windows in front of one that stood in the same place in both lists keep their pixels,
// as with `WindowPrivacy::masks`. Display-relative rectangles (0 to 1, origin top left), grown by
// `padding` points beyond each window's frame, sorted top to bottom, then left to right. Absent (do not
// store the picture) when a browser window on the display moved or changed its size between the two
// lists, when there is no previous list to compare with, or when the display or padding cannot be
// measured.
std::optional<std::vector<Rect>> blanks(const std::optional<std::vector<ScreenWindow>>& previous,
                                        const std::vector<ScreenWindow>& current,
                                        const std::set<std::uint32_t>& browsers,
                                        const std::map<std::uint32_t, Rect>& pages, const Rect& display,
                                        double padding);

} // namespace ostrel::BrowserChrome
