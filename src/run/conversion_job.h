// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion job: every choice a run needs, as typed values. Each front end reads its own
// texts into it and refuses what is no choice before anything runs: the window when RIP IT is
// pressed (app/window_job.h), tarnwick-cli from its options (src/cli). Nothing behind the job
// reads a text again.
#pragma once
#include <optional>
#include <string>

#include "base/choices.h"
#include "encode/encoding_choices.h"
#include "scan/disc_scan.h"

namespace tw {

enum class OutputType { MpegFiles, BinCueImage, RipOnly };
// "Make MPEG Files", "Make Bin/Cue Image", "Only Rip Vob's".
const ChoiceList<OutputType> &OutputTypeChoices();

enum class Quality { Lowest, Low, Normal, High, Highest, MotionEstimate };
// The six texts of the quality list, cheapest first as the list shows them.
const ChoiceList<Quality> &QualityChoices();
// The encoder's motion search for a quality (MPEGVideoEncoder_MotionSearchSpeed_...).
std::string MotionSearchSpeed(Quality quality);

// The source aspect ratio the encoder is told.
enum class AspectRatio { Vga, Wide625, Wide525, Standard625, Standard525, Display43, Display169, Display211 };
// The eight texts of the aspect list ("1:1 (VGA)", "16:9 625 line (PAL)", ...).
const ChoiceList<AspectRatio> &AspectRatioChoices();
// The encoder's number for it: 0, 3, 6, 8, 12, 13, 14 or 15.
std::string AspectRatioNumber(AspectRatio aspect);
// The aspect the scan proposes for a picture ("16:9 625 line (PAL)"), when it is one of the list.
std::optional<AspectRatio> ScannedAspect(VideoFormat format, DisplayAspect aspect);

// The chain a job converts, as the scan listed it or an info file recorded it.
struct ChainChoice {
    int titleSet = 0;
    int number = 0;
    long long length = 0; // hundredths of a second
    int programs = 0;     // chapters as the scan counted them (0: not known, as for an info file)
    double seconds() const { return static_cast<double>(length) / 100.0; }
    bool operator==(const ChainChoice &) const = default;
};
ChainChoice ChainChoiceOf(const ScannedChain &chain);

struct ConversionJob {
    // --- the input: a disc, or the VOB files an earlier rip left beside its info file ----------
    std::string discRoot; // the disc's root with a trailing '/' (a disc as input)
    std::string infoFile; // the info file's path ("" for a disc)
    ChainChoice chain;
    AudioStream audio;
    // --- the picture --------------------------------------------------------------------------------
    VideoFormat format = VideoFormat::PAL;
    AspectRatio aspect = AspectRatio::Standard625;
    Quality quality = Quality::Normal;
    // --- the encode ----------------------------------------------------------------------------------
    EncoderType encoding = EncoderType::VCD;
    CdSize cdSize = CdSize::Min74; // XVCD, XSVCD
    int cdCount = 1;               // XVCD, XSVCD: 1 to 5
    long long videoKbits = 0;      // XVCD, XSVCD: the two bitrates, kbit/s
    long long audioKbits = 0;
    FileSplit split = FileSplit::None; // VCD, SVCD
    // --- the output ----------------------------------------------------------------------------------
    OutputType output = OutputType::MpegFiles;
    std::string folder; // the output folder, without a trailing '/' ("" for the root folder)
    std::string name;   // the stem of the output files
    bool keepTemp = false;
    bool shutDown = false;

    bool inputIsDisc() const { return infoFile.empty(); }
    bool isDvd() const { return encoding == EncoderType::DVD; }
    // A disc's VOB files ripped and nothing more.
    bool ripOnly() const { return inputIsDisc() && output == OutputType::RipOnly; }
    bool operator==(const ConversionJob &) const = default;
};

// The job, or why the run is refused (the message the run shows).
struct JobBuild {
    ConversionJob job;
    std::string refusal;
    bool ok() const { return refusal.empty(); }
};

// The message for a text that is none of a control's choices: "ERROR:\rEncoding Type "FOO" is not
// one of its choices: VCD, XVCD, SVCD, XSVCD or DVD." (the control as its label names it).
std::string NotAChoiceMessage(const std::string &control, const std::string &text, const std::string &choices);
// The message for an output folder that does not exist.
std::string FolderGoneMessage(const std::string &folder);

// The output folder as the job holds it: the existing folder `folder` names, without a trailing
// '/' ("" for the root folder); none when there is no such folder.
std::optional<std::string> JobFolder(Platform &platform, const std::string &folder);

} // namespace tw
