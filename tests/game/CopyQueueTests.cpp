#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "engine/core/Random.h"
#include "game/pooling/CopyQueue.h"

using Orvo::Managers::Pool::CopyQueue;

namespace {
std::vector<int> Contents(const CopyQueue<int>& q) {
    std::vector<int> out;
    q.ForEach([&](int v) { out.push_back(v); });
    return out;
}
} // namespace

// The ring must keep first-in-first-out order across wrap-arounds and growth, exactly as a plain
// queue does; a seeded mix of pushes and pops is checked against one.
TEST(CopyQueue, KeepsQueueOrderThroughWrapsAndGrowth) {
    Engine::Random::InitState(21);
    CopyQueue<int> ring;
    std::deque<int> expected;
    int next = 0;
    for (int step = 0; step < 5000; ++step) {
        bool push = expected.empty() || Engine::Random::Range(0, 100) < 55;
        if (push) {
            ring.push_back(next);
            expected.push_back(next++);
        } else {
            ASSERT_EQ(ring.front(), expected.front()) << "step " << step;
            ring.pop_front();
            expected.pop_front();
        }
        ASSERT_EQ(ring.size(), expected.size());
    }
    EXPECT_EQ(Contents(ring), std::vector<int>(expected.begin(), expected.end()));
}
