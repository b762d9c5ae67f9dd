// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/mpeg_vbv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vbv {

namespace {

// Big-endian bits of a byte string, from a byte offset; reads past the end give zeros.
class Bits {
public:
    // The reader keeps a reference to the string, so the string must outlive it; the position is
    // counted in bits, starting at offset * 8.
    Bits(const std::string &s, size_t offset) : s_(s), bit_(offset * 8) {}
    uint32_t read(int n)
    {
        uint32_t v = 0;
        // Each byte is read from its most significant bit down: reading 3 bits from a byte 0xA0
        // (10100000) gives 101, which is 5.
        for (int i = 0; i < n; ++i, ++bit_) {
            const size_t byte = bit_ / 8;
            const int b = byte < s_.size() ? (uint8_t(s_[byte]) >> (7 - bit_ % 8)) & 1 : 0;
            v = (v << 1) | uint32_t(b);
        }
        return v;
    }

private:
    const std::string &s_;
    size_t bit_;
};

// Besides the 00 00 01 prefix, a fourth byte must follow it so the code byte after the prefix can
// be read.
bool startCodeAt(const std::string &s, size_t i)
{
    return i + 3 < s.size() && s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1;
}

// Testing s[i + 2] == 1 first rejects most positions with a single comparison; the loop stops
// where no code byte could follow a prefix.
size_t nextStartCode(const std::string &s, size_t from)
{
    for (size_t i = from; i + 3 < s.size(); ++i) {
        if (s[i + 2] == 1 && s[i + 1] == 0 && s[i] == 0)
            return i;
    }
    return std::string::npos;
}

// Reads past the end give 0, so headers cut off by the end of the data parse as zeros and the
// length checks that follow report the cut.
unsigned byteAt(const std::string &s, size_t i)
{
    return i < s.size() ? uint8_t(s[i]) : 0;
}

// The payloads of the first video stream's packets of a program stream, joined.
bool programStreamVideo(const std::string &ps, std::string &es, std::string &error)
{
    // videoId stays -1 until the first packet with an id from 0xE0 to 0xEF; later packets of any
    // other id are skipped whole using their length field.
    int videoId = -1;
    size_t i = 0;
    while (i + 4 <= ps.size()) {
        if (!startCodeAt(ps, i) && byteAt(ps, i) == 0) { // the zero bytes after a Video CD's audio packs
            ++i;
            continue;
        }
        if (!startCodeAt(ps, i)) {
            error = "the program stream loses its packet start at byte " + std::to_string(i);
            return false;
        }
        const unsigned id = byteAt(ps, i + 3);
        if (id == 0xB9) // program end
            break;
        if (id == 0xBA) { // pack header: MPEG-2's 14 bytes and stuffing, or MPEG-1's 12
            // When the byte after the code has 01 in its top two bits the pack is the MPEG-2 form,
            // and the low three bits of byte 13 count stuffing bytes: a value of 2 skips 16 bytes.
            i += (byteAt(ps, i + 4) & 0xC0) == 0x40 ? 14 + (byteAt(ps, i + 13) & 7) : 12;
            continue;
        }
        // Any other code below 0xBB is an error here; codes from 0xBB up are handled as packets
        // with a 16-bit length.
        if (id < 0xBB) {
            error = "an unknown start code in the program stream at byte " + std::to_string(i);
            return false;
        }
        // The length counts the bytes after the six that hold the start code and the length
        // itself: a length of 100 at byte 0 makes end 106.
        const size_t length = (byteAt(ps, i + 4) << 8) | byteAt(ps, i + 5);
        const size_t end = i + 6 + length;
        if (end > ps.size()) {
            error = "the program stream ends inside a packet";
            return false;
        }
        const bool video = id >= 0xE0 && id <= 0xEF;
        if (video && videoId < 0)
            videoId = int(id);
        if (int(id) == videoId) {
            size_t h = i + 6;
            // The third byte of an MPEG-2 packet header gives how many header bytes follow it: a
            // value of 5 puts the payload 8 bytes after the length field.
            if ((byteAt(ps, h) & 0xC0) == 0x80) { // MPEG-2 packet header
                h += 3 + byteAt(ps, h + 2);
            } else { // MPEG-1: stuffing, buffer size, time stamps
                while (h < end && byteAt(ps, h) == 0xFF)
                    ++h;
                if ((byteAt(ps, h) & 0xC0) == 0x40)
                    h += 2;
                if ((byteAt(ps, h) & 0xF0) == 0x20)
                    h += 5;
                else if ((byteAt(ps, h) & 0xF0) == 0x30)
                    h += 10;
                else
                    h += 1; // 0x0F: no time stamps
            }
            // Without this check, a header length running past end would make end - h wrap around
            // in the append.
            if (h > end) {
                error = "a video packet's header runs past the packet at byte " + std::to_string(i);
                return false;
            }
            es.append(ps, h, end - h);
        }
        i = end;
    }
    if (videoId < 0) {
        error = "the program stream has no video stream";
        return false;
    }
    return true;
}

// Codes 1 to 8 index the table; 0 and anything from 9 up give 0, which ReadVideoStream then
// rejects.
double frameRateOf(unsigned code)
{
    static const double rates[] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    return code < 9 ? rates[code] : 0;
}

// The seconds from picture n's decoding to the next one's, from the display durations.
std::vector<double> decodeIntervals(const VideoStream &s)
{
    const double field = 1 / (2 * s.frameRate);
    std::vector<double> d(s.pictures.size(), 0);
    int anchorFields = -1; // display of the I or P picture before, in decoding order
    for (size_t n = 0; n < s.pictures.size(); ++n) {
        const Picture &p = s.pictures[n];
        if (p.type == 'B' || s.lowDelay) {
            d[n] = p.fields * field;
        } else {
            d[n] = (anchorFields < 0 ? p.fields : anchorFields) * field;
            anchorFields = p.fields;
        }
    }
    return d;
}

// The bit count covers the picture's whole unit, from begin to end, headers included.
std::string pictureName(const VideoStream &s, size_t n)
{
    const Picture &p = s.pictures[n];
    return "picture " + std::to_string(n) + " (" + std::string(1, p.type) + ", " +
           std::to_string(8 * (p.end - p.begin)) + " bits)";
}

std::string bitsText(double bits)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", bits);
    return b;
}

} // namespace

bool ReadVideoStream(const std::string &bytes, VideoStream &s, std::string &error)
{
    // Clearing s first keeps fields from an earlier stream from carrying over.
    s = VideoStream{};
    std::string esOwned;
    // Only a pack start code at byte 0 marks a program stream; any other input is parsed as an
    // elementary stream as it is, and esBytes counts the elementary stream.
    const bool program = startCodeAt(bytes, 0) && byteAt(bytes, 3) == 0xBA;
    if (program && !programStreamVideo(bytes, esOwned, error))
        return false;
    const std::string &es = program ? esOwned : bytes;
    s.esBytes = es.size();

    unsigned bitRateValue = 0, bufferValue = 0, rateCode = 0;
    bool sawSequence = false, progressiveSequence = false;
    uint64_t unitBegin = 0; // where the next picture's bits begin (its headers included)
    bool unitHasPicture = false;
    for (size_t i = nextStartCode(es, 0); i != std::string::npos; i = nextStartCode(es, i + 4)) {
        const unsigned code = byteAt(es, i + 3);
        // When the current unit already has a picture, any of these codes ends that picture here
        // and starts the next unit, so the headers before a picture count toward that picture's
        // bits.
        const bool opensUnit = code == 0xB3 || code == 0xB8 || code == 0x00;
        if (opensUnit && unitHasPicture) {
            s.pictures.back().end = i;
            unitBegin = i;
            unitHasPicture = false;
        }
        Bits b(es, i + 4);
        if (code == 0xB3) {
            sawSequence = true;
            // Skips the 28 bits before the 4-bit rate code, then the marker bit between the bit
            // rate and the buffer size.
            b.read(12 + 12 + 4);
            rateCode = b.read(4);
            bitRateValue = b.read(18);
            b.read(1);
            bufferValue = b.read(10);
            s.frameRate = frameRateOf(rateCode);
            // The bit rate is in units of 400 bit/s and the buffer in units of 16384 bits: a
            // buffer value of 112 gives 1835008 bits.
            s.bitRate = int64_t(bitRateValue) * 400;
            s.bufferBits = int64_t(bufferValue) * 16384;
        } else if (code == 0xB5) {
            const unsigned id = b.read(4);
            if (id == 1) { // sequence extension
                s.mpeg2 = true;
                b.read(8);
                progressiveSequence = b.read(1) != 0;
                b.read(2 + 2 + 2);
                const unsigned rateExt = b.read(12);
                b.read(1);
                const unsigned bufferExt = b.read(8);
                s.lowDelay = b.read(1) != 0;
                const unsigned n = b.read(2), d = b.read(5);
                // The extension values become the high bits: rateExt 1 with a base of 0 gives (1
                // << 18) * 400 = 104857600 bit/s. The frame rate is scaled by (n + 1) / (d + 1).
                s.bitRate = (int64_t(rateExt) << 18 | bitRateValue) * 400;
                s.bufferBits = (int64_t(bufferExt) << 10 | bufferValue) * 16384;
                s.frameRate = frameRateOf(rateCode) * (n + 1) / (d + 1);
            } else if (id == 8 && unitHasPicture) { // picture coding extension
                b.read(16 + 2);
                // A structure other than 3 is a single field. A full frame in a progressive
                // sequence lasts 2, 4 or 6 fields as repeat and topFirst are 0/0, 1/0 or 1/1; an
                // interlaced frame lasts 2 or 3.
                const unsigned structure = b.read(2);
                const unsigned topFirst = b.read(1);
                b.read(1 + 1 + 1 + 1 + 1);
                const unsigned repeat = b.read(1);
                int fields = 2;
                if (structure != 3)
                    fields = 1;
                else if (progressiveSequence)
                    fields = 2 * (1 + int(repeat) + int(repeat & topFirst));
                else
                    fields = 2 + int(repeat);
                s.pictures.back().fields = fields;
            }
        } else if (code == 0x00) {
            Picture p;
            p.begin = unitBegin;
            p.startCode = i;
            b.read(10);
            // The 3-bit coding type indexes the string, so any value other than 1 to 4 gives '?'.
            p.type = "?IPBD???"[b.read(3)];
            // vbv_delay is counted in 90 kHz ticks; BufferProblem treats 0xFFFF as the mark of a
            // variable-rate stream.
            p.vbvDelay = int(b.read(16));
            s.pictures.push_back(p);
            unitHasPicture = true;
        }
    }
    if (!s.pictures.empty())
        s.pictures.back().end = es.size(); // the sequence end code goes with the last picture
    // Checked after the loop, so a stream fails when a sequence header decoded a frame rate code
    // of 0 or a bit rate of 0.
    if (!sawSequence || s.pictures.empty() || s.frameRate <= 0 || s.bitRate <= 0) {
        error = "no sequence header with a frame rate and a bit rate, or no picture";
        return false;
    }
    return true;
}

std::string BufferProblem(const VideoStream &s, int64_t maxBufferBits)
{
    // An oversized declared buffer is reported before any timing is simulated.
    if (s.bufferBits > maxBufferBits)
        return "the sequence header declares a buffer of " + std::to_string(s.bufferBits) + " bits, more than the " +
               std::to_string(maxBufferBits) + " players have";
    const double rate = double(s.bitRate);
    const double buffer = double(s.bufferBits);
    const double total = 8.0 * double(s.esBytes);
    const std::vector<double> interval = decodeIntervals(s);
    const bool variable =
        std::any_of(s.pictures.begin(), s.pictures.end(), [](const Picture &p) { return p.vbvDelay == 0xFFFF; });
    // What rounding explains: a byte, and one 90 kHz tick of vbv_delay at the stream's rate.
    const double slack = 8 + rate / 90000;

    if (!variable) {
        // Bits arrive at `rate` from the start; each picture is decoded its vbv_delay after its
        // start code has entered, and those times must follow the display intervals.
        double removed = 0, previous = 0;
        for (size_t n = 0; n < s.pictures.size(); ++n) {
            const Picture &p = s.pictures[n];
            // t is when the start code's last byte has arrived at the constant rate, plus
            // vbv_delay ticks: a start code at byte 0 at 1000000 bit/s arrives after 32
            // microseconds.
            const double t = 8.0 * double(p.startCode + 4) / rate + p.vbvDelay / 90000.0;
            // Successive decoding times may differ from the display interval by at most two 90 kHz
            // ticks.
            if (n > 0 && std::abs(t - previous - interval[n - 1]) > 2 / 90000.0)
                return pictureName(s, n) + ": its vbv_delay puts its decoding " +
                       std::to_string(std::lround((t - previous - interval[n - 1]) * 90000)) +
                       " ticks of 90 kHz off the display interval (a picture before it did not fit)";
            // No bits arrive after the stream's last byte, and the buffer holds what has arrived
            // minus the bits of the pictures already decoded.
            const double arrived = std::min(total, rate * t);
            if (arrived - removed > buffer + slack)
                return pictureName(s, n) + ": the buffer overflows before it is decoded (" +
                       bitsText(arrived - removed) + " bits of " + std::to_string(s.bufferBits) + ")";
            // A picture is decoded all at once, so every bit through its end must have arrived by
            // then.
            if (8.0 * double(p.end) > arrived + slack)
                return pictureName(s, n) + ": the buffer underflows, " + bitsText(8.0 * double(p.end) - arrived) +
                       " of its bits have not arrived when it is decoded";
            removed = 8.0 * double(p.end);
            previous = t;
        }
        return {};
    }

    // Bits arrive at `rate` while the buffer is not full; decoding starts once it is full.
    double arrived = std::min(total, buffer);
    // The first picture is decoded once the buffer is full, or once the whole stream has arrived
    // when it is smaller than the buffer.
    double removed = 0;
    for (size_t n = 0; n < s.pictures.size(); ++n) {
        const Picture &p = s.pictures[n];
        if (8.0 * double(p.end) > arrived + slack)
            return pictureName(s, n) + ": the buffer underflows, " + bitsText(8.0 * double(p.end) - arrived) +
                   " of its bits have not arrived when it is decoded";
        removed = 8.0 * double(p.end);
        // Until the next decoding, bits arrive for one interval but stop at the end of the stream
        // and whenever the buffer is full.
        arrived = std::min({total, arrived + rate * interval[n], removed + buffer});
    }
    return {};
}

std::string CheckFile(const std::filesystem::path &file, int64_t maxBufferBits)
{
    // The whole file is read into memory; read and parse errors are prefixed with the file name,
    // and an empty result means no buffer problem.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "cannot read " + file.string();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    VideoStream s;
    std::string error;
    if (!ReadVideoStream(bytes.str(), s, error))
        return file.string() + ": " + error;
    return BufferProblem(s, maxBufferBits);
}

} // namespace vbv
