#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ostrel {

// Walks the squares of `tileSize` pixels on a picture's grid that the span `left`..`right` x
// `top`..`bottom` (whole pixels, the ends excluded) touches, one row of squares at a time.
// `differs(line, from, to)` tells whether the pixels `from`..`to` of a line changed; each run of
// neighbouring squares in which some line changed is handed, cut to the span, to
// `run(from, to, runTop, runBottom)` once its row of squares has been read.
template <typename Differs, typename Run>
void forEachChangedTileRun(int left, int top, int right, int bottom, int tileSize, Differs differs, Run run) {
    if (right <= left || bottom <= top) {
        return;
    }
    const int firstColumn = left / tileSize;
    const int endColumn = (right - 1) / tileSize + 1;
    const auto from = [&](int column) { return std::max(left, column * tileSize); };
    const auto to = [&](int column) { return std::min(right, (column + 1) * tileSize); };
    std::vector<char> changes(static_cast<std::size_t>(endColumn - firstColumn));
    const auto changedAt = [&](int column) -> char& {
        return changes[static_cast<std::size_t>(column - firstColumn)];
    };
    for (int runTop = top; runTop < bottom;) {
        const int runBottom = std::min(bottom, (runTop / tileSize + 1) * tileSize);
        std::fill(changes.begin(), changes.end(), 0);
        std::size_t changed = 0;
        for (int line = runTop; line < runBottom && changed < changes.size(); ++line) {
            // Most lines stand as they were: one pass over each tells it, until one did not.
            if (changed == 0 && !differs(line, left, right)) {
                continue;
            }
            for (int column = firstColumn; column < endColumn; ++column) {
                if (!changedAt(column) && differs(line, from(column), to(column))) {
                    changedAt(column) = 1;
                    ++changed;
                }
            }
        }
        for (int column = firstColumn; column < endColumn;) {
            if (!changedAt(column)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < endColumn && changedAt(column)) {
                ++column;
            }
            run(from(first), to(column - 1), runTop, runBottom);
        }
        runTop = runBottom;
    }
}

} // namespace ostrel
