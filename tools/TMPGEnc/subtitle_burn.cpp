// SPDX-License-Identifier: GPL-3.0-or-later
#include "subtitle_burn.h"

#include "common/ps_packs.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tmpgenc {

namespace {

// Deleter for File, so the stream is closed on every return path of readUnit and whenever the
// pointer is reset to the next file.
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
    // A size of 0 in want means the unit's size is not yet known; it is read from the unit's first
    // bytes once some payload has been collected.
    bytes.clear();
    size_t want = 0;
    int file = u.file;
    // The caller checks that u.file indexes project.files before calling; here the file is simply
    // opened and positioned at the unit's first pack.
    File f(std::fopen(p.files[size_t(file)].c_str(), "rb"));
    if (!f || std::fseek(f.get(), long(u.offset), SEEK_SET) != 0)
        return false;
    uint8_t pack[tw::kPackSize];
    // Each read takes one pack. A short read means the file has ended, so the next project file is
    // opened from its start. A partial pack of at least 4 bytes is still parsed from the buffer; a
    // shorter one is skipped. Partial packs also count towards kMaxPacks.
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
        // Only private stream 1 packets of this unit's substream are taken. Their first payload
        // byte is skipped, and so are packets that arrive once the known size is reached.
        tw::forEachPesPacket(pack, got, [&](const tw::PesPacket &pes) {
            if (pes.streamId != 0xBD || pes.substreamId != u.id || pes.payloadSize < 1 ||
                (want && bytes.size() >= want))
                return;
            // A unit has to begin with a packet that carries a time stamp. Earlier packets of the
            // same substream without one are the tail of the previous unit and are passed over.
            if (bytes.empty() && !pes.hasPts)
                return; // the end of the unit before
            bytes.insert(bytes.end(), pes.payload + 1, pes.payload + pes.payloadSize);
            // If unitSize cannot give a size from the bytes so far and returns 0, it is tried
            // again after the next packet.
            if (!want)
                want = tw::spu::unitSize(bytes.data(), bytes.size());
        });
        // The last packet can run past the unit, so the bytes are cut to the size the unit gives.
        if (want && bytes.size() >= want) {
            bytes.resize(want);
            return true;
        }
    }
    // Reached when kMaxPacks packs have been read without completing the unit.
    return false;
}

} // namespace

SubtitleBurner::~SubtitleBurner()
{
    // The pool goes once the last picture taken from it is freed.
    av_buffer_pool_uninit(&pool_);
}

// Units are read and checked once, up front. A project with no units succeeds with nothing to
// burn. Units that cannot be read, parsed or decoded are counted and dropped rather than failing.
// Their times are stored as half-fields (twice the field numbers).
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
    // The field table is needed only when coded pictures are served, to map a picture index to its
    // field.
    if (serve_ == tw::d2v::Serve::Coded)
        pictureFields_ = project.pictureFields();
    int lost = 0;
    for (const auto &u : s.units) {
        Unit unit;
        unit.start = 2 * u.startField;
        unit.end = 2 * u.endField;
        // The pixels are decoded here only to prove the unit decodes, then discarded. overlay()
        // decodes them again when the unit is first shown.
        std::vector<uint8_t> pixels;
        if (u.file < 0 || size_t(u.file) >= project.files.size() || !readUnit(project, u, unit.bytes) ||
            !tw::spu::readControl(unit.bytes.data(), unit.bytes.size(), unit.control) ||
            !tw::spu::decodePixels(unit.bytes.data(), unit.bytes.size(), unit.control, pixels)) {
            ++lost;
            continue;
        }
        units_.push_back(std::move(unit));
    }
    // Sorted by start so that unitAt can binary-search. The stable sort keeps units with equal
    // starts in project order.
    std::stable_sort(units_.begin(), units_.end(), [](const Unit &a, const Unit &b) { return a.start < b.start; });
    if (lost)
        std::fprintf(stderr, "TMPGEnc: %d subtitle unit(s) could not be read from the VOB files and are left out\n",
                     lost);
    return true;
}

// Maps a served picture index to the half-field scale of Unit::start and Unit::end. Display counts
// 4 per frame (served 10 gives 40), and Film counts 5 (served 10 gives 50, i.e. field 25). Coded
// doubles the picture's field from the table, with the index clamped to the table's range.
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

// upper_bound finds the first unit starting after t. The loop then steps back over at most four
// earlier units and returns the first whose [start, end) holds t. For example, with units [0,100)
// and [100,200), t = 150 finds the second, and t = 250 finds neither and returns nullptr.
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

std::shared_ptr<const SubpictureOverlay> SubtitleBurner::overlay(const Unit &u) const
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cached overlays are keyed by the unit's address, which stays fixed because units_ is not
        // changed after open. A hit is not moved to the front, so eviction follows insertion
        // order.
        for (const auto &[unit, made] : cache_)
            if (unit == &u)
                return made;
    }
    std::vector<uint8_t> pixels;
    // Decoding and building happen outside the lock, so workers can build overlays for different
    // units at once.
    if (!tw::spu::decodePixels(u.bytes.data(), u.bytes.size(), u.control, pixels))
        return nullptr;
    auto made = std::make_shared<const SubpictureOverlay>(u.control, pixels, palette_);
    std::lock_guard<std::mutex> lock(mutex_);
    cache_.emplace_front(&u, made);
    if (cache_.size() > 4) // workers are at most a few frames apart
        cache_.pop_back();
    return made;
}

// Returns true once the frame's data can be written in place. A shared frame is copied into a
// YUV420P buffer, 32-byte aligned, taken from a pool that is rebuilt whenever the picture size
// changes. On failure the frame is left as it was.
bool SubtitleBurner::writable(AVFrame *frame) const
{
    if (av_frame_is_writable(frame))
        return true;
    // A copy in a buffer used again and again: no fresh memory for each picture.
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, frame->width, frame->height, 32);
    if (size <= 0)
        return false;
    AVBufferRef *buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!pool_ || poolSize_ != size) { // a picture of another size: a pool for its size
            av_buffer_pool_uninit(&pool_);
            pool_ = av_buffer_pool_init(size_t(size), nullptr);
            poolSize_ = size;
        }
        buffer = pool_ ? av_buffer_pool_get(pool_) : nullptr;
    }
    AVFrame *copy = av_frame_alloc();
    if (!buffer || !copy) {
        av_buffer_unref(&buffer);
        av_frame_free(&copy);
        return false;
    }
    // The copy takes ownership of the pooled buffer through buf[0]. Freeing the copy on any later
    // failure therefore returns the buffer to the pool.
    copy->buf[0] = buffer;
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    if (av_image_fill_arrays(copy->data, copy->linesize, buffer->data, AV_PIX_FMT_YUV420P, frame->width, frame->height,
                             32) < 0 ||
        av_frame_copy(copy, frame) < 0 || av_frame_copy_props(copy, frame) < 0) {
        av_frame_free(&copy);
        return false;
    }
    // The frame drops its shared references and takes the copy's. The emptied copy shell is then
    // freed.
    av_frame_unref(frame);
    av_frame_move_ref(frame, copy);
    av_frame_free(&copy);
    return true;
}

// Returns true with the frame untouched when no unit covers the picture, the format is not
// YUV420P, or the overlay cannot be built. It returns false only when no writable copy can be
// made.
bool SubtitleBurner::burn(AVFrame *frame, int64_t served, std::string &error) const
{
    const Unit *u = unitAt(halfFieldOf(served));
    if (!u || frame->format != AV_PIX_FMT_YUV420P)
        return true;
    const std::shared_ptr<const SubpictureOverlay> o = overlay(*u);
    if (!o)
        return true;
    if (!writable(frame)) {
        error = "out of memory";
        return false;
    }
    o->apply(frame->data, frame->linesize, frame->width, frame->height, frame->interlaced_frame != 0);
    return true;
}

// Sets the plane's place and size and zeroes the alpha and weighted sums of each channel. The
// solid values and runs come later from findRuns.
void OverlayPlane::resize(int x, int y, int w, int h, int channelCount, int fullOpacity)
{
    x0 = x;
    y0 = y;
    width = w;
    height = h;
    channels = channelCount;
    full = fullOpacity;
    const size_t n = size_t(w) * size_t(h);
    alpha.assign(n, 0);
    for (int c = 0; c < channels; ++c)
        weighted[c].assign(n, 0);
}

// The solid values are the weighted sums divided by full, rounded. With full 15, alpha 15 and Y
// 200, the weighted sum is 3000 and the solid value is (3000 + 7) / 15 = 200. The runs of row r
// are runs[rowRuns[r]] up to runs[rowRuns[r + 1]].
void OverlayPlane::findRuns()
{
    for (int c = 0; c < channels; ++c) {
        solid[c].resize(alpha.size());
        for (size_t i = 0; i < alpha.size(); ++i)
            solid[c][i] = uint8_t((weighted[c][i] + full / 2) / full);
    }
    runs.clear();
    rowRuns.assign(1, 0);
    for (int r = 0; r < height; ++r) {
        const uint8_t *a = alpha.data() + size_t(r) * size_t(width);
        for (int x = 0; x < width;) {
            if (!a[x]) {
                ++x;
                continue;
            }
            // a run of opaque samples, or of partly clear ones
            const bool solid = a[x] == full;
            int end = x;
            // A run ends at a clear sample or where the samples switch between fully opaque and
            // partly clear.
            while (end < width && a[end] && (a[end] == full) == solid)
                ++end;
            runs.push_back({x, end - x, solid});
            x = end;
        }
        rowRuns.push_back(uint32_t(runs.size()));
    }
}

namespace {

// The runs of `p` blended into its planes; `Full` is p.full, known here so that the division is a
// multiplication.
template <int Full>
void blendRuns(const OverlayPlane &p, uint8_t *const planes[2], const int linesize[2], int planeWidth, int planeHeight)
{
    // Rows and columns are clipped to the picture. When the overlay lies partly above or left of
    // it (y0 or x0 below 0), drawing starts at -y0 or -x0.
    for (int r = std::max(0, -p.y0); r < p.height && p.y0 + r < planeHeight; ++r) {
        const size_t row = size_t(r) * size_t(p.width);
        const uint8_t *a = p.alpha.data() + row;
        for (uint32_t k = p.rowRuns[size_t(r)]; k < p.rowRuns[size_t(r) + 1]; ++k) {
            const int from = std::max(p.runs[k].x, -p.x0);
            const int to = std::min(p.runs[k].x + p.runs[k].length, planeWidth - p.x0);
            for (int c = 0; c < p.channels; ++c) {
                uint8_t *out = planes[c] + size_t(p.y0 + r) * size_t(linesize[c]) + p.x0;
                // Partly clear samples are blended as (weighted + out * (Full - alpha) + Full / 2)
                // / Full. With Full 15, alpha 5, value 200 and out 80, this gives (1000 + 800 + 7)
                // / 15 = 120.
                if (p.runs[k].solid) { // the overlay's own values
                    if (to > from)
                        std::memcpy(out + from, p.solid[c].data() + row + from, size_t(to - from));
                    continue;
                }
                const uint16_t *w = p.weighted[c].data() + row;
                for (int x = from; x < to; ++x)
                    out[x] = uint8_t((unsigned(w[x]) + unsigned(out[x]) * unsigned(Full - a[x]) + Full / 2) / Full);
            }
        }
    }
}

} // namespace

// Chroma planes are made with full 60 and luma with 15; any value other than 60 takes the 15 path.
void OverlayPlane::apply(uint8_t *const planes[2], const int linesize[2], int planeWidth, int planeHeight) const
{
    if (full == 60)
        blendRuns<60>(*this, planes, linesize, planeWidth, planeHeight);
    else
        blendRuns<15>(*this, planes, linesize, planeWidth, planeHeight);
}

// When the size is zero, the pixels are too few or the palette is not 16 entries, the planes stay
// empty, with height 0, so apply draws nothing.
SubpictureOverlay::SubpictureOverlay(const tw::spu::Control &c, const std::vector<uint8_t> &pixels,
                                     const std::vector<uint32_t> &palette)
{
    const int w = c.width(), h = c.height();
    const size_t n = size_t(w) * size_t(h);
    if (!n || pixels.size() < n || palette.size() != 16)
        return;
    uint8_t ys[4], crs[4], cbs[4], as[4];
    for (int v = 0; v < 4; ++v) {
        // Each palette entry holds Y in bits 16 to 23, Cr in 8 to 15 and Cb in 0 to 7. Colour and
        // alpha indices are masked to 4 bits.
        const uint32_t e = palette[c.colour[v] & 15];
        ys[v] = uint8_t(e >> 16);
        crs[v] = uint8_t(e >> 8);
        cbs[v] = uint8_t(e);
        as[v] = c.alpha[v] & 15;
    }
    // Luma sums are alpha times Y, at most 15 * 255 = 3825, which fits the 16-bit sums.
    luma_.resize(c.x1, c.y1, w, h, 1, 15);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t v = pixels[i] & 3;
        luma_.alpha[i] = as[v];
        luma_.weighted[0][i] = uint16_t(as[v] * ys[v]);
    }
    luma_.findRuns();
    for (const bool interlaced : {false, true}) {
        OverlayPlane &ch = chroma_[interlaced ? 1 : 0];
        // The picture lines chroma line `cy` covers: two of the picture, or two of its own field.
        auto line = [&](int cy, int k) { return interlaced ? (cy >> 1) * 4 + (cy & 1) + 2 * k : 2 * cy + k; };
        const int x1 = c.x1 + w - 1, y1 = c.y1 + h - 1;
        const int cy0 = interlaced ? (c.y1 >> 2) * 2 : c.y1 >> 1;
        const int cy1 = interlaced ? (y1 >> 2) * 2 + 1 : y1 >> 1;
        ch.resize(c.x1 >> 1, cy0, (x1 >> 1) - (c.x1 >> 1) + 1, cy1 - cy0 + 1, 2, 60);
        for (int cy = 0; cy < ch.height; ++cy)
            for (int k = 0; k < 2; ++k) {
                const int py = line(cy0 + cy, k) - c.y1;
                if (py < 0 || py >= h)
                    continue;
                for (int px = 0; px < w; ++px) {
                    const size_t i = size_t(py) * size_t(w) + size_t(px);
                    const size_t o = size_t(cy) * size_t(ch.width) + size_t(((c.x1 + px) >> 1) - ch.x0);
                    const uint8_t v = pixels[i] & 3;
                    // Each chroma sample gathers up to four subpicture pixels (2 columns by 2
                    // lines), so alpha reaches at most 60 and the sums at most 60 * 255 = 15300.
                    // Edge samples with fewer pixels stay below 60 and are blended.
                    ch.alpha[o] = uint8_t(ch.alpha[o] + as[v]);
                    ch.weighted[0][o] = uint16_t(ch.weighted[0][o] + as[v] * cbs[v]);
                    ch.weighted[1][o] = uint16_t(ch.weighted[1][o] + as[v] * crs[v]);
                }
            }
        ch.findRuns();
    }
}

void SubpictureOverlay::apply(uint8_t *const planes[3], const int linesize[3], int width, int height,
                              bool interlaced) const
{
    luma_.apply(planes, linesize, width, height);
    // The chroma planes of a 4:2:0 picture are half the size, rounded up.
    chroma_[interlaced ? 1 : 0].apply(planes + 1, linesize + 1, (width + 1) / 2, (height + 1) / 2);
}

// Builds a one-off overlay, bypassing the burner's cache.
void blendSubpicture(const tw::spu::Control &c, const std::vector<uint8_t> &pixels,
                     const std::vector<uint32_t> &palette, uint8_t *const planes[3], const int linesize[3], int width,
                     int height, bool interlaced)
{
    SubpictureOverlay(c, pixels, palette).apply(planes, linesize, width, height, interlaced);
}

} // namespace tmpgenc
