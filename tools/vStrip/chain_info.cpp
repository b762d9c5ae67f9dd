// SPDX-License-Identifier: GPL-3.0-or-later
#include "vStrip/chain_info.h"
#include "common/casefold.h"
#include "common/disc_image.h"
#include "common/dvd_open.h"
#include "common/regular_file.h"
#include "common/temp_folder.h"
#include "vStrip/ifo_check.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

namespace fs = std::filesystem;

namespace tw {

static int bcd(uint8_t v)
{
    return (v >> 4) * 10 + (v & 0x0F);
}

// Frames of a BCD time; `nominal` is used when the time carries no rate of its own.
static int64_t timeFrames(const dvd_time_t &t, int nominal)
{
    const int rateBits = (t.frame_u >> 6) & 3;
    const int rate = rateBits == 1 ? 25 : rateBits == 3 ? 30 : nominal;
    const int64_t secs = int64_t(bcd(t.hour)) * 3600 + bcd(t.minute) * 60 + bcd(t.second);
    return secs * rate + bcd(t.frame_u & 0x3F);
}

int64_t framesToHundredths(int64_t frames, int rate)
{
    if (rate == 25)
        return frames * 4;
    return (frames * 1001 * 2 + 300) / 600; // frames x 1001/30000 s, rounded to 1/100 s
}

std::string formatHundredths(int64_t h)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%02lld", (long long)(h / 360000), (long long)(h / 6000 % 60),
                  (long long)(h / 100 % 60), (long long)(h % 100));
    return buf;
}

static std::string langText(uint16_t code, int type)
{
    const char a = char(code >> 8), b = char(code & 0xFF);
    if (type != 1 || a < 'a' || a > 'z' || b < 'a' || b > 'z')
        return "--";
    return std::string{a, b};
}

namespace {
// A private folder holding only the file to read, under the IFO name libdvdread expects, so that
// the library reads exactly that file and does not fall back on its own to another copy. The
// folder goes as soon as the library holds the file open.
struct IfoSandbox {
    fs::path dir;
    void remove()
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
        dir.clear();
    }
    ~IfoSandbox() { remove(); }
};

struct IfoHandles {
    dvd_reader_t *dvd = nullptr;
    ifo_handle_t *ifo = nullptr;
    ~IfoHandles()
    {
        if (ifo)
            ifoClose(ifo);
        if (dvd)
            DVDClose(dvd);
    }
};

// The bytes of a disc file (a plain file, or one inside an image), at most kMaxIfoBytes.
bool readBytes(const DiscFile &f, std::vector<uint8_t> &out, std::string &why)
{
    if (f.size > kMaxIfoBytes) {
        why = "too large for an IFO file";
        return false;
    }
    std::ifstream in(f.host, std::ios::binary);
    out.resize(size_t(f.size));
    if (!in || !in.seekg(std::streamoff(f.offset)) ||
        !in.read(reinterpret_cast<char *>(out.data()), std::streamsize(f.size))) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// Reads one copy of the title set's information (the IFO or its backup) into `out`; false with
// `why` when the copy is damaged.
bool readCopy(const DiscFile &file, int vts, TitleSetInfo &out, std::string &why);

} // namespace

bool readTitleSet(const std::string &ifoPathIn, TitleSetInfo &out, std::string &error)
{
    const fs::path ifoPath = resolveCaseBlind(ifoPathIn);
    std::error_code ec;
    DiscFile ifoFile;
    const bool found = findDiscFile(ifoPath.string(), ifoFile);
    if (!found && !fs::exists(ifoPath, ec)) {
        error = "cannot open the IFO file " + ifoPathIn + ": no such file";
        return false;
    }
    const int vts = titleSetOfFile(ifoPath.filename().string());
    if (vts <= 0 || toUpperAscii(ifoPath.extension().string()) != ".IFO") {
        error = "not a title-set IFO file (expected a name like VTS_01_0.IFO): " + ifoPathIn;
        return false;
    }
    out = TitleSetInfo{};
    std::string why = found ? "" : notRegularFile(ifoPath);
    if (found && readCopy(ifoFile, vts, out, why)) {
        out.readFrom = ifoPath.string();
        return true;
    }
    // The backup holds the same tables; a disc whose IFO cannot be read is played from it.
    fs::path bup = ifoPath;
    bup.replace_extension(ifoPath.extension() == ".ifo" ? ".bup" : ".BUP");
    bup = resolveCaseBlind(bup);
    DiscFile bupFile;
    std::string bupWhy;
    if (findDiscFile(bup.string(), bupFile) && readCopy(bupFile, vts, out, bupWhy)) {
        out.readFrom = bup.string();
        out.damage = "the IFO file " + ifoPathIn + " is damaged (" + why + "); its backup " + bup.filename().string() +
                     " was read instead";
        return true;
    }
    out = TitleSetInfo{};
    error = "the IFO file " + ifoPathIn + " is damaged (" + why + ")" +
            (bupWhy.empty() ? " and it has no backup " + bup.filename().string()
                            : " and its backup " + bup.filename().string() + " is damaged too (" + bupWhy + ")");
    return false;
}

namespace {

// Opens the checked bytes of a title set's information with libdvdread, through a private folder
// that goes as soon as the library holds the file.
bool openCopy(const std::vector<uint8_t> &bytes, int vts, IfoHandles &h, std::string &why)
{
    IfoSandbox box;
    std::string error;
    box.dir = makePrivateTempFolder("vstrip-ifo-", error);
    if (box.dir.empty()) {
        why = error;
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", vts);
    // A copy of the checked bytes, not a link: the library parses exactly what was checked, and an
    // IFO inside a disc image is read the same way.
    std::error_code ec;
    fs::create_directory(box.dir / "VIDEO_TS", ec);
    if (!ec) {
        std::ofstream copy(box.dir / "VIDEO_TS" / name, std::ios::binary);
        if (!copy.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size())) || !copy.flush())
            ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        why = "cannot prepare the file for reading: " + ec.message();
        return false;
    }

    h.dvd = openDvd(box.dir.string(), error);
    if (!h.dvd) {
        why = error;
        return false;
    }
    h.ifo = ifoOpenVTSI(h.dvd, vts);
    box.remove();
    if (!h.ifo || !h.ifo->vtsi_mat || !ifoRead_PGCIT(h.ifo) || !h.ifo->vts_pgcit) {
        why = "libdvdread cannot read its tables";
        return false;
    }
    return true;
}

// The title set's picture: standard, rate, aspect and size.
void readPicture(const vtsi_mat_t *mat, TitleSetInfo &out)
{
    out.pal = mat->vts_video_attr.video_format == 1;
    out.frameRate = out.pal ? 25 : 30;
    out.aspect = mat->vts_video_attr.display_aspect_ratio == 3 ? "16:9" : "4:3";
    out.height = out.pal ? 576 : 480;
    static const int widths[4] = {720, 704, 352, 352};
    out.width = widths[mat->vts_video_attr.picture_size & 3];
    if ((mat->vts_video_attr.picture_size & 3) == 3)
        out.height /= 2;
}

// Cells in playback order; of an angle block only the first angle is played. The frame
// position of every IFO cell is kept to place the programs.
void readCells(const pgc_t *pgc, int frameRate, ChainInfo &c)
{
    std::vector<int64_t> cellStart(pgc->nr_of_cells + 1, 0);
    int64_t pos = 0;
    for (int k = 0; k < pgc->nr_of_cells && pgc->cell_playback; ++k) {
        const cell_playback_t &cp = pgc->cell_playback[k];
        cellStart[k] = pos;
        const bool otherAngle = cp.block_type == BLOCK_TYPE_ANGLE_BLOCK && cp.block_mode != BLOCK_MODE_FIRST_CELL;
        if (otherAngle) {
            // same time span as the block's first cell
            int f = k;
            while (f > 0 && pgc->cell_playback[f].block_mode != BLOCK_MODE_FIRST_CELL)
                --f;
            cellStart[k] = cellStart[f];
            continue;
        }
        CellInfo cell;
        cell.firstSector = cp.first_sector;
        cell.lastSector = cp.last_sector;
        cell.interleaved = cp.interleaved;
        cell.frames = timeFrames(cp.playback_time, frameRate);
        pos += cell.frames;
        c.cells.push_back(cell);
    }
    for (int p = 0; p < pgc->nr_of_programs && pgc->program_map; ++p) {
        int entry = pgc->program_map[p] - 1;
        if (entry < 0 || entry >= pgc->nr_of_cells)
            continue;
        c.programStarts.push_back(cellStart[entry]);
    }
}

// Audio stream `index` of the title set, the `n`th of its kind in the chain.
AudioStreamInfo audioStream(const audio_attr_t &attr, int index, int n)
{
    AudioStreamInfo s;
    s.index = index;
    s.channels = attr.channels + 1;
    s.sampleKHz = attr.sample_frequency == 1 ? 96 : 48;
    s.language = langText(attr.lang_code, attr.lang_type);
    switch (attr.audio_format) {
    case 0:
        s.format = "AC3";
        s.streamId = 0x80 + n;
        s.privateStream = true;
        break;
    case 2:
    case 3:
        s.format = "MPEG";
        s.streamId = 0xC0 + n;
        break;
    case 4:
        s.format = "LPCM";
        s.streamId = 0xA0 + n;
        s.privateStream = true;
        break;
    case 6:
        s.format = "DTS";
        s.streamId = 0x88 + n;
        s.privateStream = true;
        break;
    case 7:
        s.format = "SDDS";
        s.streamId = 0x90 + n;
        s.privateStream = true;
        break;
    default:
        s.format = "unknown";
        s.streamId = 0x80 + n;
        s.privateStream = true;
        break;
    }
    return s;
}

// The audio and subpicture streams the chain has.
void readStreams(const pgc_t *pgc, const vtsi_mat_t *mat, ChainInfo &c)
{
    const int nAudio = mat->nr_of_vts_audio_streams > 8 ? 8 : mat->nr_of_vts_audio_streams;
    for (int a = 0; a < nAudio; ++a) {
        const uint16_t ctl = pgc->audio_control[a];
        if (!(ctl & 0x8000))
            continue;
        c.audio.push_back(audioStream(mat->vts_audio_attr[a], a, (ctl >> 8) & 7));
    }
    // Each subpicture stream has a stream number per way of showing it: bits 28-24 for a 4:3
    // picture, 20-16 for a 16:9 one (the wide picture the encoder receives), then letterbox and
    // pan-scan.
    const bool wide = mat->vts_video_attr.display_aspect_ratio == 3;
    const int nSub = mat->nr_of_vts_subp_streams > 32 ? 32 : mat->nr_of_vts_subp_streams;
    for (int s = 0; s < nSub; ++s) {
        const uint32_t ctl = pgc->subp_control[s];
        if (!(ctl & 0x80000000u))
            continue;
        c.subpictures.push_back(int((ctl >> (wide ? 16 : 24)) & 0x1F));
        c.subpictureLanguages.push_back(langText(mat->vts_subp_attr[s].lang_code, mat->vts_subp_attr[s].type));
    }
    c.palette.clear();
    for (int i = 0; i < 16; ++i) // read one by one: the table's members are packed
        c.palette.push_back(pgc->palette[i]);
}

bool readCopy(const DiscFile &file, int vts, TitleSetInfo &out, std::string &why)
{
    std::vector<uint8_t> bytes;
    if (!readBytes(file, bytes, why) || !checkTitleSetIfo(bytes, why))
        return false;
    IfoHandles h;
    if (!openCopy(bytes, vts, h, why))
        return false;
    const vtsi_mat_t *mat = h.ifo->vtsi_mat;
    out = TitleSetInfo{};
    out.titleSet = vts;
    readPicture(mat, out);

    const pgcit_t *pgcit = h.ifo->vts_pgcit;
    if (!pgcit->pgci_srp || pgcit->nr_of_pgci_srp == 0) {
        why = "no program chains";
        return false;
    }
    for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t *pgc = pgcit->pgci_srp[i].pgc;
        ChainInfo c;
        c.number = i + 1;
        if (pgc) {
            c.frames = timeFrames(pgc->playback_time, out.frameRate);
            c.hundredths = framesToHundredths(c.frames, out.frameRate);
            c.cellCount = pgc->nr_of_cells;
            c.programCount = pgc->nr_of_programs;
            readCells(pgc, out.frameRate, c);
            readStreams(pgc, mat, c);
        }
        out.chains.push_back(c);
    }
    return true;
}

} // namespace

} // namespace tw
