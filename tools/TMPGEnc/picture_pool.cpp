// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace tmpgenc {

namespace {

constexpr int kAlign = 32;
// Bytes between the planes and after the last (what av_frame_get_buffer leaves for SIMD code
// that reads a little past a line).
constexpr size_t kPlanePadding = 64;

} // namespace

PicturePool::PicturePool(int width, int height) : width_(width), height_(height)
{
    av_image_fill_linesizes(linesize_, AV_PIX_FMT_YUV420P, FFALIGN(width, kAlign));
    for (int &l : linesize_)
        l = FFALIGN(l, kAlign);
    const int paddedHeight = FFALIGN(height, 32);
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        offset_[p] = at;
        at += size_t(linesize_[p]) * size_t(p ? paddedHeight / 2 : paddedHeight) + kPlanePadding;
    }
    pool_ = av_buffer_pool_init(at + kPlanePadding, av_buffer_alloc);
}

PicturePool::~PicturePool()
{
    av_buffer_pool_uninit(&pool_); // the pictures still out keep it until they are freed
}

AVFrame *PicturePool::get() const
{
    if (!pool_)
        return nullptr;
    AVFrame *f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->buf[0] = av_buffer_pool_get(pool_);
    if (!f->buf[0]) {
        av_frame_free(&f);
        return nullptr;
    }
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width_;
    f->height = height_;
    for (int p = 0; p < 3; ++p) {
        f->data[p] = f->buf[0]->data + offset_[p];
        f->linesize[p] = linesize_[p];
    }
    f->extended_data = f->data;
    return f;
}

} // namespace tmpgenc
