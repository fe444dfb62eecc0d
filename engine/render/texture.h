// Textures: pixels kept on the CPU side, uploaded to whichever renderer draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct SDL_Surface;
struct SDL_Texture;

namespace engine {

enum class TextureFormat { RGBA32 = 0, RGB24 = 1 };
enum class FilterMode { Point = 0, Bilinear = 1 };
enum class TextureWrapMode { Clamp = 0, Repeat = 1 };

class Texture2D {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Takes a copy of the surface's pixels (any format). Null when the surface is null.
    static std::shared_ptr<Texture2D> FromSurface(const SDL_Surface* surface,
                                                  TextureFormat format = TextureFormat::RGBA32);
    // Decodes PNG (or any format SDL2_image reads); null on failure.
    static std::shared_ptr<Texture2D> Decode(const void* bytes, size_t size, const std::string& name = {});
    // A fresh copy of the image a failed load yields: 8 x 8 RGB, magenta and black checks.
    static std::shared_ptr<Texture2D> CreatePlaceholder();
    // The PNG encoding of the placeholder, as EncodeToPNG gives it; isBogus compares against it.
    static const std::vector<uint8_t>& PlaceholderPNG();

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    Color32 GetPixel(int x, int y) const;  // clamped to the edge
    void SetPixel(int x, int y, Color32 c);
    std::vector<Color32> GetPixels32() const;  // row 0 at the top
    void SetPixels32(const std::vector<Color32>& pixels);
    // Marks changed pixels for upload; drawing uploads lazily.
    void Apply() {
        ++version_;
        MarkAllDirty();
    }
    // Replaces the pixels with a decoded image; on failure the texture becomes the placeholder
    // and false is returned.
    bool LoadImage(const void* bytes, size_t size);

    // PNG bytes of the pixels (RGB for RGB24, RGBA otherwise); empty on failure.
    std::vector<uint8_t> EncodeToPNG() const;

    // Pixels filled on first use: `fill` writes the surface's rows (it may call surface()) and runs
    // once, before anything reads or writes a pixel, so a picture nobody draws costs no reading.
    // Replaces an earlier pending fill; LoadImage drops it. `opaque`, when known, answers
    // isOpaque() until then (a picture under a full-screen cover is still asked how to blend).
    void DeferPixels(std::function<void(Texture2D&)> fill, std::optional<bool> opaque = std::nullopt);
    // Pixels a reader thread may read ahead of their first use: `readAhead` writes only the rows
    // at `pixels` (`pitch` bytes apart, the texture's size, RGBA32) and says whether it could.
    // It is queued at once; first use waits for it while it runs and then needs no `fill`, unless
    // it failed. One still queued at first use is not run: `fill` is.
    using ReadAhead = std::function<bool(void* pixels, size_t pitch)>;
    static constexpr int kReaderThreads = 2;
    // A texture whose pixels are allocated only when first used, and then filled by `fill` (or
    // by the read-ahead, which allocates them itself on its thread), so a picture nobody draws
    // costs no memory either. RGBA32.
    static std::shared_ptr<Texture2D> CreateDeferred(int width, int height, std::function<void(Texture2D&)> fill,
                                                     std::optional<bool> opaque, ReadAhead readAhead = {});
    struct Unallocated {};
    Texture2D(Unallocated, int width, int height);  // CreateDeferred's
    // Pictures whose first use found their pixels read ahead, since the process started.
    static size_t readAheadsUsed();
    bool pixelsDeferred() const { return static_cast<bool>(pendingFill_); }

    // Internal: the CPU pixels (RGBA32 or RGB24) and the upload bookkeeping for the renderer.
    SDL_Surface* surface() const {
        if (pendingFill_) FillPending();
        return surface_;
    }
    uint64_t version() const { return version_; }
    // Unique for the process's whole life, unlike the address, which a later texture may reuse:
    // what caches derived pictures keys on, with version().
    uint64_t serial() const { return serial_; }
    struct Upload {
        SDL_Texture* texture = nullptr;
        uint64_t rendererId = 0;
        uint64_t version = 0;
        FilterMode filter = FilterMode::Bilinear;
    };
    Upload& upload() const { return upload_; }
    // The pixels changed since the last upload (x0, y0 inclusive, x1, y1 exclusive); empty
    // when x1 <= x0. Lets a renderer update only what a new glyph touched.
    struct DirtyRect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    DirtyRect& dirty() const { return dirty_; }
    // True when every pixel is fully opaque (cached per version); such pictures are copied, not blended.
    bool isOpaque() const;
    // Premultiplied 0xAARRGGBB texels with a one-texel border that repeats the edge texels
    // ((width + 2) x (height + 2), row pitch width + 2), rebuilt after changes; the headless
    // filler samples them.
    const uint32_t* PremultipliedARGB() const;

private:
    void Reset(int width, int height, TextureFormat format);
    void Release();
    void MarkAllDirty() { dirty_ = {0, 0, width_, height_}; }
    void FillPending() const;
    // Takes the read-ahead back: waits while it runs; the job when it filled the pixels.
    std::shared_ptr<struct PixelReadAhead> ClaimReadAhead() const;
    // Makes the surface over new zeroed rows, or over `adopt` (of `adoptMapping` mapped bytes,
    // or a calloc when 0).
    void AllocateSurface(void* adopt = nullptr, size_t adoptMapping = 0);

    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    SDL_Surface* surface_ = nullptr;
    // The surface's rows, ours: allocated zeroed by the system, so pages nobody writes (most of a
    // new glyph atlas) are never touched.
    void* pixels_ = nullptr;
    size_t mappedBytes_ = 0;  // non-zero: pixels_ is a mapping of this many bytes, not a calloc
    mutable std::function<void(Texture2D&)> pendingFill_;
    std::optional<bool> pendingOpaque_;
    mutable std::shared_ptr<struct PixelReadAhead> readAhead_;
    uint64_t version_ = 1;
    const uint64_t serial_;
    mutable Upload upload_;
    mutable DirtyRect dirty_;
    mutable uint64_t opaqueVersion_ = 0;
    mutable bool opaque_ = false;
    mutable std::vector<uint32_t> premultiplied_;
    mutable uint64_t premultipliedVersion_ = 0;
};

}  // namespace engine
