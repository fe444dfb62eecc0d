#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/io/log.h"
#include "engine/io/shared_library.h"
#include "engine/render/internal/render_internal.h"

namespace engine {
namespace {

Uint32 SdlFormat(TextureFormat f) { return f == TextureFormat::RGB24 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32; }

// SDL2_image (and the TIFF, WebP and JPEG readers it brings) is opened when a PNG is first read
// or written: the art is SVG, so most runs only need it for a screenshot.
[[maybe_unused]] constexpr const char* kPngLibrary = "libSDL2_image-2.0.so.0";

struct PngApi {
    decltype(&IMG_LoadTyped_RW) load = nullptr;
    decltype(&IMG_SavePNG_RW) save = nullptr;
};

// The codec's functions; null when its library cannot be loaded (said once per library).
#ifdef __EMSCRIPTEN__
// The page links SDL2_image itself: it has no shared libraries to open.
const PngApi* Png() {
    static const PngApi linked{IMG_LoadTyped_RW, IMG_SavePNG_RW};
    return &linked;
}
#else
const PngApi* Png() {
    std::string error;
    return SharedLibrary::LoadApi<PngApi>(
        kPngLibrary,
        [](void* lib, PngApi& a, std::string& why) {
            return SharedLibrary::Bind(lib, "IMG_LoadTyped_RW", a.load, why) &&
                   SharedLibrary::Bind(lib, "IMG_SavePNG_RW", a.save, why);
        },
        [](const std::string& why) {
            Log::Error("PNG pictures cannot be read or written: " + why +
                       " (install SDL2_image, Debian's libsdl2-image-2.0-0)");
        },
        error);
}
#endif

}  // namespace

// A picture's pixels being read ahead by a reader thread. The texture keeps its pixel memory
// until it has taken the read-ahead back, so the reader never writes freed memory.
struct PixelReadAhead {
    enum class State { Queued, Running, Done, Taken };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Queued;
    bool filled = false;
    Texture2D::ReadAhead read;
    // The rows: `bytes` the reader allocates (`owned`) and the texture adopts.
    size_t pitch = 0;
    size_t bytes = 0;
    void* owned = nullptr;
    size_t ownedMapping = 0;  // non-zero: `owned` is a mapping of this size
    ~PixelReadAhead();
};

namespace {

std::atomic<size_t> g_readAheadsUsed{0};
constexpr size_t kMappedPixelBytes = 256 * 1024;

// Zeroed pixel memory. A big picture gets fresh pages of its own: the allocator would hand back
// memory freed by an earlier one and clear it first. `mapping` receives the mapping's size (0 for
// a calloc).
void* AllocatePixels(size_t bytes, size_t& mapping) {
    mapping = 0;
    if (bytes >= kMappedPixelBytes) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            mapping = bytes;
            return p;
        }
    }
    return std::calloc(bytes, 1);
}

void FreePixels(void* p, size_t mapping) {
    if (mapping)
        munmap(p, mapping);
    else
        std::free(p);
}

// Two threads read pictures ahead while the main thread builds the scene: a start reads the
// pictures of its first frame (a couple of megabytes of faulted-in memory apiece) on them.
class PixelReaders {
public:
    static PixelReaders& Get() {
        static PixelReaders readers;
        return readers;
    }
    // False when no reader thread could be started; the picture is then read on first use.
    bool Queue(std::shared_ptr<PixelReadAhead> job) {
#ifdef __EMSCRIPTEN__
        return false;  // the page has no threads: every picture is read when first drawn
#endif
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        if (threads_.empty()) {
            try {
                for (int i = 0; i < Texture2D::kReaderThreads; ++i) threads_.emplace_back([this] { Run(); });
            } catch (const std::system_error& e) {
                if (threads_.empty()) {
                    if (!warned_) Log::Warning(std::string("Pictures are read when first drawn: ") + e.what());
                    warned_ = true;
                    return false;
                }
            }
        }
        queue_.push_back(std::move(job));
        wake_.notify_one();
        return true;
    }
    ~PixelReaders() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;  // what is still queued is read on first use
            std::shared_ptr<PixelReadAhead> job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            {
                std::unique_lock j(job->mutex);
                if (job->state == PixelReadAhead::State::Queued) {
                    job->state = PixelReadAhead::State::Running;
                    j.unlock();
                    job->owned = AllocatePixels(job->bytes, job->ownedMapping);
                    const bool filled = job->owned && job->read(job->owned, job->pitch);
                    if (!filled && job->owned) {
                        FreePixels(job->owned, job->ownedMapping);
                        job->owned = nullptr;
                    }
                    j.lock();
                    job->filled = filled;
                    job->state = PixelReadAhead::State::Done;
                    job->done.notify_all();
                }
            }
            job.reset();
            lock.lock();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<PixelReadAhead>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool warned_ = false;
};

}  // namespace

PixelReadAhead::~PixelReadAhead() {
    if (owned) FreePixels(owned, ownedMapping);
}

namespace {
uint64_t NextSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format) : serial_(NextSerial()) {
    Reset(width, height, format);
}

Texture2D::Texture2D(Unallocated, int width, int height) : serial_(NextSerial()) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    format_ = TextureFormat::RGBA32;
}

std::shared_ptr<Texture2D> Texture2D::CreateDeferred(int width, int height, std::function<void(Texture2D&)> fill,
                                                     std::optional<bool> opaque, ReadAhead readAhead) {
    auto t = std::make_shared<Texture2D>(Unallocated{}, width, height);
    if (!fill) {
        t->AllocateSurface();
        return t;
    }
    t->pendingFill_ = std::move(fill);
    t->pendingOpaque_ = opaque;
    if (readAhead) {
        auto job = std::make_shared<PixelReadAhead>();
        job->read = std::move(readAhead);
        job->pitch = static_cast<size_t>(t->width_) * 4;
        job->bytes = job->pitch * static_cast<size_t>(t->height_);
        if (PixelReaders::Get().Queue(job)) t->readAhead_ = std::move(job);
    }
    return t;
}

Texture2D::~Texture2D() { Release(); }

void Texture2D::Release() {
    ClaimReadAhead();
    render_internal::ReleaseUpload(upload_);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    FreePixels(pixels_, mappedBytes_);
    pixels_ = nullptr;
    mappedBytes_ = 0;
    pendingFill_ = nullptr;
    pendingOpaque_.reset();
}

void Texture2D::Reset(int width, int height, TextureFormat format) {
    Release();
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    format_ = format;
    AllocateSurface();
}

void Texture2D::AllocateSurface(void* adopt, size_t adoptMapping) {
    // SDL's own surfaces clear their pixels with a memset, touching every page of a picture that
    // is about to be overwritten anyway; calloc'd rows are zero without being written.
    const int bpp = format_ == TextureFormat::RGB24 ? 3 : 4;
    const size_t pitch = (static_cast<size_t>(width_) * bpp + 3) & ~size_t{3};
    const size_t bytes = pitch * static_cast<size_t>(height_);
    if (adopt) {
        pixels_ = adopt;
        mappedBytes_ = adoptMapping;
    } else {
        pixels_ = AllocatePixels(bytes, mappedBytes_);
    }
    if (pixels_)
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_, width_, height_, bpp * 8, static_cast<int>(pitch),
                                                      SdlFormat(format_));
    if (!surface_) {
        Log::Error(std::string("Texture2D: cannot allocate ") + std::to_string(width_) + "x" + std::to_string(height_));
        FreePixels(pixels_, mappedBytes_);
        pixels_ = nullptr;
        mappedBytes_ = 0;
        width_ = height_ = 1;
        format_ = TextureFormat::RGBA32;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) SDL_memset(surface_->pixels, 0, static_cast<size_t>(surface_->pitch) * surface_->h);
    }
    ++version_;
    MarkAllDirty();
}

void Texture2D::DeferPixels(std::function<void(Texture2D&)> fill, std::optional<bool> opaque) {
    // A read-ahead of the pixels being replaced must finish before anything else writes them.
    ClaimReadAhead();
    pendingFill_ = std::move(fill);
    pendingOpaque_ = pendingFill_ ? opaque : std::nullopt;
}

size_t Texture2D::readAheadsUsed() { return g_readAheadsUsed.load(std::memory_order_relaxed); }

std::shared_ptr<PixelReadAhead> Texture2D::ClaimReadAhead() const {
    if (!readAhead_) return nullptr;
    std::shared_ptr<PixelReadAhead> job = std::move(readAhead_);
    readAhead_.reset();
    std::unique_lock lock(job->mutex);
    if (job->state == PixelReadAhead::State::Queued) {
        job->state = PixelReadAhead::State::Taken;
        return nullptr;
    }
    job->done.wait(lock, [&] { return job->state == PixelReadAhead::State::Done; });
    return job->filled ? job : nullptr;
}

void Texture2D::FillPending() const {
    auto fill = std::move(pendingFill_);
    pendingFill_ = nullptr;
    auto& self = const_cast<Texture2D&>(*this);
    self.pendingOpaque_.reset();
    // Only CreateDeferred queues a read-ahead, and its rows are made here: the reader's when it
    // filled them, otherwise fresh ones for the fill.
    if (std::shared_ptr<PixelReadAhead> read = ClaimReadAhead()) {
        self.AllocateSurface(std::exchange(read->owned, nullptr), read->ownedMapping);
        g_readAheadsUsed.fetch_add(1, std::memory_order_relaxed);
    } else {
        if (!surface_) self.AllocateSurface();
        fill(self);
    }
    ++self.version_;
    self.MarkAllDirty();
}

std::shared_ptr<Texture2D> Texture2D::FromSurface(const SDL_Surface* src, TextureFormat format) {
    if (!src) return nullptr;
    auto t = std::make_shared<Texture2D>(src->w, src->h, format);
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(src), SdlFormat(format), 0);
    if (!conv) return nullptr;
    for (int y = 0; y < conv->h; ++y)
        std::memcpy(static_cast<uint8_t*>(t->surface_->pixels) + y * t->surface_->pitch,
                    static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch,
                    static_cast<size_t>(conv->w) * conv->format->BytesPerPixel);
    SDL_FreeSurface(conv);
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Decode(const void* bytes, size_t size, const std::string& name) {
    if (!bytes || size == 0 || size > 0x7fffffff) return nullptr;
    const auto* b = static_cast<const uint8_t*>(bytes);
    // Only PNG: the art is SVG and PNG, and the other readers behind IMG_Load (XCF, TGA, PCX…)
    // believe whatever size a damaged file states and allocate it before we could look.
    if (size < 24 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0) {
        Log::Warning("Image " + name + " is not a PNG picture");
        return nullptr;
    }
    {
        // A PNG states its size up front: refuse pictures no screen needs before decoding them.
        const uint32_t w = (uint32_t{b[16]} << 24) | (uint32_t{b[17]} << 16) | (uint32_t{b[18]} << 8) | b[19];
        const uint32_t h = (uint32_t{b[20]} << 24) | (uint32_t{b[21]} << 16) | (uint32_t{b[22]} << 8) | b[23];
        if (w == 0 || h == 0 || w > 8192 || h > 8192) {
            Log::Warning("Image " + name + " is " + std::to_string(w) + "x" + std::to_string(h) + " pixels: too large");
            return nullptr;
        }
    }
    const PngApi* png = Png();
    if (!png) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!rw) return nullptr;
    SDL_Surface* s = png->load(rw, 1, "PNG");
    if (!s) return nullptr;
    // Images without alpha stay RGB, so a round trip keeps their encoding.
    bool hasAlpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->palette != nullptr;
    auto t = FromSurface(s, hasAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    SDL_FreeSurface(s);
    if (t) t->name = name;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::CreatePlaceholder() {
    auto t = std::make_shared<Texture2D>(8, 8, TextureFormat::RGB24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            t->SetPixel(x, y, ((x / 2 + y / 2) % 2 == 0) ? Color32{255, 0, 255, 255} : Color32{0, 0, 0, 255});
    t->name = "placeholder";
    t->filterMode = FilterMode::Point;
    return t;
}

const std::vector<uint8_t>& Texture2D::PlaceholderPNG() {
    // Encoded by the same encoder as every texture, so the comparison holds whatever the
    // PNG library's version; tried again while the encoder is missing.
    static std::mutex mutex;
    static std::vector<uint8_t> bytes;
    std::lock_guard<std::mutex> lock(mutex);
    if (bytes.empty()) bytes = CreatePlaceholder()->EncodeToPNG();
    return bytes;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (pendingFill_) FillPending();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p =
        static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * surface_->format->BytesPerPixel;
    if (format_ == TextureFormat::RGB24) return {p[0], p[1], p[2], 255};
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (pendingFill_) FillPending();
    uint8_t* p = static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch + x * surface_->format->BytesPerPixel;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    if (format_ == TextureFormat::RGBA32) p[3] = c.a;
    ++version_;
    if (dirty_.x1 <= dirty_.x0) {
        dirty_ = {x, y, x + 1, y + 1};
    } else {
        dirty_.x0 = std::min(dirty_.x0, x);
        dirty_.y0 = std::min(dirty_.y0, y);
        dirty_.x1 = std::max(dirty_.x1, x + 1);
        dirty_.y1 = std::max(dirty_.y1, y + 1);
    }
}

std::vector<Color32> Texture2D::GetPixels32() const {
    std::vector<Color32> out;
    out.reserve(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
    return out;
}

void Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        Log::Warning("Texture2D.SetPixels32: wrong pixel count");
        return;
    }
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixel(x, y, pixels[static_cast<size_t>(y) * width_ + x]);
}

bool Texture2D::LoadImage(const void* bytes, size_t size) {
    auto decoded = Decode(bytes, size, name);
    if (!decoded) decoded = CreatePlaceholder();
    Reset(decoded->width_, decoded->height_, decoded->format_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch,
                    static_cast<const uint8_t*>(decoded->surface_->pixels) + y * decoded->surface_->pitch,
                    static_cast<size_t>(width_) * surface_->format->BytesPerPixel);
    return decoded->name != "placeholder";
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    const PngApi* png = Png();
    if (!png) return out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return out;
    struct Sink {
        std::vector<uint8_t>* buf;
        Sint64 pos = 0;
    } sink{&out};
    rw->hidden.unknown.data1 = &sink;
    rw->size = [](SDL_RWops* c) -> Sint64 { return static_cast<Sink*>(c->hidden.unknown.data1)->buf->size(); };
    rw->seek = [](SDL_RWops* c, Sint64 off, int whence) -> Sint64 {
        auto* s = static_cast<Sink*>(c->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->pos : static_cast<Sint64>(s->buf->size());
        s->pos = std::max<Sint64>(0, base + off);
        return s->pos;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t sz, size_t n) -> size_t {
        auto* s = static_cast<Sink*>(c->hidden.unknown.data1);
        size_t len = sz * n;
        if (s->buf->size() < static_cast<size_t>(s->pos) + len) s->buf->resize(static_cast<size_t>(s->pos) + len);
        std::memcpy(s->buf->data() + s->pos, p, len);
        s->pos += static_cast<Sint64>(len);
        return n;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    if (png->save(surface(), rw, 1) != 0) out.clear();
    return out;
}

bool Texture2D::isOpaque() const {
    if (pendingFill_ && pendingOpaque_) return *pendingOpaque_;
    if (pendingFill_) FillPending();
    if (opaqueVersion_ == version_) return opaque_;
    opaque_ = true;
    if (format_ == TextureFormat::RGBA32) {
        for (int y = 0; y < height_ && opaque_; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
            for (int x = 0; x < width_; ++x)
                if (row[x * 4 + 3] != 255) {
                    opaque_ = false;
                    break;
                }
        }
    }
    opaqueVersion_ = version_;
    return opaque_;
}

const uint32_t* Texture2D::PremultipliedARGB() const {
    if (pendingFill_) FillPending();
    if (premultipliedVersion_ == version_ && !premultiplied_.empty()) return premultiplied_.data();
    const int pw = width_ + 2;
    premultiplied_.assign(static_cast<size_t>(pw) * (height_ + 2), 0u);
    // Straight from the rows (a whole background is half a million texels, built on its first
    // draw); opaque texels keep their colour, as (v * 255 + 127) / 255 is v.
    const int bpp = surface_->format->BytesPerPixel;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + static_cast<ptrdiff_t>(y) * surface_->pitch;
        uint32_t* out = premultiplied_.data() + static_cast<size_t>(y + 1) * pw + 1;
        for (int x = 0; x < width_; ++x, p += bpp) {
            const uint32_t a = format_ == TextureFormat::RGB24 ? 255u : p[3];
            if (a == 255) {
                out[x] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
                continue;
            }
            auto pm = [a](uint8_t v) { return (v * a + 127) / 255; };
            out[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
        // The border repeats the edge texels: a sample at the picture's edge is the edge's
        // colour, as a GPU's clamped sampling gives. A clear border would fade every edge by half
        // a texel, and tiles laid side by side would show the colour under them along each joint.
        out[-1] = out[0];
        out[width_] = out[width_ - 1];
    }
    if (height_ > 0) {
        std::copy_n(premultiplied_.data() + pw, pw, premultiplied_.data());
        std::copy_n(premultiplied_.data() + static_cast<size_t>(height_) * pw, pw,
                    premultiplied_.data() + static_cast<size_t>(height_ + 1) * pw);
    }
    premultipliedVersion_ = version_;
    return premultiplied_.data();
}

namespace render_internal {

bool SavePNG(SDL_Surface* surface, const std::string& path) {
    const PngApi* png = Png();
    if (!png || !surface) return false;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "wb");
    return rw && png->save(surface, rw, 1) == 0;
}

}  // namespace render_internal
}  // namespace engine
