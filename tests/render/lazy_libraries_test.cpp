// The SVG rasteriser and the PNG codec are opened when first needed. Without them the game still
// runs: a picture that needs them shows the placeholder and the log says which library is
// missing, once; pictures already kept in the picture cache still show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/log.h"
#include "engine/io/shared_library.h"
#include "engine/render/image_loader.h"
#include "tests/support/temp_path.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Both are redirected through SharedLibrary::SetSubstitute, which is how a test makes an installed
// library look absent.
constexpr const char* kRasterizer = "librsvg-2.so.2";
constexpr const char* kPng = "libSDL2_image-2.0.so.0";

// The rect fills the whole 8x8 picture, so any pixel will do as a check; the tests look at (4, 4).
std::string Square(const char* colour) {
    return std::string(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" "
               "fill=\"") +
           colour + "\"/></svg>";
}

// rfind with position 0 can match only at the very start, so this is a prefix test: callers can
// leave out the loader's own wording at the end of a line.
size_t LinesStartingWith(const ScopedLogCapture& log, LogLevel level, const std::string& start) {
    size_t n = 0;
    for (const auto& l : log.lines()) n += l.level == level && l.text.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

class LazyLibrariesTest : public ::testing::Test {
protected:
    // Cache folder and density are static settings of ImageLoader, shared by the whole process, so
    // the old values are saved here and put back in TearDown.
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = ImageLoader::diskCacheFolder();
        density_ = ImageLoader::density();
        // No cache by default: a picture kept there would show without the rasteriser and hide
        // what the tests look for.
        ImageLoader::SetDiskCacheFolder({});
        ImageLoader::SetDensity(1.0f);
    }
    // googletest runs this after a failed ASSERT too, so no substitute stays in force for later
    // tests.
    void TearDown() override {
        SharedLibrary::SetSubstitute(kRasterizer, "");
        SharedLibrary::SetSubstitute(kPng, "");
        ImageLoader::SetDiskCacheFolder(previous_);
        ImageLoader::SetDensity(density_);
        fs::remove_all(dir_);
    }
    fs::path Svg(const std::string& name, const char* colour) {
        const fs::path p = dir_ / (name + ".svg");
        std::ofstream(p, std::ios::binary) << Square(colour);
        return p;
    }

    const fs::path dir_ = testsupport::TempPath("zelvint_lazy_libraries_test");
    fs::path previous_;
    float density_ = 1.0f;
};

TEST_F(LazyLibrariesTest, WithoutTheRasteriserPicturesShowThePlaceholderAndTheLogSaysWhyOnce) {
    struct Case {
        const char* library;
        const char* reason;
    };
    // A library that is not there at all, and one that is there but is not the rasteriser.
    const Case cases[] = {{"libzelvint-absent-rasterizer.so.0", "libzelvint-absent-rasterizer.so.0 cannot be loaded: "},
                          {"libz.so.1", "libz.so.1 has no rsvg_handle_new_from_data"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // A new substitute must bring a new message: the second round expects its own line
        // although the first round already reported a failure.
        SharedLibrary::SetSubstitute(kRasterizer, c.library);
        ScopedLogCapture log;
        // Two files of different colours, so the second load is a separate attempt at the library
        // and could log a second line.
        auto a = ImageLoader::LoadTexture(Svg(std::string("a_") + c.library, "#ff0000"));
        auto b = ImageLoader::LoadTexture(Svg(std::string("b_") + c.library, "#00ff00"));
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->name, "placeholder");
        EXPECT_EQ(b->name, "placeholder");
        EXPECT_EQ(LinesStartingWith(log, LogLevel::Error, std::string("SVG pictures cannot be drawn: ") + c.reason), 1u)
            << "said once, not once per picture";
    }
    SharedLibrary::SetSubstitute(kRasterizer, "");
    auto back = ImageLoader::LoadTexture(Svg("back", "#0000ff"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetPixel(4, 4), (Color32{0, 0, 255, 255})) << "the rasteriser found again draws the picture";
}

// Draws and keeps the picture first, then takes the rasteriser away and loads the same path. No
// error in the log means the library was not missed.
TEST_F(LazyLibrariesTest, AKeptPictureShowsWithoutTheRasteriser) {
    ImageLoader::SetDiskCacheFolder(dir_ / "raster-cache");
    const fs::path svg = Svg("kept", "#ff0000");
    ASSERT_EQ(ImageLoader::LoadTexture(svg)->GetPixel(4, 4), (Color32{255, 0, 0, 255}));
    SharedLibrary::SetSubstitute(kRasterizer, "libzelvint-absent-rasterizer.so.0");
    ScopedLogCapture log;
    auto t = ImageLoader::LoadTexture(svg);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(4, 4), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(LazyLibrariesTest, WithoutThePngCodecPngsAreRefusedAndTheLogSaysWhyOnce) {
    const std::vector<uint8_t> png = Texture2D::PlaceholderPNG();
    ASSERT_FALSE(png.empty());
    SharedLibrary::SetSubstitute(kPng, "libzelvint-absent-png.so.0");
    {
        ScopedLogCapture log;
        EXPECT_FALSE(Texture2D::Decode(png.data(), png.size(), "a"));
        EXPECT_FALSE(Texture2D::Decode(png.data(), png.size(), "b"));
        Texture2D t(4, 4);
        EXPECT_TRUE(t.EncodeToPNG().empty());
        // Three calls needed the codec, two to decode and one to encode, yet one line covers them
        // all.
        EXPECT_EQ(
            LinesStartingWith(log, LogLevel::Error,
                              "PNG pictures cannot be read or written: libzelvint-absent-png.so.0 cannot be loaded: "),
            1u);
    }
    SharedLibrary::SetSubstitute(kPng, "");
    // The same bytes decode now, so the refusals above came from the library and not from the
    // data.
    auto back = Texture2D::Decode(png.data(), png.size(), "back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 8);
}

}  // namespace
