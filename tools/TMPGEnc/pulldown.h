// SPDX-License-Identifier: GPL-3.0-or-later
// 3:2 pulldown flags for an MPEG-2 stream of film pictures. FFmpeg's encoder codes the film's
// 23.976 progressive pictures but writes no repeat-field flags; this pass goes over every coded
// picture as it leaves the encoder and marks it the way a DVD or SVCD player expects a soft-
// telecined film: the sequence header's frame rate code becomes 4 (29.97), progressive_sequence
// becomes 0, and each picture's top_field_first / repeat_first_field follow the 3:2 cycle by its
// display number (3 fields top first, 2 bottom first, 3 bottom first, 2 top first). The flags
// change no decoding: the pictures stay progressive frames (progressive_frame 1, frame DCT).
// The packet's time stamps move to the display time line (fields of 1001/60000 s), so the
// multiplexer's buffer model and the audio follow the pictures' display durations.
// Without the cycle, the same rewrite marks progressive frames with a fixed field order.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/rational.h>
}

namespace tmpgenc {

// Fields shown before film picture n (display order) in the 3:2 cycle: 0, 3, 5, 8, 10, ...
int64_t pulldownFieldsBefore(int64_t n);

// The time base of the time stamps pulldownPacket gives: one field of 29.97 video.
constexpr AVRational kFieldTimeBase{1001, 60000};

// Sets the pulldown flags in one coded picture (with any sequence and GOP headers before it),
// in place. `displayNumber` is the picture's number in display order from the stream's start.
// Returns false when the picture has no picture coding extension (not MPEG-2).
bool setPulldownFlags(uint8_t *data, size_t size, int64_t displayNumber);

// Marks one coded progressive frame (FFmpeg's, of a progressive sequence) as a progressive
// frame of a sequence that is not progressive, shown with its top or its bottom field first, as
// most film DVDs code their pictures: progressive_sequence 0, top_field_first `topFieldFirst`,
// no repeated field. The decoded pictures and their timing do not change. False when the picture
// has no picture coding extension or was not coded as a progressive frame.
bool setProgressiveFrameFlags(uint8_t *data, size_t size, bool topFieldFirst);

// The whole pass for one encoder packet whose time stamps count film pictures (time base
// 1001/24000): sets the flags and turns pts, dts and duration into fields (kFieldTimeBase).
// False when the packet cannot be made writable or is not an MPEG-2 picture.
bool pulldownPacket(AVPacket *pkt);

} // namespace tmpgenc
