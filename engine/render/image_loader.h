// Loading pictures: PNG through SDL2_image, SVG rasterised with librsvg at the screen's pixel
// density (cached per density, in memory and, when a folder is set, on disk). A file that cannot be decoded yields the
// placeholder texture.
//
// Registers the resource loaders for Texture2D and Sprite (".svg", then ".png"). A sprite's
// pivot, pixels-per-unit and border come from optional attributes on the SVG root element:
// data-pivot="0.5 0", data-pixels-per-unit="100", data-border="l b r t"; a PNG may carry the
// same keys in a side file "<file>.json" ({"pivot":[0.5,0],"pixelsPerUnit":100,"border":[…]}).
// Defaults: pivot at the centre, 100 pixels of the reference screen per world unit.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {

class ImageLoader {
public:
    // Screen pixels per reference pixel (1 on the 750 x 1334 reference screen, 0.5 in the default
    // window). SVG art is rasterised at this scale, rounded to quarter steps.
    static float density();
    static void SetDensity(float d);
    // The densities art may be drawn at, for a program that has only kept pictures and no
    // rasteriser (the browser page ships them for a few): SetDensity then takes the smallest of
    // them at or above the asked one, else the largest. Empty, the default: any density.
    static void LimitDensities(std::vector<float> densities);
    // The density for a screen: the reference picture fitted into it whole.
    static float DensityFor(int screenWidth, int screenHeight);

    // Decodes a file; the placeholder (logged) when it is unusable, null when it cannot be read.
    static std::shared_ptr<Texture2D> LoadTexture(const std::filesystem::path& file);
    static std::shared_ptr<Sprite> LoadSprite(const std::filesystem::path& file);
    // SVG text to pixels at a scale (1 = the document's own pixel size); null on failure.
    static std::shared_ptr<Texture2D> RasterizeSvg(const std::string& svg, float scale, const std::string& name = {});

    // A folder for rasterised SVG pictures kept between runs (empty, the default: none). A kept
    // picture is used only while the SVG's bytes and the density are those it was drawn from.
    static void SetDiskCacheFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& diskCacheFolder();
    // Pictures taken from that folder instead of being rasterised, since the process started.
    static size_t diskCacheHits();
    // The file in that folder a load of the SVG file `loadedAs` at the current density looks for.
    static std::filesystem::path DiskCacheFile(const std::filesystem::path& loadedAs);
    // Draws an SVG file at the current density into that folder, kept for a program that loads
    // the same SVG from `loadedAs` (a build step fills the cache another program ships with);
    // false, said in the log, when it cannot be drawn or written.
    static bool StoreInDiskCache(const std::filesystem::path& svgFile, const std::filesystem::path& loadedAs);
    // Whether that folder holds this SVG file's bytes at the current density for a program that
    // loads it from `loadedAs`, whole and undamaged: the checks a load makes before it uses a file.
    static bool DiskCacheHolds(const std::filesystem::path& svgFile, const std::filesystem::path& loadedAs);

    // A read-only folder of pictures the build drew from the SVGs (ExportShippedRasters): an SVG
    // with no kept picture of its own at the density is read from there when the folder holds one
    // drawn from exactly its bytes, so even a first start draws no SVG. Empty (the default): none.
    static void SetShippedRasterFolder(const std::filesystem::path& folder);
    static size_t shippedRasterHits();
    // Draws every SVG under `resources` at each density into `folder` (packed), and removes the
    // files there no SVG has now. Returns how many it wrote, -1 with `error` on failure.
    static int ExportShippedRasters(const std::filesystem::path& resources, const std::filesystem::path& folder,
                                    const std::vector<float>& densities, std::string& error);

    // Rasterisations currently cached (per file and density).
    static size_t cachedRasterCount();
};

}  // namespace engine
