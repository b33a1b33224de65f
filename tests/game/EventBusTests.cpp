/*
 * Pins down the order in which the event bus calls its listeners, how it treats changes made in
 * mid-raise, what it removes when a level ends, and which records the raisers send. Most tests use
 * a bare bus with small recording listeners that write to one journal, and compare that journal
 * with the expected calls. A listener can carry an extra action that registers, unregisters,
 * raises again or throws while a raise is under way. The last group loads the manager scene and
 * goes through EventRunner, which raises on the bus held by the main manager. Each bus built here
 * is initialised before listeners register, which puts its own clean-up ahead of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/prefs/Preferences.h"
#include "engine/scene/SceneManager.h"
#include "game/core/EventManager.h"
#include "game/core/EventRunner.h"
#include "game/core/MainManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Orvo::Managers::Events;

namespace {

// Every listener writes its name into one shared journal, so a test reads the order of all calls.
using Journal = std::vector<std::string>;

// A listener that records its calls. Listeners made from it refer to this very object, so it must
// stay alive and in place for as long as it is registered and raises can happen.
struct Ear {
    Ear(std::string name, Journal& journal) : name(std::move(name)), journal(journal) {}

    void OnEvent(EventArgs* args) {
        // The name is written before the extra action runs, so a nested raise shows up after the
        // call that caused it, and a listener that throws is still in the journal.
        journal.push_back(name);
        lastArgs = args;
        if (then) then(args);
    }
    // A second method on the same object, with its own journal entry, to show that a listener is
    // identified by object and method together.
    void OnOther(EventArgs*) { journal.push_back(name + ".other"); }

    // Builds a new EventListener on each call, so Unregister(a.L()) works only because the bus
    // matches the object and method, not the instance that was registered.
    EventListener L() { return EventListener::Of<&Ear::OnEvent>(this); }
    EventListener Other() { return EventListener::Of<&Ear::OnOther>(this); }

    std::string name;
    Journal& journal;
    EventArgs* lastArgs = nullptr;
    std::function<void(EventArgs*)> then;
};

class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override { bus.Initialize(); }
    // Clears first, so the result holds the calls of this raise alone, nested ones included. A
    // raise that throws never returns the journal; tests that expect one call InvokeEvent directly
    // and clear the journal themselves.
    Journal Raise(EventTypes type, EventArgs* args = nullptr) {
        journal.clear();
        bus.InvokeEvent(type, args);
        return journal;
    }
    EventManager bus;
    Journal journal;
    // The ears bind the journal by reference, and members are built in declaration order, so the
    // journal is declared before them.
    Ear a{"a", journal}, b{"b", journal}, c{"c", journal}, d{"d", journal};
};

using J = Journal;

TEST_F(EventBusTest, ListenersRunInRegistrationOrderAndReceiveTheRecordAsRaised) {
    // Nothing registered: nothing happens, with or without a record.
    EXPECT_EQ(Raise(EventTypes::LevelFail), J{});
    IntArgs none(1);
    EXPECT_EQ(Raise(EventTypes::ProgressChange, &none), J{});

    // Registered out of alphabetical order, so the expected b, a, c can only come from
    // registration order. The automatic removal of c must not change its place, and d on another
    // key must stay silent.
    bus.Register(EventTypes::LevelSuccess, b.L(), false);
    bus.Register(EventTypes::LevelSuccess, a.L(), false);
    bus.Register(EventTypes::LevelSuccess, c.L(), true);
    bus.Register(EventTypes::LevelFail, d.L(), false);
    IntArgs args(7);
    EXPECT_EQ(Raise(EventTypes::LevelSuccess, &args), (J{"b", "a", "c"}));
    // Compares addresses: the listener gets the caller's own record, not a copy.
    EXPECT_EQ(a.lastArgs, &args);
    EXPECT_EQ(Raise(EventTypes::LevelSuccess), (J{"b", "a", "c"}));
    EXPECT_EQ(a.lastArgs, nullptr) << "a raise without a record reaches the listeners as such";
}

TEST_F(EventBusTest, DuplicatesRunTwiceAndUnregisterTakesTheLastOccurrence) {
    bus.Register(EventTypes::CurrencyEarned, a.L(), false);
    bus.Register(EventTypes::CurrencyEarned, b.L(), false);
    bus.Register(EventTypes::CurrencyEarned, a.L(), false);
    bus.Register(EventTypes::CurrencyEarned, a.Other(), false);
    EXPECT_EQ(Raise(EventTypes::CurrencyEarned), (J{"a", "b", "a", "a.other"}));

    // Same object, other method: a different listener. Absent listeners and other keys: no change.
    bus.Unregister(EventTypes::CurrencyEarned, a.Other());
    bus.Unregister(EventTypes::CurrencyEarned, c.L());
    bus.Unregister(EventTypes::CurrencySpent, a.L());
    EXPECT_EQ(Raise(EventTypes::CurrencyEarned), (J{"a", "b", "a"}));

    // The last "a" goes, so "a" still runs before "b".
    bus.Unregister(EventTypes::CurrencyEarned, a.L());
    EXPECT_EQ(Raise(EventTypes::CurrencyEarned), (J{"a", "b"}));
    bus.Unregister(EventTypes::CurrencyEarned, a.L());
    // One "a" was left, and the line before took it. This call finds none and must leave b alone.
    bus.Unregister(EventTypes::CurrencyEarned, a.L());
    EXPECT_EQ(Raise(EventTypes::CurrencyEarned), (J{"b"}));
}

TEST_F(EventBusTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
    bus.Register(EventTypes::LevelStart, a.L(), false);
    bus.Register(EventTypes::LevelStart, b.L(), false);
    bus.Register(EventTypes::LevelStart, c.L(), false);
    // The first listener removes c before its turn, removes itself and adds d. The raise under way
    // still walks a, b, c; the next one walks b, d.
    a.then = [&](EventArgs*) {
        bus.Unregister(EventTypes::LevelStart, c.L());
        bus.Unregister(EventTypes::LevelStart, a.L());
        bus.Register(EventTypes::LevelStart, d.L(), false);
    };
    EXPECT_EQ(Raise(EventTypes::LevelStart), (J{"a", "b", "c"}))
        << "c was removed by a but still runs this time";
    a.then = nullptr;
    EXPECT_EQ(Raise(EventTypes::LevelStart), (J{"b", "d"}));
}

TEST_F(EventBusTest, NestedRaisesRunToTheEndBeforeTheOuterRaiseGoesOn) {
    // The level flow's LevelLoaded listener may raise LevelStart; the LevelLoaded listeners after
    // it run only once that whole raise is over.
    bus.Register(EventTypes::LevelLoaded, a.L(), false);
    bus.Register(EventTypes::LevelLoaded, b.L(), false);
    bus.Register(EventTypes::LevelStart, c.L(), false);
    bus.Register(EventTypes::LevelStart, d.L(), false);
    IntArgs level(3);
    // Trace: a runs and raises LevelStart, c and d run, and b follows only then, giving a, c, d,
    // b.
    a.then = [&](EventArgs*) { bus.InvokeEvent(EventTypes::LevelStart, &level); };
    // The inner raise changes the outer chain; the outer raise keeps its own snapshot.
    c.then = [&](EventArgs*) {
        bus.Unregister(EventTypes::LevelLoaded, b.L());
        bus.Register(EventTypes::LevelLoaded, d.L(), false);
    };
    LevelLoadedArgs loaded(1, 5, false, true, true);
    EXPECT_EQ(Raise(EventTypes::LevelLoaded, &loaded), (J{"a", "c", "d", "b"}));
    // The two raises carry different records, and neither may leak into the other: c saw the inner
    // one, b the outer one.
    EXPECT_EQ(c.lastArgs, &level);
    EXPECT_EQ(b.lastArgs, &loaded);

    // The same event raised from inside its own raise.
    a.then = nullptr;
    c.then = nullptr;
    // The LevelLoaded chain is now a, d, since c replaced b with d. The counter lets only the
    // first d raise again, giving a, d and then a, d; without it the recursion would not end.
    int depth = 0;
    d.then = [&](EventArgs*) {
        if (depth++ == 0) bus.InvokeEvent(EventTypes::LevelLoaded, nullptr);
    };
    EXPECT_EQ(Raise(EventTypes::LevelLoaded), (J{"a", "d", "a", "d"}));
}

TEST_F(EventBusTest, AThrowingListenerEndsTheRaiseAndLeavesTheChainWhole) {
    bus.Register(EventTypes::LoadSceneStart, a.L(), false);
    bus.Register(EventTypes::LoadSceneStart, b.L(), false);
    bus.Register(EventTypes::LoadSceneStart, c.L(), false);
    bus.Register(EventTypes::LoadSceneFinish, d.L(), false);
    bool fail = true;
    // Reads the flag at call time, so the same registered listener can stop failing later without
    // being registered again.
    b.then = [&](EventArgs*) {
        if (fail) throw std::runtime_error("broken listener");
    };
    journal.clear();
    EXPECT_THROW(bus.InvokeEvent(EventTypes::LoadSceneStart, nullptr), std::runtime_error);
    // The exception reaches the raiser at once, so c is not called in this raise, yet the count
    // below shows that all three stay registered.
    EXPECT_EQ(journal, (J{"a", "b"}));
    EXPECT_EQ(bus.ListenerCount(EventTypes::LoadSceneStart), 3u);

    // A failure deep inside a nested raise unwinds both; later raises, nested ones too, work.
    d.then = [&](EventArgs*) { bus.InvokeEvent(EventTypes::LoadSceneStart, nullptr); };
    journal.clear();
    EXPECT_THROW(bus.InvokeEvent(EventTypes::LoadSceneFinish, nullptr), std::runtime_error);
    EXPECT_EQ(journal, (J{"d", "a", "b"}));
    fail = false;
    // The full chains run again, so the two aborted raises left no state behind that blocks or
    // shortens later ones.
    EXPECT_EQ(Raise(EventTypes::LoadSceneFinish), (J{"d", "a", "b", "c"}));
    EXPECT_EQ(Raise(EventTypes::LoadSceneStart), (J{"a", "b", "c"}));
}

TEST(EventBusLevelEndTest, AutomaticListenersHearTheRaiseThatRemovesThemAndNoLaterOne) {
    for (EventTypes end : {EventTypes::LevelFinish, EventTypes::LevelRestart}) {
        SCOPED_TRACE(static_cast<int>(end));
        // A new bus for each of the two events: the first pass empties the removal lists, so the
        // second would have nothing left to test.
        EventManager bus;
        bus.Initialize();
        Journal journal;
        Ear perLevel{"perLevel", journal}, manager{"manager", journal}, upgrade{"upgrade", journal},
            drag{"drag", journal}, steadyDrag{"steadyDrag", journal};
        // Registered without removal before the per-level ones; by the time it runs the clean-up
        // must already have run.
        bool listsEmptyWhenManagerRuns = false;
        manager.then = [&](EventArgs*) {
            listsEmptyWhenManagerRuns = bus.autoUnregisterEvents.empty() && bus.fastEvents.empty();
        };
        bus.Register(end, manager.L(), false);
        bus.Register(end, perLevel.L(), true);
        bus.Register(EventTypes::LevelSuccess, upgrade.L(), true);
        bus.RegisterOnStationary(drag.L(), true);
        bus.RegisterOnStationary(steadyDrag.L(), false);
        // The two entries are perLevel and upgrade. The stationary listener drag goes to
        // fastEvents instead, and listeners registered with false appear in neither list.
        ASSERT_EQ(bus.autoUnregisterEvents.size(), 2u);
        ASSERT_EQ(bus.fastEvents.size(), 1u);
        ASSERT_EQ(bus.fastEvents[0].eventType, EventTypes::OnStationary);

        bus.InvokeEvent(end, nullptr);
        // The clean-up has already taken perLevel off the chain by now, but the raise walks the
        // snapshot taken at its start, so perLevel hears this one last time.
        EXPECT_EQ(journal, (J{"manager", "perLevel"}));
        EXPECT_TRUE(listsEmptyWhenManagerRuns) << "the bus's own clean-up is the first listener";
        EXPECT_TRUE(bus.autoUnregisterEvents.empty());
        EXPECT_TRUE(bus.fastEvents.empty());

        journal.clear();
        bus.InvokeEvent(end, nullptr);
        // The event of upgrade was never raised before the level ended, yet upgrade is gone:
        // removal covers the listeners of other keys too.
        bus.InvokeEvent(EventTypes::LevelSuccess, nullptr);
        Vector3Args move(1, 2, 3);
        bus.RunOnStationary(&move);
        // Only the two listeners registered with false remain, one on the keyed event and one on
        // the stationary chain.
        EXPECT_EQ(journal, (J{"manager", "steadyDrag"}));
    }
}

TEST_F(EventBusTest, AutomaticRemovalOfAnAlreadyRemovedListenerChangesNothing) {
    bus.Register(EventTypes::LevelSuccess, a.L(), true);
    bus.Register(EventTypes::LevelSuccess, b.L(), false);
    bus.Unregister(EventTypes::LevelSuccess, a.L());
    EXPECT_EQ(bus.autoUnregisterEvents.size(), 1u) << "Unregister leaves the removal list alone";
    // The clean-up works through an entry whose listener is already gone. It must not take b,
    // which sits on the same key, in its place.
    bus.InvokeEvent(EventTypes::LevelRestart, nullptr);
    EXPECT_EQ(Raise(EventTypes::LevelSuccess), (J{"b"}));
    EXPECT_TRUE(bus.autoUnregisterEvents.empty());
}

TEST_F(EventBusTest, TheStationaryChainIsSeparateFromTheKeyedOnStationaryEvent) {
    bus.Register(EventTypes::OnStationary, a.L(), false);
    bus.RegisterOnStationary(b.L(), false);
    bus.RegisterOnStationary(c.L(), true);
    // Registering c twice gives two places on the chain and two removal entries; b adds no entry
    // because it passed false.
    bus.RegisterOnStationary(c.L(), true);
    Vector3Args drag(0.5f, -1, 0);

    EXPECT_EQ(Raise(EventTypes::OnStationary, &drag), (J{"a"}));
    journal.clear();
    bus.RunOnStationary(&drag);
    EXPECT_EQ(journal, (J{"b", "c", "c"}));
    EXPECT_EQ(b.lastArgs, &drag);

    // Keyed removal does not reach the chain, nor the chain's removal the key.
    bus.Unregister(EventTypes::OnStationary, b.L());
    bus.UnregisterOnStationary(a.L());
    // Takes one c from the chain and one removal entry with it, which leaves b, c on the chain.
    bus.UnregisterOnStationary(c.L());
    EXPECT_EQ(bus.fastEvents.size(), 1u) << "one removal entry goes with each stationary unregister";
    EXPECT_EQ(Raise(EventTypes::OnStationary, &drag), (J{"a"}));
    journal.clear();
    bus.RunOnStationary(&drag);
    EXPECT_EQ(journal, (J{"b", "c"}));

    // Nothing on the chain: nothing happens.
    EventManager quiet;
    quiet.Initialize();
    quiet.RunOnStationary(&drag);
    EXPECT_EQ(quiet.StationaryCount(), 0u);
}

TEST(EventBusArgsTest, Vector3ArgsResetClearsTheValuesAndTheNextToVectorFollows) {
    Vector3Args fromVector(glm::vec3(1, 2, 3));
    EXPECT_EQ(fromVector.ToVector(), glm::vec3(1, 2, 3));
    fromVector.FromVector(glm::vec3(-4, 5, 0.25f));
    EXPECT_EQ(fromVector.ToVector(), glm::vec3(-4, 5, 0.25f));
    fromVector.Reset();
    EXPECT_EQ(fromVector.x, 0);
    EXPECT_EQ(fromVector.y, 0);
    EXPECT_EQ(fromVector.z, 0);
    // Checked besides the fields, because a vector kept from FromVector would still give (-4, 5,
    // 0.25) here.
    EXPECT_EQ(fromVector.ToVector(), glm::vec3(0));
    EXPECT_EQ(Vector3Args().ToVector(), glm::vec3(0));
}

// The raisers go through the main manager's bus, so these run over the real manager scene.
class EventBusRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::RuntimeOptions o;
        o.defaultSystems = true;
        rt = MakeTestRuntime(o);
        rt->Scenes().LoadNow("ManagerScene", Engine::LoadSceneMode::Single);
        bus = Orvo::Managers::MainManager::Instance()->EventManager();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a null bus.
        ASSERT_NE(bus, nullptr);
    }
    std::unique_ptr<Engine::Runtime> rt;
    // Borrowed from the main manager, not owned; it is of use only while the runtime above lives.
    EventManager* bus = nullptr;
    Journal journal;
    Ear ear{"ear", journal};
};

TEST_F(EventBusRunnerTest, LevelStartCarriesTheStoredLevelOrZero) {
    // Matches neither expected value, so a raise that never arrives cannot pass for level 0.
    int heard = -1;
    ear.then = [&](EventArgs* args) {
        auto* level = dynamic_cast<IntArgs*>(args);
        // A fatal assertion inside a lambda leaves only the lambda; heard then keeps its old value
        // and the check in the test body fails too.
        ASSERT_NE(level, nullptr);
        heard = level->value;
    };
    bus->Register(EventTypes::LevelStart, ear.L(), false);
    // Makes sure that the 0 below comes from the missing key and not from a stored 0.
    ASSERT_FALSE(Engine::Preferences::HasKey("Level"));
    EventRunner::LevelStart();
    EXPECT_EQ(heard, 0);
    Engine::Preferences::SetInt("Level", 4);
    EventRunner::LevelStart();
    EXPECT_EQ(heard, 4);
}

TEST_F(EventBusRunnerTest, RaisersBuildTheirRecords) {
    std::vector<std::string> seen;
    // Turns each record into text by its dynamic type. Null is tested first, since a dynamic_cast
    // of null gives null and the call would end up as "other".
    ear.then = [&](EventArgs* args) {
        if (!args)
            seen.push_back("none");
        else if (auto* b = dynamic_cast<BoolArgs*>(args))
            seen.push_back(b->value ? "true" : "false");
        else if (auto* c = dynamic_cast<CurrencyArgs*>(args))
            seen.push_back(std::to_string(c->currencyId) + "/" + std::to_string(c->changeAmount) + "/" +
                           (c->addIncrementally ? "inc" : "at-once"));
        else
            seen.push_back("other");
    };
    // One ear on six keys, so seen keeps the order across different events, and a raise on the
    // wrong key among them would add an extra entry.
    for (EventTypes t :
         {EventTypes::LevelFail, EventTypes::LevelSuccess, EventTypes::LoadSceneStart,
          EventTypes::LoadSceneFinish, EventTypes::VibrationChange, EventTypes::CurrencyEarned})
        bus->Register(t, ear.L(), false);

    EventRunner::LevelFail();
    EventRunner::LoadSceneStart(true);
    EventRunner::LoadSceneStart(false);
    EventRunner::LoadSceneFinish();
    EventRunner::ChangeVibMode(false);
    // The arguments arrive as currencyId, changeAmount and addIncrementally, hence "1/25/inc";
    // swapped numbers would read "25/1/inc".
    EventRunner::EarnCurrency(1, 25, true);
    EventRunner::EarnCurrency(0, 3, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "true", "false", "none", "false", "1/25/inc",
                                              "0/3/at-once"}));
}

TEST_F(EventBusRunnerTest, PointerRaisersPassTheirOwnRecordToTheirOwnChain) {
    Ear keyed{"keyed", journal}, hold{"hold", journal}, release{"release", journal};
    bus->RegisterOnStationary(ear.L(), false);
    // Shares its meaning with the stationary chain but sits on the keyed event. Stationary runs
    // the chain alone, so "keyed" must be absent from the journal.
    bus->Register(EventTypes::OnStationary, keyed.L(), false);
    bus->Register(EventTypes::OnHoldStart, hold.L(), false);
    bus->Register(EventTypes::OnHoldFinish, release.L(), false);
    // Three separate records, so the address checks below reveal a raiser that passes on the wrong
    // one.
    Vector3Args drag(1, 0, 0), down(10, 20, 0), up(30, 40, 0);
    EventRunner::Stationary(&drag);
    EventRunner::HoldStart(&down);
    EventRunner::HoldFinish(&up);
    EXPECT_EQ(journal, (J{"ear", "hold", "release"}));
    EXPECT_EQ(ear.lastArgs, &drag);
    EXPECT_EQ(hold.lastArgs, &down);
    EXPECT_EQ(release.lastArgs, &up);
}

} // namespace
