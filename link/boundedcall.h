#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "link/detachedthread.h"

// Runs a call that may block for good (the open of a device whose driver
// waits: a Bluetooth serial port without its partner) on a thread of its own,
// and waits for it at most `deadline`. A call still running then is left to
// finish alone; whatever it returns after is handed to `discard`, on its own
// thread, so that nothing it got (a handle) stays open. A thread that cannot
// be started counts as a call that did not end in time.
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
