// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert.h"

#include "common/progress.h"
#include "common/ps_packs.h"
#include "input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

namespace besweet {

namespace {

// FFmpeg's marker for a missing time stamp. It is used here for every unknown time on the 90 kHz
// line.
constexpr int64_t kNoTime = AV_NOPTS_VALUE;
constexpr int64_t kClock = 90000; // time stamps of program streams: 90 kHz

enum class Kind { None, Ac3, Dts, Lpcm, Mpeg };

// Maps a stream id to the kind of audio it carries. Private-stream substreams 0x80-0x87 are AC3,
// 0x88-0x8F DTS and 0xA0-0xA7 LPCM; MPEG audio stream ids are 0xC0-0xDF. Any other id is None.
Kind kindOf(int id)
{
    if (id >= 0x80 && id <= 0x87)
        return Kind::Ac3;
    if (id >= 0x88 && id <= 0x8F)
        return Kind::Dts;
    if (id >= 0xA0 && id <= 0xA7)
        return Kind::Lpcm;
    if (id >= 0xC0 && id <= 0xDF)
        return Kind::Mpeg;
    return Kind::None;
}

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::Ac3:
        return "AC3";
    case Kind::Dts:
        return "DTS";
    case Kind::Lpcm:
        return "LPCM";
    case Kind::Mpeg:
        return "MPEG";
    default:
        return "?";
    }
}

// Two upper-case hex digits with a "0x" prefix: 128 gives "0x80".
std::string hexId(int id)
{
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", id);
    return b;
}

// Reads four bytes as a big-endian unsigned 32-bit value.
uint32_t be32(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The audio stream id a PES packet carries (private stream 1: its substream), or -1.
int audioIdOf(const tw::PesPacket &p)
{
    // An MPEG audio stream is identified by its own stream id. Private stream 1 (0xBD) is
    // identified by its substream id, but only when that is one of the audio ranges.
    if (p.streamId >= 0xC0 && p.streamId <= 0xDF)
        return p.streamId;
    if (p.streamId == 0xBD && p.payloadSize > 0 && kindOf(p.substreamId) != Kind::None)
        return p.substreamId;
    return -1;
}

bool isPci(const tw::PesPacket &p)
{
    // A private stream 2 packet whose first payload byte is 0, with at least 21 bytes. That is
    // enough for the two 32-bit values runPass reads at offsets 13 and 17.
    return p.streamId == 0xBF && p.payloadSize >= 21 && p.payload[0] == 0x00;
}

// What the first packs tell: whether navigation packs give the video time line, else where the
// video (or the audio) starts; and the first audio stream, for a run without -substream.
struct StartInfo {
    // True once any such navigation packet was seen in the probed packs.
    bool nav = false;
    int64_t start = kNoTime;
    // The id of the first audio stream met, or -1 when none was found.
    int firstAudio = -1;
};

// Reads 4096 packs, and keeps reading past that only until some audio stream appears. With wanted
// < 0, the start of the audio falls back to the first stream found.
StartInfo probeStart(const std::vector<std::string> &files, int wanted)
{
    StartInfo info;
    PackReader reader(files);
    const uint8_t *pack;
    size_t size;
    int64_t videoMin = kNoTime, audioMin = kNoTime;
    int packs = 0;
    // The loop test calls next before the pack count is checked.
    while (reader.next(pack, size) && (packs++ < 4096 || info.firstAudio < 0)) {
        tw::forEachPesPacket(pack, size, [&](const tw::PesPacket &p) {
            if (isPci(p))
                info.nav = true;
            // Video stream ids are 0xE0-0xEF; the earliest time stamp among them is kept.
            if ((p.streamId & 0xF0) == 0xE0 && p.hasPts)
                videoMin = videoMin == kNoTime ? p.pts : std::min(videoMin, p.pts);
            const int id = audioIdOf(p);
            if (id >= 0 && info.firstAudio < 0)
                info.firstAudio = id;
            // Only the chosen stream contributes to the audio start.
            if (id >= 0 && (wanted < 0 ? id == info.firstAudio : id == wanted) && p.hasPts)
                audioMin = audioMin == kNoTime ? p.pts : std::min(audioMin, p.pts);
        });
        // Stops right after the 4096th pack once audio is known. Without this break, the loop test
        // would call next and read one more pack before giving up.
        if (packs >= 4096 && info.firstAudio >= 0)
            break;
    }
    // The video's start is preferred, and the audio's is used only for an input without timed
    // video.
    info.start = videoMin != kNoTime ? videoMin : audioMin;
    return info;
}

// The video's time line: maps a time stamp of the stream to the time since the start of the
// video of the whole input. Navigation packs give each VOBU's start and end; where one VOBU does
// not begin where the previous ended (a cell or file joined on with time stamps of its own), the
// line continues without a gap. Some authoring tools let a piece's last VOBU claim an end up to
// a frame past its last picture (the end of the audio): there the pictures counted in that VOBU
// give the end. Without navigation packs the video stream alone gives the line.
class Timeline {
public:
    // Without navigation packs, the offset puts the earliest video time stamp at zero. With them,
    // the first VOBU sets the offset.
    explicit Timeline(const StartInfo &s) : nav_(s.nav)
    {
        if (!nav_ && s.start != kNoTime)
            offset_ = -s.start;
    }

    // Example: the previous VOBU ran 1000-46000 with offset -1000, so it ended at 45000. A next
    // VOBU starting at 500 raises the offset by 46000 - 500, giving 44500, so map(500) = 45000.
    void onNav(uint32_t s, uint32_t e)
    {
        // Ignored when the probe saw no navigation packs, or when the end is not after the start.
        if (!nav_ || e <= s)
            return;
        if (!haveNav_)
            offset_ = -int64_t(s);
        else if (s != prevEnd_)
            offset_ += pieceEnd() - int64_t(s);
        haveNav_ = true;
        vobuStart_ = s;
        prevEnd_ = e;
        // The picture count restarts with each VOBU, for use in pieceEnd.
        vobuPictures_ = 0;
    }

    // A video PES packet: its time stamp and payload (pictures and the frame rate are read from it).
    void onVideo(bool hasPts, int64_t pts, const uint8_t *d, size_t n)
    {
        if (hasPts) {
            // Keeps the smallest nonzero step between successive video time stamps. end() falls
            // back to it when no frame rate was read.
            if (lastVideo_ != kNoTime && pts != lastVideo_)
                ptsStep_ = std::min<int64_t>(ptsStep_, std::llabs(pts - lastVideo_));
            lastVideo_ = pts;
            videoMax_ = std::max(videoMax_, pts + offset_);
        }
        // Start codes split between two packets are missed; the counts are only trusted when
        // they agree with the navigation data (see pieceEnd).
        const uint8_t *end = d + n;
        // Finds each 0x01 with memchr, then checks for the two zero bytes before it. Starting at d
        // + 2 keeps p[-2] inside the data, and stopping before end - 1 keeps p[1] inside.
        for (const uint8_t *p = d + 2; p < end - 1;) {
            p = static_cast<const uint8_t *>(std::memchr(p, 1, size_t(end - 1 - p)));
            if (!p)
                break;
            if (p[-1] == 0 && p[-2] == 0) {
                // Start code 0x00 begins a picture; it is counted both for this VOBU and for the
                // whole input.
                if (p[1] == 0x00) {
                    ++vobuPictures_;
                    ++pictures_;
                } else if (p[1] == 0xB3 && end - p >= 6 && frameTicks_ == 0) {
                    // Ticks of the 90 kHz clock per frame for frame rate codes 1 to 8. For
                    // example, code 3 gives 3600 ticks, which is 25 frames a second.
                    static const double rates[] = {0, 3753.75, 3750, 3600, 3003, 3000, 1800, 1501.5, 1500};
                    const int code = p[5] & 0x0F;
                    if (code >= 1 && code <= 8)
                        frameTicks_ = rates[code];
                }
            }
            ++p;
        }
    }

    int64_t map(int64_t pts) const { return pts + offset_; }

    // How far the video has come on the line (kNoTime before any navigation pack or video).
    int64_t reached() const
    {
        // With navigation data, this is the end of the last VOBU on the line. Otherwise it is the
        // highest video time stamp mapped so far.
        if (haveNav_)
            return int64_t(prevEnd_) + offset_;
        return videoMax_ == INT64_MIN ? kNoTime : videoMax_;
    }

    // End of the video on the line, or kNoTime when the input holds neither navigation packs nor video.
    int64_t end() const
    {
        // Without navigation data, the end is the last time stamp plus one frame. When the frame
        // rate is known, the end is at least pictures × frame length. Example: 101 pictures at
        // 3600 ticks with a last stamp of 360000 give max(363600, 363600).
        if (haveNav_)
            return pieceEnd() + offset_;
        if (videoMax_ == INT64_MIN)
            return kNoTime;
        // The step falls back to the smallest time stamp gap, or to 3600 ticks when only one stamp
        // was seen.
        const int64_t step = frameTicks_ > 0 ? llround(frameTicks_) : ptsStep_ == INT64_MAX ? 3600 : ptsStep_;
        int64_t e = videoMax_ + step;
        if (frameTicks_ > 0)
            e = std::max<int64_t>(e, llround(double(pictures_) * frameTicks_));
        return e;
    }

private:
    // End of the current piece in its own time stamps.
    int64_t pieceEnd() const
    {
        // Example: a VOBU starting at 0 with 12 pictures at 3003 ticks ends by pictures at 36036.
        // A navigation end of 37000 lies less than one frame past that, so 36036 is used. An end
        // of 40000 does not, and the navigation value is kept.
        if (frameTicks_ > 0 && vobuPictures_ > 0) {
            const int64_t byPictures = int64_t(vobuStart_) + llround(double(vobuPictures_) * frameTicks_);
            if (int64_t(prevEnd_) >= byPictures && double(int64_t(prevEnd_) - byPictures) < frameTicks_)
                return byPictures;
        }
        return prevEnd_;
    }

    bool nav_;
    bool haveNav_ = false;
    int64_t offset_ = 0;
    // The raw 32-bit times of the current VOBU, before the offset is applied.
    uint32_t vobuStart_ = 0, prevEnd_ = 0;
    int64_t vobuPictures_ = 0, pictures_ = 0;
    double frameTicks_ = 0;
    // INT64_MIN and INT64_MAX mean no video seen and no step measured yet.
    int64_t lastVideo_ = kNoTime, videoMax_ = INT64_MIN, ptsStep_ = INT64_MAX;
};

// ---------------------------------------------------------------------------------------------
// Sinks: where the placed, mixed and resampled audio goes.

class Sink {
public:
    // Placer calls begin once, with the output layout and rate, before any write, then write any
    // number of times, then finish once.
    virtual ~Sink() = default;
    virtual AVSampleFormat format() const = 0; // AV_SAMPLE_FMT_FLT or AV_SAMPLE_FMT_FLTP
    virtual bool begin(const AVChannelLayout &layout, int rate, std::string &error) = 0;
    // data holds one plane per channel for the planar format, or interleaved samples in data[0]
    // for the packed one.
    virtual void write(uint8_t *const *data, int samples) = 0;
    // `target`: the exact length in samples, or -1 to keep what was written.
    virtual bool finish(int64_t target, std::string &error) = 0;
};

// Writes no file: it only records the largest absolute sample over all channels, for the
// normalising pass.
class PeakSink : public Sink {
public:
    AVSampleFormat format() const override { return AV_SAMPLE_FMT_FLT; }
    bool begin(const AVChannelLayout &layout, int, std::string &) override
    {
        channels_ = layout.nb_channels;
        return true;
    }
    void write(uint8_t *const *data, int samples) override
    {
        const float *f = reinterpret_cast<const float *>(data[0]);
        const size_t n = size_t(samples) * size_t(channels_);
        float peak = peak_;
        for (size_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(f[i]));
        peak_ = peak;
    }
    bool finish(int64_t, std::string &) override { return true; }
    float peak() const { return peak_; }

private:
    int channels_ = 2;
    float peak_ = 0;
};

void putLe16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
// A four-letter chunk name, without the terminating zero of the literal.
void putTag(uint8_t *p, const char (&tag)[5])
{
    std::copy_n(tag, 4, p);
}

// 16-bit PCM WAV. With a target known in advance it never writes past it.
class WavSink : public Sink {
public:
    // A knownTarget of -1 means no limit on what write may store.
    WavSink(std::FILE *f, float gain, int64_t knownTarget) : f_(f), gain_(gain), limit_(knownTarget) {}
    AVSampleFormat format() const override { return AV_SAMPLE_FMT_FLT; }
    bool begin(const AVChannelLayout &layout, int rate, std::string &error) override
    {
        channels_ = layout.nb_channels;
        rate_ = rate;
        // A header with a zero data size is written as a placeholder; finish seeks back and
        // rewrites it with the real size.
        uint8_t h[44] = {};
        writeHeader(h, 0);
        if (std::fwrite(h, 1, 44, f_) != 44) {
            error = std::string("cannot write the output: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    void write(uint8_t *const *data, int samples) override
    {
        int64_t n = samples;
        // With a limit, only the samples left before it are stored, and the rest of the block is
        // dropped.
        if (limit_ >= 0)
            n = std::min<int64_t>(n, limit_ - written_);
        if (n <= 0)
            return;
        const float *f = reinterpret_cast<const float *>(data[0]);
        const size_t count = size_t(n) * size_t(channels_);
        if (buf_.size() < count)
            buf_.resize(count);
        // Full scale ±1 times the gain maps to ±32767, rounded to the nearest and clamped. For
        // example, 0.5 at gain 1 gives 16383.5, which rounds to the even 16384.
        const float scale = gain_ * 32767.0f;
        for (size_t i = 0; i < count; ++i) {
            float v = std::nearbyint(f[i] * scale);
            v = std::min(32767.0f, std::max(-32768.0f, v));
            buf_[i] = int16_t(v); // host order is little-endian on every platform we build for
        }
        // Counts frames of 2 × channels bytes. A short write keeps its errno, or EIO when errno is
        // 0, and finish reports it.
        if (std::fwrite(buf_.data(), 2 * size_t(channels_), size_t(n), f_) != size_t(n))
            failed_ = errno ? errno : EIO;
        written_ += n;
    }
    bool finish(int64_t target, std::string &error) override
    {
        // A target of -1 keeps exactly what was written.
        if (target < 0)
            target = written_;
        // Pads with zero frames, 4096 at a time, and stops at the first failed write.
        if (written_ < target) {
            std::vector<int16_t> zero(size_t(4096) * size_t(channels_), 0);
            while (written_ < target && !failed_) {
                size_t n = size_t(std::min<int64_t>(4096, target - written_));
                if (std::fwrite(zero.data(), 2 * size_t(channels_), n, f_) != n)
                    failed_ = errno ? errno : EIO;
                written_ += int64_t(n);
            }
        }
        // Flushing comes first, so the stdio buffer is in the file before it is truncated.
        if (std::fflush(f_) != 0)
            failed_ = errno;
        // Cuts extra frames off the file: a stereo target of 1000 frames leaves 44 + 1000 × 4 =
        // 4044 bytes.
        if (written_ > target && !failed_) {
            if (::ftruncate(::fileno(f_), off_t(44 + target * 2 * channels_)) != 0)
                failed_ = errno;
            written_ = target;
        }
        uint8_t h[44];
        // The final header is built from the samples kept and written back over the placeholder at
        // offset 0.
        writeHeader(h, uint64_t(written_) * 2 * uint64_t(channels_));
        if (!failed_ && (std::fseek(f_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, 44, f_) != 44 || std::fflush(f_) != 0))
            failed_ = errno ? errno : EIO;
        if (failed_) {
            error = std::string("cannot write the output: ") + std::strerror(failed_);
            return false;
        }
        return true;
    }

private:
    void writeHeader(uint8_t *h, uint64_t dataBytes)
    {
        // The data size is capped so that the RIFF size, 36 + data, still fits in 32 bits.
        const uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - 36));
        putTag(h, "RIFF");
        putLe32(h + 4, 36 + data);
        putTag(h + 8, "WAVE");
        putTag(h + 12, "fmt ");
        putLe32(h + 16, 16);
        putLe16(h + 20, 1); // PCM
        putLe16(h + 22, uint16_t(channels_));
        putLe32(h + 24, uint32_t(rate_));
        // Bytes per second: 48000 Hz stereo gives 48000 × 2 × 2 = 192000.
        putLe32(h + 28, uint32_t(rate_ * channels_ * 2));
        putLe16(h + 32, uint16_t(channels_ * 2));
        putLe16(h + 34, 16);
        putTag(h + 36, "data");
        putLe32(h + 40, data);
    }

    std::FILE *f_;
    float gain_;
    int64_t limit_;
    int channels_ = 2, rate_ = 44100;
    int64_t written_ = 0;
    int failed_ = 0;
    std::vector<int16_t> buf_;
};

// AC3 through libavcodec's encoder, written as a plain AC3 elementary stream.
class Ac3Sink : public Sink {
public:
    Ac3Sink(std::FILE *f, int kbits, float gain, int64_t knownTarget)
        : f_(f), kbits_(kbits), gain_(gain), limit_(knownTarget)
    {}
    ~Ac3Sink() override
    {
        avcodec_free_context(&ctx_);
        av_frame_free(&frame_);
        av_packet_free(&pkt_);
        if (fifo_)
            av_audio_fifo_free(fifo_);
    }
    AVSampleFormat format() const override { return AV_SAMPLE_FMT_FLTP; }
    bool begin(const AVChannelLayout &layout, int rate, std::string &error) override
    {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AC3);
        if (!codec) {
            error = "this FFmpeg has no AC3 encoder";
            return false;
        }
        ctx_ = avcodec_alloc_context3(codec);
        ctx_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ctx_->sample_rate = rate;
        // The layout is the Placer's output layout, which the AC3 shape limits to at most six
        // channels.
        av_channel_layout_copy(&ctx_->ch_layout, &layout);
        ctx_->bit_rate = int64_t(kbits_) * 1000;
        if (int r = avcodec_open2(ctx_, codec, nullptr); r < 0) {
            char msg[128];
            av_strerror(r, msg, sizeof msg);
            error = std::string("cannot start the AC3 encoder at ") + std::to_string(kbits_) + " kbit/s: " + msg;
            return false;
        }
        channels_ = layout.nb_channels;
        // Holds samples until a whole encoder frame is ready. It starts at four frames, and
        // av_audio_fifo_write enlarges it when needed.
        fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels_, ctx_->frame_size * 4);
        frame_ = av_frame_alloc();
        pkt_ = av_packet_alloc();
        return true;
    }
    void write(uint8_t *const *data, int samples) override
    {
        int64_t n = samples;
        if (limit_ >= 0)
            n = std::min<int64_t>(n, limit_ - written_);
        if (n <= 0)
            return;
        // The gain is applied in place on the caller's planes, before the samples are queued.
        if (gain_ != 1.0f) {
            for (int c = 0; c < channels_; ++c) {
                float *p = reinterpret_cast<float *>(data[c]);
                for (int64_t i = 0; i < n; ++i)
                    p[i] *= gain_;
            }
        }
        av_audio_fifo_write(fifo_, reinterpret_cast<void **>(const_cast<uint8_t **>(data)), int(n));
        written_ += n;
        // Encodes every whole frame as soon as the queue holds one.
        while (av_audio_fifo_size(fifo_) >= ctx_->frame_size)
            encodeOne(ctx_->frame_size);
    }
    bool finish(int64_t target, std::string &error) override
    {
        if (target >= 0 && written_ < target) {
            // Silence up to the target length.
            std::vector<float> zero(4096, 0.0f);
            // Every channel plane points at the same zero buffer, which is only read.
            std::vector<uint8_t *> planes(size_t(channels_), reinterpret_cast<uint8_t *>(zero.data()));
            while (written_ < target) {
                int n = int(std::min<int64_t>(4096, target - written_));
                av_audio_fifo_write(fifo_, reinterpret_cast<void **>(planes.data()), n);
                written_ += n;
                while (av_audio_fifo_size(fifo_) >= ctx_->frame_size)
                    encodeOne(ctx_->frame_size);
            }
        }
        // A last partial frame is encoded too; encodeOne fills the rest of it with silence.
        if (int left = av_audio_fifo_size(fifo_); left > 0)
            encodeOne(left);
        // A null frame tells the encoder the input has ended, and drain writes the packets it
        // still holds.
        avcodec_send_frame(ctx_, nullptr);
        drain();
        if (std::fflush(f_) != 0 && !failed_)
            failed_ = errno;
        if (failed_) {
            error = std::string("cannot write the output: ") + std::strerror(failed_);
            return false;
        }
        return true;
    }

private:
    // Always sends a full frame_size frame: the frame is silenced first, then `samples` are read
    // over its start. The pts advances by a whole frame each time.
    void encodeOne(int samples)
    {
        av_frame_unref(frame_);
        frame_->nb_samples = ctx_->frame_size;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout);
        frame_->sample_rate = ctx_->sample_rate;
        av_frame_get_buffer(frame_, 0);
        av_samples_set_silence(frame_->extended_data, 0, ctx_->frame_size, channels_, AV_SAMPLE_FMT_FLTP);
        av_audio_fifo_read(fifo_, reinterpret_cast<void **>(frame_->extended_data), samples);
        frame_->pts = pts_;
        pts_ += ctx_->frame_size;
        avcodec_send_frame(ctx_, frame_);
        drain();
    }
    void drain()
    {
        // Writes every packet the encoder has ready. A failed write keeps the first error only.
        while (avcodec_receive_packet(ctx_, pkt_) == 0) {
            if (std::fwrite(pkt_->data, 1, size_t(pkt_->size), f_) != size_t(pkt_->size) && !failed_)
                failed_ = errno ? errno : EIO;
            av_packet_unref(pkt_);
        }
    }

    std::FILE *f_;
    int kbits_;
    float gain_;
    int64_t limit_;
    AVCodecContext *ctx_ = nullptr;
    AVAudioFifo *fifo_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *pkt_ = nullptr;
    int channels_ = 2;
    int64_t written_ = 0, pts_ = 0;
    int failed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Decoding.

class Decoder {
public:
    using FrameFn = std::function<void(AVFrame *)>;

    // Kind::None keeps AV_CODEC_ID_NONE, for which no decoder is found, so open fails with "?" in
    // the message.
    bool open(Kind kind, std::string &error)
    {
        AVCodecID id = AV_CODEC_ID_NONE;
        switch (kind) {
        case Kind::Ac3:
            id = AV_CODEC_ID_AC3;
            break;
        case Kind::Dts:
            id = AV_CODEC_ID_DTS;
            break;
        case Kind::Lpcm:
            id = AV_CODEC_ID_PCM_DVD;
            break;
        case Kind::Mpeg:
            id = AV_CODEC_ID_MP2;
            break;
        default:
            break;
        }
        lpcm_ = kind == Kind::Lpcm;
        const AVCodec *codec = avcodec_find_decoder(id);
        if (!codec) {
            error = std::string("this FFmpeg cannot decode ") + kindName(kind) + " audio";
            return false;
        }
        ctx_ = avcodec_alloc_context3(codec);
        // Asks the MPEG audio decoder for planar float output.
        if (kind == Kind::Mpeg)
            ctx_->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
        if (avcodec_open2(ctx_, codec, nullptr) < 0) {
            error = std::string("cannot start the ") + kindName(kind) + " decoder";
            return false;
        }
        // Only non-LPCM streams get a parser to cut the payloads into frames; LPCM payloads go to
        // the decoder whole.
        if (!lpcm_)
            parser_ = av_parser_init(id);
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        return true;
    }
    ~Decoder()
    {
        if (parser_)
            av_parser_close(parser_);
        avcodec_free_context(&ctx_);
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
    }

    // One PES payload of the stream (sub-header removed, LPCM's last three header bytes kept)
    // with the time of its first access unit on the time line.
    void feed(const uint8_t *data, size_t size, int64_t time, const FrameFn &fn)
    {
        // Each LPCM payload is one packet, carrying its own time.
        if (lpcm_) {
            pkt_->data = const_cast<uint8_t *>(data);
            pkt_->size = int(size);
            pkt_->pts = time;
            decode(pkt_, fn);
            return;
        }
        // A time stamp belongs to the first frame that begins in its packet. The parser's own
        // association can be off by a frame, so frames are matched to packets by byte offset.
        if (time != kNoTime)
            chunks_.push_back({fed_, fed_ + int64_t(size), time});
        fed_ += int64_t(size);
        while (size > 0) {
            uint8_t *out = nullptr;
            int outSize = 0;
            // The parser consumes part of the input and may return one complete frame. Its own
            // time stamp tracking is not used.
            int used = av_parser_parse2(parser_, ctx_, &out, &outSize, data, int(size), kNoTime, kNoTime, 0);
            if (used < 0)
                break;
            data += used;
            size -= size_t(used);
            if (outSize > 0)
                emit(out, outSize, fn);
        }
    }

    // Empty input makes the parser release its last buffered frame. A null packet then drains the
    // decoder.
    void flush(const FrameFn &fn)
    {
        if (parser_) {
            uint8_t *out = nullptr;
            int outSize = 0;
            av_parser_parse2(parser_, ctx_, &out, &outSize, nullptr, 0, kNoTime, kNoTime, 0);
            if (outSize > 0)
                emit(out, outSize, fn);
        }
        decode(nullptr, fn);
    }

    int errors() const { return errors_; }

private:
    struct Chunk {
        int64_t begin, end, time;
    };

    // Example: chunks [0, 2048) at time 1000 and [2048, 4096) at time 4000. A frame at offset 1792
    // takes 1000, and one at 3328 takes 4000. A third at 4864 finds no chunk and gets kNoTime.
    void emit(uint8_t *out, int outSize, const FrameFn &fn)
    {
        // The byte position, in everything fed so far, where this output frame began.
        const int64_t start = parser_->frame_offset;
        while (!chunks_.empty() && chunks_.front().end <= start)
            chunks_.pop_front();
        int64_t time = kNoTime;
        if (!chunks_.empty() && chunks_.front().begin <= start) {
            time = chunks_.front().time;
            // Removed once used, so only the first frame starting in a chunk gets its time.
            chunks_.pop_front();
        }
        pkt_->data = out;
        pkt_->size = outSize;
        pkt_->pts = time;
        decode(pkt_, fn);
    }

    void decode(AVPacket *pkt, const FrameFn &fn)
    {
        // A rejected packet is counted as damaged and dropped; decoding goes on with the next one.
        if (avcodec_send_packet(ctx_, pkt) < 0) {
            ++errors_;
            return;
        }
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            fn(frame_);
            av_frame_unref(frame_);
        }
    }

    AVCodecContext *ctx_ = nullptr;
    AVCodecParserContext *parser_ = nullptr;
    AVPacket *pkt_ = nullptr;
    AVFrame *frame_ = nullptr;
    bool lpcm_ = false;
    int errors_ = 0;
    std::deque<Chunk> chunks_;
    int64_t fed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Placing the decoded audio on the time line, then mixing and resampling it for the sink.

struct OutputShape {
    bool twoChannels = true;
    int rate = 0;     // 0: the source's
    bool ac3 = false; // channel layouts limited to what the AC3 encoder takes
};

class Placer {
public:
    // delayTicks, on the 90 kHz clock, is added to every frame time. Later corrections change it
    // too.
    Placer(Sink &sink, const OutputShape &shape, int64_t delayTicks) : sink_(sink), shape_(shape), shift_(delayTicks) {}
    ~Placer()
    {
        swr_free(&swr_);
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_uninit(&outLayout_);
        if (silence_)
            av_freep(&silence_[0]);
        av_freep(&silence_);
        if (out_)
            av_freep(&out_[0]);
        av_freep(&out_);
    }

    bool ok(std::string &error) const
    {
        error = error_;
        return error_.empty();
    }
    bool started() const { return swr_ != nullptr; }
    // Where the video stands on the line while the next frames are decoded.
    void setReached(int64_t t) { reached_ = t; }
    int outRate() const { return outRate_; }

    void frame(AVFrame *f)
    {
        if (!error_.empty() || f->nb_samples <= 0)
            return;
        // Any change of rate, format or layout rebuilds the resampler through setup.
        if (!swr_ || f->sample_rate != inRate_ || f->format != inFmt_ ||
            av_channel_layout_compare(&f->ch_layout, &inLayout_) != 0) {
            if (!setup(f))
                return;
        }
        const int n = f->nb_samples;
        int skip = 0;
        if (f->pts != kNoTime) {
            // The sample position this frame should start at, at the input rate: a time of 90000
            // ticks at 48000 Hz gives 48000.
            const int64_t expect = av_rescale_rnd(f->pts + shift_, inRate_, kClock, AV_ROUND_DOWN);
            const int64_t diff = expect - pos_;
            // 20 ms: AC3, DTS and MPEG time stamps are exact, but LPCM ones of some muxers wander by
            // a packet (about 10 ms); acting on that would cut the sound into pieces.
            const int64_t tolerance = inRate_ / 50;
            // Applies only when the frame lies more than two seconds past where the video has
            // reached.
            if (diff > tolerance && reached_ != kNoTime && f->pts + shift_ > reached_ + 2 * kClock) {
                // A time stamp far ahead of the video around it is damage, not a hole: keep the
                // audio continuous.
                shift_ -= av_rescale(diff, kClock, inRate_);
            } else if (diff > tolerance) {
                // A real hole: it is filled with silence up to the frame's start.
                pushSilence(diff);
            } else if (diff < -tolerance) {
                if (pos_ > 0 && -diff > inRate_) {
                    // Time stamps jumped back by more than a second within the video: a joined
                    // piece with a clock of its own. Keep the audio continuous.
                    shift_ += av_rescale(pos_ - expect, kClock, inRate_);
                } else {
                    // Drops leading samples that fall before zero or overlap audio already placed.
                    // At 48 kHz the tolerance is 960 samples, so an expected start of -2000 with
                    // nothing placed skips 2000 samples.
                    skip = int(std::min<int64_t>(n, -diff)); // before the video start, or overlap
                }
            }
        }
        if (skip < n) {
            const int bps = av_get_bytes_per_sample(AVSampleFormat(inFmt_));
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(inFmt_));
            const int ch = inLayout_.nb_channels;
            std::vector<const uint8_t *> in(planar ? size_t(ch) : 1);
            for (size_t c = 0; c < in.size(); ++c)
                in[c] = f->extended_data[c] + size_t(skip) * size_t(bps) * (planar ? 1 : size_t(ch));
            convert(in.data(), n - skip);
            pos_ += n - skip;
        }
    }

    // Ends the stream at `endTicks` on the time line (kNoTime: where the audio ends) and gives the
    // sink its exact length.
    bool finish(int64_t endTicks, std::string &error)
    {
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        // No frame ever reached setup, so there is nothing to end. runPass checks started() before
        // calling this.
        if (!swr_)
            return true;
        int64_t target = -1;
        if (endTicks != kNoTime) {
            // The end in input samples; any shortfall is padded with silence. The sink's target is
            // the same end at the output rate, for example 900000 ticks at 48000 Hz gives 480000
            // samples.
            const int64_t inEnd = av_rescale_rnd(endTicks, inRate_, kClock, AV_ROUND_NEAR_INF);
            if (inEnd > pos_)
                pushSilence(inEnd - pos_);
            target = std::max<int64_t>(0, av_rescale_rnd(endTicks, outRate_, kClock, AV_ROUND_NEAR_INF));
        }
        // The resampler's buffered samples must reach the sink before it is finished.
        drain();
        return sink_.finish(target, error);
    }

private:
    bool setup(AVFrame *f)
    {
        if (swr_) {
            // The source changed its format mid-stream: let the old converter run out first and
            // keep the position in the new rate.
            drain();
            // Keeps the same time position at the new rate: 48000 samples at 48 kHz become 44100
            // at 44.1 kHz.
            pos_ = av_rescale(pos_, f->sample_rate, inRate_);
            swr_free(&swr_);
        } else {
            // The first frame decides the output's shape.
            if (shape_.twoChannels || f->ch_layout.nb_channels < 1) {
                av_channel_layout_default(&outLayout_, 2);
            } else {
                av_channel_layout_copy(&outLayout_, &f->ch_layout);
                // A layout without native channel order is replaced by the default layout with the
                // same channel count.
                if (outLayout_.order != AV_CHANNEL_ORDER_NATIVE) {
                    int c = outLayout_.nb_channels;
                    av_channel_layout_uninit(&outLayout_);
                    av_channel_layout_default(&outLayout_, c);
                }
                // The AC3 shape accepts at most six channels; larger layouts become stereo.
                if (shape_.ac3 && outLayout_.nb_channels > 6) {
                    av_channel_layout_uninit(&outLayout_);
                    av_channel_layout_default(&outLayout_, 2);
                }
            }
            // AC3 output is always 48000 Hz. Otherwise the rate comes from the option when set,
            // and from the source when not.
            outRate_ = shape_.ac3 ? 48000 : shape_.rate > 0 ? shape_.rate : f->sample_rate;
            if (!sink_.begin(outLayout_, outRate_, error_))
                return false;
        }
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_copy(&inLayout_, &f->ch_layout);
        if (inLayout_.order != AV_CHANNEL_ORDER_NATIVE) {
            int c = inLayout_.nb_channels;
            av_channel_layout_uninit(&inLayout_);
            av_channel_layout_default(&inLayout_, c);
        }
        inRate_ = f->sample_rate;
        inFmt_ = f->format;
        if (swr_alloc_set_opts2(&swr_, &outLayout_, sink_.format(), outRate_, &inLayout_, AVSampleFormat(inFmt_),
                                inRate_, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            error_ = "cannot set up the resampler";
            swr_free(&swr_);
            return false;
        }
        if (silence_)
            av_freep(&silence_[0]);
        av_freep(&silence_);
        // One block of kChunk silent samples in the input format and layout, reused by pushSilence
        // for any gap length.
        av_samples_alloc_array_and_samples(&silence_, nullptr, inLayout_.nb_channels, kChunk, AVSampleFormat(inFmt_),
                                           0);
        av_samples_set_silence(silence_, 0, kChunk, inLayout_.nb_channels, AVSampleFormat(inFmt_));
        return true;
    }

    void pushSilence(int64_t n)
    {
        // The position advances by the full gap before the silence is fed through the resampler in
        // blocks.
        pos_ += n;
        while (n > 0) {
            const int k = int(std::min<int64_t>(n, kChunk));
            convert(const_cast<const uint8_t **>(silence_), k);
            n -= k;
        }
    }

    void convert(const uint8_t **in, int n)
    {
        // Sizes the output for the resampler's own estimate plus a margin of 64 samples.
        ensureOut(std::max(swr_get_out_samples(swr_, n), 0) + 64);
        const int got = swr_convert(swr_, out_, outCapacity_, in, n);
        if (got > 0)
            sink_.write(out_, got);
    }

    void drain()
    {
        for (;;) {
            ensureOut(4096);
            // Null input makes the resampler hand out what it still buffers, until nothing is
            // left.
            const int got = swr_convert(swr_, out_, outCapacity_, nullptr, 0);
            if (got <= 0)
                break;
            sink_.write(out_, got);
        }
    }

    // Only grows, to at least 8192 samples. Old contents are discarded, which is fine because each
    // buffer is written to the sink within the same call.
    void ensureOut(int samples)
    {
        if (samples <= outCapacity_)
            return;
        if (out_)
            av_freep(&out_[0]);
        av_freep(&out_);
        outCapacity_ = std::max(samples, 8192);
        av_samples_alloc_array_and_samples(&out_, nullptr, outLayout_.nb_channels, outCapacity_, sink_.format(), 0);
    }

    static constexpr int kChunk = 4096;
    Sink &sink_;
    OutputShape shape_;
    int64_t shift_;
    SwrContext *swr_ = nullptr;
    AVChannelLayout inLayout_{}, outLayout_{};
    int inRate_ = 0, inFmt_ = -1, outRate_ = 0;
    // This position, with shift_, decides whether each new frame fills a gap, skips samples or
    // moves the line.
    int64_t pos_ = 0; // samples at the input rate placed so far
    int64_t reached_ = kNoTime;
    uint8_t **silence_ = nullptr;
    uint8_t **out_ = nullptr;
    int outCapacity_ = 0;
    std::string error_;
};

struct PassResult {
    // Set only when at least one frame of the chosen stream was decoded.
    bool audio = false;    // the stream was found and decoded
    std::set<int> present; // audio streams met
};

// One pass over the input into `sink`.
bool runPass(const std::vector<std::string> &files, const StartInfo &start, int stream, const Options &opt, Sink &sink,
             tw::Progress &progress, int passIndex, int passCount, PassResult &result, std::string &error)
{
    Decoder dec;
    if (!dec.open(kindOf(stream), error))
        return false;
    OutputShape shape;
    shape.twoChannels = opt.twoChannels;
    shape.rate = opt.rate;
    shape.ac3 = opt.ac3;
    // Converts milliseconds to ticks at 90 per millisecond: -120 ms gives -10800.
    Placer placer(sink, shape, int64_t(opt.delayMs) * (kClock / 1000));
    Timeline line(start);
    const auto onFrame = [&](AVFrame *f) { placer.frame(f); };

    PackReader reader(files);
    const uint8_t *pack;
    size_t size;
    // At least 1, so the progress division still works on empty input.
    const double total = double(std::max<uint64_t>(1, reader.totalBytes()));
    int packs = 0;
    while (reader.next(pack, size)) {
        tw::forEachPesPacket(pack, size, [&](const tw::PesPacket &p) {
            // Of the private stream 2 packets, only navigation packets are used, for their VOBU
            // times. The others are ignored.
            if (p.streamId == 0xBF) {
                if (isPci(p))
                    line.onNav(be32(p.payload + 13), be32(p.payload + 17));
                return;
            }
            if ((p.streamId & 0xF0) == 0xE0) {
                line.onVideo(p.hasPts, p.pts, p.payload, p.payloadSize);
                return;
            }
            const int id = audioIdOf(p);
            if (id < 0)
                return;
            // Every audio id met is recorded for the error message, even when it is not the chosen
            // stream.
            result.present.insert(id);
            if (id != stream)
                return;
            const uint8_t *data = p.payload;
            size_t n = p.payloadSize;
            if (p.streamId == 0xBD) {
                // Substream id, frame count and first access unit (4 bytes). LPCM's sub-header has
                // three bytes more (sample size, rate, channels), which its decoder reads itself.
                const size_t skip = 4;
                if (n <= skip)
                    return;
                data += skip;
                n -= skip;
            }
            // Updated before each feed, so the Placer judges the frames decoded from this payload
            // against the video's position at this point.
            placer.setReached(line.reached());
            // The time stamp is mapped onto the video's line, and packets without one get kNoTime.
            dec.feed(data, n, p.hasPts ? line.map(p.pts) : kNoTime, onFrame);
        });
        // Progress is reported every 256 packs as the fraction of all passes: halfway through pass
        // 1 of 2 gives (1 + 0.5) / 2 = 0.75.
        if ((++packs & 255) == 0)
            progress.report((passIndex + double(reader.bytesConsumed()) / total) / passCount);
    }
    if (!reader.ok(error))
        return false;
    dec.flush(onFrame);
    if (!placer.ok(error))
        return false;
    // The warning is printed in the last pass only, so a normalised run does not print it twice.
    if (dec.errors() > 0 && passIndex == passCount - 1)
        std::fprintf(stderr, "besweet: warning: %d damaged audio frames of stream %s skipped\n", dec.errors(),
                     hexId(stream).c_str());
    result.audio = placer.started();
    // The stream was never decoded. This returns success with result.audio false, and the caller
    // reports it with the streams found.
    if (!result.audio)
        return true;
    // The video's end decides the audio's length; kNoTime lets the audio end where it ends.
    if (!placer.finish(line.end(), error))
        return false;
    progress.report(double(passIndex + 1) / passCount);
    return true;
}

// For example, {0x80, 0xA0} gives "streams present: 0x80 AC3 0xA0 LPCM".
std::string describeStreams(const std::set<int> &ids)
{
    if (ids.empty())
        return "the input holds no audio stream";
    std::string s = "streams present:";
    for (int id : ids)
        s += " " + hexId(id) + " " + kindName(kindOf(id));
    return s;
}

} // namespace

int convert(const Options &opt, const std::vector<std::string> &files, const std::string &outputPath,
            std::string &error)
{
    // Lets FFmpeg log only fatal errors; damaged frames are counted and reported by runPass
    // instead.
    av_log_set_level(AV_LOG_FATAL);
    if (opt.substream >= 0 && kindOf(opt.substream) == Kind::None) {
        error = "-substream " + hexId(opt.substream) +
                " is no audio stream (AC3 0x80-0x87, DTS 0x88-0x8F, LPCM 0xA0-0xA7, MPEG 0xC0-0xDF)";
        return 1;
    }
    // The input is probed once, and every pass uses the same start and time line settings.
    const StartInfo start = probeStart(files, opt.substream);
    const int stream = opt.substream >= 0 ? opt.substream : start.firstAudio;
    if (stream < 0) {
        error = "the input holds no audio stream";
        return 1;
    }
    tw::Progress progress;
    progress.report(0);
    // Normalising adds a peak-measuring pass before the pass that writes the output.
    const int passes = opt.normalize ? 2 : 1;
    float gain = 1.0f;
    int64_t knownTarget = -1;
    if (opt.normalize) {
        PeakSink peak;
        PassResult r;
        if (!runPass(files, start, stream, opt, peak, progress, 0, passes, r, error))
            return 1;
        if (!r.audio) {
            error = "stream " + hexId(stream) + " not found in the input (" + describeStreams(r.present) + ")";
            return 1;
        }
        // Just under full scale: the loudest sample becomes 32766.
        if (peak.peak() > 1e-9f)
            gain = (32766.0f / 32767.0f) / peak.peak();
    }
    // The output is closed automatically on every early return. On success it is released, so that
    // the result of fclose can be checked.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> out(std::fopen(outputPath.c_str(), "wb"), &std::fclose);
    if (!out) {
        error = "cannot create the output " + outputPath + ": " + std::strerror(errno);
        return 1;
    }
    std::unique_ptr<Sink> sink;
    if (opt.ac3)
        sink = std::make_unique<Ac3Sink>(out.get(), opt.ac3Kbits, gain, knownTarget);
    else
        sink = std::make_unique<WavSink>(out.get(), gain, knownTarget);
    PassResult r;
    // The writing pass is always the last one: index 0 of 1, or 1 of 2 when normalising.
    if (!runPass(files, start, stream, opt, *sink, progress, passes - 1, passes, r, error))
        return 1;
    if (!r.audio) {
        error = "stream " + hexId(stream) + " not found in the input (" + describeStreams(r.present) + ")";
        return 1;
    }
    // Buffered data may only reach the disk at close, so a failure here is also a write error.
    if (std::fclose(out.release()) != 0) {
        error = std::string("cannot write the output: ") + std::strerror(errno);
        return 1;
    }
    return 0;
}

} // namespace besweet
