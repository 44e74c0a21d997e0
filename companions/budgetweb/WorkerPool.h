#pragma once
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The server's connection workers: a thread is started only when every existing one is busy,
// up to a ceiling, and kept for the next connection. Each connection holds a worker for as
// long as it lasts, so the ceiling is high (a thread waiting on a socket costs little), while
// a server that sees three connections a day still runs three threads, and starts at once.
class WorkerPool : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t maxThreads) : m_max(maxThreads) {}
    ~WorkerPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then ends and joins every thread.
    void shutdown() override;

private:
    void work();

    const std::size_t m_max;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};
