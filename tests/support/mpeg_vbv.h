// SPDX-License-Identifier: GPL-3.0-or-later
// The video buffering verifier of MPEG-1 and MPEG-2 video, for tests of the streams the encoder
// writes: a player's decoder has a buffer of the size the sequence header declares, filled at
// the header's bit rate, from which each picture is taken whole at its decoding time. A stream
// that needs more than that buffer holds (overflow), or whose picture is not all there when it
// is due (underflow), stutters or breaks up on a player even though software decoders show it.
//
// The reader takes an MPEG program stream (the video packets of its first video stream) or a
// video elementary stream. The model is the one of the standards' annexes on the verifier:
//   - constant rate (every picture's vbv_delay set): bits enter at the header's rate from the
//     start; each picture is decoded vbv_delay after its start code has entered, and those
//     times must keep the display intervals (a picture that did not fit shows as a late one);
//   - variable rate (vbv_delay 0xFFFF): bits enter at the header's (maximum) rate whenever the
//     buffer is not full; the first picture is decoded once the buffer is full;
//   - pictures follow at their display intervals (repeated fields counted; an I or P picture
//     waits for the display of the I or P picture before it, as reordering asks), and each takes
//     its own bits with the sequence and GOP headers just before it.
// Rounding is allowed for: a byte, and one 90 kHz tick of vbv_delay at the stream's rate.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vbv {

struct Picture {
    uint64_t begin = 0, end = 0; // bytes of the elementary stream it takes (headers before it included)
    uint64_t startCode = 0;      // where its picture start code is
    char type = '?';             // 'I', 'P', 'B' ('D' for MPEG-1's DC pictures)
    int vbvDelay = 0xFFFF;       // 90 kHz ticks; 0xFFFF: not given (variable rate)
    int fields = 2;              // display duration in field periods (a frame picture: 2, or 3 with a repeated field)
};

struct VideoStream {
    bool mpeg2 = false;
    double frameRate = 0;          // the sequence header's (and extension's) frame rate
    int64_t bitRate = 0;           // bit/s the header declares (the maximum when the rate varies)
    int64_t bufferBits = 0;        // vbv_buffer_size in bits
    bool lowDelay = false;         // MPEG-2: no B pictures, no reordering delay
    uint64_t esBytes = 0;          // size of the elementary stream
    std::vector<Picture> pictures; // in decoding order
};

// Reads the video of `bytes` (a program stream or an elementary stream); false with a message
// when it holds no sequence header or no picture, or the packet layer is broken.
bool ReadVideoStream(const std::string &bytes, VideoStream &stream, std::string &error);

// What the model finds wrong with the stream, or "": a buffer declared larger than
// `maxBufferBits` (the profile's), or the first picture that over- or underflows the buffer.
std::string BufferProblem(const VideoStream &stream, int64_t maxBufferBits);

// Reads `file` and checks it; "" when it keeps the buffer model.
std::string CheckFile(const std::filesystem::path &file, int64_t maxBufferBits);

// The largest buffers players have: MPEG-1 Video CD's 40 KiB and MPEG-2 Main Profile at Main
// Level's 224 KiB (Super Video CD and DVD).
inline constexpr int64_t kVideoCdBufferBits = 40 * 1024 * 8;
inline constexpr int64_t kMainLevelBufferBits = 1835008;

} // namespace vbv
