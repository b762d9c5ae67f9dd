// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/encoder_blocks.h"

#include "base/text.h"

namespace tw {

namespace {

// One row of the profile block: its key and its value in the four variants
// (MPEG-1 PAL, MPEG-1 NTSC, MPEG-2 PAL, MPEG-2 NTSC); nullptr = not written there.
// A row without a key is a continuation line (the value alone).
struct ProfileRow {
    // Null marks a continuation row, written as its value alone.
    const char *key;
    // The column used is chosen from the type's MPEG family and the NTSC flag. A null in the
    // chosen column drops the row.
    const char *m1Pal, *m1Ntsc, *m2Pal, *m2Ntsc;
};

// Puts the same value in all four columns.
#define ALL(k, v)                                                                                                      \
    {                                                                                                                  \
        k, v, v, v, v                                                                                                  \
    }
// Puts a in both MPEG-1 columns and b in both MPEG-2 columns, so PAL and NTSC share a value within
// a family.
#define FAM(k, a, b)                                                                                                   \
    {                                                                                                                  \
        k, a, a, b, b                                                                                                  \
    }
// Used in FAM so that a row is written in only one family.
constexpr const char *NO = nullptr;

// Rows are written in this order. EnableCommentText appears twice, with NO in opposite families,
// so MPEG-2 writes it before CommentText and MPEG-1 after. Some values are replaced by key in
// profileBlock: MotionSearchSpeed always, CBR_BitRate, ChannelMode and Audio.BitRate for X types,
// and System.StreamType for XVCD. The keyless rows continue the matrix lines opened by the "{"
// rows.
const ProfileRow kProfile[] = {
    {"JOB.MPEG.Text", "'$$VCD_PAL'", "'$$VCD_NTSC'", "'$$SVCD_PAL'", "'$$SVCD_NTSCFilm'"},
    ALL("JOB.MPEG.WizardCategoryName", "'$$HIDE'"),
    ALL("JOB.MPEG.WizardSubFormatName", "''"),
    ALL("JOB.MPEG.WizardCaption", "''"),
    ALL("JOB.MPEG.WizardDescription", "''"),
    ALL("JOB.MPEG.WizardTargetMedia", "MPEGConfig_TargetMediaType_Unknown"),
    ALL("JOB.MPEG.WizardAutoCalcVideoBitRate", "False"),
    FAM("JOB.MPEG.WizardEnableAutoChooseVideoSizeList", "False", NO),
    FAM("JOB.MPEG.WizardAutoChooseVideoSizeList", "<>", NO),
    FAM("JOB.MPEG.WizardAutoChooseList.EnableVideoSize", NO, "False"),
    FAM("JOB.MPEG.WizardAutoChooseList.VideoSize", NO, "<>"),
    FAM("JOB.MPEG.WizardAutoChooseList.EnableVideoGOP", NO, "False"),
    FAM("JOB.MPEG.WizardAutoChooseList.VideoGOP", NO, "<>"),
    ALL("JOB.MPEG.OutputStreamType", "MPEG_OutputStreamType_System_VideoAudio"),
    ALL("JOB.MPEG.OutputStreamType_ReadOnly", "True"),
    FAM("JOB.MPEG.Video.StreamType", "MPEGVideoEncoder_StreamType_MPEG1", "MPEGVideoEncoder_StreamType_MPEG2"),
    ALL("JOB.MPEG.Video.StreamType_ReadOnly", "True"),
    FAM("JOB.MPEG.Video.Width", "352", "480"),
    ALL("JOB.MPEG.Video.Width_ReadOnly", "True"),
    {"JOB.MPEG.Video.Height", "288", "240", "576", "480"},
    ALL("JOB.MPEG.Video.Height_ReadOnly", "True"),
    ALL("JOB.MPEG.Video.YUVFormat", "1"),
    ALL("JOB.MPEG.Video.YUVFormat_ReadOnly", "True"),
    ALL("JOB.MPEG.Video.DC_prec", "0"),
    ALL("JOB.MPEG.Video.DC_prec_ReadOnly", "True"),
    {"JOB.MPEG.Video.VideoEncodeMode", "MPEGVideoEncoder_VideoEncodeMode_Progressive",
     "MPEGVideoEncoder_VideoEncodeMode_Progressive", "MPEGVideoEncoder_VideoEncodeMode_Interlace",
     "MPEGVideoEncoder_VideoEncodeMode_Progressive_32Pulldown"},
    {"JOB.MPEG.Video.VideoEncodeMode_ReadOnly", "False", "False", "False", "True"},
    {"JOB.MPEG.Video.FrameRate", "3", "4", "3", "1"},
    ALL("JOB.MPEG.Video.FrameRate_ReadOnly", "True"),
    {"JOB.MPEG.Video.AspectRatio", "8", "12", "2", "2"},
    ALL("JOB.MPEG.Video.AspectRatio_ReadOnly", "True"),
    ALL("JOB.MPEG.Video.RateControlMode", "MPEGVideoEncoder_RateControlMode_CBR"),
    FAM("JOB.MPEG.Video.RateControlMode_ReadOnly", "True", "False"),
    FAM("JOB.MPEG.Video.MaxBitRate", "0", "2520000"),
    ALL("JOB.MPEG.Video.MaxBitRate_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.MinBitRate", "0"),
    ALL("JOB.MPEG.Video.MinBitRate_ReadOnly", "False"),
    FAM("JOB.MPEG.Video.MinAvgBitRate", NO, "0"),
    FAM("JOB.MPEG.Video.MinAvgBitRate_ReadOnly", NO, "False"),
    FAM("JOB.MPEG.Video.CBR_BitRate", "1150000", "2520000"),
    FAM("JOB.MPEG.Video.VBR_MultipassVBRAlgorithm", NO, "MPEGVideoEncoder_MultipassVBRAlgorithm_MultipassCQ"),
    FAM("JOB.MPEG.Video.VBR_AvgBitRate", "1150000", "2520000"),
    FAM("JOB.MPEG.Video.VBR_MaxBitRate", "1150000", "2520000"),
    ALL("JOB.MPEG.Video.VBR_MinBitRate", "0"),
    ALL("JOB.MPEG.Video.VBR_MaxPassCount", "2"),
    ALL("JOB.MPEG.Video.VBR_Quality_P", "0"),
    ALL("JOB.MPEG.Video.VBR_Quality_B", "20"),
    ALL("JOB.MPEG.Video.VBR_EnablePadding", "False"),
    FAM("JOB.MPEG.Video.MVBR_MaxBitRate", "3000000", "2520000"),
    ALL("JOB.MPEG.Video.MVBR_MinBitRate", "0"),
    ALL("JOB.MPEG.Video.MVBR_Quality_P", "0"),
    ALL("JOB.MPEG.Video.MVBR_Quality_B", "20"),
    ALL("JOB.MPEG.Video.MVBR_EnablePadding", "False"),
    ALL("JOB.MPEG.Video.AVBR_Quality", "50"),
    FAM("JOB.MPEG.Video.AVBR_MaxBitRate", "3000000", "2520000"),
    ALL("JOB.MPEG.Video.AVBR_MinBitRate", "0"),
    ALL("JOB.MPEG.Video.AVBR_EnablePadding", "False"),
    FAM("JOB.MPEG.Video.CQ_Quality", "50", "65"),
    ALL("JOB.MPEG.Video.CQ_Quality_P", "0"),
    ALL("JOB.MPEG.Video.CQ_Quality_B", "20"),
    FAM("JOB.MPEG.Video.CQ_MaxBitRate", "3000000", "2520000"),
    ALL("JOB.MPEG.Video.CQ_MinBitRate", "0"),
    ALL("JOB.MPEG.Video.CQ_EnablePadding", "False"),
    FAM("JOB.MPEG.Video.VBVBufferSize", "40960", "114688"),
    ALL("JOB.MPEG.Video.VBVBufferSize_ReadOnly", "True"),
    ALL("JOB.MPEG.Video.GOP_SeqHeaderInterval", "1"),
    ALL("JOB.MPEG.Video.GOP_SeqHeaderInterval_ReadOnly", "True"),
    ALL("JOB.MPEG.Video.GOP_I_FrameCount", "1"),
    ALL("JOB.MPEG.Video.GOP_I_FrameCount_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.GOP_P_FrameCount", "5"),
    ALL("JOB.MPEG.Video.GOP_P_FrameCount_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.GOP_B_FrameCount", "2"),
    ALL("JOB.MPEG.Video.GOP_B_FrameCount_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.GOP_BitStreamForEdit", "False"),
    ALL("JOB.MPEG.Video.GOP_BitStreamForEdit_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.GOP_MaxFrameCount", "0"),
    ALL("JOB.MPEG.Video.GOP_MaxFrameCount_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.QuantizeMatrix_Intra_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.QuantizeMatrix_NonIntra_ReadOnly", "False"),
    ALL("JOB.MPEG.Video.Profile", "4"),
    FAM("JOB.MPEG.Video.Profile_ReadOnly", "False", "True"),
    ALL("JOB.MPEG.Video.Level", "8"),
    FAM("JOB.MPEG.Video.Level_ReadOnly", "False", "True"),
    {"JOB.MPEG.Video.VideoFormat", "1", "2", "1", "1"},
    FAM("JOB.MPEG.Video.VideoFormat_ReadOnly", "False", "True"),
    FAM("JOB.MPEG.Video.DisplayWidth", NO, "0"),
    FAM("JOB.MPEG.Video.DisplayWidth_ReadOnly", NO, "True"),
    FAM("JOB.MPEG.Video.DisplayHeight", NO, "0"),
    FAM("JOB.MPEG.Video.DisplayHeight_ReadOnly", NO, "True"),
    ALL("JOB.MPEG.Video.MotionSearchSpeed", ""),
    ALL("JOB.MPEG.Video.MotionSearch_AlwaysHalfPel", "False"),
    ALL("JOB.MPEG.Video.UseFloatDCT", "False"),
    {"JOB.MPEG.Video.QuantizeMode", "True", "True", "True", "False"},
    ALL("JOB.MPEG.Video.QuantizeModeVal_Intra", "35"),
    ALL("JOB.MPEG.Video.QuantizeModeVal_NonIntra", "35"),
    ALL("JOB.MPEG.Video.YUVBasicYCbCr", "False"),
    // The default intra matrix of MPEG, then the non-intra matrix, 64 hex entries each.
    ALL("JOB.MPEG.Video.QuantizeMatrix_Intra", "{"),
    ALL(nullptr, "081013161A1B1D22101016181B1D222513161A1B1D22222616161A1B1D222528"),
    ALL(nullptr, "161A1B1D202328301A1B1D202328303A1A1B1D22262E38451B1D23262E384553}"),
    ALL("JOB.MPEG.Video.QuantizeMatrix_NonIntra", "{"),
    ALL(nullptr, "1011121314151617111213141516171812131415161718191314151617181A1B"),
    ALL(nullptr, "14151617191A1B1C151617181A1B1C1E1617181A1B1C1E1F1718191B1C1E1F21}"),
    ALL("JOB.MPEG.Audio.StreamType", "MPEGAudioEncoder_StreamType_MPEG1_Layer2"),
    ALL("JOB.MPEG.Audio.StreamType_ReadOnly", "True"),
    ALL("JOB.MPEG.Audio.SamplingFrequency", "44100"),
    ALL("JOB.MPEG.Audio.SamplingFrequency_ReadOnly", "True"),
    ALL("JOB.MPEG.Audio.ChannelMode", "0"),
    ALL("JOB.MPEG.Audio.ChannelMode_ReadOnly", "False"),
    ALL("JOB.MPEG.Audio.CantUseMono", "True"),
    ALL("JOB.MPEG.Audio.BitRate", "224000"),
    ALL("JOB.MPEG.Audio.BitRate_ReadOnly", "True"),
    FAM("JOB.MPEG.Audio.CalcCRC", "False", "True"),
    FAM("JOB.MPEG.Audio.CalcCRC_ReadOnly", "False", "True"),
    ALL("JOB.MPEG.Audio.OriginalFlag", "False"),
    ALL("JOB.MPEG.Audio.OriginalFlag_ReadOnly", "False"),
    ALL("JOB.MPEG.Audio.CopyrightFlag", "False"),
    ALL("JOB.MPEG.Audio.CopyrightFlag_ReadOnly", "False"),
    ALL("JOB.MPEG.Audio.PrivateFlag", "False"),
    ALL("JOB.MPEG.Audio.PrivateFlag_ReadOnly", "False"),
    ALL("JOB.MPEG.Audio.EmphasisType", "0"),
    ALL("JOB.MPEG.Audio.EmphasisType_ReadOnly", "False"),
    FAM("JOB.MPEG.System.StreamType", "MPEGSystemEncoder_StreamType_MPEG1_VideoCD",
        "MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD_VBR"),
    {"JOB.MPEG.System.StreamType_ReadOnly", "True", "True", "False", "True"},
    FAM("JOB.MPEG.System.EnableCommentText", NO, "False"),
    ALL("JOB.MPEG.System.CommentText", "''"),
    FAM("JOB.MPEG.System.EnableCommentText", "False", NO),
};

// One row of the source list and job blocks: leading blanks, key, value (nullptr: the key
// alone), trailing blanks in the MPEG-1 and MPEG-2 family (-1: not written in that family).
struct BlockRow {
    // The number of blanks written before the key.
    int lead;
    const char *key;
    const char *value;
    // The number of blanks written after the value in the MPEG-1 and MPEG-2 family. A value below
    // 0 leaves the row out of that family.
    int trail1, trail2;
};

// Values filled in per job.
constexpr const char *kVideoSource = "\x01";
// These markers are matched by address in sourceAndJobBlocks and are never written themselves, so
// a row must name the constant to be filled per job.
constexpr const char *kAudioSource = "\x02";
constexpr const char *kStart = "\x03";
constexpr const char *kEnd = "\x04";
constexpr const char *kAspect = "\x05";
constexpr const char *kOutput = "\x06";
// Replaced by one of two AutoType names, chosen by the NTSC flag.
constexpr const char *kAutoType = "\x07"; // differs between PAL and NTSC
// trail1 is -1 and the row is skipped without NTSC, so it is written only in MPEG-2 NTSC, with the
// value "False".
constexpr const char *kNtscOnly = "\x08"; // Video.AutoForceIPict_NewGroupMode: MPEG-2 NTSC only

// Rows in output order. Rows with a null value (item, end>, end) write the key alone. A -1 in a
// trail column limits a row to one family; for example, ImageArrange.ArrangeType is written for
// MPEG-2 only.
const BlockRow kSourceJob[] = {
    {9, "Job.SourceList", "<", 4, 4},
    {11, "item", nullptr, 4, 4},
    {13, "Video.SourceFileName", kVideoSource, 1, 2},
    {13, "Video.SourceRange.Enabled", "True", 1, 0},
    {13, "Video.SourceRange.StartTime", kStart, 3, 3},
    {13, "Video.SourceRange.EndTime", kEnd, 4, 4},
    {13, "Video.InterlaceImage", "True", 2, 2},
    {13, "Video.TopFieldFirst", "False", 3, 3},
    {13, "Video.AspectRatio", kAspect, 0, 0},
    {13, "Video.ImageArrange.ArrangeType", "MPEGVideoConfig_ImageArrangeType_FullScreen_KeepAspectRatio", -1, 2},
    {13, "Video.ImageArrange.Width", "320", 4, 4},
    {13, "Video.ImageArrange.Height", "240", 3, 3},
    {13, "Video.ImageArrange.FillColor", "0", 2, 2},
    {13, "Video.EnableNoiseReduction", "False", 4, 4},
    {13, "Video.NoiseReduction", "20", 1, 1},
    {13, "Video.NoiseReductionRange", "1", 1, 1},
    {13, "Video.NoiseReduction3D", "20", 3, 3},
    {13, "Video.NoiseReduction3DHiCQ", "False", 4, 4},
    {13, "Video.EnableEdgePower", "False", 1, 1},
    {13, "Video.EdgePowerX", "0", 2, 2},
    {13, "Video.EdgePowerY", "0", 2, 2},
    {13, "Video.EdgePowerField", "False", 2, 2},
    {13, "Video.EnableDeinterlace", "False", 3, 3},
    {13, "Video.Deinterlace", "VideoFilter_Deinterlace_None", 2, 2},
    {13, "Video.DeinterlaceEx.Enabled", "False", 3, 3},
    {13, "Video.DeinterlaceEx.FrameRate1", "4", 4, 4},
    {13, "Video.DeinterlaceEx.FrameRate2", "5", 4, 4},
    {13, "Video.DeinterlaceEx.AutoProcess", "False", 3, 3},
    {13, "Video.DeinterlaceEx.AutoType", kAutoType, -1, 3},
    {13, "Video.DeinterlaceEx.AutoDeinterlaceType", "MPEGEncodeJob_Source_Video_DeinterlaceEx_Auto_Deinterlace_Force",
     -1, 1},
    {13, "Video.DeinterlaceEx.AutoForceDeinterlaceType", "VideoFilter_Deinterlace_None", -1, 3},
    {13, "Video.DeinterlaceEx.AutoDeinterlaceThreshold", "600", 4, 4},
    {13, "Video.DeinterlaceEx.List", "{0600000000000000}", 1, 1},
    {13, "Video.DeinterlaceEx.Cache", "{}", 4, 4},
    {13, "Video.Clipping.Enabled", "False", 4, 4},
    {13, "Video.Clipping.Left", "0", 3, 3},
    {13, "Video.Clipping.Right", "0", 2, 2},
    {13, "Video.Clipping.Top", "0", 4, 4},
    {13, "Video.Clipping.Bottom", "0", 1, 1},
    {13, "Video.Clipping.LeftMask", "False", 3, 3},
    {13, "Video.Clipping.RightMask", "False", 2, 2},
    {13, "Video.Clipping.TopMask", "False", 4, 4},
    {13, "Video.Clipping.BottomMask", "False", 1, 1},
    {13, "Video.EnableGhostReduction", "False", 4, 4},
    {13, "Video.GhostReduction", "<>", 1, 1},
    {13, "Video.ColorCorrection.Enabled", "False", 1, 1},
    {13, "Video.ColorCorrection.Brightness", "0", 2, 2},
    {13, "Video.ColorCorrection.Contrast", "0", 4, 4},
    {13, "Video.ColorCorrection.Gamma", "0", 3, 3},
    {13, "Video.ColorCorrection.RedContrast", "0", 1, 1},
    {13, "Video.ColorCorrection.BlueContrast", "0", 4, 4},
    {13, "Video.ColorCorrection.EnableCustom", "False", 4, 4},
    {13, "Video.ColorCorrection.Customs", "<>", 4, 4},
    {13, "Video.EnableForceIPict", "False", 4, 4},
    {13, "Video.ForceIPict", "<>", 1, 1},
    {13, "Video.AutoForceIPict", "True", 3, 3},
    {13, "Video.AutoForceIPict_NewGroupMode", kNtscOnly, -1, 0},
    {13, "Video.Enable32Pulldown", "False", 4, 4},
    {13, "Video.NoConvertFrameRate", "False", 2, 2},
    {13, "Audio.SourceFileName", kAudioSource, 1, 2},
    {13, "Audio.SourceRange.Enabled", "True", 1, 1},
    {13, "Audio.SourceRange.StartTime", kStart, 3, 3},
    {13, "Audio.SourceRange.EndTime", kEnd, 4, 4},
    {13, "Audio.Effect.Enabled", "False", 2, 2},
    {13, "Audio.Effect.EnableVolume", "False", 1, 1},
    {13, "Audio.Effect.Volume", "1", 3, 3},
    {13, "Audio.Effect.EnableFadeIn", "False", 1, 1},
    {13, "Audio.Effect.FadeInTime", "500", 1, 1},
    {13, "Audio.Effect.EnableFadeOut", "False", 4, 4},
    {13, "Audio.Effect.FadeOutTime", "500", 4, 4},
    {11, "end>", nullptr, 4, 4},
    {9, "Job.OutputFileName", kOutput, 1, 1},
    {9, "Job.OutputFileType", "MPEGEncodeJob_OutputFileType_MPEG", 4, 4},
    {9, "Job.OutputConfig_AVI.OutputFileName", "''", 2, 2},
    {9, "Job.OutputConfig_AVI.EnableVideo", "False", 2, 2},
    {9, "Job.OutputConfig_AVI.VideoCodecHandler", "0", 4, 4},
    {9, "Job.OutputConfig_AVI.VideoKeyFrameRate", "0", 4, 4},
    {9, "Job.OutputConfig_AVI.VideoDataRate", "0", 4, 4},
    {9, "Job.OutputConfig_AVI.VideoQuality", "0", 1, 1},
    {9, "Job.OutputConfig_AVI.VideoEnableForceKeyFrame", "False", 1, 1},
    {9, "Job.OutputConfig_AVI.VideoEnableForceCopyFrame", "False", 4, 4},
    {9, "Job.OutputConfig_AVI.EnableAudio", "False", 2, 2},
    {9, "Job.OutputConfig_AVI.InterleaveFrames", "0", 1, 1},
    {9, "Job.OutputConfig_AVI.VideoCodecConfig", "{00000000}", 4, 4},
    {9, "Job.OutputConfig_AVI.AudioFormat", "{00000000}", 1, 1},
    {9, "Job.OutputConfig_Wave.OutputFileName", "''", 1, 1},
    {9, "Job.OutputConfig_Wave.Format", "{00000000}", 1, 1},
    {9, "Job.OutputConfig_Graphic.OutputType", "MPEGEncodeJob_OutputGraphicConfig_OutputType_BMP", -1, 4},
    {9, "Job.OutputConfig_Graphic.OutputFileName", "''", 2, 2},
    {9, "Job.OutputConfig_Graphic.JPEGCompressionQuality", "80", 2, 2},
    {9, "Encoded", "False", 3, 3},
    {9, "InformationText", "''", 2, 2},
    {9, "end", nullptr, 2, 2},
};

// SVCD and XSVCD select the MPEG-2 columns. Every other type uses MPEG-1.
bool isMpeg2(EncoderType t)
{
    return t == EncoderType::SVCD || t == EncoderType::XSVCD;
}
// XVCD and XSVCD write the job's own bitrates and channel mode in place of the table's values.
bool isXType(EncoderType t)
{
    return t == EncoderType::XVCD || t == EncoderType::XSVCD;
}

} // namespace

// Wraps the text in single quotes and doubles each quote inside. For example, It's becomes
// 'It''s', and an empty text becomes ''.
std::string batchQuoted(const std::string &text)
{
    std::string q = "'";
    for (char c : text) {
        q += c;
        if (c == '\'')
            q += '\'';
    }
    q += '\'';
    return q;
}

std::vector<std::string> profileBlock(const ProfileValues &v)
{
    // Family and NTSC together pick one of the four columns. XSVCD NTSC reads m2Ntsc, and XVCD PAL
    // reads m1Pal.
    const bool m2 = isMpeg2(v.type);
    const bool x = isXType(v.type);
    std::vector<std::string> lines;
    for (const ProfileRow &r : kProfile) {
        const char *value = m2 ? (v.ntsc ? r.m2Ntsc : r.m2Pal) : (v.ntsc ? r.m1Ntsc : r.m1Pal);
        // A null in the chosen column drops the row, whether or not it has a key.
        if (!value)
            continue;
        // Continuation rows are written as the value alone, so the hex lines follow their "{" row
        // unchanged.
        if (!r.key) {
            lines.emplace_back(value);
            continue;
        }
        const std::string key = r.key;
        std::string val = value;
        // The table value is the default. MotionSearchSpeed always takes the input's text, even
        // when empty. The three X values carry one trailing blank that the table's values lack.
        if (key == "JOB.MPEG.Video.MotionSearchSpeed")
            val = v.motionSearchSpeed;
        else if (x && key == "JOB.MPEG.Video.CBR_BitRate")
            val = std::to_string(v.videoBitrate) + " ";
        else if (x && key == "JOB.MPEG.Audio.ChannelMode")
            val = std::to_string(v.channelMode) + " ";
        else if (x && key == "JOB.MPEG.Audio.BitRate")
            val = std::to_string(v.audioBitrate) + " ";
        else if (v.type == EncoderType::XVCD && key == "JOB.MPEG.System.StreamType")
            val = "MPEGSystemEncoder_StreamType_MPEG1_VideoCD_Illegal";
        // Each keyed row is written as "key = value".
        lines.push_back(key + " = " + val);
    }
    return lines;
}

// Only the type's family and the NTSC flag choose rows. Every per-job value comes from the
// markers.
std::vector<std::string> sourceAndJobBlocks(const SourceJobValues &v)
{
    const bool m2 = isMpeg2(v.type);
    std::vector<std::string> lines;
    for (const BlockRow &r : kSourceJob) {
        // The trail column depends on the family alone. NTSC affects only the kNtscOnly and
        // kAutoType rows.
        const int trail = m2 ? r.trail2 : r.trail1;
        if (trail < 0)
            continue;
        std::string value;
        // This is checked before the other markers, so a non-NTSC job drops the row entirely.
        if (r.value == kNtscOnly) {
            if (!v.ntsc)
                continue;
            value = "False";
        } else if (r.value == kVideoSource) {
            // Both source names and the output file are quoted with batchQuoted. The times and
            // aspect ratio are written bare.
            value = batchQuoted(v.videoSource);
        } else if (r.value == kAudioSource) {
            value = batchQuoted(v.audioSource);
        } else if (r.value == kStart) {
            value = std::to_string(v.startTime);
        } else if (r.value == kEnd) {
            value = std::to_string(v.endTime);
        } else if (r.value == kAspect) {
            // An empty aspect ratio writes "Video.AspectRatio = " with nothing after it.
            value = v.aspectRatio;
        } else if (r.value == kOutput) {
            value = batchQuoted(v.outputFile);
        } else if (r.value == kAutoType) {
            value = v.ntsc ? "MPEGEncodeJob_Source_Video_DeinterlaceEx_AutoType_24fps_Interlace"
                           : "MPEGEncodeJob_Source_Video_DeinterlaceEx_AutoType_24fps_NonInterlace";
        } else if (r.value) {
            // Any other non-null value is copied as written in the table. A null value leaves
            // value empty and is not used.
            value = r.value;
        }
        // Lead blanks come first. For example, Clipping.Left becomes 13 blanks,
        // "Video.Clipping.Left = 0", then 3 blanks.
        std::string line(size_t(r.lead), ' ');
        line += r.key;
        // Rows with a null value get no " = ".
        if (r.value)
            line += " = " + value;
        // The trailing blanks are appended as counted. A count of 0 adds none, and the CR LF is
        // added later by the batch writer.
        line += std::string(size_t(trail), ' ');
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tw
