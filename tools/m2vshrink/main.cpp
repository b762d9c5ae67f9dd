// SPDX-License-Identifier: GPL-3.0-or-later
// m2vshrink: shrinks an MPEG-2 video elementary stream to a size by quantising its coefficients
// again, without decoding its pictures (see --help).
#include "common/progress.h"
#include "shrink.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

static const char *kHelp =
    "Usage: m2vshrink --factor F INPUT.m2v OUTPUT.m2v\n"
    "       m2vshrink --size BYTES INPUT.m2v OUTPUT.m2v\n"
    "\n"
    "Shrinks an MPEG-2 video elementary stream (a DVD's video, as pulled out of its VOB files) to\n"
    "its size divided by F, or to BYTES, without decoding its pictures: the coefficients of every\n"
    "slice are quantised again with a coarser quantiser scale and written anew. The groups of\n"
    "pictures, every picture's type, order, field and 3:2 pulldown flags, the motion vectors, the\n"
    "sequence headers and the user data stay as they are; the pictures carry a VBV delay of\n"
    "0xFFFF (variable rate) and MPEG-2's non-linear quantiser scale. A first pass reads the\n"
    "coded size of every picture, a few pictures spread over the stream are quantised on trial to\n"
    "find the strength that reaches the size, and the second pass writes the stream, keeping the\n"
    "size on course picture by picture; pictures that others are predicted from (I and P) are\n"
    "quantised more finely than B pictures. A slice that cannot be read leaves its picture as it\n"
    "was. F must be at least 1; a size not below the input's copies the stream. The pictures are\n"
    "re-quantised on M2VSHRINK_THREADS worker threads (from the environment, 1 to 16; default one\n"
    "per core, at most 8); the output is the same bytes whatever the number.\n"
    "\n"
    "The output is written where no other program can reach it and takes its name only when it\n"
    "is complete (a file or a link of that name is replaced; a link is never followed).\n"
    "Progress is printed as \"progress: N%\" lines on standard output; the outcome (sizes,\n"
    "pictures, slices left as they were) as one line on standard error.\n"
    "Exit status: 0 done, 1 failed, 2 bad command line.\n";

// Set by the signal handler; request.stop points at it so that shrinkStream can see a stop.
static std::atomic<bool> gStop{false};

static void onSignal(int)
{
    gStop = true;
}

static bool number(const char *text, double &value)
{
    // The whole text must be a finite number: "1e3" passes, while "12x", "inf" and "nan" fail.
    char *end = nullptr;
    value = std::strtod(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(value);
}

int main(int argc, char **argv)
{
    double factor = 0, size = 0;
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // A --factor or --size given as the last argument has no value, so it falls to the
        // unknown-option branch.
        if ((a == "--factor" || a == "--size") && i + 1 < argc) {
            double v = 0;
            // Both options must be at least 1, so a value above 0 below means the option was
            // given.
            if (!number(argv[++i], v) || v < 1) {
                std::fprintf(stderr, "m2vshrink: %s wants a number%s, not %s\n", a.c_str(),
                             a == "--factor" ? " of at least 1" : " of bytes", argv[i]);
                return 2;
            }
            (a == "--factor" ? factor : size) = v;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "m2vshrink: unknown option %s (see --help)\n", a.c_str());
            return 2;
        } else if (input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            std::fprintf(stderr, "m2vshrink: one input and one output only (see --help)\n");
            return 2;
        }
    }
    // Exactly one of --factor and --size: the test is true when both or neither were given.
    if (input.empty() || output.empty() || (factor > 0) == (size > 0)) {
        std::fprintf(stderr, "m2vshrink: give --factor or --size, the input and the output (see --help)\n");
        return 2;
    }
    struct sigaction sa {};
    // The handler only sets gStop, and the same handler serves termination, interrupt and hang-up.
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN); // a reader that goes away stops nothing but the progress lines
    tw::Progress progress;
    m2vshrink::ShrinkRequest request;
    request.stop = &gStop;
    if (const char *e = std::getenv("M2VSHRINK_THREADS"))
        request.threads = std::clamp(std::atoi(e), 0, 16);
    request.input = input;
    request.output = output;
    request.progress = [&](double f) { progress.report(f); };
    if (factor > 0) {
        FILE *f = std::fopen(input.c_str(), "rb");
        if (!f || std::fseek(f, 0, SEEK_END) != 0) {
            std::fprintf(stderr, "m2vshrink: cannot read %s\n", input.c_str());
            if (f)
                std::fclose(f);
            return 1;
        }
        const long n = std::ftell(f);
        std::fclose(f);
        // The target is the input's length over the factor, rounded down: 4,700,000,000 bytes with
        // factor 2.5 gives 1,880,000,000. A tiny input with a large factor can give 0.
        size = std::floor(double(n) / factor);
    }
    // A fractional --size is cut: 1000.7 becomes 1000.
    request.targetBytes = uint64_t(size);
    progress.report(0);
    m2vshrink::ShrinkReport report;
    std::string error;
    if (!m2vshrink::shrinkStream(request, report, error)) {
        std::fprintf(stderr, "m2vshrink: %s\n", error.c_str());
        return 1;
    }
    progress.report(1);
    // The percentage by which the output misses the target, e.g. a 1,012,000-byte output for a
    // 1,000,000 target gives +1.20 %. A zero target, possible from a large factor, gives 0 rather
    // than a division by zero.
    const double off = request.targetBytes ? (double(report.outputBytes) / double(request.targetBytes) - 1) * 100 : 0;
    // pictures[1], [2] and [3] are printed as the I, P and B counts.
    std::fprintf(stderr,
                 "m2vshrink: %llu bytes to %llu (target %llu, %+.2f %%); %lld I, %lld P, %lld B pictures; "
                 "strength %.3f; %d slices left as they were%s\n",
                 (unsigned long long)report.inputBytes, (unsigned long long)report.outputBytes,
                 (unsigned long long)request.targetBytes, off, (long long)report.pictures[1],
                 (long long)report.pictures[2], (long long)report.pictures[3], report.firstScale, report.damagedSlices,
                 report.copied ? "; copied" : "");
    return 0;
}
