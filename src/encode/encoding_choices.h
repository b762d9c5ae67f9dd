// SPDX-License-Identifier: GPL-3.0-or-later
// The choices the encode and the disc description are made by, as typed values with the texts of
// the window's lists: the encoding type, the video format, the CD size and count of the extended
// types, and the file split of VCD and SVCD.
#pragma once
#include <optional>
#include <string>

#include "base/choices.h"
#include "scan/video_standard.h"

namespace tw {

// The encoding type. VCD and XVCD use the MPEG-1 blocks, SVCD and XSVCD the MPEG-2 blocks; a
// DVD run re-encodes with the DVD job (encoder_dvd_job.h), which starts from SVCD's blocks.
enum class EncoderType { VCD, XVCD, SVCD, XSVCD, DVD };
// "VCD", "XVCD", "SVCD", "XSVCD", "DVD" ("DVD" is typed: the window's list leaves it out).
const ChoiceList<EncoderType> &EncoderTypeChoices();
// The type a window text names (blanks around it ignored, letter case counts); none for any
// other text.
std::optional<EncoderType> ParseEncoderType(const std::string &text);
// The extended types, whose bitrates fill a number of CDs.
bool IsExtendedType(EncoderType type);

// "PAL", "NTSC".
const ChoiceList<VideoFormat> &VideoFormatChoices();
// "PAL" or "NTSC" (blanks around it ignored, letter case counts); Other for any other text.
VideoFormat ParseVideoFormat(const std::string &text);

// The CD size of XVCD and XSVCD.
enum class CdSize { Min74, Min80, Min99 };
// "74min 650MB CD-R", "80min 700MB CD-R", "99min 870MB CD-R".
const ChoiceList<CdSize> &CdSizeChoices();

// The file split of VCD and SVCD: none, or one part per CD of a size.
enum class FileSplit { None, Min74, Min80, Min99 };
// "No Split (1 File Output)", then the three CD texts.
const ChoiceList<FileSplit> &FileSplitChoices();

} // namespace tw
