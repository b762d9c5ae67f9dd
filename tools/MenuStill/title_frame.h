// SPDX-License-Identifier: GPL-3.0-or-later
// One picture of a title: decoded from its MPEG file at a given time, and scaled into its place
// on the menu.
#pragma once
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "menu_picture.h"

namespace menustill {

struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// The picture shown `seconds` after the start of the file's first video stream (its last picture
// when the file is shorter). False, with the reason in `error`, when the file holds no picture.
bool grabFrame(const std::string &path, double seconds, FramePtr &frame, std::string &error);

// Scales the whole frame into `place` of `picture` (picture elements, even position and size).
bool placeFrame(const AVFrame &frame, const Rect &place, Picture &picture, std::string &error);

} // namespace menustill
