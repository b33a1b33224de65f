/*
 * Checks the JSON text form of a LevelList in both directions. A table of inputs goes through
 * FromJson, which yields either the numbers or an empty optional, and lists written by ToJson are
 * compared with exact text and read back. The accepted form is one object whose levels member is
 * an array of whole numbers from 0 to INT_MAX, with their order kept.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "game/levels/LevelList.h"

using Orvo::Managers::Scene::LevelList;

namespace {

TEST(LevelListJson, ReadsTheStoredFormAndRejectsEverythingElse) {
    using Levels = std::optional<std::vector<int>>;
    struct Case {
        const char* name;
        std::string text;
        // No value means the text must be refused; an empty vector means it is valid and holds no
        // levels.
        Levels expected;
    };
    const Case cases[] = {
        {"compact", R"({"levels":[3,1,2]})", std::vector<int>{3, 1, 2}},
        {"whitespace everywhere", " \n{ \"levels\" :\t[ 3 ,\r\n 1,2 ] }\n ", std::vector<int>{3, 1, 2}},
        {"empty order", R"({"levels":[]})", std::vector<int>{}},
        {"zero and the largest int", R"({"levels":[0,2147483647]})", std::vector<int>{0, INT_MAX}},
        {"empty text", "", std::nullopt},
        {"cut short", R"({"levels":[3,1,)", std::nullopt},
        {"trailing text", R"({"levels":[1]} x)", std::nullopt},
        {"bare array", "[3,1,2]", std::nullopt},
        {"null", "null", std::nullopt},
        {"other member", R"({"level":[1]})", std::nullopt},
        {"levels not an array", R"({"levels":"3,1,2"})", std::nullopt},
        {"levels an object", R"({"levels":{"0":1}})", std::nullopt},
        {"fraction", R"({"levels":[1,2.5]})", std::nullopt},
        {"text entry", R"({"levels":["1"]})", std::nullopt},
        {"null entry", R"({"levels":[1,null]})", std::nullopt},
        {"nested array", R"({"levels":[[1]]})", std::nullopt},
        {"negative", R"({"levels":[2,-1]})", std::nullopt},
        {"beyond int", R"({"levels":[2147483648]})", std::nullopt},
        {"beyond 64 bits", R"({"levels":[18446744073709551615]})", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<LevelList> parsed = LevelList::FromJson(c.text);
        // Stops the test on a mismatch, because the comparison below dereferences both optionals
        // and needs them to agree.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->levels, *c.expected) << c.name;
        }
    }
}

TEST(LevelListJson, WritesTheCompactStoredFormThatReadsBack) {
    EXPECT_TRUE(LevelList().levels.empty());
    EXPECT_EQ(LevelList().ToJson(), R"({"levels":[]})");

    LevelList order;
    order.levels = {3, 1, 2};
    EXPECT_EQ(order.ToJson(), R"({"levels":[3,1,2]})");

    // The numbers are out of order on purpose, so sorting on either the writing or the reading
    // side would show.
    LevelList shuffled;
    shuffled.levels = {6, 9, 3, 8, 4, 7, 5};
    auto back = LevelList::FromJson(shuffled.ToJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->levels, shuffled.levels);
}

} // namespace
