#include "engine/render/image_loader.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__  // the page draws no SVG: its pictures come from the packed picture cache
#include <cairo.h>
#include <librsvg/rsvg.h>
#endif
#include <openssl/evp.h>
#include <sys/stat.h>
#ifndef __EMSCRIPTEN__  // the page packs its own picture cache; no shipped pictures there
#include <zstd.h>
#endif
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/crypto_setup.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/io/shared_library.h"

namespace engine {
namespace {

constexpr int kMaxRasterSide = 4096;
// Kept pictures at least this big are read ahead on a reader thread once loaded.
constexpr uint64_t kReadAheadBytes = 64 * 1024;

float g_density = 1.0f;
// Sorted; empty: any density.
std::vector<float> g_allowedDensities;

std::map<std::pair<std::string, int>, std::weak_ptr<Texture2D>>& RasterCache() {
    static std::map<std::pair<std::string, int>, std::weak_ptr<Texture2D>> cache;
    return cache;
}

int DensityKey(float d) { return std::max(1, static_cast<int>(std::lround(d * 4.0f))); }

// Rasterised SVG pictures kept on disk, so a later start skips librsvg (most of the start-up's
// work). One file per picture file and density, named by a hash of the picture's path; inside, the
// SHA-256 of the SVG's bytes it was drawn from, the density, the size and a check of the pixels.
// A file whose key does not match the SVG as it is now, or that is short or damaged, is not used:
// the picture is rasterised again and the file rewritten.
std::filesystem::path g_diskCache;
size_t g_diskHits = 0;
constexpr char kRasterMagic[8] = {'Z', 'V', 'R', 'A', 'S', 'T', '0', '2'};
// magic, SVG digest, density, width, height, check, flags
constexpr size_t kRasterHeader = 8 + 32 + 5 * 4;
// Pictures the build drew (zelvint-data art export), read-only, named by the SVG's digest and the
// density: the same header with the pixels packed after it (zstd: unpacked several times faster
// than zlib inflates, as a start's first frame waits for it), their length in one more field.
std::filesystem::path g_shipped;
size_t g_shippedHits = 0;
constexpr char kShippedMagic[8] = {'Z', 'V', 'R', 'A', 'S', 'T', 'Z', '1'};
constexpr size_t kShippedHeader = kRasterHeader + 4;
// Every pixel fully opaque: known before the pixels are read. Folded into the stored check.
constexpr uint32_t kRasterOpaque = 1;
uint32_t StoredCheck(uint32_t pixelCheck, uint32_t flags) { return pixelCheck ^ (flags * 0x9E3779B1u); }

using Digest = std::array<unsigned char, 32>;

Digest Sha256(std::string_view bytes) {
    CryptoSetup::Ready();
    Digest d{};
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &n, EVP_sha256(), nullptr) != 1) d.fill(0);
    return d;
}

std::string Hex(const unsigned char* p, size_t n) {
    static const char* k = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += k[p[i] >> 4];
        out += k[p[i] & 15];
    }
    return out;
}

std::filesystem::path DiskRasterFile(const std::filesystem::path& svgFile, int density) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(svgFile, ec);
    const Digest d = Sha256((ec ? svgFile : abs).string());
    return g_diskCache / (svgFile.stem().string() + "-" + Hex(d.data(), 8) + "-" + std::to_string(density) + ".raster");
}

std::filesystem::path ShippedRasterFile(const Digest& svg, int density) {
    return g_shipped / (Hex(svg.data(), 8) + "-" + std::to_string(density) + ".rasterz");
}

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A check of the pixels against damage on disk (not against tampering): four interleaved
// multiply-xor lanes over 64-bit words, several times faster than zlib's crc32 on big pictures.
uint32_t PixelCheck(const void* pixels, size_t pitch, int width, int height) {
    uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = static_cast<const unsigned char*>(pixels) + static_cast<size_t>(y) * pitch;
        size_t i = 0;
        for (; i + 32 <= rowBytes; i += 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t w;
                std::memcpy(&w, p + i + 8 * k, 8);
                lane[k] = (lane[k] ^ w) * kMul;
                lane[k] ^= lane[k] >> 29;
            }
        for (; i < rowBytes; ++i) lane[i & 3] = (lane[i & 3] ^ p[i]) * kMul;
        lane[0] ^= static_cast<uint64_t>(y);
    }
    uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
    h ^= h >> 33;
    h *= kMul;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t PixelCheck(const Texture2D& t) {
    const SDL_Surface* s = t.surface();
    return PixelCheck(s->pixels, static_cast<size_t>(s->pitch), t.width(), t.height());
}

struct RasterHeader {
    uint32_t width = 0, height = 0, check = 0, flags = 0;
    uint32_t packed = 0;  // a shipped file's length of packed pixels
};

// The header of a kept (or shipped) file when it holds this SVG at this density and is exactly as
// long as its pixels need; the file is left positioned at the first pixel.
bool ReadRasterHeader(std::FILE* f, const Digest& svg, int density, RasterHeader& out, bool shipped) {
    unsigned char h[kShippedHeader];
    const size_t size = shipped ? kShippedHeader : kRasterHeader;
    if (std::fread(h, 1, size, f) != size || std::memcmp(h, shipped ? kShippedMagic : kRasterMagic, 8) != 0 ||
        std::memcmp(h + 8, svg.data(), svg.size()) != 0 || GetU32(h + 40) != static_cast<uint32_t>(density))
        return false;
    out = {GetU32(h + 44), GetU32(h + 48), GetU32(h + 52), GetU32(h + 56), shipped ? GetU32(h + 60) : 0};
    if (out.width < 1 || out.height < 1 || out.width > static_cast<uint32_t>(kMaxRasterSide) ||
        out.height > static_cast<uint32_t>(kMaxRasterSide))
        return false;
    // Nothing may follow the pixels, and none may be missing: such a file is not one this code wrote.
    struct stat st {};
    const uint64_t body = shipped ? out.packed : uint64_t{out.width} * out.height * 4;
    return fstat(fileno(f), &st) == 0 && static_cast<uint64_t>(st.st_size) == size + body;
}

// A shipped file's packed pixels into rows of `pitch` bytes.
bool UnpackPixels(std::FILE* f, const RasterHeader& h, void* pixels, size_t pitch) {
    std::string packed(h.packed, '\0');
    if (std::fread(packed.data(), 1, packed.size(), f) != packed.size()) return false;
    const size_t rowBytes = static_cast<size_t>(h.width) * 4, bytes = rowBytes * h.height;
    std::string scratch;
    unsigned char* out = static_cast<unsigned char*>(pixels);
    if (pitch != rowBytes) {
        scratch.resize(bytes);
        out = reinterpret_cast<unsigned char*>(scratch.data());
    }
#ifdef __EMSCRIPTEN__
    (void)out;
    return false;
#else
    const size_t length = ZSTD_decompress(out, bytes, packed.data(), packed.size());
    if (ZSTD_isError(length) || length != bytes) return false;
#endif
    if (pitch != rowBytes)
        for (uint32_t y = 0; y < h.height; ++y)
            std::memcpy(static_cast<unsigned char*>(pixels) + y * pitch, scratch.data() + y * rowBytes, rowBytes);
    return true;
}

// The same, for a file not yet open.
bool ReadRasterHeader(const std::filesystem::path& file, const Digest& svg, int density, RasterHeader& out,
                      bool shipped = false) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    const bool ok = ReadRasterHeader(f, svg, density, out, shipped);
    std::fclose(f);
    return ok;
}

bool WriteDiskRaster(const std::filesystem::path& file, const Digest& svg, int density, const Texture2D& t);

// Reads a kept picture's pixels into 32-bit rows of the header's size; false (rows undefined)
// when the file no longer holds what its header promised. Touches nothing but the rows and the
// file, so a reader thread may run it ahead of the picture's first use.
bool ReadDiskPixels(const std::filesystem::path& file, const Digest& svg, int density, const RasterHeader& expected,
                    void* pixels, size_t pitch, bool shipped) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    RasterHeader h;
    bool ok = ReadRasterHeader(f, svg, density, h, shipped) && h.width == expected.width &&
              h.height == expected.height && h.check == expected.check && h.flags == expected.flags &&
              h.packed == expected.packed;
    const size_t rowBytes = static_cast<size_t>(h.width) * 4;
    if (ok && shipped) {
        ok = UnpackPixels(f, h, pixels, pitch);
    } else if (ok && pitch == rowBytes) {
        ok = std::fread(pixels, rowBytes, h.height, f) == h.height;
    } else {
        for (uint32_t y = 0; ok && y < h.height; ++y)
            ok = std::fread(static_cast<unsigned char*>(pixels) + static_cast<size_t>(y) * pitch, 4, h.width, f) ==
                 h.width;
    }
    std::fclose(f);
    return ok && StoredCheck(PixelCheck(pixels, pitch, static_cast<int>(h.width), static_cast<int>(h.height)),
                             h.flags) == h.check;
}

bool FillFromDiskRaster(Texture2D& t, const std::filesystem::path& file, const Digest& svg, int density,
                        const RasterHeader& expected, bool shipped) {
    SDL_Surface* s = t.surface();
    return s && s->format->BytesPerPixel == 4 && static_cast<uint32_t>(t.width()) == expected.width &&
           static_cast<uint32_t>(t.height()) == expected.height &&
           ReadDiskPixels(file, svg, density, expected, s->pixels, static_cast<size_t>(s->pitch), shipped);
}

// A picture whose kept file holds exactly this SVG at this density: its size now, its pixels read
// when something first looks at them (most pictures a start loads are not on its first frame).
// Should the file turn out damaged then, the kept SVG text is rasterised again (and kept in
// `rewrite`, when given). Null when the file's header does not match. `shipped`: a file the build
// drew, packed.
std::shared_ptr<Texture2D> ReadDiskRaster(const std::filesystem::path& file, const Digest& svg, int density,
                                          float scale, std::shared_ptr<const std::string> svgText,
                                          const std::string& name, bool shipped, const std::filesystem::path& rewrite) {
    RasterHeader h;
    if (!ReadRasterHeader(file, svg, density, h, shipped)) return nullptr;
    Texture2D::ReadAhead readAhead;
    // Smaller pictures are read quicker than they are handed to another thread.
    if (uint64_t{h.width} * h.height * 4 >= kReadAheadBytes)
        readAhead = [file, svg, density, h, shipped](void* pixels, size_t pitch) {
            return ReadDiskPixels(file, svg, density, h, pixels, pitch, shipped);
        };
    auto fill = [file, svg, density, scale, h, shipped, rewrite, svgText = std::move(svgText)](Texture2D& tex) {
        if (FillFromDiskRaster(tex, file, svg, density, h, shipped)) {
            ++(shipped ? g_shippedHits : g_diskHits);
            return;
        }
        Log::Warning("The picture cache " + file.string() + " changed or is damaged; drawing " + tex.name + " again");
        SDL_Surface* dst = tex.surface();
        SDL_memset(dst->pixels, 0, static_cast<size_t>(dst->pitch) * dst->h);
        auto fresh = ImageLoader::RasterizeSvg(*svgText, scale, tex.name);
        if (!fresh) return;  // RasterizeSvg said why; the picture stays transparent
        const SDL_Surface* src = fresh->surface();
        const int w = std::min(tex.width(), fresh->width()), rows = std::min(tex.height(), fresh->height());
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<unsigned char*>(dst->pixels) + static_cast<size_t>(y) * dst->pitch,
                        static_cast<const unsigned char*>(src->pixels) + static_cast<size_t>(y) * src->pitch,
                        static_cast<size_t>(w) * 4);
        if (!rewrite.empty() && fresh->width() == tex.width() && fresh->height() == tex.height())
            WriteDiskRaster(rewrite, svg, density, *fresh);
    };
    auto t = Texture2D::CreateDeferred(static_cast<int>(h.width), static_cast<int>(h.height), std::move(fill),
                                       (h.flags & kRasterOpaque) != 0, std::move(readAhead));
    t->name = name;
    return t;
}

bool WriteDiskRaster(const std::filesystem::path& file, const Digest& svg, int density, const Texture2D& t) {
    const SDL_Surface* s = t.surface();
    if (!s || s->format->BytesPerPixel != 4) return false;
    std::string out(kRasterMagic, 8);
    out.append(reinterpret_cast<const char*>(svg.data()), svg.size());
    PutU32(out, static_cast<uint32_t>(density));
    PutU32(out, static_cast<uint32_t>(t.width()));
    PutU32(out, static_cast<uint32_t>(t.height()));
    const uint32_t flags = t.isOpaque() ? kRasterOpaque : 0;
    PutU32(out, StoredCheck(PixelCheck(t), flags));
    PutU32(out, flags);
    out.reserve(out.size() + static_cast<size_t>(t.width()) * t.height() * 4);
    for (int y = 0; y < t.height(); ++y)
        out.append(static_cast<const char*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                   static_cast<size_t>(t.width()) * 4);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // A cache: no sync; a file torn by a crash fails its checks and is drawn again.
    if (!WriteFileAtomically(file, out, false)) {
        Log::Warning("The picture cache " + file.string() + " cannot be written: " + std::strerror(errno));
        return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
constexpr bool kDrawsSvg = false;
#else
constexpr bool kDrawsSvg = true;
// librsvg and cairo (with pango, the XML parser, ICU and the rest they bring) are opened when a
// picture first has to be rasterised: a start whose pictures all come from the cache never loads them.
constexpr const char* kRasterizerLibrary = "librsvg-2.so.2";

struct SvgApi {
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) sizeInPixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&cairo_image_surface_create) surfaceCreate = nullptr;
    decltype(&cairo_image_surface_get_data) surfaceData = nullptr;
    decltype(&cairo_image_surface_get_stride) surfaceStride = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
};

// The rasteriser's functions; null when its library cannot be loaded (said once per library).
const SvgApi* Rasterizer() {
    std::string error;
    return SharedLibrary::LoadApi<SvgApi>(
        kRasterizerLibrary,
        [](void* lib, SvgApi& a, std::string& why) {
            return SharedLibrary::Bind(lib, "rsvg_handle_new_from_data", a.newFromData, why) &&
                   SharedLibrary::Bind(lib, "rsvg_handle_get_intrinsic_size_in_pixels", a.sizeInPixels, why) &&
                   SharedLibrary::Bind(lib, "rsvg_handle_get_intrinsic_dimensions", a.dimensions, why) &&
                   SharedLibrary::Bind(lib, "rsvg_handle_render_document", a.renderDocument, why) &&
                   SharedLibrary::Bind(lib, "g_error_free", a.errorFree, why) &&
                   SharedLibrary::Bind(lib, "g_object_unref", a.objectUnref, why) &&
                   SharedLibrary::Bind(lib, "cairo_image_surface_create", a.surfaceCreate, why) &&
                   SharedLibrary::Bind(lib, "cairo_image_surface_get_data", a.surfaceData, why) &&
                   SharedLibrary::Bind(lib, "cairo_image_surface_get_stride", a.surfaceStride, why) &&
                   SharedLibrary::Bind(lib, "cairo_surface_flush", a.surfaceFlush, why) &&
                   SharedLibrary::Bind(lib, "cairo_surface_destroy", a.surfaceDestroy, why) &&
                   SharedLibrary::Bind(lib, "cairo_create", a.create, why) &&
                   SharedLibrary::Bind(lib, "cairo_destroy", a.destroy, why);
        },
        [](const std::string& why) {
            Log::Error("SVG pictures cannot be drawn: " + why +
                       " (install librsvg, Debian's librsvg2-2; pictures already in the picture cache still show)");
        },
        error);
}
#endif

bool IsSvg(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}

struct SpriteMeta {
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    Vector4 border;
};

std::vector<float> Floats(const std::string& s) {
    std::vector<float> out;
    std::istringstream in(s);
    float f;
    while (in >> f) out.push_back(f);
    return out;
}

// Reads data-* attributes from the SVG root element.
SpriteMeta SvgMeta(const std::string& svg) {
    SpriteMeta m;
    auto start = svg.find("<svg");
    if (start == std::string::npos) return m;
    auto end = svg.find('>', start);
    std::string tag = svg.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // name = "value" or name='value', spaces allowed around the '='.
    auto attr = [&](std::string_view name) -> std::string {
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
            size_t i = at + name.size();
            while (i < tag.size() && space(tag[i])) ++i;
            if (i >= tag.size() || tag[i] != '=') continue;
            ++i;
            while (i < tag.size() && space(tag[i])) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            const char quote = tag[i];
            const size_t close = tag.find_first_of("\"'", i + 1);
            if (close == std::string::npos || tag[close] != quote) continue;
            return tag.substr(i + 1, close - i - 1);
        }
        return std::string();
    };
    if (auto v = Floats(attr("data-pivot")); v.size() == 2) m.pivot = {v[0], v[1]};
    if (auto v = Floats(attr("data-pixels-per-unit")); v.size() == 1 && v[0] > 0) m.pixelsPerUnit = v[0];
    if (auto v = Floats(attr("data-border")); v.size() == 4) m.border = {v[0], v[1], v[2], v[3]};
    return m;
}

SpriteMeta SideFileMeta(const std::filesystem::path& file) {
    SpriteMeta m;
    auto bytes = ReadFileBytes(std::filesystem::path(file.string() + ".json"));
    if (!bytes) return m;
    try {
        auto j = nlohmann::json::parse(*bytes);
        if (j.contains("pivot") && j["pivot"].is_array() && j["pivot"].size() == 2)
            m.pivot = {j["pivot"][0].get<float>(), j["pivot"][1].get<float>()};
        if (j.contains("pixelsPerUnit") && j["pixelsPerUnit"].is_number() && j["pixelsPerUnit"].get<float>() > 0)
            m.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
        if (j.contains("border") && j["border"].is_array() && j["border"].size() == 4)
            m.border = {j["border"][0].get<float>(), j["border"][1].get<float>(), j["border"][2].get<float>(),
                        j["border"][3].get<float>()};
    } catch (const std::exception& e) {
        Log::Warning("Sprite settings " + file.string() + ".json ignored: " + e.what());
    }
    return m;
}

[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader<Texture2D>({".svg", ".png"}, [](const std::filesystem::path& f, const std::string&) {
        return ImageLoader::LoadTexture(f);
    });
    Resources::RegisterLoader<Sprite>({".svg", ".png"}, [](const std::filesystem::path& f, const std::string&) {
        return ImageLoader::LoadSprite(f);
    });
    return true;
}();

}  // namespace

float ImageLoader::density() { return g_density; }
float ImageLoader::DensityFor(int w, int h) {
    return std::min(static_cast<float>(w) / 750.0f, static_cast<float>(h) / 1334.0f);
}
void ImageLoader::SetDensity(float d) {
    if (!(d > 0) || !std::isfinite(d)) return;
    g_density = std::max(0.25f, static_cast<float>(DensityKey(d)) / 4.0f);
    if (g_allowedDensities.empty()) return;
    const auto at = std::lower_bound(g_allowedDensities.begin(), g_allowedDensities.end(), g_density);
    g_density = at == g_allowedDensities.end() ? g_allowedDensities.back() : *at;
}

void ImageLoader::LimitDensities(std::vector<float> densities) {
    std::vector<float> keyed;
    for (float d : densities)
        if (d > 0 && std::isfinite(d)) keyed.push_back(std::max(0.25f, static_cast<float>(DensityKey(d)) / 4.0f));
    std::sort(keyed.begin(), keyed.end());
    keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
    g_allowedDensities = std::move(keyed);
    SetDensity(g_density);
}

void ImageLoader::SetDiskCacheFolder(const std::filesystem::path& folder) { g_diskCache = folder; }
void ImageLoader::SetShippedRasterFolder(const std::filesystem::path& folder) { g_shipped = folder; }
size_t ImageLoader::shippedRasterHits() { return g_shippedHits; }

int ImageLoader::ExportShippedRasters(const std::filesystem::path& resources, const std::filesystem::path& folder,
                                      const std::vector<float>& densities, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder.string() + ": " + ec.message();
        return -1;
    }
    std::vector<fs::path> svgs;
    for (auto it = fs::recursive_directory_iterator(resources, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && IsSvg(it->path())) svgs.push_back(it->path());
    if (ec) {
        error = "cannot read " + resources.string() + ": " + ec.message();
        return -1;
    }
    std::sort(svgs.begin(), svgs.end());
    std::set<fs::path> written;
    const fs::path keep = g_shipped;
    g_shipped = folder;
    int count = 0;
    for (const fs::path& svg : svgs) {
        auto text = ReadFileBytes(svg);
        if (!text) continue;
        const Digest digest = Sha256(*text);
        for (float d : densities) {
            const int density = DensityKey(d);
            const fs::path out = ShippedRasterFile(digest, density);
            if (!written.insert(out).second) continue;
            auto tex = RasterizeSvg(*text, static_cast<float>(density) / 4.0f, svg.stem().string());
            if (!tex || !tex->surface()) {
                error = svg.string() + " cannot be drawn";
                g_shipped = keep;
                return -1;
            }
            const SDL_Surface* px = tex->surface();
            std::string rows;
            rows.reserve(static_cast<size_t>(tex->width()) * tex->height() * 4);
            for (int y = 0; y < tex->height(); ++y)
                rows.append(static_cast<const char*>(px->pixels) + static_cast<size_t>(y) * px->pitch,
                            static_cast<size_t>(tex->width()) * 4);
#ifdef __EMSCRIPTEN__
            std::string packed;
            error = "pictures are not packed on the page";
            g_shipped = keep;
            return -1;
#else
            std::string packed(ZSTD_compressBound(rows.size()), '\0');
            const size_t length = ZSTD_compress(packed.data(), packed.size(), rows.data(), rows.size(), 19);
            if (ZSTD_isError(length)) {
                error = svg.string() + " cannot be packed: " + ZSTD_getErrorName(length);
                g_shipped = keep;
                return -1;
            }
            packed.resize(length);
#endif
            std::string file(kShippedMagic, 8);
            file.append(reinterpret_cast<const char*>(digest.data()), digest.size());
            PutU32(file, static_cast<uint32_t>(density));
            PutU32(file, static_cast<uint32_t>(tex->width()));
            PutU32(file, static_cast<uint32_t>(tex->height()));
            const uint32_t flags = tex->isOpaque() ? kRasterOpaque : 0;
            PutU32(file, StoredCheck(PixelCheck(*tex), flags));
            PutU32(file, flags);
            PutU32(file, static_cast<uint32_t>(packed.size()));
            file += packed;
            if (!WriteFileAtomically(out, file, false)) {
                error = "cannot write " + out.string() + ": " + std::strerror(errno);
                g_shipped = keep;
                return -1;
            }
            ++count;
        }
    }
    g_shipped = keep;
    // Pictures of SVGs that changed or went are no use to anyone.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".rasterz" && !written.count(entry.path())) fs::remove(entry.path(), ec);
    return count;
}
const std::filesystem::path& ImageLoader::diskCacheFolder() { return g_diskCache; }
// Kept pictures are the only ones read ahead.
size_t ImageLoader::diskCacheHits() { return g_diskHits + Texture2D::readAheadsUsed(); }

std::filesystem::path ImageLoader::DiskCacheFile(const std::filesystem::path& loadedAs) {
    return DiskRasterFile(loadedAs, DensityKey(g_density));
}

bool ImageLoader::StoreInDiskCache(const std::filesystem::path& svgFile, const std::filesystem::path& loadedAs) {
    if (g_diskCache.empty()) return false;
    auto bytes = ReadFileBytes(svgFile);
    if (!bytes) {
        Log::Warning("Image " + svgFile.string() + " cannot be read");
        return false;
    }
    auto tex = RasterizeSvg(*bytes, g_density, svgFile.stem().string());
    const int density = DensityKey(g_density);
    return tex && WriteDiskRaster(DiskRasterFile(loadedAs, density), Sha256(*bytes), density, *tex);
}

bool ImageLoader::DiskCacheHolds(const std::filesystem::path& svgFile, const std::filesystem::path& loadedAs) {
    auto bytes = ReadFileBytes(svgFile);
    if (g_diskCache.empty() || !bytes) return false;
    const Digest digest = Sha256(*bytes);
    const int density = DensityKey(g_density);
    const auto file = DiskRasterFile(loadedAs, density);
    RasterHeader h;
    if (!ReadRasterHeader(file, digest, density, h)) return false;
    std::vector<unsigned char> pixels(static_cast<size_t>(h.width) * h.height * 4);
    return ReadDiskPixels(file, digest, density, h, pixels.data(), static_cast<size_t>(h.width) * 4, false);
}

size_t ImageLoader::cachedRasterCount() {
    size_t n = 0;
    for (auto& [k, w] : RasterCache()) n += w.expired() ? 0 : 1;
    return n;
}

#ifdef __EMSCRIPTEN__
std::shared_ptr<Texture2D> ImageLoader::RasterizeSvg(const std::string&, float, const std::string&) {
    return nullptr;  // the page has no SVG rasteriser; the loader says which picture is missing
}
#else
std::shared_ptr<Texture2D> ImageLoader::RasterizeSvg(const std::string& svg, float scale, const std::string& name) {
    const SvgApi* api = Rasterizer();
    if (!api) return nullptr;
    GError* err = nullptr;
    RsvgHandle* h = api->newFromData(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!h) {
        Log::Warning("SVG " + name + " unreadable: " + (err && err->message ? err->message : "?"));
        if (err) api->errorFree(err);
        return nullptr;
    }
    double w = 0, hgt = 0;
    if (!api->sizeInPixels(h, &w, &hgt)) {
        gboolean hasW, hasH, hasVb;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        api->dimensions(h, &hasW, &lw, &hasH, &lh, &hasVb, &vb);
        if (hasVb) {
            w = vb.width;
            hgt = vb.height;
        }
    }
    const int pw = static_cast<int>(std::ceil(w * scale)), ph = static_cast<int>(std::ceil(hgt * scale));
    if (!(w > 0) || !(hgt > 0) || pw <= 0 || ph <= 0 || pw > kMaxRasterSide || ph > kMaxRasterSide) {
        Log::Warning("SVG " + name + " has no usable size");
        api->objectUnref(h);
        return nullptr;
    }
    cairo_surface_t* cs = api->surfaceCreate(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = api->create(cs);
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    bool ok = api->renderDocument(h, cr, &viewport, &err);
    if (!ok && err) {
        Log::Warning("SVG " + name + " failed to render: " + (err->message ? err->message : "?"));
        api->errorFree(err);
    }
    api->destroy(cr);
    api->surfaceFlush(cs);
    std::shared_ptr<Texture2D> tex;
    if (ok) {
        tex = std::make_shared<Texture2D>(pw, ph);
        const unsigned char* data = api->surfaceData(cs);
        const int stride = api->surfaceStride(cs);
        SDL_Surface* dst = tex->surface();
        for (int y = 0; y < ph; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            uint8_t* out = static_cast<uint8_t*>(dst->pixels) + static_cast<size_t>(y) * dst->pitch;
            for (int x = 0; x < pw; ++x, out += 4) {
                const uint32_t p = row[x];  // premultiplied ARGB in native order
                const uint32_t a = p >> 24;
                if (a == 0) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }
                if (a == 255) {
                    out[0] = static_cast<uint8_t>(p >> 16);
                    out[1] = static_cast<uint8_t>(p >> 8);
                    out[2] = static_cast<uint8_t>(p);
                    out[3] = 255;
                    continue;
                }
                auto un = [a](uint32_t c) { return static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
                out[0] = un((p >> 16) & 0xff);
                out[1] = un((p >> 8) & 0xff);
                out[2] = un(p & 0xff);
                out[3] = static_cast<uint8_t>(a);
            }
        }
        tex->Apply();
        tex->name = name;
    }
    api->surfaceDestroy(cs);
    api->objectUnref(h);
    return tex;
}
#endif

namespace {

// The texture of a picture file; `svgText`, when given, receives an SVG's text as read for it
// (a sprite's pivot and border come from the same text).
std::shared_ptr<Texture2D> LoadTextureFrom(const std::filesystem::path& file,
                                           std::shared_ptr<const std::string>* svgText) {
    const std::string name = file.stem().string();
    const auto key = std::make_pair(file.string(), IsSvg(file) ? DensityKey(g_density) : 0);
    if (auto cached = RasterCache()[key].lock()) return cached;
    auto bytes = ReadFileBytes(file);
    if (!bytes) {
        Log::Warning("Image " + file.string() + " cannot be read");
        return nullptr;
    }
    std::shared_ptr<Texture2D> tex;
    if (!IsSvg(file)) {
        tex = Texture2D::Decode(bytes->data(), bytes->size(), name);
    } else {
        auto text = std::make_shared<const std::string>(std::move(*bytes));
        if (svgText) *svgText = text;
        if (g_diskCache.empty() && g_shipped.empty()) {
            tex = ImageLoader::RasterizeSvg(*text, g_density, name);
        } else {
            // The player's own kept picture first, then the one the build drew, then librsvg.
            const Digest digest = Sha256(*text);
            const int density = DensityKey(g_density);
            const auto cacheFile = g_diskCache.empty() ? std::filesystem::path() : DiskRasterFile(file, density);
            if (!cacheFile.empty())
                tex = ReadDiskRaster(cacheFile, digest, density, g_density, text, name, false, cacheFile);
            if (!tex && !g_shipped.empty())
                tex = ReadDiskRaster(ShippedRasterFile(digest, density), digest, density, g_density, text, name, true,
                                     cacheFile);
            if (!tex && (tex = ImageLoader::RasterizeSvg(*text, g_density, name)) && !cacheFile.empty())
                WriteDiskRaster(cacheFile, digest, density, *tex);
        }
    }
    if (!tex) {
        // On the page an SVG is only ever read from the picture cache.
        const bool uncached = !kDrawsSvg && IsSvg(file);
        Log::Warning("Image " + file.string() + (uncached ? " is not in the page's picture cache" : " is damaged") +
                     "; showing the placeholder");
        return Texture2D::CreatePlaceholder();
    }
    RasterCache()[key] = tex;
    return tex;
}

}  // namespace

std::shared_ptr<Texture2D> ImageLoader::LoadTexture(const std::filesystem::path& file) {
    return LoadTextureFrom(file, nullptr);
}

std::shared_ptr<Sprite> ImageLoader::LoadSprite(const std::filesystem::path& file) {
    std::shared_ptr<const std::string> svgText;
    auto tex = LoadTextureFrom(file, &svgText);
    if (!tex) return nullptr;
    SpriteMeta meta;
    float scale = 1.0f;
    if (IsSvg(file)) {
        if (svgText) {
            meta = SvgMeta(*svgText);
        } else if (auto bytes = ReadFileBytes(file)) {
            meta = SvgMeta(*bytes);  // the texture was already loaded
        }
        scale = g_density;
    } else {
        meta = SideFileMeta(file);
    }
    auto s =
        Sprite::Create(tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, meta.pivot,
                       meta.pixelsPerUnit * scale,
                       {meta.border.x * scale, meta.border.y * scale, meta.border.z * scale, meta.border.w * scale});
    if (s) s->name = file.stem().string();
    return s;
}

}  // namespace engine

// librsvg lays out SVG <text> through pango and fontconfig, which keep process-wide font caches
// they never free, and a window's video driver start leaves D-Bus connection buffers behind; the
// leak checker of sanitizer builds is told to ignore exactly those libraries.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n"
           "leak:libdbus-1.so\n";
}
