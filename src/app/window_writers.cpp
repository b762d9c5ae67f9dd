#include "app/window_writers.h"
#include "scan/chosen_discs.h"

#include "base/numbers.h"
#include "base/text.h"
#include "scan/drive_detect.h"
#include "scan/entries.h"

namespace tw {

EncoderBatchResult WriteEncoderBatch(MainForm &form, const std::string &videoFormat, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase,
                                     const std::string &aspectRatio, const std::string &motionSearchSpeed)
{
    EncoderBatchInput in;
    in.encodingType = form.encodeing_type.text;
    in.chainSeconds = ChainLengthSeconds(form.Chain.text);
    in.fileSplit = form.filesplit.text;
    in.cdAmount = form.xvcd_cd_ammount.text;
    in.videoBitrate = form.xvcd_video_bitrate.text;
    in.audioBitrate = form.xvcd_audio_bitrate.text;
    in.videoFormat = videoFormat;
    in.videoSource = videoSource;
    in.audioSource = audioSource;
    in.outputBase = outputBase;
    in.aspectRatio = aspectRatio;
    in.motionSearchSpeed = motionSearchSpeed;
    return writeEncoderBatchFile(in, encoderBatchPath(form.platform.scratchFolder()));
}

EncoderBatchResult WriteDvdEncoderBatch(MainForm &form, const std::string &videoFormat, const std::string &videoSource,
                                        const std::string &audioSource, const std::string &outputFile,
                                        const std::string &aspectRatio, const std::string &motionSearchSpeed)
{
    EncoderBatchResult result;
    result.path = encoderBatchPath(form.platform.scratchFolder());
    if (videoFormat != "PAL" && videoFormat != "NTSC") {
        result.error = "The video format \"" + videoFormat + "\" is neither PAL nor NTSC; no batch list was written.";
        return result;
    }
    const auto kbits = wholeNumber(form.xvcd_video_bitrate.text);
    if (!kbits || *kbits <= 0) {
        result.error = "The video bitrate \"" + trimBlanks(form.xvcd_video_bitrate.text) +
                       "\" is not a whole number above 0; no batch list was written.";
        return result;
    }
    DvdJobValues v;
    v.ntsc = videoFormat == "NTSC";
    v.wide = IsWideAspectNumber(aspectRatio);
    v.videoBitrate = *kbits * 1000;
    v.motionSearchSpeed = motionSearchSpeed;
    v.videoSource = videoSource;
    v.audioSource = audioSource;
    v.aspectRatio = aspectRatio;
    v.outputFile = outputFile;
    return writeDvdEncoderBatchFile(v, result.path);
}

CellTimesResult ReadCellTimes(MainForm &form)
{
    CellTimesInput in;
    in.appFolder = form.platform.appFolder();
    in.inputIsDisc = InputIsDisc(form.Text3.text);
    in.driveRoot = FindDvdDrive(form.platform);
    in.chainEntry = form.Chain.text;
    in.outputFolder = form.Text2.text;
    const CellTimesResult result = readCellTimes(form.platform, in);
    if (in.inputIsDisc && in.driveRoot == "-")
        form.desktop.messageBox(result.error);
    return result;
}

VcdXmlResult WriteVcdImagerXml(MainForm &form, const std::string &firstMpegPath, const std::string &cellTimesPath,
                               int volumeCount)
{
    VcdXmlFiles files;
    files.videoFormat = form.Combo1.text;
    files.encodingType = form.encodeing_type.text;
    files.chainSeconds = ChainLengthSeconds(form.Chain.text);
    files.firstMpegPath = firstMpegPath;
    files.cellTimesPath = cellTimesPath;
    files.volumeCount = volumeCount;
    const VcdXmlResult result = writeVcdImagerXml(form.platform, files);
    if (result.error == kNoFrameRateMessage)
        form.desktop.messageBox(kNoFrameRateMessage);
    return result;
}

DvdStreamPlan PrepareDvdStreams(MainForm &form, const StageValues &v, const ToolLineHandler &onLine)
{
    DvdStreamPlan plan = PlanDvdStreams(v);
    if (plan.videoKbits)
        form.xvcd_video_bitrate.text = std::to_string(*plan.videoKbits);
    for (const auto &cmd : plan.commands)
        form.platform.runCommand(cmd, onLine);
    return plan;
}

} // namespace tw
