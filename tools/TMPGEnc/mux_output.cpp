// SPDX-License-Identifier: GPL-3.0-or-later
#include "mux_output.h"
#include "av_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tmpgenc {

// ---------------------------------------------------------------------------------------------

bool LockedOutput::create(const fs::path &path, std::string &error)
{
    // Creates the temporary file, then locks it, and only then removes any file at the output
    // name. On a failed step, abandon drops the temporary file.
    if (!file_.create(path, error))
        return false;
    // This exclusive lock waits until any other holder lets go. It stays held until commit closes
    // the file.
    if (::flock(file_.fd(), LOCK_EX) != 0) {
        error = "cannot lock the file for " + path.string() + ": " + std::strerror(errno);
        file_.abandon();
        return false;
    }
    // The older output goes now, so its name is free until commit gives it to the new stream. A
    // missing file (ENOENT) counts as success.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + path.string() + ": " + std::strerror(errno);
        file_.abandon();
        return false;
    }
    return true;
}

bool LockedOutput::commit(std::string &error)
{
    ::fsync(file_.fd());
    return file_.commit(error); // closing the file releases the lock
}

// ---------------------------------------------------------------------------------------------

void MuxOutput::FreeContext::operator()(AVFormatContext *c) const
{
    // pb is null for a first pass, and after finish has closed it, so only an open file is closed
    // here.
    if (c->pb)
        avio_closep(&c->pb);
    avformat_free_context(c);
}

bool MuxOutput::open(const Job &job, const Plan &plan, const AVCodecContext *v, const AVCodecContext *a,
                     std::string &error)
{
    // Only a pointer to the Plan is kept, so the Plan must outlive this object: write, finish and
    // commit read it.
    plan_ = &plan;
    const bool svcd = job.system == System::SuperVideoCD;
    AVFormatContext *ocRaw = nullptr;
    // A first pass writes nothing; a video-only job writes the elementary stream.
    const char *muxer = plan.pass == 1 ? "null" : job.videoOnly ? "mpeg2video" : svcd ? "svcd" : "vcd";
    const int e = avformat_alloc_output_context2(&ocRaw, nullptr, muxer, plan.output.c_str());
    if (e < 0) {
        error = "cannot set up the MPEG muxer: " + averr(e);
        return false;
    }
    oc_.reset(ocRaw);
    vs_ = avformat_new_stream(oc_.get(), nullptr);
    // The video stream is created first, then audio only when an audio encoder is given.
    as_ = a ? avformat_new_stream(oc_.get(), nullptr) : nullptr;
    avcodec_parameters_from_context(vs_->codecpar, v);
    vs_->time_base = v->time_base;
    if (as_) {
        avcodec_parameters_from_context(as_->codecpar, a);
        as_->time_base = a->time_base;
    }
    // Copies the encoder's coded side data onto the video stream. An entry whose allocation fails
    // is left out.
    for (int i = 0; i < v->nb_coded_side_data; ++i) {
        const AVPacketSideData &sd = v->coded_side_data[i];
        uint8_t *dst = av_stream_new_side_data(vs_, sd.type, sd.size);
        if (dst)
            std::memcpy(dst, sd.data, sd.size);
    }
    return start(job, plan, error);
}

// The muxer's settings, the file and the stream's header.
bool MuxOutput::start(const Job &job, const Plan &plan, std::string &error)
{
    const bool svcd = job.system == System::SuperVideoCD;
    // Mux rate: the Video CD fixes 1411200 bit/s (3528 in the pack headers); the X types (rates
    // above the standard) get a rate above what their streams carry, so the buffers never run dry.
    int64_t muxRate = 0;
    // Example: max 2600000, rate 2000000, audio 224000 gives 2824000. Times 23/20 is 3247600,
    // rounded up to a multiple of 400: 3247600. A Super Video CD keeps 0, so no muxrate is set.
    const int64_t streams = std::max(job.maxBitRate, job.bitRate) + job.audioBitRate;
    if (job.system == System::VideoCD)
        muxRate = 1411200;
    else if (!svcd)
        muxRate = std::max<int64_t>(1411200, (streams * 23 / 20 + 399) / 400 * 400);
    AVDictionary *mopts = nullptr;
    // These options are for the program stream muxers only; the elementary stream and null muxers
    // get none.
    if (!job.videoOnly && plan.pass != 1) {
        av_dict_set(&mopts, "packetsize", "2324", 0);
        if (muxRate)
            av_dict_set_int(&mopts, "muxrate", muxRate, 0);
        av_dict_set(&mopts, "preload", "440000", 0);
    }

    int e = 0;
    // A first pass creates no file and opens no pb.
    if (plan.pass != 1 && !locked_.create(plan.output, error)) {
        av_dict_free(&mopts);
        return false;
    }
    // FFmpeg writes to the temporary path, never to plan.output directly.
    if (plan.pass != 1 && (e = avio_open(&oc_->pb, locked_.writePath().c_str(), AVIO_FLAG_WRITE)) < 0) {
        av_dict_free(&mopts);
        error = "cannot write " + plan.output.string() + ": " + averr(e);
        return false;
    }
    // avformat_write_header takes the options it recognises out of mopts, and the rest are freed
    // just after.
    e = avformat_write_header(oc_.get(), &mopts);
    av_dict_free(&mopts);
    if (e < 0) {
        error = "cannot start the MPEG stream: " + averr(e);
        return false;
    }
    return true;
}

bool MuxOutput::write(AVPacket *pkt, std::string &error)
{
    const int r = av_interleaved_write_frame(oc_.get(), pkt);
    if (r < 0) {
        error = "cannot write " + plan_->output.string() + ": " + averr(r);
        return false;
    }
    return true;
}

bool MuxOutput::finish(std::string &error)
{
    int e = 0;
    // The trailer must be written before pb closes.
    if ((e = av_write_trailer(oc_.get())) < 0) {
        error = "cannot finish " + plan_->output.string() + ": " + averr(e);
        return false;
    }
    if ((e = avio_closep(&oc_->pb)) < 0) {
        error = "cannot write " + plan_->output.string() + ": " + averr(e);
        return false;
    }
    return true;
}

bool MuxOutput::commit(std::string &error)
{
    // A first pass returns true without committing, since nothing was created.
    return plan_->pass == 1 || locked_.commit(error); // a first pass writes no stream
}

} // namespace tmpgenc
