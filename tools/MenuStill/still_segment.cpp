// SPDX-License-Identifier: GPL-3.0-or-later
#include "still_segment.h"

#include <algorithm>

namespace menustill {

namespace {

// Mux rates in units of 50 bytes a second and the clock ticks (90 kHz) between packs: a Video CD
// reads 75 sectors a second (1411200 bit/s as the CD counts them), a Super Video CD up to twice
// that (7218 is FFmpeg's and our encoder's Super Video CD rate).
constexpr uint32_t kVcdMuxRate = 3528;
constexpr int64_t kVcdPackTicks = 1200;
constexpr uint32_t kSvcdMuxRate = 7218;
constexpr int64_t kSvcdPackTicks = 600;
// The picture is shown this long after its last pack has arrived.
constexpr int64_t kShowDelayTicks = 9000;

constexpr size_t kPesHeader = 6; // start code, stream id, length

class Writer {
public:
    explicit Writer(bool mpeg2) : mpeg2_(mpeg2) {}

    size_t packHeaderSize() const { return mpeg2_ ? 14 : 12; }
    uint32_t muxRate() const { return mpeg2_ ? kSvcdMuxRate : kVcdMuxRate; }
    int64_t packTicks() const { return mpeg2_ ? kSvcdPackTicks : kVcdPackTicks; }

    void startPack()
    {
        packStart_ = out_.size();
        const uint64_t scr = uint64_t(packs_++) * uint64_t(packTicks());
        put({0x00, 0x00, 0x01, 0xBA});
        const uint32_t mux = muxRate();
        if (mpeg2_) {
            put({uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)), uint8_t(scr >> 20),
                 uint8_t(0x04 | ((scr >> 12) & 0xF8) | ((scr >> 13) & 0x03)), uint8_t(scr >> 5),
                 uint8_t(0x04 | ((scr << 3) & 0xF8)), 0x01, uint8_t(mux >> 14), uint8_t(mux >> 6),
                 uint8_t(((mux << 2) & 0xFC) | 0x03), 0xF8});
        } else {
            put({uint8_t(0x21 | ((scr >> 29) & 0x0E)), uint8_t(scr >> 22), uint8_t(((scr >> 14) & 0xFE) | 1),
                 uint8_t(scr >> 7), uint8_t(((scr << 1) & 0xFE) | 1), uint8_t(0x80 | (mux >> 15)), uint8_t(mux >> 7),
                 uint8_t(((mux << 1) & 0xFE) | 1)});
        }
    }

    void systemHeader(const std::vector<StillStream> &streams)
    {
        const size_t length = 6 + 3 * streams.size();
        const uint32_t rate = muxRate();
        put({0x00, 0x00, 0x01, 0xBB, uint8_t(length >> 8), uint8_t(length)});
        // No audio; constrained parameters and locked clocks for a Video CD (as its motion
        // streams have them); the number of video streams.
        put({uint8_t(0x80 | (rate >> 15)), uint8_t(rate >> 7), uint8_t(((rate << 1) & 0xFE) | 1),
             uint8_t(mpeg2_ ? 0x00 : 0x01), uint8_t((mpeg2_ ? 0x20 : 0xE0) | streams.size()), 0xFF});
        for (const auto &s : streams)
            put({s.streamId, uint8_t(0xE0 | ((s.bufferKb >> 8) & 0x1F)), uint8_t(s.bufferKb)});
    }

    // Fills the pack with one padding packet (at least the 6 bytes of its header must be left).
    void padPack()
    {
        const size_t left = kSectorBytes - (out_.size() - packStart_);
        const size_t length = left - kPesHeader;
        put({0x00, 0x00, 0x01, 0xBE, uint8_t(length >> 8), uint8_t(length)});
        out_.insert(out_.end(), length, 0xFF);
    }

    // The packs of one stream's picture, the first PES packet with its time stamp and buffer size.
    void stream(const StillStream &s, int64_t pts)
    {
        size_t pos = 0;
        bool first = true;
        while (pos < s.data.size()) {
            startPack();
            const size_t extra = mpeg2_ ? (first ? 3 + 8 : 3) : (first ? 7 : 1);
            const size_t room = kSectorBytes - packHeaderSize() - kPesHeader - extra;
            const size_t take = std::min(room, s.data.size() - pos);
            const size_t left = room - take;
            const size_t stuffing = left < kPesHeader ? left : 0;
            const size_t length = extra + stuffing + take;
            put({0x00, 0x00, 0x01, s.streamId, uint8_t(length >> 8), uint8_t(length)});
            const uint8_t bufferHigh = uint8_t(0x60 | ((s.bufferKb >> 8) & 0x1F)); // '01', scale 1024
            if (mpeg2_) {
                put({0x81, uint8_t(first ? 0x81 : 0x00), uint8_t((first ? 8 : 0) + stuffing)});
                if (first) {
                    putTimeStamp(pts);
                    put({0x1E, bufferHigh, uint8_t(s.bufferKb)}); // P-STD buffer in the extension
                }
                out_.insert(out_.end(), stuffing, 0xFF);
            } else {
                out_.insert(out_.end(), stuffing, 0xFF);
                if (first) {
                    put({bufferHigh, uint8_t(s.bufferKb)});
                    putTimeStamp(pts);
                } else {
                    put({0x0F});
                }
            }
            out_.insert(out_.end(), s.data.begin() + std::ptrdiff_t(pos), s.data.begin() + std::ptrdiff_t(pos + take));
            pos += take;
            first = false;
            if (left >= kPesHeader)
                padPack();
        }
    }

    std::vector<uint8_t> take() { return std::move(out_); }

private:
    void put(std::initializer_list<uint8_t> bytes) { out_.insert(out_.end(), bytes); }

    void putTimeStamp(int64_t pts)
    {
        const auto t = uint64_t(pts);
        put({uint8_t(0x21 | ((t >> 29) & 0x0E)), uint8_t(t >> 22), uint8_t(((t >> 14) & 0xFE) | 1), uint8_t(t >> 7),
             uint8_t(((t << 1) & 0xFE) | 1)});
    }

    bool mpeg2_;
    std::vector<uint8_t> out_;
    size_t packStart_ = 0;
    int packs_ = 0;
};

} // namespace

std::vector<uint8_t> stillSegment(const std::vector<StillStream> &streams, bool mpeg2)
{
    Writer w(mpeg2);
    // Every picture is in its decoder's buffer when the last pack has arrived: the time stamp of
    // all of them. A pack carries at least this much of a picture.
    const size_t least = kSectorBytes - w.packHeaderSize() - kPesHeader - 11 - kPesHeader;
    int64_t packs = 1;
    for (const auto &s : streams)
        packs += int64_t((s.data.size() + least - 1) / least);
    const int64_t pts = packs * w.packTicks() + kShowDelayTicks;

    w.startPack();
    w.systemHeader(streams);
    w.padPack();
    for (const auto &s : streams)
        w.stream(s, pts);
    return w.take();
}

} // namespace menustill
