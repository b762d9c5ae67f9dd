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

// The bits of every coefficient (run 0 to 63, level magnitude 0 to 63) in either table, its sign
// included: 24 for an escape.
struct CoefficientBits {
    uint8_t bits[2][64][64];
    CoefficientBits()
    {
        const Vlc &v = vlc();
        for (int t = 0; t < 2; ++t)
            for (int run = 0; run < 64; ++run)
                for (int level = 0; level < 64; ++level) {
                    const int n = run < 32 && level < 41 ? v.coefficientCode[t][run][level].length : 0;
                    bits[t][run][level] = uint8_t(n ? n + 1 : 24);
                }
    }
};

const CoefficientBits &coefficientBitTable()
{
    static const CoefficientBits table;
    return table;
}

struct Block {
    int count = 0;
    uint8_t pos[64];
    int16_t level[64];
    size_t dcFrom = 0, dcTo = 0; // the DC size and differential of an intra block
};

class SliceRequantiser {
public:
    SliceRequantiser(const Sequence &seq, const PictureInfo &pic, const ScaleMap &map)
        : seq_(seq), pic_(pic), map_(map), v_(vlc()), bits_(coefficientBitTable()),
          scan_(pic.alternateScan ? kAlternate : kZigzag)
    {}

    // Re-quantises the slice at `data` (its start code first, `size` bytes, 16 zero bytes after
    // them) onto `out`. False when the slice cannot be read.
    bool run(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
    {
        BitReader r(data, size);
        BitWriter w(out);
        r.skip(32);
        if (seq_.verticalSize > 2800)
            r.skip(3);
        const size_t qFrom = r.position();
        inCode_ = int(r.read(5));
        if (inCode_ == 0)
            return false;
        const size_t qTo = r.position();
        if (r.peek(1)) {
            r.skip(9);
            while (r.peek(1))
                r.skip(9);
        }
        r.skip(1);
        w.copy(r, 0, qFrom);
        outCode_now_ = map_.code[inCode_];
        w.put(uint32_t(outCode_now_), 5);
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
            inCode_ = int(r.read(5));
            if (inCode_ == 0)
                return false;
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
        for (int b = 0; b < 6; ++b) {
            blocks_[b].count = 0;
            if ((cbp & (32 >> b)) && !readBlock(r, b, intra, blocks_[b]))
                return false;
        }
        if (r.overrun())
            return false;

        // Quantised again.
        const int want = map_.code[inCode_];
        const int inScale = quantiserScale(inCode_, pic_.nonLinear);
        const int outScale = kNonLinearScale[want];
        const float lambda = map_.lambda[inCode_];
        int outCbp = 0;
        for (int b = 0; b < 6; ++b)
            if ((cbp & (32 >> b)) && requantise(blocks_[b], out_[b], intra, inScale, outScale, lambda, false))
                outCbp |= 32 >> b;
        if (!intra && !outCbp && !forward && !backward) {
            // A P macroblock without motion compensation has no uncoded form: its first block
            // keeps its coefficients.
            for (int b = 0; b < 6; ++b)
                if (cbp & (32 >> b)) {
                    requantise(blocks_[b], out_[b], intra, inScale, outScale, lambda, true);
                    outCbp = 32 >> b;
                    break;
                }
        }
        unsigned outFlags = unsigned(flags) & ~unsigned(kQuant | kPattern);
        if (!intra && outCbp)
            outFlags |= kPattern;
        if ((intra || outCbp) && want != outCode_now_) {
            outFlags |= kQuant;
            outCode_now_ = want;
        }
        const Code &type = v_.typeCode[pic_.type][outFlags];
        if (type.length == 0)
            return false;

        w.copy(r, a0, a1);
        w.put(type.bits, type.length);
        w.copy(r, t0, t1);
        if (dctType && (intra || outCbp))
            w.copy(r, t1, t2);
        if (outFlags & kQuant)
            w.put(uint32_t(outCode_now_), 5);
        w.copy(r, m0, m1);
        if (!intra) {
            if (outCbp) {
                const Code &c = v_.blockPatternCode[outCbp];
                w.put(c.bits, c.length);
            }
        }
        for (int b = 0; b < 6; ++b)
            if (outCbp & (32 >> b))
                writeBlock(r, w, out_[b], intra);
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

    bool readBlock(BitReader &r, int b, bool intra, Block &blk)
    {
        int pos = 0;
        int table = 0;
        if (intra) {
            blk.dcFrom = r.position();
            int size = 0;
            if (!v_.dcSize[b >= 4 ? 1 : 0].read(r, size))
                return false;
            r.skip(size);
            blk.dcTo = r.position();
            pos = 1;
            table = pic_.intraVlc ? 1 : 0;
        } else if (r.peek(1)) {
            // The first coefficient of a non-intra block: '1s' is run 0, level 1.
            r.skip(1);
            blk.pos[0] = 0;
            blk.level[0] = int16_t(r.bit() ? -1 : 1);
            blk.count = 1;
            pos = 1;
        }
        const std::vector<CoefficientEntry> &codes = v_.coefficient[table];
        for (;;) {
            const uint32_t next = r.peek(24);
            const CoefficientEntry e = codes[next >> 8];
            int run = 0, level = 0;
            if (e.kind == CoefficientEntry::Value) {
                // The code and its sign bit.
                r.skip(e.length + 1);
                run = e.run;
                level = (next >> (23 - e.length)) & 1 ? -int(e.level) : int(e.level);
            } else if (e.kind == CoefficientEntry::EndOfBlock) {
                r.skip(e.length);
                return true;
            } else if (e.kind == CoefficientEntry::Escape) {
                r.skip(6);
                run = int(r.read(6));
                level = int(r.read(12));
                if (level >= 2048)
                    level -= 4096;
                if (level == 0 || level == -2048)
                    return false;
            } else {
                return false;
            }
            pos += run;
            if (pos > 63 || r.overrun())
                return false;
            blk.pos[blk.count] = uint8_t(pos);
            blk.level[blk.count] = int16_t(level);
            ++blk.count;
            ++pos;
        }
    }

    // The bits of coefficient (run, level magnitude) in `table`, its sign included.
    int coefficientBits(int table, int run, int level) const { return level < 64 ? bits_.bits[table][run][level] : 24; }

    // Quantises the block's coefficients for `outScale`, keeping each where its error saved is
    // worth its bits at `lambda`; a non-intra block may lose all of them unless `keep`. False
    // when nothing is left to code (non-intra blocks only). Errors are measured on the values a
    // decoder reconstructs (the transform keeps squared errors as they are).
    bool requantise(const Block &blk, Block &res, bool intra, int inScale, int outScale, float lambda, bool keep)
    {
        res.dcFrom = blk.dcFrom;
        res.dcTo = blk.dcTo;
        const uint8_t *matrix = intra ? seq_.intraMatrix : seq_.nonIntraMatrix;
        const int table = intra && pic_.intraVlc ? 1 : 0;
        int n = 0, last = intra ? 0 : -1;
        float cost = 0, zeroCost = 0;
        for (int i = 0; i < blk.count; ++i) {
            const int pos = blk.pos[i];
            const int w = matrix[scan_[pos]];
            const int l1 = std::abs(int(blk.level[i]));
            const int a = w * inScale, b = w * outScale;
            int target = 0, l2 = 0;
            if (intra) {
                target = (l1 * a) >> 4;
                l2 = (16 * target + (b >> 1)) / b;
            } else {
                target = ((2 * l1 + 1) * a) >> 5;
                l2 = (16 * target) / b;
                if (l2 == 0 && 64 * target >= 3 * b)
                    l2 = 1;
            }
            l2 = std::min(l2, 2047);
            const float zeroError = float(target) * float(target);
            zeroCost += zeroError;
            if (l2 == 0) {
                if (!(keep && n == 0)) {
                    cost += zeroError;
                    continue;
                }
                l2 = 1;
            }
            const int run = pos - last - 1;
            if (l2 >= 2) {
                // Worth its bits at any strength the rate control uses: kept at the nearest level.
                const int e = (intra ? (l2 * b) >> 4 : ((2 * l2 + 1) * b) >> 5) - target;
                cost += float(e) * float(e) + lambda * float(coefficientBits(table, run, l2));
                res.pos[n] = uint8_t(pos);
                res.level[n] = int16_t(blk.level[i] < 0 ? -l2 : l2);
                ++n;
                last = pos;
                continue;
            }
            // A level of one: kept only where the error it saves is worth its bits.
            const int e = (intra ? b >> 4 : (3 * b) >> 5) - target;
            const float best =
                float(e) * float(e) + lambda * float(!intra && n == 0 && run == 0 ? 2 : coefficientBits(table, run, 1));
            if (!(keep && n == 0) && zeroError <= best) {
                cost += zeroError;
                continue;
            }
            cost += best;
            res.pos[n] = uint8_t(pos);
            res.level[n] = int16_t(blk.level[i] < 0 ? -l2 : l2);
            ++n;
            last = pos;
        }
        res.count = n;
        if (intra || keep)
            return true;
        if (n == 0 || zeroCost <= cost + lambda * float(v_.endOfBlock[0].length)) {
            res.count = 0;
            return false;
        }
        return true;
    }

    void writeBlock(const BitReader &r, BitWriter &w, const Block &blk, bool intra)
    {
        const int table = intra && pic_.intraVlc ? 1 : 0;
        if (intra)
            w.copy(r, blk.dcFrom, blk.dcTo);
        int last = intra ? 0 : -1;
        for (int i = 0; i < blk.count; ++i) {
            const int run = blk.pos[i] - last - 1;
            const int level = blk.level[i];
            const int magnitude = std::abs(level);
            const uint32_t sign = level < 0 ? 1 : 0;
            last = blk.pos[i];
            if (!intra && i == 0 && run == 0 && magnitude == 1) {
                w.put(2 | sign, 2);
                continue;
            }
            const Code *c = run < 32 && magnitude < 41 ? &v_.coefficientCode[table][run][magnitude] : nullptr;
            if (c && c->length) {
                w.put((c->bits << 1) | sign, c->length + 1);
            } else {
                w.put(v_.escape.bits, v_.escape.length);
                w.put(uint32_t(run), 6);
                w.put(uint32_t(level) & 0xFFF, 12);
            }
        }
        const Code &eob = v_.endOfBlock[table];
        w.put(eob.bits, eob.length);
    }

    const Sequence &seq_;
    const PictureInfo &pic_;
    const ScaleMap &map_;
    const Vlc &v_;
    const CoefficientBits &bits_;
    const uint8_t *scan_;
    int inCode_ = 1, outCode_now_ = 1;
    Block blocks_[6], out_[6];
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
                padded_.assign(u, u + n);
                padded_.resize(n + 16, 0);
                const size_t before = out.size();
                if (!map)
                    map.emplace(strength, pic.nonLinear);
                SliceRequantiser slice(seq, pic, *map);
                if (!slice.run(padded_.data(), n, out)) {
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
