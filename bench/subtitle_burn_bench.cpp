// SPDX-License-Identifier: GPL-3.0-or-later
// The work TMPGEnc's subtitle burn-in adds to each picture, measured alone: every served frame of a
// project (a .d2v whose Unit lines name the units to burn) is handed to the burner as the encoder
// hands it (a picture shared with the decoder, so it is copied before it is drawn on), and the CPU
// time of the whole is printed with the number of pictures that showed a unit.
// Usage: subtitle_burn_bench PROJECT [FRAMES] [ROUNDS]   (FRAMES default all, ROUNDS default 5:
// the fastest round counts, the least disturbed by the machine's other work)
#include "TMPGEnc/subtitle_burn.h"
#include "common/d2v.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: subtitle_burn_bench PROJECT [FRAMES] [ROUNDS]\n");
        return 2;
    }
    tw::d2v::Project project;
    std::string error;
    if (!tw::d2v::readProject(argv[1], project, error)) {
        std::fprintf(stderr, "subtitle_burn_bench: %s\n", error.c_str());
        return 1;
    }
    const int64_t frames =
        argc > 2 ? std::min<int64_t>(std::atoll(argv[2]), project.video.frames) : project.video.frames;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    tmpgenc::SubtitleBurner burner;
    if (!burner.open(project, error)) {
        std::fprintf(stderr, "subtitle_burn_bench: %s\n", error.c_str());
        return 1;
    }
    AVFrame *picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = project.video.width;
    picture->height = project.video.height;
    if (av_frame_get_buffer(picture, 32) < 0)
        return 1;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? picture->height / 2 : picture->height); ++y)
            for (int x = 0; x < (p ? picture->width / 2 : picture->width); ++x)
                picture->data[p][y * picture->linesize[p] + x] = uint8_t(p ? 128 : (x * 7 + y * 3) & 255);
    double best = 1e9;
    int64_t shown = 0;
    for (int r = 0; r < rounds; ++r) {
        shown = 0;
        const double start = cpuSeconds();
        for (int64_t n = 0; n < frames; ++n) {
            AVFrame *shared = av_frame_clone(picture); // held twice, as the decoder's pictures are
            if (burner.unitAt(burner.halfFieldOf(n)))
                ++shown;
            if (!burner.burn(shared, n, error)) {
                std::fprintf(stderr, "subtitle_burn_bench: %s\n", error.c_str());
                return 1;
            }
            av_frame_free(&shared);
        }
        best = std::min(best, cpuSeconds() - start);
    }
    av_frame_free(&picture);
    std::printf("%lld frames, %lld with subtitles, %.4f s CPU, %.1f us a picture with subtitles\n", (long long)frames,
                (long long)shown, best, shown ? best * 1e6 / double(shown) : 0.0);
    return 0;
}
