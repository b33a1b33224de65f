#pragma once
#include <cstddef>
#include <iterator>
#include <vector>

namespace Engine {

// The latest records of a stand-in backend that notes every call it gets (sound, haptics), for
// tests and tools to read. It holds at most `capacity` of them, so a long headless run keeps a
// fixed amount: once full, each new record takes the oldest one's place. Every slot is made with
// the first record and then reused, with whatever storage its fields hold (a string's buffer,
// say), so noting a call in a warmed-up run allocates nothing.
template <class T> class RecordLog {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const RecordLog* log, size_t index) : log_(log), index_(index) {}
        reference operator*() const { return (*log_)[index_]; }
        pointer operator->() const { return &(*log_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++index_;
            return was;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

    private:
        const RecordLog* log_ = nullptr;
        size_t index_ = 0;
    };

    explicit RecordLog(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // The slot of a new record, newest from now on: the oldest record's when the log is full. It
    // may hold an earlier record's values, so the caller sets every field.
    T& Next() {
        if (slots_.empty()) slots_.resize(capacity_);
        const size_t slot = (first_ + count_) % capacity_;
        if (count_ < capacity_) {
            ++count_;
        } else {
            first_ = (first_ + 1) % capacity_;
            ++dropped_;
        }
        return slots_[slot];
    }
    void Add(const T& record) { Next() = record; }

    // Forgets every record and the count of dropped ones; the slots are kept for reuse.
    void Clear() {
        first_ = 0;
        count_ = 0;
        dropped_ = 0;
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    size_t capacity() const { return capacity_; }
    // Records that made room for newer ones since the log was made or last cleared.
    size_t dropped() const { return dropped_; }

    // Oldest first.
    const T& operator[](size_t i) const { return slots_[(first_ + i) % capacity_]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

private:
    std::vector<T> slots_;
    size_t capacity_;
    size_t first_ = 0;
    size_t count_ = 0;
    size_t dropped_ = 0;
};

} // namespace Engine
