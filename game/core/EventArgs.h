#pragma once
#include <optional>

#include <glm/vec3.hpp>

namespace Orvo::Managers::Events {

// The argument records of the bus. A listener receives the base and reads the record it expects.
struct EventArgs {
    virtual ~EventArgs() = default;
};

struct BoolArgs : EventArgs {
    bool value;
    explicit BoolArgs(bool v) : value(v) {}
};

struct IntArgs : EventArgs {
    int value;
    explicit IntArgs(int v) : value(v) {}
};

// LevelStart's record: the stored "Level", and, when a start tap raised it, the world point the
// tap aimed at.
struct LevelStartArgs : IntArgs {
    std::optional<glm::vec3> aim;
    LevelStartArgs(int level, std::optional<glm::vec3> aim) : IntArgs(level), aim(aim) {}
};

struct CurrencyArgs : EventArgs {
    int currencyId;
    int changeAmount;
    bool addIncrementally;
    CurrencyArgs(int currencyId, int changeAmount, bool addIncrementally)
        : currencyId(currencyId), changeAmount(changeAmount), addIncrementally(addIncrementally) {}
};

struct LevelLoadedArgs : EventArgs {
    int tutorialLevelCount;
    int totalLevelCount;
    bool shuffle;
    bool sceneMode;
    bool useManagerSceneLightSettings;
    LevelLoadedArgs(int tutorialLevelCount, int totalLevelCount, bool shuffle, bool sceneMode,
                    bool useManagerSceneLightSettings)
        : tutorialLevelCount(tutorialLevelCount), totalLevelCount(totalLevelCount), shuffle(shuffle),
          sceneMode(sceneMode), useManagerSceneLightSettings(useManagerSceneLightSettings) {}
};

// The pointer record. The input manager reuses one for the per-frame drag event, so a listener
// that keeps the values must copy them.
struct Vector3Args : EventArgs {
    float x = 0, y = 0, z = 0;

    Vector3Args() = default;
    explicit Vector3Args(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
    Vector3Args(float x, float y, float z) : x(x), y(y), z(z) {}

    void FromVector(const glm::vec3& v) {
        x = v.x;
        y = v.y;
        z = v.z;
    }
    glm::vec3 ToVector() {
        toVector3 = {x, y, z};
        return toVector3;
    }
    void Reset() { x = y = z = 0; }

private:
    glm::vec3 toVector3{0};
};

} // namespace Orvo::Managers::Events
