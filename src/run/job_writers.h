// The writers of a run that take their choices from the job: the encoder's batch list (plain
// and DVD), the chapter points and the disc descriptions.
#pragma once
#include <string>

#include "encode/encoder_batch.h"
#include "encode/encoder_dvd_job.h"
#include "image/cell_times.h"
#include "image/vcd_imager_xml.h"
#include "run/conversion_job.h"

namespace tw {

class Platform;

// The batch list's input as far as the job decides it: encoding type, chain, file split, CD
// amount, the two bitrates and the video format. The sources, output and encoder settings are the
// caller's.
EncoderBatchInput JobBatchInput(const ConversionJob &job);

// Takes the encoding type, chain, file split, CD amount, the two bitrates and the video format
// of the job and writes <scratch folder>/CurrentBatch.tbe.
EncoderBatchResult WriteEncoderBatch(Platform &platform, const ConversionJob &job, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase,
                                     const std::string &aspectRatio, const std::string &motionSearchSpeed);

// Writes <scratch folder>/CurrentBatch.tbe with the DVD job (encoder_dvd_job.h) at the video
// bitrate the DVD preparation worked out (kbit/s, as text); one part. The format's text is what
// the message of a format that is neither PAL nor NTSC quotes.
EncoderBatchResult WriteDvdEncoderBatch(Platform &platform, const std::string &videoKbits, VideoFormat format,
                                        const std::string &formatText, const std::string &videoSource,
                                        const std::string &audioSource, const std::string &outputFile,
                                        const std::string &aspectRatio, const std::string &motionSearchSpeed);

// Takes the input, chain and output folder of the job, asks FindDvdDrive, and runs
// readCellTimes; with the disc as input and no disc found the result says so (noDisc), and the
// run shows its error.
CellTimesResult ReadCellTimes(Platform &platform, const ConversionJob &job);

// Writes the description of every volume beside its MPEG file: <stem><i>.xml, or <stem>.xml
// for one volume, where the stem is the first MPEG path without "1.mpg" (without ".mpg" for
// one volume). Takes the video format, chain and encoding type of the job. An unknown video
// format gives the error kNoFrameRateMessage, which the run shows as it is. Either every
// description is written or none.
VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount);

} // namespace tw
