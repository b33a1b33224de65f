/*
 * Overfills small logs and reads them back by iterator, index, front and back, checking which
 * records survive, in what order, and how many were pushed out. Clear is checked on a log that has
 * already overflowed. The last test fills slots in place through Next and counts allocations once
 * the log is full.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RecordLog.h"
#include "tests/engine/AllocationCount.h"

using Engine::RecordLog;

namespace {

std::vector<int> Contents(const RecordLog<int>& log) { return std::vector<int>(log.begin(), log.end()); }

} // namespace

TEST(RecordLog, KeepsTheLatestRecordsOldestFirst) {
    struct Case {
        int added;
        std::vector<int> kept;
        size_t dropped;
    };
    // Three records is the edge: full, yet nothing lost. With eight, 6 to 8 remain and 8 - 3 = 5
    // are dropped.
    const Case cases[] = {
        {0, {}, 0}, {2, {1, 2}, 0}, {3, {1, 2, 3}, 0}, {4, {2, 3, 4}, 1}, {8, {6, 7, 8}, 5},
    };
    for (const Case& c : cases) {
        RecordLog<int> log(3);
        for (int i = 1; i <= c.added; ++i)
            log.Add(i);
        EXPECT_EQ(Contents(log), c.kept) << c.added << " added";
        EXPECT_EQ(log.dropped(), c.dropped) << c.added << " added";
        EXPECT_EQ(log.size(), c.kept.size());
        if (!c.kept.empty()) {
            EXPECT_EQ(log.front(), c.kept.front());
            EXPECT_EQ(log.back(), c.kept.back());
            EXPECT_EQ(log[log.size() - 1], c.kept.back());
        }
    }
}

TEST(RecordLog, ClearedLogStartsAfreshFromWhereverItHadWrapped) {
    RecordLog<int> log(3);
    for (int i = 1; i <= 5; ++i)
        log.Add(i);
    log.Clear();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(log.dropped(), 0u);
    log.Add(10);
    log.Add(11);
    EXPECT_EQ(Contents(log), (std::vector<int>{10, 11}));
    // Five records, 10 to 14, have now gone in since Clear, so two are dropped; the two lost
    // before it no longer count.
    for (int i = 12; i <= 14; ++i)
        log.Add(i);
    EXPECT_EQ(Contents(log), (std::vector<int>{12, 13, 14}));
    EXPECT_EQ(log.dropped(), 2u);
}

// Reused slots keep their fields' storage, so a full log takes records without allocating.
TEST(RecordLog, FullLogReusesItsSlotsStorage) {
    RecordLog<std::string> log(4);
    const std::string longText(200, 'x');
    // The first round gives each of the four strings 200 characters of storage, more than any
    // later text needs.
    for (int i = 0; i < 4; ++i)
        log.Next().assign(longText);
    AllocationCount count;
    // Lengths run from 100 to 139, so the last record's size also shows that Next hands out the
    // newest slot.
    for (int i = 0; i < 40; ++i)
        log.Next().assign(longText, 0, static_cast<size_t>(100 + i));
    EXPECT_EQ(count.allocations(), 0);
    EXPECT_EQ(log.back().size(), 139u);
    EXPECT_EQ(log.size(), 4u);
}
