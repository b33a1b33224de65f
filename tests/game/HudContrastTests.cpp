/*
 * Works out, from the asset files alone and with no engine running, how well the HUD's texts stand
 * out against the sky. The prefab is parsed once and each theme in turn; every text's backing is
 * blended over both ends of each gradient and compared with the text colour. The lookups return
 * pointers into the parsed documents, which must stay alive while these are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace {

nlohmann::json Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    // A missing or malformed file makes the parser throw, which fails the test.
    return nlohmann::json::parse(in);
}

// Relative luminance of a display colour, as contrast guidelines for readable text define it.
float Luminance(glm::vec3 c) {
    // Undoes the display curve, straight near black and a power above, since the weights below
    // apply to linear light.
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float Contrast(glm::vec3 a, glm::vec3 b) {
    float la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so argument order does not matter: white and black give 1.05
    // / 0.05 = 21, equal colours 1.
    if (la < lb) std::swap(la, lb);
    return (la + 0.05f) / (lb + 0.05f);
}

// A fourth entry is ignored; the test reads the backing's alpha separately.
glm::vec3 Rgb(const nlohmann::json& c) { return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()}; }

// The first object of that name under `node`, depth first.
const nlohmann::json* Find(const nlohmann::json& node, const std::string& name) {
    // An object without a name counts as having an empty one, so the search moves on to its
    // children.
    if (node.value("name", "") == name) return &node;
    if (node.contains("children"))
        for (const nlohmann::json& child : node["children"])
            if (const nlohmann::json* found = Find(child, name)) return found;
    return nullptr;
}

const nlohmann::json* Component(const nlohmann::json& object, const std::string& type) {
    for (const nlohmann::json& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

} // namespace

// White text over the sky of any palette, top or bottom of its gradient, stays readable through
// the dark backing behind it.
TEST(HudContrast, TextOverTheSkyIsReadableOnEveryPalette) {
    const std::filesystem::path assets = TIDEWICK_ASSET_DIR;
    const nlohmann::json hud = Read(assets / "Prefabs/HudCanvas.prefab.json");
    const std::pair<const char*, const char*> texts[] = {
        {"LevelText", "LevelBacking"}, {"NextLevelText", "NextLevelBacking"}, {"Label", "LabelBacking"}};
    int palettes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(assets / "Themes")) {
        const nlohmann::json palette = Read(entry.path());
        ++palettes;
        for (const nlohmann::json& set : palette["colors"])
            for (const char* end : {"TopColor", "BottomColor"})
                for (auto [textName, backingName] : texts) {
                    const nlohmann::json* text = Find(hud, textName);
                    const nlohmann::json* backing = Find(hud, backingName);
                    ASSERT_TRUE(text && backing) << textName;
                    const nlohmann::json& shade = (*Component(*backing, "Image"))["color"];
                    const float a = shade[3].get<float>();
                    // The backing covers the share a and the sky shows through the rest: a sky
                    // channel of 1 under black at a = 0.6 becomes 0.4.
                    const glm::vec3 behind = Rgb(set[end]) * (1 - a) + Rgb(shade) * a;
                    EXPECT_GE(Contrast(Rgb((*Component(*text, "Text"))["color"]), behind), 4.5f)
                        << textName << " over " << end << " of " << entry.path().filename();
                }
    }
    // Without this, an empty theme folder would pass with nothing checked.
    EXPECT_GT(palettes, 0);
}
