#include "run/job_writers.h"

#include "platform/platform.h"

namespace tw {

EncoderBatchInput JobBatchInput(const ConversionJob &job)
{
    EncoderBatchInput in;
    in.type = job.encoding;
    in.chainSeconds = job.chain.seconds();
    in.split = job.split;
    in.cdCount = job.cdCount;
    in.videoKbits = job.videoKbits;
    in.audioKbits = job.audioKbits;
    in.format = job.format;
    in.aspectRatio = AspectRatioNumber(job.aspect);
    in.motionSearchSpeed = MotionSearchSpeed(job.quality);
    return in;
}

EncoderBatchResult WriteEncoderBatch(Platform &platform, const ConversionJob &job, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase)
{
    EncoderBatchInput in = JobBatchInput(job);
    in.videoSource = videoSource;
    in.audioSource = audioSource;
    in.outputBase = outputBase;
    return writeEncoderBatchFile(in, encoderBatchPath(platform.scratchFolder()));
}

EncoderBatchResult WriteDvdEncoderBatch(Platform &platform, const ConversionJob &job, long long videoKbits,
                                        const std::string &videoSource, const std::string &audioSource,
                                        const std::string &outputFile)
{
    EncoderBatchResult result;
    result.path = encoderBatchPath(platform.scratchFolder());
    if (job.format == VideoFormat::Other) {
        result.error = "The video format is neither PAL nor NTSC; no batch list was written.";
        return result;
    }
    if (videoKbits <= 0) {
        result.error =
            "The video bitrate " + std::to_string(videoKbits) + " is not above 0; no batch list was written.";
        return result;
    }
    DvdJobValues v;
    v.ntsc = job.format == VideoFormat::NTSC;
    v.aspectRatio = AspectRatioNumber(job.aspect);
    v.wide = IsWideAspectNumber(v.aspectRatio);
    v.videoBitrate = videoKbits * 1000;
    v.motionSearchSpeed = MotionSearchSpeed(job.quality);
    v.videoSource = videoSource;
    v.audioSource = audioSource;
    v.outputFile = outputFile;
    return writeDvdEncoderBatchFile(v, result.path);
}

CellTimesResult ReadCellTimes(Platform &platform, const ConversionJob &job, const std::string &workFolder)
{
    CellTimesInput in;
    in.appFolder = platform.appFolder();
    in.driveRoot = job.discRoot;
    in.titleSet = job.chain.titleSet;
    in.chainNumber = job.chain.number;
    in.workFolder = workFolder;
    return readCellTimes(platform, in);
}

VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount)
{
    VcdXmlFiles files;
    files.format = job.format;
    files.type = job.encoding;
    files.chainSeconds = job.chain.seconds();
    files.firstMpegPath = firstMpegPath;
    files.cellTimesPath = cellTimesPath;
    files.volumeCount = volumeCount;
    return writeVcdImagerXml(platform, files);
}

} // namespace tw
