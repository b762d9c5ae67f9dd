// The two choices the encode and the disc description are made by: the encoding type and the
// video format, as typed values, with their parsers of the window's texts.
#pragma once
#include <optional>
#include <string>

namespace tw {

// The encoding type. VCD and XVCD use the MPEG-1 blocks, SVCD and XSVCD the MPEG-2 blocks; a
// DVD run re-encodes with the DVD job (encoder_dvd_job.h), which starts from SVCD's blocks.
enum class EncoderType { VCD, XVCD, SVCD, XSVCD, DVD };

// The type a window text names (blanks around it ignored, letter case counts); none for any
// other text.
std::optional<EncoderType> ParseEncoderType(const std::string &text);

enum class VideoFormat { PAL, NTSC, Other };

// "PAL" or "NTSC" (blanks around it ignored, letter case counts); Other for any other text.
VideoFormat ParseVideoFormat(const std::string &text);

} // namespace tw
