// Rasterised SVG pictures kept on disk: used only while the SVG and the density are those they
// were drawn from, and never when the kept file is damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/log.h"
#include "engine/render/image_loader.h"
#include "tests/support/temp_path.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Colours are passed as "#rrggbb", so two squares of one side have SVG texts of equal length and
// differ only in content. The change tests depend on that.
std::string Square(const char* colour, int side = 8) {
    const std::string s = std::to_string(side);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + s + "\" height=\"" + s + "\"><rect width=\"" + s +
           "\" height=\"" + s + "\" fill=\"" + colour + "\"/></svg>";
}

class RasterCacheTest : public ::testing::Test {
protected:
    // Only the folder of the SVG is created. The cache folder is left absent, so the loader has to
    // make it when it first keeps a picture, and a test can tell that nothing was kept.
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(svg_.parent_path());
        previous_ = ImageLoader::diskCacheFolder();
        density_ = ImageLoader::density();
        ImageLoader::SetDiskCacheFolder(cache_);
        ImageLoader::SetDensity(1.0f);
    }
    void TearDown() override {
        ImageLoader::SetDiskCacheFolder(previous_);
        ImageLoader::SetDensity(density_);
        fs::remove_all(dir_);
    }
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next load.
    void WriteSvg(const std::string& text) { std::ofstream(svg_, std::ios::binary | std::ios::trunc) << text; }
    // Loads the picture afresh (nothing of it left in memory) and returns its centre pixel.
    Color32 Centre(int* width = nullptr) {
        // The texture is local and goes away on return, so two calls in a row are two separate
        // loads. Reading the pixel is part of the check, because a kept picture's pixels are not
        // read from disk until then.
        auto t = ImageLoader::LoadTexture(svg_);
        EXPECT_TRUE(t);
        // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is
        // recorded above and the null pointer is kept from being used here.
        if (!t) return {};
        if (width) *width = t->width();
        return t->GetPixel(t->width() / 2, t->height() / 2);
    }
    // Changes the bytes of a kept file in place.
    static void Edit(const fs::path& f, const std::function<void(std::string&)>& edit) {
        // The reader sits in its own scope so that the file is closed before it is opened again
        // for writing and truncated.
        std::string bytes;
        {
            std::ifstream in(f, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        edit(bytes);
        std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::vector<fs::path> Kept() const {
        std::vector<fs::path> out;
        // With an error_code a missing folder gives an empty range instead of an exception, so
        // "nothing kept yet" comes back as an empty list.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(cache_, ec)) out.push_back(e.path());
        return out;
    }

    // The order of these members matters: cache_ and svg_ are built from dir_, and members are
    // initialised in the order they are declared.
    const fs::path dir_ = testsupport::TempPath("zelvint_raster_cache_test");
    const fs::path cache_ = dir_ / "raster-cache";
    const fs::path svg_ = dir_ / "art" / "square.svg";
    fs::path previous_;
    float density_ = 1.0f;
};

const Color32 kRed{255, 0, 0, 255};
const Color32 kBlue{0, 0, 255, 255};

TEST_F(RasterCacheTest, APictureChangedOnDiskAfterItWasKeptIsRasterisedAnew) {
    WriteSvg(Square("#ff0000"));
    EXPECT_EQ(Centre(), kRed);
    ASSERT_EQ(Kept().size(), 1u);
    // The counter runs on for the whole process, so tests compare it with a value taken just
    // before. Here the unchanged SVG gives hits + 1, the load after the colour change adds
    // nothing, and the load after that gives hits + 2.
    const size_t hits = ImageLoader::diskCacheHits();
    EXPECT_EQ(Centre(), kRed);
    EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1) << "the kept picture is used while the SVG is unchanged";

    // Same path, same size on disk, same picture size: only the colour differs.
    WriteSvg(Square("#0000ff"));
    EXPECT_EQ(Centre(), kBlue);
    EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1);
    EXPECT_EQ(Centre(), kBlue) << "the kept file was replaced by the new picture";
    EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 2);
    // Still one file: the blue picture took the place of the red one instead of being kept beside
    // it.
    EXPECT_EQ(Kept().size(), 1u);
}

TEST_F(RasterCacheTest, AnotherDensityIsDrawnAtItsOwnSize) {
    WriteSvg(Square("#ff0000"));
    int w1 = 0, w2 = 0;
    EXPECT_EQ(Centre(&w1), kRed);
    ImageLoader::SetDensity(2.0f);
    EXPECT_EQ(Centre(&w2), kRed);
    EXPECT_EQ(w1, 8);
    // 8 units at density 2 make 16 pixels. Had the file kept at density 1 been used, the width
    // would still be 8.
    EXPECT_EQ(w2, 16);
    // Each density has its own kept file, so changing the density does not push out the picture
    // drawn for the other one.
    EXPECT_EQ(Kept().size(), 2u);
}

TEST_F(RasterCacheTest, ADamagedKeptFileIsNeverShown) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Some cases change the length and others keep it, so a check of the file size alone would not
    // pass them all. The pixel case flips bits with a non-zero XOR, which changes the byte
    // whatever it held; assigning a fixed value might leave it as it was.
    const std::vector<Case> cases = {
        {"emptied", [](std::string& b) { b.clear(); }},
        {"cut inside the header", [](std::string& b) { b.resize(20); }},
        {"cut inside the pixels", [](std::string& b) { b.resize(b.size() - 5); }},
        {"a byte added", [](std::string& b) { b += 'x'; }},
        {"a pixel changed", [](std::string& b) { b[b.size() - 3] ^= 0x55; }},
        {"another magic", [](std::string& b) { b[0] = 'Q'; }},
        {"a huge size", [](std::string& b) { b[47] = '\x7f'; }},
        {"garbage", [](std::string& b) { b.assign(b.size(), '\xff'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the file rewritten in the previous round would serve the first load, and
        // the round would not start from a fresh drawing.
        fs::remove_all(cache_);
        WriteSvg(Square("#0000ff"));
        ASSERT_EQ(Centre(), kBlue);
        ASSERT_EQ(Kept().size(), 1u);
        Edit(Kept()[0], c.damage);
        // Taken after the damage, so that only the two loads below count: the first must draw from
        // the SVG and add nothing, the second must find the file written again and add one.
        const size_t hits = ImageLoader::diskCacheHits();
        EXPECT_EQ(Centre(), kBlue);
        EXPECT_EQ(ImageLoader::diskCacheHits(), hits) << "a damaged file was used";
        EXPECT_EQ(Centre(), kBlue);
        EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1) << "the damaged file was not written anew";
    }
}

// A kept picture's pixels are read when something first looks at them; the file may have changed
// in between, and what shows is still the SVG's own picture.
TEST_F(RasterCacheTest, AKeptFileChangedBeforeItsPixelsAreReadIsNeverShown) {
    // The change takes a path and not the bytes, because one case deletes the file, which no edit
    // of its content can express.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        {"deleted", [](const fs::path& f) { fs::remove(f); }},
        {"a pixel changed", [](const fs::path& f) { Edit(f, [](std::string& b) { b[b.size() - 3] ^= 0x55; }); }},
        {"cut inside the pixels", [](const fs::path& f) { Edit(f, [](std::string& b) { b.resize(b.size() - 5); }); }},
        {"the opaque mark cleared", [](const fs::path& f) { Edit(f, [](std::string& b) { b[56] = 0; }); }},
        {"emptied", [](const fs::path& f) { Edit(f, [](std::string& b) { b.clear(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(cache_);
        WriteSvg(Square("#0000ff"));
        ASSERT_EQ(Centre(), kBlue);
        ASSERT_EQ(Kept().size(), 1u);
        const size_t hits = ImageLoader::diskCacheHits();
        // This load accepts the kept file while it is still intact. The damage comes later,
        // between the load and the first look at a pixel.
        auto t = ImageLoader::LoadTexture(svg_);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->pixelsDeferred()) << "the pixels were read before anything looked at them";
        EXPECT_TRUE(t->isOpaque());
        // Asked a second time because isOpaque() itself could have caused the pixels to be read.
        EXPECT_TRUE(t->pixelsDeferred()) << "the kept file says whether the picture is opaque";
        const fs::path kept = Kept()[0];
        c.change(kept);
        // The capture starts after the change, so the warning found below can come only from the
        // pixel read that follows.
        ScopedLogCapture log;
        // This is the first look at the pixels: the loader finds that the file no longer fits,
        // draws the SVG again and logs the warning. It needs the SVG to be still in place and
        // unchanged, as it is here.
        EXPECT_EQ(t->GetPixel(4, 4), kBlue);
        EXPECT_FALSE(t->pixelsDeferred());
        // The load alone must not leave a hit behind: a picture that started from the kept file
        // but ended up drawn from the SVG does not count as one.
        EXPECT_EQ(ImageLoader::diskCacheHits(), hits) << "the changed file was used";
        EXPECT_TRUE(log.Contains(
            LogLevel::Warning, "The picture cache " + kept.string() + " changed or is damaged; drawing square again"));
        // Lets go of the old texture first, so that the next call has to load the picture afresh
        // from the rewritten file.
        t.reset();
        EXPECT_EQ(Centre(), kBlue);
        EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1) << "the changed file was not written anew";
    }
}

// Big kept pictures are read ahead on a reader thread as soon as they load, so whatever the
// reader finds is what the first use gets: damaged pixels there must send the picture back to its
// SVG just the same.
TEST_F(RasterCacheTest, ABigPictureReadAheadFromADamagedFileIsDrawnAnew) {
    WriteSvg(Square("#0000ff", 200));  // 160 KB of pixels: read ahead
    ASSERT_EQ(Centre(), kBlue);
    ASSERT_EQ(Kept().size(), 1u);
    const fs::path kept = Kept()[0];
    // 200 x 200 pixels of 4 bytes are 160000 bytes, so the middle of the file is about 80000 bytes
    // in, far beyond the header.
    Edit(kept, [](std::string& b) { b[b.size() / 2] ^= 0x55; });  // a pixel; the header still matches
    const size_t hits = ImageLoader::diskCacheHits();
    {
        ScopedLogCapture log;
        auto t = ImageLoader::LoadTexture(svg_);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isOpaque());
        // Every seventh pixel each way gives 29 x 29 = 841 samples. The damaged one may fall
        // between them, so the hit count and the warning below are what show that the file was
        // refused.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 200; x += 7) ASSERT_EQ(t->GetPixel(x, y), kBlue) << x << "," << y;
        EXPECT_EQ(ImageLoader::diskCacheHits(), hits) << "the damaged file was used";
        EXPECT_TRUE(log.Contains(
            LogLevel::Warning, "The picture cache " + kept.string() + " changed or is damaged; drawing square again"));
    }
    // Written anew: the next start reads it ahead and uses it.
    auto t = ImageLoader::LoadTexture(svg_);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(100, 100), kBlue);
    EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1);
}

// Only the left four columns are painted, so (1, 4) is red and (6, 4) is clear. The first load
// answers from the fresh drawing; the second must give the same answer from the kept file, before
// its pixels are read.
TEST_F(RasterCacheTest, AKeptPictureWithTransparencyIsNotTakenForOpaque) {
    WriteSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"4\" height=\"8\" "
        "fill=\"#ff0000\"/></svg>");
    {
        auto first = ImageLoader::LoadTexture(svg_);
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->isOpaque());
    }
    auto t = ImageLoader::LoadTexture(svg_);
    ASSERT_TRUE(t);
    // Deferred pixels show that this texture comes from the kept file and was not drawn again.
    EXPECT_TRUE(t->pixelsDeferred());
    EXPECT_FALSE(t->isOpaque());
    EXPECT_EQ(t->GetPixel(1, 4), kRed);
    EXPECT_EQ(t->GetPixel(6, 4).a, 0);
}

TEST_F(RasterCacheTest, NoFolderKeepsNothingAndAnUnwritableFolderOnlyWarns) {
    WriteSvg(Square("#ff0000"));
    ImageLoader::SetDiskCacheFolder({});
    EXPECT_EQ(Centre(), kRed);
    EXPECT_FALSE(fs::exists(cache_));
    // The cache folder's place is taken by a plain file: the picture still shows.
    std::ofstream(cache_) << "not a folder";
    // A plain file now stands where the folder should be, so nothing can be created inside it and
    // keeping the picture must fail without stopping the load.
    ImageLoader::SetDiskCacheFolder(cache_);
    ScopedLogCapture quiet;
    EXPECT_EQ(Centre(), kRed);
}

// A build step draws the pictures for another program (the browser page, which has no
// rasteriser) that loads the same SVGs from another folder.
TEST_F(RasterCacheTest, APictureStoredForAnotherFolderIsUsedByALoadFromThere) {
    WriteSvg(Square("#ff0000"));
    const fs::path shipped = dir_ / "page" / "art" / "square.svg";
    // The first path is the SVG to draw, the second the path the picture is kept under. Nothing
    // exists at the second path yet: it serves only to name the kept file.
    ASSERT_TRUE(ImageLoader::StoreInDiskCache(svg_, shipped));
    EXPECT_TRUE(ImageLoader::DiskCacheHolds(svg_, shipped));
    EXPECT_FALSE(ImageLoader::DiskCacheHolds(svg_, svg_)) << "kept under the other program's path only";
    ASSERT_EQ(Kept(), std::vector<fs::path>{ImageLoader::DiskCacheFile(shipped)});

    fs::create_directories(shipped.parent_path());
    // The copy has the same bytes as the SVG that was drawn. Both the path and the content have to
    // fit for the stored file to be used.
    fs::copy_file(svg_, shipped);
    const size_t hits = ImageLoader::diskCacheHits();
    auto t = ImageLoader::LoadTexture(shipped);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(4, 4), kRed);
    EXPECT_EQ(ImageLoader::diskCacheHits(), hits + 1) << "the stored file is what the load used";
}

TEST_F(RasterCacheTest, AStoredPictureHoldsOnlyForItsBytesItsDensityAndUndamaged) {
    WriteSvg(Square("#ff0000"));
    // No such file is needed, since the path only names the kept picture.
    const fs::path shipped = "/page/art/square.svg";
    ASSERT_TRUE(ImageLoader::StoreInDiskCache(svg_, shipped));
    ImageLoader::SetDensity(2.0f);
    EXPECT_FALSE(ImageLoader::DiskCacheHolds(svg_, shipped)) << "another density";
    ImageLoader::SetDensity(1.0f);
    // Asked for after the density is back at 1, because each density has a kept file of its own
    // and this must be the one stored above.
    const fs::path kept = ImageLoader::DiskCacheFile(shipped);
    Edit(kept, [](std::string& b) { b[b.size() - 5] ^= 0x10; });
    // The answer depends on the pixels as well as the header: only a byte near the end of the file
    // was changed.
    EXPECT_FALSE(ImageLoader::DiskCacheHolds(svg_, shipped)) << "a pixel changed";
    ASSERT_TRUE(ImageLoader::StoreInDiskCache(svg_, shipped));
    EXPECT_TRUE(ImageLoader::DiskCacheHolds(svg_, shipped)) << "stored again over the damaged file";
    WriteSvg(Square("#0000ff"));
    EXPECT_FALSE(ImageLoader::DiskCacheHolds(svg_, shipped)) << "the SVG changed since";
    WriteSvg("<svg nonsense");
    ScopedLogCapture quiet;
    // An SVG that cannot be drawn makes the store report failure.
    EXPECT_FALSE(ImageLoader::StoreInDiskCache(svg_, shipped));
}

TEST(ImageLoaderDensities, ALimitedSetTakesTheNearestAtOrAboveElseTheLargest) {
    const float before = ImageLoader::density();
    struct Case {
        float asked, expected;
    };
    // Given in falling order, so the choice cannot depend on the list being sorted. For 1.25 the
    // nearest at or above is 1.5; for 1.56 and 2.0 nothing is high enough, so the largest, 1.5, is
    // taken.
    ImageLoader::LimitDensities({1.5f, 1.0f});
    for (const Case& c : std::vector<Case>{{0.5f, 1.0f}, {1.0f, 1.0f}, {1.25f, 1.5f}, {1.56f, 1.5f}, {2.0f, 1.5f}}) {
        ImageLoader::SetDensity(c.asked);
        EXPECT_EQ(ImageLoader::density(), c.expected) << "asked " << c.asked;
    }
    ImageLoader::LimitDensities({});
    ImageLoader::SetDensity(1.25f);
    EXPECT_EQ(ImageLoader::density(), 1.25f) << "no limit";
    ImageLoader::SetDensity(2.0f);
    ImageLoader::LimitDensities({1.0f});
    EXPECT_EQ(ImageLoader::density(), 1.0f) << "a limit applies to the density already set";
    // The limit is lifted before the old density is put back; otherwise that value would itself be
    // moved to 1.0. This test has no fixture to restore it.
    ImageLoader::LimitDensities({});
    ImageLoader::SetDensity(before);
}

// Pictures the build drew (zelvint-data art export) stand in for librsvg while they were drawn
// from exactly the SVG's bytes at the density; anything else is drawn as before.
class ShippedRasterTest : public RasterCacheTest {
protected:
    void SetUp() override {
        RasterCacheTest::SetUp();
        // The base class has just turned the disk cache on. It is turned off again so that a
        // picture kept there cannot answer in place of a shipped one.
        ImageLoader::SetDiskCacheFolder({});
    }
    void TearDown() override {
        ImageLoader::SetShippedRasterFolder({});
        RasterCacheTest::TearDown();
    }
    // Draws the art folder into the shipped folder, as the build does, and uses it.
    int Export(const std::vector<float>& densities = {0.5f, 1.0f}) {
        std::string error;
        const int n = ImageLoader::ExportShippedRasters(svg_.parent_path(), shipped_, densities, error);
        // A negative result means the export failed, and error then goes into the test's message;
        // otherwise it is the number of pictures written.
        EXPECT_GE(n, 0) << error;
        ImageLoader::SetShippedRasterFolder(shipped_);
        return n;
    }
    std::vector<fs::path> Shipped() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(shipped_, ec)) out.push_back(e.path());
        // Directory order is not fixed, so the list is sorted to let two listings be compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    const fs::path shipped_ = dir_ / "Rasters";
};

TEST_F(ShippedRasterTest, AShippedPictureIsWhatLibrsvgDraws) {
    // A big picture with edges and transparency, so the pixels are worth comparing.
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"120\"><circle cx=\"70\" cy=\"60\" "
        "r=\"55\" fill=\"#3b8f2f\" stroke=\"#221100\" stroke-width=\"3.5\" opacity=\"0.8\"/><rect x=\"150\" "
        "y=\"10\" width=\"140\" height=\"100\" rx=\"17\" fill=\"#f26b38\"/></svg>";
    WriteSvg(svg);
    // The reference is drawn straight from the text, past both caches.
    const auto drawn = ImageLoader::RasterizeSvg(svg, 1.0f);
    ASSERT_TRUE(drawn);
    // One SVG at two densities, 0.5 and 1.0, makes two files.
    EXPECT_EQ(Export(), 2);
    const size_t hits = ImageLoader::shippedRasterHits();
    auto t = ImageLoader::LoadTexture(svg_);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->width(), drawn->width());
    ASSERT_EQ(t->height(), drawn->height());
    // Mismatches are counted and checked once, so a bad picture gives one failure and not up to
    // 36000.
    size_t wrong = 0;
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) wrong += !(t->GetPixel(x, y) == drawn->GetPixel(x, y));
    EXPECT_EQ(wrong, 0u);
    // Without this check the comparison would also pass if the load had simply drawn the SVG
    // itself.
    EXPECT_EQ(ImageLoader::shippedRasterHits(), hits + 1);
    // At the other shipped density too, at its own size.
    t.reset();
    ImageLoader::SetDensity(0.5f);
    auto half = ImageLoader::LoadTexture(svg_);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 150);
    // At half density (110, 30) is (220, 60) in the SVG, well inside the orange rect; #f26b38 is
    // 242, 107, 56.
    EXPECT_EQ(half->GetPixel(110, 30), (Color32{242, 107, 56, 255}));
    EXPECT_EQ(ImageLoader::shippedRasterHits(), hits + 2);
}

TEST_F(ShippedRasterTest, AChangedSvgOrAnotherDensityIsDrawnAndTheFolderFollowsTheSvgs) {
    WriteSvg(Square("#ff0000"));
    Export({1.0f});
    ASSERT_EQ(Shipped().size(), 1u);
    const size_t hits = ImageLoader::shippedRasterHits();
    WriteSvg(Square("#0000ff"));  // same path and size: only the bytes differ
    EXPECT_EQ(Centre(), kBlue);
    ImageLoader::SetDensity(2.0f);
    int w = 0;
    EXPECT_EQ(Centre(&w), kBlue);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(ImageLoader::shippedRasterHits(), hits) << "no shipped picture fits";
    // Exporting again replaces the red square's file with the blue one's.
    ImageLoader::SetDensity(1.0f);
    const auto before = Shipped();
    Export({1.0f});
    ASSERT_EQ(Shipped().size(), 1u);
    // The path and density of the SVG are the same, yet the file's name differs, so the name
    // follows the SVG's bytes. With one file left, the export must also have removed the old one.
    EXPECT_NE(Shipped(), before);
    EXPECT_EQ(Centre(), kBlue);
    EXPECT_EQ(ImageLoader::shippedRasterHits(), hits + 1);
}

TEST_F(ShippedRasterTest, ADamagedShippedFileIsNeverShownNorWritten) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"emptied", [](std::string& b) { b.clear(); }},
        {"cut inside the header", [](std::string& b) { b.resize(30); }},
        {"cut inside the pixels", [](std::string& b) { b.resize(b.size() - 3); }},
        {"a byte added", [](std::string& b) { b += 'x'; }},
        {"a packed byte changed", [](std::string& b) { b[b.size() - 4] ^= 0x21; }},
        {"another length", [](std::string& b) { b[60] ^= 1; }},
        {"a kept file's magic", [](std::string& b) { b[6] = '0'; }},
        {"garbage", [](std::string& b) { b.assign(b.size(), '\xff'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(shipped_);
        WriteSvg(Square("#0000ff", 40));
        Export({1.0f});
        ASSERT_EQ(Shipped().size(), 1u);
        const auto file = Shipped()[0];
        Edit(file, c.damage);
        // The damaged bytes are read back before the load, to be compared with the file
        // afterwards. A damaged kept file is replaced; a shipped one has to stay exactly as it
        // was.
        std::string damaged;
        {
            std::ifstream in(file, std::ios::binary);
            damaged.assign(std::istreambuf_iterator<char>(in), {});
        }
        const size_t hits = ImageLoader::shippedRasterHits();
        ScopedLogCapture quiet;
        EXPECT_EQ(Centre(), kBlue);
        EXPECT_EQ(ImageLoader::shippedRasterHits(), hits) << "a damaged file was used";
        std::string after;
        {
            std::ifstream in(file, std::ios::binary);
            after.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(after, damaged) << "the shipped folder is the game's own, never written at run time";
    }
}

// Sets out the order of sources: the kept picture, then the shipped one, then drawing. With
// nothing kept, the first load takes the shipped picture; once a kept one exists, only the disk
// counter moves although both would fit.
TEST_F(ShippedRasterTest, ThePlayersKeptPictureComesFirstAndAShippedOneIsNotCopied) {
    WriteSvg(Square("#ff0000"));
    Export({1.0f});
    // Turned on after the export, because this fixture starts with the disk cache off.
    ImageLoader::SetDiskCacheFolder(cache_);
    const size_t shippedHits = ImageLoader::shippedRasterHits();
    EXPECT_EQ(Centre(), kRed);
    EXPECT_EQ(ImageLoader::shippedRasterHits(), shippedHits + 1);
    EXPECT_TRUE(Kept().empty()) << "a shipped picture needs no copy in the data folder";
    // Without the shipped folder it is drawn and kept; then the kept one is used first.
    ImageLoader::SetShippedRasterFolder({});
    EXPECT_EQ(Centre(), kRed);
    ASSERT_EQ(Kept().size(), 1u);
    ImageLoader::SetShippedRasterFolder(shipped_);
    const size_t diskHits = ImageLoader::diskCacheHits();
    EXPECT_EQ(Centre(), kRed);
    EXPECT_EQ(ImageLoader::diskCacheHits(), diskHits + 1);
    EXPECT_EQ(ImageLoader::shippedRasterHits(), shippedHits + 1);
}

}  // namespace
