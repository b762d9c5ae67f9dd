#include "run/conversion_job.h"

#include <utility>

#include "base/text.h"
#include "platform/platform.h"
#include "run/file_name.h"
#include "run/run_messages.h"
#include "scan/chosen_discs.h"
#include "scan/entries.h"

namespace tw {

OutputType ParseOutputType(const std::string &text)
{
    if (text == "Make MPEG Files")
        return OutputType::MpegFiles;
    if (text == "Make Bin/Cue Image")
        return OutputType::BinCueImage;
    if (text == "Only Rip Vob's")
        return OutputType::RipOnly;
    return OutputType::Other;
}

namespace {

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

} // namespace

Quality ParseQuality(const std::string &text)
{
    const std::string t = trimBlanks(text);
    for (const auto &row : kQualities)
        if (t == row.text)
            return row.quality;
    return Quality::Other;
}

std::string MotionSearchSpeed(Quality quality)
{
    for (const auto &row : kQualities)
        if (quality == row.quality)
            return row.motionSearch;
    return {};
}

std::string AspectRatioNumber(const std::string &text)
{
    static const std::pair<const char *, const char *> aspects[] = {
        {"1:1 (VGA)", "0"},          {"16:9 625 line (PAL)", "3"},  {"16:9 525 line (NTSC)", "6"},
        {"4:3 625 line (PAL)", "8"}, {"4:3 525 line (NTSC)", "12"}, {"4:3 Display", "13"},
        {"16:9 Display", "14"},      {"2.11:1 Display", "15"},
    };
    const std::string t = trimBlanks(text);
    for (const auto &[name, number] : aspects)
        if (t == name)
            return number;
    return {};
}

ChainChoice ParseChainChoice(const std::string &entry)
{
    return {entry, ChainTitleSet(entry), ChainNumber(entry), ChainLengthSeconds(entry)};
}

AudioChoice ParseAudioChoice(const std::string &entry)
{
    return {entry, AudioStreamId(entry), AudioIsLpcm(entry), AudioIsMpeg(entry)};
}

JobBuild BuildConversionJob(Platform &platform, const JobTexts &t)
{
    JobBuild b;
    ConversionJob &j = b.job;
    j.inputText = t.input;
    j.inputIsDisc = InputIsDisc(t.input);
    if (!j.inputIsDisc)
        j.infoFile = trimBlanks(t.input);
    j.chain = ParseChainChoice(t.chain);
    j.audio = ParseAudioChoice(t.audio);
    j.format = ParseVideoFormat(t.format);
    j.formatText = t.format;
    j.aspectText = t.aspect;
    j.aspectRatio = AspectRatioNumber(t.aspect);
    j.quality = ParseQuality(t.quality);
    j.encoding = ParseEncoderType(t.encoding);
    j.encodingText = trimBlanks(t.encoding);
    j.cdType = t.cdType;
    j.cdAmount = t.cdAmount;
    j.videoBitrate = t.videoBitrate;
    j.audioBitrate = t.audioBitrate;
    j.split = t.split;
    j.output = ParseOutputType(t.output);
    j.folderText = t.folder;
    std::string w = platform.shortPath(t.folder);
    j.folderFound = !w.empty();
    if (!w.empty() && w.back() == '/')
        w.pop_back();
    j.workFolder = w;
    j.nameText = t.name;
    j.name = trimBlanks(t.name);
    j.keepTemp = !t.deleteTemp;
    j.shutDown = t.shutDown;

    if (IsNoChain(trimBlanks(t.chain)))
        b.refusal = kNoChainMessage;
    else if (IsNoAudio(trimBlanks(t.audio)))
        b.refusal = kNoAudioMessage;
    else if (!j.folderFound)
        b.refusal = "ERROR:\rThe output folder \"" + t.folder +
                    "\" does not exist.\rChoose another one with the \"..\" button.";
    else if (!IsPlainFileName(j.name))
        b.refusal = kFileNameRefused;
    return b;
}

} // namespace tw
