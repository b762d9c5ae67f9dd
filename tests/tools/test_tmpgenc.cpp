// SPDX-License-Identifier: GPL-3.0-or-later
// TMPGEnc on the generated discs: batch lists written by hand (the bytes the batch list writer
// produces), encoded for real and checked with ffprobe, ffmpeg and vcdxbuild.
#include "support/mpeg_vbv.h"
#include "support/test_env.h"
#include "tools/open_outputs.h"
#include "tools/test_tmpgenc_proc.h"

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using ToolRun = tooltest::Run;

namespace {

// One job of each family for PAL, exactly as the batch list writer lays it out, with the values
// of the run as @-placeholders. The NTSC and X variants differ in the lines listed in variant().
const char *kMpeg1Job = R"job(JOB.MPEG.Text = '$$VCD_PAL'
JOB.MPEG.WizardCategoryName = '$$HIDE'
JOB.MPEG.WizardSubFormatName = ''
JOB.MPEG.WizardCaption = ''
JOB.MPEG.WizardDescription = ''
JOB.MPEG.WizardTargetMedia = MPEGConfig_TargetMediaType_Unknown
JOB.MPEG.WizardAutoCalcVideoBitRate = False
JOB.MPEG.WizardEnableAutoChooseVideoSizeList = False
JOB.MPEG.WizardAutoChooseVideoSizeList = <>
JOB.MPEG.OutputStreamType = MPEG_OutputStreamType_System_VideoAudio
JOB.MPEG.OutputStreamType_ReadOnly = True
JOB.MPEG.Video.StreamType = MPEGVideoEncoder_StreamType_MPEG1
JOB.MPEG.Video.StreamType_ReadOnly = True
JOB.MPEG.Video.Width = 352
JOB.MPEG.Video.Width_ReadOnly = True
JOB.MPEG.Video.Height = 288
JOB.MPEG.Video.Height_ReadOnly = True
JOB.MPEG.Video.YUVFormat = 1
JOB.MPEG.Video.YUVFormat_ReadOnly = True
JOB.MPEG.Video.DC_prec = 0
JOB.MPEG.Video.DC_prec_ReadOnly = True
JOB.MPEG.Video.VideoEncodeMode = MPEGVideoEncoder_VideoEncodeMode_Progressive
JOB.MPEG.Video.VideoEncodeMode_ReadOnly = False
JOB.MPEG.Video.FrameRate = 3
JOB.MPEG.Video.FrameRate_ReadOnly = True
JOB.MPEG.Video.AspectRatio = 8
JOB.MPEG.Video.AspectRatio_ReadOnly = True
JOB.MPEG.Video.RateControlMode = MPEGVideoEncoder_RateControlMode_CBR
JOB.MPEG.Video.RateControlMode_ReadOnly = True
JOB.MPEG.Video.MaxBitRate = 0
JOB.MPEG.Video.MaxBitRate_ReadOnly = False
JOB.MPEG.Video.MinBitRate = 0
JOB.MPEG.Video.MinBitRate_ReadOnly = False
JOB.MPEG.Video.CBR_BitRate = 1150000
JOB.MPEG.Video.VBR_AvgBitRate = 1150000
JOB.MPEG.Video.VBR_MaxBitRate = 1150000
JOB.MPEG.Video.VBR_MinBitRate = 0
JOB.MPEG.Video.VBR_MaxPassCount = 2
JOB.MPEG.Video.VBR_Quality_P = 0
JOB.MPEG.Video.VBR_Quality_B = 20
JOB.MPEG.Video.VBR_EnablePadding = False
JOB.MPEG.Video.MVBR_MaxBitRate = 3000000
JOB.MPEG.Video.MVBR_MinBitRate = 0
JOB.MPEG.Video.MVBR_Quality_P = 0
JOB.MPEG.Video.MVBR_Quality_B = 20
JOB.MPEG.Video.MVBR_EnablePadding = False
JOB.MPEG.Video.AVBR_Quality = 50
JOB.MPEG.Video.AVBR_MaxBitRate = 3000000
JOB.MPEG.Video.AVBR_MinBitRate = 0
JOB.MPEG.Video.AVBR_EnablePadding = False
JOB.MPEG.Video.CQ_Quality = 50
JOB.MPEG.Video.CQ_Quality_P = 0
JOB.MPEG.Video.CQ_Quality_B = 20
JOB.MPEG.Video.CQ_MaxBitRate = 3000000
JOB.MPEG.Video.CQ_MinBitRate = 0
JOB.MPEG.Video.CQ_EnablePadding = False
JOB.MPEG.Video.VBVBufferSize = 40960
JOB.MPEG.Video.VBVBufferSize_ReadOnly = True
JOB.MPEG.Video.GOP_SeqHeaderInterval = 1
JOB.MPEG.Video.GOP_SeqHeaderInterval_ReadOnly = True
JOB.MPEG.Video.GOP_I_FrameCount = 1
JOB.MPEG.Video.GOP_I_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_P_FrameCount = 5
JOB.MPEG.Video.GOP_P_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_B_FrameCount = 2
JOB.MPEG.Video.GOP_B_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_BitStreamForEdit = False
JOB.MPEG.Video.GOP_BitStreamForEdit_ReadOnly = False
JOB.MPEG.Video.GOP_MaxFrameCount = 0
JOB.MPEG.Video.GOP_MaxFrameCount_ReadOnly = False
JOB.MPEG.Video.QuantizeMatrix_Intra_ReadOnly = False
JOB.MPEG.Video.QuantizeMatrix_NonIntra_ReadOnly = False
JOB.MPEG.Video.Profile = 4
JOB.MPEG.Video.Profile_ReadOnly = False
JOB.MPEG.Video.Level = 8
JOB.MPEG.Video.Level_ReadOnly = False
JOB.MPEG.Video.VideoFormat = 1
JOB.MPEG.Video.VideoFormat_ReadOnly = False
JOB.MPEG.Video.MotionSearchSpeed = @SPEED
JOB.MPEG.Video.MotionSearch_AlwaysHalfPel = False
JOB.MPEG.Video.UseFloatDCT = False
JOB.MPEG.Video.QuantizeMode = True
JOB.MPEG.Video.QuantizeModeVal_Intra = 35
JOB.MPEG.Video.QuantizeModeVal_NonIntra = 35
JOB.MPEG.Video.YUVBasicYCbCr = False
JOB.MPEG.Video.QuantizeMatrix_Intra = {
081013161A1B1D22101016181B1D222513161A1B1D22222616161A1B1D222528
161A1B1D202328301A1B1D202328303A1A1B1D22262E38451B1D23262E384553}
JOB.MPEG.Video.QuantizeMatrix_NonIntra = {
1011121314151617111213141516171812131415161718191314151617181A1B
14151617191A1B1C151617181A1B1C1E1617181A1B1C1E1F1718191B1C1E1F21}
JOB.MPEG.Audio.StreamType = MPEGAudioEncoder_StreamType_MPEG1_Layer2
JOB.MPEG.Audio.StreamType_ReadOnly = True
JOB.MPEG.Audio.SamplingFrequency = 44100
JOB.MPEG.Audio.SamplingFrequency_ReadOnly = True
JOB.MPEG.Audio.ChannelMode = 0
JOB.MPEG.Audio.ChannelMode_ReadOnly = False
JOB.MPEG.Audio.CantUseMono = True
JOB.MPEG.Audio.BitRate = 224000
JOB.MPEG.Audio.BitRate_ReadOnly = True
JOB.MPEG.Audio.CalcCRC = False
JOB.MPEG.Audio.CalcCRC_ReadOnly = False
JOB.MPEG.Audio.OriginalFlag = False
JOB.MPEG.Audio.OriginalFlag_ReadOnly = False
JOB.MPEG.Audio.CopyrightFlag = False
JOB.MPEG.Audio.CopyrightFlag_ReadOnly = False
JOB.MPEG.Audio.PrivateFlag = False
JOB.MPEG.Audio.PrivateFlag_ReadOnly = False
JOB.MPEG.Audio.EmphasisType = 0
JOB.MPEG.Audio.EmphasisType_ReadOnly = False
JOB.MPEG.System.StreamType = MPEGSystemEncoder_StreamType_MPEG1_VideoCD
JOB.MPEG.System.StreamType_ReadOnly = True
JOB.MPEG.System.CommentText = ''
JOB.MPEG.System.EnableCommentText = False
         Job.SourceList = <    
           item    
             Video.SourceFileName = '@V' 
             Video.SourceRange.Enabled = True 
             Video.SourceRange.StartTime = @S   
             Video.SourceRange.EndTime = @E    
             Video.InterlaceImage = True  
             Video.TopFieldFirst = False   
             Video.AspectRatio = @AR
             Video.ImageArrange.Width = 320    
             Video.ImageArrange.Height = 240   
             Video.ImageArrange.FillColor = 0  
             Video.EnableNoiseReduction = False    
             Video.NoiseReduction = 20 
             Video.NoiseReductionRange = 1 
             Video.NoiseReduction3D = 20   
             Video.NoiseReduction3DHiCQ = False    
             Video.EnableEdgePower = False 
             Video.EdgePowerX = 0  
             Video.EdgePowerY = 0  
             Video.EdgePowerField = False  
             Video.EnableDeinterlace = False   
             Video.Deinterlace = VideoFilter_Deinterlace_None  
             Video.DeinterlaceEx.Enabled = False   
             Video.DeinterlaceEx.FrameRate1 = 4    
             Video.DeinterlaceEx.FrameRate2 = 5    
             Video.DeinterlaceEx.AutoProcess = False   
             Video.DeinterlaceEx.AutoDeinterlaceThreshold = 600    
             Video.DeinterlaceEx.List = {0600000000000000} 
             Video.DeinterlaceEx.Cache = {}    
             Video.Clipping.Enabled = False    
             Video.Clipping.Left = 0   
             Video.Clipping.Right = 0  
             Video.Clipping.Top = 0    
             Video.Clipping.Bottom = 0 
             Video.Clipping.LeftMask = False   
             Video.Clipping.RightMask = False  
             Video.Clipping.TopMask = False    
             Video.Clipping.BottomMask = False 
             Video.EnableGhostReduction = False    
             Video.GhostReduction = <> 
             Video.ColorCorrection.Enabled = False 
             Video.ColorCorrection.Brightness = 0  
             Video.ColorCorrection.Contrast = 0    
             Video.ColorCorrection.Gamma = 0   
             Video.ColorCorrection.RedContrast = 0 
             Video.ColorCorrection.BlueContrast = 0    
             Video.ColorCorrection.EnableCustom = False    
             Video.ColorCorrection.Customs = <>    
             Video.EnableForceIPict = False    
             Video.ForceIPict = <> 
             Video.AutoForceIPict = True   
             Video.Enable32Pulldown = False    
             Video.NoConvertFrameRate = False  
             Audio.SourceFileName = '@A' 
             Audio.SourceRange.Enabled = True 
             Audio.SourceRange.StartTime = @S   
             Audio.SourceRange.EndTime = @E    
             Audio.Effect.Enabled = False  
             Audio.Effect.EnableVolume = False 
             Audio.Effect.Volume = 1   
             Audio.Effect.EnableFadeIn = False 
             Audio.Effect.FadeInTime = 500 
             Audio.Effect.EnableFadeOut = False    
             Audio.Effect.FadeOutTime = 500    
           end>    
         Job.OutputFileName = '@O' 
         Job.OutputFileType = MPEGEncodeJob_OutputFileType_MPEG    
         Job.OutputConfig_AVI.OutputFileName = ''  
         Job.OutputConfig_AVI.EnableVideo = False  
         Job.OutputConfig_AVI.VideoCodecHandler = 0    
         Job.OutputConfig_AVI.VideoKeyFrameRate = 0    
         Job.OutputConfig_AVI.VideoDataRate = 0    
         Job.OutputConfig_AVI.VideoQuality = 0 
         Job.OutputConfig_AVI.VideoEnableForceKeyFrame = False 
         Job.OutputConfig_AVI.VideoEnableForceCopyFrame = False    
         Job.OutputConfig_AVI.EnableAudio = False  
         Job.OutputConfig_AVI.InterleaveFrames = 0 
         Job.OutputConfig_AVI.VideoCodecConfig = {00000000}    
         Job.OutputConfig_AVI.AudioFormat = {00000000} 
         Job.OutputConfig_Wave.OutputFileName = '' 
         Job.OutputConfig_Wave.Format = {00000000} 
         Job.OutputConfig_Graphic.OutputFileName = ''  
         Job.OutputConfig_Graphic.JPEGCompressionQuality = 80  
         Encoded = False   
         InformationText = ''  
         end  
)job";

// jobText edits this text by exact whole-line matches, trailing spaces included. If a line that
// replaceLine looks for is reformatted here, the NTSC and X edits fail their ASSERT and the job
// stays PAL or standard. Such lines include the DeinterlaceEx.AutoType line with its three
// trailing spaces and the AutoForceIPict line. The quoted placeholders '@V', '@A' and '@O' must
// keep their quotes, because replaceAll matches them quoted.
const char *kMpeg2Job = R"job(JOB.MPEG.Text = '$$SVCD_PAL'
JOB.MPEG.WizardCategoryName = '$$HIDE'
JOB.MPEG.WizardSubFormatName = ''
JOB.MPEG.WizardCaption = ''
JOB.MPEG.WizardDescription = ''
JOB.MPEG.WizardTargetMedia = MPEGConfig_TargetMediaType_Unknown
JOB.MPEG.WizardAutoCalcVideoBitRate = False
JOB.MPEG.WizardAutoChooseList.EnableVideoSize = False
JOB.MPEG.WizardAutoChooseList.VideoSize = <>
JOB.MPEG.WizardAutoChooseList.EnableVideoGOP = False
JOB.MPEG.WizardAutoChooseList.VideoGOP = <>
JOB.MPEG.OutputStreamType = MPEG_OutputStreamType_System_VideoAudio
JOB.MPEG.OutputStreamType_ReadOnly = True
JOB.MPEG.Video.StreamType = MPEGVideoEncoder_StreamType_MPEG2
JOB.MPEG.Video.StreamType_ReadOnly = True
JOB.MPEG.Video.Width = 480
JOB.MPEG.Video.Width_ReadOnly = True
JOB.MPEG.Video.Height = 576
JOB.MPEG.Video.Height_ReadOnly = True
JOB.MPEG.Video.YUVFormat = 1
JOB.MPEG.Video.YUVFormat_ReadOnly = True
JOB.MPEG.Video.DC_prec = 0
JOB.MPEG.Video.DC_prec_ReadOnly = True
JOB.MPEG.Video.VideoEncodeMode = MPEGVideoEncoder_VideoEncodeMode_Interlace
JOB.MPEG.Video.VideoEncodeMode_ReadOnly = False
JOB.MPEG.Video.FrameRate = 3
JOB.MPEG.Video.FrameRate_ReadOnly = True
JOB.MPEG.Video.AspectRatio = 2
JOB.MPEG.Video.AspectRatio_ReadOnly = True
JOB.MPEG.Video.RateControlMode = MPEGVideoEncoder_RateControlMode_CBR
JOB.MPEG.Video.RateControlMode_ReadOnly = False
JOB.MPEG.Video.MaxBitRate = 2520000
JOB.MPEG.Video.MaxBitRate_ReadOnly = False
JOB.MPEG.Video.MinBitRate = 0
JOB.MPEG.Video.MinBitRate_ReadOnly = False
JOB.MPEG.Video.MinAvgBitRate = 0
JOB.MPEG.Video.MinAvgBitRate_ReadOnly = False
JOB.MPEG.Video.CBR_BitRate = 2520000
JOB.MPEG.Video.VBR_MultipassVBRAlgorithm = MPEGVideoEncoder_MultipassVBRAlgorithm_MultipassCQ
JOB.MPEG.Video.VBR_AvgBitRate = 2520000
JOB.MPEG.Video.VBR_MaxBitRate = 2520000
JOB.MPEG.Video.VBR_MinBitRate = 0
JOB.MPEG.Video.VBR_MaxPassCount = 2
JOB.MPEG.Video.VBR_Quality_P = 0
JOB.MPEG.Video.VBR_Quality_B = 20
JOB.MPEG.Video.VBR_EnablePadding = False
JOB.MPEG.Video.MVBR_MaxBitRate = 2520000
JOB.MPEG.Video.MVBR_MinBitRate = 0
JOB.MPEG.Video.MVBR_Quality_P = 0
JOB.MPEG.Video.MVBR_Quality_B = 20
JOB.MPEG.Video.MVBR_EnablePadding = False
JOB.MPEG.Video.AVBR_Quality = 50
JOB.MPEG.Video.AVBR_MaxBitRate = 2520000
JOB.MPEG.Video.AVBR_MinBitRate = 0
JOB.MPEG.Video.AVBR_EnablePadding = False
JOB.MPEG.Video.CQ_Quality = 65
JOB.MPEG.Video.CQ_Quality_P = 0
JOB.MPEG.Video.CQ_Quality_B = 20
JOB.MPEG.Video.CQ_MaxBitRate = 2520000
JOB.MPEG.Video.CQ_MinBitRate = 0
JOB.MPEG.Video.CQ_EnablePadding = False
JOB.MPEG.Video.VBVBufferSize = 114688
JOB.MPEG.Video.VBVBufferSize_ReadOnly = True
JOB.MPEG.Video.GOP_SeqHeaderInterval = 1
JOB.MPEG.Video.GOP_SeqHeaderInterval_ReadOnly = True
JOB.MPEG.Video.GOP_I_FrameCount = 1
JOB.MPEG.Video.GOP_I_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_P_FrameCount = 5
JOB.MPEG.Video.GOP_P_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_B_FrameCount = 2
JOB.MPEG.Video.GOP_B_FrameCount_ReadOnly = False
JOB.MPEG.Video.GOP_BitStreamForEdit = False
JOB.MPEG.Video.GOP_BitStreamForEdit_ReadOnly = False
JOB.MPEG.Video.GOP_MaxFrameCount = 0
JOB.MPEG.Video.GOP_MaxFrameCount_ReadOnly = False
JOB.MPEG.Video.QuantizeMatrix_Intra_ReadOnly = False
JOB.MPEG.Video.QuantizeMatrix_NonIntra_ReadOnly = False
JOB.MPEG.Video.Profile = 4
JOB.MPEG.Video.Profile_ReadOnly = True
JOB.MPEG.Video.Level = 8
JOB.MPEG.Video.Level_ReadOnly = True
JOB.MPEG.Video.VideoFormat = 1
JOB.MPEG.Video.VideoFormat_ReadOnly = True
JOB.MPEG.Video.DisplayWidth = 0
JOB.MPEG.Video.DisplayWidth_ReadOnly = True
JOB.MPEG.Video.DisplayHeight = 0
JOB.MPEG.Video.DisplayHeight_ReadOnly = True
JOB.MPEG.Video.MotionSearchSpeed = @SPEED
JOB.MPEG.Video.MotionSearch_AlwaysHalfPel = False
JOB.MPEG.Video.UseFloatDCT = False
JOB.MPEG.Video.QuantizeMode = True
JOB.MPEG.Video.QuantizeModeVal_Intra = 35
JOB.MPEG.Video.QuantizeModeVal_NonIntra = 35
JOB.MPEG.Video.YUVBasicYCbCr = False
JOB.MPEG.Video.QuantizeMatrix_Intra = {
081013161A1B1D22101016181B1D222513161A1B1D22222616161A1B1D222528
161A1B1D202328301A1B1D202328303A1A1B1D22262E38451B1D23262E384553}
JOB.MPEG.Video.QuantizeMatrix_NonIntra = {
1011121314151617111213141516171812131415161718191314151617181A1B
14151617191A1B1C151617181A1B1C1E1617181A1B1C1E1F1718191B1C1E1F21}
JOB.MPEG.Audio.StreamType = MPEGAudioEncoder_StreamType_MPEG1_Layer2
JOB.MPEG.Audio.StreamType_ReadOnly = True
JOB.MPEG.Audio.SamplingFrequency = 44100
JOB.MPEG.Audio.SamplingFrequency_ReadOnly = True
JOB.MPEG.Audio.ChannelMode = 0
JOB.MPEG.Audio.ChannelMode_ReadOnly = False
JOB.MPEG.Audio.CantUseMono = True
JOB.MPEG.Audio.BitRate = 224000
JOB.MPEG.Audio.BitRate_ReadOnly = True
JOB.MPEG.Audio.CalcCRC = True
JOB.MPEG.Audio.CalcCRC_ReadOnly = True
JOB.MPEG.Audio.OriginalFlag = False
JOB.MPEG.Audio.OriginalFlag_ReadOnly = False
JOB.MPEG.Audio.CopyrightFlag = False
JOB.MPEG.Audio.CopyrightFlag_ReadOnly = False
JOB.MPEG.Audio.PrivateFlag = False
JOB.MPEG.Audio.PrivateFlag_ReadOnly = False
JOB.MPEG.Audio.EmphasisType = 0
JOB.MPEG.Audio.EmphasisType_ReadOnly = False
JOB.MPEG.System.StreamType = MPEGSystemEncoder_StreamType_MPEG2_SuperVideoCD_VBR
JOB.MPEG.System.StreamType_ReadOnly = False
JOB.MPEG.System.EnableCommentText = False
JOB.MPEG.System.CommentText = ''
         Job.SourceList = <    
           item    
             Video.SourceFileName = '@V'  
             Video.SourceRange.Enabled = True
             Video.SourceRange.StartTime = @S   
             Video.SourceRange.EndTime = @E    
             Video.InterlaceImage = True  
             Video.TopFieldFirst = False   
             Video.AspectRatio = @AR
             Video.ImageArrange.ArrangeType = MPEGVideoConfig_ImageArrangeType_FullScreen_KeepAspectRatio  
             Video.ImageArrange.Width = 320    
             Video.ImageArrange.Height = 240   
             Video.ImageArrange.FillColor = 0  
             Video.EnableNoiseReduction = False    
             Video.NoiseReduction = 20 
             Video.NoiseReductionRange = 1 
             Video.NoiseReduction3D = 20   
             Video.NoiseReduction3DHiCQ = False    
             Video.EnableEdgePower = False 
             Video.EdgePowerX = 0  
             Video.EdgePowerY = 0  
             Video.EdgePowerField = False  
             Video.EnableDeinterlace = False   
             Video.Deinterlace = VideoFilter_Deinterlace_None  
             Video.DeinterlaceEx.Enabled = False   
             Video.DeinterlaceEx.FrameRate1 = 4    
             Video.DeinterlaceEx.FrameRate2 = 5    
             Video.DeinterlaceEx.AutoProcess = False   
             Video.DeinterlaceEx.AutoType = MPEGEncodeJob_Source_Video_DeinterlaceEx_AutoType_24fps_NonInterlace   
             Video.DeinterlaceEx.AutoDeinterlaceType = MPEGEncodeJob_Source_Video_DeinterlaceEx_Auto_Deinterlace_Force 
             Video.DeinterlaceEx.AutoForceDeinterlaceType = VideoFilter_Deinterlace_None   
             Video.DeinterlaceEx.AutoDeinterlaceThreshold = 600    
             Video.DeinterlaceEx.List = {0600000000000000} 
             Video.DeinterlaceEx.Cache = {}    
             Video.Clipping.Enabled = False    
             Video.Clipping.Left = 0   
             Video.Clipping.Right = 0  
             Video.Clipping.Top = 0    
             Video.Clipping.Bottom = 0 
             Video.Clipping.LeftMask = False   
             Video.Clipping.RightMask = False  
             Video.Clipping.TopMask = False    
             Video.Clipping.BottomMask = False 
             Video.EnableGhostReduction = False    
             Video.GhostReduction = <> 
             Video.ColorCorrection.Enabled = False 
             Video.ColorCorrection.Brightness = 0  
             Video.ColorCorrection.Contrast = 0    
             Video.ColorCorrection.Gamma = 0   
             Video.ColorCorrection.RedContrast = 0 
             Video.ColorCorrection.BlueContrast = 0    
             Video.ColorCorrection.EnableCustom = False    
             Video.ColorCorrection.Customs = <>    
             Video.EnableForceIPict = False    
             Video.ForceIPict = <> 
             Video.AutoForceIPict = True   
             Video.Enable32Pulldown = False    
             Video.NoConvertFrameRate = False  
             Audio.SourceFileName = '@A'  
             Audio.SourceRange.Enabled = True 
             Audio.SourceRange.StartTime = @S   
             Audio.SourceRange.EndTime = @E    
             Audio.Effect.Enabled = False  
             Audio.Effect.EnableVolume = False 
             Audio.Effect.Volume = 1   
             Audio.Effect.EnableFadeIn = False 
             Audio.Effect.FadeInTime = 500 
             Audio.Effect.EnableFadeOut = False    
             Audio.Effect.FadeOutTime = 500    
           end>    
         Job.OutputFileName = '@O' 
         Job.OutputFileType = MPEGEncodeJob_OutputFileType_MPEG    
         Job.OutputConfig_AVI.OutputFileName = ''  
         Job.OutputConfig_AVI.EnableVideo = False  
         Job.OutputConfig_AVI.VideoCodecHandler = 0    
         Job.OutputConfig_AVI.VideoKeyFrameRate = 0    
         Job.OutputConfig_AVI.VideoDataRate = 0    
         Job.OutputConfig_AVI.VideoQuality = 0 
         Job.OutputConfig_AVI.VideoEnableForceKeyFrame = False 
         Job.OutputConfig_AVI.VideoEnableForceCopyFrame = False    
         Job.OutputConfig_AVI.EnableAudio = False  
         Job.OutputConfig_AVI.InterleaveFrames = 0 
         Job.OutputConfig_AVI.VideoCodecConfig = {00000000}    
         Job.OutputConfig_AVI.AudioFormat = {00000000} 
         Job.OutputConfig_Wave.OutputFileName = '' 
         Job.OutputConfig_Wave.Format = {00000000} 
         Job.OutputConfig_Graphic.OutputType = MPEGEncodeJob_OutputGraphicConfig_OutputType_BMP    
         Job.OutputConfig_Graphic.OutputFileName = ''  
         Job.OutputConfig_Graphic.JPEGCompressionQuality = 80  
         Encoded = False   
         InformationText = ''  
         end  
)job";

// One job as the tests want it. jobText turns each field into the template's placeholders or into
// one of its variant edits. Left at the defaults, a job is a whole-film PAL Video CD job.
struct JobSpec {
    // jobText chooses the MPEG-2 template only for "SVCD" and "XSVCD"; every other value takes the
    // MPEG-1 one. A first letter 'X' adds the rate edits.
    std::string type = "VCD"; // VCD, XVCD, SVCD, XSVCD
    // Only "NTSC" changes anything; any other value leaves the PAL lines.
    std::string format = "PAL";
    std::string d2v, wav;
    // Written as whole seconds into both the video and the audio SourceRange. An end of -1 runs to
    // the end of the source, as the two-part test's 1 .. 6 s part shows.
    int start = 0, end = -1;
    std::string output;
    // Written into Video.AspectRatio. An empty value leaves the line without a number, and --check
    // then reports the source aspect as -1.
    std::string aspect = "8";
    std::string speed = "MPEGVideoEncoder_MotionSearchSpeed_Normal";
    // Read only for types starting with 'X'. The standard types keep the template's 1150000 or
    // 2520000 and 224000, so a videoRate of 0 never reaches a non-X list.
    int videoRate = 0, audioRate = 224000, channelMode = 0; // X types
};

// Replaces the first whole line equal to `from`. The match includes the newline before and after,
// so a longer line that merely starts with `from` is left alone. The ASSERT returns from this
// function only, so the caller's test keeps running after a miss, with the line unchanged.
void replaceLine(std::string &text, const std::string &from, const std::string &to)
{
    // Because of the leading newline, the text's first line can match only if the text starts with
    // "\n". jobText prepends one for this reason.
    const std::string f = "\n" + from + "\n";
    auto pos = text.find(f);
    ASSERT_NE(pos, std::string::npos) << from;
    // pos + 1 skips the matched leading newline, so both surrounding newlines stay in place and
    // only the line's own text is swapped.
    text.replace(pos + 1, from.size(), to);
}

// Each search resumes just past the inserted text. A replacement that contains `from`, such as
// "''" for "'", is therefore not scanned again. For example, "it's" becomes "it''s" in one step
// rather than looping.
void replaceAll(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
        s.replace(p, from.size(), to);
}

// The batch list's escape for a quote inside '...' text, which batchOutputs undoes. "it's" is
// written as 'it''s'.
std::string quoted(std::string s)
{
    replaceAll(s, "'", "''");
    return s;
}

// Builds one job's text. It picks the template, applies the NTSC line edits and then the X-type
// rate edits, fills the placeholders, and finally adds the indented "item" line that opens the job
// inside the list.
std::string jobText(const JobSpec &j)
{
    // Only these two types choose the MPEG-2 template, so a misspelt type quietly encodes MPEG-1.
    const bool mpeg2 = j.type == "SVCD" || j.type == "XSVCD";
    // The first letter alone decides the X edits, so "XVCD" and "XSVCD" both get them.
    const bool x = j.type[0] == 'X';
    // Prepends a newline so replaceLine can find the template's first line too; the substr(1) at
    // the end removes it again.
    std::string t = "\n" + std::string(mpeg2 ? kMpeg2Job : kMpeg1Job);
    // The NTSC Video CD differs from PAL in exactly these five lines. The rest of the MPEG-1
    // template is shared.
    if (!mpeg2 && j.format == "NTSC") {
        replaceLine(t, "JOB.MPEG.Text = '$$VCD_PAL'", "JOB.MPEG.Text = '$$VCD_NTSC'");
        replaceLine(t, "JOB.MPEG.Video.Height = 288", "JOB.MPEG.Video.Height = 240");
        replaceLine(t, "JOB.MPEG.Video.FrameRate = 3", "JOB.MPEG.Video.FrameRate = 4");
        replaceLine(t, "JOB.MPEG.Video.AspectRatio = 8", "JOB.MPEG.Video.AspectRatio = 12");
        replaceLine(t, "JOB.MPEG.Video.VideoFormat = 1", "JOB.MPEG.Video.VideoFormat = 2");
    }
    // The NTSC MPEG-2 job is the film variant: progressive coding with 3:2 pulldown, locked
    // read-only, with its own frame-rate line and deinterlace auto type. The probe still reports
    // 30000/1001 for it, because the pulldown flags repeat fields.
    if (mpeg2 && j.format == "NTSC") {
        replaceLine(t, "JOB.MPEG.Text = '$$SVCD_PAL'", "JOB.MPEG.Text = '$$SVCD_NTSCFilm'");
        replaceLine(t, "JOB.MPEG.Video.Height = 576", "JOB.MPEG.Video.Height = 480");
        replaceLine(t, "JOB.MPEG.Video.VideoEncodeMode = MPEGVideoEncoder_VideoEncodeMode_Interlace",
                    "JOB.MPEG.Video.VideoEncodeMode = MPEGVideoEncoder_VideoEncodeMode_Progressive_32Pulldown");
        replaceLine(t, "JOB.MPEG.Video.VideoEncodeMode_ReadOnly = False",
                    "JOB.MPEG.Video.VideoEncodeMode_ReadOnly = True");
        replaceLine(t, "JOB.MPEG.Video.FrameRate = 3", "JOB.MPEG.Video.FrameRate = 1");
        replaceLine(t, "JOB.MPEG.Video.QuantizeMode = True", "JOB.MPEG.Video.QuantizeMode = False");
        replaceLine(t, "JOB.MPEG.System.StreamType_ReadOnly = False", "JOB.MPEG.System.StreamType_ReadOnly = True");
        // The full line is spelt out with its leading indent and three trailing spaces, because
        // replaceLine matches whole lines exactly.
        replaceLine(t,
                    "             Video.DeinterlaceEx.AutoType = "
                    "MPEGEncodeJob_Source_Video_DeinterlaceEx_AutoType_24fps_NonInterlace   ",
                    "             Video.DeinterlaceEx.AutoType = "
                    "MPEGEncodeJob_Source_Video_DeinterlaceEx_AutoType_24fps_Interlace   ");
        // The replacement holds a newline, so the single line becomes two: the original line
        // followed by the added AutoForceIPict_NewGroupMode line.
        replaceLine(t, "             Video.AutoForceIPict = True   ",
                    "             Video.AutoForceIPict = True   \n             Video.AutoForceIPict_NewGroupMode = 0");
    }
    // X types replace only the CBR rate, the channel mode and the audio rate. The VBR, MVBR and
    // other rate lines keep the template's values. The new lines end in a space, as the other
    // template lines do.
    if (x) {
        // The line to find must carry the template's own rate, which differs between the two
        // families.
        const std::string cbr = mpeg2 ? "2520000" : "1150000";
        replaceLine(t, "JOB.MPEG.Video.CBR_BitRate = " + cbr,
                    "JOB.MPEG.Video.CBR_BitRate = " + std::to_string(j.videoRate) + " ");
        replaceLine(t, "JOB.MPEG.Audio.ChannelMode = 0",
                    "JOB.MPEG.Audio.ChannelMode = " + std::to_string(j.channelMode) + " ");
        replaceLine(t, "JOB.MPEG.Audio.BitRate = 224000",
                    "JOB.MPEG.Audio.BitRate = " + std::to_string(j.audioRate) + " ");
        // For the MPEG-1 X type, the system stream type also gains the _Illegal suffix. The MPEG-2
        // X type keeps its stream type.
        if (!mpeg2)
            replaceLine(t, "JOB.MPEG.System.StreamType = MPEGSystemEncoder_StreamType_MPEG1_VideoCD",
                        "JOB.MPEG.System.StreamType = MPEGSystemEncoder_StreamType_MPEG1_VideoCD_Illegal");
    }
    // @SPEED must be filled before @S. Otherwise "@SPEED" would become the start second followed
    // by "PEED".
    replaceAll(t, "@SPEED", j.speed);
    replaceAll(t, "@AR", j.aspect);
    // The placeholder is replaced together with its quotes, and quoted() doubles any quote in the
    // path, so the name survives the list's quoting.
    replaceAll(t, "'@V'", "'" + quoted(j.d2v) + "'");
    replaceAll(t, "'@A'", "'" + quoted(j.wav) + "'");
    replaceAll(t, "'@O'", "'" + quoted(j.output) + "'");
    // @S and @E also occur in the SourceRange lines of both video and audio, so one value sets
    // both ranges.
    replaceAll(t, "@S", std::to_string(j.start));
    replaceAll(t, "@E", std::to_string(j.end));
    // Drops the newline added at the start and puts the job's opening "item" line, with its
    // indent, in front.
    return "       item    \n" + t.substr(1);
}

// The whole list, CR LF after every line.
std::string batchText(const std::vector<JobSpec> &jobs)
{
    // The list's header and closing lines enclose the jobs. Only the final replaceAll turns every
    // LF, including the templates' own, into CR LF, so nothing here may hold CR already.
    std::string s = "   object TTMPGEncBatchEncodeList  \n     List = <  \n";
    for (const auto &j : jobs)
        s += jobText(j);
    s += "       >    \n    End \n";
    // Done once over the whole list. Running it again would turn "\r\n" into "\r\r\n".
    replaceAll(s, "\n", "\r\n");
    return s;
}

// Runs ffprobe on one stream selector such as "v:0", "a:0" or "a" and returns its key=value lines
// as a map. A key that ffprobe does not print is absent, and the tests' operator[] then reads it
// as an empty string.
std::map<std::string, std::string> probe(const fs::path &file, const std::string &stream, const fs::path &scratch)
{
    // max_bitrate and buffer_size come from the stream's side data, not from the stream entry.
    // MPEG-2 checks read them there, while MPEG-1 checks read bit_rate.
    const char *entries = "stream=codec_name,width,height,r_frame_rate,bit_rate,sample_rate,channels,"
                          "start_time,duration:stream_side_data=max_bitrate,buffer_size";
    std::string out = tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                        entries, "-of", "default=nw=1", file.string()},
                                       scratch);
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        auto eq = line.find('=');
        // The first value for a key wins. When the selector matches several streams, the map
        // describes the first one.
        if (eq != std::string::npos && !m.count(line.substr(0, eq)))
            m[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return m;
}

// One decoded picture as 8-bit luma, `index` counted from the first.
std::string lumaFrame(const fs::path &file, int index, const fs::path &scratch, const std::string &filter = "")
{
    // The select filter keeps only picture `index`, with the comma escaped for the filter-graph
    // syntax. The optional filter runs after it, for example a scale to 352x240, so a source
    // picture can be compared byte for byte with a smaller encoded one. A picture past the end
    // yields an empty string.
    std::string vf = "select=eq(n\\," + std::to_string(index) + ")" + (filter.empty() ? "" : "," + filter);
    return tooltest::output({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-i", file.string(), "-vf", vf, "-frames:v",
                             "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                            scratch);
}

// Mean of squared byte differences over equal-sized buffers. For example, four bytes that each
// differ by 2 give 4.
double meanSquaredError(const std::string &a, const std::string &b)
{
    // The large sentinel makes a missing or differently sized picture lose every "best match" and
    // "less than" comparison instead of dividing by zero.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Read through uint8_t, because plain char may be signed, which would turn bytes above 127
        // into negatives.
        double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        s += d * d;
    }
    return s / double(a.size());
}

// The mux rates (in units of 50 bytes/s) that the MPEG-1 pack headers of a stream declare.
std::set<int> packMuxRates(const std::string &bytes)
{
    // Scans every byte offset for a pack start code, 00 00 01 BA. The '0010' in the high nibble of
    // the next byte marks an MPEG-1 pack header, so MPEG-2 packs are skipped, and SVCD streams
    // give an empty set.
    std::set<int> rates;
    // i + 12 <= size keeps the 12 bytes read at i, the start code through the mux-rate field,
    // inside the buffer.
    for (size_t i = 0; i + 12 <= bytes.size(); ++i) {
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.data() + i);
        if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA || (b[4] & 0xF0) != 0x20)
            continue;
        // The 22-bit mux rate lies between marker bits: 7 bits of byte 9, all of byte 10, and the
        // top 7 bits of byte 11. For example, 3528 is stored as 0x80 0x1B 0x91 and reads back as
        // (0 << 15) | (27 << 7) | 72.
        rates.insert(((b[9] & 0x7F) << 15) | (b[10] << 7) | (b[11] >> 1));
    }
    return rates;
}

// The output files a batch list names ('' in a name stands for one quote).
std::vector<std::string> batchOutputs(const std::string &batch)
{
    // Collects each job's output name in list order. encode() uses it to find the streams it must
    // check.
    std::vector<std::string> outputs;
    const std::string key = "Job.OutputFileName = '";
    // The key ends in "OutputFileName", so the OutputConfig_AVI, Wave and Graphic file names,
    // which are spelt differently before it, do not match.
    for (size_t p = batch.find(key); p != std::string::npos; p = batch.find(key, p + 1)) {
        std::string name;
        for (size_t i = p + key.size(); i < batch.size(); ++i) {
            // A doubled quote is tested before a single one, so "it''s" reads as "it's" and only a
            // lone quote ends the name. A name without a closing quote runs to the end of the
            // text.
            if (batch[i] == '\'' && i + 1 < batch.size() && batch[i + 1] == '\'') {
                name += '\'';
                ++i;
            } else if (batch[i] == '\'') {
                break;
            } else {
                name += batch[i];
            }
        }
        outputs.push_back(name);
    }
    return outputs;
}

// The stream keeps the buffer model of its players: Video CD's buffer for MPEG-1, Main Level's
// for MPEG-2.
void expectBufferModel(const fs::path &file)
{
    // Parses the whole file as a video stream and asks BufferProblem, which returns an empty
    // string when the stream stays within the chosen buffer. The buffer size follows the stream's
    // own MPEG-2 flag.
    vbv::VideoStream s;
    std::string error;
    ASSERT_TRUE(vbv::ReadVideoStream(tooltest::slurp(file), s, error)) << file << ": " << error;
    EXPECT_EQ(vbv::BufferProblem(s, s.mpeg2 ? vbv::kMainLevelBufferBits : vbv::kVideoCdBufferBits), "") << file;
}

// Runs TMPGEnc on batch lists that the tests build. Every test shares the folder that
// SetUpTestSuite fills once: pal.d2v, ntsc.d2v, short.d2v and riped.wav. The tests name these
// through job() and path().
class TmpgEnc : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is created fresh and removed in TearDownTestSuite, so outputs left by one
        // test are visible to later ones unless the test removes them, as most do.
        dir_ = testenv::freshDir("tmpgenc");
        fs::create_directories(dir_ / "app");
        // A private copy of the program, so that the CurrentBatch.tbe written beside it is inside
        // the test folder. The tests can then replace or remove that list freely.
        fs::copy_file(testenv::appDir() / "TMPGEnc/TMPGEnc", dir_ / "app/TMPGEnc");
        const auto dvd2avi = (testenv::appDir() / "dvd2avi/dvd2avi").string();
        // Each disc's first title VOB, indexed into the base name that job() later turns into
        // "<base>.d2v".
        struct {
            const char *disc, *base;
        } sources[] = {{"pal169/VIDEO_TS/VTS_01_1.VOB", "pal"},
                       {"ntsc43/VIDEO_TS/VTS_01_1.VOB", "ntsc"},
                       {"gap/VIDEO_TS/VTS_01_1.VOB", "short"}};
        for (auto &s : sources) {
            ToolRun r = tooltest::run({dvd2avi, "-ia=1", "-fo=0", "-cs=2", "-yr=2", "-tn=0",
                                       "-if=[" + (testenv::discsDir() / s.disc).string() + "]",
                                       "-of=[" + (dir_ / s.base).string() + "]", "-exit"},
                                      dir_);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        // One 33 s stereo 44.1 kHz sine shared by every job as its audio. It is longer than
        // pal169's 28 s and ntsc43's 32 s named in the tests below, so each video range has audio
        // beneath it.
        ToolRun r = tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=33", "-ac", "2", "-c:a", "pcm_s16le",
                                   (dir_ / "riped.wav").string()},
                                  dir_);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // Absolute path inside the suite's folder. Batch lists need full names because the program
    // runs from elsewhere.
    static std::string path(const std::string &name) { return (dir_ / name).string(); }

    // Writes the batch list beside the program and runs it. Every stream it makes is checked
    // against the buffer model of its players.
    ToolRun encode(const std::string &batch)
    {
        // Overwrites the list beside the program, so each call runs only the jobs in `batch`.
        // After a successful run, every output named in the list, the DVD job's .m2v included,
        // must pass expectBufferModel. After a failed run none is checked, which lets the refusal
        // tests pass lists whose outputs never appear.
        tooltest::spit(dir_ / "app/CurrentBatch.tbe", batch);
        ToolRun r = tooltest::run({(dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"}, dir_);
        if (r.status == 0) {
            for (const auto &out : batchOutputs(batch))
                expectBufferModel(out);
        }
        return r;
    }

    // A job on `source`.d2v with the shared sine as its audio and `output` inside the suite
    // folder. The other fields keep JobSpec's defaults.
    JobSpec job(const std::string &source, const std::string &output)
    {
        JobSpec j;
        j.d2v = path(source + ".d2v");
        j.wav = path("riped.wav");
        j.output = path(output);
        return j;
    }

    // vcdxbuild's log for a one-track disc of `mpg`: nothing but information lines when it is happy.
    std::string vcdxbuild(const std::string &cls, const std::string &mpg)
    {
        // Builds a one-sequence disc description of class `cls`, using version 1.0 for "svcd" and
        // 2.0 otherwise, then runs vcdxbuild on it in its own folder. Lines with progress or
        // information are dropped, so any warning, error or nonzero exit status leaves text and
        // the callers' comparison with "" fails.
        const fs::path d = dir_ / ("vcd-" + cls);
        fs::create_directories(d);
        tooltest::spit(
            d / "d.xml",
            "<?xml version=\"1.0\"?>\n"
            "<!DOCTYPE videocd PUBLIC \"-//GNU//DTD VideoCD//EN\" "
            "\"http://www.gnu.org/software/vcdimager/videocd.dtd\">\n"
            "<videocd xmlns=\"http://www.gnu.org/software/vcdimager/1.0/\" class=\"" +
                cls + "\" version=\"" + (cls == "svcd" ? "1.0" : "2.0") +
                "\">\n"
                "<info><album-id>TEST</album-id><volume-count>1</volume-count><volume-number>1</volume-number>"
                "<restriction>0</restriction></info>\n"
                "<pvd><volume-id>TEST</volume-id><system-id>CD-RTOS CD-BRIDGE</system-id></pvd>\n"
                "<sequence-items><sequence-item src=\"" +
                mpg +
                "\" id=\"sequence-00\"/></sequence-items>\n"
                "</videocd>\n");
        // The cue and bin files are written into the same folder, which is removed afterwards, so
        // repeated calls for the same class start clean.
        ToolRun r = tooltest::run({"/usr/bin/vcdxbuild", "--gui", "d.xml", "-c", "x.cue", "-b", "x.bin"}, d, d);
        std::string log;
        std::istringstream in(r.out + r.err);
        for (std::string line; std::getline(in, line);)
            if (line.find("<progress") == std::string::npos && line.find("level=\"information\"") == std::string::npos)
                log += line + "\n";
        // The exit status is added to the log, so a failing run that prints nothing else still
        // makes the log non-empty.
        if (r.status != 0)
            log += "exit status " + std::to_string(r.status) + "\n";
        fs::remove_all(d);
        return log;
    }

    // Set once in SetUpTestSuite and shared by every test and helper in the suite.
    static fs::path dir_;
};

fs::path TmpgEnc::dir_;

} // namespace

// Each of the four types, on PAL and NTSC sources, checked for codec, size, frame rate, video and
// audio rates, pack mux rates and vcdxbuild's acceptance.
TEST_F(TmpgEnc, EncodesEachProfileAsAskedAndVcdxbuildAcceptsIt)
{
    struct Case {
        std::string type, format, source, aspect, cls, codec, size, rate;
        int videoRate, audioRate;
        // Empty for the MPEG-2 cases, because packMuxRates reads only MPEG-1 pack headers.
        std::set<int> muxRates; // of the MPEG-1 pack headers, x 50 bytes/s
    } cases[] = {
        // the Video CD's fixed 1411200 bit/s; XVCD above its streams' 2724000 bit/s (7832: 3132800 bit/s)
        {"VCD", "PAL", "pal", "3", "vcd", "mpeg1video", "352x288", "25/1", 1150000, 224000, {3528}},
        {"VCD", "NTSC", "ntsc", "12", "vcd", "mpeg1video", "352x240", "30000/1001", 1150000, 224000, {3528}},
        {"SVCD", "PAL", "pal", "3", "svcd", "mpeg2video", "480x576", "25/1", 2520000, 224000, {}},
        {"SVCD", "NTSC", "ntsc", "12", "svcd", "mpeg2video", "480x480", "30000/1001", 2520000, 224000, {}},
        {"XVCD", "PAL", "pal", "3", "vcd", "mpeg1video", "352x288", "25/1", 2500000, 224000, {7832}},
        {"XSVCD", "NTSC", "ntsc", "12", "svcd", "mpeg2video", "480x480", "30000/1001", 2520000, 160000, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type + " " + c.format);
        // The quote in the file name goes through quoted() into the list, back through
        // batchOutputs in encode(), and on to ffprobe and vcdxbuild.
        JobSpec j = job(c.source, c.type + "_" + c.format + " it's.mpg"); // a quote in the name
        j.type = c.type;
        j.format = c.format;
        j.aspect = c.aspect;
        // Only the first three seconds, which keeps each case quick.
        j.end = 3;
        j.videoRate = c.videoRate;
        j.audioRate = c.audioRate;
        // The lower audio rate takes channel mode 1; the template's 0 is kept otherwise.
        j.channelMode = c.audioRate <= 160000 ? 1 : 0;
        ToolRun r = encode(batchText({j}));
        ASSERT_EQ(r.status, 0) << r.err;
        auto v = probe(j.output, "v:0", dir_);
        auto a = probe(j.output, "a:0", dir_);
        EXPECT_EQ(v["codec_name"], c.codec);
        EXPECT_EQ(v["width"] + "x" + v["height"], c.size);
        EXPECT_EQ(v["r_frame_rate"], c.rate);
        // MPEG-1 carries the constant rate, MPEG-2 the maximum rate with the buffer
        EXPECT_EQ(c.codec == "mpeg1video" ? v["bit_rate"] : v["max_bitrate"], std::to_string(c.videoRate));
        if (c.codec == "mpeg2video") {
            // The same buffer size that the DVD job's stream declares below.
            EXPECT_EQ(v["buffer_size"], "1835008");
        }
        EXPECT_EQ(a["codec_name"], "mp2");
        EXPECT_EQ(a["sample_rate"], "44100");
        EXPECT_EQ(a["channels"], "2");
        EXPECT_EQ(a["bit_rate"], std::to_string(c.audioRate));
        // Comparing whole sets also fails a stream whose packs declare more than one rate.
        EXPECT_EQ(packMuxRates(tooltest::slurp(j.output)), c.muxRates);
        // An empty log means vcdxbuild built the disc with nothing but information lines.
        EXPECT_EQ(vcdxbuild(c.cls, j.output), "");
        // Removed so each case leaves nothing behind. The names differ per case, so no case reads
        // an earlier one's stream.
        fs::remove(j.output);
    }
}

// A job starting at second 10 must begin with the source picture closest to that time, and two
// seconds must come out two seconds long.
TEST_F(TmpgEnc, JobStartsWithinOneFrameOfTheAskedSecond)
{
    // ntsc43's first title set holds 32 s at 29.97 fps: second 10 is frame 299.7, so frame 300.
    JobSpec j = job("ntsc", "from10.mpg");
    j.format = "NTSC";
    j.aspect = "12";
    j.start = 10;
    j.end = 12;
    ToolRun r = encode(batchText({j}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = lumaFrame(j.output, 0, dir_);
    const fs::path vob = testenv::disc("ntsc43") / "VIDEO_TS/VTS_01_1.VOB";
    int best = -1;
    double bestErr = 1e18;
    // Searches nine source frames around 299.7. Each is scaled to the job's 352x240, so the
    // buffers have equal sizes and meanSquaredError compares real pictures rather than returning
    // its sentinel.
    for (int n = 296; n <= 304; ++n) {
        double e = meanSquaredError(first, lumaFrame(vob, n, dir_, "scale=352:240"));
        if (e < bestErr) {
            bestErr = e;
            best = n;
        }
    }
    // A tolerance of 1.0 around 299.7 accepts frame 299 or 300.
    EXPECT_NEAR(best, 299.7, 1.0) << "the first picture is the source's frame " << best;
    auto v = probe(j.output, "v:0", dir_);
    // Within one NTSC frame, 1.001/30 s, of the asked two seconds.
    EXPECT_NEAR(std::stod(v["duration"]), 2.0, 1.001 / 30);
}

// Two overlapping parts of the short source: 0 .. 5 s and 1 s .. the end. Each must keep its sound
// aligned with its pictures.
TEST_F(TmpgEnc, TwoPartsOverlapCoverTheFilmAndStayInSync)
{
    // gap's first title set: 6 s of PAL. Parts as the batch list writer cuts 2 parts of 3 s.
    JobSpec p1 = job("short", "Movie_1.mpg"), p2 = job("short", "Movie_2.mpg");
    p1.start = 0;
    p1.end = 5;
    p2.start = 1;
    // An end of -1 runs the second part to the end of the 6 s source.
    p2.end = -1;
    ToolRun r = encode(batchText({p1, p2}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The run's output ends with the final progress line. The stdout text must be at least 15
    // characters long for this substr.
    EXPECT_EQ(r.out.substr(r.out.size() - 15), "progress: 100%\n");
    double ends[2];
    int i = 0;
    for (const auto *p : {&p1, &p2}) {
        auto v = probe(p->output, "v:0", dir_), a = probe(p->output, "a:0", dir_);
        const double vEnd = std::stod(v["start_time"]) + std::stod(v["duration"]);
        const double aEnd = std::stod(a["start_time"]) + std::stod(a["duration"]);
        // 0.040 s is one PAL frame, so video and audio may differ by at most one picture at the
        // end, and again at the start.
        EXPECT_NEAR(vEnd, aEnd, 0.040) << p->output;
        EXPECT_NEAR(std::stod(v["start_time"]), std::stod(a["start_time"]), 0.040) << p->output;
        ends[i++] = std::stod(v["duration"]);
    }
    EXPECT_NEAR(ends[0], 5.0, 0.041); // 0 .. 5
    EXPECT_NEAR(ends[1], 5.0, 0.041); // 1 .. the end (6 s): together the whole film, 4 s shared
    // the second part's first picture is the first part's picture at 1 s
    const std::string start2 = lumaFrame(p2.output, 0, dir_);
    // Picture 25 is second 1 at 25 fps. It must match the second part's first picture at least
    // four times better than picture 20, which is 0.8 s and the nearest wrong second-ish neighbour
    // checked.
    EXPECT_LT(meanSquaredError(start2, lumaFrame(p1.output, 25, dir_)),
              meanSquaredError(start2, lumaFrame(p1.output, 20, dir_)) / 4);
}

// Counts dark rows at the top and bottom of one encoded picture. A 16:9 source must get matching
// black bars, and a 4:3 source none.
TEST_F(TmpgEnc, LetterboxesWideSourcesOnly)
{
    struct Case {
        std::string source, format, aspect;
        int bar;
    } cases[] = {
        {"pal", "PAL", "3", 36},   // 16:9 in 4:3 at 288 lines: 216 picture lines, 36 black above and below
        {"pal", "PAL", "", 36},    // no aspect given: the stream's own 16:9
        {"ntsc", "NTSC", "12", 0}, // 4:3 source fills the picture
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source + " aspect '" + c.aspect + "'");
        JobSpec j = job(c.source, "box.mpg");
        j.format = c.format;
        j.aspect = c.aspect;
        j.end = 1;
        ToolRun r = encode(batchText({j}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The Video CD sizes for the two formats that jobText sets.
        const int w = 352, h = c.format == "PAL" ? 288 : 240;
        // Picture 10, not 0, is looked at.
        const std::string y = lumaFrame(j.output, 10, dir_);
        ASSERT_EQ(y.size(), size_t(w * h));
        // Mean luma of one row. The size check above guarantees that the row index stays inside
        // the buffer.
        auto rowMean = [&](int row) {
            double s = 0;
            for (int x = 0; x < w; ++x)
                s += uint8_t(y[size_t(row) * size_t(w) + size_t(x)]);
            return s / w;
        };
        int top = 0, bottom = 0;
        // A row counts as bar while its mean stays under 8, which tolerates a bar that is not
        // exactly black. With a 4:3 source, the first row is already brighter, so top stays 0.
        while (top < h && rowMean(top) < 8)
            ++top;
        while (bottom < h && rowMean(h - 1 - bottom) < 8)
            ++bottom;
        EXPECT_NEAR(top, c.bar, 1);
        EXPECT_NEAR(bottom, c.bar, 1);
    }
}

// The same job encoded with one, two and three workers must give identical bytes. One run per
// thread count, each compared with the one-worker stream.
TEST_F(TmpgEnc, OutputBytesDoNotDependOnTheNumberOfWorkerThreads)
{
    // Decoding, scaling and encoding each run on TMPGENC_THREADS workers (default: one per core);
    // the stream must come out byte for byte the same with one worker as with several.
    struct Case {
        std::string type, format, source, aspect, speed;
    } cases[] = {
        {"VCD", "PAL", "pal", "3", "Normal"},   // letterboxed MPEG-1
        {"VCD", "NTSC", "ntsc", "12", "Slow"},  // half-lines scaler, trellis quantisation
        {"VCD", "NTSC", "ntsc", "12", "Fast"},  // the decoder's quicker transform and shortcuts
        {"SVCD", "PAL", "pal", "3", "HighCQ"},  // MPEG-2, non-linear quantiser scale, SATD search
        {"SVCD", "NTSC", "ntsc", "12", "Fast"}, // no motion search
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type + " " + c.format + " " + c.speed);
        std::string first;
        // The first pass, with "1", stores its bytes as the reference; the later passes compare
        // against it.
        for (const char *threads : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string("TMPGENC_THREADS=") + threads);
            JobSpec j = job(c.source, std::string("threads") + threads + ".mpg");
            j.type = c.type;
            j.format = c.format;
            j.aspect = c.aspect;
            j.speed = "MPEGVideoEncoder_MotionSearchSpeed_" + c.speed;
            j.end = 2;
            ::setenv("TMPGENC_THREADS", threads, 1);
            ToolRun r = encode(batchText({j}));
            ::unsetenv("TMPGENC_THREADS");
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string bytes = tooltest::slurp(j.output);
            fs::remove(j.output);
            // A floor on the size, so two empty or near-empty outputs cannot pass the comparison
            // by being equal.
            ASSERT_GT(bytes.size(), 100000u);
            if (first.empty()) {
                first = bytes;
            } else {
                EXPECT_TRUE(bytes == first) << "the stream differs from the one made with one worker";
            }
        }
    }
}

// A zoom into a fractal: pictures full of fine detail that change all the time, which at the
// Video CD's rate want more bits than the buffer holds. Each is coded coarser instead, so every
// type's stream keeps the buffer model (encode() checks it on every stream it makes).
TEST_F(TmpgEnc, DetailedPicturesStayWithinTheBuffer)
{
    // A three-second DVD-style VOB of a fractal zoom at 720x576 and 25 fps, indexed below into
    // detail.d2v for the jobs.
    ToolRun r =
        tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                       "mandelbrot=size=720x576:rate=25", "-t", "3", "-target", "pal-dvd", "-an", path("detail_1.vob")},
                      dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    r = tooltest::run({(testenv::appDir() / "dvd2avi/dvd2avi").string(), "-ia=1", "-fo=0", "-cs=2", "-yr=2", "-tn=0",
                       "-if=[" + path("detail_1.vob") + "]", "-of=[" + path("detail") + "]", "-exit"},
                      dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        std::string type;
        int videoRate, audioRate;
    } cases[] = {
        {"VCD", 1150000, 224000}, {"XVCD", 2500000, 224000}, {"SVCD", 2520000, 224000}, {"XSVCD", 2520000, 160000}};
    // Each type at its usual rates. encode() has already checked the buffer model by the time the
    // duration is read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        JobSpec j = job("detail", "detail.mpg");
        j.type = c.type;
        j.videoRate = c.videoRate;
        j.audioRate = c.audioRate;
        j.channelMode = c.audioRate <= 160000 ? 1 : 0;
        j.end = 2;
        r = encode(batchText({j}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The stream must still hold the full two seconds, so meeting the buffer limit did not
        // drop pictures.
        EXPECT_NEAR(std::stod(probe(j.output, "v:0", dir_)["duration"]), 2.0, 0.05);
        fs::remove(j.output);
    }
}

// The stream is written where no one else can reach it, under an exclusive lock, and takes its
// name only when it is complete, while the lock is still held: the name never shows a cut-off
// stream.
TEST_F(TmpgEnc, HoldsAnExclusiveLockUntilTheFileIsComplete)
{
    // Starts the encoder without waiting, so the loop below can watch its output while it is
    // written.
    JobSpec j = job("pal", "locked.mpg");
    tooltest::spit(dir_ / "app/CurrentBatch.tbe", batchText({j}));
    const pid_t pid = tooltest::start({(dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"}, dir_);
    // Polls the file while the encoder runs; each poll that finds it free notes its size then.
    bool sawLocked = false;
    std::vector<long long> freeSizes;
    // At most 12000 polls 5 ms apart. The loop ends earlier as soon as the encoder has exited.
    for (int i = 0; i < 12000; ++i) {
        // WNOWAIT only peeks at the exit. The status stays available for tooltest::finish, which
        // reaps the process later.
        siginfo_t info{}; // ended? (WNOWAIT leaves the status for finish())
        if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        // The file being written, reached through the encoder's own descriptors.
        for (const auto &open : tooltest::outputsOpenBy(pid, j.output)) {
            const int fd = ::open(open.c_str(), O_RDONLY);
            if (fd >= 0) {
                // LOCK_NB makes the attempt fail at once instead of waiting for the encoder to let
                // go.
                if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
                    sawLocked = true;
                ::close(fd);
            }
        }
        // The final name. If it can be opened and locked, its size at that moment is recorded, so
        // every size seen free can be checked against the final one.
        const int fd = ::open(j.output.c_str(), O_RDONLY);
        if (fd >= 0) {
            if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
                struct stat st {};
                if (::fstat(fd, &st) == 0)
                    freeSizes.push_back(st.st_size);
                ::flock(fd, LOCK_UN);
            }
            ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ToolRun r = tooltest::finish(pid, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(sawLocked);
    // No temporary name is left in the folder once the run has ended.
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir_).empty());
    // Only the complete file may ever be free: every size seen free is the final one.
    const long long size = static_cast<long long>(fs::file_size(j.output));
    // Any recorded size other than the final one means the name showed an unfinished stream.
    const auto incomplete = [&](long long n) { return n != size; };
    const auto early = std::count_if(freeSizes.begin(), freeSizes.end(), incomplete);
    const auto first = std::find_if(freeSizes.begin(), freeSizes.end(), incomplete);
    EXPECT_EQ(early, 0) << "polls that found the file free before it was complete, of " << freeSizes.size()
                        << " free polls; the first saw " << (first == freeSizes.end() ? size : *first) << " of " << size
                        << " bytes";
    // After the run, nothing holds the lock any longer.
    int fd = ::open(j.output.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    ::close(fd);
    // Left at the defaults, the job covers all of pal169's 28 s.
    EXPECT_NEAR(std::stod(probe(j.output, "v:0", dir_)["duration"]), 28.0, 0.05);
    fs::remove(j.output);
}

// The stream takes its name only once its last bytes are written and the multiplexer's underflow
// check has passed: the folder sees the name arrive with the whole stream and never written to,
// and a stream the check refuses never has the name at all.
TEST_F(TmpgEnc, TheNameComesOnlyWithTheFinishedCheckedStream)
{
    // Non-blocking, so the read loop below ends when the queued events are drained instead of
    // waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The events are queued while encode() runs and read only afterwards, so the watch must be set
    // up first.
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    JobSpec j = job("short", "named.mpg");
    j.end = 2;
    ToolRun r = encode(batchText({j}));
    ASSERT_EQ(r.status, 0) << r.err;
    // What happened under the final name, in order.
    std::vector<std::string> events;
    // Aligned for inotify_event, because the records are read in place through reinterpret_cast.
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
            // Only events for the final name count; those for the temporary file are ignored.
            if (e->len > 0 && std::string(e->name) == "named.mpg")
                events.push_back(e->mask & IN_MOVED_TO ? "renamed to"
                                 : e->mask & IN_CREATE ? "created"
                                 : e->mask & IN_MODIFY ? "written"
                                                       : "closed");
            // Each record is a fixed header followed by its padded name of e->len bytes, so this
            // steps to the next record.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    // The name arrives by a rename (or a link of the finished file), and is never written to.
    ASSERT_FALSE(events.empty());
    // The first thing to happen under the name must be its arrival, by rename or by a link, which
    // shows up as a create.
    EXPECT_TRUE(events.front() == "renamed to" || events.front() == "created") << events.front();
    // Any modify event on the name means bytes were written after the stream took its name.
    EXPECT_EQ(std::count(events.begin(), events.end(), "written"), 0) << "the stream was written after it was named";
    EXPECT_NEAR(std::stod(probe(j.output, "v:0", dir_)["duration"]), 2.0, 0.05);
    fs::remove(j.output);

    // The Video CD's system stream carries 1411200 bit/s: a video stream of 2500000 bit/s in it
    // underflows the multiplexer's buffers, and the job is refused.
    JobSpec refused = job("short", "underflow.mpg");
    refused.end = 2;
    std::string batch = batchText({refused});
    // Raises the rate of a standard Video CD job while keeping its MPEG1_VideoCD system stream.
    // The video then exceeds what the system stream carries, and the multiplexer's check must
    // refuse the job.
    replaceAll(batch, "JOB.MPEG.Video.CBR_BitRate = 1150000", "JOB.MPEG.Video.CBR_BitRate = 2500000");
    r = encode(batch);
    // Failed, so encode() checks no buffer model, and the asserts below see neither the final name
    // nor the .part name.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the multiplexer reported a buffer underflow"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(refused.output));
    EXPECT_FALSE(fs::exists(refused.output + ".part"));
}

// SIGTERM sent while the output is open must end the run with a nonzero status and leave neither
// the output nor a temporary file.
TEST_F(TmpgEnc, StoppedJobLeavesNoFile)
{
    JobSpec j = job("pal", "stopped.mpg");
    tooltest::spit(dir_ / "app/CurrentBatch.tbe", batchText({j}));
    pid_t pid = tooltest::start({(dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"}, dir_);
    // Waits up to 2000 × 2 ms for the encoder to open its output. The signal is then sure to
    // arrive during encoding, not before it.
    for (int i = 0; i < 2000 && tooltest::outputsOpenBy(pid, j.output).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(tooltest::outputsOpenBy(pid, j.output).empty());
    kill(pid, SIGTERM);
    ToolRun r = tooltest::finish(pid, dir_);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(j.output));
    EXPECT_TRUE(tooltest::temporaryNamesIn(dir_).empty());
    EXPECT_NE(r.err.find("stopped"), std::string::npos) << r.err;
    // The stopped job's share is not counted as done.
    EXPECT_EQ(r.out.find("progress: 100%"), std::string::npos) << r.out;
}

// Links at the MPEG file's name, the DVD job's stream's name and the fixed temporary names of
// old: replaced, never written through.
TEST_F(TmpgEnc, LinksAtItsOutputNamesAreReplacedNotFollowed)
{
    // A separate folder holds each link's target with known text, so any write through a link
    // would show up as changed content.
    const fs::path elsewhere = testenv::freshDir("tmpgenc-link-targets");
    // Each output name and its .part name, for both the MPEG job and the DVD job.
    const std::vector<std::string> names = {"linked.mpg", "linked.mpg.part", "linked.m2v", "linked.m2v.part"};
    for (const std::string &name : names) {
        tooltest::spit(elsewhere / name, "the user's " + name);
        fs::create_symlink(elsewhere / name, dir_ / name);
    }
    // A Video CD job, and the DVD job's video stream (one second of it).
    ToolRun r = encode(batchText({job("short", "linked.mpg")}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The writer's expected DVD list stores its lines as "|\n". They become CR LF here, and the
    // sample paths are pointed at this suite's files.
    std::string dvd = tooltest::slurp(testenv::sourceDir() / "tests/encode/data/dvd_pal_wide.tbe.txt");
    replaceAll(dvd, "|\n", "\r\n");
    replaceAll(dvd, "/home/ann/Movies/riped.d2v", path("pal.d2v"));
    replaceAll(dvd, "/home/ann/Movies/riped.ac3", path("riped.wav"));
    replaceAll(dvd, "/home/ann/Movies/Riped.m2v", path("linked.m2v"));
    // Both ranges are cut to one second, and the average rate is raised from the writer's value to
    // 4000000.
    replaceAll(dvd, "Video.SourceRange.EndTime = -1", "Video.SourceRange.EndTime = 1");
    replaceAll(dvd, "Audio.SourceRange.EndTime = -1", "Audio.SourceRange.EndTime = 1");
    replaceAll(dvd, "5403000", "4000000");
    r = encode(dvd);
    ASSERT_EQ(r.status, 0) << r.err;
    // Every target keeps its text, so nothing was written through a link.
    for (const std::string &name : names)
        EXPECT_EQ(tooltest::slurp(elsewhere / name), "the user's " + name);
    for (const char *name : {"linked.mpg", "linked.m2v"}) {
        // symlink_status looks at the name itself. A regular file there means the link was
        // replaced, not followed.
        EXPECT_EQ(fs::symlink_status(dir_ / name).type(), fs::file_type::regular) << name;
        EXPECT_GT(fs::file_size(dir_ / name), 10000u) << name;
    }
    // Removes the names, which may be links or regular files.
    for (const std::string &name : names)
        fs::remove(dir_ / name);
    fs::remove_all(elsewhere);
}

// Damages one good list in several ways. Each damaged list must fail with status 1, print its own
// message and write no output. The unchanged list is a control that must encode.
TEST_F(TmpgEnc, RefusesWhatItCannotReadAndWritesNothing)
{
    JobSpec j = job("short", "refused.mpg");
    const std::string good = batchText({j});
    // Changes only the first occurrence. The EXPECT flags a case whose pattern no longer exists in
    // the list, which would otherwise pass as an unchanged list.
    auto change = [&](const std::string &from, const std::string &to) {
        std::string s = good;
        auto p = s.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        if (p != std::string::npos)
            s.replace(p, from.size(), to);
        return s;
    };
    // Each case holds the list bytes and a part of the expected error message. An empty message
    // marks the control.
    struct Case {
        std::string bytes, message;
    } cases[] = {
        {"hello\r\n", "not a TMPGEnc batch list"},
        {good.substr(0, good.size() - 8), "expected the closing \"End\""},
        {good, ""}, // control: the unchanged list encodes
        {change("refused.mpg' ", "refused.mpg "), "quoted text is not closed"},
        {change("Width = 352", "Width = wide"), "JOB.MPEG.Video.Width = wide is not a number"},
        {change("MotionSearchSpeed_Normal", "MotionSearchSpeed_Turbo"), "motion search speed"},
        {change("JOB.MPEG.Video.GOP_B_FrameCount = 2\r\n", ""), "GOP_B_FrameCount is missing"},
        {change("MPEGSystemEncoder_StreamType_MPEG1_VideoCD", "MPEGSystemEncoder_StreamType_MPEG2_DVD"),
         "system stream type"},
        {change("Video.SourceRange.EndTime = -1", "Video.SourceRange.EndTime = 4"), "audio time range differs"},
        {change("riped.wav", "missing.wav"), "does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.empty() ? "control" : c.message);
        ToolRun r = encode(c.bytes);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            ASSERT_TRUE(fs::exists(j.output));
            // Left at the defaults, the job covers the short source's whole 6 s.
            EXPECT_NEAR(std::stod(probe(j.output, "v:0", dir_)["duration"]), 6.0, 0.05);
            fs::remove(j.output);
            continue;
        }
        // Also the reason encode() skips its buffer check here: the run failed.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(j.output));
    }
}

// Special files named as sources are refused at once (a FIFO would block the encoder, a device
// feed it without end), and a project that counts more frames than its stream holds stops the
// job instead of padding the film with its last picture.
TEST_F(TmpgEnc, RefusesSpecialFilesAndProjectsLongerThanTheirStream)
{
    // A named pipe used as a video source, as a project's video file and as an audio source.
    const fs::path fifo = dir_ / "source.fifo";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The short project with one more GOP of 100000 frames that the stream does not hold.
    std::string project = tooltest::slurp(dir_ / "short.d2v");
    {
        // Finds the GOP count line and the project's frame total in the text of short.d2v.
        const size_t gops = project.find("\nGops ");
        ASSERT_NE(gops, std::string::npos);
        const size_t eol = project.find('\n', gops + 1);
        const int count = std::stoi(project.substr(gops + 6, eol - gops - 6));
        const size_t frames = project.find(" frames=");
        const size_t fend = project.find_first_of(" \n", frames + 8);
        const long long total = std::stoll(project.substr(frames + 8, fend - frames - 8));
        // The frame total grows by the 100000 frames of the added GOP.
        project.replace(frames, fend - frames, " frames=" + std::to_string(total + 100000));
        // Searched again because the frames= replacement above may have changed the text's length,
        // which would leave the earlier offset stale.
        const size_t g2 = project.find("\nGops ");
        project.replace(g2, project.find('\n', g2 + 1) - g2, "\nGops " + std::to_string(count + 1));
        // The added GOP goes just before the last "End" line, after every real one.
        const size_t end = project.rfind("End\n");
        ASSERT_NE(end, std::string::npos);
        // The added GOP's line ends in 100000 characters '2', one per frame it claims.
        project.insert(end, "0 0 " + std::to_string(total) + " 100000 -1 c " + std::string(100000, '2') + "\n");
    }
    tooltest::spit(dir_ / "longer.d2v", project);
    // The short project naming the FIFO as its video file.
    std::string fifoProject = tooltest::slurp(dir_ / "short.d2v");
    {
        // The line after "Files 1" names the project's one video file, and it is swapped for the
        // pipe.
        const size_t files = fifoProject.find("Files 1\n");
        ASSERT_NE(files, std::string::npos);
        const size_t eol = fifoProject.find('\n', files + 8);
        fifoProject.replace(files + 8, eol - files - 8, fifo.string());
    }
    tooltest::spit(dir_ / "fifo.d2v", fifoProject);

    struct Case {
        // Each case holds the video source, the audio source and a part of the message expected
        // for the refusal.
        std::string d2v, wav, message;
    } cases[] = {
        {fifo.string(), path("riped.wav"), "the video source " + fifo.string() + " is a FIFO, not a file"},
        {path("fifo.d2v"), path("riped.wav"), "the project's video file " + fifo.string() + " is a FIFO, not a file"},
        {path("short.d2v"), fifo.string(), "the audio source " + fifo.string() + " is a FIFO, not a file"},
        {path("short.d2v"), "/dev/zero", "the audio source /dev/zero is a device, not a file"},
        {path("longer.d2v"), path("riped.wav"), "but the project counts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        JobSpec j = job("short", "special.mpg");
        j.d2v = c.d2v;
        j.wav = c.wav;
        ToolRun r = encode(batchText({j}));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(j.output));
    }

    // The batch list itself.
    fs::remove(dir_ / "app/CurrentBatch.tbe");
    ASSERT_EQ(::mkfifo((dir_ / "app/CurrentBatch.tbe").c_str(), 0600), 0);
    ToolRun r = tooltest::run({(dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is a FIFO, not a file"), std::string::npos) << r.err;
    // Both pipes are removed, so later tests find the usual list name free and the setup's pipe
    // path unused.
    fs::remove(dir_ / "app/CurrentBatch.tbe");
    fs::remove(fifo);
}

// A name with single and doubled quotes must come back unchanged from --check, which prints the
// job as read without encoding it.
TEST_F(TmpgEnc, ReadsQuotesAndCheckPrintsTheJob)
{
    // quoted() doubles every quote, so the list holds four quotes in a row where the name has two.
    JobSpec j = job("short", "it's ''here''.mpg");
    j.speed = "MPEGVideoEncoder_MotionSearchSpeed_HighCQ";
    j.aspect = "";
    tooltest::spit(dir_ / "list.tbe", batchText({j}));
    ToolRun r = tooltest::run({(dir_ / "app/TMPGEnc").string(), "--check", (dir_ / "list.tbe").string()}, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  output: " + j.output + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  motion: MPEGVideoEncoder_MotionSearchSpeed_HighCQ\n"), std::string::npos);
    // The empty aspect from the job is printed as -1.
    EXPECT_NE(r.out.find("  source aspect: -1\n"), std::string::npos);
    // The buffer shown is the template's VBVBufferSize of 40960 multiplied by eight, 327680.
    EXPECT_NE(r.out.find("  rate: cbr 1150000 max 1150000 min 1150000 buffer 327680 bits\n"), std::string::npos);
}

// --help succeeds, no arguments or an unknown switch exits with 2, and /Batch with no list beside
// the program exits with 1.
TEST_F(TmpgEnc, CommandLine)
{
    ToolRun help = tooltest::run({(dir_ / "app/TMPGEnc").string(), "--help"}, dir_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("/Batch"), std::string::npos);
    EXPECT_EQ(tooltest::run({(dir_ / "app/TMPGEnc").string()}, dir_).status, 2);
    EXPECT_EQ(tooltest::run({(dir_ / "app/TMPGEnc").string(), "/Bogus"}, dir_).status, 2);
    // With the list gone, /Batch has nothing to read.
    fs::remove(dir_ / "app/CurrentBatch.tbe");
    ToolRun none = tooltest::run({(dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"}, dir_);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("cannot read the batch list"), std::string::npos);
}

// Each motion search name must give a 352x288 MPEG-1 stream of two seconds, letterboxed and
// accepted by vcdxbuild.
TEST_F(TmpgEnc, EveryMotionSearchNameGivesAStreamVcdxbuildAccepts)
{
    // The fast names scale with other filters and the slow ones decide macroblocks differently;
    // each must still give a letterboxed Video CD stream of the asked length.
    for (const char *name : {"Fast", "MotionEstimate", "FastWide", "Normal", "Slow", "HighCQ"}) {
        SCOPED_TRACE(name);
        JobSpec j = job("pal", std::string("speed_") + name + ".mpg");
        j.speed = std::string("MPEGVideoEncoder_MotionSearchSpeed_") + name;
        j.aspect = "3";
        j.end = 2;
        ToolRun r = encode(batchText({j}));
        ASSERT_EQ(r.status, 0) << r.err;
        auto v = probe(j.output, "v:0", dir_);
        EXPECT_EQ(v["codec_name"], "mpeg1video");
        EXPECT_EQ(v["width"] + "x" + v["height"], "352x288");
        // An empty duration string is read as 0 rather than passed to stod, which would throw on
        // it.
        EXPECT_NEAR(std::stod(v["duration"].empty() ? "0" : v["duration"]), 2.0, 0.1);
        // the 16:9 source in a 4:3 picture: 36 black lines above the picture
        const std::string luma = lumaFrame(j.output, 10, dir_);
        ASSERT_EQ(luma.size(), 352u * 288u);
        int top = 0;
        // Counts rows from the top until one has a mean luma of 8 or more, the same dark threshold
        // the letterbox test uses.
        for (; top < 288; ++top) {
            double sum = 0;
            for (int x = 0; x < 352; ++x)
                sum += uint8_t(luma[size_t(top) * 352 + size_t(x)]);
            if (sum / 352 >= 8)
                break;
        }
        EXPECT_NEAR(top, 36, 1);
        EXPECT_EQ(vcdxbuild("vcd", j.output), "");
        fs::remove(j.output);
    }
}

// Two encoders run at once, each with its own folder and list. The list beside the program is
// garbage, so a run that read it would fail.
TEST_F(TmpgEnc, EachRunReadsTheBatchListInItsOwnFolder)
{
    // Two runs at once, each told its private folder (TARNWICK_SCRATCH) holding its own list; a
    // list beside the program is not read then.
    tooltest::spit(dir_ / "app/CurrentBatch.tbe", "not a batch list\r\n");
    const std::string runs[] = {"one", "two"};
    std::vector<pid_t> pids;
    for (const auto &run : runs) {
        const fs::path scratch = dir_ / ("run-" + run);
        fs::create_directories(scratch);
        JobSpec j = job("short", "run_" + run + ".mpg");
        j.end = 1;
        tooltest::spit(scratch / "CurrentBatch.tbe", batchText({j}));
        // env sets the scratch variable for this child only, so the two runs differ only in their
        // folders.
        pids.push_back(tooltest::start({"/usr/bin/env", "TARNWICK_SCRATCH=" + scratch.string(),
                                        (dir_ / "app/TMPGEnc").string(), "/Batch", "/Close"},
                                       scratch, dir_));
    }
    // Both runs are started before either is waited for, so they overlap.
    for (size_t i = 0; i < pids.size(); ++i) {
        ToolRun r = tooltest::finish(pids[i], dir_ / ("run-" + runs[i]));
        EXPECT_EQ(r.status, 0) << runs[i] << ": " << r.err;
        EXPECT_GT(fs::file_size(dir_ / ("run_" + runs[i] + ".mpg")), 10000u) << runs[i];
    }
    // Removes the garbage list, so later tests that read the list beside the program do not find
    // it.
    fs::remove(dir_ / "app/CurrentBatch.tbe");
}

// The writer's DVD list must produce a bare MPEG-2 video stream at the source's size and the asked
// average rate. Interlacing must follow the source, and a rate out of reach must fall back to one
// pass.
TEST_F(TmpgEnc, DvdJobWritesTheVideoStreamAloneAtTheAverageRate)
{
    // The batch list the program writes for a DVD (its expected bytes live with the writer's
    // test), pointed at this test's files: pal169's 28 s at 600 kbit/s on average.
    std::string batch = tooltest::slurp(testenv::sourceDir() / "tests/encode/data/dvd_pal_wide.tbe.txt");
    replaceAll(batch, "|\n", "\r\n");
    replaceAll(batch, "/home/ann/Movies/riped.d2v", path("pal.d2v"));
    replaceAll(batch, "/home/ann/Movies/riped.ac3", path("riped.wav"));
    replaceAll(batch, "/home/ann/Movies/Riped.m2v", path("dvd.m2v"));
    // The average rate is lowered to 600000 bit/s. The size check below depends on it.
    replaceAll(batch, "5403000", "600000");
    ToolRun r = encode(batch);
    ASSERT_EQ(r.status, 0) << r.err;
    auto v = probe(path("dvd.m2v"), "v:0", dir_);
    EXPECT_EQ(v["codec_name"], "mpeg2video");
    EXPECT_EQ(v["width"] + "x" + v["height"], "720x576");
    EXPECT_EQ(v["r_frame_rate"], "25/1");
    EXPECT_EQ(v["max_bitrate"], "9000000");
    EXPECT_EQ(v["buffer_size"], "1835008");
    // Selecting every audio stream yields no lines, so the map holds no codec_name.
    EXPECT_EQ(probe(path("dvd.m2v"), "a", dir_).count("codec_name"), 0u) << "no sound in the stream";
    const std::string info = tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                               "stream=nb_read_frames,display_aspect_ratio:format=format_name", "-of",
                                               "default=nw=1", path("dvd.m2v")},
                                              dir_);
    // 28 s at 25 fps gives 700 pictures, counted by decoding.
    EXPECT_NE(info.find("nb_read_frames=700"), std::string::npos) << info;
    EXPECT_NE(info.find("display_aspect_ratio=16:9"), std::string::npos) << info; // kept, not letterboxed
    EXPECT_NE(info.find("format_name=mpegvideo"), std::string::npos) << info;
    // Two passes put the stream within 2 % of 600 kbit/s x 28 s.
    EXPECT_NEAR(double(fs::file_size(path("dvd.m2v"))), 600000.0 * 28 / 8, 600000.0 * 28 / 8 * 0.02);
    // The picture is the source's, unscaled: the last frame matches the source's closely.
    EXPECT_LT(meanSquaredError(lumaFrame(path("dvd.m2v"), 699, dir_),
                               lumaFrame(testenv::disc("pal169") / "VIDEO_TS/VTS_01_1.VOB", 699, dir_)),
              40.0);
    fs::remove(path("dvd.m2v"));

    // An interlaced source (top field first) stays interlaced, a progressive one progressive.
    r = tooltest::run({"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                       "testsrc2=size=720x576:rate=50:duration=2", "-vf", "tinterlace=interleave_top", "-target",
                       "pal-dvd", "-flags", "+ildct+ilme", "-top", "1", "-an", path("il_1.vob")},
                      dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    r = tooltest::run({(testenv::appDir() / "dvd2avi/dvd2avi").string(), "-ia=1", "-fo=0", "-cs=2", "-yr=2", "-tn=0",
                       "-if=[" + path("il_1.vob") + "]", "-of=[" + path("il") + "]", "-exit"},
                      dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each source is encoded for one second, and the flags of its first four decoded pictures are
    // read.
    for (const auto &[source, interlaced] : {std::pair<std::string, bool>{"il", true}, {"pal", false}}) {
        std::string b = batch;
        // batch already names pal.d2v from the replacement above, so this swaps in the source
        // under test.
        replaceAll(b, path("pal.d2v"), path(source + ".d2v"));
        replaceAll(b, "Video.SourceRange.EndTime = -1", "Video.SourceRange.EndTime = 1");
        replaceAll(b, "Audio.SourceRange.EndTime = -1", "Audio.SourceRange.EndTime = 1");
        // The 600000 written above becomes 4000000, so the one-second stream is not starved.
        replaceAll(b, "600000", "4000000");
        r = encode(b);
        ASSERT_EQ(r.status, 0) << r.err;
        // -read_intervals %+#4 stops after four pictures. Each csv line holds the interlaced and
        // top-field-first flags.
        std::istringstream out(tooltest::output({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                                                 "frame=interlaced_frame,top_field_first", "-read_intervals", "%+#4",
                                                 "-of", "csv=p=0", path("dvd.m2v")},
                                                dir_));
        std::string frames;
        for (std::string line; std::getline(out, line);)
            if (line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])))
                frames += line.substr(0, 3) + " ";
        EXPECT_EQ(frames, interlaced ? "1,1 1,1 1,1 1,1 " : "0,0 0,0 0,0 0,0 ") << source;
        fs::remove(path("dvd.m2v"));
    }

    // An average the second pass cannot reach (a second of moving interlaced picture at 600 kbit/s)
    // still gives a stream, in one pass.
    std::string low = batch;
    replaceAll(low, path("pal.d2v"), path("il.d2v"));
    replaceAll(low, "Video.SourceRange.EndTime = -1", "Video.SourceRange.EndTime = 1");
    replaceAll(low, "Audio.SourceRange.EndTime = -1", "Audio.SourceRange.EndTime = 1");
    r = encode(low);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("encoding in one pass"), std::string::npos) << r.err;
    EXPECT_EQ(probe(path("dvd.m2v"), "v:0", dir_)["codec_name"], "mpeg2video");
    fs::remove(path("dvd.m2v"));
}
