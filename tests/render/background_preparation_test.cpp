// Start-up work done on other threads: pictures read ahead of their first use, fontconfig and
// OpenSSL set up while the scenes load, the headless target's pixels made ready. Each test runs
// in a process of its own (one per test), so "the first use" is the first in the process.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/text_encryptor.h"
#include "engine/io/crypto_setup.h"
#include "engine/io/log.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

using namespace engine;

namespace {

constexpr Color32 kFilled{10, 20, 30, 255};
constexpr Color32 kReadAhead{200, 100, 50, 255};

void Paint(void* pixels, size_t pitch, int w, int h, Color32 c) {
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            row[4 * x] = c.r;
            row[4 * x + 1] = c.g;
            row[4 * x + 2] = c.b;
            row[4 * x + 3] = c.a;
        }
    }
}

// A read-ahead that says when it starts and then waits to be let go.
struct Gate {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> go{release.get_future().share()};
};

// Rows the reader allocates itself, which the texture adopts.
std::shared_ptr<Texture2D> Deferred(int side, std::atomic<int>& fills, Texture2D::ReadAhead readAhead) {
    auto fill = [&fills, side](Texture2D& tex) {
        ++fills;
        Paint(tex.surface()->pixels, static_cast<size_t>(tex.surface()->pitch), side, side, kFilled);
    };
    return Texture2D::CreateDeferred(side, side, fill, true, std::move(readAhead));
}

Texture2D::ReadAhead Gated(Gate& gate, int side, bool succeed) {
    return [&gate, side, succeed](void* pixels, size_t pitch) {
        gate.started.set_value();
        gate.go.wait();
        Paint(pixels, pitch, side, side, kReadAhead);
        return succeed;
    };
}

TEST(PixelReadAheadTest, FirstUseWaitsForARunningReadAheadAndTakesItsPixels) {
    Gate gate;
    std::atomic<int> fills{0};
    auto t = Deferred(32, fills, Gated(gate, 32, true));
    gate.started.get_future().wait();
    std::thread letGo([&] { gate.release.set_value(); });
    EXPECT_EQ(t->GetPixel(31, 31), kReadAhead);
    letGo.join();
    EXPECT_EQ(fills, 0) << "the pixels read ahead were read again";
    EXPECT_FALSE(t->pixelsDeferred());
}

TEST(PixelReadAheadTest, AFailedReadAheadLeavesTheWorkToTheFill) {
    Gate gate;
    std::atomic<int> fills{0};
    auto t = Deferred(32, fills, Gated(gate, 32, false));
    gate.started.get_future().wait();
    std::thread letGo([&] { gate.release.set_value(); });
    EXPECT_EQ(t->GetPixel(0, 0), kFilled) << "pixels of a failed read-ahead were shown";
    letGo.join();
    EXPECT_EQ(fills, 1);
}

TEST(PixelReadAheadTest, ATextureDroppedWhileItsPixelsAreReadWaitsForTheReader) {
    // Under the address sanitizer a reader writing freed pixels stops the test.
    Gate gate;
    std::atomic<int> fills{0};
    auto t = Deferred(256, fills, Gated(gate, 256, true));
    gate.started.get_future().wait();
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.release.set_value();
    });
    t.reset();
    letGo.join();
    EXPECT_EQ(fills, 0);
}

TEST(PixelReadAheadTest, AReadAheadStillQueuedAtFirstUseIsNeverRun) {
    // Every reader busy: the next read-ahead waits in the queue.
    std::vector<std::unique_ptr<Gate>> gates;
    std::vector<std::shared_ptr<Texture2D>> busy;
    std::atomic<int> fills{0};
    for (int i = 0; i < Texture2D::kReaderThreads; ++i) {
        gates.push_back(std::make_unique<Gate>());
        busy.push_back(Deferred(16, fills, Gated(*gates.back(), 16, true)));
    }
    for (auto& g : gates) g->started.get_future().wait();
    std::atomic<int> reads{0};
    auto queued = Deferred(16, fills, [&](void*, size_t) {
        ++reads;
        return true;
    });
    EXPECT_EQ(queued->GetPixel(3, 3), kFilled);
    EXPECT_EQ(fills, 1);
    for (auto& g : gates) g->release.set_value();
    for (auto& b : busy) EXPECT_EQ(b->GetPixel(0, 0), kReadAhead);
    // One more read-ahead, queued behind the taken one: once it has run, the taken one was passed.
    Gate last;
    auto after = Deferred(16, fills, Gated(last, 16, true));
    last.started.get_future().wait();
    last.release.set_value();
    EXPECT_EQ(after->GetPixel(0, 0), kReadAhead);
    EXPECT_EQ(reads, 0) << "a read-ahead ran after its texture had filled itself";
}

TEST(PixelReadAheadTest, NewPixelsReplacingARunningReadAheadWaitForItFirst) {
    Gate gate;
    std::atomic<int> fills{0};
    auto t = Deferred(64, fills, Gated(gate, 64, true));
    gate.started.get_future().wait();
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.release.set_value();
    });
    // A new deferred fill, no read-ahead: the old reader must be done before these pixels count.
    t->DeferPixels([](Texture2D& tex) { tex.SetPixel(0, 0, Color32{1, 2, 3, 255}); }, std::nullopt);
    letGo.join();
    EXPECT_EQ(t->GetPixel(0, 0), (Color32{1, 2, 3, 255}));
    // The rows the old reader made went with it: the new fill starts from clear rows.
    EXPECT_EQ(t->GetPixel(63, 63), (Color32{0, 0, 0, 0}));
}

TEST(PixelReadAheadTest, ATextureDroppedAfterItsPixelsWereReadFreesThem) {
    // The leak checker fails the test when the reader's rows outlive the texture.
    Gate gate;
    std::atomic<int> fills{0};
    auto t = Deferred(300, fills, Gated(gate, 300, true));
    gate.started.get_future().wait();
    gate.release.set_value();
    // Wait for the reader to finish by waiting on a second read-ahead queued behind it.
    for (int i = 0; i < Texture2D::kReaderThreads; ++i) {
        Gate g;
        auto later = Deferred(8, fills, Gated(g, 8, true));
        g.started.get_future().wait();
        g.release.set_value();
        EXPECT_EQ(later->GetPixel(0, 0), kReadAhead);
    }
    t.reset();
    EXPECT_EQ(fills, 0);
}

// What fontconfig itself answers for a family, as the game's lookup asks it.
std::string DirectMatch(const std::string& family) {
    FcConfig* fc = FcInitLoadConfigAndFonts();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcConfigSubstitute(fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    std::string file;
    if (FcPattern* m = FcFontMatch(fc, pat, &res)) {
        FcChar8* f = nullptr;
        if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
        FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
    FcConfigDestroy(fc);
    return file;
}

TEST(FontPreparationTest, FamiliesMatchedInTheBackgroundAreThoseFontconfigGives) {
    FontLibrary::PrepareInBackground();
    auto font = Font::FromFamilies({"DejaVu Sans", "No Such Family Zq"}, "prepared");
    ScopedLogCapture log;
    const FontFile dejavu = FontLibrary::FindFamily("DejaVu Sans");
    ASSERT_FALSE(dejavu.path.empty()) << "DejaVu Sans is installed by the bootstrap";
    EXPECT_EQ(dejavu.path, DirectMatch("DejaVu Sans"));
    EXPECT_TRUE(FontLibrary::FindFamily("No Such Family Zq").path.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Font family \"No Such Family Zq\" is not installed"))
        << "a family matched in the background must still be reported missing";
    // A family nobody named before the lookup is matched on the spot.
    EXPECT_EQ(FontLibrary::FindFamily("DejaVu Serif").path, DirectMatch("DejaVu Serif"));
    // The font's first face was opened on the preparation thread and is the one text uses.
    EXPECT_EQ(FontLibrary::openFaceCount(), 1u);
    const Glyph& a = FontLibrary::GetGlyph(*font, 24, U'A');
    EXPECT_TRUE(a.visible());
    EXPECT_EQ(FontLibrary::openFaceCount(), 1u);
    // Switched to 24 px, it measures as a face opened at 24 px does.
    TTF_Font* fresh = TTF_OpenFont(dejavu.path.c_str(), 24);
    ASSERT_TRUE(fresh);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    ASSERT_EQ(TTF_GlyphMetrics32(fresh, U'A', &minx, &maxx, &miny, &maxy, &advance), 0);
    EXPECT_FLOAT_EQ(a.advance, static_cast<float>(advance));
    EXPECT_EQ(font->Ascent(24), TTF_FontAscent(fresh));
    TTF_CloseFont(fresh);
}

TEST(CryptoSetupTest, OpenSslSetUpInTheBackgroundServesEveryThread) {
    CryptoSetup::PrepareInBackground();
    CryptoSetup::PrepareInBackground();  // once is enough
    const std::string key = "0123456789abcdef0123456789abcdef";
    std::vector<std::thread> users;
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        users.emplace_back([&, i] {
            const std::string text = "record " + std::to_string(i);
            if (zelvint::TextEncryptor::DecryptString(zelvint::TextEncryptor::Encrypt(text, key), key) == text) ++good;
        });
    for (auto& u : users) u.join();
    EXPECT_EQ(good, 4);
}

TEST(HeadlessPixelsTest, APreparedTargetOfTheRightSizeIsTakenAndBlank) {
    Renderer::PrepareHeadlessPixels(40, 30);
    auto other = Renderer::CreateHeadless(20, 10);  // another size: its own pixels, the prepared ones kept
    ASSERT_TRUE(other);
    auto r = Renderer::CreateHeadless(40, 30);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width(), 40);
    EXPECT_EQ(r->height(), 30);
    // Nothing drawn yet: every byte of the target is zero, as SDL's own surfaces start.
    SDL_Surface* s = r->ReadPixels();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->w, 40);
    const auto* bytes = static_cast<const uint8_t*>(s->pixels);
    size_t nonZero = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w * 4; ++x) nonZero += bytes[static_cast<size_t>(y) * s->pitch + x] != 0;
    EXPECT_EQ(nonZero, 0u);
    SDL_FreeSurface(s);
    EXPECT_TRUE(r->ResizeHeadless(41, 30));
    EXPECT_EQ(r->width(), 41);
}

}  // namespace
