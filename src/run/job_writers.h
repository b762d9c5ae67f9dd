// SPDX-License-Identifier: GPL-3.0-or-later
// The disc descriptions of a run, from the job's choices.
#pragma once
#include <string>

#include "image/vcd_imager_xml.h"
#include "run/conversion_job.h"

namespace tw {

class Platform;

// Writes the description of every volume beside its MPEG file: <stem><i>.xml, or <stem>.xml
// for one volume, where the stem is the first MPEG path without "1.mpg" (without ".mpg" for
// one volume). Takes the video format, chain and encoding type of the job. Either every
// description is written or none.
VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount);

} // namespace tw
