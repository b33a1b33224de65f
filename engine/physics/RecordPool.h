#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Engine {

// The physics world's records of its bodies and colliders, found by index. Records never move, so
// the world and the library may point at them; a freed place is taken again by the next record.
template <class T> class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() {
        for (uint32_t i = 0; i < live_.size(); ++i)
            if (live_[i]) At(i)->~T();
    }

    uint32_t Make() {
        uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<uint32_t>(live_.size());
            if ((i >> kShift) >= chunks_.size()) chunks_.push_back(std::make_unique<Place[]>(kChunk));
            live_.push_back(false);
        }
        new (At(i)) T();
        live_[i] = true;
        return i;
    }

    void Free(uint32_t i) {
        At(i)->~T();
        live_[i] = false;
        free_.push_back(i);
    }

    T& operator[](uint32_t i) { return *At(i); }
    const T& operator[](uint32_t i) const { return *At(i); }

private:
    static constexpr uint32_t kShift = 6;
    static constexpr uint32_t kChunk = 1u << kShift;
    struct alignas(T) Place {
        std::byte bytes[sizeof(T)];
    };

    T* At(uint32_t i) const {
        return std::launder(reinterpret_cast<T*>(chunks_[i >> kShift][i & (kChunk - 1)].bytes));
    }

    std::vector<std::unique_ptr<Place[]>> chunks_;
    std::vector<bool> live_;
    std::vector<uint32_t> free_;
};

} // namespace Engine
