#include "run/encoder_watch.h"

#include "app/main_form.h"

namespace tw {

std::string FileInUse(Platform &platform, const std::string &path) { return platform.fileInUse(path); }

EncoderDone CheckEncoderDone(Platform &platform, const std::string &path)
{
    if (FileInUse(platform, path) != "False")
        return EncoderDone::NotYet;
    return platform.closeAppByTitle(kEncoderWindowTitle) ? EncoderDone::Closed : EncoderDone::NotClosed;
}

void EncoderWatchTick(MainForm &form)
{
    if (CheckEncoderDone(form.platform, form.lastfilepath) != EncoderDone::NotYet)
        form.Timer1.enabled = false;
}

void ArmEncoderWatch(MainForm &form, const std::string &lastMpegFile)
{
    form.lastfilepath = lastMpegFile;
    form.Timer1.enabled = true;
    form.Refresh();
}

void DisarmEncoderWatch(MainForm &form)
{
    form.Timer1.enabled = false;
    form.lastfilepath.clear();
    form.Refresh();
}

} // namespace tw
