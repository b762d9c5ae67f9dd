// SPDX-License-Identifier: GPL-3.0-or-later
#include "shrink_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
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

// The intermediate lines hold samples times 64 (kVShift bits below the vertical weights' 14, or
// kLineShift bits above the source samples where the lines are kept); the horizontal pass gives
// them back as 8-bit samples (kHShift bits below weights times samples).
constexpr int kWeightBits = 14;
constexpr int kVShift = 8;
constexpr int kLineShift = kWeightBits - kVShift;
constexpr int kHShift = kWeightBits + kWeightBits - kVShift;
// Where the lines are halved: rounded to the nearest, less 1/16. swscale's vector code truncates its
// vertical products, so its pictures come out darker than exact rounding by about 1/16 of a level
// (0.063 on average, on natural pictures and on noise), and ours match them in that too.
constexpr int kHalvedRound = (1 << (kHShift - 1)) - (1 << (kHShift - 4));
// Where they are kept: swscale's one-tap vertical pass rounds its horizontal sums to the nearest.
constexpr int kKeptRound = 1 << (kHShift - 1);
// The same sums taken from 8-bit samples, kLineShift bits smaller, give the same output samples.
constexpr int kKept8Shift = kHShift - kLineShift;
constexpr int kKept8Round = kKeptRound >> kLineShift;
// The blocks of output samples of the 8-bit code: two groups of four, each group's taps within 16
// source samples, as four tap pairs.
constexpr int kBlock = 8;
constexpr int kGroup = 4;
constexpr int kGroupSpan = 16;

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
            sum += std::fabs(w[size_t(s) + size_t(k)]);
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

// One source line as samples times 64.
void widenC(const uint8_t *src, int w, int16_t *out, int x)
{
    for (; x < w; ++x)
        out[x] = int16_t(src[x] << kLineShift);
}

void horizontalC(const int16_t *line, int dstW, int taps, const int32_t *pos, const int16_t *coef, int rnd,
                 uint8_t *dst, int x)
{
    for (; x < dstW; ++x) {
        const int16_t *s = line + pos[x];
        const int16_t *c = coef + ptrdiff_t(x) * taps;
        int sum = 0;
        for (int k = 0; k < taps; ++k)
            sum += s[k] * c[k];
        dst[x] = clip8((sum + rnd) >> kHShift);
    }
}

// Output samples x.. of a kept line straight from its 8-bit samples.
void horizontal8C(const uint8_t *src, int dstW, const int32_t *pos, const int16_t *coef, uint8_t *dst, int x)
{
    for (; x < dstW; ++x) {
        const uint8_t *s = src + pos[x];
        const int16_t *c = coef + ptrdiff_t(x) * 8;
        int sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += s[k] * c[k];
        dst[x] = clip8((sum + kKept8Round) >> kKept8Shift);
    }
}

#if defined(__SSE2__)
inline __m128i load(const void *p)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

inline __m128i load8(const void *p)
{
    return _mm_loadl_epi64(static_cast<const __m128i *>(p));
}

// Weights a and b in each 32-bit lane, for pmaddwd.
inline int weightPair(int16_t a, int16_t b)
{
    return int(uint16_t(a) | uint32_t(uint16_t(b)) << 16);
}

// Eight intermediate samples of s_k = r_k + r_(7-k) (16-bit lanes), weighted by w01 and w23.
inline __m128i vert8(__m128i s0, __m128i s1, __m128i s2, __m128i s3, __m128i w01, __m128i w23)
{
    const __m128i rnd = _mm_set1_epi32(1 << (kVShift - 1));
    __m128i lo =
        _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s0, s1), w01), _mm_madd_epi16(_mm_unpacklo_epi16(s2, s3), w23));
    __m128i hi =
        _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s0, s1), w01), _mm_madd_epi16(_mm_unpackhi_epi16(s2, s3), w23));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, rnd), kVShift);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, rnd), kVShift);
    return _mm_packs_epi32(lo, hi);
}

inline __m128i widenLo(__m128i a)
{
    return _mm_unpacklo_epi8(a, _mm_setzero_si128());
}

inline __m128i widenHi(__m128i a)
{
    return _mm_unpackhi_epi8(a, _mm_setzero_si128());
}

// Columns x.. of the intermediate line, 16 at a time, then 8, then one by one.
void verticalSse2(const uint8_t *const r[8], int w, const int16_t wt[4], int16_t *out, int x)
{
    const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3], *r4 = r[4], *r5 = r[5], *r6 = r[6], *r7 = r[7];
    const __m128i w01 = _mm_set1_epi32(weightPair(wt[0], wt[1]));
    const __m128i w23 = _mm_set1_epi32(weightPair(wt[2], wt[3]));
    for (; x + 16 <= w; x += 16) {
        const __m128i a0 = load(r0 + x), a1 = load(r1 + x), a2 = load(r2 + x), a3 = load(r3 + x);
        const __m128i a4 = load(r4 + x), a5 = load(r5 + x), a6 = load(r6 + x), a7 = load(r7 + x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                         vert8(_mm_add_epi16(widenLo(a0), widenLo(a7)), _mm_add_epi16(widenLo(a1), widenLo(a6)),
                               _mm_add_epi16(widenLo(a2), widenLo(a5)), _mm_add_epi16(widenLo(a3), widenLo(a4)), w01,
                               w23));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 8),
                         vert8(_mm_add_epi16(widenHi(a0), widenHi(a7)), _mm_add_epi16(widenHi(a1), widenHi(a6)),
                               _mm_add_epi16(widenHi(a2), widenHi(a5)), _mm_add_epi16(widenHi(a3), widenHi(a4)), w01,
                               w23));
    }
    for (; x + 8 <= w; x += 8) {
        const __m128i s0 = _mm_add_epi16(widenLo(load8(r0 + x)), widenLo(load8(r7 + x)));
        const __m128i s1 = _mm_add_epi16(widenLo(load8(r1 + x)), widenLo(load8(r6 + x)));
        const __m128i s2 = _mm_add_epi16(widenLo(load8(r2 + x)), widenLo(load8(r5 + x)));
        const __m128i s3 = _mm_add_epi16(widenLo(load8(r3 + x)), widenLo(load8(r4 + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), vert8(s0, s1, s2, s3, w01, w23));
    }
    verticalC(r, w, wt, out, x);
}

void widenSse2(const uint8_t *src, int w, int16_t *out, int x)
{
    for (; x + 16 <= w; x += 16) {
        const __m128i a = load(src + x);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_slli_epi16(widenLo(a), kLineShift));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 8), _mm_slli_epi16(widenHi(a), kLineShift));
    }
    widenC(src, w, out, x);
}

// The lane sums of a, b, c and d, in that order.
inline __m128i sum4(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// The products of output sample j's taps (8 * N of them), in four 32-bit lanes.
template <int N> inline __m128i dot(const int16_t *line, const int32_t *pos, const int16_t *coef, int j)
{
    const int16_t *s = line + pos[j];
    const int16_t *c = coef + ptrdiff_t(j) * 8 * N;
    __m128i acc = _mm_madd_epi16(load(s), load(c));
    if constexpr (N == 2)
        acc = _mm_add_epi32(acc, _mm_madd_epi16(load(s + 8), load(c + 8)));
    return acc;
}

template <int N>
void horizontalSse2(const int16_t *line, int dstW, const int32_t *pos, const int16_t *coef, int round, uint8_t *dst,
                    int x)
{
    const __m128i rnd = _mm_set1_epi32(round);
    for (; x + 8 <= dstW; x += 8) {
        __m128i s0 = sum4(dot<N>(line, pos, coef, x), dot<N>(line, pos, coef, x + 1), dot<N>(line, pos, coef, x + 2),
                          dot<N>(line, pos, coef, x + 3));
        __m128i s1 = sum4(dot<N>(line, pos, coef, x + 4), dot<N>(line, pos, coef, x + 5),
                          dot<N>(line, pos, coef, x + 6), dot<N>(line, pos, coef, x + 7));
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, rnd), kHShift);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, rnd), kHShift);
        const __m128i p = _mm_packs_epi32(s0, s1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + x), _mm_packus_epi16(p, p));
    }
    horizontalC(line, dstW, 8 * N, pos, coef, round, dst, x);
}

// The same sums with AVX2 (on machines that have it): twice the samples per instruction.
#define TW_AVX2 __attribute__((target("avx2")))

TW_AVX2 inline __m256i widen16(const uint8_t *p)
{
    return _mm256_cvtepu8_epi16(load(p));
}

TW_AVX2 void verticalAvx2(const uint8_t *const r[8], int w, const int16_t wt[4], int16_t *out)
{
    const uint8_t *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3], *r4 = r[4], *r5 = r[5], *r6 = r[6], *r7 = r[7];
    const __m256i w01 = _mm256_set1_epi32(weightPair(wt[0], wt[1]));
    const __m256i w23 = _mm256_set1_epi32(weightPair(wt[2], wt[3]));
    const __m256i rnd = _mm256_set1_epi32(1 << (kVShift - 1));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m256i s0 = _mm256_add_epi16(widen16(r0 + x), widen16(r7 + x));
        const __m256i s1 = _mm256_add_epi16(widen16(r1 + x), widen16(r6 + x));
        const __m256i s2 = _mm256_add_epi16(widen16(r2 + x), widen16(r5 + x));
        const __m256i s3 = _mm256_add_epi16(widen16(r3 + x), widen16(r4 + x));
        // Within each 128-bit half: columns 0-3 in lo, 4-7 in hi, packed back in order.
        __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(s0, s1), w01),
                                      _mm256_madd_epi16(_mm256_unpacklo_epi16(s2, s3), w23));
        __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(s0, s1), w01),
                                      _mm256_madd_epi16(_mm256_unpackhi_epi16(s2, s3), w23));
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, rnd), kVShift);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, rnd), kVShift);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_packs_epi32(lo, hi));
    }
    verticalSse2(r, w, wt, out, x);
}

TW_AVX2 void widenAvx2(const uint8_t *src, int w, int16_t *out)
{
    int x = 0;
    for (; x + 16 <= w; x += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_slli_epi16(widen16(src + x), kLineShift));
    widenSse2(src, w, out, x);
}

// Output samples j and j + 1's products, each in four 32-bit lanes of its 128-bit half.
template <int N> TW_AVX2 inline __m256i dot2(const int16_t *line, const int32_t *pos, const int16_t *coef, int j)
{
    const int16_t *c = coef + ptrdiff_t(j) * 8 * N;
    if constexpr (N == 1) {
        const __m256i s =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load(line + pos[j])), load(line + pos[j + 1]), 1);
        return _mm256_madd_epi16(s, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c)));
    } else {
        const __m256i a = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + pos[j])),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c)));
        const __m256i b = _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + pos[j + 1])),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c + 16)));
        return _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
    }
}

template <int N>
TW_AVX2 void horizontalAvx2(const int16_t *line, int dstW, const int32_t *pos, const int16_t *coef, int round,
                            uint8_t *dst)
{
    const __m256i rnd = _mm256_set1_epi32(round);
    int x = 0;
    for (; x + 8 <= dstW; x += 8) {
        const __m256i a = dot2<N>(line, pos, coef, x), b = dot2<N>(line, pos, coef, x + 2);
        const __m256i c = dot2<N>(line, pos, coef, x + 4), d = dot2<N>(line, pos, coef, x + 6);
        // Lane sums: samples x, x+2, x+4, x+6 in the low half, x+1, x+3, x+5, x+7 in the high.
        const __m256i ab = _mm256_add_epi32(_mm256_unpacklo_epi32(a, b), _mm256_unpackhi_epi32(a, b));
        const __m256i cd = _mm256_add_epi32(_mm256_unpacklo_epi32(c, d), _mm256_unpackhi_epi32(c, d));
        __m256i s = _mm256_add_epi32(_mm256_unpacklo_epi64(ab, cd), _mm256_unpackhi_epi64(ab, cd));
        s = _mm256_srai_epi32(_mm256_add_epi32(s, rnd), kHShift);
        const __m128i even = _mm256_castsi256_si128(s), odd = _mm256_extracti128_si256(s, 1);
        const __m128i p = _mm_packs_epi32(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + x), _mm_packus_epi16(p, p));
    }
    horizontalSse2<N>(line, dstW, pos, coef, round, dst, x);
}

TW_AVX2 inline __m256i load32(const void *p)
{
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}

// Block b's eight output samples (before clipping) from a kept line's 8-bit samples.
TW_AVX2 inline __m256i block8(const uint8_t *src, const int32_t *at, const uint8_t *shuffle, const int16_t *coef,
                              __m256i rnd, int b)
{
    at += 2 * b;
    shuffle += ptrdiff_t(b) * 4 * 32;
    coef += ptrdiff_t(b) * 4 * 16;
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(load(src + at[0])), load(src + at[1]), 1);
    __m256i s = _mm256_madd_epi16(_mm256_shuffle_epi8(v, load32(shuffle)), load32(coef));
    s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(v, load32(shuffle + 32)), load32(coef + 16)));
    s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(v, load32(shuffle + 64)), load32(coef + 32)));
    s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_shuffle_epi8(v, load32(shuffle + 96)), load32(coef + 48)));
    return _mm256_srai_epi32(_mm256_add_epi32(s, rnd), kKept8Shift);
}

// A kept line's output samples from its 8-bit samples, two blocks of eight at a time.
TW_AVX2 void horizontal8Avx2(const uint8_t *src, int dstW, int blocks, const int32_t *at, const uint8_t *shuffle,
                             const int16_t *coef, const int32_t *pos, const int16_t *taps, uint8_t *dst)
{
    const __m256i rnd = _mm256_set1_epi32(kKept8Round);
    // After the packs, each 128-bit half holds its four samples of both blocks.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
    int b = 0;
    for (; b + 2 <= blocks; b += 2) {
        const __m256i p =
            _mm256_packs_epi32(block8(src, at, shuffle, coef, rnd, b), block8(src, at, shuffle, coef, rnd, b + 1));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p, p), order);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + ptrdiff_t(b) * kBlock), _mm256_castsi256_si128(bytes));
    }
    if (b < blocks) {
        const __m256i s = block8(src, at, shuffle, coef, rnd, b);
        const __m256i p = _mm256_packs_epi32(s, s);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p, p), order);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + ptrdiff_t(b) * kBlock), _mm256_castsi256_si128(bytes));
    }
    horizontal8C(src, dstW, pos, taps, dst, blocks * kBlock);
}
#endif

} // namespace

bool ShrinkScaler::fits(int srcW, int srcH, int dstW, int dstH)
{
    // Half the lines, or all of them and fewer columns; 1 to 2.5 times fewer columns.
    auto planeFits = [](int sw, int sh, int dw, int dh) {
        return dh > 0 && (sh == 2 * dh || (sh == dh && dw < sw)) && dw > 0 && dw <= sw && 2 * sw <= 5 * dw && sw >= 16;
    };
    return planeFits(srcW, srcH, dstW, dstH) &&
           planeFits(ceilHalf(srcW), ceilHalf(srcH), ceilHalf(dstW), ceilHalf(dstH));
}

bool ShrinkScaler::runs(Code code)
{
    switch (code) {
    case Code::Portable:
        return true;
#if defined(__SSE2__)
    case Code::Sse2:
        return true;
    case Code::Avx2:
        return __builtin_cpu_supports("avx2") != 0;
#endif
    default:
        return false;
    }
}

bool ShrinkScaler::quickerThanSwscale(int srcH, int dstH)
{
    const Code code = fastest();
    return code == Code::Avx2 || (code == Code::Sse2 && srcH == 2 * dstH);
}

ShrinkScaler::Code ShrinkScaler::fastest()
{
    return runs(Code::Avx2) ? Code::Avx2 : runs(Code::Sse2) ? Code::Sse2 : Code::Portable;
}

ShrinkScaler::ShrinkScaler(int srcW, int srcH, int dstW, int dstH, Code code)
    : code_(runs(code) ? code : Code::Portable), planes_{makePlane(srcW, srcH, dstW, dstH),
                                                         makePlane(ceilHalf(srcW), ceilHalf(srcH), ceilHalf(dstW),
                                                                   ceilHalf(dstH))},
      halve_(srcH != dstH), hRound_(halve_ ? kHalvedRound : kKeptRound)
{
    // Where the lines are halved, output line i is centred between source lines 2i and 2i + 1: the taps 2i - 3 .. 2i +
    // 4 lie 3.5, 2.5, 1.5 and 0.5 lines either side, the kernel stretched by 2.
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

ShrinkScaler::Plane ShrinkScaler::makePlane(int srcW, int srcH, int dstW, int dstH)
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
            win[size_t(std::clamp(start + k, 0, srcW - 1) - at)] += w[size_t(best) + size_t(k)];
        pl.pos[size_t(i)] = at;
        quantise(win, pl.coef.data() + size_t(i) * size_t(pl.taps));
    }
    makeBlocks(pl);
    return pl;
}

void ShrinkScaler::makeBlocks(Plane &pl)
{
    if (pl.taps != 8)
        return;
    // A group of four output samples reads the 16 source samples from its first one's first tap
    // (at the line's end, its last 16), and fits where all its taps lie within them.
    auto groupAt = [&pl](size_t first) { return std::min(pl.pos[first], pl.srcW - kGroupSpan); };
    auto groupFits = [&pl, &groupAt](int first) {
        const int at = groupAt(size_t(first));
        return at >= 0 && pl.pos[size_t(first)] >= at && pl.pos[size_t(first) + kGroup - 1] + 8 - at <= kGroupSpan;
    };
    while ((pl.blocks + 1) * kBlock <= pl.dstW && groupFits(pl.blocks * kBlock) &&
           groupFits(pl.blocks * kBlock + kGroup))
        ++pl.blocks;
    const size_t blocks = size_t(pl.blocks);
    pl.blockAt.resize(2 * blocks);
    pl.blockShuffle.resize(blocks * 4 * 32);
    pl.blockCoef.resize(blocks * 4 * 16);
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t half = 0; half < 2; ++half) {
            const size_t first = b * kBlock + half * kGroup;
            const int at = groupAt(first);
            pl.blockAt[2 * b + half] = at;
            for (size_t pair = 0; pair < 4; ++pair) {
                // Lane l of the half: output sample first + l's taps 2 * pair and 2 * pair + 1, as
                // 16-bit samples (the upper bytes zero).
                uint8_t *shuffle = pl.blockShuffle.data() + (b * 4 + pair) * 32 + half * 16;
                int16_t *coef = pl.blockCoef.data() + (b * 4 + pair) * 16 + half * 8;
                for (size_t l = 0; l < kGroup; ++l) {
                    const int from = pl.pos[first + l] - at + int(2 * pair);
                    shuffle[4 * l] = uint8_t(from);
                    shuffle[4 * l + 1] = 0x80;
                    shuffle[4 * l + 2] = uint8_t(from + 1);
                    shuffle[4 * l + 3] = 0x80;
                    coef[2 * l] = pl.coef[(first + l) * 8 + 2 * pair];
                    coef[2 * l + 1] = pl.coef[(first + l) * 8 + 2 * pair + 1];
                }
            }
        }
    }
}

void ShrinkScaler::scale(const uint8_t *const src[3], const int srcStride[3], uint8_t *const dst[3],
                         const int dstStride[3]) const
{
    std::vector<int16_t> line(size_t(planes_[0].srcW));
    for (int p = 0; p < 3; ++p)
        scalePlane(planes_[p ? 1 : 0], src[p], srcStride[p], dst[p], dstStride[p], line.data());
}

void ShrinkScaler::sourceLine(const Plane &pl, const uint8_t *src, int srcStride, int y, int16_t *line) const
{
    if (!halve_) {
        const uint8_t *row = src + ptrdiff_t(y) * srcStride;
        switch (code_) {
#if defined(__SSE2__)
        case Code::Avx2:
            widenAvx2(row, pl.srcW, line);
            return;
        case Code::Sse2:
            widenSse2(row, pl.srcW, line, 0);
            return;
#endif
        default:
            widenC(row, pl.srcW, line, 0);
            return;
        }
    }
    const uint8_t *rows[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = src + ptrdiff_t(std::clamp(2 * y - 3 + k, 0, pl.srcH - 1)) * srcStride;
    switch (code_) {
#if defined(__SSE2__)
    case Code::Avx2:
        verticalAvx2(rows, pl.srcW, vcoef_, line);
        return;
    case Code::Sse2:
        verticalSse2(rows, pl.srcW, vcoef_, line, 0);
        return;
#endif
    default:
        verticalC(rows, pl.srcW, vcoef_, line, 0);
        return;
    }
}

void ShrinkScaler::scalePlane(const Plane &pl, const uint8_t *src, int srcStride, uint8_t *dst, int dstStride,
                              int16_t *line) const
{
    const int32_t *pos = pl.pos.data();
    const int16_t *coef = pl.coef.data();
    for (int y = 0; y < pl.dstH; ++y) {
        uint8_t *out = dst + ptrdiff_t(y) * dstStride;
#if defined(__SSE2__)
        if (!halve_ && code_ == Code::Avx2 && pl.taps == 8) {
            horizontal8Avx2(src + ptrdiff_t(y) * srcStride, pl.dstW, pl.blocks, pl.blockAt.data(),
                            pl.blockShuffle.data(), pl.blockCoef.data(), pos, coef, out);
            continue;
        }
#endif
        sourceLine(pl, src, srcStride, y, line);
        switch (code_) {
#if defined(__SSE2__)
        case Code::Avx2:
            if (pl.taps == 8)
                horizontalAvx2<1>(line, pl.dstW, pos, coef, hRound_, out);
            else
                horizontalAvx2<2>(line, pl.dstW, pos, coef, hRound_, out);
            break;
        case Code::Sse2:
            if (pl.taps == 8)
                horizontalSse2<1>(line, pl.dstW, pos, coef, hRound_, out, 0);
            else
                horizontalSse2<2>(line, pl.dstW, pos, coef, hRound_, out, 0);
            break;
#endif
        default:
            horizontalC(line, pl.dstW, pl.taps, pos, coef, hRound_, out, 0);
            break;
        }
    }
}

} // namespace tmpgenc
