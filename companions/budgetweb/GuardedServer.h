#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

// cpp-httplib's server, with each connection run by our own loop instead of the library's,
// because the library only has a timeout per read: a client that sends one byte every few
// seconds keeps its worker for ever. Here:
// - every request must arrive whole, head and body, within RequestDeadline of its first
//   byte, and the next one must start within IdleTimeout, or the connection is closed;
// - one client address holds at most PerAddress connections at a time; one more waits up to
//   SlotGrace for one of them to end (a client that reconnects as soon as the server closes
//   its connection may be a moment ahead of it), then is answered 503 and closed;
// - the head is judged before the library reads on (RequestHead), so that a request that can
//   only fail is answered at once instead of after waiting for a body;
// - shutdown() wakes every connection waiting for a request, so that stopping never waits
//   for an idle keep-alive connection.
class GuardedServer : public httplib::Server {
public:
    static constexpr std::chrono::seconds RequestDeadline{5};
    static constexpr std::chrono::seconds IdleTimeout{5};
    static constexpr int PerAddress = 32;
    static constexpr std::chrono::milliseconds SlotGrace{250};
    static constexpr std::size_t MaxWorkers = 256;

    GuardedServer();
    ~GuardedServer() override;

    // Stops accepting, lets the requests in progress finish and ends every waiting connection;
    // called before the server listens, it makes listening end at once.
    void shutdown();
    // After binding: a longer queue of connections not yet accepted than the library's five,
    // so that a burst of clients is not made to wait for the kernel to retry their SYN.
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t sock) override;
    void serve(socket_t sock, const std::string &address, int port);
    void refuse(socket_t sock, const std::string &address, const std::string &method, const std::string &path,
                int status, const std::string &why);
    bool takeSlot(const std::string &address);
    void giveSlot(const std::string &address);

    int m_stopFd = -1;  // an eventfd, readable once shutdown() has been called
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_slotFreed;
    std::map<std::string, int> m_perAddress;
};
