// SPDX-License-Identifier: GPL-3.0-or-later
// The frames a .d2v project serves (see common/d2v.h): each served frame is one decoded picture,
// or, where the stream's repeat-field flags put the fields of two pictures into one displayed
// frame, the top field of one woven with the bottom field of the other, as a player shows it.
#pragma once
#include "common/d2v.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace tmpgenc {

class ServedFrames {
public:
    // `picture` gives the decoded picture with a display number (non-decreasing between calls;
    // the pointer stays valid until the next call), or nullptr with a message.
    using PictureFn = std::function<const AVFrame *(int64_t, std::string &)>;

    ServedFrames(const tw::d2v::Project &project, PictureFn picture);
    ~ServedFrames();
    ServedFrames(const ServedFrames &) = delete;
    ServedFrames &operator=(const ServedFrames &) = delete;

    int64_t count() const { return int64_t(frames_.size()); }
    // Served frame n (0 <= n < count()); valid until the next call.
    const AVFrame *frame(int64_t n, std::string &error);

private:
    std::vector<tw::d2v::ServedFrame> frames_;
    PictureFn picture_;
    AVFrame *woven_ = nullptr;
};

// Copies the even lines (top field) of `top` and the odd lines (bottom field) of `bottom` into
// `out`; all three have the same size and planar 4:2:0 format.
void weaveFields(const AVFrame *top, const AVFrame *bottom, AVFrame *out);

} // namespace tmpgenc
