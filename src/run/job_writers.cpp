#include "run/job_writers.h"

#include "base/numbers.h"
#include "base/text.h"
#include "platform/platform.h"
#include "scan/drive_detect.h"

namespace tw {

EncoderBatchInput JobBatchInput(const ConversionJob &job)
{
    EncoderBatchInput in;
    in.type = job.encoding;
    in.encodingText = job.encodingText;
    in.chainSeconds = job.chain.seconds;
    in.fileSplit = job.split;
    in.cdAmount = job.cdAmount;
    in.videoBitrate = job.videoBitrate;
    in.audioBitrate = job.audioBitrate;
    in.format = job.format;
    in.formatText = job.formatText;
    return in;
}

EncoderBatchResult WriteEncoderBatch(Platform &platform, const ConversionJob &job, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase,
                                     const std::string &aspectRatio, const std::string &motionSearchSpeed)
{
    EncoderBatchInput in = JobBatchInput(job);
    in.videoSource = videoSource;
    in.audioSource = audioSource;
    in.outputBase = outputBase;
    in.aspectRatio = aspectRatio;
    in.motionSearchSpeed = motionSearchSpeed;
    return writeEncoderBatchFile(in, encoderBatchPath(platform.scratchFolder()));
}

EncoderBatchResult WriteDvdEncoderBatch(Platform &platform, const std::string &videoKbits, VideoFormat format,
                                        const std::string &formatText, const std::string &videoSource,
                                        const std::string &audioSource, const std::string &outputFile,
                                        const std::string &aspectRatio, const std::string &motionSearchSpeed)
{
    EncoderBatchResult result;
    result.path = encoderBatchPath(platform.scratchFolder());
    if (format == VideoFormat::Other) {
        result.error =
            "The video format \"" + trimBlanks(formatText) + "\" is neither PAL nor NTSC; no batch list was written.";
        return result;
    }
    const auto kbits = wholeNumber(videoKbits);
    if (!kbits || *kbits <= 0) {
        result.error = "The video bitrate \"" + trimBlanks(videoKbits) +
                       "\" is not a whole number above 0; no batch list was written.";
        return result;
    }
    DvdJobValues v;
    v.ntsc = format == VideoFormat::NTSC;
    v.wide = IsWideAspectNumber(aspectRatio);
    v.videoBitrate = *kbits * 1000;
    v.motionSearchSpeed = motionSearchSpeed;
    v.videoSource = videoSource;
    v.audioSource = audioSource;
    v.aspectRatio = aspectRatio;
    v.outputFile = outputFile;
    return writeDvdEncoderBatchFile(v, result.path);
}

CellTimesResult ReadCellTimes(Platform &platform, const ConversionJob &job)
{
    CellTimesInput in;
    in.appFolder = platform.appFolder();
    in.inputIsDisc = job.inputIsDisc;
    in.driveRoot = FindDvdDrive(platform);
    in.chainEntry = job.chain.entry;
    in.titleSet = job.chain.titleSet;
    in.chainNumber = job.chain.number;
    in.outputFolder = job.folderText;
    return readCellTimes(platform, in);
}

VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount)
{
    VcdXmlFiles files;
    files.format = job.format;
    files.type = job.encoding;
    files.encodingText = job.encodingText;
    files.chainSeconds = job.chain.seconds;
    files.firstMpegPath = firstMpegPath;
    files.cellTimesPath = cellTimesPath;
    files.volumeCount = volumeCount;
    return writeVcdImagerXml(platform, files);
}

} // namespace tw
