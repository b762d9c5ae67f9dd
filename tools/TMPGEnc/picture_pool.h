// SPDX-License-Identifier: GPL-3.0-or-later
// Output pictures (8-bit 4:2:0) from a pool of buffers: a picture's buffer goes back to the pool
// when its last reference is freed (the encoder keeps its reference pictures a while), and the
// next picture takes it again, so that the memory of every picture after the first few is
// already mapped and in the caches. The layout is av_frame_get_buffer's with 32-byte alignment.
#pragma once

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

namespace tmpgenc {

class PicturePool {
public:
    PicturePool(int width, int height);
    ~PicturePool();
    PicturePool(const PicturePool &) = delete;
    PicturePool &operator=(const PicturePool &) = delete;

    // A new picture of the pool's size (its samples as a previous picture left them), or nullptr
    // when memory runs out. Any number of threads may call it at once.
    AVFrame *get() const;

private:
    int width_, height_;
    int linesize_[4] = {};
    size_t offset_[3] = {}; // where each plane starts in the buffer
    AVBufferPool *pool_ = nullptr;
};

} // namespace tmpgenc
