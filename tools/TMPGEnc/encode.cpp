// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode.h"
#include "audio_source.h"
#include "av_error.h"
#include "common/casefold.h"
#include "common/regular_file.h"
#include "ffmpeg_log.h"
#include "field_weave.h"
#include "mux_output.h"
#include "picture_pipeline.h"
#include "picture_pool.h"
#include "pulldown.h"
#include "quality_ladder.h"
#include "shrink_scaler.h"
#include "subtitle_burn.h"
#include "video_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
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
    const bool film = v.serve == tw::d2v::Serve::Film && int64_t(v.rateNum) * 1001 == int64_t(v.rateDen) * 24000;
    // A 3:2 pulldown profile: film served at 23.976 is coded picture for picture and marked for
    // pulldown; anything else (video served at 29.97) is coded at 29.97.
    plan.pulldown = job.pulldown && job.mpeg2 && film;
    // An MPEG-1 profile at 29.97 (NTSC Video CD) codes film served at 23.976 as it is, at the
    // Video CD's film rate, instead of weaving the repeated fields into 29.97 frames.
    if (plan.pulldown || (film && !job.mpeg2 && job.frameRateCode == 4)) {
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

// Whether the output pictures are coded interlaced: an interlaced or as-source profile, and a
// pulldown profile on video, code interlaced sources interlaced with their field order; a source
// served as whole progressive frames is coded as progressive frames whatever the profile.
bool codedInterlaced(const Job &job, const Plan &plan)
{
    if (tw::d2v::servesProgressiveFrames(plan.project.video))
        return false;
    return job.interlaced || (job.pulldown && !plan.pulldown) || job.asSource;
}

// Progressive frames from a source whose sequence is not progressive (most film DVDs code their
// pictures so) keep its marks: progressive_sequence 0 and its top_field_first (pulldown.h).
// FFmpeg codes them as a progressive sequence, which is what a progressive sequence keeps.
bool marksSourceFieldOrder(const Job &job, const Plan &plan)
{
    return job.mpeg2 && !plan.pulldown && !plan.project.video.progressive && !codedInterlaced(job, plan);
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
    // The profile's GOP length coded as I and P pictures: FFmpeg's B pictures cost 1.5 to 2.5 dB
    // on natural film in one pass (Video CD and Super Video CD rates, bench/encode_bench.sh) and
    // 0.65 dB with 0.0021 SSIM in two (DVD rates, bench/dvd_bench.sh), for more work. Two passes
    // let the rate control go down to quantiser scale 1.
    v->max_b_frames = 0;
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
          topFieldFirst_(vinfo.topFieldFirst), scaler_(scaler), shrink_(shrinkScaler(vinfo.width, vinfo.height)),
          pictures_(job.width, job.height)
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
        AVFrame *out = pictures_.get();
        if (!out) {
            err = "out of memory";
            return nullptr;
        }
        // The bars (the scaler writes the rest).
        for (int p = 0; p < 3; ++p) {
            const int sub = p ? 1 : 0, w = job_.width >> sub, h = job_.height >> sub;
            const int x0 = place_.x >> sub, x1 = (place_.x + place_.width) >> sub;
            const int y0 = place_.y >> sub, y1 = (place_.y + place_.height) >> sub;
            const uint8_t black = p ? 128 : 16;
            for (int y = 0; y < h; ++y) {
                uint8_t *line = out->data[p] + y * out->linesize[p];
                if (y < y0 || y >= y1) {
                    std::memset(line, black, size_t(w));
                } else {
                    std::memset(line, black, size_t(x0));
                    std::memset(line + x1, black, size_t(w - x1));
                }
            }
        }
        return out;
    }

    const Job &job_;
    const Placement place_;
    const bool interlaced_, topFieldFirst_;
    const int scaler_;
    const std::optional<ShrinkScaler> shrink_;
    const PicturePool pictures_;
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
          effort_(plan.pass == 1
                      ? firstPassEffort()
                      : effortFor(job.speed, ladderFor(plan.pass != 0, job.height, plan.project.video.height))),
          sourceFieldOrder_(marksSourceFieldOrder(job, plan))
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
        const PictureScaler scaler(job_, plan_.project.video, codedInterlaced(job_, plan_),
                                   swscaleFlags(effort_.scaler));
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
        if (!video_.open(plan_.project, workers_, int(effort_.decode), error_))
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
                if (enc == v && sourceFieldOrder_ &&
                    (av_packet_make_writable(pkt) < 0 ||
                     !setProgressiveFrameFlags(pkt->data, size_t(pkt->size), plan_.project.video.topFieldFirst))) {
                    error_ = "cannot set the field order flags";
                    return false;
                }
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
    const Effort effort_;         // what the job's quality asks of the scaler, the decoder and the encoder
    const bool sourceFieldOrder_; // marksSourceFieldOrder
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
