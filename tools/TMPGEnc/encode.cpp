#include "encode.h"
#include "av_error.h"
#include "common/casefold.h"
#include "common/ps_packs.h"
#include "common/regular_file.h"
#include "field_weave.h"
#include "mux_output.h"
#include "pulldown.h"
#include "shrink_scaler.h"
#include "subtitle_burn.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace tmpgenc {

namespace {

// MPEG-1 pel aspect ratios (pixel height / width), by aspect_ratio_information code.
const double kPelAspect[15] = {1.0,    1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                               0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015};

// The encoder codes every picture as this many slice groups whatever the machine, so that a
// stream's bytes never depend on the number of cores; the groups run in parallel when there are
// worker threads for them.
constexpr int kEncoderSlices = 2;

// Worker threads for each stage (decoding, scaling, encoding): TMPGENC_THREADS when set (1 to
// 16), else one per core.
int workerThreads()
{
    if (const char *e = std::getenv("TMPGENC_THREADS")) {
        const int n = std::atoi(e);
        if (n >= 1)
            return std::min(n, 16);
    }
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 16);
}

double outputDar(const Job &job)
{
    if (job.mpeg2) {
        switch (job.aspectCode) {
        case 1:
            return double(job.width) / job.height;
        case 3:
            return 16.0 / 9.0;
        case 4:
            return 2.21;
        default:
            return 4.0 / 3.0;
        }
    }
    return double(job.width) / (job.height * kPelAspect[job.aspectCode]);
}

// The source's display aspect ratio from TMPGEnc's source aspect number, or from the stream.
double sourceDar(const Job &job, const tw::d2v::VideoInfo &v)
{
    switch (job.sourceAspect) {
    case -1:
        return double(v.darNum) / v.darDen;
    case 0:
        return double(v.width) / v.height; // square pixels
    case 3:
    case 6:
    case 14:
        return 16.0 / 9.0;
    case 8:
    case 12:
    case 13:
        return 4.0 / 3.0;
    case 15:
        return 2.21;
    default:
        return double(v.width) / (v.height * kPelAspect[job.sourceAspect]);
    }
}

// ---------------------------------------------------------------------------------------------
// Log capture: FFmpeg's messages go to standard error (errors only) and underflow warnings of
// the muxer are remembered, since they mean the stream is not playable as muxed.

std::mutex gLogMutex;
bool gUnderflow = false;
std::string gUnderflowText;

void logCallback(void *avcl, int level, const char *fmt, va_list vl)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(avcl, level, fmt, vl, line, sizeof line, &prefix);
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (std::strstr(line, "underflow")) {
        if (!gUnderflow)
            gUnderflowText = line;
        gUnderflow = true;
    }
    if (level <= AV_LOG_ERROR)
        std::fprintf(stderr, "TMPGEnc: ffmpeg: %s", line);
}

// Starts the capture (once per process) and forgets what an earlier job's muxer reported.
void startLogCapture()
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(logCallback); });
    std::lock_guard<std::mutex> lock(gLogMutex);
    gUnderflow = false;
}

// False, with the muxer's words, when it reported a buffer underflow since startLogCapture.
bool noUnderflow(std::string &error)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (gUnderflow) {
        error = "the multiplexer reported a buffer underflow (the streams need more than the mux rate "
                "carries): " +
                gUnderflowText;
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Video from a .d2v project: our own pack reader feeds the video elementary stream to FFmpeg's
// parser and decoder; every picture gets its display frame number as time stamp, taken from the
// GOP index and the picture's temporal reference, so numbering survives time stamp jumps.

class VideoSource {
public:
    ~VideoSource() { close(); }

    // `threads`: slice threads of the decoder (its output is the same with any number);
    // `quick`: 0 decodes exactly, 1 with Xvid's faster inverse transform, 2 with FFmpeg's
    // decoding shortcuts as well (both round a little differently).
    bool open(const tw::d2v::Project &p, int threads, int quick, std::string &error)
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

    // The frame with display number n (n must not go backwards by more than the current GOP;
    // larger steps seek). A frame missing from the stream is replaced by its predecessor; past
    // the end the last frame repeats.
    const AVFrame *frame(int64_t n, std::string &error)
    {
        if (!cur_ || n < curNumber() || gopDistance(n) > 1) {
            if (!seek(n, error))
                return nullptr;
        }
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

private:
    // Pictures that may be missing at the end of a stream (a last GOP cut short) before the
    // stream counts as shorter than its project.
    static constexpr int64_t kEndSlack = 30;

    int64_t curNumber() const { return cur_ ? cur_->pts : -1; }

    int64_t gopDistance(int64_t n) const { return int64_t(p_->gopForFrame(n)) - int64_t(p_->gopForFrame(curNumber())); }

    void close()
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

    bool reset(std::string &error)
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

    bool seek(int64_t n, std::string &error)
    {
        size_t g = p_->gopForFrame(n);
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
        gop_ = int64_t(g) - 1;
        synced_ = false;
        carry_.clear();
        inputDone_ = false;
        flushed_ = false;
        return true;
    }

    bool openFile(int idx, std::string &error)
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

    // The next decoded frame in display order, or nullptr at the end (error set on failure).
    AVFrame *nextDecoded(std::string &error)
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
            if (flushed_)
                return nullptr;
            if (!feedMore(error))
                return nullptr;
        }
    }

    // Reads packs until the parser has handed at least one picture to the decoder.
    bool feedMore(std::string &error)
    {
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

    // Drops the bytes before the first sequence or GOP header after a seek.
    void feed(const uint8_t *data, size_t size)
    {
        if (synced_) {
            parse(data, size);
            return;
        }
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

    void parse(const uint8_t *data, size_t size)
    {
        // The parser reads a little past the bytes it is given (libavcodec's input padding): hand
        // it a copy with zeroed padding, never the pack buffer itself.
        if (data) {
            padded_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
            std::memcpy(padded_.data(), data, size);
            std::memset(padded_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
            data = padded_.data();
        }
        do {
            uint8_t *out = nullptr;
            int outSize = 0;
            int used =
                av_parser_parse2(parser_, dec_, &out, &outSize, data, int(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                return;
            data += used;
            size -= size_t(used);
            if (outSize > 0)
                picture(out, size_t(outSize));
        } while (size > 0);
        if (!data) {
            uint8_t *out = nullptr;
            int outSize = 0;
            av_parser_parse2(parser_, dec_, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (outSize > 0)
                picture(out, size_t(outSize));
        }
    }

    // One coded picture (with any sequence and GOP headers before it): number it and decode it.
    void picture(const uint8_t *data, size_t size)
    {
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
        if (gop_ < 0 || gop_ >= int64_t(p_->gops.size()) || tref < 0)
            return;
        pkt_->data = const_cast<uint8_t *>(data);
        pkt_->size = int(size);
        pkt_->pts = p_->gops[size_t(gop_)].firstFrame + tref;
        pkt_->dts = AV_NOPTS_VALUE;
        avcodec_send_packet(dec_, pkt_); // damaged pictures are skipped
        sent_ = true;
    }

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

// ---------------------------------------------------------------------------------------------
// Audio from a WAV file (or anything FFmpeg reads), cut at a start time, resampled to the
// encoder's format and padded with silence past its end.

class AudioSource {
public:
    ~AudioSource()
    {
        avcodec_free_context(&dec_);
        avformat_close_input(&fmt_);
        swr_free(&swr_);
        if (fifo_)
            av_audio_fifo_free(fifo_);
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
    }

    bool open(const fs::path &path, double startSeconds, int outRate, int outChannels, std::string &error)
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
        skip_ = int64_t(std::llround(startSeconds * dec_->sample_rate));
        if (skip_ > 0) {
            int64_t ts = av_rescale_q(skip_, AVRational{1, dec_->sample_rate}, st->time_base);
            if (av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(fmt_, stream_, 0, AVSEEK_FLAG_BACKWARD);
        }
        return true;
    }

    // Exactly n samples per channel into dst (interleaved s16); silence after the end.
    bool read(int16_t *dst, int n, std::string &error)
    {
        while (av_audio_fifo_size(fifo_) < n && !eof_) {
            if (!decodeSome(error))
                return false;
        }
        int got = av_audio_fifo_read(fifo_, reinterpret_cast<void **>(&dst), std::min(n, av_audio_fifo_size(fifo_)));
        if (got < 0)
            got = 0;
        std::fill(dst + size_t(got) * size_t(channels_), dst + size_t(n) * size_t(channels_), int16_t(0));
        return true;
    }

private:
    bool decodeSome(std::string &error)
    {
        int e = av_read_frame(fmt_, pkt_);
        if (e < 0) {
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

    bool drain(std::string &)
    {
        while (avcodec_receive_frame(dec_, frame_) == 0) {
            AVStream *st = fmt_->streams[stream_];
            int64_t pos = frame_->pts != AV_NOPTS_VALUE
                              ? av_rescale_q(frame_->pts, st->time_base, AVRational{1, dec_->sample_rate})
                              : next_;
            next_ = pos + frame_->nb_samples;
            int offset = 0;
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
            for (int c = 0; c < AV_NUM_DATA_POINTERS; ++c)
                in[c] = frame_->extended_data && c < (planar ? frame_->ch_layout.nb_channels : 1)
                            ? frame_->extended_data[c] +
                                  size_t(offset) * size_t(bps) * (planar ? 1 : size_t(frame_->ch_layout.nb_channels))
                            : nullptr;
            const int inCount = frame_->nb_samples - offset;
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

// ---------------------------------------------------------------------------------------------
// The pictures between the decoding thread, the scaling workers and the encoding thread. The
// decoding thread puts each output picture's source frame (a reference) in order; any free worker
// takes the oldest and scales it; the encoding thread takes the results back in picture order.
// At most `depth` pictures are under way at once. Either end can stop the exchange.

class PicturePipeline {
public:
    explicit PicturePipeline(int64_t depth) : depth_(depth) {}
    ~PicturePipeline()
    {
        for (auto &w : todo_)
            av_frame_free(&w.second);
        for (auto &r : ready_)
            av_frame_free(&r.second);
    }

    // Decoding side: source frame `src` (owned from here on) for picture `i`, pictures in order.
    // False when the exchange has been cancelled.
    bool put(int64_t i, AVFrame *src)
    {
        std::unique_lock<std::mutex> lock(m_);
        space_.wait(lock, [&] { return cancelled_ || i < next_ + depth_; });
        if (cancelled_) {
            av_frame_free(&src);
            return false;
        }
        todo_.emplace_back(i, src);
        ++put_;
        work_.notify_one();
        return true;
    }
    // Decoding side: no more pictures; `error` is empty when every picture was put.
    void finish(const std::string &error)
    {
        std::lock_guard<std::mutex> lock(m_);
        finished_ = true;
        if (!error.empty() && failure_.empty())
            failure_ = error;
        work_.notify_all();
        ready_cv_.notify_all();
    }
    // Worker side: the next source frame to scale, or false when there is no more work.
    bool take(int64_t &i, AVFrame *&src)
    {
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return cancelled_ || finished_ || !todo_.empty(); });
        if (cancelled_ || todo_.empty())
            return false;
        i = todo_.front().first;
        src = todo_.front().second;
        todo_.pop_front();
        return true;
    }
    // Worker side: picture `i` made (owned from here on), or nullptr with the reason.
    void done(int64_t i, AVFrame *out, const std::string &error)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!out) {
            if (failure_.empty())
                failure_ = error;
            failed_ = true;
        } else if (cancelled_) {
            av_frame_free(&out);
        } else {
            ready_.emplace(i, out);
        }
        ready_cv_.notify_all();
    }
    // Encoding side: picture number next (the caller owns it), or nullptr with the reason once
    // no such picture will come.
    AVFrame *pop(std::string &error)
    {
        std::unique_lock<std::mutex> lock(m_);
        ready_cv_.wait(lock, [&] { return failed_ || ready_.count(next_) || (finished_ && put_ <= next_); });
        auto it = ready_.find(next_);
        if (it == ready_.end()) {
            error = failure_;
            return nullptr;
        }
        AVFrame *f = it->second;
        ready_.erase(it);
        ++next_;
        space_.notify_all();
        return f;
    }
    void cancel()
    {
        std::lock_guard<std::mutex> lock(m_);
        cancelled_ = true;
        space_.notify_all();
        work_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable space_, work_, ready_cv_;
    std::deque<std::pair<int64_t, AVFrame *>> todo_;
    std::map<int64_t, AVFrame *> ready_;
    const int64_t depth_;
    int64_t next_ = 0, put_ = 0;
    bool finished_ = false, cancelled_ = false, failed_ = false;
    std::string failure_;
};

// Runs the encoder's slice jobs one after the other on the calling thread (what libavcodec
// does without threads): with one worker the slices stay the same, so the bytes do too.
int executeInTurn(AVCodecContext *c, int (*func)(AVCodecContext *, void *), void *arg, int *ret, int count, int size)
{
    for (int k = 0; k < count; ++k) {
        const int r = func(c, static_cast<char *>(arg) + size_t(k) * size_t(size));
        if (ret)
            ret[k] = r;
    }
    return 0;
}

// What each motion-search name costs and buys, measured on natural film with
// bench/encode_bench.sh (INSTR_SECONDS counts the instructions): the names form a ladder, each
// faster one faster and each slower one better in PSNR and SSIM. Decoding and scaling the DVD's
// pictures are most of the work whatever the name, so the steps are the few choices that move the
// cost at all: how exactly the DVD is decoded (Xvid's inverse transform, FFmpeg's shortcuts: 2 to
// 5 % less work, 0.02 to 0.2 dB off), no motion search (every vector zero: a tenth less work at
// Super Video CD size, 4.5 dB worse; at Video CD size it saves nothing), a search within +-4
// pixels instead of +-16 (2 % less work at Super Video CD size, 0.14 dB), SATD (Hadamard-
// transformed) comparisons for the half pixels or for the whole search, grain thinning, and
// trellis quantisation (0.15 dB at Video CD size; with the non-linear quantiser scale of one-pass
// MPEG-2 it codes worse, not better). A search over the whole picture rather than +-16 pixels
// finds false matches in film grain and is no better: only the two-pass ladder (DVD rates),
// measured before, keeps it, and area averaging for its fastest name; in one pass bicubic scaling,
// where our own scaler (ShrinkScaler) does it, costs less than swscale's area averaging.
struct Effort {
    int scaler = SWS_BICUBIC;
    bool search = true;   // motion search, else every vector zero
    int range = 16;       // the search within +-range pixels, 0 for over the whole picture
    bool trellis = false; // trellis quantisation
    int satd = 0;         // SATD comparisons: 1 for half pixels, 2 for the whole search, 3 for the whole
                          // search with the half pixels chosen by the bits and error of coding them
    int grain = 0;        // strength of the film grain thinning (FFmpeg's noise_reduction), 0 for none
    int quickDecode = 0;  // the DVD's pictures decoded exactly (0), with Xvid's inverse transform (1:
                          // 3 to 5 % less work, rounding 0.02 dB (Video CD) to 0.09 dB (Super Video
                          // CD) off the exact one), or with FFmpeg's decoding shortcuts as well (2: 2 %
                          // less again, 0.04 to 0.13 dB off)
};

// Which ladder a job's quality names climb.
enum class Ladder { HalfSize, FullSize, TwoPass };

Ladder ladderFor(const Job &job, const Plan &plan)
{
    if (plan.pass)
        return Ladder::TwoPass;
    return job.height * 2 <= plan.project.video.height ? Ladder::HalfSize : Ladder::FullSize;
}

// The ladders, one Effort per name in the order of Speed (Fast first, HighCQ last).
namespace ladders {
constexpr int area = SWS_AREA, bicubic = SWS_BICUBIC;
constexpr bool search = true, trellis = true;
constexpr int near = 4, usual = 16, wide = 0; // search ranges

constexpr Effort kHalfSize[] = {
    {bicubic, search, usual, !trellis, 0, 0, 2}, // Fast
    {bicubic, search, usual, !trellis, 0, 0, 1}, // MotionEstimate
    {bicubic, search, usual, !trellis, 0, 0},    // FastWide
    {bicubic, search, usual, !trellis, 1, 0},    // Normal
    {bicubic, search, usual, trellis, 1, 0},     // Slow
    {bicubic, search, usual, trellis, 2, 0},     // HighCQ
};
// Film grain survives scaling that keeps more than half the lines, and thinning it in the
// transform domain leaves more of the rate for the picture (+0.04 dB at Super Video CD size, for
// 5 % more work: only the slowest name); at half height the scaler has averaged it away and the
// same thinning takes picture detail (-0.3 dB at Video CD size).
constexpr Effort kFullSize[] = {
    {bicubic, !search, usual, !trellis, 0, 0, 2}, // Fast
    {bicubic, search, near, !trellis, 0, 0, 2},   // MotionEstimate
    {bicubic, search, usual, !trellis, 0, 0, 2},  // FastWide
    {bicubic, search, usual, !trellis, 0, 0, 1},  // Normal
    {bicubic, search, usual, !trellis, 1, 0},     // Slow
    {bicubic, search, usual, !trellis, 1, 50},    // HighCQ
};
// Two passes aim at a size: the grain filter, which adapts to what it has seen (differently in
// each pass), would make the second pass spend its bits by statistics of another picture; so no
// name thins grain here.
constexpr Effort kTwoPass[] = {
    {area, search, usual, !trellis, 0, 0},    // Fast
    {bicubic, search, usual, !trellis, 0, 0}, // MotionEstimate
    {bicubic, search, usual, !trellis, 1, 0}, // FastWide
    {bicubic, search, wide, trellis, 1, 0},   // Normal
    {bicubic, search, wide, trellis, 2, 0},   // Slow
    {bicubic, search, wide, trellis, 3, 0},   // HighCQ
};
static_assert(std::size(kHalfSize) == size_t(Speed::HighCQ) + 1 && std::size(kFullSize) == std::size(kHalfSize) &&
              std::size(kTwoPass) == std::size(kHalfSize));
} // namespace ladders

Effort effortFor(Speed s, Ladder ladder)
{
    const auto name = size_t(s);
    switch (ladder) {
    case Ladder::HalfSize:
        return ladders::kHalfSize[name];
    case Ladder::FullSize:
        return ladders::kFullSize[name];
    case Ladder::TwoPass:
        break;
    }
    return ladders::kTwoPass[name];
}

// FFmpeg's predictive search (EPZS) wherever there is a search. (Its motion pre-pass and
// previous-picture predictors read vectors across slice borders while the other slice thread
// writes them: the stream would depend on timing, so neither is used.)
void applyEffort(AVDictionary **opts, const Effort &e)
{
    auto set = [&](const char *k, const char *v) { av_dict_set(opts, k, v, 0); };
    set("motion_est", e.search ? "epzs" : "zero");
    if (e.range > 0)
        set("me_range", std::to_string(e.range).c_str());
    if (e.trellis)
        set("trellis", "1");
    if (e.satd >= 1)
        set("subcmp", e.satd == 3 ? "rd" : "satd");
    if (e.satd >= 2)
        set("cmp", "satd");
    if (e.grain > 0)
        set("noise_reduction", std::to_string(e.grain).c_str());
}

// Whether the encoder opens with these settings, tried in a child process (which copies the
// context and the options and ends without freeing anything).
bool secondPassOpens(AVCodecContext *v, const AVCodec *vc, AVDictionary *vopts)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return true; // cannot tell: let the real opening decide
    if (pid == 0) {
        AVDictionary *copy = nullptr;
        av_dict_copy(&copy, vopts, 0);
        ::_exit(avcodec_open2(v, vc, &copy) < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int gopSize(const Job &job, int rateNum, int rateDen)
{
    int g = (job.gopI + job.gopP) * (1 + job.gopB);
    if (job.gopMax > 0)
        g = std::min(g, job.gopMax);
    // Video CD players expect a GOP of at most 0.6 s: 15 pictures at 25 fps, 18 at 29.97 fps.
    int limit = int(std::lround(0.6 * rateNum / rateDen));
    return std::max(1, std::min(g, limit));
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool planJob(const Job &job, const fs::path &baseDir, Plan &plan, std::string &error)
{
    auto resolve = [&](const std::string &p) {
        fs::path x(p);
        if (x.is_relative())
            x = baseDir / x;
        return tw::resolveCaseBlind(x);
    };
    plan.videoSource = resolve(job.videoSource);
    plan.audioSource = resolve(job.audioSource);
    plan.output = resolve(job.output);
    // Only plain files are read: a FIFO or a device named here would hang the encoder or feed it
    // without end.
    if (const std::string why = tw::notRegularFile(plan.videoSource); !why.empty()) {
        error = "the video source " + plan.videoSource.string() + " " + why;
        return false;
    }
    if (!tw::d2v::readProject(plan.videoSource, plan.project, error))
        return false;
    for (const auto &f : plan.project.files)
        if (const std::string why = tw::notRegularFile(f); !why.empty()) {
            error = "the project's video file " + f + " " + why;
            return false;
        }
    std::error_code ec;
    if (const std::string why = tw::notRegularFile(plan.audioSource); !why.empty()) {
        error = "the audio source " + plan.audioSource.string() + " " + why;
        return false;
    }
    if (!fs::is_directory(plan.output.parent_path(), ec)) {
        error = "the output folder " + plan.output.parent_path().string() + " does not exist";
        return false;
    }
    const auto &v = plan.project.video;
    plan.srcRateNum = v.rateNum;
    plan.srcRateDen = v.rateDen;
    auto [rn, rd] = tw::d2v::frameRateForCode(job.frameRateCode);
    // A 3:2 pulldown profile: film served at 23.976 is coded picture for picture and marked for
    // pulldown; anything else (video served at 29.97) is coded at 29.97 interlaced.
    plan.pulldown = job.pulldown && job.mpeg2 && v.serve == tw::d2v::Serve::Film &&
                    int64_t(v.rateNum) * 1001 == int64_t(v.rateDen) * 24000;
    if (plan.pulldown) {
        rn = 24000;
        rd = 1001;
    } else if (job.pulldown) {
        rn = 30000;
        rd = 1001;
    }
    plan.outRateNum = rn;
    plan.outRateDen = rd;
    plan.startFrame = std::min<int64_t>(v.frames, (job.startTime * v.rateNum + v.rateDen / 2) / v.rateDen);
    plan.endFrame =
        job.endTime < 0 ? v.frames : std::min<int64_t>(v.frames, (job.endTime * v.rateNum + v.rateDen / 2) / v.rateDen);
    if (plan.endFrame <= plan.startFrame) {
        error = "the time range starts at " + std::to_string(job.startTime) + " s, past the end of the video (" +
                std::to_string(v.frames * v.rateDen / v.rateNum) + " s)";
        return false;
    }
    // output frames: the same duration at the output rate
    const int64_t num = (plan.endFrame - plan.startFrame) * v.rateDen * rn;
    const int64_t den = int64_t(v.rateNum) * rd;
    plan.outFrames = std::max<int64_t>(1, (num + den / 2) / den);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Encoding one job: the two encoders, the sources, the threads that make the pictures, and the
// muxer, from their opening to the complete file.

namespace {

struct FreeCodecContext {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using CodecContext = std::unique_ptr<AVCodecContext, FreeCodecContext>;

struct FreePacket {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FreeFrame {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

// Whether the output pictures are coded interlaced.
bool codedInterlaced(const Job &job, const Plan &plan)
{
    return job.interlaced || (job.pulldown && !plan.pulldown) || (job.asSource && !plan.project.video.progressive);
}

// The video encoder's picture format, rate, buffer, GOP, threads, profile, interlacing and
// quantiser matrices.
void setVideoFormat(AVCodecContext *v, const Job &job, const Plan &plan)
{
    const auto &vinfo = plan.project.video;
    const AVRational outRate{plan.outRateNum, plan.outRateDen};
    const bool interlaced = codedInterlaced(job, plan);
    v->width = job.width;
    v->height = job.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = av_inv_q(outRate);
    v->framerate = outRate;
    const double dar = outputDar(job);
    v->sample_aspect_ratio = av_d2q(dar * job.height / job.width, 10000);
    v->bit_rate = job.bitRate;
    v->rc_max_rate = job.maxBitRate;
    v->rc_min_rate = job.minBitRate;
    v->rc_buffer_size = int(job.vbvBits);
    v->gop_size = gopSize(job, plan.outRateNum, plan.outRateDen);
    // One pass (Video CD and Super Video CD rates): the profile's GOP length coded as I and P
    // pictures, since there FFmpeg's B pictures cost 1.5 to 2.5 dB on natural film (and its rate
    // control's quantiser scale 1 another dB), measured with bench/encode_bench.sh. Two passes
    // (DVD rates) keep the profile's B pictures and let the rate control go down to scale 1.
    v->max_b_frames = plan.pass ? job.gopB : 0;
    v->thread_count = kEncoderSlices;
    v->thread_type = FF_THREAD_SLICE;
    if (job.mpeg2) {
        v->profile = 4; // Main
        v->level = 8;   // Main
    }
    // Interlaced coding: field DCT always; the search for field motion vectors (a quarter of the
    // encoder's work at Super Video CD size) only where the source's two fields can show two
    // moments: a progressive sequence or film served picture for picture has none to find.
    if (interlaced) {
        v->flags |= AV_CODEC_FLAG_INTERLACED_DCT;
        if (!vinfo.progressive && vinfo.serve != tw::d2v::Serve::Film)
            v->flags |= AV_CODEC_FLAG_INTERLACED_ME;
    }
    if (job.intraMatrix.size() == 64) {
        v->intra_matrix = static_cast<uint16_t *>(av_malloc(64 * sizeof(uint16_t)));
        std::copy(job.intraMatrix.begin(), job.intraMatrix.end(), v->intra_matrix);
    }
    if (job.interMatrix.size() == 64) {
        v->inter_matrix = static_cast<uint16_t *>(av_malloc(64 * sizeof(uint16_t)));
        std::copy(job.interMatrix.begin(), job.interMatrix.end(), v->inter_matrix);
    }
}

// Opens the video encoder (its format set) with the options of the job's quality (`effort`) and
// passes. A context whose opening failed is let go, not freed (see below).
bool openVideoEncoder(CodecContext &venc, const AVCodec *vc, const Job &job, const Plan &plan, int workers,
                      const Effort &effort, std::string &error)
{
    AVCodecContext *v = venc.get();
    AVDictionary *vopts = nullptr;
    applyEffort(&vopts, effort);
    // One pass at a constant rate: FFmpeg's rate control lets a picture fill at most a third of
    // the VBV buffer unless told otherwise, which at Video CD's 40 KiB starves the I pictures;
    // the whole buffer (still never under- or overflowing it) is worth 0.4 dB and 0.001 SSIM there.
    if (!plan.pass)
        av_dict_set(&vopts, "rc_max_vbv_use", "1", 0);
    // MPEG-2's second table of intra codes fits the coefficients of intra blocks better (0.1 to
    // 0.2 dB at Super Video CD rates for nothing); every MPEG-2 decoder reads it.
    if (job.mpeg2)
        av_dict_set(&vopts, "intra_vlc", "1", 0);
    // MPEG-2's non-linear quantiser scale has its finest steps where Super Video CD rates code
    // natural film (scales 1 to 8 one apart, where the linear scale goes 2, 4, 6...): +0.5 dB and
    // +0.0016 SSIM there at the same rate; every MPEG-2 decoder reads it. FFmpeg codes it up to
    // scale 28 of its 31. (Two passes keep the linear scale their rate control was measured with.)
    if (job.mpeg2 && !plan.pass) {
        av_dict_set(&vopts, "non_linear_quant", "1", 0);
        v->qmax = 28;
    }
    if (plan.pass) {
        v->qmin = 1;
        av_dict_set(&vopts, "lmin", "118", 0); // 1 * FF_QP2LAMBDA
    }
    // Two passes aim at a size: the placing of B pictures, decided again in the second pass, would
    // make it spend its bits by statistics of another picture, missing the size by up to 4 % (the
    // same holds for grain thinning, which their ladder leaves out).
    if (plan.pass)
        av_dict_set(&vopts, "b_strategy", "0", 0);
    if (job.mpeg2 && job.system == System::SuperVideoCD)
        av_dict_set(&vopts, "scan_offset", "1", 0);
    // Two passes: the first gathers statistics, the second reads them (the log outlives the encoder).
    if (plan.pass == 1)
        v->flags |= AV_CODEC_FLAG_PASS1;
    if (plan.pass == 2 && plan.passLog) {
        v->flags |= AV_CODEC_FLAG_PASS2;
        v->stats_in = const_cast<char *>(plan.passLog->c_str());
    }
    // FFmpeg 5.1 frees the rate control's expressions twice (and so corrupts the heap) when its
    // second pass refuses the statistics: try the opening in a child process first, while this
    // process has no other thread yet.
    if (plan.pass == 2 && !secondPassOpens(v, vc, vopts)) {
        av_dict_free(&vopts);
        (void)venc.release();
        error = std::string(kSecondPassRefused) + "its rate control refused the first pass's statistics";
        return false;
    }
    int e = avcodec_open2(v, vc, &vopts);
    av_dict_free(&vopts);
    if (e < 0) {
        (void)venc.release(); // see above: such a context cannot be freed safely
        error = "cannot open the video encoder: " + averr(e);
        return false;
    }
    if (workers < 2)
        v->execute = executeInTurn;
    return true;
}

// Opens the MP2 encoder (for a job with sound) with `channels` channels.
bool openAudioEncoder(AVCodecContext *a, const AVCodec *ac, const Job &job, int channels, std::string &error)
{
    a->sample_rate = job.audioRate;
    a->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&a->ch_layout, channels);
    a->bit_rate = job.audioBitRate;
    a->time_base = AVRational{1, job.audioRate};
    // A job for the video stream alone has no sound to encode.
    int e = 0;
    if (!job.videoOnly && (e = avcodec_open2(a, ac, nullptr)) < 0) {
        error = "cannot open the MP2 encoder: " + averr(e);
        return false;
    }
    return true;
}

// Where the scaled source sits in the output picture: its proportions kept inside the output's
// display aspect (bars above and below or at the sides), or stretched over the whole picture.
struct Placement {
    int width = 0, height = 0; // the scaled source
    int x = 0, y = 0;          // its top left corner
};

Placement placePicture(const Job &job, const tw::d2v::VideoInfo &vinfo, bool interlaced)
{
    const double sdar = sourceDar(job, vinfo);
    const double dar = outputDar(job);
    int aw = job.width, ah = job.height;
    const int align = interlaced ? 4 : 2;
    if (job.arrange == Arrange::KeepAspect) {
        const double r = sdar / dar;
        if (r > 1.01)
            ah = std::max(align, int(std::lround(job.height / r / align)) * align);
        else if (r < 0.99)
            aw = std::max(2, int(std::lround(job.width * r / 2)) * 2);
    }
    const int ax = ((job.width - aw) / 2) & ~1, ay = ((job.height - ah) / 2) & ~(align - 1);
    return {aw, ah, ax, ay};
}

// Turns served source frames into output pictures: each scaled into its place (field by field
// where an interlaced picture changes its height), with black bars around it. Any number of
// threads may use one scaler, each with its own SwsContext. Bicubic scaling to half the lines or to
// fewer columns only (a DVD picture or field made a Video CD or a Super Video CD one) goes through
// our own ShrinkScaler, which gives swscale's pictures for far less work.
class PictureScaler {
public:
    PictureScaler(const Job &job, const tw::d2v::VideoInfo &vinfo, bool interlaced, int scaler)
        : job_(job), place_(placePicture(job, vinfo, interlaced)), interlaced_(interlaced),
          topFieldFirst_(vinfo.topFieldFirst), scaler_(scaler), shrink_(shrinkScaler(vinfo.width, vinfo.height))
    {}

    // Output picture `i` made of `src`; `sws` is the calling thread's, kept from call to call.
    AVFrame *scale(int64_t i, const AVFrame *src, SwsContext *&sws, std::string &err) const
    {
        AVFrame *out = blankPicture(err);
        if (!out)
            return nullptr;
        const int fieldDiv = fieldsOf(src->height);
        if (shrink_ && src->format == AV_PIX_FMT_YUV420P && src->width == shrink_->srcWidth() &&
            src->height == shrink_->srcHeight() * fieldDiv) {
            for (int field = 0; field < fieldDiv; ++field) {
                Planes f = planes(src, out, field, fieldDiv);
                shrink_->scale(f.sp, f.ss, f.dp, f.ds);
            }
            return finish(out, i);
        }
        sws = sws_getCachedContext(sws, src->width, src->height / fieldDiv, AVPixelFormat(src->format), place_.width,
                                   place_.height / fieldDiv, AV_PIX_FMT_YUV420P, scaler_, nullptr, nullptr, nullptr);
        if (!sws) {
            av_frame_free(&out);
            err = "cannot scale the picture";
            return nullptr;
        }
        for (int field = 0; field < fieldDiv; ++field) {
            Planes f = planes(src, out, field, fieldDiv);
            sws_scale(sws, f.sp, f.ss, 0, src->height / fieldDiv, f.dp, f.ds);
        }
        return finish(out, i);
    }

private:
    // The planes of `src`, or of its field `field` of two, and where they go in `out`.
    struct Planes {
        const uint8_t *sp[4] = {};
        int ss[4] = {};
        uint8_t *dp[4] = {};
        int ds[4] = {};
    };
    Planes planes(const AVFrame *src, AVFrame *out, int field, int fieldDiv) const
    {
        Planes f;
        for (int p = 0; p < 3; ++p) {
            const int sub = p ? 1 : 0;
            f.sp[p] = src->data[p] + field * src->linesize[p];
            f.ss[p] = src->linesize[p] * fieldDiv;
            f.dp[p] = out->data[p] + ((place_.y >> sub) + field) * out->linesize[p] + (place_.x >> sub);
            f.ds[p] = out->linesize[p] * fieldDiv;
        }
        return f;
    }

    AVFrame *finish(AVFrame *out, int64_t i) const
    {
        out->pts = i;
        out->interlaced_frame = interlaced_ ? 1 : 0;
        out->top_field_first = interlaced_ ? (topFieldFirst_ ? 1 : 0) : 0;
        return out;
    }

    // How many parts a source picture of this height is scaled in: its two fields where an
    // interlaced picture changes its height, else one.
    int fieldsOf(int srcHeight) const { return (interlaced_ && place_.height != srcHeight) ? 2 : 1; }

    // Our own scaler where the job asks for bicubic scaling of a source of srcW x srcH to sizes it
    // takes (half the lines or fewer columns, of each field where they are scaled field by field)
    // and this machine runs it in less work than swscale; otherwise swscale does it.
    std::optional<ShrinkScaler> shrinkScaler(int srcW, int srcH) const
    {
        const int fieldDiv = fieldsOf(srcH);
        if (scaler_ != SWS_BICUBIC ||
            !ShrinkScaler::fits(srcW, srcH / fieldDiv, place_.width, place_.height / fieldDiv) ||
            !ShrinkScaler::quickerThanSwscale(srcH, place_.height))
            return std::nullopt;
        return ShrinkScaler(srcW, srcH / fieldDiv, place_.width, place_.height / fieldDiv);
    }

    // A new output picture, black where the source will not cover it.
    AVFrame *blankPicture(std::string &err) const
    {
        AVFrame *out = av_frame_alloc();
        if (!out) {
            err = "out of memory";
            return nullptr;
        }
        out->format = AV_PIX_FMT_YUV420P;
        out->width = job_.width;
        out->height = job_.height;
        if (av_frame_get_buffer(out, 32) < 0) {
            av_frame_free(&out);
            err = "out of memory";
            return nullptr;
        }
        if (place_.width != job_.width || place_.height != job_.height) {
            for (int y = 0; y < job_.height; ++y)
                std::memset(out->data[0] + y * out->linesize[0], 16, size_t(job_.width));
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < job_.height / 2; ++y)
                    std::memset(out->data[p] + y * out->linesize[p], 128, size_t(job_.width / 2));
        }
        return out;
    }

    const Job &job_;
    const Placement place_;
    const bool interlaced_, topFieldFirst_;
    const int scaler_;
    const std::optional<ShrinkScaler> shrink_;
};

// The threads that make the pictures: one serves each output picture's source frame in order,
// `workers` scale them (PicturePipeline). When the encode ends, however it ends, the exchange is
// cancelled and the threads are joined.
class PictureThreads {
public:
    PictureThreads(PicturePipeline &pipeline, ServedFrames &served, const Plan &plan, const PictureScaler &scaler,
                   const SubtitleBurner &subtitles, int workers)
        : pipeline_(pipeline)
    {
        threads_.emplace_back([this, &served, &plan] { serve(served, plan); });
        for (int w = 0; w < workers; ++w)
            threads_.emplace_back([this, &scaler, &subtitles, &plan] { scaleAll(scaler, subtitles, plan); });
    }
    PictureThreads(const PictureThreads &) = delete;
    PictureThreads &operator=(const PictureThreads &) = delete;
    ~PictureThreads()
    {
        pipeline_.cancel();
        for (auto &t : threads_)
            t.join();
    }

private:
    // The served frame output picture `i` is made of.
    static int64_t sourceFrame(const Plan &plan, int64_t i)
    {
        const int64_t n =
            plan.startFrame + (i * plan.srcRateNum * plan.outRateDen) / (int64_t(plan.srcRateDen) * plan.outRateNum);
        return std::min(n, plan.endFrame - 1);
    }

    void serve(ServedFrames &served, const Plan &plan)
    {
        std::string err;
        for (int64_t i = 0; i < plan.outFrames; ++i) {
            const AVFrame *src = served.frame(sourceFrame(plan, i), err);
            if (!src)
                break;
            AVFrame *ref = av_frame_clone(src);
            if (!ref) {
                err = "out of memory";
                break;
            }
            if (!pipeline_.put(i, ref))
                break;
        }
        pipeline_.finish(err);
    }

    void scaleAll(const PictureScaler &scaler, const SubtitleBurner &subtitles, const Plan &plan)
    {
        SwsContext *sws = nullptr;
        int64_t i = 0;
        AVFrame *src = nullptr;
        while (pipeline_.take(i, src)) {
            std::string err;
            AVFrame *out = !subtitles.active() || subtitles.burn(src, sourceFrame(plan, i), err)
                               ? scaler.scale(i, src, sws, err)
                               : nullptr;
            av_frame_free(&src);
            pipeline_.done(i, out, err);
            if (!out)
                break;
        }
        sws_freeContext(sws);
    }

    PicturePipeline &pipeline_;
    std::vector<std::thread> threads_;
};

// One job's encode from the opening of the encoders to the complete file.
class JobEncoder {
public:
    JobEncoder(const Job &job, const Plan &plan, std::string &error)
        : job_(job), plan_(plan), error_(error), workers_(workerThreads()),
          channels_(job.channelMode == 3 ? 1 : 2), // FFmpeg's MP2 has no joint stereo: stereo
          totalSamples_((plan.outFrames * plan.outRateDen * job.audioRate + plan.outRateNum / 2) / plan.outRateNum),
          effort_(effortFor(job.speed, ladderFor(job, plan)))
    {}

    bool run(const std::function<void()> &onFrame, const std::atomic<bool> &stop)
    {
        if (!openEncoders() || !openSources())
            return false;
        if (!mux_.open(job_, plan_, venc_.get(), job_.videoOnly ? nullptr : aenc_.get(), error_))
            return false;
        pkt_.reset(av_packet_alloc());
        af_.reset(av_frame_alloc());
        // A decoding thread serves each output picture's source frame, scaling workers turn them
        // into output pictures, and this thread encodes and muxes them in order.
        const PictureScaler scaler(job_, plan_.project.video, codedInterlaced(job_, plan_), effort_.scaler);
        SubtitleBurner subtitles;
        if (!subtitles.open(plan_.project, error_))
            return false;
        PicturePipeline pipeline(4 + 2 * int64_t(workers_));
        PictureThreads threads(pipeline, *served_, plan_, scaler, subtitles, workers_);
        return encodePictures(pipeline, onFrame, stop) && finish();
    }

private:
    bool openEncoders()
    {
        const AVCodec *vc = avcodec_find_encoder(job_.mpeg2 ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MPEG1VIDEO);
        const AVCodec *ac = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!vc || !ac) {
            error_ = "FFmpeg lacks the MPEG video or MP2 encoder";
            return false;
        }
        venc_.reset(avcodec_alloc_context3(vc));
        aenc_.reset(avcodec_alloc_context3(ac));
        setVideoFormat(venc_.get(), job_, plan_);
        return openVideoEncoder(venc_, vc, job_, plan_, workers_, effort_, error_) &&
               openAudioEncoder(aenc_.get(), ac, job_, channels_, error_);
    }

    bool openSources()
    {
        const double startSeconds = double(plan_.startFrame) * plan_.srcRateDen / plan_.srcRateNum;
        if (!job_.videoOnly && !audio_.open(plan_.audioSource, startSeconds, job_.audioRate, channels_, error_))
            return false;
        if (!video_.open(plan_.project, workers_, effort_.quickDecode, error_))
            return false;
        served_ = std::make_unique<ServedFrames>(plan_.project,
                                                 [this](int64_t n, std::string &err) { return video_.frame(n, err); });
        return true;
    }

    // Hands every packet the encoder has ready to the muxer.
    bool drain(AVCodecContext *enc, AVStream *st)
    {
        AVCodecContext *v = venc_.get();
        AVPacket *pkt = pkt_.get();
        for (;;) {
            int r = avcodec_receive_packet(enc, pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0) {
                error_ = "encoding failed: " + averr(r);
                return false;
            }
            if (enc == v && plan_.pass == 1 && plan_.passLog && v->stats_out)
                plan_.passLog->append(v->stats_out);
            if (plan_.pulldown && enc == v) {
                if (!pulldownPacket(pkt)) {
                    error_ = "cannot set the 3:2 pulldown flags";
                    return false;
                }
                av_packet_rescale_ts(pkt, kFieldTimeBase, st->time_base);
            } else {
                av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            }
            pkt->stream_index = st->index;
            if (!mux_.write(pkt, error_))
                return false;
        }
    }

    // Encodes the sound up to sample `upTo` in whole encoder frames, or (`last`) all of it, the
    // last frame padded with silence.
    bool encodeAudioUpTo(int64_t upTo, bool last)
    {
        if (job_.videoOnly)
            return true;
        AVCodecContext *a = aenc_.get();
        AVFrame *af = af_.get();
        const int frameSize = a->frame_size;
        while (samplesSent_ < totalSamples_ && (samplesSent_ + frameSize <= upTo || last)) {
            av_frame_unref(af);
            af->format = a->sample_fmt;
            af->nb_samples = frameSize;
            af->sample_rate = a->sample_rate;
            av_channel_layout_copy(&af->ch_layout, &a->ch_layout);
            if (av_frame_get_buffer(af, 0) < 0) {
                error_ = "out of memory";
                return false;
            }
            const int want = int(std::min<int64_t>(frameSize, totalSamples_ - samplesSent_));
            if (!audio_.read(reinterpret_cast<int16_t *>(af->data[0]), want, error_))
                return false;
            std::fill(reinterpret_cast<int16_t *>(af->data[0]) + want * channels_,
                      reinterpret_cast<int16_t *>(af->data[0]) + frameSize * channels_, int16_t(0));
            af->pts = samplesSent_;
            samplesSent_ += frameSize;
            if (avcodec_send_frame(a, af) < 0) {
                error_ = "audio encoding failed";
                return false;
            }
            if (!drain(a, mux_.audioStream()))
                return false;
        }
        return true;
    }

    // Every output picture in order, each followed by the sound up to its end.
    bool encodePictures(PicturePipeline &pipeline, const std::function<void()> &onFrame, const std::atomic<bool> &stop)
    {
        for (int64_t i = 0; i < plan_.outFrames; ++i) {
            if (stop) {
                error_ = "stopped";
                return false;
            }
            AVFrame *out = pipeline.pop(error_);
            if (!out) {
                if (error_.empty())
                    error_ = "the picture reader stopped early";
                return false;
            }
            const int r = avcodec_send_frame(venc_.get(), out);
            av_frame_free(&out);
            if (r < 0) {
                error_ = "video encoding failed";
                return false;
            }
            if (!drain(venc_.get(), mux_.videoStream()))
                return false;
            const int64_t audioUpTo = ((i + 1) * plan_.outRateDen * job_.audioRate) / plan_.outRateNum;
            if (!encodeAudioUpTo(audioUpTo, false))
                return false;
            if (onFrame)
                onFrame();
        }
        return true;
    }

    // The rest of the sound, the encoders' last packets, the stream's end and the file's name.
    bool finish()
    {
        if (!encodeAudioUpTo(totalSamples_, true))
            return false;
        avcodec_send_frame(venc_.get(), nullptr);
        if (!drain(venc_.get(), mux_.videoStream()))
            return false;
        if (!job_.videoOnly) {
            avcodec_send_frame(aenc_.get(), nullptr);
            if (!drain(aenc_.get(), mux_.audioStream()))
                return false;
        }
        return mux_.finish(error_) && noUnderflow(error_) && mux_.commit(error_);
    }

    const Job &job_;
    const Plan &plan_;
    std::string &error_;
    const int workers_;
    const int channels_;
    const int64_t totalSamples_;
    const Effort effort_; // what the job's quality asks of the scaler, the decoder and the encoder
    int64_t samplesSent_ = 0;
    // Freed in the reverse order: the output before the sources, the sources before the encoders.
    CodecContext venc_, aenc_;
    AudioSource audio_;
    VideoSource video_;
    std::unique_ptr<ServedFrames> served_;
    MuxOutput mux_;
    std::unique_ptr<AVPacket, FreePacket> pkt_;
    std::unique_ptr<AVFrame, FreeFrame> af_;
};

} // namespace

bool encodeJob(const Job &job, const Plan &plan, const std::function<void()> &onFrame, const std::atomic<bool> &stop,
               std::string &error)
{
    startLogCapture();
    JobEncoder encoder(job, plan, error);
    return encoder.run(onFrame, stop);
}

} // namespace tmpgenc
