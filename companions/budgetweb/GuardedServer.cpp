#include "GuardedServer.h"

#include "Html.h"
#include "RequestHead.h"
#include "RequestLog.h"
#include "WorkerPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds WriteTimeout{10};

std::string peerAddress(int fd, int &port)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    port = 0;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<sockaddr_in *>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<sockaddr_in6 *>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    return text;
}

int millisecondsUntil(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// A connection's socket as the library reads it: whatever was read ahead first, then the
// socket, but never past the current request's deadline nor after the server began to stop.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, int stopFd, std::string address, int port)
        : m_fd(fd), m_stopFd(stopFd), m_address(std::move(address)), m_port(port)
    {
    }

    std::string ahead;  // bytes received and not yet read by the library
    Clock::time_point deadline = Clock::now();
    bool cutOff = false;  // a read met the deadline or the stop: the connection is done

    // True when the socket has bytes (or its end) before `until`; false on time-out or stop.
    bool waitReadable(Clock::time_point until) const
    {
        while (true) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, millisecondsUntil(until));
            if (n < 0 && errno == EINTR) continue;
            return n > 0 && !(fds[1].revents & POLLIN) && fds[0].revents != 0;
        }
    }

    // Appends what the socket has to `ahead`: false at its end, on an error, time-out or stop.
    bool readAhead(Clock::time_point until)
    {
        if (!waitReadable(until)) return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        ahead.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    bool is_readable() const override { return !ahead.empty() || waitReadable(deadline); }

    bool is_writable() const override
    {
        pollfd fd{m_fd, POLLOUT, 0};
        while (true) {
            const int n = ::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(WriteTimeout).count()));
            if (n < 0 && errno == EINTR) continue;
            return n > 0 && (fd.revents & POLLOUT);
        }
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!ahead.empty()) {
            const std::size_t n = std::min(size, ahead.size());
            ahead.copy(ptr, n);
            ahead.erase(0, n);
            return static_cast<ssize_t>(n);
        }
        if (!waitReadable(deadline)) {
            cutOff = true;
            return -1;
        }
        return ::recv(m_fd, ptr, size, 0);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_address;
        port = m_port;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0 && addr.ss_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&addr)->sin_addr, text, sizeof text);
            port = ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
        }
        ip = text;
    }

    socket_t socket() const override { return m_fd; }

private:
    int m_fd, m_stopFd;
    std::string m_address;
    int m_port;
};

// Whether `ahead` may hold a whole head now that `from` bytes of it were there before: an
// empty line has arrived, or it is already longer than any head is allowed to be.
bool worthInspecting(const std::string &ahead, std::size_t from)
{
    const std::size_t start = from > 3 ? from - 3 : 0;
    return ahead.find("\n\n", start) != std::string::npos || ahead.find("\n\r\n", start) != std::string::npos
           || ahead.size() > RequestHead::MaxHead
           || (ahead.size() > RequestHead::MaxRequestLine && ahead.find('\n') == std::string::npos);
}
}  // namespace

GuardedServer::GuardedServer() : m_stopFd(eventfd(0, EFD_CLOEXEC))
{
    new_task_queue = [] { return new WorkerPool(MaxWorkers); };
}

GuardedServer::~GuardedServer()
{
    if (m_stopFd >= 0) ::close(m_stopFd);
}

void GuardedServer::shutdown()
{
    m_stopping = true;
    const std::uint64_t one = 1;
    if (::write(m_stopFd, &one, sizeof one) < 0) { /* the flag alone still stops new requests */ }
    // The listening socket is closed here, not by the library's stop(), which does nothing
    // until the accept loop has started: a stop signal that came between binding and that
    // start was lost, and the server then ran on. With the socket gone, a loop not yet
    // started ends at once and a running one wakes from accept() and ends.
    const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
    if (listening != INVALID_SOCKET) {
        ::shutdown(listening, SHUT_RDWR);
        ::close(listening);
    }
}

void GuardedServer::widenBacklog()
{
    // listen() again on a listening socket only changes its backlog.
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    int port = 0;
    const std::string address = peerAddress(sock, port);
    if (takeSlot(address)) {
        serve(sock, address, port);
        giveSlot(address);
    } else {
        refuse(sock, address, "-", "-", 503, "more than " + std::to_string(PerAddress) + " connections from this address");
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

void GuardedServer::serve(socket_t sock, const std::string &address, int port)
{
    DeadlineStream stream(sock, m_stopFd, address, port);
    for (std::size_t left = keep_alive_max_count_; left > 0 && !m_stopping; --left) {
        // Wait for the next request, unless it came with the previous one.
        if (stream.ahead.empty() && !stream.readAhead(Clock::now() + IdleTimeout)) return;
        stream.deadline = Clock::now() + RequestDeadline;
        RequestHead::Verdict verdict;
        std::size_t inspected = 0;
        while (true) {
            if (worthInspecting(stream.ahead, inspected)) {
                verdict = RequestHead::inspect(stream.ahead, payload_max_length_);
                if (verdict.kind != RequestHead::Verdict::Incomplete) break;
            }
            inspected = stream.ahead.size();
            if (!stream.readAhead(stream.deadline)) {
                if (Clock::now() >= stream.deadline)
                    RequestLog::message("closed a connection from " + address + ": its request did not arrive within "
                                        + std::to_string(RequestDeadline.count()) + " s");
                return;
            }
        }
        if (verdict.kind == RequestHead::Verdict::Refused) {
            refuse(sock, address, verdict.method, verdict.path, verdict.status, {});
            return;
        }
        bool closed = false;
        const bool last = left == 1 || m_stopping;
        // A request cut off at its deadline may still have been answered (400): its
        // connection ends all the same, as the rest of what was sent would be read as a request.
        if (!process_request(stream, last, closed, nullptr) || closed || stream.cutOff) return;
    }
}

void GuardedServer::refuse(socket_t sock, const std::string &address, const std::string &method,
                           const std::string &path, int status, const std::string &why)
{
    const std::string body = Html::statusPage(status, {});
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Html::reason(status) + "\r\n";
    head += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto &[name, value] : Html::securityHeaders(body)) head += name + ": " + value + "\r\n";
    if (status == 503) head += "Retry-After: 5\r\n";
    head += "Connection: close\r\n\r\n";
    const std::string answer = head + body;
    // Never blocks: a client that reads nothing just misses the answer.
    if (::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) { /* closed below */ }
    RequestLog::line(address, method, path, status, body.size(), 0.0, why);
    // Read on a little, so that closing with unread bytes does not reset the connection
    // before the client has read the answer; a refused connection, though, gets no time.
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(status == 503 ? 0 : 500);
    char scratch[4096];
    std::size_t drained = 0;
    while (drained < (1u << 20)) {
        pollfd fd{sock, POLLIN, 0};
        if (::poll(&fd, 1, millisecondsUntil(until)) <= 0) break;
        const ssize_t n = ::recv(sock, scratch, sizeof scratch, 0);
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
    }
}

bool GuardedServer::takeSlot(const std::string &address)
{
    std::unique_lock lock(m_mutex);
    const auto free = [&] { return m_perAddress[address] < PerAddress; };
    if (!free() && !m_slotFreed.wait_for(lock, SlotGrace, free)) return false;
    ++m_perAddress[address];
    return true;
}

void GuardedServer::giveSlot(const std::string &address)
{
    {
        std::lock_guard lock(m_mutex);
        if (--m_perAddress[address] <= 0) m_perAddress.erase(address);
    }
    m_slotFreed.notify_all();
}
