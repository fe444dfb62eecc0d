// Row kernels for 1:1 copies onto a 0xAARRGGBB surface. SDL's software renderer pays a blit
// set-up (colour mod, blend mode, clip) for every copy, which costs more than the pixels of a
// glyph; these do the same arithmetic as SDL's own blitters, so the pictures come out the same.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZELVINT_FILL_AVX2 1
#include <immintrin.h>
#endif

#include "engine/render/internal/render_internal.h"

namespace engine::render_internal {
namespace {

// Exact x / 255 for 0 <= x <= 65279, in 16-bit lanes.
#if defined(__SSE2__)
inline __m128i Div255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i x1 = _mm_add_epi16(x, one);
    return _mm_srli_epi16(_mm_add_epi16(x1, _mm_srli_epi16(x1, 8)), 8);
}

// Each pixel's alpha copied over its four lanes.
inline __m128i SpreadAlpha(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF); }
#endif

inline uint32_t Channel(uint32_t p, int sh) { return (p >> sh) & 255u; }

#if defined(ZELVINT_FILL_AVX2)
// BlendFillRow eight pixels a step (the same lanes as the SSE2 loop); returns how many it did.
// x / 255, exact for 0 <= x <= 65279, in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Div255Avx2(__m256i x) {
    const __m256i x1 = _mm256_add_epi16(x, _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(x1, _mm256_srli_epi16(x1, 8)), 8);
}

__attribute__((target("avx2"))) int BlendFillRowAvx2(uint32_t* d, int n, uint32_t p, uint32_t inv) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(p)), zero);
    const __m256i inv16 = _mm256_set1_epi16(static_cast<short>(inv));
    int i = 0;
    // Unpacking and packing both work within each 128-bit half, so the pixels keep their order.
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo = _mm256_add_epi16(p16, Div255Avx2(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), inv16)));
        const __m256i hi = _mm256_add_epi16(p16, Div255Avx2(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), inv16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

bool& SoftFastPaths() {
    static bool on = true;
    return on;
}

bool& SoftAvx2() {
    static bool on = true;
    return on;
}

void CopyRowARGB(uint32_t* out, const SDL_Surface* s, int x, int y, int n) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888) {
        std::memcpy(out, reinterpret_cast<const uint32_t*>(row) + x, static_cast<size_t>(n) * 4);
        return;
    }
    if (s->format->BytesPerPixel == 3) {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 3;
        for (int i = 0; i < n; ++i, p += 3)
            out[i] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        return;
    }
    // RGBA32: bytes R, G, B, A whatever the machine's byte order.
    const uint8_t* p = row + static_cast<ptrdiff_t>(x) * 4;
    int i = 0;
#if defined(__SSE2__) && SDL_BYTEORDER == SDL_LIL_ENDIAN
    const __m128i ag = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), rb = _mm_set1_epi32(0x00FF00FF);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4));
        const __m128i c = _mm_and_si128(v, rb);
        const __m128i swapped = _mm_or_si128(_mm_slli_epi32(c, 16), _mm_srli_epi32(c, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_and_si128(v, ag), swapped));
    }
#endif
    for (; i < n; ++i) {
        const uint8_t* q = p + i * 4;
        out[i] = (uint32_t{q[3]} << 24) | (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
    }
}

const uint32_t* SourceRowARGB(const SDL_Surface* s, int x, int y, int n, std::vector<uint32_t>& scratch) {
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888)
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                 static_cast<ptrdiff_t>(y) * s->pitch) +
               x;
    if (static_cast<int>(scratch.size()) < n) scratch.resize(static_cast<size_t>(n));
    CopyRowARGB(scratch.data(), s, x, y, n);
    return scratch.data();
}

void BlendRowPixelAlpha(uint32_t* dst, const uint32_t* src, int n) {
    // SDL's per-pixel alpha blitter: clear texels leave the pixel, solid ones replace it, the
    // rest take (s * a >> 8) + (d * (255 - a) >> 8), the alpha lane (255 * a >> 8) + ....
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sa = _mm_and_si128(s, amask);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
        if (clear == 0xFFFF) continue;
        const __m128i solid = _mm_cmpeq_epi32(sa, amask);
        if (_mm_movemask_epi8(solid) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i a = SpreadAlpha(s16);
            const __m128i ms = _mm_or_si128(_mm_andnot_si128(_mm_cmpgt_epi16(alphaLane, zero), a), alphaLane);
            const __m128i blended = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, ms), 8),
                                                  _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(ff, a)), 8));
            return blended;
        };
        __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                       half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        const __m128i keep = _mm_cmpeq_epi32(sa, zero);
        out = _mm_or_si128(_mm_and_si128(solid, s), _mm_andnot_si128(solid, out));
        out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        const uint32_t s = src[i], a = s >> 24;
        if (a == 0) continue;
        if (a == 255) {
            dst[i] = s;
            continue;
        }
        const uint32_t d = dst[i];
        uint32_t out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            const uint32_t m = sh == 24 ? 255u : a;
            out |= std::min(255u, ((Channel(s, sh) * m) >> 8) + ((Channel(d, sh) * (255 - a)) >> 8)) << sh;
        }
        dst[i] = out;
    }
}

void BlendRowModulated(uint32_t* dst, const uint32_t* src, int n, Color32 mod) {
    // SDL's blend with colour and alpha modulation, all in exact divisions by 255: the texel is
    // modulated, multiplied by its new alpha (unless solid), then laid over the pixel.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i rgbLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i ff = _mm_set1_epi16(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) continue;  // all clear
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i s1 = Div255(_mm_mullo_epi16(s16, m));
            const __m128i a = SpreadAlpha(s1);
            // x * 255 / 255 is x: solid texels and the alpha lane pass through unchanged.
            const __m128i s2 = Div255(_mm_mullo_epi16(s1, _mm_or_si128(_mm_and_si128(a, rgbLanes), alphaLane)));
            return _mm_add_epi16(s2, Div255(_mm_mullo_epi16(_mm_sub_epi16(ff, a), d16)));
        };
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                             half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    const uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    for (; i < n; ++i) {
        const uint32_t s = src[i];
        uint32_t sa = (Channel(s, 24) * ma) / 255;
        if (sa == 0) continue;  // the pixel stays as it is
        uint32_t sr = (Channel(s, 16) * mr) / 255, sg = (Channel(s, 8) * mg) / 255, sb = (Channel(s, 0) * mb) / 255;
        if (sa < 255) {
            sr = sr * sa / 255;
            sg = sg * sa / 255;
            sb = sb * sa / 255;
        }
        const uint32_t d = dst[i], ia = 255 - sa;
        dst[i] = ((sa + ia * Channel(d, 24) / 255) << 24) | ((sr + ia * Channel(d, 16) / 255) << 16) |
                 ((sg + ia * Channel(d, 8) / 255) << 8) | (sb + ia * Channel(d, 0) / 255);
    }
}

void FillRow(uint32_t* dst, int n, uint32_t color) { std::fill_n(dst, n, color); }

void BlendFillRow(uint32_t* dst, int n, Color32 c) {
    // SDL's blended fill: the colour premultiplied once, then d * (255 - a) / 255 added per channel,
    // alpha included, every division exact.
    const uint32_t a = c.a, inv = 255 - a;
    const uint32_t p = (a << 24) | ((c.r * a / 255) << 16) | ((c.g * a / 255) << 8) | (c.b * a / 255);
    int i = 0;
#if defined(ZELVINT_FILL_AVX2)
    if (HasAvx2()) i = BlendFillRowAvx2(dst, n, p, inv);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i p16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(p)), zero);
    const __m128i inv16 = _mm_set1_epi16(static_cast<short>(inv));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = _mm_add_epi16(p16, Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), inv16)));
        const __m128i hi = _mm_add_epi16(p16, Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), inv16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t d = dst[i];
        dst[i] = (((p >> 24) + Channel(d, 24) * inv / 255) << 24) |
                 ((Channel(p, 16) + Channel(d, 16) * inv / 255) << 16) |
                 ((Channel(p, 8) + Channel(d, 8) * inv / 255) << 8) | (Channel(p, 0) + Channel(d, 0) * inv / 255);
    }
}

}  // namespace engine::render_internal
