// SPDX-License-Identifier: GPL-3.0-or-later
#include "title_frame.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace menustill {

namespace {

// Turns an FFmpeg error code into its message for the error texts.
std::string averr(int e)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

// Owns the opened file and its decoder, freeing both on every return from grabFrame, including the
// early failures.
struct Input {
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    ~Input()
    {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
};

struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

} // namespace

bool grabFrame(const std::string &path, double seconds, FramePtr &frame, std::string &error)
{
    Input in;
    int e = avformat_open_input(&in.fmt, path.c_str(), nullptr, nullptr);
    if (e < 0) {
        error = "cannot open " + path + ": " + averr(e);
        return false;
    }
    if ((e = avformat_find_stream_info(in.fmt, nullptr)) < 0) {
        error = "cannot read " + path + ": " + averr(e);
        return false;
    }
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
        error = path + " holds no picture";
        return false;
    }
    const AVStream *st = in.fmt->streams[index];
    in.dec = avcodec_alloc_context3(codec);
    if (!in.dec || avcodec_parameters_to_context(in.dec, st->codecpar) < 0 ||
        (e = avcodec_open2(in.dec, codec, nullptr)) < 0) {
        error = "cannot decode the pictures of " + path;
        return false;
    }

    // The wanted time on the stream's clock. A program stream is sought by its bytes, which may land
    // a picture late: the seek goes two seconds before, and the pictures are decoded from there.
    const int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
    // The wanted time in stream ticks: 5 seconds with a 1/90000 time base and a start of 0 gives
    // 450000, and the two-second lead is 180000, so the seek aims at 270000.
    const int64_t target =
        start + av_rescale_q(std::llround(std::max(seconds, 0.0) * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    const int64_t lead = av_rescale_q(2 * AV_TIME_BASE, AV_TIME_BASE_Q, st->time_base);
    // No seek when the lead reaches back to the start, so a time under two seconds decodes from
    // the file's beginning; a failed seek falls back to the start.
    if (target - lead > start && av_seek_frame(in.fmt, index, target - lead, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(in.fmt, index, start, AVSEEK_FLAG_BACKWARD);

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    FramePtr shown; // the last picture that starts at or before the wanted time
    bool draining = false;
    while (true) {
        if (!draining) {
            // Once reading ends, a null packet flushes the decoder so its held pictures still come
            // out; packets of other streams are dropped.
            e = av_read_frame(in.fmt, pkt.get());
            if (e < 0) {
                draining = true;
                avcodec_send_packet(in.dec, nullptr);
            } else {
                if (pkt->stream_index == index)
                    avcodec_send_packet(in.dec, pkt.get());
                av_packet_unref(pkt.get());
            }
        }
        while ((e = avcodec_receive_frame(in.dec, decoded.get())) >= 0) {
            const int64_t ts = decoded->best_effort_timestamp;
            // Each picture is kept until a later one starts after the target: with pictures at
            // 4.96, 5.00 and 5.04 s and a target of 5 s, the 5.04 picture returns the 5.00 one. A
            // first picture already past the target is kept, since none came before it.
            if (ts != AV_NOPTS_VALUE && ts > target && shown) {
                frame = std::move(shown);
                return true;
            }
            shown.reset(av_frame_clone(decoded.get()));
            av_frame_unref(decoded.get());
        }
        // While reading, EAGAIN means the decoder wants more packets; when draining, anything but
        // EAGAIN ends the loop, leaving `shown` as the file's last picture.
        if (e == AVERROR_EOF || (draining && e != AVERROR(EAGAIN)))
            break;
    }
    if (!shown) {
        error = path + " holds no picture that can be decoded";
        return false;
    }
    frame = std::move(shown);
    return true;
}

bool placeFrame(const AVFrame &frame, const Rect &place, Picture &picture, std::string &error)
{
    // Scaled into a frame of its own (aligned and padded as swscale likes it), then copied.
    FramePtr scaledFrame(av_frame_alloc());
    scaledFrame->width = place.w;
    scaledFrame->height = place.h;
    scaledFrame->format = AV_PIX_FMT_YUV420P;
    SwsContext *sws = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), place.w, place.h,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!sws || av_frame_get_buffer(scaledFrame.get(), 0) < 0) {
        sws_freeContext(sws);
        error = "cannot scale a picture of " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
        return false;
    }
    sws_scale(sws, frame.data, frame.linesize, 0, frame.height, scaledFrame->data, scaledFrame->linesize);
    sws_freeContext(sws);
    // Copies row by row because the scaled frame's linesize may be wider than its width; the
    // plane's row stride is its own width.
    const auto copy = [&](std::vector<uint8_t> &plane, int planeWidth, int index, int x, int y, int w, int h) {
        for (int row = 0; row < h; ++row)
            std::copy_n(scaledFrame->data[index] + size_t(row) * size_t(scaledFrame->linesize[index]), w,
                        plane.begin() + std::ptrdiff_t(size_t(y + row) * size_t(planeWidth) + size_t(x)));
    };
    copy(picture.y, picture.width, 0, place.x, place.y, place.w, place.h);
    // The chroma planes are half size both ways, so a place at 40,30 of 160x120 fills chroma from
    // 20,15 over 80x60; odd values would lose a column or row.
    copy(picture.cb, picture.width / 2, 1, place.x / 2, place.y / 2, place.w / 2, place.h / 2);
    copy(picture.cr, picture.width / 2, 2, place.x / 2, place.y / 2, place.w / 2, place.h / 2);
    return true;
}

} // namespace menustill
