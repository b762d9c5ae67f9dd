#include "run/job_writers.h"

#include "base/numbers.h"
#include "base/text.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "scan/drive_detect.h"

namespace tw {

EncoderBatchResult WriteEncoderBatch(Platform &platform, const ConversionJob &job, const std::string &videoFormat,
                                     const std::string &videoSource, const std::string &audioSource,
                                     const std::string &outputBase, const std::string &aspectRatio,
                                     const std::string &motionSearchSpeed)
{
    EncoderBatchInput in;
    in.encodingType = job.encodingText;
    in.chainSeconds = job.chain.seconds;
    in.fileSplit = job.split;
    in.cdAmount = job.cdAmount;
    in.videoBitrate = job.videoBitrate;
    in.audioBitrate = job.audioBitrate;
    in.videoFormat = videoFormat;
    in.videoSource = videoSource;
    in.audioSource = audioSource;
    in.outputBase = outputBase;
    in.aspectRatio = aspectRatio;
    in.motionSearchSpeed = motionSearchSpeed;
    return writeEncoderBatchFile(in, encoderBatchPath(platform.scratchFolder()));
}

EncoderBatchResult WriteDvdEncoderBatch(Platform &platform, const std::string &videoKbits,
                                        const std::string &videoFormat, const std::string &videoSource,
                                        const std::string &audioSource, const std::string &outputFile,
                                        const std::string &aspectRatio, const std::string &motionSearchSpeed)
{
    EncoderBatchResult result;
    result.path = encoderBatchPath(platform.scratchFolder());
    if (videoFormat != "PAL" && videoFormat != "NTSC") {
        result.error = "The video format \"" + videoFormat + "\" is neither PAL nor NTSC; no batch list was written.";
        return result;
    }
    const auto kbits = wholeNumber(videoKbits);
    if (!kbits || *kbits <= 0) {
        result.error = "The video bitrate \"" + trimBlanks(videoKbits) +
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

CellTimesResult ReadCellTimes(Platform &platform, Desktop &desktop, const ConversionJob &job)
{
    CellTimesInput in;
    in.appFolder = platform.appFolder();
    in.inputIsDisc = job.inputIsDisc;
    in.driveRoot = FindDvdDrive(platform);
    in.chainEntry = job.chain.entry;
    in.titleSet = job.chain.titleSet;
    in.chainNumber = job.chain.number;
    in.outputFolder = job.folderText;
    CellTimesResult result = readCellTimes(platform, in);
    if (in.inputIsDisc && in.driveRoot == "-")
        desktop.messageBox(result.error);
    return result;
}

VcdXmlResult WriteVcdImagerXml(Platform &platform, Desktop &desktop, const ConversionJob &job,
                               const std::string &firstMpegPath, const std::string &cellTimesPath, int volumeCount)
{
    VcdXmlFiles files;
    files.videoFormat = job.formatText;
    files.encodingType = job.encodingText;
    files.chainSeconds = job.chain.seconds;
    files.firstMpegPath = firstMpegPath;
    files.cellTimesPath = cellTimesPath;
    files.volumeCount = volumeCount;
    VcdXmlResult result = writeVcdImagerXml(platform, files);
    if (result.error == kNoFrameRateMessage)
        desktop.messageBox(kNoFrameRateMessage);
    return result;
}

} // namespace tw
