/*
 * Checks that a PNG texture knows its size once loaded but decodes its pixels only at the first
 * read. One test loads through a runtime's assets and follows the decoded flag; the other calls
 * the loader directly on files in a temporary folder. In both, nothing may read the pixels before
 * the step under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/files/AssetDatabase.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(Texture2D, ALoadedTextureKnowsItsSizeAndDecodesOnlyWhenItsPixelsAreFirstRead) {
    auto rt = MakeTestRuntime();
    auto* texture = rt->Assets().Load<Texture2D>("Sprites/VibOn.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->width(), 0);
    EXPECT_GT(texture->height(), 0);
    EXPECT_FALSE(texture->IsDecoded()) << "a headless run holds no decoded image";
    rt->RunFrames(3);
    EXPECT_FALSE(texture->IsDecoded());

    const auto& px = texture->pixels();
    EXPECT_TRUE(texture->IsDecoded());
    ASSERT_EQ(px.size(), size_t(texture->width()) * size_t(texture->height()) * 4);
    bool anyOpaque = false;
    // Visits the alpha byte of each pixel: a 2 by 2 image has 16 bytes, with alpha at 3, 7, 11 and
    // 15.
    for (size_t i = 3; i < px.size(); i += 4)
        anyOpaque = anyOpaque || px[i] == 255;
    EXPECT_TRUE(anyOpaque) << "the image's own pixels, not a blank";
}

TEST(Texture2D, AFileThatIsNotAPngIsRefusedAMissingOneIsAFileErrorAndOneDamagedAfterLoadingReadsTransparent) {
    const fs::path dir = fs::temp_directory_path() / ("tidewick-texture-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path good = dir / "good.png", bad = dir / "bad.png";
    // A copy, because the file is truncated below; a failed assertion skips the final cleanup, so
    // an older copy may be there to overwrite.
    fs::copy_file(fs::path(TIDEWICK_ASSET_DIR) / "Sprites/VibOn.png", good,
                  fs::copy_options::overwrite_existing);
    std::ofstream(bad) << "not an image";
    EXPECT_EQ(Texture2D::LoadPng(bad.string()), nullptr);
    EXPECT_THROW(Texture2D::LoadPng((dir / "missing.png").string()), FileError);

    auto texture = Texture2D::LoadPng(good.string());
    ASSERT_NE(texture, nullptr);
    // Cut down to its header: the size is still known, the pixels are gone.
    fs::resize_file(good, 40);
    // Emptied so that the count of 1 below comes from this read alone.
    Log::Clear();
    const auto& px = texture->pixels();
    ASSERT_EQ(px.size(), size_t(texture->width()) * size_t(texture->height()) * 4);
    for (uint8_t b : px)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(Log::Count("Texture could not be decoded"), 1);
    fs::remove_all(dir);
}
