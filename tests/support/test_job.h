// SPDX-License-Identifier: GPL-3.0-or-later
// A conversion job for the tests of the run's parts: a 20 s PAL chain 1 of title set 1 with its
// AC3 track, VCD as MPEG files named "Movie"; each test changes what it is about.
#pragma once
#include <string>

#include "run/conversion_job.h"

namespace testjob {

inline tw::ConversionJob job(const std::string &folder, const std::string &discRoot = "")
{
    tw::ConversionJob j;
    j.discRoot = discRoot;
    j.chain = {1, 1, 2000, 0};
    j.audio = *tw::AudioFromEntry("1. 0xBD 0x80 AC3 2ch 48kHz en");
    j.format = tw::VideoFormat::PAL;
    j.aspect = tw::AspectRatio::Standard625;
    j.folder = folder;
    j.name = "Movie";
    return j;
}

} // namespace testjob
