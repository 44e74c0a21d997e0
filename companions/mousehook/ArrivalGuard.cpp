#include "ArrivalGuard.h"

#include <cstdint>

namespace mousehook {
namespace {

// Server times wrap after 49.7 days: compared as the difference of 32-bit values.
bool notLater(ArrivalGuard::ServerTime time, ArrivalGuard::ServerTime than)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(than)) <= 0;
}

} // namespace

void ArrivalGuard::crossed(ServerTime time)
{
    m_crossed = true;
    m_anyCrossing = true;
    m_lastCrossing = time;
}

void ArrivalGuard::moved(ServerTime time)
{
    if (m_crossed || (m_anyCrossing && notLater(time, m_lastCrossing)))
        m_untrusted = true;
    m_crossed = false;
}

bool ArrivalGuard::takeBatchTrusted()
{
    const bool trusted = !m_untrusted;
    m_untrusted = false;
    return trusted;
}

} // namespace mousehook
