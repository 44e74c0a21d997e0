// Where the hook's edge strips go under XWayland. XWayland hears of the pointer
// only while one of its surfaces lies under it, so a push against the top edge
// is seen only where an X window of ours covers the top row there. The strips
// cover no more of the edge than pushing needs, since they take the clicks on
// the pixels they cover: only the columns of this process's own windows that
// stand wholly above a monitor's top row (the parked bar), and only on that
// row where it is an edge. A shown bar covers the row itself and needs none.
#pragma once

#include "EdgeMap.h"

#include <vector>

namespace mousehook {

// One row of pixels: columns x .. x + width - 1 at row y.
struct RowSpan {
    int x = 0;
    int y = 0;
    int width = 0;

    bool operator==(const RowSpan &) const = default;
};

// A mapped top-level window of this process, in root coordinates.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The strips for these monitors and windows, left to right on each row, each
// column covered once.
std::vector<RowSpan> edgeStripSpans(const EdgeMap &edges, const std::vector<WindowRect> &ownWindows);

} // namespace mousehook
