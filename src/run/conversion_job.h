// The conversion job: every choice a run needs, read once when the run is asked for (from the
// window when RIP IT is pressed, or from the command line's options) and parsed into typed
// values. The steps, writers and stage builders of the run take the job, or the part of it
// they need; none of them looks at the window.
//
// Both front ends hand over the same texts (JobTexts: what the window's boxes show, or what the
// options put there) and BuildConversionJob parses them, so a choice means the same from either,
// and a refusal (no chain, no audio track, an output folder that is gone, a name that is no plain
// file name) is the same message from either.
#pragma once
#include <optional>
#include <string>

#include "encode/encoder_blocks.h"

namespace tw {

class Platform;

enum class OutputType { MpegFiles, BinCueImage, RipOnly, Other };
enum class Quality { Lowest, Low, Normal, High, Highest, MotionEstimate, Other };

// "Make MPEG Files", "Make Bin/Cue Image" or "Only Rip Vob's", exactly; Other for any other text.
OutputType ParseOutputType(const std::string &text);
// One of the six texts of the quality list (blanks around it ignored); Other for any other text.
Quality ParseQuality(const std::string &text);
// The encoder's motion search for a quality (MPEGVideoEncoder_MotionSearchSpeed_...); "" for Other.
std::string MotionSearchSpeed(Quality quality);
// The encoder's number for an aspect ratio text of the list (blanks around it ignored); "" for
// any other text.
std::string AspectRatioNumber(const std::string &text);

// The chain entry taken apart (scan/entries.h): "VTS(01) PRG(1) 00:10:05.12 {605.12}".
struct ChainChoice {
    std::string entry;             // as chosen, unchanged
    std::string titleSet;          // "01"; "" when the entry has no "(...)"
    std::string number;            // "1"
    std::optional<double> seconds; // the braced seconds; none when the entry has none
    bool operator==(const ChainChoice &) const = default;
};
ChainChoice ParseChainChoice(const std::string &entry);

// The audio track entry taken apart: "1. 0xBD 0x80 AC3 2ch 48kHz en".
struct AudioChoice {
    std::string entry;    // as chosen, unchanged
    std::string streamId; // "0x80"; "" when the entry holds no "0x"
    bool lpcm = false;    // holds "LPCM"
    bool mpeg = false;    // holds "MPEG"
    // LPCM and MPEG audio of several VOB files is joined by vStrip before BeSweet reads it.
    bool needsJoin() const { return lpcm || mpeg; }
    bool operator==(const AudioChoice &) const = default;
};
AudioChoice ParseAudioChoice(const std::string &entry);

// The texts of the choices, as the window's boxes show them.
struct JobTexts {
    std::string input;                      // Input From: "DVD-ROM DRIVE", a disc's path, or an info file
    std::string chain;                      // Program Chain
    std::string audio;                      // Audio Track
    std::string format;                     // Video Format
    std::string aspect;                     // Aspect Ratio
    std::string quality;                    // Encoding Quality
    std::string encoding;                   // Encoding Type
    std::string cdType;                     // X(S)VCD CD Type
    std::string cdAmount;                   // X(S)VCD CD Amount
    std::string videoBitrate, audioBitrate; // the two bitrate displays, kbit/s
    std::string split;                      // File Split
    std::string output;                     // Output Type
    std::string folder;                     // Output Folder
    std::string name;                       // File Name
    bool deleteTemp = true;
    bool shutDown = false;
    bool operator==(const JobTexts &) const = default;
};

struct ConversionJob {
    // --- the input -------------------------------------------------------------------------
    std::string inputText;   // Input From as shown
    bool inputIsDisc = true; // anything but an info file
    std::string infoFile;    // the info file, trimmed ("" for a disc)
    ChainChoice chain;
    AudioChoice audio;
    // --- the picture -----------------------------------------------------------------------
    VideoFormat format = VideoFormat::Other;
    std::string formatText;  // as chosen (the info file and the messages carry it)
    std::string aspectText;  // as chosen
    std::string aspectRatio; // the encoder's number for it, or ""
    Quality quality = Quality::Normal;
    // --- the encode ------------------------------------------------------------------------
    std::optional<EncoderType> encoding;    // none for a text that names no type
    std::string encodingText;               // trimmed (the messages quote it)
    std::string cdType;                     // the CD type's text (XVCD, XSVCD)
    std::string cdAmount;                   // the CD amount's text (XVCD, XSVCD)
    std::string videoBitrate, audioBitrate; // kbit/s as shown (XVCD, XSVCD)
    std::string split;                      // the file split's text (VCD, SVCD)
    // --- the output ------------------------------------------------------------------------
    OutputType output = OutputType::MpegFiles;
    std::string folderText; // Output Folder as chosen
    std::string workFolder; // W: its short form without a trailing '/' ("" for the root; see folderFound)
    bool folderFound = false;
    std::string nameText; // File Name as chosen (a rip-only run names its files with it unchanged)
    std::string name;     // N: the same, trimmed
    bool keepTemp = false;
    bool shutDown = false;

    bool isDvd() const { return encoding == EncoderType::DVD; }
    // A disc's VOB files ripped and nothing more.
    bool ripOnly() const { return inputIsDisc && output == OutputType::RipOnly; }
    bool operator==(const ConversionJob &) const = default;
};

// The job, or why the run is refused (the message the run shows; the job is filled either way).
struct JobBuild {
    ConversionJob job;
    std::string refusal;
    bool ok() const { return refusal.empty(); }
};

// Parses the texts once; the refusals in the order the run checks them: no chain, no audio
// track, an output folder that does not exist, a name that is no plain file name.
JobBuild BuildConversionJob(Platform &platform, const JobTexts &texts);

} // namespace tw
