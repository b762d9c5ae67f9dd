// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/conversion_job.h"

#include "platform/platform.h"

namespace tw {

// Built once on first call; its order is the order the choices appear in.
const ChoiceList<OutputType> &OutputTypeChoices()
{
    static const ChoiceList<OutputType> list = {{OutputType::MpegFiles, "Make MPEG Files"},
                                                {OutputType::BinCueImage, "Make Bin/Cue Image"},
                                                {OutputType::RipOnly, "Only Rip Vob's"}};
    return list;
}

namespace {

// One table row per quality, so the list text and the encoder's motion search name cannot drift
// apart; QualityChoices and MotionSearchSpeed both read kQualities.
struct QualityRow {
    Quality quality;
    const char *text;
    const char *motionSearch;
};
const QualityRow kQualities[] = {
    {Quality::Lowest, "Lowest Quality (Very Fast)", "MPEGVideoEncoder_MotionSearchSpeed_Fast"},
    {Quality::Low, "Low Quality (fast)", "MPEGVideoEncoder_MotionSearchSpeed_FastWide"},
    {Quality::Normal, "Normal", "MPEGVideoEncoder_MotionSearchSpeed_Normal"},
    {Quality::High, "High Quality (Slow)", "MPEGVideoEncoder_MotionSearchSpeed_Slow"},
    {Quality::Highest, "Highest Quality (Very Slow)", "MPEGVideoEncoder_MotionSearchSpeed_HighCQ"},
    {Quality::MotionEstimate, "Motion estimate search (fast)", "MPEGVideoEncoder_MotionSearchSpeed_MotionEstimate"},
};

// The encoder's aspect number is kept as text because AspectRatioNumber hands it on as a string.
struct AspectRow {
    AspectRatio aspect;
    const char *text;
    const char *number;
};
const AspectRow kAspects[] = {
    {AspectRatio::Vga, "1:1 (VGA)", "0"},
    {AspectRatio::Wide625, "16:9 625 line (PAL)", "3"},
    {AspectRatio::Wide525, "16:9 525 line (NTSC)", "6"},
    {AspectRatio::Standard625, "4:3 625 line (PAL)", "8"},
    {AspectRatio::Standard525, "4:3 525 line (NTSC)", "12"},
    {AspectRatio::Display43, "4:3 Display", "13"},
    {AspectRatio::Display169, "16:9 Display", "14"},
    {AspectRatio::Display211, "2.11:1 Display", "15"},
};

} // namespace

const ChoiceList<Quality> &QualityChoices()
{
    // The lambda runs once to fill the static list from kQualities, keeping the table's row order.
    static const ChoiceList<Quality> list = [] {
        ChoiceList<Quality> l;
        for (const auto &row : kQualities)
            l.emplace_back(row.quality, row.text);
        return l;
    }();
    return list;
}

// Linear search of the table; a Quality with no row, such as one cast from an out-of-range
// integer, gives an empty string.
std::string MotionSearchSpeed(Quality quality)
{
    for (const auto &row : kQualities)
        if (quality == row.quality)
            return row.motionSearch;
    return {};
}

const ChoiceList<AspectRatio> &AspectRatioChoices()
{
    static const ChoiceList<AspectRatio> list = [] {
        ChoiceList<AspectRatio> l;
        for (const auto &row : kAspects)
            l.emplace_back(row.aspect, row.text);
        return l;
    }();
    return list;
}

// AspectRatio::Display169 finds its row and gives "14"; a value with no row gives an empty string.
std::string AspectRatioNumber(AspectRatio aspect)
{
    for (const auto &row : kAspects)
        if (aspect == row.aspect)
            return row.number;
    return {};
}

// Looks up the list choice whose text equals what AspectBoxText makes for the picture, so only
// aspects spelled exactly as in kAspects are found.
std::optional<AspectRatio> ScannedAspect(VideoFormat format, DisplayAspect aspect)
{
    return ChoiceOf(AspectRatioChoices(), AspectBoxText(format, aspect));
}

ChainChoice ChainChoiceOf(const ScannedChain &chain)
{
    // Copies the four fields a job keeps; nothing else of the scanned chain is carried.
    return {chain.titleSet, chain.number, chain.length, chain.programs};
}

std::string NotAChoiceMessage(const std::string &control, const std::string &text, const std::string &choices)
{
    // With control "Quality" and text "Best" this gives: ERROR:\rQuality "Best" is not one of its
    // choices: followed by the choices and a full stop.
    return "ERROR:\r" + control + " \"" + text + "\" is not one of its choices: " + choices + ".";
}

std::string FolderGoneMessage(const std::string &folder)
{
    return "ERROR:\rThe output folder \"" + folder + "\" does not exist.\rChoose another one with the \"..\" button.";
}

std::optional<std::string> JobFolder(Platform &platform, const std::string &folder)
{
    std::string w = platform.shortPath(folder);
    if (w.empty())
        return std::nullopt;
    // Only one trailing '/' goes: "/out/" becomes "/out", and "/" becomes "", the job's form for
    // the root folder.
    if (w.back() == '/')
        w.pop_back();
    return w;
}

} // namespace tw
