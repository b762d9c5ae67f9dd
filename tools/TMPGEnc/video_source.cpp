// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_source.h"
#include "av_error.h"
#include "common/ps_packs.h"

#include <algorithm>
#include <cstring>

namespace tmpgenc {

// Decodes display-numbered frames from a project's VOB files. frame() keeps the current picture
// and decodes forward from it, seeking to a GOP start only when asked to go back or more than one
// GOP ahead. seek() resets the parser and decoder and positions the file at the index offset of
// that GOP, or of the one before it for an open GOP. feedMore() reads packs and passes video
// payloads (stream 0xE0) through feed() to parse(); picture() stamps each complete picture with
// its display number and sends it to the decoder. nextDecoded() pulls decoded frames, asking
// feedMore() for input whenever the decoder needs more.
bool VideoSource::open(const tw::d2v::Project &p, int threads, int quick, std::string &error)
{
    p_ = &p;
    threads_ = threads;
    quick_ = quick;
    const AVCodec *codec = avcodec_find_decoder(p.video.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) {
        error = "no MPEG video decoder";
        return false;
    }
    codec_ = codec;
    pkt_ = av_packet_alloc();
    return reset(error);
}

const AVFrame *VideoSource::frame(int64_t n, std::string &error)
{
    // A seek happens with no current picture, when going backwards, or when n lies two or more
    // GOPs past the current one; otherwise decoding simply continues forward.
    if (!cur_ || n < curNumber() || gopDistance(n) > 1) {
        if (!seek(n, error))
            return nullptr;
    }
    // Each accepted frame replaces cur_, so after the loop cur_ holds the highest decoded number
    // not above n.
    while (!cur_ || curNumber() < n) {
        AVFrame *f = nextDecoded(error);
        if (!f) {
            if (!error.empty())
                return nullptr;
            break; // end of stream
        }
        if (cur_ && f->pts <= curNumber()) {
            av_frame_free(&f); // out of order or repeated: ignore
            continue;
        }
        // A frame past n means n itself is missing from the stream, so it is held for the next
        // call and cur_ stands in for n. Example: asking for 10 with cur_ at 9 and 11 decoded next
        // returns 9 and keeps 11 in pending_.
        if (cur_ && f->pts > n) {
            pending_ = f;
            break;
        }
        av_frame_free(&cur_);
        cur_ = f;
    }
    if (!cur_) {
        error = "no picture could be decoded at frame " + std::to_string(n);
        return nullptr;
    }
    // A stream that ends well before the frame asked for does not hold what its index counts
    // (a damaged or edited project): repeating its last picture would pad the film without end.
    if (flushed_ && !pending_ && n > curNumber() + kEndSlack) {
        error = "the video stream ends at frame " + std::to_string(curNumber() + 1) + " but the project counts " +
                std::to_string(p_->video.pictures) + " pictures";
        return nullptr;
    }
    return cur_;
}

void VideoSource::close()
{
    av_frame_free(&cur_);
    av_frame_free(&pending_);
    if (parser_)
        av_parser_close(parser_);
    parser_ = nullptr;
    avcodec_free_context(&dec_);
    av_packet_free(&pkt_);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

// A fresh parser and decoder keep state from before a seek out of the pictures after it; the held
// frames are dropped because their numbers belong to the old position.
bool VideoSource::reset(std::string &error)
{
    if (parser_)
        av_parser_close(parser_);
    avcodec_free_context(&dec_);
    parser_ = av_parser_init(codec_->id);
    dec_ = avcodec_alloc_context3(codec_);
    if (!parser_ || !dec_) {
        error = "cannot set up the MPEG video decoder";
        return false;
    }
    dec_->thread_count = threads_;
    dec_->thread_type = FF_THREAD_SLICE;
    if (quick_ >= 1)
        dec_->idct_algo = FF_IDCT_XVID;
    if (quick_ >= 2)
        dec_->flags2 |= AV_CODEC_FLAG2_FAST;
    int e = avcodec_open2(dec_, codec_, nullptr);
    if (e < 0) {
        error = "cannot open the MPEG video decoder: " + averr(e);
        return false;
    }
    av_frame_free(&cur_);
    av_frame_free(&pending_);
    return true;
}

bool VideoSource::seek(int64_t n, std::string &error)
{
    size_t g = p_->gopForFrame(n);
    // The first GOP has no predecessor, so g = 0 is used as it stands even when open.
    if (g > 0 && !p_->gops[g].closed)
        --g; // open GOP: its leading pictures need the one before
    if (!reset(error))
        return false;
    const auto &e = p_->gops[g];
    if (!openFile(e.file, error))
        return false;
    if (std::fseek(file_, long(e.offset), SEEK_SET) != 0) {
        error = "cannot seek in " + p_->files[size_t(e.file)];
        return false;
    }
    // gop_ starts one below g because picture() increments it at each GOP header, and the bytes
    // parsed after this seek begin at g's headers.
    gop_ = int64_t(g) - 1;
    synced_ = false;
    carry_.clear();
    inputDone_ = false;
    flushed_ = false;
    return true;
}

bool VideoSource::openFile(int idx, std::string &error)
{
    if (file_)
        std::fclose(file_);
    fileIdx_ = idx;
    file_ = std::fopen(p_->files[size_t(idx)].c_str(), "rb");
    if (!file_) {
        error = "cannot open " + p_->files[size_t(idx)];
        return false;
    }
    return true;
}

AVFrame *VideoSource::nextDecoded(std::string &error)
{
    if (pending_) {
        AVFrame *f = pending_;
        pending_ = nullptr;
        return f;
    }
    for (;;) {
        AVFrame *f = av_frame_alloc();
        int e = avcodec_receive_frame(dec_, f);
        if (e == 0) {
            // Frames with neither a pts nor a best-effort timestamp are dropped, since frame()
            // orders everything by pts.
            if (f->pts == AV_NOPTS_VALUE)
                f->pts = f->best_effort_timestamp;
            if (f->pts != AV_NOPTS_VALUE)
                return f;
            av_frame_free(&f);
            continue;
        }
        av_frame_free(&f);
        if (e == AVERROR_EOF)
            return nullptr;
        if (e != AVERROR(EAGAIN)) {
            error = "video decoding failed: " + averr(e);
            return nullptr;
        }
        // Once the decoder has been flushed there is no input left, so no more frames will come.
        if (flushed_)
            return nullptr;
        if (!feedMore(error))
            return nullptr;
    }
}

bool VideoSource::feedMore(std::string &error)
{
    // Packs are read until picture() has sent a packet; a short read moves on to the next file, or
    // on the last file marks the input done, and the next pass then flushes instead of reading.
    uint8_t pack[tw::kPackSize];
    sent_ = false;
    while (!sent_) {
        if (inputDone_) {
            parse(nullptr, 0); // flush the parser, then the decoder
            avcodec_send_packet(dec_, nullptr);
            flushed_ = true;
            return true;
        }
        size_t got = std::fread(pack, 1, sizeof pack, file_);
        if (got < sizeof pack) {
            if (std::ferror(file_)) {
                error = "read error in " + p_->files[size_t(fileIdx_)];
                return false;
            }
            if (fileIdx_ + 1 < int(p_->files.size())) {
                if (!openFile(fileIdx_ + 1, error))
                    return false;
            } else {
                inputDone_ = true;
            }
            // A read too short to hold a start code is passed over; the loop reads again from the
            // next file or flushes.
            if (got < 4)
                continue;
        }
        tw::forEachPesPacket(pack, got, [&](const tw::PesPacket &pes) {
            if (pes.streamId == 0xE0 && pes.payloadSize)
                feed(pes.payload, pes.payloadSize);
        });
    }
    return true;
}

void VideoSource::feed(const uint8_t *data, size_t size)
{
    if (synced_) {
        parse(data, size);
        return;
    }
    // Until synchronised, the bytes are searched for a sequence (B3) or GOP (B8) start code; the
    // last three bytes are carried over so a code split across two payloads is still found.
    std::vector<uint8_t> buf(carry_.begin(), carry_.end());
    buf.insert(buf.end(), data, data + size);
    for (size_t i = 0; i + 3 < buf.size(); ++i) {
        if (buf[i] == 0 && buf[i + 1] == 0 && buf[i + 2] == 1 && (buf[i + 3] == 0xB3 || buf[i + 3] == 0xB8)) {
            synced_ = true;
            carry_.clear();
            parse(buf.data() + i, buf.size() - i);
            return;
        }
    }
    size_t keep = std::min<size_t>(3, buf.size());
    carry_.assign(buf.end() - long(keep), buf.end());
}

void VideoSource::parse(const uint8_t *data, size_t size)
{
    // The parser reads a little past the bytes it is given (libavcodec's input padding): hand
    // it a copy with zeroed padding, never the pack buffer itself.
    if (data) {
        padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
        std::memcpy(padded_.data(), data, size);
        std::memset(padded_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        data = padded_.data();
    }
    // The parser may use only part of its input per call, so it is called until every byte is
    // used.
    do {
        uint8_t *out = nullptr;
        int outSize = 0;
        int used = av_parser_parse2(parser_, dec_, &out, &outSize, data, int(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0)
            return;
        data += used;
        size -= size_t(used);
        if (outSize > 0)
            picture(out, size_t(outSize));
    } while (size > 0);
    // On a flush (null data) the loop has already made one empty call; a second empty call hands
    // out any picture the parser still holds.
    if (!data) {
        uint8_t *out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser_, dec_, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            picture(out, size_t(outSize));
    }
}

void VideoSource::picture(const uint8_t *data, size_t size)
{
    // Every GOP header before the picture start code advances gop_; the 10-bit temporal reference
    // is taken from the first header bits, e.g. bytes 0x02 0x40 give (2 << 2) | 1 = 9.
    int tref = -1;
    for (size_t i = 0; i + 5 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        if (data[i + 3] == 0xB8)
            ++gop_;
        else if (data[i + 3] == 0x00) {
            tref = (data[i + 4] << 2) | (data[i + 5] >> 6);
            break;
        }
    }
    // Pictures before the first GOP header after a seek, or beyond the index, get no number and
    // are not decoded.
    if (gop_ < 0 || gop_ >= int64_t(p_->gops.size()) || tref < 0)
        return;
    pkt_->data = const_cast<uint8_t *>(data);
    pkt_->size = int(size);
    // Example: temporal reference 2 in a GOP whose first frame is 120 gives pts 122, the display
    // number that frame() compares.
    pkt_->pts = p_->gops[size_t(gop_)].firstFrame + tref;
    pkt_->dts = AV_NOPTS_VALUE;
    avcodec_send_packet(dec_, pkt_); // damaged pictures are skipped
    sent_ = true;
}

} // namespace tmpgenc
