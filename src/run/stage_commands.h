// SPDX-License-Identifier: GPL-3.0-or-later
// The stage commands of a conversion run: the frame server (step 2), the audio (step 3, with
// vStrip's join first for LPCM and MPEG audio of several VOB files), the "DVD" stream
// preparation, the encoder (step 5) and the disc image (step 6), each made from the job and the
// run's plan (run_plan.h, which calls them once). Each command is built as a Command (run as an
// argument vector; its text() is the command line as documented); the run runs each as a step of
// the step runner (step_runner.h), which judges how the tool ended and what it wrote.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "run/conversion_job.h"

namespace tw {

struct RunPlan;

// Receives each line a tool prints (for progress and for the tool's last words on failure).
using ToolLineHandler = std::function<void(const std::string &line)>;

// L: the set's VOB paths joined by "," between "[" and "]"; "[]" without any.
std::string BracketedList(const std::vector<std::string> &vobFiles);

// --- step 2: frame server -------------------------------------------------------------------------
// <A>/dvd2avi/dvd2avi -ia=1 -fo=<0|1> -cs=2 -yr=2 -tn=0 -if=<L> -of=[<S>Riped] -exit
// -fo=1 for "SVCD" and "XSVCD" with "NTSC", else -fo=0. Writes <S>Riped.d2v.
Command FrameServerCommand(const ConversionJob &job, const RunPlan &plan);

// --- step 3: audio --------------------------------------------------------------------------------
// <A>/BeSweet/besweet -core( -input "<in>" -substream <stream> -output "<out>" <options>: the
// quotes are shown in text() only; each path reaches the tool as one bare argument.
Command BeSweetCommand(const ConversionJob &job, const RunPlan &plan, const std::string &input);
// The audio output: <S>riped.wav, or <S>riped.ac3 for "DVD".
std::string AudioOutputFile(const ConversionJob &job, const RunPlan &plan);
// The commands of step 3 in order: BeSweet on <S>Riped.lst; for LPCM/MPEG with V > 1 first
// <A>/vStrip <S>Riped.lst -!o<S>Riped_audio.vob [0xBD] <stream>, then BeSweet on the joined
// file; for LPCM/MPEG without VOB files nothing.
std::vector<Command> ConvertAudioCommands(const ConversionJob &job, const RunPlan &plan);

// --- "DVD" only: stream preparation ---------------------------------------------------------------
// A single-layer DVD-R holds 4,707,319,808 bytes; the plan keeps to 4,700,000,000 (what "4.7 GB"
// promises) less the file system's structures and the IFO files, so that the DVD-Video folder and
// its disc image fit. The authored VOB file is the streams plus their pack and packet headers
// (about 1.6 % at DVD rates; planned at 2.5 %) plus a navigation pack per VOBU (a VOBU lasts about
// 0.5 s; planned at four packs a second).
inline constexpr long long kDvdDiscBytes = 4700000000LL;
inline constexpr long long kDvdFileSystemReserve = 2LL * 1024 * 1024; // ISO 9660 + UDF, padding
inline constexpr long long kDvdIfoReserve = 1024LL * 1024;            // VIDEO_TS and VTS IFO/BUP
inline constexpr long long kDvdNavBytesPerSecond = 4 * 2048;
inline constexpr long long kDvdPackPerMille = 1025; // streams -> VOB bytes
// The encoder's rate control may miss the average by a little: the video is planned 1 % below.
inline constexpr long long kDvdRatePerMille = 990;
// The highest average the DVD job is given (its peak rate, kbit/s).
inline constexpr long long kDvdMaxVideoKbits = 9000;
// The AC3 sound a "DVD" run makes: 384 kbit/s, 48000 bytes a second.
inline constexpr long long kDvdAc3BytesPerSecond = 48000;

// The disc size the plan fills: kDvdDiscBytes, or the byte count in TARNWICK_DVD_CAPACITY when it
// holds a whole number from 8 MiB to kDvdDiscBytes (tests make a short film "too big" for a small
// disc, so that the re-encode runs in seconds).
long long DvdDiscBytes();
// What the VOB files of the authored folder may take on a disc of `discBytes`.
long long DvdVobBudget(long long discBytes);

// What the preparation decides by: the set's VOB bytes, the AC3 file's bytes and the chain's
// seconds.
struct DvdSizes {
    long long vobBytes = 0;
    long long ac3Bytes = 0;
    double seconds = 0;
};

struct DvdStreamPlan {
    std::string error;                   // why nothing can be done, or ""
    long long ac3Kb = 0;                 // the AC3 size, kilobytes (1024 bytes, half to even)
    long long ac3Bytes = 0;              // the AC3 size, bytes
    long long vobBytes = 0;              // the VOB total, bytes
    long long discBytes = 0;             // the disc the folder must fit
    long long vobBudget = 0;             // what its VOB files may take
    bool reencode = false;               // the set does not fit: a video bitrate is worked out
    std::optional<long long> videoKbits; // that bitrate (none when the chain's seconds are 0)
    bool videoCapped = false;            // the bitrate was held at kDvdMaxVideoKbits
};

// Works out what the preparation does; runs nothing. The set fits when its VOB total (picture
// with the ripped sound and packs) and the AC3 file with its packs stay within the VOB budget;
// otherwise the video bitrate fills the budget over the chain's whole seconds: ((budget -
// navigation packs) / pack overhead - AC3 bytes) x 99 %, in kbit/s (1000 bits), rounded down,
// at most kDvdMaxVideoKbits.
DvdStreamPlan PlanDvdStreams(const DvdSizes &sizes, long long discBytes);

// With T the run's work folder, D its DVD output folder and C its cell times: <A>/vstrip.bat
// <T>/Riped.lst -!do<T>/Riped.m2v 0xE0 and <A>/ifoedit/ifoedit.bat -o <D> -c <C> <T>/Riped.m2v
// <T>/Riped.ac3
std::vector<Command> DvdStreamCommands(const RunPlan &plan);
// The folder VIDEO_TS is authored in, ending with '/': the output folder for a disc's input,
// the info file's folder for an info file's.
std::string DvdOutputFolder(const RunPlan &plan);
// The video stream the DVD folder is authored from: <T>/Riped.m2v (pulled out of the set when
// the film fits, made by the encoder when it is re-encoded).
std::string DvdVideoStream(const RunPlan &plan);
// The DVD-Video disc image of "Make Bin/Cue Image": <W>/<N>.iso.
std::string DvdImagePath(const ConversionJob &job);
// <A>/ifoedit/dvdimage.bat <D> <W>/<N>.iso <N>: the image of the VIDEO_TS folder in D.
Command DvdImageCommand(const ConversionJob &job, const RunPlan &plan);
// The bytes of the regular files in a folder and below it (0 when it does not exist).
long long FolderBytes(const std::string &folder);

// --- step 5: encoder ------------------------------------------------------------------------------
// <A>/TMPGEnc/TMPGEnc /Batch /Close
Command EncoderCommand(const std::string &appFolder);

// --- step 6: disc image ---------------------------------------------------------------------------
// Description X and image base I of volume k of P: W/N.xml and W/N for one volume, else
// W/N_k.xml and W/N_Disc_k.
std::string DiscImageDescription(const ConversionJob &job, int parts, int k);
std::string DiscImageBase(const ConversionJob &job, int parts, int k);
// <A>/vcdimager/vcdxbuild '<X>' -c'<I>.cue' -b'<I>.bin' -p: the quotes are shown in text()
// only; the program receives <X>, -c<I>.cue, -b<I>.bin, -p.
Command DiscImageCommand(const ConversionJob &job, const std::string &appFolder, int parts, int k);

// Where vcdxbuild writes one image until it is whole: a private folder (mode 0700) beside the
// image, under a name no one can predict (".<I>.bin.<random>.part", see
// tools/common/safe_output.h), so no link planted in the output folder can receive the image.
// The object removes the folder and what vcdxbuild left in it; the folder is noted in the
// run's scratch folder, so that the next start removes it when the program was killed.
class DiscImageTemp {
public:
    DiscImageTemp() = default;
    DiscImageTemp(const DiscImageTemp &) = delete;
    DiscImageTemp &operator=(const DiscImageTemp &) = delete;
    ~DiscImageTemp();
    // Makes the folder beside the image base I and notes it in `scratch`; false with `error`
    // when it cannot be made.
    bool make(const std::string &imageBase, const std::string &scratch, std::string &error);
    // The pair inside the folder: <folder>/<name of I>.cue and .bin.
    std::string cue() const;
    std::string bin() const;

private:
    std::string folder_, name_;
};

// What stands for the random part of a private folder's name in a plan made before the run.
inline constexpr const char *kUnknownRandom = "XXXXXXXXXXXX";
// The private folder of image base I as a plan shows it: ".<I>.bin.XXXXXXXXXXXX.part" beside I.
std::string PlannedDiscImageFolder(const std::string &imageBase);

// The run's own form of the command: the image is written as `cue` and `bin` in a private folder
// (DiscImageTemp), so no cut-off image ever carries its name; CommitDiscImage then gives the pair
// their names.
Command TemporaryDiscImageCommand(const ConversionJob &job, const std::string &appFolder, int parts, int k,
                                  const std::string &cue, const std::string &bin);
// Moves the bin of `temp` to <I>.bin, then writes the cue sheet as <I>.cue naming the bin by its
// bare name. Existing files or links of those names (any letter case) are replaced, never
// written through. False, with what went wrong, when a rename or the rewrite fails.
bool CommitDiscImage(const std::string &imageBase, const DiscImageTemp &temp, std::string &error);

} // namespace tw
