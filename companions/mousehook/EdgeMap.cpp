/*
 * Keeps the monitor rectangles and answers whether a point lies on an upward edge. isOnEdge needs
 * a monitor whose top row holds the point, and no monitor containing the pixel just above it.
 */
#include "EdgeMap.h"

#include <algorithm>
#include <utility>

namespace mousehook {

void EdgeMap::setMonitors(std::vector<MonitorRect> monitors)
{
    // Zero or negative sizes can hold no point, so those monitors are dropped.
    std::erase_if(monitors, [](const MonitorRect &m) { return m.width <= 0 || m.height <= 0; });
    m_monitors = std::move(monitors);
}

bool EdgeMap::isOnEdge(int x, int y) const
{
    const auto topRowHere = [x, y](const MonitorRect &m) { return m.y == y && m.contains(x, y); };
    if (std::none_of(m_monitors.begin(), m_monitors.end(), topRowHere))
        return false;
    // A monitor above at this column lets the pointer go on up: no edge.
    return std::none_of(m_monitors.begin(), m_monitors.end(),
                        [x, y](const MonitorRect &m) { return m.contains(x, y - 1); });
}

std::optional<int> EdgeMap::edgeRowAbove(int x, int y) const
{
    for (const MonitorRect &m : m_monitors) {
        // The first monitor holding the point decides; its top row is tested in the same column.
        if (m.contains(x, y) && isOnEdge(x, m.y))
            return m.y;
    }
    return std::nullopt;
}

} // namespace mousehook
