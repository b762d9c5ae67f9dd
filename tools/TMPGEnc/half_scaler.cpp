#include "half_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tmpgenc {
namespace {

// The bicubic kernel of swscale's SWS_BICUBIC with its default parameters B = 0, C = 0.6.
double bicubic(double d)
{
    constexpr double B = 0.0, C = 0.6;
    d = std::fabs(d);
    if (d < 1.0)
        return ((12 - 9 * B - 6 * C) * d * d * d + (-18 + 12 * B + 6 * C) * d * d + (6 - 2 * B)) / 6;
    if (d < 2.0)
        return ((-B - 6 * C) * d * d * d + (6 * B + 30 * C) * d * d + (-12 * B - 48 * C) * d + (8 * B + 24 * C)) / 6;
    return 0.0;
}

// The intermediate lines hold samples times 64 (kVShift bits below the vertical weights' 14);
// the horizontal pass gives them back as 8-bit samples (kHShift bits below weights times samples).
constexpr int kWeightBits = 14;
constexpr int kVShift = 8;
constexpr int kHShift = kWeightBits + kWeightBits - kVShift;

// Weights summing to 1, as integers summing to 1 << kWeightBits: each rounded with the error of
// the ones before it carried on, as swscale does.
void quantise(const std::vector<double> &w, int16_t *out)
{
    double sum = 0;
    for (double v : w)
        sum += v;
    double err = 0;
    int total = 0;
    size_t big = 0;
    for (size_t j = 0; j < w.size(); ++j) {
        const double v = w[j] / sum * (1 << kWeightBits) + err;
        const int q = int(std::lround(v));
        err = v - q;
        out[j] = int16_t(q);
        total += q;
        if (std::abs(out[j]) > std::abs(out[big]))
            big = j;
    }
    out[big] = int16_t(out[big] + (1 << kWeightBits) - total);
}

// The first of the `taps` consecutive weights that hold the most of w, and the share of w's
// absolute weight left outside them.
std::pair<int, double> bestWindow(const std::vector<double> &w, int taps)
{
    double total = 0;
    for (double v : w)
        total += std::fabs(v);
    int best = 0;
    double bestSum = -1;
    for (int s = 0; s + taps <= int(w.size()); ++s) {
        double sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += std::fabs(w[size_t(s + k)]);
        if (sum > bestSum) {
            bestSum = sum;
            best = s;
        }
    }
    return {best, 1 - bestSum / total};
}

// The largest share of a kernel left out by the eight-tap filters.
constexpr double kDropped = 0.002;

int ceilHalf(int v)
{
    return (v + 1) >> 1;
}

uint8_t clip8(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// One intermediate line: rows r[0..7] around the output line, weighted symmetrically.
void verticalC(const uint8_t *const r[8], int w, const int16_t wt[4], int16_t *out, int x)
{
    for (; x < w; ++x) {
        const int s = wt[0] * (r[0][x] + r[7][x]) + wt[1] * (r[1][x] + r[6][x]) + wt[2] * (r[2][x] + r[5][x]) +
                      wt[3] * (r[3][x] + r[4][x]);
        out[x] = int16_t((s + (1 << (kVShift - 1))) >> kVShift);
    }
}

void horizontalC(const int16_t *line, int dstW, int taps, const int32_t *pos, const int16_t *coef, uint8_t *dst,
                 int x)
{
    for (; x < dstW; ++x) {
        const int16_t *s = line + pos[x];
        const int16_t *c = coef + ptrdiff_t(x) * taps;
        int sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += s[k] * c[k];
        dst[x] = clip8((sum + (1 << (kHShift - 1))) >> kHShift);
    }
}

#if defined(__SSE2__)
// Eight intermediate samples of s_k = r_k + r_(7-k) (16-bit lanes), weighted by w01 and w23
// (pairs of weights in each 32-bit lane).
inline __m128i vert8(__m128i s0, __m128i s1, __m128i s2, __m128i s3, __m128i w01, __m128i w23)
{
    const __m128i rnd = _mm_set1_epi32(1 << (kVShift - 1));
    __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s0, s1), w01),
                               _mm_madd_epi16(_mm_unpacklo_epi16(s2, s3), w23));
    __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s0, s1), w01),
                               _mm_madd_epi16(_mm_unpackhi_epi16(s2, s3), w23));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, rnd), kVShift);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, rnd), kVShift);
    return _mm_packs_epi32(lo, hi);
}

inline __m128i load(const void *p)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

inline __m128i load8(const void *p)
{
    return _mm_loadl_epi64(static_cast<const __m128i *>(p));
}

void verticalSse2(const uint8_t *const r[8], int w, const int16_t wt[4], int16_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w01 = _mm_set1_epi32(int(uint16_t(wt[0]) | uint32_t(uint16_t(wt[1])) << 16));
    const __m128i w23 = _mm_set1_epi32(int(uint16_t(wt[2]) | uint32_t(uint16_t(wt[3])) << 16));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m128i v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = load(r[k] + x);
        __m128i lo[4], hi[4];
        for (int k = 0; k < 4; ++k) {
            lo[k] = _mm_add_epi16(_mm_unpacklo_epi8(v[k], zero), _mm_unpacklo_epi8(v[7 - k], zero));
            hi[k] = _mm_add_epi16(_mm_unpackhi_epi8(v[k], zero), _mm_unpackhi_epi8(v[7 - k], zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), vert8(lo[0], lo[1], lo[2], lo[3], w01, w23));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 8), vert8(hi[0], hi[1], hi[2], hi[3], w01, w23));
    }
    for (; x + 8 <= w; x += 8) {
        __m128i s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = _mm_add_epi16(_mm_unpacklo_epi8(load8(r[k] + x), zero), _mm_unpacklo_epi8(load8(r[7 - k] + x), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), vert8(s[0], s[1], s[2], s[3], w01, w23));
    }
    verticalC(r, w, wt, out, x);
}

// The sums of 8 * N products for one output sample, in four 32-bit lanes.
template <int N>
inline __m128i dot(const int16_t *s, const int16_t *c)
{
    __m128i acc = _mm_madd_epi16(load(s), load(c));
    for (int k = 1; k < N; ++k)
        acc = _mm_add_epi32(acc, _mm_madd_epi16(load(s + 8 * k), load(c + 8 * k)));
    return acc;
}

// The lane sums of a, b, c and d, in that order.
inline __m128i sum4(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

template <int N>
void horizontalSse2(const int16_t *line, int dstW, const int32_t *pos, const int16_t *coef, uint8_t *dst)
{
    constexpr int taps = 8 * N;
    const __m128i rnd = _mm_set1_epi32(1 << (kHShift - 1));
    int x = 0;
    for (; x + 8 <= dstW; x += 8) {
        const int16_t *c = coef + ptrdiff_t(x) * taps;
        __m128i s0 = sum4(dot<N>(line + pos[x], c), dot<N>(line + pos[x + 1], c + taps),
                          dot<N>(line + pos[x + 2], c + 2 * taps), dot<N>(line + pos[x + 3], c + 3 * taps));
        __m128i s1 = sum4(dot<N>(line + pos[x + 4], c + 4 * taps), dot<N>(line + pos[x + 5], c + 5 * taps),
                          dot<N>(line + pos[x + 6], c + 6 * taps), dot<N>(line + pos[x + 7], c + 7 * taps));
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, rnd), kHShift);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, rnd), kHShift);
        const __m128i p = _mm_packs_epi32(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + x), _mm_packus_epi16(p, p));
    }
    horizontalC(line, dstW, taps, pos, coef, dst, x);
}
#endif

} // namespace

bool HalfScaler::fits(int srcW, int srcH, int dstW, int dstH)
{
    auto planeFits = [](int sw, int sh, int dw, int dh) {
        return dh > 0 && sh == 2 * dh && dw > 0 && dw <= sw && 2 * sw <= 5 * dw && sw >= 16;
    };
    return planeFits(srcW, srcH, dstW, dstH) &&
           planeFits(ceilHalf(srcW), ceilHalf(srcH), ceilHalf(dstW), ceilHalf(dstH));
}

HalfScaler::HalfScaler(int srcW, int srcH, int dstW, int dstH)
    : planes_{makePlane(srcW, srcH, dstW, dstH), makePlane(ceilHalf(srcW), ceilHalf(srcH), ceilHalf(dstW), ceilHalf(dstH))}
{
    // Output line i is centred between source lines 2i and 2i + 1: the taps 2i - 3 .. 2i + 4 lie
    // 3.5, 2.5, 1.5 and 0.5 lines either side, the kernel stretched by 2.
    std::vector<double> w(4);
    for (int k = 0; k < 4; ++k)
        w[size_t(k)] = bicubic((3.5 - k) / 2);
    // Each weight counts twice (both sides): halves of 1 << kWeightBits.
    std::vector<double> both(w);
    both.insert(both.end(), w.rbegin(), w.rend());
    int16_t q[8];
    quantise(both, q);
    // Kept symmetric: the outer three rounded, the centre taking the rest of each half.
    vcoef_[0] = q[0];
    vcoef_[1] = q[1];
    vcoef_[2] = q[2];
    vcoef_[3] = int16_t((1 << (kWeightBits - 1)) - q[0] - q[1] - q[2]);
}

HalfScaler::Plane HalfScaler::makePlane(int srcW, int srcH, int dstW, int dstH)
{
    Plane pl;
    pl.srcW = srcW;
    pl.srcH = srcH;
    pl.dstW = dstW;
    pl.dstH = dstH;
    // swscale's positions: a step of xInc / 65536 source samples, the first output sample centred
    // at (step - 1) / 2, the kernel stretched by the step.
    const int64_t xInc = ((int64_t(srcW) << 16) + (dstW >> 1)) / dstW;
    const double step = double(xInc) / 65536;
    const int reach = int(std::ceil(2 * step)) + 1;
    // Every output sample's weights over the source samples around it (borders replicated).
    std::vector<std::vector<double>> full(static_cast<size_t>(dstW));
    std::vector<int> first(static_cast<size_t>(dstW));
    for (int i = 0; i < dstW; ++i) {
        const double centre = double((2 * i + 1) * xInc - 65536) / 131072;
        const int lo = int(std::floor(centre)) - reach;
        std::vector<double> &w = full[size_t(i)];
        w.assign(size_t(std::max(2 * reach + 2, 16)), 0.0);
        first[size_t(i)] = lo;
        for (int j = 0; j < int(w.size()); ++j)
            w[size_t(j)] = bicubic((lo + j - centre) / step);
    }
    // Eight taps where they leave out next to nothing of any output sample's weights (as swscale
    // drops the kernel's near-zero ends), else sixteen.
    pl.taps = 8;
    for (const std::vector<double> &w : full)
        if (bestWindow(w, 8).second > kDropped)
            pl.taps = 16;
    pl.pos.resize(size_t(dstW));
    pl.coef.resize(size_t(dstW) * size_t(pl.taps));
    for (int i = 0; i < dstW; ++i) {
        const std::vector<double> &w = full[size_t(i)];
        const int best = bestWindow(w, pl.taps).first;
        const int start = first[size_t(i)] + best;
        const int at = std::clamp(start, 0, srcW - pl.taps);
        std::vector<double> win(size_t(pl.taps), 0.0);
        for (int k = 0; k < pl.taps; ++k)
            win[size_t(std::clamp(start + k, 0, srcW - 1) - at)] += w[size_t(best + k)];
        pl.pos[size_t(i)] = at;
        quantise(win, pl.coef.data() + size_t(i) * size_t(pl.taps));
    }
    return pl;
}

void HalfScaler::scale(const uint8_t *const src[3], const int srcStride[3], uint8_t *const dst[3],
                       const int dstStride[3]) const
{
    std::vector<int16_t> line(size_t(planes_[0].srcW));
    for (int p = 0; p < 3; ++p)
        scalePlane(planes_[p ? 1 : 0], src[p], srcStride[p], dst[p], dstStride[p], line.data());
}

void HalfScaler::scalePlane(const Plane &pl, const uint8_t *src, int srcStride, uint8_t *dst, int dstStride,
                            int16_t *line) const
{
    for (int y = 0; y < pl.dstH; ++y) {
        const uint8_t *rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = src + ptrdiff_t(std::clamp(2 * y - 3 + k, 0, pl.srcH - 1)) * srcStride;
        uint8_t *out = dst + ptrdiff_t(y) * dstStride;
#if defined(__SSE2__)
        verticalSse2(rows, pl.srcW, vcoef_, line);
        if (pl.taps == 8)
            horizontalSse2<1>(line, pl.dstW, pl.pos.data(), pl.coef.data(), out);
        else
            horizontalSse2<2>(line, pl.dstW, pl.pos.data(), pl.coef.data(), out);
#else
        verticalC(rows, pl.srcW, vcoef_, line, 0);
        horizontalC(line, pl.dstW, pl.taps, pl.pos.data(), pl.coef.data(), out, 0);
#endif
    }
}

} // namespace tmpgenc
