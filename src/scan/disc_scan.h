// SPDX-License-Identifier: GPL-3.0-or-later
// What a disc scan finds, as one value: the disc's root and label, its program chains with their
// lengths, and for each chain that has been described its picture, audio streams, subpicture
// streams and chapters. The window shows it (its chain and audio lists are made of the entries
// below), tarnwick-cli reads it, and `tarnwick-cli scan --json` prints it.
//
// The facts come from vStrip: its chain listing of every title set (number, length, cells,
// programs) and its description of one chain (picture, audio, subpictures, chapters).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/video_standard.h"

namespace tw {

enum class AudioCodec { AC3, DTS, LPCM, MPEG, Other };

struct AudioStream {
    int number = 0;   // the track number of its audio entry (1 for stream 0x80 or 0xC0)
    int streamId = 0; // 0x80.. AC3, 0x88.. DTS, 0xA0.. LPCM (in private stream 1), 0xC0.. MPEG
    AudioCodec codec = AudioCodec::Other;
    int channels = 0;        // 0 when not said
    std::string language;    // two-letter code, "--" or "" when not said
    std::string description; // vStrip's words for it: "0xBD 0x80 AC3 2ch 48kHz en"
    // Carried in private stream 1 (0xBD): AC3, DTS and LPCM.
    bool privateStream() const { return streamId >= 0x80 && streamId < 0xC0; }
    // LPCM and MPEG audio of several VOB files is joined by vStrip before BeSweet reads it.
    bool needsJoin() const { return codec == AudioCodec::LPCM || codec == AudioCodec::MPEG; }
    bool operator==(const AudioStream &) const = default;
};

struct SubpictureStream {
    int number = 0;       // from 1, in the chain's order
    int streamId = 0x20;  // 0x20 + the physical stream number (in private stream 1)
    std::string language; // two-letter code, "--" or ""
    bool operator==(const SubpictureStream &) const = default;
};

struct Chapter {
    int number = 0;       // from 1
    long long start = 0;  // hundredths of a second from the chain's start
    long long length = 0; // hundredths of a second
    bool operator==(const Chapter &) const = default;
};

struct ScannedChain {
    int titleSet = 0;
    int number = 0;
    long long length = 0; // hundredths of a second (the listing's hh:mm:ss.ff)
    int cells = 0;        // as the listing counts them (all angles)
    int programs = 0;     // chapters, as the listing counts them
    // --- once described ---------------------------------------------------------------------------
    bool described = false;    // vStrip described the chain
    bool audioSection = false; // the description had an audio section with a line after its heading
    bool videoLine = false;    // the description had a video line
    VideoFormat format = VideoFormat::Other;
    DisplayAspect aspect = DisplayAspect::Unknown;
    std::vector<AudioStream> audio; // every stream, DTS included, in the description's order
    std::vector<SubpictureStream> subpictures;
    std::vector<Chapter> chapters;
    long long sectors = 0;  // the chain's cells as angle 1 plays them, 2048-byte sectors (0: not said)
    long long vobBytes = 0; // the title set's VOB files 1 to 9 on the disc, bytes
    // What a rip of the chain can take at most: its sectors when described, else its title set.
    long long bytesAtMost() const { return sectors > 0 ? sectors * 2048 : vobBytes; }

    double seconds() const { return static_cast<double>(length) / 100.0; }
    bool operator==(const ScannedChain &) const = default;
};

struct DiscScan {
    std::string root;                 // the disc's root, with a trailing '/'; "" when no disc was found
    std::string label;                // the volume label
    std::vector<ScannedChain> chains; // title sets in rising order, each in vStrip's order
    int chosen = -1;                  // the longest chain (the first of equal lengths, never one of 0 s); -1: none
    // One line per title set whose IFO vStrip could not read, with its reason; while there is one,
    // no chain is chosen (the film may be the one missing).
    std::vector<std::string> unreadable;

    bool found() const { return !root.empty(); }
    const ScannedChain *chosenChain() const { return chosen >= 0 ? &chains[size_t(chosen)] : nullptr; }
    // The chain of that title set and number, or nullptr.
    const ScannedChain *find(int titleSet, int number) const;
    ScannedChain *find(int titleSet, int number);
    bool operator==(const DiscScan &) const = default;
};

// The message of a scan that could not read every title set (their lines follow it).
inline constexpr const char *kUnreadableTitleSets =
    "Some title sets of this disc could not be read, so their program chains are missing from the "
    "list and the longest chain listed may not be the film. No chain has been chosen: pick one "
    "to go on.";

// Finds the disc (FindDvdDrive), lists the chains of title sets 01 to 99 and chooses the longest;
// describes nothing. An empty scan (no root) when no drive holds a DVD-Video.
DiscScan ScanDisc(Platform &platform);

// Has vStrip describe the chain on the disc at `root` and fills in what it says. False when the
// title set's IFO is not on the disc (nothing is run then).
bool DescribeChain(Platform &platform, const std::string &root, ScannedChain &chain);

// The chain of one line of vStrip's listing ("1. Length: 00:10:05.12 Cells: 3 Programs: 3"): the
// number before the first '.', the 11 characters after "Length:" and one separator; none when the
// line does not have that shape.
std::optional<ScannedChain> ChainFromListingLine(int titleSet, const std::string &line);
// The chains of one title set's listing: the lines after "Program Chain(s):" up to the first
// line beginning with "Scanning". Empty when the listing has no "Program Chain(s):".
std::vector<ScannedChain> ChainsFromListing(int titleSet, const std::vector<std::string> &lines);

// The chain described from vStrip's description lines (its picture, audio, subpictures,
// chapters); what the lines do not hold stays as it was.
void ReadChainDescription(const std::vector<std::string> &lines, ScannedChain &chain);

// --- the texts the window's lists show ---------------------------------------------------------------
// "hh:mm:ss.ff" of a length in hundredths.
std::string LengthText(long long hundredths);
// The chain entry: "VTS(01) PRG(1) 00:00:20.00 {20}".
std::string ChainEntry(const ScannedChain &chain);
// The audio track entry: "1. 0xBD 0x80 AC3 2ch 48kHz en".
std::string AudioEntry(const AudioStream &stream);
// The entries the audio list offers: every stream but DTS.
std::vector<std::string> AudioEntries(const ScannedChain &chain);
// The picture as the aspect box shows it: "16:9 625 line (PAL)" ("4:3" or " 625 line (PAL)" when
// half is known, "" when nothing is).
std::string AspectBoxText(VideoFormat format, DisplayAspect aspect);

// --- reading the entries back ------------------------------------------------------------------------
// The chain of an entry (title set, number and length from the braced seconds); none when the
// entry cannot be taken apart.
std::optional<ScannedChain> ChainFromEntry(const std::string &entry);
// The audio stream of an entry (number, stream id, codec, channels, language, description);
// none when it holds no "0x" stream id.
std::optional<AudioStream> AudioFromEntry(const std::string &entry);
// The stream of one of vStrip's audio lines ("  0:0xBD 0x80 AC3 2ch 48kHz en").
AudioStream AudioFromDescriptionLine(const std::string &line);

// "Title set NN (<IFO path>): <vStrip's reason>" from vStrip's output for that title set (its
// first line beginning "vStrip: "); "" when vStrip gave no reason (it read the title set and
// found no chain in it).
std::string UnreadableTitleSetLine(int titleSet, const std::string &ifoPath, const std::vector<std::string> &listing);

} // namespace tw
