// The writers of a run fed from the window: the values each one needs read from the controls,
// and the message a refusal shows.
#pragma once
#include <string>

#include "app/main_form.h"
#include "encode/encoder_batch.h"
#include "encode/encoder_dvd_job.h"
#include "image/cell_times.h"
#include "image/vcd_imager_xml.h"
#include "run/stage_commands.h"

namespace tw {

// Reads encodeing_type, Chain, filesplit, xvcd_cd_ammount and the two bitrate labels of the
// window (changing none of them) and writes <scratch folder>/CurrentBatch.tbe.
EncoderBatchResult WriteEncoderBatch(MainForm &form, const std::string &videoFormat, const std::string &videoSource,
                                     const std::string &audioSource, const std::string &outputBase,
                                     const std::string &aspectRatio, const std::string &motionSearchSpeed);

// Reads the video bitrate the DVD preparation showed in xvcd_video_bitrate (kbit/s) and writes
// <scratch folder>/CurrentBatch.tbe with the DVD job (encoder_dvd_job.h); one part.
EncoderBatchResult WriteDvdEncoderBatch(MainForm &form, const std::string &videoFormat, const std::string &videoSource,
                                        const std::string &audioSource, const std::string &outputFile,
                                        const std::string &aspectRatio, const std::string &motionSearchSpeed);

// Reads Text3, Chain and Text2 of the window, asks FindDvdDrive, and runs readCellTimes.
CellTimesResult ReadCellTimes(MainForm &form);

// Writes the description of every volume beside its MPEG file: <stem><i>.xml, or <stem>.xml
// for one volume, where the stem is the first MPEG path without "1.mpg" (without ".mpg" for
// one volume). Reads Combo1, Chain and encodeing_type of the window. An unknown video format
// shows "Could Not Detect Frame Rate". Either every description is written or none.
VcdXmlResult WriteVcdImagerXml(MainForm &form, const std::string &firstMpegPath, const std::string &cellTimesPath,
                               int volumeCount);

// Carries the plan out: the bitrate becomes the caption of xvcd_video_bitrate, or the two
// commands run.
DvdStreamPlan PrepareDvdStreams(MainForm &form, const StageValues &v, const ToolLineHandler &onLine = {});

} // namespace tw
