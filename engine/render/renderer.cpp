#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "engine/io/log.h"
#include "engine/render/internal/render_internal.h"

namespace engine {
namespace {

// Ids are not reused: each new renderer and each replaced target takes the next one, so an old
// upload cannot match a later renderer.
uint64_t g_nextId = 1;
// Never destroyed: renderers and textures held by other statics are released at exit, after
// function-local statics here would already be gone.
std::set<uint64_t>& LiveIds() {
    static auto* ids = new std::set<uint64_t>();
    return *ids;
}
// Not owned. The renderer initialised last becomes current until SetCurrent or a destructor
// changes it.
Renderer* g_current = nullptr;
std::vector<Renderer*>& LiveRenderers() {
    static auto* v = new std::vector<Renderer*>();
    return *v;
}

uint32_t* RowOf(SDL_Surface* s, int y) {
    // The pitch is in bytes and may be larger than width * 4, so rows are stepped in bytes. Only
    // for surfaces with four bytes per pixel.
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
}

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply: return SDL_BLENDMODE_MOD;
        case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
        case BlendMode::Alpha: break;
    }
    return SDL_BLENDMODE_BLEND;
}

}  // namespace

namespace render_internal {
void ReleaseUpload(Texture2D::Upload& u) {
    // SDL destroys a renderer's textures together with it, so with a dead owner the pointer is
    // stale and only the record is reset.
    if (u.texture && LiveIds().count(u.rendererId)) SDL_DestroyTexture(u.texture);
    u = {};
}
}  // namespace render_internal

std::unique_ptr<Renderer> Renderer::CreateForWindow(SDL_Window* window, bool vsync) {
    if (!window) return nullptr;
    std::unique_ptr<Renderer> r(new Renderer());
    r->window_ = window;
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    // With -1 SDL takes the first driver that supports the flags. Failure returns null, which
    // leaves the caller free to choose another kind of renderer.
    r->renderer_ = SDL_CreateRenderer(window, -1, flags);
    if (!r->renderer_) {
        Log::Info(std::string("No GPU renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    r->Init();
    return r;
}

// Starts as a headless renderer of the window surface's size; FollowWindowSurface then moves it
// onto the window's own pixels where the format allows.
std::unique_ptr<Renderer> Renderer::CreateForWindowSurface(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) {
        Log::Error(std::string("Cannot draw into the window: ") + SDL_GetError());
        return nullptr;
    }
    auto r = CreateHeadless(s->w, s->h);
    if (!r) return nullptr;
    r->window_ = window;
    if (!r->FollowWindowSurface()) return nullptr;
    return r;
}

namespace {

// Pixels for a headless target, allocated and faulted in on another thread.
struct PreparedPixels {
    // Guards starting the worker and taking its result. The worker itself does not lock: it writes
    // pixels, which others read only after joining it.
    std::mutex mutex;
    std::thread thread;
    int width = 0, height = 0;
    void* pixels = nullptr;
    ~PreparedPixels() {
        // The worker may still be writing pixels, and destroying a joinable std::thread ends the
        // program.
        if (thread.joinable()) thread.join();
        std::free(pixels);
    }
};

PreparedPixels& Prepared() {
    static PreparedPixels p;
    return p;
}

// Widened before multiplying: 30000 by 30000 pixels take 3.6 billion bytes, more than an int
// holds.
size_t TargetBytes(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }

// Zeroed pixels for a target: the prepared ones when they have this size.
void* TakeTargetPixels(int width, int height) {
    PreparedPixels& p = Prepared();
    {
        std::lock_guard lock(p.mutex);
        // Waits for a worker that is still busy. Joining under the lock cannot deadlock, since the
        // worker never takes the mutex.
        if (p.thread.joinable()) p.thread.join();
        void* px = p.pixels;
        // Prepared pixels are handed out once. If the size differs they are freed, and the target
        // gets a fresh allocation.
        p.pixels = nullptr;
        if (px && p.width == width && p.height == height) return px;
        std::free(px);
    }
    return std::calloc(TargetBytes(width, height), 1);
}

// An ARGB8888 target over pixels of our own (SDL's own surfaces clear them with a memset);
// `owned` receives them, to be freed with the surface.
SDL_Surface* NewTarget(int width, int height, void*& owned) {
    width = std::max(1, width);
    height = std::max(1, height);
    owned = TakeTargetPixels(width, height);
    SDL_Surface* s =
        owned ? SDL_CreateRGBSurfaceWithFormatFrom(owned, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888)
              : nullptr;
    if (!s) {
        std::free(owned);
        owned = nullptr;
    }
    return s;
}

}  // namespace

void Renderer::PrepareHeadlessPixels(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    PreparedPixels& p = Prepared();
    std::lock_guard lock(p.mutex);
    // One preparation at a time. A worker that has finished but is not joined still counts as
    // joinable, so pixels is not read here while it could be written.
    if (p.thread.joinable() || p.pixels) return;
    p.width = width;
    p.height = height;
    try {
        // Capturing p by reference works because it is a static whose destructor joins the thread.
        p.thread = std::thread([&p, bytes = TargetBytes(width, height)] {
            // Written once per page, so the first frame does not take the page faults.
            auto* px = static_cast<volatile unsigned char*>(std::calloc(bytes, 1));
            // The writes go through volatile so that the compiler cannot drop them as storing zero
            // over zero.
            if (px)
                for (size_t i = 0; i < bytes; i += 4096) px[i] = 0;
            p.pixels = const_cast<unsigned char*>(px);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the first frame allocates the target as it always did.
    }
}

std::unique_ptr<Renderer> Renderer::CreateHeadless(int width, int height) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->target_ = NewTarget(width, height, r->ownedPixels_);
    if (!r->target_) {
        Log::Error(std::string("Cannot create the headless surface: ") + SDL_GetError());
        return nullptr;
    }
    r->renderer_ = SDL_CreateSoftwareRenderer(r->target_);
    if (!r->renderer_) {
        Log::Error(std::string("Cannot create the software renderer: ") + SDL_GetError());
        // Everything is undone here and set to null, so the destructor of r finds nothing to free
        // a second time.
        SDL_FreeSurface(r->target_);
        r->target_ = nullptr;
        std::free(r->ownedPixels_);
        r->ownedPixels_ = nullptr;
        return nullptr;
    }
    r->Init();
    return r;
}

// Shared last step of the factories. It registers the renderer and makes it current at once.
void Renderer::Init() {
    // Stays null for an accelerated renderer, which is what keeps it off the software paths.
    soft_ = target_;
    id_ = g_nextId++;
    LiveIds().insert(id_);
    LiveRenderers().push_back(this);
    g_current = this;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        backend_ = info.name ? info.name : "";
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || backend_ == "software";
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
    // Taken out first, so that textures released later see a dead owner and leave their SDL
    // texture alone.
    LiveIds().erase(id_);
    auto& live = LiveRenderers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Falls back to the living renderer created last.
    if (g_current == this) g_current = live.empty() ? nullptr : live.back();
    // SDL frees every texture of the renderer with it.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    // The renderer draws into the surface and the surface lies over the pixels, so they are freed
    // in that order.
    if (target_) SDL_FreeSurface(target_);
    std::free(ownedPixels_);
}

Renderer* Renderer::Current() { return g_current; }
void Renderer::SetCurrent(Renderer* r) { g_current = r; }

// A software target answers from its surface; otherwise SDL is asked, and a failed query gives 0.
int Renderer::width() const {
    if (target_) return target_->w;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::height() const {
    if (target_) return target_->h;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

bool Renderer::FollowWindowSurface() {
    if (!presentsToWindowSurface()) return false;
    SDL_Surface* w = SDL_GetWindowSurface(window_);
    if (!w) return false;
    // A window surface of 0x??RRGGBB (X11's, the dummy driver's) is drawn into directly: the
    // renderer sees it as ARGB8888, whose alpha byte the window ignores. Other layouts get a
    // surface of our own that Present converts.
    const bool direct =
        w->format->format == SDL_PIXELFORMAT_RGB888 && w->format->BytesPerPixel == 4 && !SDL_MUSTLOCK(w);
    const bool sameSize = target_->w == w->w && target_->h == w->h;
    if (direct ? sameSize && target_->pixels == w->pixels && target_->pitch == w->pitch
               : sameSize && target_->pixels != w->pixels)
        return true;
    if (direct)
        return ReplaceTarget(
            SDL_CreateRGBSurfaceWithFormatFrom(w->pixels, w->w, w->h, 32, w->pitch, SDL_PIXELFORMAT_ARGB8888));
    void* owned = nullptr;
    SDL_Surface* s = NewTarget(w->w, w->h, owned);
    return ReplaceTarget(s, owned);
}

// The old picture is lost when the size changes, and every texture is uploaded again on its next
// use.
bool Renderer::ResizeHeadless(int width, int height) {
    if (!target_) return false;
    if (width == target_->w && height == target_->h) return true;
    void* owned = nullptr;
    SDL_Surface* s = NewTarget(width, height, owned);
    return ReplaceTarget(s, owned);
}

// Takes over s and owned whether it succeeds or not. The new renderer is made before the old one
// is torn down, so a failure leaves the old target in use.
bool Renderer::ReplaceTarget(SDL_Surface* s, void* owned) {
    if (!s) return false;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        SDL_FreeSurface(s);
        std::free(owned);
        return false;
    }
    // The old renderer takes its textures with it: a new id makes every upload stale.
    LiveIds().erase(id_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(target_);  // a surface over the window's pixels leaves them to SDL
    std::free(ownedPixels_);
    target_ = s;
    ownedPixels_ = owned;
    renderer_ = r;
    id_ = g_nextId++;
    LiveIds().insert(id_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    soft_ = target_;
    // The noted spans belong to the old surface, so a clear still waiting is dropped with it.
    clearPending_ = false;
    return true;
}

void Renderer::BeginFrame(Color clear) {
    stats_ = {};
    soft_ = target_;
    // A clip left on the stack by the last frame does not carry over.
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    Clear(clear);
}

void Renderer::Clear(Color c) {
    // Triangles batched before the clear go out first, so they cannot land on top of it.
    Flush();
    Color32 q = Color32::From(c);
    SDL_SetRenderDrawColor(renderer_, q.r, q.g, q.b, q.a);
    if (soft_ && soft_->format->format == SDL_PIXELFORMAT_ARGB8888 && render_internal::SoftFastPaths()) {
        // Whatever SDL still has queued lands first; the clear (which ignores the clip, as
        // SDL's does) waits for the first draw that is not an opaque copy.
        SDL_RenderFlush(renderer_);
        clearPending_ = true;
        clearPixel_ = (uint32_t{q.a} << 24) | (uint32_t{q.r} << 16) | (uint32_t{q.g} << 8) | q.b;
        // Equal ends mean an empty span: no row is covered yet.
        coveredX0_.assign(static_cast<size_t>(soft_->h), 0);
        coveredX1_.assign(static_cast<size_t>(soft_->h), 0);
        return;
    }
    clearPending_ = false;
    SDL_RenderClear(renderer_);
}

// Paints the waiting clear everywhere except the covered spans. It must run before anything that
// reads or blends with the target.
void Renderer::ResolveClear() {
    if (!clearPending_) return;
    clearPending_ = false;
    if (!soft_ || static_cast<int>(coveredX0_.size()) != soft_->h) return;
    const int w = soft_->w;
    for (int y = 0; y < soft_->h; ++y) {
        uint32_t* row = RowOf(soft_, y);
        // In a row 100 pixels wide with the span [20, 70), pixels 0 to 19 and 70 to 99 are filled.
        const int x0 = coveredX0_[static_cast<size_t>(y)], x1 = coveredX1_[static_cast<size_t>(y)];
        if (x1 <= x0) {
            render_internal::FillRow(row, w, clearPixel_);
            continue;
        }
        render_internal::FillRow(row, x0, clearPixel_);
        render_internal::FillRow(row + x1, w - x1, clearPixel_);
    }
}

void Renderer::CoverRow(int y, int x0, int x1, int keep0, int keep1) {
    uint32_t* row = RowOf(soft_, y);
    int& cx0 = coveredX0_[static_cast<size_t>(y)];
    int& cx1 = coveredX1_[static_cast<size_t>(y)];
    // [a, b) outside the kept part gets the clear colour.
    const auto clear = [&](int a, int b) {
        if (a < std::min(b, keep0)) render_internal::FillRow(row + a, std::min(b, keep0) - a, clearPixel_);
        if (std::max(a, keep1) < b)
            render_internal::FillRow(row + std::max(a, keep1), b - std::max(a, keep1), clearPixel_);
    };
    if (cx1 <= cx0) {
        clear(x0, x1);
        cx0 = x0;
        cx1 = x1;
        return;
    }
    // One covered span per row: the parts of [x0, x1) outside it, and a gap between the two.
    clear(x0, std::min(x1, cx0));
    clear(std::max(x0, cx1), x1);
    if (x1 < cx0) render_internal::FillRow(row + x1, cx0 - x1, clearPixel_);
    if (x0 > cx1) render_internal::FillRow(row + cx1, x0 - cx1, clearPixel_);
    cx0 = std::min(cx0, x0);
    cx1 = std::max(cx1, x1);
}

// Gives a half-open box that can be empty, with x0 >= x1 or y0 >= y1; callers have to test for
// that.
void Renderer::SoftClip(int& x0, int& y0, int& x1, int& y1) const {
    // The rectangle ApplyClip gives SDL, cut to the surface.
    x0 = 0;
    y0 = 0;
    x1 = soft_->w;
    y1 = soft_->h;
    if (clips_.empty()) return;
    const Rect& c = clips_.back();
    // Converting a float beyond the int range is undefined. The limit of 1e8 also leaves room for
    // adding cx and cw.
    const auto toInt = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
    // Must round as ApplyClip does, or the direct writes and SDL would cut at different pixels. An
    // x of 10.6 with width 20.2 gives pixels 10 to 30.
    const int cx = toInt(std::floor(c.x)), cy = toInt(std::floor(c.y));
    const int cw = std::max(0, toInt(std::ceil(c.width))), ch = std::max(0, toInt(std::ceil(c.height)));
    x0 = std::max(x0, cx);
    y0 = std::max(y0, cy);
    x1 = std::min(x1, cx + cw);
    y1 = std::min(y1, cy + ch);
}

bool Renderer::SoftBlit(const Texture2D& texture, const SDL_Rect& src, int dx, int dy, Color32 c, BlendMode blend) {
    const bool white = (c.r & c.g & c.b & c.a) == 255;
    // Our kernels write 0xAARRGGBB and cover SDL's plain copy and its alpha blends; tinted
    // copies, additive blends and other layouts stay with SDL.
    if (!soft_ || soft_->format->format != SDL_PIXELFORMAT_ARGB8888 || !render_internal::SoftFastPaths()) return false;
    if (!(blend == BlendMode::Alpha || (blend == BlendMode::Opaque && white))) return false;
    const SDL_Surface* pixels = texture.surface();
    if (!pixels || (pixels->format->BytesPerPixel != 3 && pixels->format->BytesPerPixel != 4)) return false;
    Flush();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SoftClip(x0, y0, x1, y1);
    x0 = std::max(x0, dx);
    y0 = std::max(y0, dy);
    x1 = std::min(x1, dx + src.w);
    y1 = std::min(y1, dy + src.h);
    stats_.drawCalls++;
    stats_.triangles += 2;
    if (x0 >= x1 || y0 >= y1) return true;
    const int n = x1 - x0, sx = src.x + (x0 - dx);
    const bool cover = blend == BlendMode::Opaque && clearPending_;
    if (!cover) ResolveClear();
    SDL_RenderFlush(renderer_);
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = RowOf(soft_, y) + x0;
        if (blend == BlendMode::Opaque) {
            render_internal::CopyRowARGB(row, pixels, sx, src.y + (y - dy), n);
            if (cover) CoverRow(y, x0, x1, x0, x1);
            continue;
        }
        const uint32_t* texels = render_internal::SourceRowARGB(pixels, sx, src.y + (y - dy), n, rowScratch_);
        if (white)
            render_internal::BlendRowPixelAlpha(row, texels, n);
        else
            render_internal::BlendRowModulated(row, texels, n, c);
    }
    return true;
}

bool Renderer::SoftBlendFill(const SDL_FRect& r, Color32 c) {
    // SDL blends a translucent fill pixel by pixel through its generic path (a dialog's dim costs
    // milliseconds); our row kernel does the same arithmetic.
    if (!soft_ || soft_->format->format != SDL_PIXELFORMAT_ARGB8888 || !render_internal::SoftFastPaths()) return false;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    SDL_Rect view{};
    SDL_RenderGetViewport(renderer_, &view);
    if (scaleX != 1 || scaleY != 1 || view.x != 0 || view.y != 0) return false;
    if (!(std::fabs(r.x) < 1e8f && std::fabs(r.y) < 1e8f && r.w < 1e8f && r.h < 1e8f)) return false;
    Flush();
    // The rectangle as SDL's software fill takes it: each number cut toward zero, at least a pixel.
    const int rx = static_cast<int>(r.x), ry = static_cast<int>(r.y);
    const int rw = std::max(static_cast<int>(r.w), 1), rh = std::max(static_cast<int>(r.h), 1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SoftClip(x0, y0, x1, y1);
    x0 = std::max(x0, rx);
    y0 = std::max(y0, ry);
    x1 = std::min(x1, rx + rw);
    y1 = std::min(y1, ry + rh);
    stats_.drawCalls++;
    stats_.triangles += 2;
    if (x0 >= x1 || y0 >= y1) return true;
    ResolveClear();
    SDL_RenderFlush(renderer_);
    for (int y = y0; y < y1; ++y) render_internal::BlendFillRow(RowOf(soft_, y) + x0, x1 - x0, c);
    return true;
}

// Gives the SDL copy of a texture for this renderer, by the cheapest way that works: as it is, by
// updating the changed box, or by a full upload. Returns null if the upload fails.
SDL_Texture* Renderer::TextureOf(const Texture2D& t) {
    auto& u = t.upload();
    // A copy made under another id is only forgotten here; SDL frees it with the renderer that
    // made it.
    if (u.texture && (u.rendererId != id_ || !LiveIds().count(u.rendererId))) u.texture = nullptr;
    if (u.texture && u.rendererId == id_ && u.version == t.version() && u.filter == t.filterMode) return u.texture;
    if (u.texture && u.rendererId == id_ && u.version != t.version()) {
        // Only part changed (a new glyph in an atlas): send just that part.
        auto& d = t.dirty();
        int tw = 0, th = 0;
        SDL_QueryTexture(u.texture, nullptr, nullptr, &tw, &th);
        // A part is sent only if the size is unchanged and the box covers less than half the
        // texture. In an atlas of 1024 by 1024, a changed box of 64 by 64 has 4096 of 1048576
        // pixels and qualifies.
        const bool partial = d.x1 > d.x0 && tw == t.width() && th == t.height() &&
                             static_cast<long long>(d.x1 - d.x0) * (d.y1 - d.y0) < static_cast<long long>(tw) * th / 2;
        SDL_Surface* part = nullptr;
        if (partial) {
            SDL_Rect area{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0};
            part = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (part) {
                // Without this the blit would blend with the empty part surface and change the
                // texels instead of copying them with their alpha.
                SDL_SetSurfaceBlendMode(t.surface(), SDL_BLENDMODE_NONE);
                const bool copied = SDL_BlitSurface(t.surface(), &area, part, nullptr) == 0 &&
                                    SDL_UpdateTexture(u.texture, &area, part->pixels, part->pitch) == 0;
                SDL_FreeSurface(part);
                if (copied) {
                    u.version = t.version();
                    d = {};
                }
            }
        }
        // Still the old version: the change was too large or the partial update failed, so the
        // copy is made anew below.
        if (u.version != t.version()) {
            SDL_DestroyTexture(u.texture);
            u.texture = nullptr;
        }
    }
    if (!u.texture) {
        // ARGB8888 keeps the software blitters on their fast paths.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(t.surface(), SDL_PIXELFORMAT_ARGB8888, 0);
        if (!conv) return nullptr;
        u.texture = SDL_CreateTextureFromSurface(renderer_, conv);
        SDL_FreeSurface(conv);
        if (!u.texture) {
            Log::Warning(std::string("Texture upload failed: ") + SDL_GetError());
            return nullptr;
        }
        u.rendererId = id_;
        u.version = t.version();
        // A full upload contains every change, so the box is emptied and later changes start a new
        // one.
        t.dirty() = {};
    }
    // A change of filter alone arrives here with the old texture and needs no new upload.
    SDL_SetTextureScaleMode(u.texture, t.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    u.filter = t.filterMode;
    return u.texture;
}

// Must run before vertices are appended, since the whole batch is drawn with one texture and
// blend. The batch keeps a raw pointer, so the texture has to live until the next Flush.
void Renderer::Submit(const Texture2D* texture, BlendMode blend) {
    if (texture != batchTexture_ || blend != batchBlend_) {
        Flush();
        batchTexture_ = texture;
        batchBlend_ = blend;
    }
}

void Renderer::Flush() {
    if (indices_.empty()) {
        xy_.clear();
        colors_.clear();
        uv_.clear();
        return;
    }
    ResolveClear();
    SDL_Texture* tex = batchTexture_ ? TextureOf(*batchTexture_) : nullptr;
    if (tex)
        SDL_SetTextureBlendMode(tex, ToSdl(batchBlend_));
    else
        SDL_SetRenderDrawBlendMode(renderer_, ToSdl(batchBlend_));
    const int n = static_cast<int>(colors_.size());
    static_assert(sizeof(Color32) == sizeof(SDL_Color));
    SDL_RenderGeometryRaw(renderer_, batchTexture_ && tex ? tex : nullptr, xy_.data(), sizeof(float) * 2,
                          reinterpret_cast<const SDL_Color*>(colors_.data()), sizeof(SDL_Color), uv_.data(),
                          sizeof(float) * 2, n, indices_.data(), static_cast<int>(indices_.size()), sizeof(int));
    stats_.drawCalls++;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
    xy_.clear();
    colors_.clear();
    uv_.clear();
    indices_.clear();
}

void Renderer::DrawTriangles(const Texture2D* texture, std::span<const DrawVertex> vertices,
                             std::span<const int> indices, BlendMode blend) {
    if (vertices.empty() || indices.empty()) return;
    Submit(texture, blend);
    const int base = static_cast<int>(colors_.size());
    for (const auto& v : vertices) {
        xy_.push_back(v.position.x);
        xy_.push_back(v.position.y);
        colors_.push_back(v.color);
        uv_.push_back(v.uv.x);
        uv_.push_back(v.uv.y);
    }
    for (int i : indices) {
        if (i < 0 || i >= static_cast<int>(vertices.size())) continue;
        indices_.push_back(base + i);
    }
    // Keep the index count a multiple of three even if bad indices were dropped.
    indices_.resize(indices_.size() - indices_.size() % 3);
}

bool Renderer::BlitQuad(const Texture2D& texture, const Vector2 corners[4], const Vector2 uvs[4], Color32 c,
                        BlendMode blend) {
    if (corners[0].y != corners[1].y || corners[0].x != corners[3].x || corners[2].x != corners[1].x ||
        corners[2].y != corners[3].y)
        return false;
    if (uvs[0].y != uvs[1].y || uvs[0].x != uvs[3].x || uvs[2].x != uvs[1].x || uvs[2].y != uvs[3].y) return false;
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const float dw = corners[1].x - corners[0].x, dh = corners[3].y - corners[0].y;
    const float su = (uvs[1].x - uvs[0].x) * tw, sv = (uvs[3].y - uvs[0].y) * th;
    // Only 1:1 copies (mirrored allowed) keep SDL on its fast blitters.
    if (std::fabs(std::fabs(dw) - std::fabs(su)) > 0.51f || std::fabs(std::fabs(dh) - std::fabs(sv)) > 0.51f)
        return false;
    const float u0 = std::min(uvs[0].x, uvs[1].x) * tw, v0 = std::min(uvs[0].y, uvs[3].y) * th;
    SDL_Rect src{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(v0)),
                 static_cast<int>(std::lround(std::fabs(su))), static_cast<int>(std::lround(std::fabs(sv)))};
    if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0 || src.x + src.w > texture.width() ||
        src.y + src.h > texture.height())
        return false;
    const bool flipX = (su < 0) != (dw < 0), flipY = (sv < 0) != (dh < 0);
    SDL_FRect dst{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[3].y), std::fabs(dw),
                  std::fabs(dh)};
    // The pixels whose centres are inside, as the filler decides, on both sides: a joint at half
    // a pixel goes to the same side whatever its sign, and a quad a fraction narrower than its
    // texels (a camera zoom within half a pixel of 1:1) ends where the next one starts, so tiles
    // neither leave a gap nor overlap (a see-through tile drawn twice there is a dark seam). One
    // texel too few for the pixels is no copy: the filler scales it.
    const float x0 = std::ceil(dst.x - 0.5f), y0 = std::ceil(dst.y - 0.5f);
    const int w = static_cast<int>(std::ceil(dst.x + dst.w - 0.5f) - x0);
    const int h = static_cast<int>(std::ceil(dst.y + dst.h - 0.5f) - y0);
    if (w > src.w || h > src.h || w < src.w - 1 || h < src.h - 1 || w <= 0 || h <= 0) return false;
    if ((flipX && w != src.w) || (flipY && h != src.h)) return false;
    src.w = w;
    src.h = h;
    dst.x = x0;
    dst.y = y0;
    dst.w = static_cast<float>(w);
    dst.h = static_cast<float>(h);
    if (!flipX && !flipY && std::fabs(dst.x) < 1e8f && std::fabs(dst.y) < 1e8f &&
        SoftBlit(texture, src, static_cast<int>(dst.x), static_cast<int>(dst.y), c, blend))
        return true;
    SDL_Texture* tex = TextureOf(texture);
    if (!tex) return false;
    Flush();
    ResolveClear();
    SDL_SetTextureBlendMode(tex, ToSdl(blend));
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (flip)
        SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
    else
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    stats_.drawCalls++;
    stats_.triangles += 2;
    return true;
}

void Renderer::DrawQuad(const Texture2D* texture, const Vector2 corners[4], const Vector2 uvs[4], Color tint,
                        BlendMode blend) {
    Color32 c = Color32::From(tint);
    if (c.a == 0 && blend != BlendMode::Opaque) return;
    // Opaque pictures at full alpha are copied: the same result, without the per-pixel blend.
    if (blend == BlendMode::Alpha && c.a == 255 && (texture ? texture->isOpaque() : true)) blend = BlendMode::Opaque;
    // On the headless surface SDL's software triangles go through a generic per-pixel path.
    // Unscaled upright pictures become plain blits; everything else uses our span filler.
    if (!texture && corners[0].y == corners[1].y && corners[0].x == corners[3].x && corners[2].x == corners[1].x &&
        corners[2].y == corners[3].y) {
        // Upright fills are rectangle fills: a memset-like path instead of two triangles.
        const SDL_FRect r{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[3].y),
                          std::fabs(corners[1].x - corners[0].x), std::fabs(corners[3].y - corners[0].y)};
        if (blend == BlendMode::Alpha && SoftBlendFill(r, c)) return;
        Flush();
        ResolveClear();
        SDL_SetRenderDrawBlendMode(renderer_, ToSdl(blend));
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &r);
        stats_.drawCalls++;
        stats_.triangles += 2;
        return;
    }
    if (soft_ && texture && blend != BlendMode::Multiply) {
        if (BlitQuad(*texture, corners, uvs, c, blend)) return;
        if (RasterQuad(*texture, corners, uvs, c, blend)) return;
    }
    const DrawVertex v[4] = {
        {corners[0], c, uvs[0]}, {corners[1], c, uvs[1]}, {corners[2], c, uvs[2]}, {corners[3], c, uvs[3]}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, idx, blend);
}

void Renderer::FillQuad(const Vector2 corners[4], Color color, BlendMode blend) {
    // Without a texture the uvs have no effect; DrawQuad just needs four of them.
    static const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    DrawQuad(nullptr, corners, uv, color, blend);
}

void Renderer::FillRect(const Rect& r, Color color) {
    const Vector2 c[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    FillQuad(c, color);
}

// Draws the line as one quad with square ends. The width is at least one pixel, and a line shorter
// than 0.0001 is skipped because it has no direction.
void Renderer::DrawLine(Vector2 a, Vector2 b, float width, Color color) {
    Vector2 d = b - a;
    float len = d.magnitude();
    if (len < 1e-4f) return;
    // Dividing by len makes the side vector half the width long: from (0, 0) to (10, 0) with width
    // 4 it is (0, 10) * 0.2 = (0, 2), so the quad spans y from -2 to 2.
    Vector2 n = Vector2{-d.y, d.x} * (std::max(width, 1.0f) * 0.5f / len);
    const Vector2 c[4] = {a + n, b + n, b - n, a - n};
    FillQuad(c, color);
}

void Renderer::DrawPolyline(std::span<const Vector2> pts, float width, Color startColor, Color endColor, bool loop) {
    if (pts.size() < 2) return;
    size_t segs = loop ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < segs; ++i) {
        // Each segment has one flat colour: three segments take t = 0, 0.5 and 1, and a single one
        // takes the start colour.
        float t = segs > 1 ? static_cast<float>(i) / static_cast<float>(segs - 1) : 0.0f;
        DrawLine(pts[i], pts[(i + 1) % pts.size()], width, Color::Lerp(startColor, endColor, t));
        // Round-ish joins: a small square at each inner point hides the gaps between segments.
        if (i + 1 < pts.size() && width > 2.0f) {
            Vector2 p = pts[(i + 1) % pts.size()];
            float h = width * 0.5f;
            FillRect({p.x - h, p.y - h, width, width}, Color::Lerp(startColor, endColor, t));
        }
    }
}

void Renderer::PushClip(const Rect& r) {
    // Batched triangles belong to the clip in force when they were added, so they go out before it
    // changes.
    Flush();
    Rect c = r;
    if (!clips_.empty()) {
        const Rect& p = clips_.back();
        float x0 = std::max(c.x, p.x), y0 = std::max(c.y, p.y);
        float x1 = std::min(c.xMax(), p.xMax()), y1 = std::min(c.yMax(), p.yMax());
        // A nested clip is cut to its parent and can never show more than it. Two that do not meet
        // give a size of zero, not a negative one.
        c = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(c);
    ApplyClip();
}

void Renderer::PopClip() {
    Flush();
    // A pop without a push is ignored; with an empty stack the whole target is open again.
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

// Hands the top of the clip stack to SDL. SoftClip repeats this rounding for the direct writes, so
// the two must change together.
void Renderer::ApplyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& c = clips_.back();
    SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
               std::max(0, static_cast<int>(std::ceil(c.width))), std::max(0, static_cast<int>(std::ceil(c.height)))};
    SDL_RenderSetClipRect(renderer_, &r);
}

namespace {
// Nearest-pixel scaling of one 32-bit surface onto another of the same layout: each target
// column's source column is worked out once, and a target row that shows the same source row as
// the one above it is a copy of that row.
void StretchNearest(SDL_Surface* src, SDL_Surface* dst) {
    static thread_local std::vector<int32_t> columns;
    const uint64_t stepX = (static_cast<uint64_t>(src->w) << 32) / static_cast<uint64_t>(dst->w);
    const uint64_t stepY = (static_cast<uint64_t>(src->h) << 32) / static_cast<uint64_t>(dst->h);
    columns.resize(static_cast<size_t>(dst->w));
    for (int x = 0; x < dst->w; ++x)
        columns[static_cast<size_t>(x)] =
            std::min(static_cast<int32_t>((stepX / 2 + stepX * static_cast<uint64_t>(x)) >> 32), src->w - 1);
    const size_t rowBytes = static_cast<size_t>(dst->w) * 4;
    int previous = -1;
    for (int y = 0; y < dst->h; ++y) {
        const int sy = std::min(static_cast<int>((stepY / 2 + stepY * static_cast<uint64_t>(y)) >> 32), src->h - 1);
        uint32_t* out = RowOf(dst, y);
        if (sy == previous) {
            std::memcpy(out, RowOf(dst, y - 1), rowBytes);
            continue;
        }
        previous = sy;
        render_internal::StretchRow(out, RowOf(src, sy), src->w, columns.data(), dst->w);
    }
}
}  // namespace

bool Renderer::DrawScaledFrame(Renderer& frame) {
    frame.Flush();
    frame.ResolveClear();
    SDL_RenderFlush(frame.renderer_);
    SDL_Surface* src = frame.target_;
    if (!src || &frame == this) return false;
    Flush();
    clearPending_ = false;  // every pixel is covered
    if (target_) {
        SDL_RenderFlush(renderer_);
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        // Nearest pixels: a smooth stretch of a 4K display costs as much as drawing it whole.
        if (src->format->format != target_->format->format || src->format->BytesPerPixel != 4 || SDL_MUSTLOCK(target_))
            return SDL_BlitScaled(src, nullptr, target_, nullptr) == 0;  // converts the layout
        StretchNearest(src, target_);
        return true;
    }
    int tw = 0, th = 0;
    if (scaledFrame_) SDL_QueryTexture(scaledFrame_, nullptr, nullptr, &tw, &th);
    if (!scaledFrame_ || tw != src->w || th != src->h) {
        if (scaledFrame_) SDL_DestroyTexture(scaledFrame_);
        scaledFrame_ = SDL_CreateTexture(renderer_, src->format->format, SDL_TEXTUREACCESS_STREAMING, src->w, src->h);
        if (!scaledFrame_) return false;
        SDL_SetTextureScaleMode(scaledFrame_, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(scaledFrame_, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(scaledFrame_, nullptr, src->pixels, src->pitch);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const bool drawn = SDL_RenderCopy(renderer_, scaledFrame_, nullptr, nullptr) == 0;
    ApplyClip();
    return drawn;
}

void Renderer::Present() {
    Flush();
    ResolveClear();
    if (!target_)
        SDL_RenderPresent(renderer_);
    else if (window_)
        PresentToWindowSurface();
}

void Renderer::PresentToWindowSurface() {
    SDL_RenderFlush(renderer_);
    // A window resized in the middle of the frame has a new surface: that frame is not shown,
    // the next one is drawn at the new size.
    const void* drawn = target_->pixels;
    if (!FollowWindowSurface() || target_->pixels != drawn) return;
    SDL_Surface* w = SDL_GetWindowSurface(window_);
    if (!w) return;
    const SDL_Surface* t = target_;
    if (t->pixels == w->pixels) {
        // Drawn in place.
    } else if (w->format->format == SDL_PIXELFORMAT_ARGB8888 && w->w == t->w && w->h == t->h && !SDL_MUSTLOCK(w)) {
        // Our layout, but the window would show the alpha byte: shown opaque, as a capture is.
        for (int y = 0; y < t->h; ++y) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(t->pixels) +
                                                                    static_cast<ptrdiff_t>(y) * t->pitch);
            uint32_t* dst = RowOf(w, y);
            for (int x = 0; x < t->w; ++x) dst[x] = src[x] | 0xFF000000u;
        }
    } else {
        SDL_SetSurfaceBlendMode(target_, SDL_BLENDMODE_NONE);
        if (SDL_BlitScaled(target_, nullptr, w, nullptr) != 0) return;
    }
    SDL_UpdateWindowSurface(window_);
}

// Returns a new RGBA32 copy of the target that the caller must free, or null on failure.
SDL_Surface* Renderer::ReadPixels() {
    Flush();
    ResolveClear();
    const int w = width(), h = height();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    // The clip is lifted for the read and restored from the stack by ApplyClip below, also when
    // the read fails.
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        Log::Warning(std::string("Reading the frame failed: ") + SDL_GetError());
        SDL_FreeSurface(s);
        s = nullptr;
    }
    ApplyClip();
    return s;
}

Color32 Renderer::ReadPixel(int x, int y) {
    Flush();
    ResolveClear();
    // Stays all zero if the read writes nothing. RGBA32 is defined by byte order in memory, so
    // px[0] is red on any machine.
    uint8_t px[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, px, 4);
    return {px[0], px[1], px[2], px[3]};
}

bool Renderer::SavePNG(const std::string& path) {
    SDL_Surface* s = ReadPixels();
    if (!s) return false;
    // Captures are opaque: the frame is what the player saw.
    for (int y = 0; y < s->h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        // In RGBA32 the fourth byte of a pixel is its alpha.
        for (int x = 0; x < s->w; ++x) row[x * 4 + 3] = 255;
    }
    // Written beside the goal and then renamed, so a failed write leaves no half-finished picture
    // under the final name.
    std::string tmp = path + ".tmp";
    bool ok = render_internal::SavePNG(s, tmp);
    SDL_FreeSurface(s);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(tmp.c_str());
        Log::Warning("Screen capture could not be written to " + path);
    }
    return ok;
}

}  // namespace engine
