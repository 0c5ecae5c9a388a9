// A map of bounded size that forgets its least recently used entry first: the
// store behind the cover cache and the rate limiter's table of clients.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

template <typename Value>
class LruMap {
public:
    explicit LruMap(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // The entry for `key`, now the most recently used; null when there is none.
    Value* Find(const std::string& key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->second;
    }

    // Adds or replaces the entry for `key`; when the map is full, the least
    // recently used entry makes room.
    Value& Put(const std::string& key, Value value)
    {
        if (Value* existing = Find(key)) {
            *existing = std::move(value);
            return *existing;
        }
        if (index_.size() >= capacity_) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        order_.emplace_front(key, std::move(value));
        index_.emplace(key, order_.begin());
        return order_.front().second;
    }

    void Erase(const std::string& key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        order_.erase(it->second);
        index_.erase(it);
    }

    std::size_t Size() const { return index_.size(); }

private:
    using Order = std::list<std::pair<std::string, Value>>;
    std::size_t capacity_;
    Order order_;
    std::unordered_map<std::string, typename Order::iterator> index_;
};
