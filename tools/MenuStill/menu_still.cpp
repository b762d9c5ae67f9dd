// SPDX-License-Identifier: GPL-3.0-or-later
#include "menu_still.h"

#include "still_encode.h"
#include "still_segment.h"

namespace menustill {

std::vector<StillKind> stillKinds(bool svcd)
{
    // One kind serves both types at scale 2 with a 224 KiB buffer and at most 112 KiB coded; only
    // its stream id changes, 0xE1 for SVCD and 0xE2 for VCD.
    const StillKind high{2, svcd ? kNormalStillId : kHighStillId, 224, 112 * 1024};
    if (svcd)
        return {high};
    // VCD lists the normal picture first, so its stream is coded and multiplexed ahead of the high
    // one.
    return {{1, kNormalStillId, 46, 40 * 1024}, high};
}

int baseHeight(bool ntsc)
{
    return ntsc ? 240 : 288;
}

bool composeStill(const Options &opt, const std::vector<FramePtr> &frames, int scale, Picture &picture,
                  std::string &error)
{
    MenuContent content;
    content.heading = opt.heading;
    for (const auto &t : opt.titles)
        content.names.push_back(t.name);
    bool ok = true;
    // The flag keeps the first failure: once a frame fails to place, later places are left as
    // composed and its error stays in `error`; a place whose frame is missing is left as composed
    // too.
    picture = composeMenu(content, baseHeight(opt.ntsc), scale, [&](size_t i, const Rect &place, Picture &p) {
        if (ok && i < frames.size() && frames[i])
            ok = placeFrame(*frames[i], place, p, error);
    });
    return ok;
}

bool makeMenuStill(const Options &opt, std::vector<uint8_t> &segment, std::string &error,
                   const std::function<void(double)> &progress)
{
    const std::vector<StillKind> kinds = stillKinds(opt.svcd);
    // Each grabbed frame and each coded still is one step: three VCD titles make five, reported as
    // 0.2, 0.4, 0.6, then 0.8 and 1.0.
    const double steps = double(opt.titles.size() + kinds.size());
    std::vector<FramePtr> frames;
    for (const auto &t : opt.titles) {
        FramePtr f;
        if (!grabFrame(t.file, t.seconds, f, error))
            return false;
        frames.push_back(std::move(f));
        progress(double(frames.size()) / steps);
    }
    std::vector<StillStream> streams;
    for (const StillKind &k : kinds) {
        Picture picture;
        if (!composeStill(opt, frames, k.scale, picture, error))
            return false;
        StillStream s;
        s.streamId = k.streamId;
        s.bufferKb = k.bufferKb;
        if (!encodeStill(picture, {opt.svcd, opt.ntsc, k.maxBytes}, s.data, error))
            return false;
        streams.push_back(std::move(s));
        progress(double(opt.titles.size() + streams.size()) / steps);
    }
    segment = stillSegment(streams, opt.svcd);
    return true;
}

} // namespace menustill
