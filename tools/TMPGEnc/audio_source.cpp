// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_source.h"
#include "av_error.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tmpgenc {

// Releases whatever open() set up; the fifo is freed only when it was made, since open() can fail
// before it.
AudioSource::~AudioSource()
{
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    swr_free(&swr_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    av_packet_free(&pkt_);
    av_frame_free(&frame_);
}

// The source is decoded from its best audio stream and converted to interleaved 16-bit samples at
// outRate with outChannels channels; startSeconds is measured at the source's own rate.
bool AudioSource::open(const std::filesystem::path &path, double startSeconds, int outRate, int outChannels,
                       std::string &error)
{
    int e = avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr);
    if (e < 0) {
        error = "cannot open the audio source " + path.string() + ": " + averr(e);
        return false;
    }
    if ((e = avformat_find_stream_info(fmt_, nullptr)) < 0) {
        error = "cannot read " + path.string();
        return false;
    }
    stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        error = "no audio in " + path.string();
        return false;
    }
    AVStream *st = fmt_->streams[stream_];
    const AVCodec *c = avcodec_find_decoder(st->codecpar->codec_id);
    if (!c) {
        error = "no decoder for the audio of " + path.string();
        return false;
    }
    dec_ = avcodec_alloc_context3(c);
    avcodec_parameters_to_context(dec_, st->codecpar);
    if ((e = avcodec_open2(dec_, c, nullptr)) < 0) {
        error = "cannot decode " + path.string() + ": " + averr(e);
        return false;
    }
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outChannels);
    // A decoder that reports only a channel count gets the default layout for that count, giving
    // the resampler an ordered layout to convert from.
    if (dec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&dec_->ch_layout, dec_->ch_layout.nb_channels);
    e = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, outRate, &dec_->ch_layout, dec_->sample_fmt,
                            dec_->sample_rate, 0, nullptr);
    if (e < 0 || swr_init(swr_) < 0) {
        error = "cannot convert the audio of " + path.string();
        return false;
    }
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, outChannels, 4096);
    channels_ = outChannels;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    // The start point counts samples at the input rate: 2.5 seconds at 48000 Hz is 120000. The
    // seek goes backward to a point at or before it, and drain() drops the samples still ahead of
    // it.
    skip_ = int64_t(std::llround(startSeconds * dec_->sample_rate));
    if (skip_ > 0) {
        int64_t ts = av_rescale_q(skip_, AVRational{1, dec_->sample_rate}, st->time_base);
        if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(fmt_, stream_, 0, AVSEEK_FLAG_BACKWARD);
    }
    return true;
}

bool AudioSource::read(int16_t *dst, int n, std::string &error)
{
    while (av_audio_fifo_size(fifo_) < n && !eof_) {
        if (!decodeSome(error))
            return false;
    }
    int got = av_audio_fifo_read(fifo_, reinterpret_cast<void **>(&dst), std::min(n, av_audio_fifo_size(fifo_)));
    if (got < 0)
        got = 0;
    // Short reads are padded with silence, so dst always gets n samples per channel: n = 1152 with
    // 2 channels and 1000 available zeroes dst[2000] to dst[2303].
    std::fill(dst + size_t(got) * size_t(channels_), dst + size_t(n) * size_t(channels_), int16_t(0));
    return true;
}

bool AudioSource::decodeSome(std::string &error)
{
    int e = av_read_frame(fmt_, pkt_);
    if (e < 0) {
        // At the end of the file or a read error the decoder is flushed, its last frames drained,
        // and the resampler's buffered samples written out before eof_ stops further decoding.
        avcodec_send_packet(dec_, nullptr);
        drain(error);
        // the resampler's tail
        uint8_t *out[1];
        std::vector<int16_t> buf(4096 * size_t(channels_));
        out[0] = reinterpret_cast<uint8_t *>(buf.data());
        int n = swr_convert(swr_, out, 4096, nullptr, 0);
        if (n > 0)
            av_audio_fifo_write(fifo_, reinterpret_cast<void **>(out), n);
        eof_ = true;
        return error.empty();
    }
    if (pkt_->stream_index == stream_)
        avcodec_send_packet(dec_, pkt_);
    av_packet_unref(pkt_);
    return drain(error);
}

bool AudioSource::drain(std::string &)
{
    while (avcodec_receive_frame(dec_, frame_) == 0) {
        AVStream *st = fmt_->streams[stream_];
        // Frames without a time stamp continue from the end of the previous frame.
        int64_t pos = frame_->pts != AV_NOPTS_VALUE
                          ? av_rescale_q(frame_->pts, st->time_base, AVRational{1, dec_->sample_rate})
                          : next_;
        next_ = pos + frame_->nb_samples;
        int offset = 0;
        // Frames wholly before the start are dropped, a straddling one is cut: skip_ 120000 with a
        // frame of 1152 samples at 119808 keeps its last 960 from offset 192. skip_ is then 0, so
        // later frames pass whole.
        if (pos < skip_) {
            if (pos + frame_->nb_samples <= skip_) {
                av_frame_unref(frame_);
                continue;
            }
            offset = int(skip_ - pos);
        }
        skip_ = 0;
        const uint8_t *in[AV_NUM_DATA_POINTERS];
        const int bps = av_get_bytes_per_sample(dec_->sample_fmt);
        const bool planar = av_sample_fmt_is_planar(dec_->sample_fmt);
        // Planar formats get one pointer per channel advanced by offset samples; packed ones a
        // single pointer advanced by offset times the channel count.
        for (int c = 0; c < AV_NUM_DATA_POINTERS; ++c)
            in[c] = frame_->extended_data && c < (planar ? frame_->ch_layout.nb_channels : 1)
                        ? frame_->extended_data[c] +
                              size_t(offset) * size_t(bps) * (planar ? 1 : size_t(frame_->ch_layout.nb_channels))
                        : nullptr;
        const int inCount = frame_->nb_samples - offset;
        // The resampler's estimate for this input bounds the output, with at least one sample of
        // room.
        const int outMax = swr_get_out_samples(swr_, inCount);
        std::vector<int16_t> buf(size_t(std::max(outMax, 1)) * size_t(channels_));
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(buf.data())};
        int n = swr_convert(swr_, out, outMax, in, inCount);
        if (n > 0)
            av_audio_fifo_write(fifo_, reinterpret_cast<void **>(out), n);
        av_frame_unref(frame_);
    }
    return true;
}

} // namespace tmpgenc
