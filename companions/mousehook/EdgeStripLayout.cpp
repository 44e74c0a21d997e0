#include "EdgeStripLayout.h"

#include <algorithm>

namespace mousehook {
namespace {

// Sorted spans with overlapping or touching ones joined.
std::vector<RowSpan> joined(std::vector<RowSpan> spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const RowSpan &a, const RowSpan &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::vector<RowSpan> joined;
    for (const RowSpan &s : spans) {
        if (!joined.empty() && joined.back().y == s.y && s.x <= joined.back().x + joined.back().width) {
            RowSpan &last = joined.back();
            last.width = std::max(last.x + last.width, s.x + s.width) - last.x;
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

} // namespace

std::vector<RowSpan> edgeStripSpans(const EdgeMap &edges, const std::vector<WindowRect> &ownWindows)
{
    std::vector<RowSpan> spans;
    for (const MonitorRect &m : edges.monitors()) {
        for (const WindowRect &w : ownWindows) {
            if (w.width <= 0 || w.height <= 0 || w.y + w.height > m.y)
                continue; // not wholly above this monitor's top row
            const int from = std::max(w.x, m.x);
            const int to = std::min(w.x + w.width, m.x + m.width);
            // Only the columns that are an edge: a monitor above lets the pointer on up.
            for (int x = from; x < to;) {
                if (!edges.isOnEdge(x, m.y)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < to && edges.isOnEdge(x, m.y))
                    ++x;
                spans.push_back({start, m.y, x - start});
            }
        }
    }
    return joined(std::move(spans));
}

} // namespace mousehook
