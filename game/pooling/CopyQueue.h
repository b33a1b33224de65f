#pragma once
#include <cstddef>
#include <utility>
#include <vector>

namespace Orvo::Managers::Pool {

// A first-in-first-out queue over a ring of slots. Copies go round a pool all through a round;
// the ring only grows when it is full, so handing out and taking back allocates nothing once the
// pool has reached its working size (a deque frees and allocates blocks as it goes round).
template <class T> class CopyQueue {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    T& front() { return slots_[head_]; }

    void push_back(T value) {
        if (count_ == slots_.size()) Grow();
        slots_[(head_ + count_) % slots_.size()] = std::move(value);
        ++count_;
    }
    void pop_front() {
        slots_[head_] = T{};
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }
    // Front to back.
    template <class F> void ForEach(F&& f) const {
        for (size_t i = 0; i < count_; ++i)
            f(slots_[(head_ + i) % slots_.size()]);
    }

private:
    void Grow() {
        std::vector<T> bigger(slots_.empty() ? 8 : slots_.size() * 2);
        for (size_t i = 0; i < count_; ++i)
            bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

} // namespace Orvo::Managers::Pool
