/*
 * Checks how the engine's loaders treat damaged or unsuitable files, by writing such files to the
 * temp folder and loading them from there. Most model cases start from the shipped coin model: its
 * bytes are read, its JSON is parsed, edited and dumped, and the container is rebuilt around the
 * unchanged binary chunk. The model loader reports refusal by a null result and an error string,
 * while the sound, texture and JSON readers throw, so the two kinds are checked differently. Files
 * are named by process id and removed after their checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/audio/WavFile.h"
#include "engine/core/FileError.h"
#include "engine/files/BinaryFile.h"
#include "engine/files/JsonFile.h"
#include "engine/render/GltfModel.h"
#include "engine/render/Texture2D.h"

using namespace Engine;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Largest 64-bit value; unsigned sums and products that pass it start again from zero, which is
// how the cases below get huge fields to look small.
constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies rather than casts because `at` need not be aligned. The caller must make sure that four
// bytes exist from `at` on; nothing here checks it.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutWord(std::vector<uint8_t>& b, uint32_t v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}

// A binary glTF of the given JSON text and binary chunk, padded as the format asks.
std::vector<uint8_t> Glb(std::string text, const std::vector<uint8_t>& bin) {
    // Padding comes before any length is written, since both the total and the chunk length count
    // the spaces. Spaces after the closing brace leave the JSON's meaning unchanged.
    while (text.size() % 4)
        text += ' ';
    std::vector<uint8_t> out{'g', 'l', 'T', 'F'};
    PutWord(out, 2);
    // Total of the 12-byte header, an 8-byte header per chunk and the chunks themselves. Ten bytes
    // of text padded to 12 with a 4-byte binary chunk give 12 + 8 + 12 + 8 + 4 = 44.
    PutWord(out, static_cast<uint32_t>(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
    PutWord(out, static_cast<uint32_t>(text.size()));
    PutWord(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    if (!bin.empty()) {
        PutWord(out, static_cast<uint32_t>(bin.size()));
        PutWord(out, 0x004E4942);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// The shipped coin model with its JSON changed by `edit`, as a crafted file would be.
std::vector<uint8_t> Coin(const std::function<void(json&)>& edit) {
    const std::vector<uint8_t> coin = ReadAll(std::string(TIDEWICK_ASSET_DIR) + "/Models/Coin.glb");
    // Byte 12 holds the JSON chunk's length, just after the file header; its text starts at 20,
    // after the chunk's own 8-byte header.
    const uint32_t length = Word(coin, 12);
    json doc = json::parse(coin.begin() + 20, coin.begin() + 20 + length);
    edit(doc);
    const size_t bin = 20 + length;
    // The extra 8 skips the binary chunk's header, because Glb writes a new one. The edited text
    // may differ in length, so all sizes are worked out afresh.
    return Glb(doc.dump(), {coin.begin() + static_cast<long>(bin) + 8, coin.end()});
}

std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path =
        ::testing::TempDir() + "tidewick-model-" + std::to_string(::getpid()) + "-" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the path. Writing the same name again in one process replaces the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

int PositionAccessor(const json& doc) { return doc["meshes"][0]["primitives"][0]["attributes"]["POSITION"]; }

} // namespace

// Crafted models: offsets, counts and strides that wrap round or point outside the file, JSON too
// deep for the library's parser, and node graphs that are not trees. Each is refused with the file
// and the accessor, view or node named, before anything is copied.
TEST(ModelFile, CraftedModelsAreFileErrorsNamingTheFileAndThePlace) {
    // `name` serves as both trace label and file name, so it must be unique and fit for a path.
    // Every fragment in `named` has to appear in the error, in any order.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"CountThatWrapsTheSize",
         [](json& d) { d["accessors"][PositionAccessor(d)]["count"] = kTop / 3 + 1; },
         {"accessors[", "field 'count'", "run past the end of bufferViews["}},
        {"AccessorOffsetNearTheTop",
         [](json& d) { d["accessors"][PositionAccessor(d)]["byteOffset"] = kTop - 7; },
         {"accessors[", "field 'count'"}},
        {"ViewOffsetNearTheTop",
         [](json& d) {
             // The offset is 2^64 - 1152, so adding a length of 1152 gives zero, and any longer
             // view seems to end near the start of the buffer.
             d["bufferViews"][d["accessors"][PositionAccessor(d)]["bufferView"].get<int>()]["byteOffset"] =
                 kTop - 1151;
         },
         {"bufferViews[", "field 'byteLength'", "run past the end of buffer 0"}},
        {"IndicesThatWrap",
         [](json& d) {
             // The count is 2^63, so a size of two or four bytes per index wraps to exactly zero.
             d["accessors"][d["meshes"][0]["primitives"][0]["indices"].get<int>()]["count"] = kTop / 2 + 1;
         },
         {"accessors[", "field 'count'"}},
        {"StrideShorterThanAnElement",
         [](json& d) {
             d["bufferViews"][d["accessors"][PositionAccessor(d)]["bufferView"].get<int>()]["byteStride"] = 4;
         },
         {"bufferViews[", "byteStride"}},
        {"AccessorWithoutAView",
         [](json& d) { d["accessors"][PositionAccessor(d)]["bufferView"] = 99; },
         {"accessors[", "field 'bufferView'", "buffer view 99"}},
        {"FloatsAsIndices",
         [](json& d) {
             d["accessors"][d["meshes"][0]["primitives"][0]["indices"].get<int>()]["componentType"] = 5126;
         },
         {"accessors[", "does not hold indices"}},
        {"NodeItsOwnChild",
         [](json& d) { d["nodes"][0]["children"] = json::array({0}); },
         {"nodes[0]", "children", "its own child"}},
        {"TwoNodesEachTheOthersChild",
         [](json& d) {
             d["nodes"].push_back({{"name", "Loop"}, {"children", {0}}});
             // The new node is pushed first, so size() - 1 is its index; node 0 then points back
             // at it and closes the loop.
             d["nodes"][0]["children"] = json::array({d["nodes"].size() - 1});
         },
         {"nodes[", "its own ancestor"}},
        {"ANodeWithTwoParents",
         [](json& d) {
             d["nodes"].push_back({{"name", "Shared"}});
             const size_t shared = d["nodes"].size() - 1;
             d["nodes"].push_back({{"name", "A"}, {"children", {shared}}});
             d["nodes"].push_back({{"name", "B"}, {"children", {shared}}});
         },
         {"nodes[", "is already a child of node"}},
        {"NodesTooDeep",
         [](json& d) {
             d["nodes"].push_back({{"name", "Bottom"}});
             for (int i = 0; i < 80; ++i) {
                 // The chain grows from the bottom up, each new node taking the last one as its
                 // child: 80 nodes above "Bottom" make 81 levels. No scene is changed to list
                 // them, yet the refusal is still expected.
                 const size_t below = d["nodes"].size() - 1;
                 d["nodes"].push_back({{"name", "Deep"}, {"children", {below}}});
             }
         },
         {"nodes[", "nested more than 64 levels deep"}},
        {"NodeNamesAMissingMesh", [](json& d) { d["nodes"][0]["mesh"] = 40; }, {"nodes[0]", "mesh 40"}},
        {"BufferFromAnotherFile",
         [](json& d) {
             d["buffers"].push_back({{"uri", "/dev/zero"}, {"byteLength", 64}});
         },
         {"not a glTF binary"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(std::string(c.name) + ".glb", Coin(c.edit));
        std::string error;
        EXPECT_EQ(GltfModel::Load(path, error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        for (const std::string& word : c.named)
            EXPECT_NE(error.find(word), std::string::npos) << word << " in: " << error;
        fs::remove(path);
    }
}

TEST(ModelFile, JsonTooDeepForTheLibraryIsRefusedByOurReaderAndImagesAreNeverDecoded) {
    const std::vector<uint8_t> coin = ReadAll(std::string(TIDEWICK_ASSET_DIR) + "/Models/Coin.glb");
    const uint32_t length = Word(coin, 12);
    std::string text(coin.begin() + 20, coin.begin() + 20 + length);
    // Cuts off the closing brace and any padding after it, so that another member can be added as
    // plain text. Going through Coin would mean building and dumping a document this deep.
    text = text.substr(0, text.find_last_of('}'));
    text += ",\"extras\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string deep = Write("deep.glb", Glb(text, {coin.begin() + 20 + length + 8, coin.end()}));
    std::string error;
    EXPECT_EQ(GltfModel::Load(deep, error), nullptr);
    EXPECT_NE(error.find(deep), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper than 256 levels"), std::string::npos) << error;

    // An image whose view starts near the top of memory: the game draws no glTF images, so none is
    // decoded and the model's meshes load as they are.
    const std::string image =
        Write("image.glb", Coin([](json& d) {
                  // The offset is 2^64 - 16, so adding the 16-byte length wraps to zero. The view
                  // goes in before the image, which refers to it as the last one.
                  d["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", kTop - 15}, {"byteLength", 16}});
                  d["images"] =
                      json::array({{{"bufferView", d["bufferViews"].size() - 1}, {"mimeType", "image/png"}}});
              }));
    auto model = GltfModel::Load(image, error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_FALSE(model->meshes().empty());
    fs::remove(deep);
    fs::remove(image);
}

// A FIFO or a device in place of a file would block start-up in open() or never end; a file past
// its limit would be held whole in memory. Every reader refuses them with the JSON readers' words.
TEST(ModelFile, BinaryFilesAreReadOnlyWhenRegularAndWithinTheirLimit) {
    const std::string fifo = ::testing::TempDir() + "tidewick-fifo-" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = ::testing::TempDir() + "tidewick-huge-" + std::to_string(::getpid());
    // Write returns its own path, and the rename below rebuilds that name by hand, so the two must
    // stay in step.
    fs::resize_file(Write("huge", {}), 0);
    fs::rename(::testing::TempDir() + "tidewick-model-" + std::to_string(::getpid()) + "-huge", huge);
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(huge, BinaryFile::kMaxBytes + 1);
    const std::vector<std::pair<std::string, std::string>> files = {{fifo, "is not a regular file"},
                                                                    {"/dev/zero", "is not a regular file"},
                                                                    {huge, "more than the 64 MiB"},
                                                                    {::testing::TempDir(), "is a folder"},
                                                                    {fifo + "-missing", "no such file"}};
    for (const auto& [path, words] : files) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_EQ(GltfModel::Load(path, error), nullptr);
        // Searching backwards from position 0 can match only there, so this demands that the
        // message begins with the path.
        EXPECT_EQ(error.rfind(path + ": <file>: ", 0), 0u) << error;
        EXPECT_NE(error.find(words), std::string::npos) << error;
        // Returning normally counts as a failure, and an exception of another type is not caught
        // here, so only a FileError with the expected words passes.
        const auto expectRefused = [&](const std::function<void()>& read) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const FileError& e) {
                EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
            }
        };
        expectRefused([&] { WavFile::Load(path); });
        expectRefused([&] { Texture2D::LoadPng(path); });
        // The oversized file is tried only on the binary readers, whose limit it was sized from.
        if (path != huge) expectRefused([&] { JsonFile::Read(path, path); });
    }
    fs::remove(fifo);
    fs::remove(huge);
}
