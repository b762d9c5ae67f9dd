// The stage commands of a conversion run: the frame server (step 2), the audio (step 3, with
// vStrip's join first for LPCM and MPEG audio of several VOB files), the "DVD" stream
// preparation, the encoder settings (step 4), the encoder (step 5) and the disc image (step 6).
// Each command is built as a Command (run as an argument vector; its text() is the command line
// as documented) and run with the platform's runCommand. None reports a failure: the run driver
// looks for the files each tool is relied on to write.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"

namespace tw {

class Platform;

// Receives each line a tool prints (for progress and for the tool's last words on failure).
using ToolLineHandler = std::function<void(const std::string &line)>;

// The values of a run that the stages use.
struct StageValues {
    std::string appFolder;               // A, without a trailing '/'
    std::string workFolder;              // W, without a trailing '/' ("" for the root folder)
    std::string setFolder;               // S, ending with '/'
    std::string setName;                 // B ("riped", or the info file's stem)
    std::vector<std::string> vobFiles;   // the set's VOB files that exist, in rising number (L)
    int vobCount = 0;                    // V: the highest number found; 0 when there is none
    std::string fileName;                // N
    std::string encodingType;            // text of encodeing_type, trimmed
    std::string videoFormat;             // text of Combo1, trimmed
    std::string audioEntry;              // text of Combo4, unchanged
    std::string chainEntry;              // text of Chain
};

// L: the set's VOB paths joined by "," between "[" and "]"; "[]" without any.
std::string BracketedList(const std::vector<std::string> &vobFiles);

// --- step 2: frame server -------------------------------------------------------------------------
// <A>/dvd2avi/dvd2avi -ia=1 -fo=<0|1> -cs=2 -yr=2 -tn=0 -if=<L> -of=[<S>Riped] -exit
// -fo=1 for "SVCD" and "XSVCD" with "NTSC", else -fo=0. Writes <S>Riped.d2v.
Command FrameServerCommand(const StageValues &v);
void RunFrameServer(Platform &platform, const StageValues &v, const ToolLineHandler &onLine = {});

// --- step 3: audio --------------------------------------------------------------------------------
// LPCM or MPEG when the entry holds "LPCM" or "MPEG" (letter case counts).
bool AudioNeedsJoin(const std::string &audioEntry);
// <A>/BeSweet/besweet -core( -input "<in>" -substream <stream> -output "<out>" <options>: the
// quotes are shown in text() only; each path reaches the tool as one bare argument.
Command BeSweetCommand(const StageValues &v, const std::string &input);
// The audio output: <S>riped.wav, or <S>riped.ac3 for "DVD".
std::string AudioOutputFile(const StageValues &v);
// The commands of step 3 in order: BeSweet on <S>Riped.lst; for LPCM/MPEG with V > 1 first
// <A>/vStrip <S>Riped.lst -!o<S>Riped_audio.vob [0xBD] <stream>, then BeSweet on the joined
// file; for LPCM/MPEG without VOB files nothing.
std::vector<Command> ConvertAudioCommands(const StageValues &v);
void ConvertAudio(Platform &platform, const StageValues &v, const ToolLineHandler &onLine = {});

// --- "DVD" only: stream preparation ---------------------------------------------------------------
// The sizes: the set's VOB files (<S><B>_<i>.vob, i = 1..V) add up to a total in bytes, compared
// in kilobytes of 1024 bytes with a DVD's 4875878; the AC3 file's kilobytes (half to even) are
// taken from the 4823449 kilobytes the video may use.
inline constexpr long long kDvdSetLimitKb = 4875878;
inline constexpr long long kDvdVideoSpaceKb = 4823449;

struct DvdStreamPlan {
    bool ok = false;                     // the sizes could be read
    std::string error;                   // why nothing is done, or ""
    long long ac3Kb = 0;                 // the AC3 size, kilobytes
    long long vobBytes = 0;              // the VOB total, bytes
    bool reencode = false;               // the set does not fit: a video bitrate is worked out
    std::optional<long long> videoKbits; // that bitrate (none when the chain's seconds are 0)
    std::vector<Command> commands;       // otherwise: the vstrip.bat and ifoedit.bat commands
};

// <A>/vstrip.bat <S>Riped.lst -!do<S>Riped.m2v 0xE0 and <A>/ifoedit/ifoedit.bat <S>Riped.m2v <S>Riped.ac3
std::vector<Command> DvdStreamCommands(const StageValues &v);
// Looks at the files and works out what the preparation does; runs nothing.
DvdStreamPlan PlanDvdStreams(const StageValues &v);

// --- step 4: encoder settings ---------------------------------------------------------------------
struct EncoderSettings {
    std::string aspectRatio;    // the encoder's aspect ratio number, or "" for an unknown text
    std::string motionSearch;   // MPEGVideoEncoder_MotionSearchSpeed_..., or ""
};
// From the texts of Combo2 and Combo3 (each trimmed).
EncoderSettings ChooseEncoderSettings(const std::string &aspectText, const std::string &qualityText);

// --- step 5: encoder ------------------------------------------------------------------------------
// <A>/TMPGEnc/TMPGEnc /Batch /Close
Command EncoderCommand(const std::string &appFolder);
void RunEncoder(Platform &platform, const std::string &appFolder, const ToolLineHandler &onLine = {});

// --- step 6: disc image ---------------------------------------------------------------------------
// Description X and image base I of volume k of P: W/N.xml and W/N for one volume, else
// W/N_k.xml and W/N_Disc_k.
std::string DiscImageDescription(const StageValues &v, int parts, int k);
std::string DiscImageBase(const StageValues &v, int parts, int k);
// <A>/vcdimager/vcdxbuild '<X>' -c'<I>.cue' -b'<I>.bin' -p: the quotes are shown in text()
// only; the program receives <X>, -c<I>.cue, -b<I>.bin, -p.
Command DiscImageCommand(const StageValues &v, int parts, int k);
void BuildDiscImage(Platform &platform, const StageValues &v, int parts, int k,
                    const ToolLineHandler &onLine = {});
// vcdxbuild writes the bin's path as it was given into the cue sheet; this rewrites every FILE
// line naming a file of the cue's own folder to that file's bare name, so the pair can be moved
// together (a burner reads the bin beside the cue). False when the cue cannot be rewritten.
bool NameBinBesideCue(const std::string &cuePath);

} // namespace tw
