/*
 * Checks that engine type names come out fully qualified or shortened, for built-in, plain,
 * templated, nested and anonymous-namespace types. A second test reads the name through a base
 * reference, where the object reports the short name of its dynamic type.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/TypeName.h"

namespace NameProbe {
struct Item {};
template <class T> struct Box {
    struct Inner {};
};
class Thing : public Engine::Object {};
} // namespace NameProbe

namespace {
struct Hidden {};
} // namespace

TEST(TypeName, FullAndShortNames) {
    struct Case {
        const std::type_info& type;
        std::string full;
        std::string shortName;
    };
    // The short name drops scopes only outside the template arguments: Box keeps the NameProbe
    // scope on its argument, whereas Inner loses everything before it.
    const Case cases[] = {
        {typeid(int), "int", "int"},
        {typeid(NameProbe::Item), "NameProbe::Item", "Item"},
        {typeid(NameProbe::Box<NameProbe::Item>), "NameProbe::Box<NameProbe::Item>", "Box<NameProbe::Item>"},
        {typeid(NameProbe::Box<NameProbe::Item>::Inner), "NameProbe::Box<NameProbe::Item>::Inner", "Inner"},
        {typeid(Hidden), "(anonymous namespace)::Hidden", "Hidden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::TypeName(c.type), c.full);
        EXPECT_EQ(Engine::ShortTypeName(c.type), c.shortName);
    }
    EXPECT_EQ(Engine::TypeName<NameProbe::Item>(), "NameProbe::Item");
}

TEST(TypeName, AnObjectIsNamedByItsDynamicType) {
    NameProbe::Thing thing;
    const Engine::Object& object = thing;
    EXPECT_EQ(object.TypeName(), "Thing");
    thing.SetName("crate");
    EXPECT_EQ(object.ToString(), "crate (Thing)");
}
