#pragma once

#include <QMutex>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Runs work on a thread that nobody waits for; false when no thread could be
// started. Qt's threads, as the probes' are: the Windows build's std::thread
// (winpthreads) is not safe to start from several threads at once. A thread
// is deleted by a later start once it has finished; one still blocked when
// the program ends is left to the system.
inline bool startDetachedThread(std::function<void()> work)
{
    static QMutex mutex;
    static auto *const threads = new std::vector<QThread *>;  // never deleted: see above
    const QMutexLocker lock(&mutex);
    const auto finished = std::partition(threads->begin(), threads->end(),
                                         [](QThread *thread) { return !thread->isFinished(); });
    for (auto it = finished; it != threads->end(); ++it) {
        (*it)->wait();
        delete *it;
    }
    threads->erase(finished, threads->end());
    QThread *thread = QThread::create(std::move(work));
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        delete thread;
        return false;
    }
    threads->push_back(thread);
    return true;
}

// Runs a call that may block for good (the open of a device whose driver
// waits: a Bluetooth serial port without its partner) on a thread of its own,
// and waits for it at most `deadline`. A call still running then is left to
// finish alone; whatever it returns after is handed to `discard`, on its own
// thread, so that nothing it got (a handle) stays open. A thread that cannot
// be started counts as a call that did not end in time. The Windows serial
// line's open runs here; a Unix open does not block (O_NONBLOCK).
template <typename Result>
std::optional<Result> callWithin(std::chrono::milliseconds deadline, std::function<Result()> call,
                                 std::function<void(Result &)> discard)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result> result;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    const bool started = startDetachedThread([shared, call = std::move(call), discard = std::move(discard)] {
        Result result = call();
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->abandoned) {
            lock.unlock();
            discard(result);
            return;
        }
        shared->result = std::move(result);
        shared->done.notify_one();
    });
    if (!started)
        return std::nullopt;

    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->done.wait_for(lock, deadline, [&shared] { return shared->result.has_value(); })) {
        shared->abandoned = true;
        return std::nullopt;
    }
    return std::move(shared->result);
}
