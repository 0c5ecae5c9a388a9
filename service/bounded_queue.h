// A queue of fixed capacity shared by threads: producers either wait for room
// or are told there is none; consumers wait for work until the queue is closed
// and empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // Waits while the queue is full; false once it is closed.
    bool Push(T item)
    {
        std::unique_lock lock(mutex_);
        roomOrClosed_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
        if (closed_) return false;
        items_.push_back(std::move(item));
        itemOrClosed_.notify_one();
        return true;
    }

    // False at once when the queue is full or closed.
    bool TryPush(T item)
    {
        std::lock_guard lock(mutex_);
        if (closed_ || items_.size() >= capacity_) return false;
        items_.push_back(std::move(item));
        itemOrClosed_.notify_one();
        return true;
    }

    // The next item; nothing once the queue is closed and empty.
    std::optional<T> Pop()
    {
        std::unique_lock lock(mutex_);
        itemOrClosed_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        roomOrClosed_.notify_one();
        return item;
    }

    // Refuses further items; those already queued are still handed out.
    void Close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        itemOrClosed_.notify_all();
        roomOrClosed_.notify_all();
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable itemOrClosed_;
    std::condition_variable roomOrClosed_;
    std::deque<T> items_;
    bool closed_ = false;
};
