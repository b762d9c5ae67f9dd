// SPDX-License-Identifier: GPL-3.0-or-later
// The output of one job: FFmpeg's MPEG muxer (Video CD, Super Video CD, or the video stream
// alone; nothing for a first pass) writing into a locked temporary file that takes the output's
// name only once it is complete.
#pragma once
#include "batch.h"
#include "encode.h"

#include "common/safe_output.h"

#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tmpgenc {

// The output file: written where no one else can reach it (see common/safe_output.h), locked
// exclusively, and given its name only when it is complete, while the lock is still held; so no
// cut-off stream ever carries the name, and a watcher that waits for the name to be free sees it
// only once the file is whole. An older file of that name goes when the encode begins (the
// caller asked for it to be replaced). The file is removed unless committed.
class LockedOutput {
public:
    bool create(const std::filesystem::path &path, std::string &error);
    // Where the stream is written until it is complete.
    std::string writePath() const { return file_.writePath(); }
    bool commit(std::string &error);

private:
    tw::SafeOutput file_;
};

class MuxOutput {
public:
    // Sets up the muxer with a stream for each opened encoder (`a` is nullptr for a job that
    // writes the video stream alone), creates the output file and writes the stream's header.
    bool open(const Job &job, const Plan &plan, const AVCodecContext *v, const AVCodecContext *a, std::string &error);
    AVStream *videoStream() const { return vs_; }
    AVStream *audioStream() const { return as_; }
    // Hands one packet (time stamps in its stream's time base) to the muxer.
    bool write(AVPacket *pkt, std::string &error);
    // Writes the stream's end and closes the file (still under its temporary name).
    bool finish(std::string &error);
    // Gives the complete file its name (a first pass has none to give).
    bool commit(std::string &error);

private:
    bool start(const Job &job, const Plan &plan, std::string &error);

    struct FreeContext {
        void operator()(AVFormatContext *c) const;
    };
    std::unique_ptr<AVFormatContext, FreeContext> oc_;
    LockedOutput locked_; // declared after the muxer: the file goes (unless committed) before the muxer is freed
    AVStream *vs_ = nullptr, *as_ = nullptr;
    const Plan *plan_ = nullptr;
};

} // namespace tmpgenc
