#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/files/Asset.h"
#include "game/economy/PrefData.h"

namespace Orvo::Data {

enum class PrefIntID : int { int1 = 0 };
enum class PrefFloatID : int { float1 = 0 };
enum class PrefStringID : int { string1 = 0 };

// The typed preference registry: entries bound to store keys with defaults, addressed by small
// identifier enumerations whose member names equal the entries' PrefName.
class PlayerPrefsManager : public Engine::DataAsset {
public:
    inline static Engine::Ref<PlayerPrefsManager> Instance;

    std::vector<PrefStringData> StringPrefs;
    std::vector<PrefFloatData> FloatPrefs;
    std::vector<PrefIntData> IntPrefs;

    void Initialize();

    void SetString(PrefStringID prefID, const std::string& val);
    void SetFloat(PrefFloatID prefID, float val);
    void SetInt(PrefIntID prefID, int val);
    std::string GetString(PrefStringID prefID) const;
    int GetInt(PrefIntID prefID) const;
    float GetFloat(PrefFloatID prefID) const;

    static const char* NameOf(PrefIntID id);
    static const char* NameOf(PrefFloatID id);
    static const char* NameOf(PrefStringID id);

    void VisitFields(Engine::FieldVisitor& v) override;
};

} // namespace Orvo::Data
