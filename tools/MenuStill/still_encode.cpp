// SPDX-License-Identifier: GPL-3.0-or-later
#include "still_encode.h"

#include <algorithm>
#include <iterator>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace menustill {

namespace {

struct CodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// The quantiser scales tried, finest first.
constexpr int kScales[] = {2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 20, 24, 31};

// One I picture at quantiser scale `q`; false when the encoder refuses.
bool codeAt(const Picture &picture, const StillCoding &coding, int q, std::vector<uint8_t> &out, std::string &error)
{
    const AVCodec *codec = avcodec_find_encoder(coding.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    std::unique_ptr<AVCodecContext, CodecFree> c(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!c) {
        error = "no MPEG video encoder";
        return false;
    }
    c->width = picture.width;
    c->height = picture.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = coding.ntsc ? AVRational{1001, 30000} : AVRational{1, 25};
    c->framerate = av_inv_q(c->time_base);
    // A 4:3 picture: 352 or 704 picture elements stand for the width of 4 / 3 x the height.
    c->sample_aspect_ratio = av_d2q(4.0 / 3.0 * picture.height / picture.width, 10000);
    c->gop_size = 0; // every picture an I picture
    c->max_b_frames = 0;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = q * FF_QP2LAMBDA;
    // The buffer the picture must fit, and the rate the disc delivers it at (the Video CD's
    // stream rate, the Super Video CD's highest video rate).
    c->rc_buffer_size = coding.maxBytes * 8;
    c->rc_max_rate = coding.mpeg2 ? 2600000 : 1411200;
    c->thread_count = 1;
    AVDictionary *opts = nullptr;
    if (coding.mpeg2) {
        c->profile = 4; // Main
        c->level = 8;   // Main
        av_dict_set(&opts, "intra_vlc", "1", 0);
        // The room for the scan information a Super Video CD's I pictures carry (vcdxbuild fills
        // it in, and warns of a stream without it).
        av_dict_set(&opts, "scan_offset", "1", 0);
    }
    const int e = avcodec_open2(c.get(), codec, &opts);
    av_dict_free(&opts);
    if (e < 0) {
        error = "the MPEG video encoder refuses a " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " still";
        return false;
    }

    std::unique_ptr<AVFrame, FrameFree> f(av_frame_alloc());
    f->width = picture.width;
    f->height = picture.height;
    f->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(f.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    const auto copy = [&](const std::vector<uint8_t> &plane, int w, int h, int index) {
        for (int row = 0; row < h; ++row)
            std::copy_n(plane.begin() + std::ptrdiff_t(size_t(row) * size_t(w)), w,
                        f->data[index] + size_t(row) * size_t(f->linesize[index]));
    };
    copy(picture.y, picture.width, picture.height, 0);
    copy(picture.cb, picture.width / 2, picture.height / 2, 1);
    copy(picture.cr, picture.width / 2, picture.height / 2, 2);
    f->pict_type = AV_PICTURE_TYPE_I;
    f->pts = 0;

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    out.clear();
    for (AVFrame *send : {f.get(), static_cast<AVFrame *>(nullptr)}) {
        if (avcodec_send_frame(c.get(), send) < 0) {
            error = "the MPEG video encoder failed";
            return false;
        }
        while (avcodec_receive_packet(c.get(), pkt.get()) >= 0) {
            out.insert(out.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt.get());
        }
    }
    static const uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xB7};
    if (out.size() < 4 || !std::equal(std::begin(kSequenceEnd), std::end(kSequenceEnd), out.end() - 4))
        out.insert(out.end(), std::begin(kSequenceEnd), std::end(kSequenceEnd));
    return true;
}

} // namespace

bool encodeStill(const Picture &picture, const StillCoding &coding, std::vector<uint8_t> &stream, std::string &error)
{
    for (int q : kScales) {
        if (!codeAt(picture, coding, q, stream, error))
            return false;
        if (stream.size() <= size_t(coding.maxBytes))
            return true;
    }
    error = "the still does not fit in " + std::to_string(coding.maxBytes) + " bytes even at the coarsest scale";
    stream.clear();
    return false;
}

} // namespace menustill
