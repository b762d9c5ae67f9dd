// SPDX-License-Identifier: GPL-3.0-or-later
// The VCDImager description: one XML file per volume (one volume per MPEG file), which
// vcdxbuild turns into a bin/cue image. The chapter points that fall into a volume become its
// entry points, and each chapter a selection that plays from it on.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/encoding_choices.h"

namespace tw {

class Platform;

// Fixed texts of every description.
inline constexpr const char *kVcdDtdSystemId = "http://www.gnu.org/software/vcdimager/videocd.dtd";
inline constexpr const char *kVcdNamespace = "http://www.gnu.org/software/vcdimager/1.0/";
inline constexpr const char *kVcdVolumeLabel = "TARNWICK";

// What the descriptions are made of, already read.
struct VcdXmlInput {
    VideoFormat format = VideoFormat::Other;
    EncoderType type = EncoderType::VCD; // VCD, XVCD, SVCD or XSVCD
    double chainSeconds = 0;             // the chain's length
    std::string cellTimes;               // the cell times file's contents
    std::vector<std::string> mpegFiles;  // the MPEG file of each volume, as the src to write
};

struct VcdXmlTexts {
    bool ok = false;
    std::vector<std::string> texts; // one description per volume, CR LF line ends
    std::string error;              // why none can be written, or ""
};

// The descriptions' bytes; none when a value is not valid (unknown video format, a type that is
// no Video CD's, no chain length, a cell time that is not a frame number).
VcdXmlTexts vcdImagerXmlTexts(const VcdXmlInput &in);

// A text for an XML attribute or element: & < > " as entities.
std::string xmlEscaped(const std::string &text);

struct VcdXmlResult {
    int result = 0;                 // 1 when every description was written, else 0
    std::vector<std::string> files; // the descriptions written, volume 1 first
    std::string error;              // why nothing was written, or ""
    // vcdxbuild cannot open a source path with bytes beyond ASCII (it re-encodes the UTF-8 of the
    // description as if it were Latin-1): such an MPEG file is named in the description through
    // a link with an ASCII name beside it (".tarnwick-vcd-<i>.mpg", relative to the description's
    // folder, where vcdxbuild runs). The links made; the caller removes them after the images.
    std::vector<std::string> links;
};

// The message of a description whose video format is neither PAL nor NTSC.
inline constexpr const char *kNoFrameRateMessage = "Could Not Detect Frame Rate";

// What the descriptions are made from: the choices of the run and the files they go beside.
struct VcdXmlFiles {
    VideoFormat format = VideoFormat::Other;
    EncoderType type = EncoderType::VCD; // VCD, XVCD, SVCD or XSVCD
    double chainSeconds = 0;             // the chain's length
    std::string firstMpegPath;           // the MPEG file of volume 1
    std::string cellTimesPath;           // the cell times file
    int volumeCount = 0;
};

// Writes the description of every volume beside its MPEG file: <stem><i>.xml, or <stem>.xml
// for one volume, where the stem is the first MPEG path without "1.mpg" (without ".mpg" for
// one volume). An unknown video format gives the error kNoFrameRateMessage. Either every
// description is written or none.
VcdXmlResult writeVcdImagerXml(Platform &platform, const VcdXmlFiles &files);

} // namespace tw
