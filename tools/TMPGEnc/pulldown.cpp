// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulldown.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace tmpgenc {

namespace {

// top_field_first and repeat_first_field for display number n of the cycle.
struct Flags {
    bool tff, rff;
};
Flags cycle(int64_t n)
{
    static const Flags k[4] = {{true, true}, {false, false}, {false, true}, {true, false}};
    return k[((n % 4) + 4) % 4];
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int64_t pulldownFieldsBefore(int64_t n)
{
    static const int kIn[4] = {0, 3, 5, 8};
    const int64_t c = floorDiv(n, 4);
    return 10 * c + kIn[n - 4 * c];
}

namespace {

// Rewrites the headers of one coded progressive frame (with any sequence and GOP headers before
// it): progressive_sequence 0, the frame rate code `rateCode` when not 0, and the picture's
// top_field_first and repeat_first_field. False when the picture has no picture coding
// extension or is not coded as a progressive frame.
bool markFrame(uint8_t *data, size_t size, int rateCode, Flags f)
{
    bool sawPicture = false, marked = false;
    for (size_t i = 0; i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t code = data[i + 3];
        if (code == 0xB3 && i + 7 < size) {
            // sequence header: frame_rate_code, the low 4 bits of byte 7
            if (rateCode)
                data[i + 7] = uint8_t((data[i + 7] & 0xF0) | rateCode);
        } else if (code == 0xB5 && i + 8 < size) {
            const int id = data[i + 4] >> 4;
            if (id == 1) {
                data[i + 5] &= uint8_t(~0x08); // sequence extension: progressive_sequence = 0
            } else if (id == 8 && sawPicture && !marked) {
                // picture coding extension: byte 7 holds top_field_first (0x80) and
                // repeat_first_field (0x02); byte 8 progressive_frame (0x80)
                // Both describe a progressive frame only: the picture must have been coded as
                // one (frame picture, frame_pred_frame_dct 0x40 of byte 7, progressive_frame).
                if ((data[i + 6] & 0x03) != 3 || !(data[i + 7] & 0x40) || !(data[i + 8] & 0x80))
                    return false;
                uint8_t b = data[i + 7] & uint8_t(~0x82);
                if (f.tff)
                    b |= 0x80;
                if (f.rff)
                    b |= 0x02;
                data[i + 7] = b;
                marked = true;
            }
        } else if (code == 0x00) {
            sawPicture = true;
        } else if (code >= 0x01 && code <= 0xAF) {
            break; // slices: the headers are behind us
        }
        i += 3;
    }
    return marked;
}

} // namespace

bool setPulldownFlags(uint8_t *data, size_t size, int64_t displayNumber)
{
    // frame_rate_code 1 (23.976) -> 4 (29.97)
    return markFrame(data, size, 4, cycle(displayNumber));
}

bool setProgressiveFrameFlags(uint8_t *data, size_t size, bool topFieldFirst)
{
    return markFrame(data, size, 0, {topFieldFirst, false});
}

bool pulldownPacket(AVPacket *pkt)
{
    if (av_packet_make_writable(pkt) < 0)
        return false;
    if (pkt->pts == AV_NOPTS_VALUE)
        return false;
    if (!setPulldownFlags(pkt->data, size_t(pkt->size), pkt->pts))
        return false;
    const int64_t n = pkt->pts;
    pkt->duration = pulldownFieldsBefore(n + 1) - pulldownFieldsBefore(n);
    pkt->pts = pulldownFieldsBefore(n);
    if (pkt->dts != AV_NOPTS_VALUE)
        pkt->dts = pulldownFieldsBefore(pkt->dts);
    return true;
}

} // namespace tmpgenc
