// The software target's filler for textured quads that are not plain copies (rotated, scaled):
// bilinear sampling of premultiplied ARGB texels, tint, and alpha or additive blending straight
// into the target surface. Upright quads and one-colour pictures take shortcuts that compute the
// same values with less work.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Machines with AVX2 run the inner loops four pixels at a time; the arithmetic is the same lane
// for lane.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZELVINT_SOFT_AVX2 1
#include <immintrin.h>
#endif

#include "engine/render/internal/render_internal.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t f) {  // f in 0..256
    const uint32_t nf = 256 - f;
    const uint32_t rb = (((a & 0xFF00FFu) * nf + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((a >> 8) & 0xFF00FFu) * nf + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

// Multiplies each channel by m/256 (m in 0..256).
inline uint32_t Scale(uint32_t c, uint32_t m) {
    const uint32_t rb = (((c & 0xFF00FFu) * m) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((c >> 8) & 0xFF00FFu) * m) & 0xFF00FF00u;
    return rb | ag;
}

inline uint32_t Tint(uint32_t c, uint32_t ta, uint32_t tr, uint32_t tg, uint32_t tb) {  // each 0..256
    const uint32_t a = ((c >> 24) * ta) >> 8, r = (((c >> 16) & 255) * tr) >> 8, g = (((c >> 8) & 255) * tg) >> 8,
                   b = ((c & 255) * tb) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t AddSat(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= std::min(255u, ((d >> sh) & 255) + ((s >> sh) & 255)) << sh;
    return out;
}

#if defined(__SSE2__)
// Two premultiplied samples (16-bit lanes) over two target pixels: s + d * (256 - a - a / 128) / 256.
// Solid samples get a zero weight for the pixel and clear ones (all lanes zero) leave it as it
// was, so no pixel needs a branch of its own.
inline __m128i Over(__m128i pp, __m128i dd) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pp, 0xFF), 0xFF);
    const __m128i inv = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(256), a), _mm_srli_epi16(a, 7));
    return _mm_add_epi16(pp, _mm_srli_epi16(_mm_mullo_epi16(dd, inv), 8));
}

// Two pixels' samples from their blended-down texel columns: across by fx, tinted, laid over d.
inline void AcrossTintOver(__m128i left, __m128i right, __m128i fx, bool white, __m128i tint2, uint32_t* d) {
    const __m128i zero = _mm_setzero_si128();
    __m128i pp = _mm_add_epi16(left, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, left), fx), 7));
    if (!white) pp = _mm_srli_epi16(_mm_mullo_epi16(pp, tint2), 8);
    const __m128i dd = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(Over(pp, dd), zero));
}
#endif

#if defined(ZELVINT_SOFT_AVX2)
__attribute__((target("avx2"))) int ConstSpanAvx2(uint32_t* d, int n, uint32_t p, uint32_t inv);
bool HasAvx2();
#endif

// A run of one premultiplied colour laid over the row, as Span would for equal texels.
void ConstSpan(uint32_t* d, int n, uint32_t p) {
    const uint32_t sa = p >> 24;
    if (sa == 0 || n <= 0) return;
    if (sa >= 255) {
        std::fill_n(d, n, p);
        return;
    }
    const uint32_t inv = 256 - (sa + (sa >> 7));
    int i = 0;
#if defined(ZELVINT_SOFT_AVX2)
    if (HasAvx2()) i = ConstSpanAvx2(d, n, p, inv);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i p16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(p)), zero);
    const __m128i inv16 = _mm_set1_epi16(static_cast<short>(inv));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = _mm_add_epi16(p16, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), inv16), 8));
        const __m128i hi = _mm_add_epi16(p16, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), inv16), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) d[i] = p + Scale(d[i], inv);
}

// Narrows [ka, kb) to the k in [0, n) with lo <= a + k * step < hi; false when none is left.
bool LinearRange(int64_t a, int64_t step, int64_t lo, int64_t hi, int n, int& ka, int& kb) {
    auto floorDiv = [](int64_t x, int64_t y) { return x / y - ((x % y != 0) && ((x < 0) != (y < 0))); };
    int64_t k0 = 0, k1 = n;  // [k0, k1)
    if (step == 0) {
        if (a < lo || a >= hi) k1 = 0;
    } else if (step > 0) {
        k0 = -floorDiv(a - lo, step);  // ceil((lo - a) / step)
        k1 = floorDiv(hi - a - 1, step) + 1;
    } else {
        k0 = floorDiv(a - hi, -step) + 1;
        k1 = floorDiv(a - lo, -step) + 1;
    }
    ka = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(ka, k0), 0, n));
    kb = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(kb, k1), 0, n));
    return ka < kb;
}

#if defined(ZELVINT_SOFT_AVX2)
struct Span;
template <bool kClamp>
__attribute__((target("avx2"))) int QuadsAvx2(const Span& s, uint32_t* row, int x, int xb, int32_t& U, int32_t& V);

__attribute__((target("avx2"))) int UprightQuadsAvx2(const Span& s, uint32_t* row, int x, int xe, int32_t& u,
                                                     const uint64_t* cv, int c0);

__attribute__((target("avx2"))) int ColumnsAvx2(const uint32_t* top, const uint32_t* bottom, int n, short fy,
                                                uint64_t* out);

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && render_internal::SoftAvx2();
}
#endif

// One row's run of samples: bilinear (or point) texels, tint, and alpha or additive blend.
struct Span {
    const uint32_t* tex;
    int tw, th, pw;
    bool point;
    int weightMask;
    bool white;
    uint32_t ta, tr, tg, tb;
    int32_t dUdx, dVdx;
    bool additive;
    bool fast;
    bool opaque;         // every texel solid, no alpha in the tint (set after construction)
    bool uniform;        // one colour (set after construction)
    int64_t uniformHiU;  // where sampling stays inside it: 0 <= U < uniformHiU

    // Picks the upright path where it applies.
    void RunRow(uint32_t* row, int xa, int xb, int32_t U, int32_t V) const {
#if defined(__SSE2__)
        if (fast && dVdx == 0 && !additive && RunUpright(row, xa, xb, U, V)) return;
#endif
        Run(row, xa, xb, U, V);
    }

#if defined(__SSE2__)
    // An upright quad samples one pair of texel rows along a screen row: each texel column is
    // blended down once, and each pixel only blends across. Same arithmetic as Run.
    bool RunUpright(uint32_t* row, int xa, int xb, int32_t U, int32_t V) const {
        if (xa >= xb) return true;
        const int64_t uLast = static_cast<int64_t>(U) + static_cast<int64_t>(xb - 1 - xa) * dUdx;
        const auto column = [&](int64_t u) { return static_cast<int>(std::clamp<int64_t>(u >> 16, -1, tw - 1)); };
        const int c0 = std::min(column(U), column(uLast)), c1 = std::max(column(U), column(uLast)) + 1;
        const int ncols = c1 - c0 + 1;
        if (ncols > 2 * (xb - xa) + 16) return false;  // shrunk a lot: most columns would go unused
        thread_local std::vector<uint64_t> cols;
        if (static_cast<int>(cols.size()) < ncols + 1) cols.resize(static_cast<size_t>(ncols) + 1);
        const __m128i zero = _mm_setzero_si128();
        const int iy = std::clamp(V >> 16, -1, th - 1);
        const __m128i fy = _mm_set1_epi16(static_cast<short>((V >> 9) & weightMask));
        const uint32_t* top = tex + (iy + 1) * pw + 1 + c0;
        const uint32_t* bottom = top + pw;
        int c = 0;
#if defined(ZELVINT_SOFT_AVX2)
        if (HasAvx2()) c = ColumnsAvx2(top, bottom, ncols, static_cast<short>((V >> 9) & weightMask), cols.data());
#endif
        for (; c + 1 < ncols; c += 2) {  // two columns a register
            const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + c)), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + c)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&cols[static_cast<size_t>(c)]),
                             _mm_add_epi16(t, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), fy), 7)));
        }
        for (; c < ncols; ++c) {
            const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(top[c])), zero);
            const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bottom[c])), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&cols[static_cast<size_t>(c)]),
                             _mm_add_epi16(t, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, t), fy), 7)));
        }
        const uint64_t* cv = cols.data();
        const __m128i tint16 = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(ta), static_cast<short>(tr),
                                             static_cast<short>(tg), static_cast<short>(tb));
        const __m128i tint2 = _mm_unpacklo_epi64(tint16, tint16);
        const __m128i mask = _mm_set1_epi32(weightMask);
        const auto pairs = [&](int x, int xe, int32_t u) {
#if defined(ZELVINT_SOFT_AVX2)
            if (HasAvx2()) x = UprightQuadsAvx2(*this, row, x, xe, u, cv, c0);
#endif
            for (; x + 1 < xe; x += 2, u += 2 * dUdx) {
                const int32_t u2 = u + dUdx;
                const __m128i v1 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(cv + (std::clamp(u >> 16, -1, tw - 1) - c0)));
                const __m128i v2 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(cv + (std::clamp(u2 >> 16, -1, tw - 1) - c0)));
                const __m128i left = _mm_unpacklo_epi64(v1, v2), right = _mm_unpackhi_epi64(v1, v2);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(left, right), zero)) == 0xFFFF) continue;
                // Lanes fx1 x 4, fx2 x 4.
                const __m128i w32 = _mm_and_si128(_mm_srai_epi32(_mm_set_epi32(u2, u2, u, u), 9), mask);
                const __m128i w = _mm_packs_epi32(w32, w32);
                const __m128i fx = _mm_unpacklo_epi32(w, w);
                AcrossTintOver(left, right, fx, white, tint2, row + x);
            }
            if (x < xe) Run(row, x, xe, u, V);
        };
        // A uniform picture: wherever both columns are inside it they are the same column, so
        // the sample does not change along that run.
        int ka = 0, kb = xb - xa;
        if (uniform && LinearRange(U, dUdx, 0, uniformHiU, xb - xa, ka, kb)) {
            const int64_t ix = (static_cast<int64_t>(U) + static_cast<int64_t>(ka) * dUdx) >> 16;
            __m128i col = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cv + (ix - c0)));
            if (!white) col = _mm_srli_epi16(_mm_mullo_epi16(col, tint16), 8);
            pairs(xa, xa + ka, U);
            ConstSpan(row + xa + ka, kb - ka, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(col, zero))));
            pairs(xa + kb, xb, U + kb * dUdx);
            return true;
        }
        pairs(xa, xb, U);
        return true;
    }
#endif

#if defined(__SSE2__)
    // Two pixels at a time: each half of a register holds one pixel's four channels. Returns
    // where it stopped (one pixel may be left); U and V follow.
    template <bool kClamp>
    int Pairs(uint32_t* row, int x, int xb, int32_t& UOut, int32_t& VOut) const {
        int32_t U = UOut;  // a local: through the reference every store to row would reload it
        int32_t V = VOut;

        const __m128i zero = _mm_setzero_si128();
        const __m128i tint2 = _mm_set_epi16(static_cast<short>(ta), static_cast<short>(tr), static_cast<short>(tg),
                                            static_cast<short>(tb), static_cast<short>(ta), static_cast<short>(tr),
                                            static_cast<short>(tg), static_cast<short>(tb));
        const __m128i mask = _mm_set1_epi32(weightMask);
        const auto at = [&](int32_t u, int32_t v) {
            if constexpr (kClamp)
                return tex + (std::clamp(v >> 16, -1, th - 1) + 1) * pw + std::clamp(u >> 16, -1, tw - 1) + 1;
            else
                return tex + ((v >> 16) + 1) * pw + (u >> 16) + 1;
        };
        for (; x + 1 < xb; x += 2, U += 2 * dUdx, V += 2 * dVdx) {
            const int32_t U2 = U + dUdx, V2 = V + dVdx;
            const uint32_t* p1 = at(U, V);
            const uint32_t* p2 = at(U2, V2);
            const __m128i top = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)),
                                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2)));
            const __m128i bottom = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1 + pw)),
                                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2 + pw)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), zero)) == 0xFFFF) continue;
            // The 7-bit weights of both pixels: lanes fx1, fy1, fx2, fy2, then the same again.
            const __m128i w32 = _mm_and_si128(_mm_srai_epi32(_mm_set_epi32(V2, U2, V, U), 9), mask);
            const __m128i w = _mm_packs_epi32(w32, w32);
            const __m128i fy1 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, 0x55), _mm_shufflelo_epi16(w, 0x55));
            const __m128i fy2 = _mm_unpacklo_epi64(_mm_shufflelo_epi16(w, 0xFF), _mm_shufflelo_epi16(w, 0xFF));
            const __m128i fx = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0x00), 0xAA);
            // Down the columns: pixel 1's two texel columns, then pixel 2's.
            const __m128i t1 = _mm_unpacklo_epi8(top, zero), b1 = _mm_unpacklo_epi8(bottom, zero);
            const __m128i t2 = _mm_unpackhi_epi8(top, zero), b2 = _mm_unpackhi_epi8(bottom, zero);
            const __m128i c1 = _mm_add_epi16(t1, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b1, t1), fy1), 7));
            const __m128i c2 = _mm_add_epi16(t2, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b2, t2), fy2), 7));
            // Across: left columns of both pixels, right columns of both.
            const __m128i left = _mm_unpacklo_epi64(c1, c2), right = _mm_unpackhi_epi64(c1, c2);
            AcrossTintOver(left, right, fx, white, tint2, row + x);
        }
        UOut = U;
        VOut = V;
        return x;
    }
#endif

    void Run(uint32_t* row, int xa, int xb, int32_t U, int32_t V) const {
        if (xa >= xb) return;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i tint16 = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(ta), static_cast<short>(tr),
                                             static_cast<short>(tg), static_cast<short>(tb));
        if (!additive) {
            int x = xa;
            // Rows whose samples all fall on the padded texels need no clamping.
            const int64_t n1 = xb - 1 - xa;
            const auto inside = [](int64_t a, int64_t b, int size) {
                return std::min(a, b) >= -65536 && (std::max(a, b) >> 16) <= size - 1;
            };
            const bool clamp = !(inside(U, U + n1 * dUdx, tw) && inside(V, V + n1 * dVdx, th));
#if defined(ZELVINT_SOFT_AVX2)
            if (fast && HasAvx2())
                x = clamp ? QuadsAvx2<true>(*this, row, x, xb, U, V) : QuadsAvx2<false>(*this, row, x, xb, U, V);
#endif
            x = clamp ? Pairs<true>(row, x, xb, U, V) : Pairs<false>(row, x, xb, U, V);
            for (; x < xb; ++x, U += dUdx, V += dVdx) {
                const int ix = std::clamp(U >> 16, -1, tw - 1), iy = std::clamp(V >> 16, -1, th - 1);
                const uint32_t* r0 = tex + (iy + 1) * pw + ix + 1;
                // Two texels of each row, widened to 16 bits per channel; 7-bit weights keep the
                // products inside signed 16 bits.
                const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
                const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + pw));
                // Four clear texels (the empty corners around a picture) draw nothing.
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), zero)) == 0xFFFF) continue;
                const __m128i a = _mm_unpacklo_epi8(top, zero);
                const __m128i b = _mm_unpacklo_epi8(bottom, zero);
                const __m128i fy = _mm_set1_epi16(static_cast<short>((V >> 9) & weightMask));
                const __m128i v = _mm_add_epi16(a, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(b, a), fy), 7));
                const __m128i fx = _mm_set1_epi16(static_cast<short>((U >> 9) & weightMask));
                const __m128i hi = _mm_srli_si128(v, 8);
                __m128i p = _mm_add_epi16(v, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(hi, v), fx), 7));
                if (!white) p = _mm_srli_epi16(_mm_mullo_epi16(p, tint16), 8);
                const int sa = _mm_extract_epi16(p, 3);
                if (sa == 0) continue;
                uint32_t& d = row[x];
                if (sa >= 255) {
                    d = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, zero)));
                    continue;
                }
                const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
                const __m128i inv = _mm_set1_epi16(static_cast<short>(256 - sa - (sa >> 7)));
                const __m128i out = _mm_add_epi16(p, _mm_srli_epi16(_mm_mullo_epi16(d16, inv), 8));
                d = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
            }
            return;
        }
#endif
        for (int x = xa; x < xb; ++x, U += dUdx, V += dVdx) {
            const int ix = std::clamp(U >> 16, -1, tw - 1), iy = std::clamp(V >> 16, -1, th - 1);
            const uint32_t fx = point ? 0 : (static_cast<uint32_t>(U) >> 8) & 0xFF,
                           fy = point ? 0 : (static_cast<uint32_t>(V) >> 8) & 0xFF;
            const uint32_t* r0 = tex + (iy + 1) * pw + ix + 1;
            const uint32_t* r1 = r0 + pw;
            uint32_t p = Lerp2(Lerp2(r0[0], r0[1], fx), Lerp2(r1[0], r1[1], fx), fy);
            if (!white) p = Tint(p, ta, tr, tg, tb);
            const uint32_t sa = p >> 24;
            if (sa == 0) continue;
            uint32_t& d = row[x];
            if (additive)
                d = AddSat(d, p & 0x00FFFFFFu) | (d & 0xFF000000u);
            else
                d = sa == 255 ? p : p + Scale(d, 256 - (sa + (sa >> 7)));
        }
    }
};

#if defined(ZELVINT_SOFT_AVX2)
// Span::Pairs with two pairs side by side, one in each 128-bit half.
template <bool kClamp>
__attribute__((target("avx2"))) int QuadsAvx2(const Span& s, uint32_t* row, int x, int xb, int32_t& UOut,
                                              int32_t& VOut) {
    int32_t U = UOut, V = VOut;
    const __m256i zero = _mm256_setzero_si256();
    const short ta = static_cast<short>(s.ta), tr = static_cast<short>(s.tr), tg = static_cast<short>(s.tg),
                tb = static_cast<short>(s.tb);
    const __m256i tint = _mm256_set_epi16(ta, tr, tg, tb, ta, tr, tg, tb, ta, tr, tg, tb, ta, tr, tg, tb);
    const __m256i mask = _mm256_set1_epi32(s.weightMask);
    const int tw = s.tw, th = s.th, pw = s.pw;
    const int32_t dU = s.dUdx, dV = s.dVdx;
    const auto at = [&](int32_t u, int32_t v) {
        if constexpr (kClamp)
            return s.tex + (std::clamp(v >> 16, -1, th - 1) + 1) * pw + std::clamp(u >> 16, -1, tw - 1) + 1;
        else
            return s.tex + ((v >> 16) + 1) * pw + (u >> 16) + 1;
    };
    const auto load2 = [](const uint32_t* a, const uint32_t* b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    };
    // The four pixels' (u, v), stepped along with the scalars.
    __m256i uv = _mm256_set_epi32(V + 3 * dV, U + 3 * dU, V + 2 * dV, U + 2 * dU, V + dV, U + dU, V, U);
    const __m256i step = _mm256_set_epi32(4 * dV, 4 * dU, 4 * dV, 4 * dU, 4 * dV, 4 * dU, 4 * dV, 4 * dU);
    for (; x + 3 < xb; x += 4, U += 4 * dU, V += 4 * dV, uv = _mm256_add_epi32(uv, step)) {
        const int32_t U1 = U + dU, V1 = V + dV, U2 = U1 + dU, V2 = V1 + dV, U3 = U2 + dU, V3 = V2 + dV;
        const uint32_t *p0 = at(U, V), *p1 = at(U1, V1), *p2 = at(U2, V2), *p3 = at(U3, V3);
        const __m256i top = _mm256_inserti128_si256(_mm256_castsi128_si256(load2(p0, p1)), load2(p2, p3), 1);
        const __m256i bottom =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load2(p0 + pw, p1 + pw)), load2(p2 + pw, p3 + pw), 1);
        const __m256i any = _mm256_or_si256(top, bottom);
        if (_mm256_testz_si256(any, any)) continue;
        const __m256i w32 = _mm256_and_si256(_mm256_srai_epi32(uv, 9), mask);
        const __m256i w = _mm256_packs_epi32(w32, w32);
        const __m256i fy1 = _mm256_unpacklo_epi64(_mm256_shufflelo_epi16(w, 0x55), _mm256_shufflelo_epi16(w, 0x55));
        const __m256i fy2 = _mm256_unpacklo_epi64(_mm256_shufflelo_epi16(w, 0xFF), _mm256_shufflelo_epi16(w, 0xFF));
        const __m256i fx = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0x00), 0xAA);
        const __m256i t1 = _mm256_unpacklo_epi8(top, zero), b1 = _mm256_unpacklo_epi8(bottom, zero);
        const __m256i t2 = _mm256_unpackhi_epi8(top, zero), b2 = _mm256_unpackhi_epi8(bottom, zero);
        const __m256i c1 =
            _mm256_add_epi16(t1, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b1, t1), fy1), 7));
        const __m256i c2 =
            _mm256_add_epi16(t2, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b2, t2), fy2), 7));
        const __m256i left = _mm256_unpacklo_epi64(c1, c2), right = _mm256_unpackhi_epi64(c1, c2);
        __m256i pp =
            _mm256_add_epi16(left, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(right, left), fx), 7));
        if (!s.white) pp = _mm256_srli_epi16(_mm256_mullo_epi16(pp, tint), 8);
        uint32_t* d = row + x;
        const __m256i dd = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pp, 0xFF), 0xFF);
        const __m256i inv = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), a), _mm256_srli_epi16(a, 7));
        const __m256i out = _mm256_add_epi16(pp, _mm256_srli_epi16(_mm256_mullo_epi16(dd, inv), 8));
        // Pixels 0, 1 sit in the low half's first 8 bytes, 2, 3 in the high half's.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, zero), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    }
    UOut = U;
    VOut = V;
    return x;
}

// ConstSpan's blend eight pixels a step; returns how many it did.
__attribute__((target("avx2"))) int ConstSpanAvx2(uint32_t* d, int n, uint32_t p, uint32_t inv) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(p)), zero);
    const __m256i inv16 = _mm256_set1_epi16(static_cast<short>(inv));
    int i = 0;
    // Unpacking and packing both work within each 128-bit half, so the pixels keep their order.
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            _mm256_add_epi16(p16, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), inv16), 8));
        const __m256i hi =
            _mm256_add_epi16(p16, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), inv16), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// RunUpright's texel columns blended down, four at a time; returns how many it did.
__attribute__((target("avx2"))) int ColumnsAvx2(const uint32_t* top, const uint32_t* bottom, int n, short fy,
                                                uint64_t* out) {
    const __m256i w = _mm256_set1_epi16(fy);
    int c = 0;
    for (; c + 3 < n; c += 4) {
        const __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + c)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                            _mm256_add_epi16(t, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, t), w), 7)));
    }
    return c;
}

// Span::RunUpright's pairs, two pairs side by side.
template <bool kClamp>
__attribute__((target("avx2"))) int UprightQuadsAvx2Impl(const Span& s, uint32_t* row, int x, int xe, int32_t& uOut,
                                                         const uint64_t* cv, int c0) {
    int32_t u = uOut;
    const __m256i zero = _mm256_setzero_si256();
    const short ta = static_cast<short>(s.ta), tr = static_cast<short>(s.tr), tg = static_cast<short>(s.tg),
                tb = static_cast<short>(s.tb);
    const __m256i tint = _mm256_set_epi16(ta, tr, tg, tb, ta, tr, tg, tb, ta, tr, tg, tb, ta, tr, tg, tb);
    const __m256i mask = _mm256_set1_epi32(s.weightMask);
    const int32_t dU = s.dUdx;
    const int tw = s.tw;
    const bool white = s.white, opaque = s.opaque;
    const __m256i alphaLanes = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const auto columns = [&](int32_t v) {
        const int ix = kClamp ? std::clamp(v >> 16, -1, tw - 1) : v >> 16;
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cv + (ix - c0)));
    };
    // Each pixel's u twice (its weight fills both 16-bit halves after packing).
    __m256i us = _mm256_set_epi32(u + 3 * dU, u + 3 * dU, u + 2 * dU, u + 2 * dU, u + dU, u + dU, u, u);
    const __m256i step = _mm256_set1_epi32(4 * dU);
    for (; x + 3 < xe; x += 4, u += 4 * dU, us = _mm256_add_epi32(us, step)) {
        const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(columns(u)), columns(u + 2 * dU), 1);
        const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(columns(u + dU)), columns(u + 3 * dU), 1);
        const __m256i left = _mm256_unpacklo_epi64(a, b), right = _mm256_unpackhi_epi64(a, b);
        const __m256i any = _mm256_or_si256(left, right);
        if (_mm256_testz_si256(any, any)) continue;
        const __m256i w32 = _mm256_and_si256(_mm256_srai_epi32(us, 9), mask);
        const __m256i w = _mm256_packs_epi32(w32, w32);
        const __m256i fx = _mm256_unpacklo_epi32(w, w);
        __m256i pp =
            _mm256_add_epi16(left, _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(right, left), fx), 7));
        if (!white) pp = _mm256_srli_epi16(_mm256_mullo_epi16(pp, tint), 8);
        uint32_t* d = row + x;
        // A solid picture away from its edges: the samples replace the pixels.
        if (opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(pp, alphaLanes), alphaLanes)) == -1) {
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pp, zero), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
            continue;
        }
        const __m256i dd = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
        const __m256i al = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pp, 0xFF), 0xFF);
        const __m256i inv = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), al), _mm256_srli_epi16(al, 7));
        const __m256i out = _mm256_add_epi16(pp, _mm256_srli_epi16(_mm256_mullo_epi16(dd, inv), 8));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(out, zero), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    }
    uOut = u;
    return x;
}

__attribute__((target("avx2"))) int UprightQuadsAvx2(const Span& s, uint32_t* row, int x, int xe, int32_t& u,
                                                     const uint64_t* cv, int c0) {
    if (x + 3 >= xe) return x;
    // Without clamping when every column the run reads is one the row blended down.
    const int64_t last = static_cast<int64_t>(u) + static_cast<int64_t>(xe - 1 - x) * s.dUdx;
    const bool inside = std::min<int64_t>(u, last) >= -65536 && (std::max<int64_t>(u, last) >> 16) <= s.tw - 1;
    return inside ? UprightQuadsAvx2Impl<false>(s, row, x, xe, u, cv, c0)
                  : UprightQuadsAvx2Impl<true>(s, row, x, xe, u, cv, c0);
}
#endif

}  // namespace

bool Renderer::RasterQuad(const Texture2D& texture, const Vector2 corners[4], const Vector2 uvs[4], Color32 c,
                          BlendMode blend) {
    // A transform gone to infinity or NaN (a body flung away by the physics) draws nothing;
    // converting such coordinates to integers below would be undefined.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y) || !std::isfinite(uvs[i].x) ||
            !std::isfinite(uvs[i].y))
            return true;
    const Vector2 ex = corners[1] - corners[0], ey = corners[3] - corners[0];
    // Only parallelograms (every sprite, image and glyph quad); anything else goes to SDL.
    if ((corners[2] - (corners[1] + ey)).sqrMagnitude() > 0.25f) return false;
    const float det = ex.x * ey.y - ex.y * ey.x;
    if (std::fabs(det) < 1e-3f) return true;  // degenerate: nothing to draw
    const uint32_t* tex = texture.PremultipliedARGB();
    if (!tex) return false;
    Flush();
    // A solid picture over a waiting clear (a background drawn scaled): its samples are solid
    // up to its edges (the border repeats them), so they replace the pixels they land on.
    const bool keepClear = clearPending_ && c.a == 255 && blend != BlendMode::Additive && texture.isOpaque() &&
                           render_internal::SoftFastPaths() && static_cast<int>(coveredX0_.size()) == soft_->h;
    if (!keepClear) ResolveClear();
    SDL_RenderFlush(renderer_);

    const int tw = texture.width(), th = texture.height(), pw = tw + 2;
    const bool point = texture.filterMode == FilterMode::Point;
    const int weightMask = point ? 0 : 0x7F;
    // Screen -> (s, t) in the quad: inverse of [ex ey].
    const float is_x = ey.y / det, is_y = -ey.x / det, it_x = -ex.y / det, it_y = ex.x / det;
    const Vector2 du = uvs[1] - uvs[0], dv = uvs[3] - uvs[0];

    float minX = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float maxX = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float minY = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    float maxY = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    // Far off the target: the span is clipped anyway, and the integers below stay in range.
    minX = std::clamp(minX, -1e8f, 1e8f);
    maxX = std::clamp(maxX, -1e8f, 1e8f);
    minY = std::clamp(minY, -1e8f, 1e8f);
    maxY = std::clamp(maxY, -1e8f, 1e8f);
    int clipX0 = 0, clipY0 = 0, clipX1 = soft_->w, clipY1 = soft_->h;
    if (!clips_.empty()) {
        const Rect& cr = clips_.back();
        clipX0 = std::max(clipX0, static_cast<int>(std::floor(cr.x)));
        clipY0 = std::max(clipY0, static_cast<int>(std::floor(cr.y)));
        clipX1 = std::min(clipX1, static_cast<int>(std::ceil(cr.xMax())));
        clipY1 = std::min(clipY1, static_cast<int>(std::ceil(cr.yMax())));
    }
    // An upright quad covers the pixels whose centres lie in [min, max) on both axes: quads
    // that share an edge (tiles, slices) split the pixels on it between them, none left out.
    const bool upright = ex.y == 0 && ey.x == 0;
    const int y0 = std::max(clipY0, static_cast<int>(upright ? std::ceil(minY - 0.5f) : std::floor(minY))),
              y1 = std::min(clipY1, static_cast<int>(upright ? std::ceil(maxY - 0.5f) : std::ceil(maxY)));
    const int ux0 = static_cast<int>(std::ceil(minX - 0.5f)), ux1 = static_cast<int>(std::ceil(maxX - 0.5f));
    const int bx0 = std::max(clipX0, static_cast<int>(std::floor(minX))),
              bx1 = std::min(clipX1, static_cast<int>(std::ceil(maxX)));
    if (y0 >= y1 || bx0 >= bx1) return true;

    // Texels are premultiplied, so their colour takes the tint's alpha as well as its colour.
    const uint32_t ta = c.a + (c.a >> 7);
    const uint32_t tr = ((c.r + (c.r >> 7)) * ta) >> 8, tg = ((c.g + (c.g >> 7)) * ta) >> 8,
                   tb = ((c.b + (c.b >> 7)) * ta) >> 8;
    const bool white = (c.r & c.g & c.b & c.a) == 255;
    // Texel coordinates in 16.16 fixed point, per screen pixel step in x.
    const float uScale = static_cast<float>(tw) * 65536.0f, vScale = static_cast<float>(th) * 65536.0f;
    const float dsdx = is_x, dtdx = it_x;
    const int32_t dUdx = static_cast<int32_t>((du.x * dsdx + dv.x * dtdx) * uScale);
    const int32_t dVdx = static_cast<int32_t>((du.y * dsdx + dv.y * dtdx) * vScale);
    const int pitch = soft_->pitch / 4;
    uint32_t* dst = static_cast<uint32_t*>(soft_->pixels);
    Span span{tex,
              tw,
              th,
              pw,
              point,
              weightMask,
              white,
              ta,
              tr,
              tg,
              tb,
              dUdx,
              dVdx,
              blend == BlendMode::Additive,
              render_internal::SoftFastPaths()};

    // Small pictures of one colour (the fade's 2 x 2 texture over the whole screen): where the
    // four texels sampled are all inside, the sample is that colour, tinted the same way.
    bool uniform = false;
    uint32_t uniformPixel = 0;
    const int64_t uniformHiU = static_cast<int64_t>(point ? tw : tw - 1) << 16;
    const int64_t uniformHiV = static_cast<int64_t>(point ? th : th - 1) << 16;
    if (span.fast && tw * th <= 256 && uniformHiU > 0 && uniformHiV > 0) {
        const uint32_t first = tex[pw + 1];
        uniform = true;
        for (int y = 0; y < th && uniform; ++y)
            for (int x = 0; x < tw; ++x)
                if (tex[(y + 1) * pw + x + 1] != first) {
                    uniform = false;
                    break;
                }
        uniformPixel = white ? first : Tint(first, ta, tr, tg, tb);
    }
    span.uniform = uniform;
    span.opaque = c.a == 255 && texture.isOpaque();
    span.uniformHiU = uniformHiU;

    for (int y = y0; y < y1; ++y) {
        const float py = static_cast<float>(y) + 0.5f - corners[0].y;
        // s(x) = sA + dsdx * (x + 0.5 - c0.x), same for t; keep x where both lie in [0, 1].
        const float sB = is_y * py, tB = it_y * py;
        float xs = static_cast<float>(bx0), xe = static_cast<float>(bx1);
        auto limit = [&](float base, float k) {
            // base + k * (x + 0.5 - c0.x) in [0, 1]
            const float off = 0.5f - corners[0].x;
            if (std::fabs(k) < 1e-9f) {
                if (base < 0 || base > 1) xe = xs - 1;
                return;
            }
            float a = (0 - base) / k - off, b = (1 - base) / k - off;
            if (a > b) std::swap(a, b);
            xs = std::max(xs, std::ceil(a));
            xe = std::min(xe, std::floor(b) + 1);
        };
        if (upright) {
            xs = std::max(xs, static_cast<float>(ux0));
            xe = std::min(xe, static_cast<float>(ux1));
        } else {
            limit(sB, dsdx);
            limit(tB, dtdx);
        }
        const int xa = static_cast<int>(xs), xb = static_cast<int>(xe);
        if (xa >= xb) continue;
        const float px = static_cast<float>(xa) + 0.5f - corners[0].x;
        const float s = sB + dsdx * px, t = tB + dtdx * px;
        // Bilinear sampling looks between texel centres; point sampling takes the texel it is in.
        int32_t U = static_cast<int32_t>((uvs[0].x + du.x * s + dv.x * t) * uScale) - (point ? 0 : 32768);
        int32_t V = static_cast<int32_t>((uvs[0].y + du.y * s + dv.y * t) * vScale) - (point ? 0 : 32768);
        uint32_t* row = dst + y * pitch;
        const int n = xb - xa;
        if (keepClear) CoverRow(y, xa, xb, xa, xb);
        // The part of the row whose every sample lies inside a uniform texture is one colour.
        int ka = 0, kb = n;
        if (uniform && blend != BlendMode::Additive && LinearRange(U, dUdx, 0, uniformHiU, n, ka, kb) &&
            LinearRange(V, dVdx, 0, uniformHiV, n, ka, kb) && ka < kb) {
            span.RunRow(row, xa, xa + ka, U, V);
            ConstSpan(row + xa + ka, kb - ka, uniformPixel);
            span.RunRow(row, xa + kb, xb, U + kb * dUdx, V + kb * dVdx);
        } else {
            span.RunRow(row, xa, xb, U, V);
        }
    }
    stats_.drawCalls++;
    stats_.triangles += 2;
    return true;
}

namespace render_internal {

#if defined(ZELVINT_SOFT_AVX2)
namespace {
// Eight target pixels at a time: the eight source pixels from the block's first column are loaded
// at once and put in place by one permutation (growing, eight columns span at most eight).
__attribute__((target("avx2"))) int StretchRowAvx2(uint32_t* out, const uint32_t* in, int srcWidth,
                                                   const int32_t* columns, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const int32_t base = columns[x];
        if (base + 8 > srcWidth || columns[x + 7] - base > 7) break;
        const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)),
                                            _mm256_set1_epi32(base));
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(eight, at));
    }
    return x;
}
}  // namespace
#endif

void StretchRow(uint32_t* out, const uint32_t* in, int srcWidth, const int32_t* columns, int n) {
    int x = 0;
#if defined(ZELVINT_SOFT_AVX2)
    if (HasAvx2()) x = StretchRowAvx2(out, in, srcWidth, columns, n);
#endif
    for (; x < n; ++x) out[x] = in[columns[x]];
}

}  // namespace render_internal

}  // namespace engine
