#pragma once
#include <chrono>
#include <map>
#include <mutex>
#include <string>

// Slows down password guessing. Failed sign-ins are counted per account name (known or not,
// so that the answer never tells which names exist) and per client address. A few failures
// are free; after that each failure refuses further tries for a while, doubling each time:
// for the account from 1 s up to AccountCap, for the address from 1 s up to AddressCap.
// The account's refusal is short on purpose, so that someone guessing at a name cannot keep
// its owner out for long; and a browser that has signed in to the account before (it shows
// knownBrowser) is not held by it at all, only by its own address's count. Counts are
// forgotten Forget after the last failure; a successful sign-in clears the account's.
class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int FreeAccountFailures = 5;
    static constexpr int FreeAddressFailures = 10;
    static constexpr std::chrono::seconds AccountCap{30};
    static constexpr std::chrono::seconds AddressCap{300};
    static constexpr std::chrono::minutes Forget{15};

    // Whole seconds to wait before a sign-in may be tried (its password checked); 0: go ahead.
    int wait(const std::string &account, const std::string &address, bool knownBrowser, Clock::time_point now);
    void failed(const std::string &account, const std::string &address, Clock::time_point now);
    void succeeded(const std::string &account);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last, blockedUntil;
    };
    using Records = std::map<std::string, Record>;
    static void fail(Records &records, const std::string &key, int free, std::chrono::seconds cap,
                     Clock::time_point now);
    static Clock::duration left(Records &records, const std::string &key, Clock::time_point now);
    static void prune(Records &records, Clock::time_point now);

    std::mutex m_mutex;
    Records m_accounts, m_addresses;
};
