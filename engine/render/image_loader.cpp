#include "engine/render/image_loader.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

constexpr int kMaxRasterSide = 4096;

float g_density = 1.0f;

std::map<std::pair<std::string, int>, std::weak_ptr<Texture2D>>& RasterCache() {
    static std::map<std::pair<std::string, int>, std::weak_ptr<Texture2D>> cache;
    return cache;
}

int DensityKey(float d) { return std::max(1, static_cast<int>(std::lround(d * 4.0f))); }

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
}

size_t ImageLoader::cachedRasterCount() {
    size_t n = 0;
    for (auto& [k, w] : RasterCache()) n += w.expired() ? 0 : 1;
    return n;
}

std::shared_ptr<Texture2D> ImageLoader::RasterizeSvg(const std::string& svg, float scale, const std::string& name) {
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!h) {
        Log::Warning("SVG " + name + " unreadable: " + (err && err->message ? err->message : "?"));
        if (err) g_error_free(err);
        return nullptr;
    }
    double w = 0, hgt = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt)) {
        gboolean hasW, hasH, hasVb;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasVb, &vb);
        if (hasVb) {
            w = vb.width;
            hgt = vb.height;
        }
    }
    const int pw = static_cast<int>(std::ceil(w * scale)), ph = static_cast<int>(std::ceil(hgt * scale));
    if (!(w > 0) || !(hgt > 0) || pw <= 0 || ph <= 0 || pw > kMaxRasterSide || ph > kMaxRasterSide) {
        Log::Warning("SVG " + name + " has no usable size");
        g_object_unref(h);
        return nullptr;
    }
    cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(cs);
    RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
    bool ok = rsvg_handle_render_document(h, cr, &viewport, &err);
    if (!ok && err) {
        Log::Warning("SVG " + name + " failed to render: " + (err->message ? err->message : "?"));
        g_error_free(err);
    }
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    std::shared_ptr<Texture2D> tex;
    if (ok) {
        tex = std::make_shared<Texture2D>(pw, ph);
        const unsigned char* data = cairo_image_surface_get_data(cs);
        const int stride = cairo_image_surface_get_stride(cs);
        for (int y = 0; y < ph; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < pw; ++x) {
                uint32_t p = row[x];  // premultiplied ARGB in native order
                uint8_t a = p >> 24;
                auto un = [a](uint32_t c) -> uint8_t { return a ? static_cast<uint8_t>(std::min(255u, (c * 255 + a / 2) / a)) : 0; };
                tex->SetPixel(x, y, {un((p >> 16) & 0xff), un((p >> 8) & 0xff), un(p & 0xff), a});
            }
        }
        tex->name = name;
    }
    cairo_surface_destroy(cs);
    g_object_unref(h);
    return tex;
}

std::shared_ptr<Texture2D> ImageLoader::LoadTexture(const std::filesystem::path& file) {
    const std::string name = file.stem().string();
    const auto key = std::make_pair(file.string(), IsSvg(file) ? DensityKey(g_density) : 0);
    if (auto cached = RasterCache()[key].lock()) return cached;
    auto bytes = ReadFileBytes(file);
    if (!bytes) {
        Log::Warning("Image " + file.string() + " cannot be read");
        return nullptr;
    }
    std::shared_ptr<Texture2D> tex = IsSvg(file) ? RasterizeSvg(*bytes, g_density, name)
                                                 : Texture2D::Decode(bytes->data(), bytes->size(), name);
    if (!tex) {
        Log::Warning("Image " + file.string() + " is damaged; showing the placeholder");
        return Texture2D::CreatePlaceholder();
    }
    RasterCache()[key] = tex;
    return tex;
}

std::shared_ptr<Sprite> ImageLoader::LoadSprite(const std::filesystem::path& file) {
    auto tex = LoadTexture(file);
    if (!tex) return nullptr;
    SpriteMeta meta;
    float scale = 1.0f;
    if (IsSvg(file)) {
        if (auto bytes = ReadFileBytes(file)) meta = SvgMeta(*bytes);
        scale = g_density;
    } else {
        meta = SideFileMeta(file);
    }
    auto s = Sprite::Create(tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, meta.pivot,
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
