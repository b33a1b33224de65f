// The browser's copy of the game's files (tools/pack_web_assets.py, made by the build): the font
// cut to the characters the game shows, and the sounds as Ogg Vorbis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb_truetype.h>

#include "../engine/TestRuntime.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/OggVorbisFile.h"
#include "engine/audio/WavFile.h"
#include "engine/core/FileError.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/gl/GlFontAtlas.h"
#include "engine/runtime/WindowHabits.h"
#include "game/presentation/FrameTimeLabel.h"
#include "game/presentation/ScriptableAudio.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPackage = TIDEWICK_WEB_PACKAGE;
const fs::path kAssets = TIDEWICK_ASSET_DIR;

// Throws rather than returning an empty buffer, so a missing file fails the test that asked for it
// with the path in the message.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A parsed font together with its file. stb_truetype keeps a pointer into the data instead of
// copying it, so the bytes must live unchanged as long as info is used, and a copied Font would
// still point into the original's buffer.
struct Font {
    explicit Font(const fs::path& path) : bytes(ReadBytes(path)) {
        if (!stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)))
            throw std::runtime_error("not a font: " + path.string());
    }
    // Glyph index 0 is the missing-glyph box, so it counts as absent.
    bool Has(char32_t c) const { return stbtt_FindGlyphIndex(&info, static_cast<int>(c)) != 0; }
    // Advances and kerning are in unscaled font units, so two fonts can be compared directly only
    // while they share the same units per em.
    int Advance(char32_t c) const {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &advance, &bearing);
        return advance;
    }
    int Kerning(char32_t a, char32_t b) const {
        return stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
    }
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

// Walks the JSON tree depth first and collects texts as map keys, so a text used in several places
// is checked once and the last place found is the one reported. The place is the same for the
// whole file, since recursion passes it on unchanged.
void GatherTexts(const nlohmann::json& value, const std::string& where,
                 std::map<std::string, std::string>& out) {
    if (value.is_object()) {
        if (value.value("type", "") == "Text" && value.contains("text") && value["text"].is_string())
            out[value["text"].get<std::string>()] = where;
        // A currency's sign follows its amount on the HUD.
        if (value.contains("currencySign") && value["currencySign"].is_string())
            out["1234567890" + value["currencySign"].get<std::string>()] = where + " (currency sign)";
        // Objects are searched even after they matched, because a text object can hold further
        // ones.
        for (const auto& [key, item] : value.items())
            GatherTexts(item, where, out);
    } else if (value.is_array()) {
        for (const auto& item : value)
            GatherTexts(item, where, out);
    }
}

// Every text the game can put on the screen, with where it comes from: the texts of the scenes,
// templates and data, and the ones the code forms.
std::map<std::string, std::string> GameTexts() {
    std::map<std::string, std::string> texts;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets))
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            std::ifstream in(entry.path());
            // Malformed JSON throws here and fails the test, so a broken file cannot quietly
            // shrink the set of texts.
            GatherTexts(nlohmann::json::parse(in), fs::relative(entry.path(), kAssets).string(), texts);
        }
    texts[FrameTimeText(1.f / 60.f, 60.f)] = "the frame-time readout";
    texts[Engine::WindowHabits::kPausedText] = "the pause notice";
    texts["Max"] = "an upgrade at its last level";
    return texts;
}

} // namespace

TEST(WebFontCut, HasEveryGlyphOfTheGamesTextsWithTheFullFontsMetricsAndNoMore) {
    const Font cut(kPackage / "DejaVuSans.ttf");
    const Font full(TIDEWICK_FULL_FONT);
    const auto texts = GameTexts();
    // Guards against an empty pass: with a wrong asset folder only the three texts formed in code
    // would remain, and the loop below would prove little.
    ASSERT_GT(texts.size(), 20u) << "the game's texts were not found under " << kAssets;
    for (const auto& [text, where] : texts) {
        // Glyph lookups take code points, so a multi-byte character has to be decoded before it is
        // looked at.
        const std::u32string line = Engine::GlFontAtlas::DecodeUtf8(text);
        for (size_t i = 0; i < line.size(); ++i) {
            const char32_t c = line[i];
            // Fatal, because the full font is the reference: without the glyph there, the
            // comparisons below would mean nothing.
            ASSERT_TRUE(full.Has(c)) << "U+" << std::hex << static_cast<int>(c) << " of \"" << text << "\" ("
                                     << where << ") is not in the full font either";
            EXPECT_TRUE(cut.Has(c)) << "the cut font lacks U+" << std::hex << static_cast<int>(c) << " of \""
                                    << text << "\" (" << where << ")";
            EXPECT_EQ(cut.Advance(c), full.Advance(c)) << "advance of U+" << std::hex << static_cast<int>(c);
            // Kerning belongs to an ordered pair, so each character is checked with its successor
            // and the last one has none.
            if (i + 1 < line.size()) {
                EXPECT_EQ(cut.Kerning(c, line[i + 1]), full.Kerning(c, line[i + 1]))
                    << "kerning inside \"" << text << "\" at " << i;
            }
        }
    }
    // Kerning that the cut must keep shows in the game's capitals ("LEVEL", "TAP TO PLAY").
    EXPECT_NE(full.Kerning(U'T', U'A'), 0);
    // A cut: glyphs that nothing shows are gone, and the file is a small part of the full one.
    for (char32_t c : {U'\u00e9', U'\u2192', U'\u03a9'}) {
        // Shows first that the full font has the glyph; otherwise its absence from the cut would
        // not prove that anything was removed.
        EXPECT_TRUE(full.Has(c));
        EXPECT_FALSE(cut.Has(c)) << "U+" << std::hex << static_cast<int>(c);
    }
    // The cut must be under a twentieth of the full size. Multiplying avoids the rounding of an
    // integer division.
    EXPECT_LT(cut.bytes.size() * 20, full.bytes.size());
}

// Pairs each source WAV with its packaged form, compares the decoded audio where it was converted,
// and adds up both sizes to check the saving over the whole set.
TEST(WebSounds, EverySoundIsOggVorbisThatSoundsLikeItsWavUnlessTheWavIsSmaller) {
    uintmax_t wavBytes = 0, packedBytes = 0;
    int sounds = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets)) {
        if (entry.path().extension() != ".wav") continue;
        ++sounds;
        const fs::path relative = fs::relative(entry.path(), kAssets);
        SCOPED_TRACE(relative.string());
        const fs::path packed = kPackage / "assets" / fs::path(relative).replace_extension(".ogg");
        const bool keptWav = fs::exists(kPackage / "assets" / relative);
        // Two booleans that differ mean exactly one file exists; both present and both missing
        // fail alike.
        EXPECT_NE(keptWav, fs::exists(packed)) << "the package must hold the sound once, as WAV or as Ogg";
        wavBytes += fs::file_size(entry.path());
        if (keptWav) {
            // A kept WAV counts in full on both sides, so it lowers the overall saving measured at
            // the end.
            packedBytes += fs::file_size(entry.path());
            continue;
        }
        packedBytes += fs::file_size(packed);
        EXPECT_LT(fs::file_size(packed), fs::file_size(entry.path()));
        const Engine::AudioClip wav = Engine::WavFile::Load(entry.path().string());
        const Engine::AudioClip ogg = Engine::OggVorbisFile::Load(packed.string());
        EXPECT_EQ(ogg.name(), wav.name());
        EXPECT_EQ(ogg.sampleRate, wav.sampleRate);
        EXPECT_EQ(ogg.channels, wav.channels);
        // Fatal, because the loop below reads the Ogg samples with indices bounded by the WAV's
        // length.
        ASSERT_EQ(ogg.frameCount(), wav.frameCount());
        // Lossy, and a noisy splash keeps its spectrum rather than its waveform: the loudness of
        // every hundredth of a second is what must match.
        const size_t window = static_cast<size_t>(wav.sampleRate / 100 * wav.channels);
        double loudness = 0, error = 0;
        for (size_t start = 0; start < wav.sampleCount(); start += window) {
            double a = 0, b = 0;
            // The last window may be short, so its end is clamped to the sample count.
            for (size_t i = start; i < std::min(start + window, wav.sampleCount()); ++i) {
                a += wav.Sample(i) * wav.Sample(i);
                b += ogg.Sample(i) * ogg.Sample(i);
            }
            loudness += a;
            // Compares the root of each window's energy, which ignores the waveform's shape and
            // sign. If every window were 10% quieter, with roots 1 and 0.9, the error would be
            // 0.01 per unit of loudness and its root 0.1, just at the limit.
            error += (std::sqrt(a) - std::sqrt(b)) * (std::sqrt(a) - std::sqrt(b));
        }
        EXPECT_LT(std::sqrt(error / loudness), 0.1);
    }
    // Keeps the test from passing when few or no WAV files were found.
    EXPECT_GE(sounds, 5);
    // Over all sounds together, the package must take less than a quarter of the WAV bytes.
    EXPECT_LT(packedBytes * 4, wavBytes);
}

// Uses the package as the only asset root given, so the table and its clips are resolved as they
// are in the browser's copy.
TEST(WebSounds, ThePackagesSoundTableLoadsItsOggClips) {
    Engine::RuntimeOptions options;
    options.assetRoots = {(kPackage / "assets").string()};
    auto runtime = MakeTestRuntime(options);
    auto* table =
        runtime->Assets().Load<Orvo::Managers::Audio::ScriptableAudio>("Managers/AudioTable.asset.json");
    ASSERT_NE(table, nullptr);
    // An empty table would skip the loop and pass without checking a clip.
    ASSERT_FALSE(table->audioData.empty());
    for (const auto& sound : table->audioData) {
        ASSERT_NE(sound.clip.Get(), nullptr);
        // Loaded from the package itself: a reference left naming a WAV that became an Ogg would
        // not have loaded at all.
        EXPECT_TRUE(fs::exists(kPackage / "assets" / sound.clip->path())) << sound.clip->path();
        // A clip can load and still hold next to no audio, which the null check would not notice.
        EXPECT_GT(sound.clip->length(), 0.05f) << sound.clip->path();
    }
}

// Feeds the loader several kinds of bad input and checks the message as well as the exception,
// then repeats one case through the asset database.
TEST(WebSounds, DamagedOggFilesAreRejectedWithTheFileAndTheProblem) {
    const std::vector<unsigned char> good = ReadBytes(kPackage / "assets/Audio/coin.ogg");
    // The process id keeps test runs at the same time from sharing, or deleting, each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("tidewick-ogg-" + std::to_string(::getpid()));
    // Creates the parent too. The inner directory has a sound's name, giving a path that exists
    // but is not a regular file.
    fs::create_directories(folder / "a-folder.ogg");
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* problem;
    };
    // Covers no data at all, valid data of another format, and a real Ogg file cut off after 60
    // bytes.
    const Case cases[] = {
        {"empty.ogg", {}, "not an Ogg Vorbis stream"},
        {"wav-inside.ogg", ReadBytes(kAssets / "Audio/coin.wav"), "not an Ogg Vorbis stream"},
        {"headers-only.ogg", {good.begin(), good.begin() + 60}, "not an Ogg Vorbis stream"},
    };
    for (const Case& c : cases) {
        const fs::path path = folder / c.name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // Written out instead of using EXPECT_THROW because the message must name both the path
        // and the problem.
        try {
            Engine::OggVorbisFile::Load(path.string());
            ADD_FAILURE() << c.name << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Engine::OggVorbisFile::Load((folder / "a-folder.ogg").string()), std::runtime_error);
    EXPECT_THROW(Engine::OggVorbisFile::Load((folder / "missing.ogg").string()), std::runtime_error);
    // Through the asset database a damaged sound is a file error naming the asset.
    Engine::RuntimeOptions options;
    // Makes the temporary folder the asset root, so the damaged file can be requested by its bare
    // name.
    options.assetRoots = {folder.string()};
    auto runtime = MakeTestRuntime(options);
    EXPECT_THROW(runtime->Assets().Load<Engine::AudioClip>("wav-inside.ogg"), Engine::FileError);
    fs::remove_all(folder);
}
