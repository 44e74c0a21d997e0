/*
 * Counts failed sign-ins in two maps under one mutex: one keyed by the lower-cased account name
 * and one keyed by the address as given. failed updates both maps, wait reports the longer block
 * still running, and succeeded clears only the account's entry. After the free failures, each
 * further failure blocks for 2^(failures − free − 1) seconds up to the cap. For an account that is
 * 1 s at the 6th failure, 2 s at the 7th, and 30 s from the 11th on.
 */
#include "SignInThrottle.h"

#include <algorithm>

namespace {
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
// Past this many records the forgotten ones are dropped: guessing at made-up names must not
// grow the memory without end.
constexpr std::size_t PruneAbove = 4096;
}  // namespace

int SignInThrottle::wait(const std::string &account, const std::string &address, bool knownBrowser,
                         Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    Clock::duration longest = left(m_addresses, address, now);
    // A browser that has signed in before is held only by its address's count.
    if (!knownBrowser) longest = std::max(longest, left(m_accounts, lower(account), now));
    if (longest <= Clock::duration::zero()) return 0;
    // Rounded up: "wait 0 s" would be a lie.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(longest).count());
}

void SignInThrottle::failed(const std::string &account, const std::string &address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    fail(m_accounts, lower(account), FreeAccountFailures, AccountCap, now);
    fail(m_addresses, address, FreeAddressFailures, AddressCap, now);
}

void SignInThrottle::succeeded(const std::string &account)
{
    std::lock_guard lock(m_mutex);
    m_accounts.erase(lower(account));
}

void SignInThrottle::fail(Records &records, const std::string &key, int free, std::chrono::seconds cap,
                          Clock::time_point now)
{
    // Pruning drops only records that are both forgotten and no longer blocked, so recent ones
    // stay.
    if (records.size() > PruneAbove) prune(records, now);
    Record &r = records[key];
    // A failure more than Forget after the last one starts the count over.
    if (r.failures > 0 && now - r.last > Forget) r = Record{};
    ++r.failures;
    r.last = now;
    if (r.failures > free) {
        // The shift is kept at 20 or less, so a large count cannot overflow it; the cap applies
        // after.
        const int doublings = std::min(r.failures - free - 1, 20);
        r.blockedUntil = now + std::min<Clock::duration>(std::chrono::seconds(1LL << doublings), cap);
    }
}

SignInThrottle::Clock::duration SignInThrottle::left(Records &records, const std::string &key, Clock::time_point now)
{
    const auto it = records.find(key);
    // left uses find and never adds a record, so wait does not grow the maps; a block that has run
    // out gives a negative duration.
    return it == records.end() ? Clock::duration::zero() : it->second.blockedUntil - now;
}

void SignInThrottle::prune(Records &records, Clock::time_point now)
{
    for (auto it = records.begin(); it != records.end();)
        it = now - it->second.last > Forget && now >= it->second.blockedUntil ? records.erase(it) : std::next(it);
}
