// SPDX-License-Identifier: GPL-3.0-or-later
// Audio from a WAV file (or anything FFmpeg reads), cut at a start time, resampled to the
// encoder's format and padded with silence past its end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace tmpgenc {

class AudioSource {
public:
    ~AudioSource();
    bool open(const std::filesystem::path &path, double startSeconds, int outRate, int outChannels, std::string &error);

    // Exactly n samples per channel into dst (interleaved s16); silence after the end.
    bool read(int16_t *dst, int n, std::string &error);

private:
    bool decodeSome(std::string &error);
    bool drain(std::string &);

    AVFormatContext *fmt_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    SwrContext *swr_ = nullptr;
    AVAudioFifo *fifo_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *frame_ = nullptr;
    int stream_ = -1, channels_ = 2;
    int64_t skip_ = 0, next_ = 0;
    bool eof_ = false;
};

} // namespace tmpgenc
