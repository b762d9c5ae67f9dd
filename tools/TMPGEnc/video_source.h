// SPDX-License-Identifier: GPL-3.0-or-later
// Video from a .d2v project: our own pack reader feeds the video elementary stream to FFmpeg's
// parser and decoder; every picture gets its display frame number as time stamp, taken from the
// GOP index and the picture's temporal reference, so numbering survives time stamp jumps.
#pragma once
#include "common/d2v.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tmpgenc {

class VideoSource {
public:
    ~VideoSource() { close(); }

    // `threads`: slice threads of the decoder (its output is the same with any number);
    // `quick`: 0 decodes exactly, 1 with Xvid's faster inverse transform, 2 with FFmpeg's
    // decoding shortcuts as well (both round a little differently).
    bool open(const tw::d2v::Project &p, int threads, int quick, std::string &error);

    // The frame with display number n (n must not go backwards by more than the current GOP;
    // larger steps seek). A frame missing from the stream is replaced by its predecessor; past
    // the end the last frame repeats.
    const AVFrame *frame(int64_t n, std::string &error);

private:
    // Pictures that may be missing at the end of a stream (a last GOP cut short) before the
    // stream counts as shorter than its project.
    static constexpr int64_t kEndSlack = 30;

    int64_t curNumber() const { return cur_ ? cur_->pts : -1; }

    int64_t gopDistance(int64_t n) const { return int64_t(p_->gopForFrame(n)) - int64_t(p_->gopForFrame(curNumber())); }

    void close();
    bool reset(std::string &error);
    bool seek(int64_t n, std::string &error);
    bool openFile(int idx, std::string &error);

    // The next decoded frame in display order, or nullptr at the end (error set on failure).
    AVFrame *nextDecoded(std::string &error);

    // Reads packs until the parser has handed at least one picture to the decoder.
    bool feedMore(std::string &error);

    // Drops the bytes before the first sequence or GOP header after a seek.
    void feed(const uint8_t *data, size_t size);
    void parse(const uint8_t *data, size_t size);

    // One coded picture (with any sequence and GOP headers before it): number it and decode it.
    void picture(const uint8_t *data, size_t size);

    const tw::d2v::Project *p_ = nullptr;
    const AVCodec *codec_ = nullptr;
    AVCodecParserContext *parser_ = nullptr;
    AVCodecContext *dec_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *cur_ = nullptr, *pending_ = nullptr;
    FILE *file_ = nullptr;
    int fileIdx_ = 0, threads_ = 1, quick_ = 0;
    int64_t gop_ = -1;
    bool synced_ = false, inputDone_ = false, flushed_ = false, sent_ = false;
    std::vector<uint8_t> carry_;
    std::vector<uint8_t> padded_;
};

} // namespace tmpgenc
