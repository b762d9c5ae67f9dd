#include "subtitle_burn.h"

#include "common/ps_packs.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace tmpgenc {

namespace {

struct CloseFile {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, CloseFile>;

// How far past a unit's first pack its packets may lie (a unit is at most 64 KiB; other streams'
// packs lie between).
constexpr int kMaxPacks = 4096;

// The bytes of unit `u` from the project's files: the packets of its substream from the first one
// with a time stamp in the pack at its offset, on over file ends, until the size it gives.
bool readUnit(const tw::d2v::Project &p, const tw::d2v::SubtitleUnit &u, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    size_t want = 0;
    int file = u.file;
    File f(std::fopen(p.files[size_t(file)].c_str(), "rb"));
    if (!f || std::fseek(f.get(), long(u.offset), SEEK_SET) != 0)
        return false;
    uint8_t pack[tw::kPackSize];
    for (int k = 0; k < kMaxPacks; ++k) {
        const size_t got = std::fread(pack, 1, sizeof pack, f.get());
        if (got < sizeof pack) {
            if (++file >= int(p.files.size()))
                return false;
            f.reset(std::fopen(p.files[size_t(file)].c_str(), "rb"));
            if (!f)
                return false;
            if (got < 4)
                continue;
        }
        tw::forEachPesPacket(pack, got, [&](const tw::PesPacket &pes) {
            if (pes.streamId != 0xBD || pes.substreamId != u.id || pes.payloadSize < 1 ||
                (want && bytes.size() >= want))
                return;
            if (bytes.empty() && !pes.hasPts)
                return; // the end of the unit before
            bytes.insert(bytes.end(), pes.payload + 1, pes.payload + pes.payloadSize);
            if (!want)
                want = tw::spu::unitSize(bytes.data(), bytes.size());
        });
        if (want && bytes.size() >= want) {
            bytes.resize(want);
            return true;
        }
    }
    return false;
}

} // namespace

bool SubtitleBurner::open(const tw::d2v::Project &project, std::string &error)
{
    units_.clear();
    const tw::d2v::Subtitles &s = project.subtitles;
    if (s.units.empty())
        return true;
    if (s.palette.size() != 16) {
        error = "the project names subtitles to burn in but gives no palette";
        return false;
    }
    palette_ = s.palette;
    serve_ = project.video.serve;
    if (serve_ == tw::d2v::Serve::Coded)
        pictureFields_ = project.pictureFields();
    int lost = 0;
    for (const auto &u : s.units) {
        Unit unit;
        unit.start = 2 * u.startField;
        unit.end = 2 * u.endField;
        std::vector<uint8_t> pixels;
        if (u.file < 0 || size_t(u.file) >= project.files.size() || !readUnit(project, u, unit.bytes) ||
            !tw::spu::readControl(unit.bytes.data(), unit.bytes.size(), unit.control) ||
            !tw::spu::decodePixels(unit.bytes.data(), unit.bytes.size(), unit.control, pixels)) {
            ++lost;
            continue;
        }
        units_.push_back(std::move(unit));
    }
    std::stable_sort(units_.begin(), units_.end(), [](const Unit &a, const Unit &b) { return a.start < b.start; });
    if (lost)
        std::fprintf(stderr, "TMPGEnc: %d subtitle unit(s) could not be read from the VOB files and are left out\n",
                     lost);
    return true;
}

int64_t SubtitleBurner::halfFieldOf(int64_t served) const
{
    switch (serve_) {
    case tw::d2v::Serve::Display:
        return 4 * served; // two fields a frame
    case tw::d2v::Serve::Film:
        return 5 * served; // two and a half fields a frame
    case tw::d2v::Serve::Coded:
        break;
    }
    if (pictureFields_.empty())
        return 4 * served;
    return 2 * pictureFields_[size_t(std::clamp<int64_t>(served, 0, int64_t(pictureFields_.size()) - 1))];
}

const SubtitleBurner::Unit *SubtitleBurner::unitAt(int64_t t) const
{
    auto it = std::upper_bound(units_.begin(), units_.end(), t, [](int64_t v, const Unit &u) { return v < u.start; });
    // Units of one stream do not overlap; look back over a few in case some end early.
    for (int k = 0; k < 4 && it != units_.begin(); ++k) {
        --it;
        if (t >= it->start && t < it->end)
            return &*it;
    }
    return nullptr;
}

bool SubtitleBurner::burn(AVFrame *frame, int64_t served, std::string &error) const
{
    const Unit *u = unitAt(halfFieldOf(served));
    if (!u || frame->format != AV_PIX_FMT_YUV420P)
        return true;
    std::vector<uint8_t> pixels;
    if (!tw::spu::decodePixels(u->bytes.data(), u->bytes.size(), u->control, pixels))
        return true;
    if (av_frame_make_writable(frame) < 0) {
        error = "out of memory";
        return false;
    }
    blendSubpicture(u->control, pixels, palette_, frame->data, frame->linesize, frame->width, frame->height,
                    frame->interlaced_frame != 0);
    return true;
}

void blendSubpicture(const tw::spu::Control &c, const std::vector<uint8_t> &pixels,
                     const std::vector<uint32_t> &palette, uint8_t *const planes[3], const int linesize[3], int width,
                     int height, bool interlaced)
{
    const int w = c.width(), h = c.height();
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h) || palette.size() != 16)
        return;
    uint8_t ys[4], crs[4], cbs[4], as[4];
    for (int v = 0; v < 4; ++v) {
        const uint32_t e = palette[c.colour[v] & 15];
        ys[v] = uint8_t(e >> 16);
        crs[v] = uint8_t(e >> 8);
        cbs[v] = uint8_t(e);
        as[v] = c.alpha[v] & 15;
    }
    // The opacity of picture pixel (x, y): 0 outside the area.
    auto alphaAt = [&](int x, int y, uint8_t &value) {
        const int px = x - c.x1, py = y - c.y1;
        if (px < 0 || py < 0 || px >= w || py >= h)
            return 0;
        value = pixels[size_t(py) * size_t(w) + size_t(px)];
        return int(as[value]);
    };
    const int x0 = std::max(0, c.x1), x1 = std::min(width - 1, c.x2);
    const int y0 = std::max(0, c.y1), y1 = std::min(height - 1, c.y2);
    if (x0 > x1 || y0 > y1)
        return;
    for (int y = y0; y <= y1; ++y) {
        uint8_t *line = planes[0] + size_t(y) * size_t(linesize[0]);
        for (int x = x0; x <= x1; ++x) {
            uint8_t v = 0;
            const int a = alphaAt(x, y, v);
            if (a)
                line[x] = uint8_t((ys[v] * a + line[x] * (15 - a) + 7) / 15);
        }
    }
    // Chroma: each sample covers two columns and two lines (of its own field when interlaced).
    const int cy0 = interlaced ? (y0 / 4) * 2 : y0 / 2, cy1 = std::min((height + 1) / 2 - 1, y1 / 2 + 1);
    for (int cy = cy0; cy <= cy1; ++cy) {
        const int top = interlaced ? (cy / 2) * 4 + (cy & 1) : 2 * cy, step = interlaced ? 2 : 1;
        uint8_t *cb = planes[1] + size_t(cy) * size_t(linesize[1]);
        uint8_t *cr = planes[2] + size_t(cy) * size_t(linesize[2]);
        for (int cx = x0 / 2; cx <= x1 / 2; ++cx) {
            int sumA = 0, sumCb = 0, sumCr = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    uint8_t v = 0;
                    const int a = alphaAt(2 * cx + dx, top + dy * step, v);
                    sumA += a;
                    sumCb += a * cbs[v];
                    sumCr += a * crs[v];
                }
            if (!sumA)
                continue;
            cb[cx] = uint8_t((sumCb + cb[cx] * (60 - sumA) + 30) / 60);
            cr[cx] = uint8_t((sumCr + cr[cx] * (60 - sumA) + 30) / 60);
        }
    }
}

} // namespace tmpgenc
