// Outside input of the drawing layer: label texts with colour tags (from translation sheets),
// font assets, and picture files (PNG and SVG). None of it may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include <SDL.h>

#include "engine/io/log.h"
#include "engine/render/font.h"
#include "engine/render/image_loader.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetQuiet(true);
        // SDL and SDL_image keep per-thread buffers made on first use; make them before the
        // leak checks by failing one decode. The PNG codec and the SVG rasteriser are opened on
        // first use: open them here too, with one picture each.
        SDL_SetError("start");
        (void)engine::Texture2D::Decode("not a picture", 13, "warm-up");
        const auto& png = engine::Texture2D::PlaceholderPNG();
        (void)engine::Texture2D::Decode(png.data(), png.size(), "warm-up");
        (void)engine::ImageLoader::RasterizeSvg(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\"><rect width=\"2\" height=\"2\"/></svg>",
            1.0f, "warm-up");
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0: {
            auto chars = engine::ParseRichText(text, engine::Color::white(), true);
            (void)chars;
            (void)engine::EncodeUtf8(engine::DecodeUtf8(text));
            break;
        }
        case 1: (void)engine::Font::FromJson(text, "fuzz")->families.size(); break;
        case 2: (void)engine::Texture2D::Decode(text.data(), text.size(), "fuzz"); break;
        case 3: (void)engine::ImageLoader::RasterizeSvg(text, 0.5f, "fuzz"); break;
    }
    return 0;
}
