// SPDX-License-Identifier: GPL-3.0-or-later
// TMPGEnc: encodes every job of the batch list CurrentBatch.tbe of the run that started it (in the
// run's private folder, TARNWICK_SCRATCH; beside the program when that is not set) into VCD, SVCD
// and X-type MPEG program streams, then ends.
#include "batch.h"
#include "common/casefold.h"
#include "common/progress.h"
#include "common/regular_file.h"
#include "encode.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tmpgenc;

// Printed for --help, -h or /?; it also states the exit statuses that main returns.
static const char *kHelp =
    "Usage: TMPGEnc /Batch [/Close]\n"
    "       TMPGEnc --check [batch-file]\n"
    "\n"
    "/Batch encodes, in order, every job of the batch list CurrentBatch.tbe found in the folder\n"
    "named by TARNWICK_SCRATCH (the private folder of the run that starts the encoder), or beside\n"
    "this program when that variable is not set (the name matched without regard to letter\n"
    "case), then ends; /Close is accepted and\n"
    "changes nothing (the program always ends after the batch). Each job names a .d2v project as\n"
    "video source, a WAV file as audio source, a time range in whole seconds (end -1: to the end of\n"
    "the source) and the MPEG file to write; its profile gives the stream:\n"
    "  - MPEG-1 (VCD, XVCD) or MPEG-2 (SVCD, XSVCD) video of the asked size and frame rate code\n"
    "    (1 23.976, 3 25, 4 29.97 fps), from the frames the project serves (see dvd2avi --help:\n"
    "    a soft-telecined NTSC film is served as it displays, or as its 23.976 film pictures);\n"
    "    a 3:2 pulldown profile on film served at 23.976 codes the film pictures and marks them\n"
    "    for 3:2 pulldown (repeat_first_field / top_field_first, frame rate code 4, time stamps\n"
    "    and buffer model on the display time line), on video it encodes 29.97; an MPEG-1 profile\n"
    "    at 29.97 codes film served at 23.976 as 23.976 frames (the Video CD's film rate);\n"
    "  - an interlaced source coded interlaced with its field order (modes Interlace, AsSource and\n"
    "    3:2 pulldown); a source served as whole progressive frames coded as progressive frames,\n"
    "    marked as the source is (a progressive sequence, or progressive frames showing the\n"
    "    source's field first);\n"
    "  - constant (CBR) or variable (VBR) rate; the buffer size VBVBufferSize counts bytes for\n"
    "    MPEG-1 and 16-bit words for MPEG-2 (40960 and 114688 are the VCD's and SVCD's buffers);\n"
    "  - a sequence header on every GOP; GOP length (I+P)*(B+1) pictures, at most 0.6 s;\n"
    "  - MP2 audio at the asked rate and bitrate (channel mode 3 mono, else stereo);\n"
    "  - the source's picture kept in proportion (letterboxed or pillarboxed in black) when its\n"
    "    display aspect (Video.AspectRatio of the source, or the stream's own) differs;\n"
    "  - motion search effort, fastest to slowest: MotionSearchSpeed_Fast, _MotionEstimate,\n"
    "    _FastWide, _Normal, _Slow, _HighCQ (an empty value means _Normal);\n"
    "  - system stream: VideoCD (mux rate 1411200 bit/s), VideoCD_Illegal (XVCD: a mux rate above\n"
    "    the streams' total) or SuperVideoCD (SVCD);\n"
    "  - a DVD job (system stream MPEG2_DVD, output stream type MPEG_OutputStreamType_Video): the\n"
    "    MPEG-2 video elementary stream alone (the sound is joined when the DVD-Video is authored),\n"
    "    encode mode AsSource (interlaced with the source's field order unless the source is\n"
    "    progressive), no letterbox when the output's aspect is the source's;\n"
    "  - VBR with VBR_MaxPassCount 2: two passes, the first measuring, the second encoding at the\n"
    "    average rate VBR_AvgBitRate with peaks up to VBR_MaxBitRate;\n"
    "  - subtitles burned into the picture when the project names units to burn (its Subtitles\n"
    "    and Unit lines, written by dvd2avi -sub=; the batch list says nothing of them): each\n"
    "    unit is read from the project's VOB files, coloured with the chain's palette and\n"
    "    contrast, and blended into every source frame that starts within its display interval,\n"
    "    before the frame is scaled and letterboxed, so every part of a film and both passes see\n"
    "    the same pictures. A project without them is encoded as it always was.\n"
    "Decoding, scaling and encoding run at once, each on TMPGENC_THREADS worker threads (from the\n"
    "environment, 1 to 16; default one per core). The output is the same bytes whatever the number.\n"
    "Relative paths in the list are taken from the list's folder. Jobs marked Encoded = True are\n"
    "skipped.\n"
    "\n"
    "Each output file is locked exclusively (flock) from its creation until it is complete; a job\n"
    "that fails or is interrupted leaves no output file. Progress of the whole batch is printed as\n"
    "\"progress: N%\" lines on standard output; messages go to standard error.\n"
    "\n"
    "--check reads a batch list (default: the one /Batch reads) and prints what each\n"
    "job asks, without encoding.\n"
    "Exit status: 0 all jobs done, 1 a job failed or the list cannot be read, 2 bad command line.\n";

// Set by the signal handler; the job loop reads it, and it is passed to each encode as its stop
// flag.
static std::atomic<bool> gStop{false};

static void onSignal(int)
{
    gStop = true;
}

// Declared ahead because batchDir, defined first, falls back to it.
static fs::path programDir();

// Where the run's batch list lies: the run's private folder, else beside the program.
static fs::path batchDir()
{
    // An empty TARNWICK_SCRATCH counts as unset.
    const char *scratch = std::getenv("TARNWICK_SCRATCH");
    if (scratch && *scratch)
        return scratch;
    return programDir();
}

static fs::path programDir()
{
    std::error_code ec;
    // The program's own path is read from /proc/self/exe; when that link cannot be read, the
    // current working directory is used instead.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

static bool readBatch(const fs::path &path, std::vector<Job> &jobs)
{
    // notRegularFile gives an empty string for a readable regular file, and otherwise a reason
    // worded to follow "it".
    if (const std::string why = tw::notRegularFile(path); !why.empty()) {
        std::fprintf(stderr, "TMPGEnc: cannot read the batch list %s: it %s\n", path.c_str(), why.c_str());
        return false;
    }
    // The list is read as raw bytes and kept whole in memory, then parsed from the string.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "TMPGEnc: cannot read the batch list %s\n", path.c_str());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<RawJob> raw;
    std::string error;
    if (!parseBatch(ss.str(), raw, error)) {
        std::fprintf(stderr, "TMPGEnc: cannot read the batch list %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // One job that cannot be interpreted fails the whole list, and the caller then encodes
    // nothing.
    for (const auto &r : raw) {
        Job j;
        if (!interpretJob(r, j, error)) {
            std::fprintf(stderr, "TMPGEnc: cannot read the batch list %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
        jobs.push_back(j);
    }
    return true;
}

// Prints one job for --check; n counts from 1, as the job numbers in the encoding messages do.
static void printJob(size_t n, const Job &j)
{
    std::printf("job %zu\n", n);
    std::printf("  video: %s %dx%d rate-code %d%s%s aspect-code %d\n", j.mpeg2 ? "mpeg2" : "mpeg1", j.width, j.height,
                j.frameRateCode, j.interlaced ? " interlaced" : "", j.pulldown ? " pulldown" : "", j.aspectCode);
    std::printf("  rate: %s %lld max %lld min %lld buffer %lld bits\n", j.rate == RateControl::CBR ? "cbr" : "vbr",
                (long long)j.bitRate, (long long)j.maxBitRate, (long long)j.minBitRate, (long long)j.vbvBits);
    std::printf("  gop: I %d P %d B %d max %d\n", j.gopI, j.gopP, j.gopB, j.gopMax);
    std::printf("  motion: %s\n", speedName(j.speed));
    std::printf("  audio: %d Hz %d bit/s mode %d\n", j.audioRate, j.audioBitRate, j.channelMode);
    // Any system value other than the three named here is printed as svcd.
    std::printf("  system: %s\n", j.system == System::VideoCD          ? "vcd"
                                  : j.system == System::VideoCDIllegal ? "xvcd"
                                  : j.system == System::Dvd            ? "dvd"
                                                                       : "svcd");
    std::printf("  video source: %s\n", j.videoSource.c_str());
    std::printf("  audio source: %s\n", j.audioSource.c_str());
    std::printf("  range: %lld %lld\n", (long long)j.startTime, (long long)j.endTime);
    std::printf("  source aspect: %d\n", j.sourceAspect);
    std::printf("  arrange: %s\n", j.arrange == Arrange::KeepAspect ? "keep-aspect" : "stretch");
    std::printf("  output: %s\n", j.output.c_str());
    std::printf("  encoded: %s\n", j.encoded ? "yes" : "no");
}

int main(int argc, char **argv)
{
    bool batch = false, check = false;
    fs::path checkFile;
    // Options are matched without regard to letter case, in both the / and - spellings.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string l = tw::toLowerAscii(a);
        // Help is printed and the program ends, whatever other arguments there are.
        if (l == "--help" || l == "-h" || l == "/?") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (l == "/batch" || l == "-batch")
            batch = true;
        else if (l == "/close" || l == "-close") {
        } else if (l == "--check") {
            check = true;
            // The word after --check is taken as the list's path unless it starts with '-', or it
            // is /Batch or /Close; so "--check /tmp/x.tbe" names a file, while "--check /Batch"
            // reads the default list.
            if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '/')
                checkFile = argv[++i];
            else if (i + 1 < argc && argv[i + 1][0] == '/' && tw::toLowerAscii(argv[i + 1]) != "/batch" &&
                     tw::toLowerAscii(argv[i + 1]) != "/close")
                checkFile = argv[++i];
        } else {
            std::fprintf(stderr, "TMPGEnc: unknown argument %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (!batch && !check) {
        std::fprintf(stderr, "TMPGEnc: nothing to do: give /Batch to encode the batch list (see --help)\n");
        return 2;
    }
    // Both the default list and a given path are resolved without regard to letter case.
    const fs::path listPath =
        checkFile.empty() ? tw::resolveCaseBlind(batchDir() / "CurrentBatch.tbe") : tw::resolveCaseBlind(checkFile);
    std::vector<Job> jobs;
    if (!readBatch(listPath, jobs))
        return 1;
    // --check wins over /Batch: the jobs are printed and nothing is encoded.
    if (check) {
        for (size_t i = 0; i < jobs.size(); ++i)
            printJob(i + 1, jobs[i]);
        return 0;
    }

    // The handlers only set gStop; the running encode sees the flag and removes its output.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // Plan every job first, so progress is a share of the whole batch.
    const fs::path baseDir = listPath.parent_path();
    // Plans and planning errors are indexed like jobs; jobs already encoded leave their entries
    // empty.
    std::vector<Plan> plans(jobs.size());
    std::vector<std::string> planErrors(jobs.size());
    int64_t total = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].encoded)
            continue;
        // A job whose planning fails adds nothing to the total, and its error is reported when the
        // loop reaches it.
        if (planJob(jobs[i], baseDir, plans[i], planErrors[i]))
            total += plans[i].outFrames * passCount(jobs[i]);
    }
    tw::Progress progress;
    progress.report(0);
    int64_t done = 0;
    int failures = 0;
    // A stop ends the loop before the next job starts.
    for (size_t i = 0; i < jobs.size() && !gStop; ++i) {
        if (jobs[i].encoded)
            continue;
        // A planning error becomes the job's failure message, and the job is not encoded.
        std::string error = planErrors[i];
        bool ok = error.empty();
        if (ok) {
            std::fprintf(stderr, "TMPGEnc: job %zu: %s\n", i + 1, plans[i].output.c_str());
            // The count before the job is kept so that its share can be set exactly afterwards.
            const int64_t before = done;
            ok = encodeJobPasses(
                jobs[i], plans[i],
                [&] {
                    ++done;
                    // When the total is 0 (no job could be planned), progress reads as complete.
                    progress.report(total ? double(done) / total : 1);
                },
                gStop, error);
            // A stopped job is neither done nor failed: its share of the progress is not counted.
            if (gStop)
                break;
            // Done is set to the job's exact share, whatever the callback counted. For a two-pass
            // job of 100 frames whose second pass is refused after 40 frames and which then
            // encodes once, the callback runs 240 times, but done moves by only 200. A job that
            // fails partway also counts its full share, so the later jobs' progress stays in
            // proportion.
            done = before + plans[i].outFrames * passCount(jobs[i]);
        }
        // A failed job is counted and reported, and the loop goes on to the next job.
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "TMPGEnc: job %zu (%s) failed: %s\n", i + 1, jobs[i].output.c_str(), error.c_str());
        }
        progress.report(total ? double(done) / total : 1);
    }
    // Stopping gives exit status 1, whether or not any job failed.
    if (gStop) {
        std::fprintf(stderr, "TMPGEnc: stopped\n");
        return 1;
    }
    progress.report(1);
    return failures ? 1 : 0;
}
