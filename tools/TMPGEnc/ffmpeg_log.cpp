// SPDX-License-Identifier: GPL-3.0-or-later
// Log capture: FFmpeg's messages go to standard error (errors only) and underflow warnings of
// the muxer are remembered, since they mean the stream is not playable as muxed.
#include "ffmpeg_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace tmpgenc {

namespace {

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

} // namespace

void startLogCapture()
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] { av_log_set_callback(logCallback); });
    std::lock_guard<std::mutex> lock(gLogMutex);
    gUnderflow = false;
}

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

} // namespace tmpgenc
