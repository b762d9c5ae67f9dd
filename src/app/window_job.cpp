#include "app/window_job.h"

namespace tw {

JobTexts WindowJobTexts(const MainForm &f)
{
    JobTexts t;
    t.input = f.Text3.text;
    t.chain = f.Chain.text;
    t.audio = f.Combo4.text;
    t.format = f.Combo1.text;
    t.aspect = f.Combo2.text;
    t.quality = f.Combo3.text;
    t.encoding = f.encodeing_type.text;
    t.cdType = f.xvcd_cd_type.text;
    t.cdAmount = f.xvcd_cd_ammount.text;
    t.videoBitrate = f.xvcd_video_bitrate.text;
    t.audioBitrate = f.xvcd_audio_bitrate.text;
    t.split = f.filesplit.text;
    t.output = f.Combo5.text;
    t.folder = f.Text2.text;
    t.name = f.Text1.text;
    t.deleteTemp = f.deletetempfiles.checked;
    t.shutDown = f.shutdownwhendone.checked;
    return t;
}

JobBuild BuildWindowJob(MainForm &form)
{
    return BuildConversionJob(form.platform, WindowJobTexts(form));
}

} // namespace tw
