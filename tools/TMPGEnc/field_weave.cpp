// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_weave.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tmpgenc {

// The served-frame list is copied from the project once, here; `count()` and every `frame()` call
// read this copy, and the picture callback is kept for the decoded pictures.
ServedFrames::ServedFrames(const tw::d2v::Project &project, PictureFn picture)
    : frames_(project.servedFrames()), picture_(std::move(picture))
{}

ServedFrames::~ServedFrames()
{
    // `woven_` stays null until a weave has happened; `av_frame_free` does nothing on a null
    // frame.
    av_frame_free(&woven_);
}

const AVFrame *ServedFrames::frame(int64_t n, std::string &error)
{
    if (frames_.empty()) {
        error = "the project serves no frames";
        return nullptr;
    }
    // An index outside the list is clamped rather than refused, so n = count() gives the last
    // served frame and a negative n gives the first.
    const tw::d2v::ServedFrame &f = frames_[size_t(std::clamp<int64_t>(n, 0, count() - 1))];
    // Both fields come from one picture: it is passed on as the callback gave it, with no copy.
    if (f.top == f.bottom)
        return picture_(f.top, error);
    // The earlier picture first: pictures are asked for in display order.
    const int64_t first = std::min(f.top, f.bottom), second = std::max(f.top, f.bottom);
    const AVFrame *a = picture_(first, error);
    if (!a)
        return nullptr;
    // The callback's pointer is only valid until its next call, so the first picture is cloned
    // before the second is asked for.
    AVFrame *held = av_frame_clone(a);
    if (!held) {
        error = "out of memory";
        return nullptr;
    }
    const AVFrame *b = picture_(second, error);
    if (!b) {
        av_frame_free(&held);
        return nullptr;
    }
    // When the two pictures differ in size or format, the later picture is served alone.
    if (b->width != held->width || b->height != held->height || b->format != held->format) {
        av_frame_free(&held);
        return b; // a size change between the two: no weave
    }
    // The frame woven for the previous call is freed here, which is why a returned frame lasts
    // only until the next call.
    av_frame_free(&woven_);
    woven_ = av_frame_alloc();
    if (!woven_) {
        av_frame_free(&held);
        error = "out of memory";
        return nullptr;
    }
    woven_->format = b->format;
    woven_->width = b->width;
    woven_->height = b->height;
    if (av_frame_get_buffer(woven_, 32) < 0) {
        av_frame_free(&held);
        error = "out of memory";
        return nullptr;
    }
    // The woven frame takes the later picture's properties, such as its time stamp.
    av_frame_copy_props(woven_, b);
    const bool topFirst = f.top == first;
    // The picture that supplies the top field gives the even lines, whichever of the two was
    // decoded first.
    weaveFields(topFirst ? held : b, topFirst ? b : held, woven_);
    av_frame_free(&held);
    return woven_;
}

void weaveFields(const AVFrame *top, const AVFrame *bottom, AVFrame *out)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(out->format));
    // Without a descriptor, three full-size planes of one byte per sample are assumed.
    const int planes = d ? av_pix_fmt_count_planes(AVPixelFormat(out->format)) : 3;
    for (int p = 0; p < planes && p < 4; ++p) {
        // Chroma sizes are rounded up: -((-h) >> s) is ceil(h / 2^s), so height 575 with
        // log2_chroma_h 1 gives 288 lines.
        const int h = p == 0 || !d ? out->height : -((-out->height) >> d->log2_chroma_h);
        const int w = p == 0 || !d ? out->width : -((-out->width) >> d->log2_chroma_w);
        // The copied width is the smallest of the three line sizes and width times sample step, so
        // no line copy runs past the end of a row in any frame.
        const size_t bytes = size_t(std::min(
            {out->linesize[p], top->linesize[p], bottom->linesize[p], std::max(w, 1) * (d ? d->comp[0].step : 1)}));
        for (int y = 0; y < h; ++y) {
            const AVFrame *src = (y & 1) ? bottom : top;
            std::memcpy(out->data[p] + size_t(y) * size_t(out->linesize[p]),
                        src->data[p] + size_t(y) * size_t(src->linesize[p]), bytes);
        }
    }
}

} // namespace tmpgenc
