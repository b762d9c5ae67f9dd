// The .d2v project: a list of VOB files read as one MPEG video stream, and an index of every
// GOP in it, so that a reader can start decoding at any frame without decoding from the start.
//
// The file is text, one record per line (LF; a reader also takes CR LF):
//
//   Tarnwick-D2V 1                              format name and version
//   Files 2                                     number of VOB files, then one path per line
//   /work/riped_1.vob
//   /work/riped_2.vob
//   Options ia=1 fo=0 cs=2 yr=2 tn=0            the options the project was made with (key=value)
//   Video mpeg2 720x576 dar=16:9 rate=25/1 tff=1 progressive=0 frames=500
//   Gops 34                                     number of GOPs, then one line per GOP:
//   0 0 0 12 45000 c                            file index, byte offset, first frame, frame count,
//   ...                                         time stamp (90 kHz, -1 unknown), c/o closed or open
//   End                                         the last line: a file without it is incomplete
//
// Files are numbered from 0 in the order listed; the files are one stream, so a GOP may begin in
// one file and end in the next. The byte offset is that of the 2048-byte pack holding the first
// byte of the GOP's sequence header (or of its GOP header when no sequence header precedes it).
// Frames are counted in display order from 0 over the whole project; a GOP's frames are
// firstFrame .. firstFrame + frameCount - 1. The time stamp is the presentation time of the GOP's
// first displayed frame as the stream carries it (it may jump between cells; frame numbers do not).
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

constexpr int kVersion = 1;
constexpr const char *kMagic = "Tarnwick-D2V";

struct VideoInfo {
    bool mpeg2 = true;
    int width = 0, height = 0;
    int darNum = 4, darDen = 3;          // display aspect ratio of the coded picture
    int rateNum = 25, rateDen = 1;       // frames per second
    bool topFieldFirst = true;           // of the first coded frame (MPEG-2)
    bool progressive = false;            // progressive_sequence (MPEG-1: always true)
    int64_t frames = 0;                  // frames in the whole project
};

struct GopEntry {
    int file = 0;
    uint64_t offset = 0;
    int64_t firstFrame = 0;
    int frameCount = 0;
    int64_t pts = -1;
    bool closed = false;
};

struct Project {
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> options;
    VideoInfo video;
    std::vector<GopEntry> gops;

    // The value of option `key`, or `fallback`.
    std::string option(const std::string &key, const std::string &fallback = "") const;
    // Index of the GOP holding display frame `frame` (clamped to the first and last GOP).
    size_t gopForFrame(int64_t frame) const;
};

// Writes `p` to `path` (through a temporary file renamed at the end, so an interrupted write
// never leaves a file that looks complete). File names must not hold line breaks.
bool writeProject(const std::filesystem::path &path, const Project &p, std::string &error);

// Reads a project; false with a message naming the line for anything it cannot read
// (unknown format or version, a missing End line, counts that do not match).
bool readProject(const std::filesystem::path &path, Project &p, std::string &error);

class EsScanner;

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

private:
    Project &p_;
    std::unique_ptr<EsScanner> scanner_;
};

// Scans `files` as one stream of 2048-byte packs for the first video stream (0xE0) and fills
// `p.files`, `p.video` and `p.gops` (options are left as they are). Reads each file once, in
// fixed-size blocks: memory does not grow with the files' size, only with the number of GOPs.
// `progress` (optional) gets the fraction of bytes read. False with a message when a file cannot
// be read or holds no MPEG video.
bool indexVobs(const std::vector<std::string> &files, Project &p, std::string &error,
               const std::function<void(double)> &progress = {});

// Frame rate as a rational for an MPEG frame_rate_code (1..8); {0,1} for others.
std::pair<int, int> frameRateForCode(int code);

} // namespace tw::d2v
