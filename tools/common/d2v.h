// SPDX-License-Identifier: GPL-3.0-or-later
// The .d2v project: a list of VOB files read as one MPEG video stream, and an index of every
// GOP in it, so that a reader can start decoding at any frame without decoding from the start.
//
// The file is text, one record per line (LF; a reader also takes CR LF):
//
//   Tarnwick-D2V 2                              format name and version
//   Files 2                                     number of VOB files, then one path per line
//   /work/riped_1.vob
//   /work/riped_2.vob
//   Options ia=1 fo=1 cs=2 yr=2 tn=0            the options the project was made with (key=value)
//   Video mpeg2 720x480 dar=4:3 rate=24000/1001 tff=1 progressive=0 frames=480 serve=film
//         coded=30000/1001 pictures=480 fields=1200 film=100 progframes=480      (one line)
//   Gops 34                                     number of GOPs, then one line per GOP:
//   0 0 0 12 45000 c 301230123012               file index, byte offset, first picture, picture
//   ...                                         count, time stamp (90 kHz, -1 unknown), c/o closed
//                                               or open, the display flags of its pictures
//   End                                         the last line: a file without it is incomplete
//
// Pictures are the coded frames (a pair of field pictures counts as one), numbered from 0 in
// display order over the whole project; a GOP's pictures are firstFrame .. firstFrame +
// frameCount - 1. Its flags hold one digit per picture in display order: 2 x top_field_first +
// repeat_first_field, so 2 is "top field first, two fields", 3 "top first, three fields", 0 and
// 1 the same with the bottom field first. A film coded at 23.976 with 3:2 pulldown shows the
// cycle 3 0 1 2 (or a rotation of it); video shows 2 2 2 2 (or 0 0 0 0).
//
// The Video line's rate and frames are what the project serves (the frames a reader of the
// project gets, at that rate), chosen from the field operation -fo when the project is made:
//   serve=display  the stream as a player shows it: frames at the coded rate made of field pairs
//                  in display order, each repeated field woven into the next frame (fo=0);
//   serve=film     the coded progressive pictures at 4/5 of the coded rate (fo=1, "force
//                  film", on a 29.97 or 30 stream of which at least half the display time
//                  carries the 3:2 pattern): served frame n is the picture shown at field
//                  (10n + 5) / 4, so film is served picture for picture and any video section
//                  loses one frame in five, keeping the time line;
//   serve=coded    every picture once at the coded rate, flags ignored (fo=2, and version 1
//                  projects, which have no flags).
// coded is the sequence header's frame rate, pictures and fields the totals of the stream, film
// the percentage of the display time that carries the 3:2 pattern, progframes the pictures
// coded as progressive frames (progressive_frame; every picture of a progressive sequence). Version 1 files (without
// these keys and the flags column) are still read; they serve coded pictures.
//
// Subtitles (optional lines between the GOP index and End; a reader passes over lines it does
// not know, and a project without them has no subtitles):
//   Palette 51ef5b 296ef0 ... 108080             the chain's 16 colours, Y Cr Cb in hex
//   Subpicture 0 0x20 lang=en units=4 forced=2   a subpicture stream: its number in the chain's
//                                                table (-1 unknown), its substream id, language,
//                                                display units found and how many are forced
//   AudioLanguage en                             the language of the ripped audio stream
//   Subtitles forced 0x20                        what was asked (none, forced or a stream's
//                                                number) and the stream burned in (or none)
//   Unit 0x20 0 65536 77 177 f                   one per unit to burn, in time order: substream
//                                                id, file index, byte offset of the pack holding
//                                                its first packet, first and end field
//                                                (exclusive) of its display, f forced or -
// Fields count the displayed fields of the whole project from 0 (a picture with its first field
// repeated shows three), so a unit's display interval holds whatever the project serves.
//
// Files are numbered from 0 in the order listed; the files are one stream, so a GOP may begin in
// one file and end in the next. The byte offset is that of the 2048-byte pack holding the first
// byte of the GOP's sequence header (or of its GOP header when no sequence header precedes it).
// The time stamp is the presentation time of the GOP's first displayed picture as the stream
// carries it (it may jump between cells; picture numbers do not).
// Relative paths in the file list are taken relative to the project's folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::d2v {

constexpr int kVersion = 2;
constexpr const char *kMagic = "Tarnwick-D2V";

// How the project serves its pictures (see above).
enum class Serve { Display, Film, Coded };

struct VideoInfo {
    bool mpeg2 = true;
    int width = 0, height = 0;
    int darNum = 4, darDen = 3;    // display aspect ratio of the coded picture
    int rateNum = 25, rateDen = 1; // frames per second served
    bool topFieldFirst = true;     // of the first coded frame (MPEG-2)
    bool progressive = false;      // progressive_sequence (MPEG-1: always true)
    int64_t frames = 0;            // frames served by the whole project
    Serve serve = Serve::Coded;
    int codedRateNum = 25, codedRateDen = 1; // the sequence header's frame rate
    int64_t pictures = 0;                    // coded pictures in the whole project
    int64_t fields = 0;                      // fields displayed by the whole project
    int filmPercent = 0;                     // share of the display time carrying the 3:2 pattern
    int64_t progressiveFrames = 0;           // pictures coded as progressive frames (0 when unknown)
};

// Whether every frame the project serves is one whole progressive picture, with no field of
// another picture woven in: a progressive sequence, or a stream whose every picture is coded as
// a progressive frame and which is served without repeated fields (film served picture for
// picture, or a stream without 3:2 flags).
bool servesProgressiveFrames(const VideoInfo &v);

struct GopEntry {
    int file = 0;
    uint64_t offset = 0;
    int64_t firstFrame = 0;
    int frameCount = 0;
    int64_t pts = -1;
    bool closed = false;
    std::string flags; // one digit per picture: 2 x top_field_first + repeat_first_field
};

// A subpicture stream (see the Subpicture lines).
struct SubpictureStream {
    int index = -1;       // its number in the chain's table (vStrip's SubPicture list); -1 unknown
    int id = 0x20;        // substream id of private stream 1, 0x20..0x3F
    std::string language; // two-letter code, or "--"
    int units = 0;        // display units found in the VOB files
    int forced = 0;       // of which start with the forced start of display
};

// One display unit of a subpicture stream.
struct SubtitleUnit {
    int id = 0x20;
    int file = 0;
    uint64_t offset = 0;                  // the pack holding the unit's first packet
    int64_t startField = 0, endField = 0; // shown for fields [startField, endField)
    bool forced = false;
};

struct Subtitles {
    std::vector<uint32_t> palette; // 16 entries 0x00YYCrCb, or none
    std::vector<SubpictureStream> streams;
    std::string audioLanguage;       // "" unknown
    std::string choice;              // "" when nothing was asked, else none, forced or a number
    int burnId = 0;                  // the substream burned in; 0 for none
    std::vector<SubtitleUnit> units; // the units to burn, in time order

    bool empty() const { return palette.empty() && streams.empty() && audioLanguage.empty() && choice.empty(); }
    const SubpictureStream *stream(int id) const;
};

// The pictures that make one served frame: the one whose field is the frame's top field and
// the one whose field is its bottom field (the same picture for a whole coded frame).
struct ServedFrame {
    int64_t top = 0, bottom = 0;
};

struct Project {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    VideoInfo video;
    std::vector<GopEntry> gops;
    Subtitles subtitles;

    // The value of option `key`, or `fallback`.
    std::string option(const std::string &key, const std::string &fallback = "") const;
    // Index of the GOP holding picture `frame` (clamped to the first and last GOP).
    size_t gopForFrame(int64_t frame) const;
    // The pictures of every served frame, in order (video.frames entries).
    std::vector<ServedFrame> servedFrames() const;
    // The first displayed field of every picture, in display order, and the total at the end
    // (video.pictures + 1 entries).
    std::vector<int64_t> pictureFields() const;
};

// Chooses what the project serves for the field operation `fo` (0 display, 1 force film,
// 2 coded pictures) from the GOP flags, and sets video.serve, rateNum/rateDen and frames.
void applyFieldOperation(Project &p, int fo);

// Writes `p` to `path` (as common/safe_output.h writes a file: an interrupted write never leaves
// a file that looks complete, and a link at `path` is replaced, not followed). File names must
// not hold line breaks.
bool writeProject(const std::filesystem::path &path, const Project &p, std::string &error);

// Reads a project; false with a message naming the line for anything it cannot read
// (unknown format or version, a missing End line, counts that do not match).
bool readProject(const std::filesystem::path &path, Project &p, std::string &error);

class EsScanner;
class SubpictureScanner;

// Builds the GOP index from 2048-byte packs handed over in stream order: a writer that has the
// packs in hand (the rip) indexes as it writes instead of reading its output again. The index is
// the one indexVobs makes of the same bytes. Fills `p.video` and `p.gops` (clears `p.files`; the
// caller names the files).
class Indexer {
public:
    explicit Indexer(Project &p);
    ~Indexer();
    Indexer(const Indexer &) = delete;
    Indexer &operator=(const Indexer &) = delete;
    // Consecutive packs (the last may be short) that begin at byte `offset` of file `file`.
    void packs(const uint8_t *data, size_t size, int file, uint64_t offset);
    // Closes the last GOP; false with a message when no MPEG video was seen.
    bool finish(std::string &error);

    // Also finds the display units of every subpicture stream (before the first packs).
    void scanSubpictures();
    // After finish: the units found, of all streams, in stream order, placed on the project's
    // field time line.
    const std::vector<SubtitleUnit> &subpictureUnits() const { return units_; }

private:
    Project &p_;
    std::unique_ptr<EsScanner> scanner_;
    std::unique_ptr<SubpictureScanner> subpictures_;
    std::vector<SubtitleUnit> units_;
};

// Scans `files` as one stream of 2048-byte packs for the first video stream (0xE0) and fills
// `p.files`, `p.video` and `p.gops` (options are left as they are). Reads each file once, in
// fixed-size blocks: memory does not grow with the files' size, only with the number of GOPs.
// `progress` (optional) gets the fraction of bytes read. False with a message when a file cannot
// be read or holds no MPEG video.
// With `units` given, also finds the display units of every subpicture stream into it (see
// Indexer::subpictureUnits).
bool indexVobs(const std::vector<std::string> &files, Project &p, std::string &error,
               const std::function<void(double)> &progress = {}, std::vector<SubtitleUnit> *units = nullptr);

// Frame rate as a rational for an MPEG frame_rate_code (1..8); {0,1} for others.
std::pair<int, int> frameRateForCode(int code);

} // namespace tw::d2v
