// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/subpicture_scan.h"

#include <algorithm>
#include <cmath>

namespace tw::d2v {

void SubpictureScanner::packet(const PesPacket &pes, int file, uint64_t packOffset, size_t gop)
{
    if (pes.streamId != 0xBD || (pes.substreamId & 0xE0) != 0x20 || pes.payloadSize < 1)
        return;
    Partial &u = partial_[pes.substreamId & 0x1F];
    if (pes.hasPts) { // a unit's first packet: whatever came before and was not whole is lost
        u.active = true;
        u.file = file;
        u.offset = packOffset;
        u.pts = pes.pts;
        u.gop = gop;
        u.bytes.clear();
    } else if (!u.active) {
        return;
    }
    u.bytes.insert(u.bytes.end(), pes.payload + 1, pes.payload + pes.payloadSize);
    if (u.bytes.size() < 2)
        return;
    const size_t size = spu::unitSize(u.bytes.data(), u.bytes.size());
    if (size < 4) {
        u.active = false;
        return;
    }
    if (u.bytes.size() < size)
        return;
    u.active = false;
    Found f;
    if (!spu::readControl(u.bytes.data(), size, f.control) || !f.control.shown)
        return;
    f.id = pes.substreamId;
    f.file = u.file;
    f.offset = u.offset;
    f.pts = u.pts;
    f.gop = u.gop;
    found_.push_back(f);
}

namespace {

// a - b for 33-bit time stamps that may have wrapped.
int64_t ptsDifference(int64_t a, int64_t b)
{
    constexpr int64_t kWrap = int64_t(1) << 33;
    int64_t d = (a - b) % kWrap;
    if (d >= kWrap / 2)
        d -= kWrap;
    if (d < -kWrap / 2)
        d += kWrap;
    return d;
}

// The GOPs' places in time: the field where each starts, and the time stamp of that field.
struct GopTimes {
    std::vector<int64_t> firstField; // per GOP, and the total at the end
    std::vector<double> startTime;   // 90 kHz; NAN when the GOP carries no time stamp
    double fieldTicks = 1800;

    GopTimes(const Project &p, const std::vector<GopAnchor> &anchors)
    {
        const VideoInfo &v = p.video;
        fieldTicks = 90000.0 * v.codedRateDen / (2.0 * std::max(1, v.codedRateNum));
        const std::vector<int64_t> fields = p.pictureFields();
        for (size_t g = 0; g < p.gops.size(); ++g) {
            const GopEntry &e = p.gops[g];
            const auto at = [&](int64_t pic) { return fields[size_t(std::clamp<int64_t>(pic, 0, v.pictures))]; };
            firstField.push_back(at(e.firstFrame));
            const GopAnchor a = g < anchors.size() ? anchors[g] : GopAnchor{};
            if (a.pts < 0 || a.tref < 0 || a.tref >= std::max(1, e.frameCount)) {
                startTime.push_back(NAN);
                continue;
            }
            const int64_t before = at(e.firstFrame + a.tref) - at(e.firstFrame);
            startTime.push_back(double(a.pts) - double(before) * fieldTicks);
        }
        firstField.push_back(fields.empty() ? 0 : fields.back());
    }

    size_t count() const { return startTime.size(); }
    bool timed(size_t g) const { return !std::isnan(startTime[g]); }
    // Ticks from GOP g's start to time stamp `pts`.
    double since(size_t g, int64_t pts) const
    {
        const int64_t base = std::llround(startTime[g]);
        return double(ptsDifference(pts, base)) + (double(base) - startTime[g]);
    }
    // Whether time stamp `pts` falls within GOP g's display.
    bool holds(size_t g, int64_t pts) const
    {
        if (!timed(g))
            return false;
        const double d = since(g, pts);
        return d >= -fieldTicks / 2 && d < double(firstField[g + 1] - firstField[g]) * fieldTicks - fieldTicks / 2;
    }
    // The field shown at time stamp `pts`, measured from GOP g.
    int64_t field(size_t g, int64_t pts) const { return firstField[g] + std::llround(since(g, pts) / fieldTicks); }
};

// The GOP that places a unit read while GOP `near` was the latest: the nearest one whose display
// holds the unit's start (time stamps jump between cells, positions in the stream do not), else
// the nearest one with a time stamp. SIZE_MAX when no GOP has one.
size_t placingGop(const GopTimes &t, size_t near, int64_t pts)
{
    constexpr size_t kReach = 64;
    near = std::min(near, t.count() - 1);
    for (size_t k = 0; k <= kReach; ++k) {
        if (near + k < t.count() && t.holds(near + k, pts))
            return near + k;
        if (k <= near && t.holds(near - k, pts))
            return near - k;
    }
    for (size_t k = 0; k < t.count(); ++k) {
        if (k <= near && t.timed(near - k))
            return near - k;
        if (near + k < t.count() && t.timed(near + k))
            return near + k;
    }
    return SIZE_MAX;
}

} // namespace

std::vector<SubtitleUnit> SubpictureScanner::place(const Project &p, const std::vector<GopAnchor> &anchors) const
{
    std::vector<SubtitleUnit> out;
    if (p.gops.empty())
        return out;
    const GopTimes times(p, anchors);
    const int64_t total = times.firstField.back();
    for (const Found &f : found_) {
        const int64_t start = f.pts + f.control.startDelay * spu::kDelayTicks;
        const size_t g = placingGop(times, f.gop, start);
        if (g == SIZE_MAX)
            break;
        SubtitleUnit u;
        u.id = f.id;
        u.file = f.file;
        u.offset = f.offset;
        u.forced = f.control.forced;
        u.startField = std::clamp<int64_t>(times.field(g, start), 0, total);
        u.endField = f.control.stopDelay >= 0
                         ? std::clamp<int64_t>(times.field(g, f.pts + f.control.stopDelay * spu::kDelayTicks),
                                               u.startField, total)
                         : total;
        out.push_back(u);
    }
    // A unit gives way to the next one of its stream.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = i + 1; j < out.size(); ++j)
            if (out[j].id == out[i].id) {
                if (out[j].startField >= out[i].startField)
                    out[i].endField = std::min(out[i].endField, out[j].startField);
                break;
            }
    return out;
}

void countUnits(const std::vector<SubtitleUnit> &units, std::vector<SubpictureStream> &streams)
{
    for (const SubtitleUnit &u : units) {
        auto it = std::find_if(streams.begin(), streams.end(), [&](const SubpictureStream &s) { return s.id == u.id; });
        if (it == streams.end()) {
            SubpictureStream s;
            s.id = u.id;
            s.language = "--";
            streams.push_back(s);
            it = streams.end() - 1;
        }
        ++it->units;
        if (u.forced)
            ++it->forced;
    }
}

} // namespace tw::d2v
