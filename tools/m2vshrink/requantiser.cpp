// SPDX-License-Identifier: GPL-3.0-or-later
#include "requantiser.h"
#include "bits.h"
#include "vlc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace m2vshrink {

namespace {

// Block positions (row by row) in the order of the two scans.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr uint8_t kAlternate[64] = {0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
                                    41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
                                    51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
                                    53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
// The default intra matrix, row by row.
constexpr uint8_t kDefaultIntra[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                       19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                       22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                       26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
constexpr int kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
                                     24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

constexpr int kPictureStart = 0x00, kExtension = 0xB5;
constexpr int kFramePicture = 3;

// The offset of the next start code (00 00 01) at or after `from`, or `size`.
size_t nextStartCode(const uint8_t *p, size_t from, size_t size)
{
    for (size_t i = from; i + 3 <= size;) {
        const void *z = std::memchr(p + i, 0, size - i);
        if (!z)
            return size;
        i = size_t(static_cast<const uint8_t *>(z) - p);
        if (i + 3 > size)
            return size;
        if (p[i + 1] == 0 && p[i + 2] == 1)
            return i;
        ++i;
    }
    return size;
}

// Sets `n` bits at bit `pos` of `bytes` to `value`.
void setBits(uint8_t *bytes, size_t pos, int n, uint32_t value)
{
    for (int i = 0; i < n; ++i) {
        const size_t b = pos + size_t(i);
        const uint8_t mask = uint8_t(0x80 >> (b & 7));
        if ((value >> (n - 1 - i)) & 1)
            bytes[b >> 3] |= mask;
        else
            bytes[b >> 3] &= uint8_t(~mask);
    }
}

// What the picture header and its coding extension say.
struct PictureInfo {
    int type = 0;
    int fCode[2][2] = {{15, 15}, {15, 15}};
    int structure = kFramePicture;
    bool framePredFrameDct = true, concealment = false, nonLinear = false, intraVlc = false, alternateScan = false;
    bool extension = false; // an MPEG-2 picture coding extension was read
};

// Each input quantiser_scale_code's output code (non-linear scale) and bit weight.
struct ScaleMap {
    int code[32] = {};
    float lambda[32] = {};
    ScaleMap(const Strength &strength, bool nonLinear)
    {
        const double scale = std::max(1.0, strength.scale);
        for (int c = 1; c < 32; ++c) {
            const int in = quantiserScale(c, nonLinear);
            const double target = scale * in;
            // The nearest step (by ratio) of the non-linear scale that is not finer than the input.
            int best = 31;
            for (int k = 1; k < 32; ++k) {
                if (kNonLinearScale[k] < in)
                    continue;
                best = k;
                if (kNonLinearScale[k] >= target) {
                    if (k > 1 && kNonLinearScale[k - 1] >= in &&
                        target * target < double(kNonLinearScale[k]) * kNonLinearScale[k - 1])
                        best = k - 1;
                    break;
                }
            }
            code[c] = best;
            lambda[c] = float(strength.lambda * target * target);
        }
    }
};

// The bits of a coefficient of level one by its run (0 to 63) in either table, its sign
// included: 24 for an escape.
struct CoefficientBits {
    float one[2][64];
    CoefficientBits()
    {
        const Vlc &v = vlc();
        for (int t = 0; t < 2; ++t)
            for (int run = 0; run < 64; ++run) {
                const uint32_t code = v.coefficientOut[t][run][1];
                one[t][run] = float(code ? code & 31 : 24);
            }
    }
};

const CoefficientBits &coefficientBitTable()
{
    static const CoefficientBits table;
    return table;
}

// Re-quantises the slices of one picture. Each coefficient is read, quantised again and, when
// kept, written at once: a macroblock's blocks go to a scratch writer first (a non-intra block
// that is not worth its bits is taken back), and out after the macroblock's header, whose
// coded block pattern and quantiser they decide.
class SliceRequantiser {
public:
    // The words a macroblock's blocks take at most.
    static constexpr size_t kScratchWords = 512;

    SliceRequantiser(const Sequence &seq, const PictureInfo &pic, const ScaleMap &map, uint32_t *scratch)
        : seq_(seq), pic_(pic), map_(map), v_(vlc()), bits_(coefficientBitTable()), scratch_(scratch)
    {
        const uint8_t *scan = pic.alternateScan ? kAlternate : kZigzag;
        for (int k = 0; k < 64; ++k) {
            const float inter = seq.nonIntraMatrix[scan[k]] / 16.0f, intra = seq.intraMatrix[scan[k]] / 16.0f;
            weight2_[0][k] = inter * inter;
            weight2_[1][k] = intra * intra;
        }
    }

    // Re-quantises the slice at `data` (its start code first, `size` bytes, 16 readable bytes
    // after them) onto `out`. False when the slice cannot be read.
    bool run(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
    {
        BitReader r(data, size);
        BitWriter w(out);
        w.room(size + size / 4 + 64);
        r.skip(32);
        if (seq_.verticalSize > 2800)
            r.skip(3);
        const size_t qFrom = r.position();
        const int code = int(r.read(5));
        if (code == 0)
            return false;
        setScale(code);
        const size_t qTo = r.position();
        if (r.peek(1)) {
            r.skip(9);
            while (r.peek(1))
                r.skip(9);
        }
        r.skip(1);
        w.copy(r, 0, qFrom);
        outCodeNow_ = wantCode_;
        w.put(uint32_t(outCodeNow_), 5);
        w.copy(r, qTo, r.position());
        while (r.peek(23) != 0) {
            if (!macroblock(r, w))
                return false;
            if (r.overrun())
                return false;
        }
        return !r.overrun();
    }

private:
    // The quantiser scales of input quantiser_scale_code `code`.
    void setScale(int code)
    {
        wantCode_ = map_.code[code];
        mapsFor(code);
    }

    bool macroblock(BitReader &r, BitWriter &w)
    {
        const size_t a0 = r.position();
        for (int v = 0;;) {
            if (!v_.addressIncrement.read(r, v))
                return false;
            if (v != 0)
                break;
        }
        const size_t a1 = r.position();
        int flags = 0;
        if (!v_.macroblockType[pic_.type].read(r, flags))
            return false;
        const bool forward = flags & kForward, backward = flags & kBackward, intra = flags & kIntra,
                   pattern = flags & kPattern;
        const bool frame = pic_.structure == kFramePicture;
        const size_t t0 = r.position();
        int motionType = frame ? 2 : 1;
        if ((forward || backward) && (!frame || !pic_.framePredFrameDct))
            motionType = int(r.read(2));
        const size_t t1 = r.position();
        const bool dctType = frame && !pic_.framePredFrameDct && (intra || pattern);
        if (dctType)
            r.skip(1);
        const size_t t2 = r.position();
        if (flags & kQuant) {
            const int code = int(r.read(5));
            if (code == 0)
                return false;
            setScale(code);
        }
        const size_t m0 = r.position();
        if ((forward || (intra && pic_.concealment)) &&
            !motionVectors(r, 0, intra ? (frame ? 2 : 1) : motionType, frame))
            return false;
        if (backward && !motionVectors(r, 1, motionType, frame))
            return false;
        if (intra && pic_.concealment)
            r.skip(1);
        const size_t m1 = r.position();
        int cbp = intra ? 63 : 0;
        if (pattern && !v_.blockPattern.read(r, cbp))
            return false;

        // The blocks, quantised again onto the scratch writer.
        blocks_ = WordWriter{scratch_, 0, 0};
        int outCbp = 0;
        size_t firstBlock = SIZE_MAX;
        for (int b = 0; b < 6; ++b) {
            if (!(cbp & (32 >> b)))
                continue;
            if (firstBlock == SIZE_MAX)
                firstBlock = r.position();
            bool coded = true;
            if (intra ? !intraBlock(r, b) : !interBlock<false>(r, coded))
                return false;
            if (coded)
                outCbp |= 32 >> b;
        }
        if (r.overrun())
            return false;
        if (!intra && !outCbp && !forward && !backward) {
            // A P macroblock without motion compensation has no uncoded form: its first block
            // keeps its coefficients.
            for (int b = 0; b < 6; ++b)
                if (cbp & (32 >> b)) {
                    BitReader again = r;
                    again.seek(firstBlock);
                    bool coded = true;
                    if (!interBlock<true>(again, coded))
                        return false;
                    outCbp = 32 >> b;
                    break;
                }
        }
        unsigned outFlags = unsigned(flags) & ~unsigned(kQuant | kPattern);
        if (!intra && outCbp)
            outFlags |= kPattern;
        if ((intra || outCbp) && wantCode_ != outCodeNow_) {
            outFlags |= kQuant;
            outCodeNow_ = wantCode_;
        }
        const Code &type = v_.typeCode[pic_.type][outFlags];
        if (type.length == 0)
            return false;

        w.room((m1 - a0) / 8 + 32);
        w.copy(r, a0, a1);
        w.put(type.bits, type.length);
        w.copy(r, t0, t1);
        if (dctType && (intra || outCbp))
            w.copy(r, t1, t2);
        if (outFlags & kQuant)
            w.put(uint32_t(outCodeNow_), 5);
        w.copy(r, m0, m1);
        if (!intra && outCbp) {
            const Code &c = v_.blockPatternCode[outCbp];
            w.put(c.bits, c.length);
        }
        w.append(scratch_, size_t(blocks_.next - scratch_), blocks_.tail(), blocks_.fill);
        return true;
    }

    // motion_vectors(s): field selects, codes, residuals and dual-prime differentials, read past.
    bool motionVectors(BitReader &r, int s, int motionType, bool frame)
    {
        int count = 1;
        bool fieldFormat = !frame, dualPrime = false;
        if (frame) {
            if (motionType == 1) {
                count = 2;
                fieldFormat = true;
            } else if (motionType == 3) {
                fieldFormat = true;
                dualPrime = true;
            }
        } else if (motionType == 2) {
            count = 2;
        } else if (motionType == 3) {
            dualPrime = true;
        }
        for (int k = 0; k < count; ++k) {
            if (count == 2 || (fieldFormat && !dualPrime))
                r.skip(1); // motion_vertical_field_select
            for (int t = 0; t < 2; ++t) {
                int magnitude = 0;
                if (!v_.motionCode.read(r, magnitude))
                    return false;
                if (magnitude != 0) {
                    r.skip(1);
                    if (pic_.fCode[s][t] != 1)
                        r.skip(pic_.fCode[s][t] - 1);
                }
                int dm = 0;
                if (dualPrime && !v_.dmVector.read(r, dm))
                    return false;
            }
        }
        return true;
    }

    // The next coefficient of a block in `table`: false at the end of the block (`ok` false
    // when the code is not a valid one).
    static bool nextCoefficient(BitReader &r, const CoefficientTable &table, int &run, int &magnitude, uint32_t &sign,
                                bool &ok)
    {
        const uint32_t next = r.peek(24);
        const CoefficientEntry &e = table.at(next >> 8);
        if (e.kind == CoefficientEntry::Value) {
            // The code and its sign bit.
            r.skip(e.length + 1);
            run = e.run;
            magnitude = e.level;
            sign = (next >> (23 - e.length)) & 1;
            return true;
        }
        if (e.kind == CoefficientEntry::EndOfBlock) {
            r.skip(e.length);
            return false;
        }
        if (e.kind == CoefficientEntry::Escape) {
            // The escape code, the run in 6 bits and the signed level in 12.
            r.skip(24);
            run = int((next >> 12) & 63);
            int level = int(next & 0xFFF);
            if (level >= 2048)
                level -= 4096;
            if (level == 0 || level == -2048) {
                ok = false;
                return false;
            }
            sign = level < 0 ? 1 : 0;
            magnitude = std::abs(level);
            return true;
        }
        ok = false;
        return false;
    }

    // Writes a kept coefficient (not the first '1s' form).
    void putCoefficient(WordWriter &out, int table, int run, int magnitude, uint32_t sign) const
    {
        const uint32_t code = magnitude < 64 ? v_.coefficientOut[table][run][magnitude] : 0;
        if (code) {
            out.put((code >> 5) | sign, int(code & 31));
        } else {
            // Escape, run, and the level in 12 bits of two's complement.
            const uint32_t level = uint32_t(sign ? -magnitude : magnitude) & 0xFFF;
            out.put(uint32_t(1) << 18 | uint32_t(run) << 12 | level, 24);
        }
    }

    // How one input quantiser scale is re-quantised, for intra or non-intra blocks: the new
    // level of each small input level and, for a new level of one, what keeping it saves in
    // error, in bits (the weight of a bit against the squared error is the strength's), before
    // the square of the position's matrix weight over 16 scales it.
    struct LevelMap {
        static constexpr int kLevels = 32;
        uint16_t level[kLevels];
        float gain[kLevels];
        float ratio = 1; // the new level over the input one (non-intra: over 2 l + 1)
        float bitsPerError = 1;
    };

    // The new level of input level l1 with its gain (for levels beyond the map too). The
    // coefficient's value lies at l1 input steps (intra) or l1 + 1/2 (non-intra); the new level
    // is the nearest one a decoder reconstructs: intra ones at whole new steps, non-intra ones at
    // l + 1/2 new steps or zero, so a value below 3/4 of a new step goes to zero. The squared
    // error saved by a level of one over zero is, in new steps squared, 2x - 1 (intra) or
    // 3x - 9/4 (non-intra) where x is the value in new steps.
    static int newLevel(const LevelMap &m, bool intra, int l1, float &gain)
    {
        gain = 0;
        if (intra) {
            const float x = float(l1) * m.ratio;
            const int l2 = std::min(int(std::lround(x)), 2047);
            if (l2 == 1)
                gain = (2 * x - 1) * m.bitsPerError;
            return l2;
        }
        const float x = float(2 * l1 + 1) * m.ratio;
        int l2 = std::min(int(x), 2047);
        if (l2 == 0 && x >= 0.75f)
            l2 = 1;
        if (l2 == 1)
            gain = (3 * x - 2.25f) * m.bitsPerError;
        return l2;
    }

    // The maps of input quantiser_scale_code `code` (made on first use in the picture).
    void mapsFor(int code)
    {
        if (!(mapped_ & (1u << code))) {
            mapped_ |= 1u << code;
            const int in = quantiserScale(code, pic_.nonLinear), out = kNonLinearScale[map_.code[code]];
            for (int intra = 0; intra < 2; ++intra) {
                LevelMap &m = maps_[intra][code];
                m.ratio = intra ? float(in) / float(out) : float(in) / float(2 * out);
                m.bitsPerError = float(out) * float(out) / map_.lambda[code];
                for (int l = 0; l < LevelMap::kLevels; ++l) {
                    float gain = 0;
                    m.level[l] = uint16_t(newLevel(m, intra, l, gain));
                    m.gain[l] = gain;
                }
            }
        }
        levels_[0] = &maps_[0][code];
        levels_[1] = &maps_[1][code];
    }

    // An intra block read, quantised again and written: each coefficient at its nearest new
    // level, one whose new level is one kept only where the error it saves is worth its bits.
    // The reader and writer work in local copies, kept in registers.
    bool intraBlock(BitReader &reader, int b)
    {
        BitReader r = reader;
        WordWriter out = blocks_;
        const size_t dcFrom = r.position();
        int size = 0;
        if (!v_.dcSize[b >= 4 ? 1 : 0].read(r, size))
            return false;
        r.skip(size);
        const int dcBits = int(r.position() - dcFrom);
        out.put(peekAt(r.data(), dcFrom, dcBits), dcBits);
        const int table = pic_.intraVlc ? 1 : 0;
        const CoefficientTable &codes = v_.coefficient[table];
        const float *oneBits = bits_.one[table];
        const float *weight = weight2_[1];
        const LevelMap &m = *levels_[1];
        int pos = 1, last = 0;
        for (;;) {
            int run = 0, l1 = 0;
            uint32_t sign = 0;
            bool ok = true;
            if (!nextCoefficient(r, codes, run, l1, sign, ok)) {
                if (!ok)
                    return false;
                break;
            }
            pos += run;
            if (pos > 63 || r.overrun())
                return false;
            float gain = 0;
            int l2 = 0;
            if (l1 < LevelMap::kLevels) {
                l2 = m.level[l1];
                gain = m.gain[l1];
            } else {
                l2 = newLevel(m, true, l1, gain);
            }
            const int at = pos++;
            if (l2 == 0)
                continue;
            const int gap = at - last - 1;
            if (l2 == 1 && weight[at] * gain <= oneBits[gap])
                continue;
            putCoefficient(out, table, gap, l2, sign);
            last = at;
        }
        const Code &eob = v_.endOfBlock[table];
        out.put(eob.bits, eob.length);
        reader = r;
        blocks_ = out;
        return true;
    }

    // A non-intra block read, quantised again and written, as an intra block; the whole block
    // is taken back (`coded` false) where its end-of-block code costs more than what its
    // coefficients save, unless Keep, which keeps at least one coefficient.
    template <bool Keep> bool interBlock(BitReader &reader, bool &coded)
    {
        BitReader r = reader;
        WordWriter out = blocks_;
        const CoefficientTable &codes = v_.coefficient[0];
        const float *oneBits = bits_.one[0];
        const float *weight = weight2_[0];
        const LevelMap &m = *levels_[0];
        int pos = 0, last = -1, n = 0;
        float margin = 0;  // what the kept levels of one save over their bits
        bool sure = false; // a level above one is kept: the block stays
        int run = 0, l1 = 1;
        uint32_t sign = 0;
        bool ok = true;
        if (r.peek(1))
            sign = r.read(2) & 1; // the first coefficient's '1s': run 0, level 1
        else if (!nextCoefficient(r, codes, run, l1, sign, ok))
            return false; // no block is empty
        for (;;) {
            pos += run;
            if (pos > 63 || r.overrun())
                return false;
            float gain = 0;
            int l2 = 0;
            if (l1 < LevelMap::kLevels) {
                l2 = m.level[l1];
                gain = m.gain[l1];
            } else {
                l2 = newLevel(m, false, l1, gain);
            }
            const int at = pos++;
            const bool force = Keep && n == 0;
            if (force && l2 == 0)
                l2 = 1;
            if (l2 == 1) {
                // Kept where what it saves is worth its bits (the first coefficient's '1s' two).
                const int gap = at - last - 1;
                const float worth = weight[at] * gain - (at == 0 ? 2.0f : oneBits[gap]);
                if (worth > 0 || force) {
                    margin += worth;
                    if (at == 0)
                        out.put(2 | sign, 2);
                    else
                        putCoefficient(out, 0, gap, 1, sign);
                    ++n;
                    last = at;
                }
            } else if (l2 > 1) {
                sure = true;
                putCoefficient(out, 0, at - last - 1, l2, sign);
                ++n;
                last = at;
            }
            if (!nextCoefficient(r, codes, run, l1, sign, ok)) {
                if (!ok)
                    return false;
                break;
            }
        }
        reader = r;
        if (!Keep && !sure && (n == 0 || margin <= float(v_.endOfBlock[0].length))) {
            coded = false; // the writer stays where it was
            return true;
        }
        const Code &eob = v_.endOfBlock[0];
        out.put(eob.bits, eob.length);
        blocks_ = out;
        coded = true;
        return true;
    }

    const Sequence &seq_;
    const PictureInfo &pic_;
    const ScaleMap &map_;
    const Vlc &v_;
    const CoefficientBits &bits_;
    uint32_t *scratch_;    // a macroblock's blocks, before its header is written
    WordWriter blocks_;    // where they stand
    float weight2_[2][64]; // [intra][scan index]: (the quantiser matrix's weight / 16) squared
    LevelMap maps_[2][32]; // [intra][input quantiser_scale_code]
    uint32_t mapped_ = 0;  // the codes whose maps are made
    const LevelMap *levels_[2] = {};
    int wantCode_ = 1, outCodeNow_ = 1;
};

void readMatrix(BitReader &r, uint8_t *matrix)
{
    for (int k = 0; k < 64; ++k)
        matrix[kZigzag[k]] = uint8_t(r.read(8));
}

} // namespace

int quantiserScale(int code, bool nonLinear)
{
    return nonLinear ? kNonLinearScale[code & 31] : 2 * (code & 31);
}

Sequence::Sequence()
{
    std::memcpy(intraMatrix, kDefaultIntra, 64);
    std::memset(nonIntraMatrix, 16, 64);
}

void readSequenceUnit(Sequence &seq, const uint8_t *unit, size_t size)
{
    std::vector<uint8_t> padded(unit, unit + size);
    padded.resize(size + 16, 0);
    BitReader r(padded.data(), size);
    r.skip(24);
    const int code = int(r.read(8));
    if (code == 0xB3) {
        r.skip(12);
        seq.verticalSize = int(r.read(12));
        r.skip(4 + 4 + 18 + 1 + 10 + 1);
        std::memcpy(seq.intraMatrix, kDefaultIntra, 64);
        std::memset(seq.nonIntraMatrix, 16, 64);
        if (r.bit())
            readMatrix(r, seq.intraMatrix);
        if (r.bit())
            readMatrix(r, seq.nonIntraMatrix);
    } else if (code == kExtension && r.read(4) == 1) {
        seq.mpeg2 = true;
        r.skip(8 + 1);
        seq.chromaFormat = int(r.read(2));
        r.skip(2);
        seq.verticalSize = (seq.verticalSize & 0xFFF) | int(r.read(2)) << 12;
    }
}

void readPictureMatrices(Sequence &seq, const uint8_t *unit, size_t size)
{
    for (size_t at = nextStartCode(unit, 3, size); at + 8 <= size; at = nextStartCode(unit, at + 3, size)) {
        const int code = unit[at + 3];
        if (code >= 0x01 && code <= 0xAF)
            return; // the slices: no more extensions
        if (code != kExtension || (unit[at + 4] >> 4) != 3)
            continue;
        const size_t end = nextStartCode(unit, at + 3, size);
        std::vector<uint8_t> padded(unit + at, unit + end);
        padded.resize(end - at + 16, 0);
        BitReader r(padded.data(), end - at);
        r.skip(36);
        if (r.bit())
            readMatrix(r, seq.intraMatrix);
        if (r.bit())
            readMatrix(r, seq.nonIntraMatrix);
    }
}

PictureResult Requantiser::picture(const Sequence &seq, const uint8_t *unit, size_t size, const Strength &strength,
                                   std::vector<uint8_t> &out)
{
    PictureResult result;
    if (size < 8 || unit[3] != kPictureStart)
        return result;
    const size_t start = out.size();
    PictureInfo pic;
    pic.type = (unit[5] >> 3) & 7; // after the start code and the 10-bit temporal reference
    result.codingType = pic.type;
    bool ok = pic.type >= 1 && pic.type <= 3 && seq.mpeg2 && seq.chromaFormat == 1;
    // First every unit in order: the picture header, extensions and user data as they are (the
    // VBV delay and the scale type changed), the slices quantised again.
    std::optional<ScaleMap> map;
    std::optional<SliceRequantiser> slices;
    std::vector<size_t> units;
    for (size_t at = 0; at < size; at = nextStartCode(unit, at + 3, size))
        units.push_back(at);
    units.push_back(size);
    for (size_t k = 0; k + 1 < units.size(); ++k) {
        const uint8_t *u = unit + units[k];
        const size_t n = units[k + 1] - units[k];
        const int code = n >= 4 ? u[3] : -1;
        if (code >= 0x01 && code <= 0xAF) {
            result.slicesIn += n;
            ok = ok && pic.extension;
            if (ok) {
                // A slice is read where it is when the picture's next 16 bytes follow it, else
                // from a copy with 16 zero bytes after it.
                const uint8_t *data = u;
                if (units[k + 1] + 16 > size) {
                    padded_.assign(u, u + n);
                    padded_.resize(n + 16, 0);
                    data = padded_.data();
                }
                const size_t before = out.size();
                if (!map)
                    map.emplace(strength, pic.nonLinear);
                if (!slices) {
                    scratch_.resize(SliceRequantiser::kScratchWords);
                    slices.emplace(seq, pic, *map, scratch_.data());
                }
                if (!slices->run(data, n, out)) {
                    ok = false;
                    ++result.damagedSlices;
                    out.resize(before);
                } else {
                    result.slicesOut += out.size() - before;
                }
            }
            continue;
        }
        const size_t before = out.size();
        out.insert(out.end(), u, u + n);
        if (code == kPictureStart && n >= 8) {
            setBits(out.data() + before, 45, 16, 0xFFFF); // vbv_delay: variable rate
        } else if (code == kExtension && n >= 8) {
            padded_.assign(u, u + n);
            padded_.resize(n + 16, 0);
            BitReader r(padded_.data(), n);
            r.skip(32);
            const int id = int(r.read(4));
            if (id == 8) {
                pic.extension = true;
                for (auto &s : pic.fCode)
                    for (int &f : s)
                        f = int(r.read(4));
                r.skip(2); // intra_dc_precision
                pic.structure = int(r.read(2));
                r.skip(1); // top_field_first
                pic.framePredFrameDct = r.bit();
                pic.concealment = r.bit();
                pic.nonLinear = r.bit();
                pic.intraVlc = r.bit();
                pic.alternateScan = r.bit();
                setBits(out.data() + before, 59, 1, 1); // q_scale_type: non-linear
            }
        }
    }
    if (!ok || !pic.extension) {
        // Not re-quantised: the picture as it was (only the VBV delay changed).
        out.resize(start);
        out.insert(out.end(), unit, unit + size);
        setBits(out.data() + start, 45, 16, 0xFFFF);
        result.slicesOut = result.slicesIn;
    }
    return result;
}

} // namespace m2vshrink
