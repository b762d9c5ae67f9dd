// SPDX-License-Identifier: GPL-3.0-or-later
// What a title set's IFO file says about its program chains: lengths, cells in playback order,
// program (chapter) starts, the audio streams present in each chain and the video attributes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

struct AudioStreamInfo {
    int index = 0;    // position in the title set's audio attribute table
    int streamId = 0; // 0x80.. AC3, 0x88.. DTS, 0xA0.. LPCM (private stream 1), 0xC0.. MPEG
    bool privateStream = false;
    std::string format; // AC3, DTS, LPCM, MPEG, SDDS, or "unknown"
    int channels = 0;
    int sampleKHz = 48;
    std::string language; // two-letter code, or "--"
};

struct CellInfo {
    uint32_t firstSector = 0; // inclusive range in the title set's VOB sector space
    uint32_t lastSector = 0;
    bool interleaved = false;
    int64_t frames = 0;
};

struct ChainInfo {
    int number = 0;         // program chain number, from 1
    int64_t frames = 0;     // playing time in frames
    int64_t hundredths = 0; // real playing time in 1/100 s
    int cellCount = 0;      // cells as the IFO lists them (all angles)
    int programCount = 0;
    std::vector<CellInfo> cells;        // cells played with angle 1, in playback order
    std::vector<int64_t> programStarts; // first frame of each program, from the chain's start
    std::vector<AudioStreamInfo> audio; // streams present in this chain
    std::vector<int> subpictures;       // sub-picture stream numbers present
    std::vector<std::string> subpictureLanguages;
    std::vector<uint32_t> palette; // the chain's 16 subpicture colours, 0x00YYCrCb
};

struct TitleSetInfo {
    int titleSet = 0;
    bool pal = true;
    int frameRate = 25; // nominal: 25 or 30
    std::string aspect; // "4:3" or "16:9"
    int width = 720, height = 576;
    std::vector<ChainInfo> chains;
    std::string readFrom; // the file the tables were read from (the IFO or its .BUP)
    std::string damage;   // when the IFO was damaged and the backup was read: why
};

// Reads the title-set IFO at `ifoPath` (found without regard to letter case). Its tables are
// checked before libdvdread parses them; when the IFO is damaged, its backup (VTS_nn_0.BUP beside
// it, the same tables) is read instead and `damage` says so. False with `error` naming both
// files when neither can be read.
bool readTitleSet(const std::string &ifoPath, TitleSetInfo &out, std::string &error);

// hh:mm:ss.ff with ff in hundredths of a second.
std::string formatHundredths(int64_t hundredths);

// A count of frames at a nominal rate (25, or 30 for 30000/1001) in hundredths of a second.
int64_t framesToHundredths(int64_t frames, int rate);

} // namespace tw
