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

// The batch list's input as far as the job decides it: encoding type, chain length, file
// split, CD count, the two bitrates, the video format, the aspect and the motion search. The
// sources and the output are the caller's.
EncoderBatchInput JobBatchInput(const ConversionJob &job);

// Writes <scratch folder>/CurrentBatch.tbe for the job's encode of the two sources into
// <outputBase>.mpg or <outputBase>_<k>.mpg.
EncoderBatchResult WriteEncoderBatch(Platform &platform, const ConversionJob &job, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase);

// Writes <scratch folder>/CurrentBatch.tbe with the DVD job (encoder_dvd_job.h) of the job's
// format, aspect and quality at the video bitrate the DVD preparation worked out (kbit/s); one
// part.
EncoderBatchResult WriteDvdEncoderBatch(Platform &platform, const ConversionJob &job, long long videoKbits,
                                        const std::string &videoSource, const std::string &audioSource,
                                        const std::string &outputFile);

// Runs the chapter tool on the job's disc and chain and keeps its chapters in
// <workFolder>/CellTimes.txt.
CellTimesResult ReadCellTimes(Platform &platform, const ConversionJob &job, const std::string &workFolder);

// Writes the description of every volume beside its MPEG file: <stem><i>.xml, or <stem>.xml
// for one volume, where the stem is the first MPEG path without "1.mpg" (without ".mpg" for
// one volume). Takes the video format, chain and encoding type of the job. Either every
// description is written or none.
VcdXmlResult WriteVcdImagerXml(Platform &platform, const ConversionJob &job, const std::string &firstMpegPath,
                               const std::string &cellTimesPath, int volumeCount);

} // namespace tw
