// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's error codes as the text its own tools print.
#pragma once
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace tmpgenc {

inline std::string averr(int e)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(e, buf, sizeof buf);
    return buf;
}

} // namespace tmpgenc
