#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/files/Asset.h"

namespace Orvo::GameMechanics::IncrementalIdle {

// One upgrade track (line length, magnet force, income): its level, the price of the next level
// and the effect value the level gives through a curve. Level and price live in the preference
// store under the track's name, so they survive a relaunch mid-level.
class UpgradeItemData : public Engine::DataAsset {
public:
    // Parameterless subscribers compared by (object, method), so a subscriber can leave again
    // without keeping a token.
    class Action {
    public:
        template <auto Method, class T> void Add(T* object) { entries.push_back({object, &Call<T, Method>}); }
        template <auto Method, class T> void Remove(T* object) {
            Entry wanted{object, &Call<T, Method>};
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (*it == wanted) {
                    entries.erase(std::next(it).base());
                    return;
                }
        }
        bool HasSubscribers() const { return !entries.empty(); }
        // On a snapshot: a subscriber may leave from inside its own call.
        void Invoke() const {
            auto snapshot = entries;
            for (auto& e : snapshot)
                e.thunk(e.object);
        }

    private:
        struct Entry {
            void* object;
            void (*thunk)(void*);
            friend bool operator==(const Entry&, const Entry&) = default;
        };
        template <class T, auto Method> static void Call(void* object) {
            (static_cast<T*>(object)->*Method)();
        }
        std::vector<Entry> entries;
    };

    std::string name;
    float value = 0;
    Engine::AnimationCurve valueCurve;
    float minValue = 0;
    float maxValue = 1;
    int currentLevel = 0;
    int maxLevel = 10;
    float startPrice = 50;
    float costPerUpdate = 10;
    float coefficient = 1;
    float fixedNumber = 1;
    Action OnLevelUp;

    void Initialize();
    bool Upgrade();
    void ResetData();
    void SetLevel();

    int CurrentPrice() const { return static_cast<int>(currentPrice); }
    float Progression() const;
    // What the track's value is at a level, and what a purchase reaching `level` adds to the price.
    float ValueAt(int level) const;
    float PriceStep(int level) const;

    // The money the tracks are bought with: currency 0 of the registry.
    static int MoneyHeld();

    std::string LevelKey() const { return name + "lvl"; }
    std::string PriceKey() const { return name + "Price"; }

    void VisitFields(Engine::FieldVisitor& v) override;
    std::string TypeName() const override { return "UpgradeItemData"; }

private:
    float currentPrice = 0;
};

} // namespace Orvo::GameMechanics::IncrementalIdle
